// The river model's entry point: read and check the input, then run the run
// set, writing every run into both result files.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/boundary.h"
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

// The input read and checked, with its counts of runs and rows. Its texts
// point into the file's text, kept beside it: the struct stays where it was
// filled.
struct CheckedInput {
  std::string text;
  RiverInput input;
  HeaderCounts counts;
};

void read_and_check(CheckedInput& checked, std::vector<InputError>* faults) {
  std::optional<std::string> text = read_text_file(input_file_name);
  if (!text) throw InputError(std::string(input_file_name), "cannot be opened or read");
  checked.text = std::move(*text);
  checked.input =
      working_on(input_file_name, [&] { return read_river_input(checked.text, shared_table(), faults); });
  const RunSetEntries& set = checked.input.run_set;
  require_count_fits(input_file_name, {"runs", "end value", "start value", "increment"}, set.end_value,
                     set.start_value, set.increment, Quotient::double_precision);
  checked.counts.runs = count_of(set.end_value, set.start_value, set.increment);
  // The print period is formed in double precision and rounded once: an
  // interval above 2^24 steps would lose digits if it were rounded first.
  const float print_period = static_cast<float>(static_cast<double>(set.print_interval) * set.time_step);
  require_count_fits(input_file_name, {"rows per run", "end time", "start time", "print interval x time step"},
                     set.end_time, set.start_time, print_period, Quotient::double_precision);
  checked.counts.rows = count_of(set.end_time, set.start_time, print_period);
}

}  // namespace

void check_river_model(std::vector<InputError>& faults) {
  CheckedInput checked;
  read_and_check(checked, &faults);
}

std::int32_t run_river_model() {
  CheckedInput checked;
  read_and_check(checked, nullptr);
  const RiverInput& input = checked.input;
  const RunSetEntries& set = input.run_set;
  const HeaderCounts& counts = checked.counts;

  // Only an accepted input changes the shared parameter table.
  std::copy(input.parameters.begin(), input.parameters.end(), param);
  const Titles titles = build_titles(input);

  // Both files are written beside the earlier ones and replace them only
  // when both are complete: a write that fails leaves the earlier results.
  ResultFile out(out_file_name, ResultFile::Mode::replace);
  ResultFile dex(dex_file_name, ResultFile::Mode::replace);
  write_out_header(out, counts, set.subtitle, titles);
  write_dex_header(dex, counts, set.subtitle, titles);

  float* varied = input.sensitivity.slot ? &param[*input.sensitivity.slot] : nullptr;
  for_each_run(varied, set.start_value, set.increment, counts.runs, RunsBelowOne::none,
               [&](std::int64_t run, float value) {
    write_run_header(out, run, set.sensitivity_name, value);
    write_run_header(dex, run, set.sensitivity_name, value);
    simulate_run(input, counts.rows, out, dex);
  });
  out.close();
  const int status = dex.close();
  out.commit();
  dex.commit();
  return status;
}

}  // namespace tarvo::river

int32_t river(void) {
  return tarvo::exported_status(tarvo::river::run_river_model);
}
