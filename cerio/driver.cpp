// The entry point: reads "cerio_inp.txt", runs the run set and writes the two
// result files.
#include "cerio/driver.h"

#include <cmath>
#include <string>

#include "cerio/blocks.h"
#include "cerio/output.h"
#include "cerio/params.h"
#include "cerio/step.h"
#include "core/boundary.h"
#include "core/count_rule.h"
#include "core/error.h"
#include "core/fixed_reader.h"
#include "core/format.h"
#include "core/kept_blocks.h"
#include "core/run_set.h"

namespace tarvo::cerio {
namespace {

// How close to the end time the model time may come and still print a row.
constexpr double end_tolerance = 0.001;  // days

bool before_end(float time_now, float time_end) {
  return time_now < time_end || std::fabs(static_cast<double>(time_now) - time_end) < end_tolerance;
}

// A time step too small for the model time to advance would never reach the
// end time.
[[noreturn]] void reject_stalled_clock(float time_now) {
  throw InputError(std::string(input_file_name),
                   "time step " + format("%1.4e", {control_.time_step}) + " no longer advances the model time at " +
                       format("%1.4e", {time_now}) + " days, before the end time " +
                       format("%1.4e", {control_.time_end}));
}

// The steps of one printed interval: step, shift, collect, update the
// statistics, then advance the clock (at least one step).
void simulate_interval(Table table, HistoryRings& rings) {
  do {
    advance_step(table, rings);
    rings.shift();
    collect_outputs();
    update_statistics(output_count);
    control_.steps_done += 1;
    control_.time_now += control_.time_step;
  } while (control_.steps_done < control_.rows_every);
  control_.steps_done = 0;
}

// One run with the parameters as read (the sensitivity slot set for the run).
void simulate_run(const TableStorage& as_read, const RunLabel& label) {
  TableStorage working = as_read;
  Table table{working.data()};
  prepare_run(table);
  control_.time_now = control_.time_start;
  control_.steps_done = 0;
  initialise_run(table);
  collect_outputs();
  update_statistics(output_count);
  // The histories are rings until the run ends, however it ends.
  struct InOrderAtEnd {
    HistoryRings rings;
    ~InOrderAtEnd() { rings.put_in_order(); }
  } histories;
  histories.rings.start();
  do {
    write_row(label, control_.time_now, control_.time_start, state_.values);
    const float interval_start = control_.time_now;
    simulate_interval(table, histories.rings);
    if (control_.time_now == interval_start && before_end(control_.time_now, control_.time_end)) {
      reject_stalled_clock(control_.time_now);
    }
  } while (before_end(control_.time_now, control_.time_end));
  write_statistics(label, index_.idx_max, index_.idx_min, index_.idx_avg, index_.idx_rms, index_.idx_end);
}

// The divisor of the row count. A print interval of 0 would divide by zero;
// it writes a row after every step, so it counts as 1. A negative interval
// divides as it stands, giving a negative quotient that rounds toward zero.
float row_period(const tarvo_cerio_control& control) {
  std::int32_t steps = control.rows_every != 0 ? control.rows_every : 1;
  return static_cast<float>(steps) * control.time_step;
}

}  // namespace

std::int32_t row_count(const tarvo_cerio_control& control) {
  return count_of_single(control.time_end, control.time_start, row_period(control));
}

namespace {

// The input read and checked: the run set, the parameter table as read (slots
// the chosen mode does not read hold 0), the varied slot and the run label.
// The label points into the run set: the struct stays where it was filled.
struct CheckedInput {
  RunSet run_set;
  TableStorage as_read{};
  Sensitivity sensitivity;
  RunLabel label{};
};

// Reads the input into control_ and checked; with faults given (a check),
// the file is not created when missing and malformed numbers go there.
void read_and_check(CheckedInput& checked, std::vector<InputError>* faults) {
  control_.n_stages = max_stages;
  RecordFile file = faults != nullptr ? RecordFile::open_to_check(input_file_name, OpenStatus::none)
                                      : RecordFile::open(input_file_name, OpenStatus::none);
  file.keep_field_faults(faults);
  RunSet& run_set = checked.run_set;
  read_header(file, run_set);
  const std::string_view name{run_set.sensitivity_name.data(), run_set.sensitivity_name.size()};
  checked.sensitivity = read_parameters(file, Table{checked.as_read.data()}, name);
  RunLabel& label = checked.label;
  label.name = name;
  label.subtitle = {run_set.subtitle.data(), run_set.subtitle.size()};
  require_count_fits(file.name(), {"runs", "end value", "start value", "increment"}, run_set.end_value,
                     run_set.start_value, run_set.increment, Quotient::single_precision);
  label.runs = count_of_single(run_set.end_value, run_set.start_value, run_set.increment);
  label.outputs = output_count;
  require_count_fits(file.name(), {"rows per run", "end time", "start time", "print interval x time step"},
                     control_.time_end, control_.time_start, row_period(control_), Quotient::single_precision);
  label.rows = row_count(control_);
  check_run_set_histories(file.name(), checked.sensitivity, run_set, label.runs);
}

}  // namespace

void check_model(std::vector<InputError>& faults) {
  KeptBlocks kept(control_, counter_, state1_, state2_, compu1_, compu2_, compu3_, compu4_, compu5_, compu6_,
                  recru1_, recru2_, morta2_, growth_, state_, index_);
  CheckedInput checked;
  read_and_check(checked, &faults);
}

void run_model() {
  CheckedInput checked;
  read_and_check(checked, nullptr);
  const RunSet& run_set = checked.run_set;
  TableStorage& as_read = checked.as_read;
  const Sensitivity& sensitivity = checked.sensitivity;
  RunLabel& label = checked.label;
  // Without a matching label no slot varies; the headers still show the
  // value the parameter would have.
  float* varied = sensitivity.slot ? &Table{as_read.data()}[*sensitivity.slot] : nullptr;
  for_each_run(varied, run_set.start_value, run_set.increment, label.runs, RunsBelowOne::one,
               [&](std::int64_t run, float value) {
                 label.run = static_cast<int>(run);
                 label.value = value;
                 simulate_run(as_read, label);
               });
}

}  // namespace tarvo::cerio

void cerio_(void) { tarvo::exported(tarvo::cerio::run_model); }

void num_round_(float* end, float* start, float* increment, int32_t* runs, int32_t* rows) {
  tarvo::exported(
      [&] {
        *runs = tarvo::count_of_single(*end, *start, *increment);
        *rows = tarvo::cerio::row_count(control_);
      },
      end, start, increment, runs, rows);
}
