// The entry points: semi_ reads the input and runs the model from time 0,
// simula_ continues a loaded model.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/boundary.h"
#include "core/error.h"
#include "core/fixed_reader.h"
#include "core/format.h"
#include "core/kept_blocks.h"
#include "semi/blocks.h"
#include "semi/driver.h"
#include "semi/output.h"
#include "semi/params.h"
#include "semi/step.h"

namespace tarvo::semi {

namespace {

// Whether the control block describes a model that the stepping loop can run:
// states within the arrays, a time step that moves the clock forward, and a
// step counter that can count on. A library that has run no model yet has a
// time step of 0.
bool runnable() {
  return contro_.nstate <= max_states && contro_.dt > 0.0f && contro_.istep >= 0 &&
         contro_.istep < std::numeric_limits<std::int32_t>::max();
}

void write_current_row() {
  write_row(contro_.nstate, contro_.dt, contro_.tsim, states_.xin, &parame_.prob[0][0], contro_.tnow,
            states_.xtot);
}

// One block: steps until nprint have been taken since the last row (at least
// one), then the totals.
// Nothing but the loop touches the blocks while it runs, so the transitions
// listed at its start serve every block.
void run_block(TransitionSet& transitions) {
  do {
    step_over(transitions);
    contro_.istep += 1;
    contro_.tnow += contro_.dt;
  } while (contro_.istep < contro_.nprint);
  contro_.istep = 0;
  if (!transitions.valid) list_transitions(transitions, true);
  total_amounts(transitions);
}

// The run goes on while the end time lies ahead or within 0.001 of the clock.
bool end_not_passed() {
  return contro_.tsim > contro_.tnow ||
         std::fabs(static_cast<double>(contro_.tnow) - static_cast<double>(contro_.tsim)) < 0.001;
}

bool step_moves_clock_at(float t) { return t + contro_.dt != t; }

// Where the single-precision clock would stand still before passing the end
// time, if it would: the spacing of floats grows with their magnitude, so a
// step that moves the clock both now and at the end time moves it at every
// time in between. Found before the block, this stops a run that could never
// end (an infinite end time, a step too small for the clock) at once instead
// of after millions of steps.
std::optional<float> clock_stall_before_end() {
  // A clock standing still only matters while the run would go on: past the
  // end time the block still runs and the loop ends after it.
  if (!step_moves_clock_at(contro_.tnow) && end_not_passed()) return contro_.tnow;
  const bool end_ahead = contro_.tsim > contro_.tnow;
  if (end_ahead && !step_moves_clock_at(contro_.tsim)) return contro_.tsim;
  // The loop goes on until the clock is 0.001 past the end time, so the step
  // must also move the clock there.
  const float finish = static_cast<float>(static_cast<double>(contro_.tsim) + 0.001);
  if (end_not_passed() && !step_moves_clock_at(finish)) return finish;
  return std::nullopt;
}

// Rows and blocks alternate until the end time is passed; the block after the
// last row is computed but not written.
void run_stepping_loop() {
  TransitionSet transitions;
  do {
    write_current_row();
    if (const std::optional<float> stall = clock_stall_before_end()) {
      report_error(format("semi: the time step %.3e no longer advances the time %.3e; run stopped",
                          {contro_.dt, *stall}));
      return;
    }
    run_block(transitions);
  } while (end_not_passed());
}

}  // namespace

void run_model() {
  RecordFile input = RecordFile::open(input_file_name, OpenStatus::none);
  HeldInput held(input);
  read_control(input);
  read_transitions(input);
  number_delay_lines();
  start_run();
  run_stepping_loop();
}

void check_model(std::vector<InputError>& faults) {
  KeptBlocks kept(contro_, parame_, states_);
  RecordFile input = RecordFile::open_to_check(input_file_name, OpenStatus::none);
  input.keep_field_faults(&faults);
  HeldInput held(input);
  read_control(input);
  read_transitions(input);
  number_delay_lines();
}

void continue_model() {
  if (runnable()) run_stepping_loop();
}

}  // namespace tarvo::semi

void semi_(void) { tarvo::exported(tarvo::semi::run_model); }

void simula_(void) { tarvo::exported(tarvo::semi::continue_model); }
