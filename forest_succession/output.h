// Titles, headers, rows and run statistics of "forsucc_out.txt" and
// "forsucc_dex.txt".
#pragma once

#include <cstdint>
#include <string>

#include "core/format.h"
#include "forest_succession/params.h"
#include "forest_succession/step.h"

namespace tarvo::forsucc {

inline constexpr const char* out_file_name = "forsucc_out.txt";
inline constexpr const char* dex_file_name = "forsucc_dex.txt";

inline constexpr std::size_t column_title_limit = 19;
inline constexpr std::size_t axis_title_limit = 99;

struct Titles {
  std::string y_axis;
  std::string time;
  std::string columns[max_columns];
  int column_count = 0;
};

// The titles of a call, built from the unit words read.
Titles build_titles(const Input& input);

// What both headers announce.
struct Header {
  std::int32_t runs = 0;
  std::int32_t rows = 0;
  const Input* input = nullptr;
  const Titles* titles = nullptr;
};

void write_out_header(ResultFile& out, const Header& header);
void write_dex_header(ResultFile& dex, const Header& header);
void write_run_header(ResultFile& file, std::int64_t run, const std::string& name, float value);
void write_row(ResultFile& out, float time, const Stand& stand, bool shares);

// Five accumulators of one series of a run.
struct Series {
  float max = 0;
  float min = 0;
  float avg = 0;
  float mean_square = 0;  // its root once the run is finished
  float end = 0;
};

// Statistics of every series of a run: state vector, shares and totals.
struct RunStatistics {
  int species = 0;
  Series state[2 * max_species];
  Series share[2 * max_species];
  Series ba_total;
  Series stems_total;
};

void start_statistics(RunStatistics& stats, const Stand& stand);
// After a step: elapsed is the simulated time before the step, dt its length.
void update_statistics(RunStatistics& stats, const Stand& stand, float elapsed, float dt);
void finish_statistics(RunStatistics& stats);
void write_statistics(ResultFile& dex, const RunStatistics& stats, bool shares);

}  // namespace tarvo::forsucc
