// The entry point of the forest succession model: read and check the input,
// then run the run set and write both result files.
#include <algorithm>
#include <optional>
#include <string>

#include "core/boundary.h"
#include "core/count_rule.h"
#include "core/error.h"
#include "core/format.h"
#include "core/input_text.h"
#include "core/run_set.h"
#include "forest_succession/driver.h"
#include "forest_succession/output.h"
#include "forest_succession/params.h"
#include "forest_succession/step.h"
#include "tarvo/core.h"
#include "tarvo/forsucc.h"

namespace tarvo::forsucc {
namespace {

// Time label of printed row r, computed from the row number rather than read
// from the clock.
float row_time(const Input& input, std::int64_t row) {
  double elapsed = static_cast<double>(row) * input.print_interval * input.time_step;
  return static_cast<float>(input.time_start + elapsed);
}

// One run from the current parameter table: the initial row, then a row
// after every print interval of steps, and the run's statistics.
void simulate_run(ResultFile& out, ResultFile& dex, const Input& input, std::int32_t rows) {
  Parameters parameters = parameters_from(param, input.species, input.proportional_recruits);
  const float dt = input.time_step;
  Stand stand;
  initialise_run(stand, parameters);
  RunStatistics stats;
  start_statistics(stats, stand);
  float t = input.time_start;
  write_row(out, input.time_start, stand, input.shares);
  for (std::int64_t row = 1; row < rows; ++row) {
    for (std::uint64_t s = 1; s <= input.print_interval; ++s) {
      step(stand, parameters, t, dt);
      update_statistics(stats, stand, t - input.time_start, dt);
      t = t + dt;
    }
    write_row(out, row_time(input, row), stand, input.shares);
  }
  finish_statistics(stats);
  write_statistics(dex, stats, input.shares);
}

// The input read and checked, with its counts of runs and rows.
struct CheckedInput {
  Input input;
  std::int32_t runs = 0;
  std::int32_t rows = 0;
};

CheckedInput read_and_check(std::vector<InputError>* faults) {
  std::optional<std::string> text = read_text_file(input_file_name);
  if (!text) throw InputError(input_file_name, "cannot be opened or read");
  CheckedInput checked{working_on(input_file_name, [&] { return read_input(*text, param, faults); })};
  const Input& input = checked.input;
  require_count_fits(input_file_name, {"runs", "end value", "start value", "increment"}, input.end_value,
                     input.start_value, input.increment, Quotient::double_precision);
  checked.runs = count_of(input.end_value, input.start_value, input.increment);
  const float print_period = static_cast<float>(input.print_interval) * input.time_step;
  require_count_fits(input_file_name, {"rows per run", "end time", "start time", "print interval x time step"},
                     input.time_end, input.time_start, print_period, Quotient::double_precision);
  checked.rows = count_of(input.time_end, input.time_start, print_period);
  check_input(input, checked.runs);
  return checked;
}

}  // namespace

void check_call(std::vector<InputError>& faults) { read_and_check(&faults); }

int run_call() {
  const CheckedInput checked = read_and_check(nullptr);
  const Input& input = checked.input;
  const std::int32_t runs = checked.runs;
  const std::int32_t rows = checked.rows;
  const Titles titles = build_titles(input);

  // The input is sound: only now does the call change the parameter table
  // and the result files, so a rejected input leaves an earlier call's
  // results as they were.
  std::copy(input.table, input.table + slot::count, param);
  // Both files are written beside the earlier ones and replace them only
  // when both are complete: a write that fails leaves the earlier results.
  ResultFile out(out_file_name, ResultFile::Mode::replace);
  ResultFile dex(dex_file_name, ResultFile::Mode::replace);
  const Header header{runs, rows, &input, &titles};
  write_out_header(out, header);
  write_dex_header(dex, header);

  float* varied = input.sensitivity.slot ? &param[*input.sensitivity.slot] : nullptr;
  for_each_run(varied, input.start_value, input.increment, runs, RunsBelowOne::none, [&](std::int64_t run, float value) {
    write_run_header(out, run, input.sensitivity_name, value);
    write_run_header(dex, run, input.sensitivity_name, value);
    simulate_run(out, dex, input, rows);
  });
  out.close();
  const int status = dex.close();
  out.commit();
  dex.commit();
  return status;
}

}  // namespace tarvo::forsucc

int32_t forsucc(void) {
  return tarvo::exported_status(tarvo::forsucc::run_call);
}
