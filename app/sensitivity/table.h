// The table `sensitivity` of an experiment's store: one line per round,
// output, parameter and index, as the study wrote it; read back and shown
// sorted by total index (Sobol) or mu* (Morris).
#pragma once

#include <string>
#include <vector>

#include "app/engine/experiment.h"
#include "app/sensitivity/study.h"

namespace tarvo::app::sensitivity {

inline constexpr const char* table_name = "sensitivity";

// round, runs, output, statistic, parameter, index_name, value, low, high, flag
const std::vector<std::string>& table_columns();
std::vector<std::vector<engine::Experiment::Cell>> table_cells(const std::vector<IndexRow>& rows);

// The table of the store at path. Throws RequestError when the store cannot
// be read or holds no such table.
std::vector<IndexRow> read_table(const std::string& path);

// The rows of computed whose round, output and statistic the table does not
// hold yet: a resumed or extended study adds its new rounds and keeps the
// ones it wrote before (the store's tables take rows, never lose them).
std::vector<IndexRow> rows_to_add(const std::vector<IndexRow>& stored, const std::vector<IndexRow>& computed);

// The last round of every output as a text table, most influential first.
std::string show_table(const std::vector<IndexRow>& rows);

}  // namespace tarvo::app::sensitivity
