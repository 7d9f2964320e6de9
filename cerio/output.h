// The output vector, its run statistics and the two result files.
#pragma once

#include <string_view>

#include "cerio/blocks.h"

namespace tarvo::cerio {

inline constexpr const char* series_file_name = "cerio_out.txt";
inline constexpr const char* statistics_file_name = "cerio_dex.txt";

// Collects the output vector state_ from the model state.
void collect_outputs();

// Updates the statistics of the first `count` output values at
// control_.time_now; they start afresh while the time equals the start time.
void update_statistics(int count);

// What every header of the result files names.
struct RunLabel {
  int run;                    // run number, from 1
  std::string_view name;      // sensitivity name, as read
  float value;                // value of the sensitivity parameter in this run
  int runs;                   // run count
  int outputs;                // number of output values
  int rows;                   // rows per run announced
  std::string_view subtitle;  // as read
};

// One row of "cerio_out.txt" at time `time`: run 1 at the start time
// creates the file with its header; a run header precedes the row at the
// start time; every other row is appended.
void write_row(const RunLabel& label, float time, float time_start, const float* values);

// The block of one run in "cerio_dex.txt", created with its header for run 1;
// replaces each rms by its square root first.
void write_statistics(const RunLabel& label, const float* max, const float* min, const float* avg, float* rms,
                      const float* end);

}  // namespace tarvo::cerio
