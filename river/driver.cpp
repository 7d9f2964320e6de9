// The river model's entry point: read and check the input, then run the run
// set, writing every run into both result files.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/count_rule.h"
#include "core/error.h"
#include "core/input_text.h"
#include "core/run_set.h"
#include "river/driver.h"
#include "river/output.h"
#include "river/params.h"
#include "river/step.h"
#include "tarvo/core.h"
#include "tarvo/river.h"

namespace tarvo::river {
namespace {

ParameterTable shared_table() { return ParameterTable(param, parameter_count); }

// One run from the start time: the initial row, then a row after every print
// interval of steps, then the run's statistics.
void simulate_run(const RiverInput& input, std::int32_t rows, ResultFile& out, ResultFile& dex) {
  const RunSetEntries& set = input.run_set;
  const ParameterTable table = shared_table();
  const float dt = set.time_step;
  Run run;
  start_run(run, table, set.start_time);
  RunStatistics statistics;
  statistics.start(run.state);
  write_row(out, set.start_time, run.state);

  float t = set.start_time;
  for (std::int64_t row = 1; row < rows; ++row) {
    for (std::uint32_t s = 0; s < set.print_interval; ++s) {
      step(run, table, input.switches, t, dt);
      statistics.update(run.state, dt, static_cast<float>(double{t} - set.start_time));
      t = static_cast<float>(double{t} + dt);
    }
    // Labelled from the row number, not from the clock, which gathers rounding.
    write_row(out, set.start_time + double{dt} * static_cast<double>(row) * set.print_interval, run.state);
  }
  statistics.finish();
  statistics.write(dex);
}

}  // namespace

std::int32_t run_river_model() {
  const std::optional<std::string> text = read_text_file(input_file_name);
  if (!text) throw InputError(std::string(input_file_name), "cannot be opened or read");
  const RiverInput input = read_river_input(*text, shared_table());
  // Only an accepted input changes the shared parameter table.
  std::copy(input.parameters.begin(), input.parameters.end(), param);

  const RunSetEntries& set = input.run_set;
  const Titles titles = build_titles(input);
  HeaderCounts counts;
  counts.runs = count_of(set.end_value, set.start_value, set.increment);
  // The print period is formed in double precision and rounded once: an
  // interval above 2^24 steps would lose digits if it were rounded first.
  const float print_period = static_cast<float>(static_cast<double>(set.print_interval) * set.time_step);
  counts.rows = count_of(set.end_time, set.start_time, print_period);

  ResultFile out(out_file_name, ResultFile::Mode::truncate);
  ResultFile dex(dex_file_name, ResultFile::Mode::truncate);
  write_out_header(out, counts, set.subtitle, titles);
  write_dex_header(dex, counts, set.subtitle, titles);

  float* slot = input.sensitivity_slot ? &param[*input.sensitivity_slot] : nullptr;
  for_each_run(slot, set.start_value, set.increment, counts.runs, [&](std::int64_t run, float value) {
    write_run_header(out, run, set.sensitivity_name, value);
    write_run_header(dex, run, set.sensitivity_name, value);
    simulate_run(input, counts.rows, out, dex);
  });
  out.close();
  return dex.close();
}

}  // namespace tarvo::river

int32_t river(void) {
  return tarvo::run_or_status([] { return tarvo::river::run_river_model(); });
}
