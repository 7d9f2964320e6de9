// A calibration as its store records it: the table calibration, one row
// per run, and the meta entries that name its columns and its best run.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "app/calibration/search.h"

namespace tarvo::app::calibration {

struct HistoryRow {
  int generation = 0;
  int run = 0;
  std::vector<double> values;      // one per parameter (NaN for NULL)
  std::vector<double> metrics;     // one per metric column
  std::vector<double> objectives;  // one per objective column
};

struct History {
  std::string model;
  std::vector<std::string> parameters;
  std::vector<std::string> metrics;
  std::vector<std::string> objectives;
  int best_run = 0;
  int islands = 1;
  std::vector<HistoryRow> rows;  // in the order of generations and runs
  const HistoryRow* best() const;
};

// Reads the store of OUT (OUT/results.sqlite, or the file itself). Throws
// CalibrationError when it holds no calibration.
History read_history(const std::string& out_or_store);

// The generations whose rows the table calibration of the store holds
// (each generation's rows are written in one transaction).
std::set<GenerationId> stored_generations(const std::string& store);

// The best of each generation, and the best so far.
struct GenerationLine {
  int generation = 0;
  int runs = 0;
  const HistoryRow* best = nullptr;        // the generation's best
  const HistoryRow* best_so_far = nullptr;
};
// Runs rank by their objectives' sum, the first of equals ahead.
std::vector<GenerationLine> generation_lines(const History& history);

}  // namespace tarvo::app::calibration
