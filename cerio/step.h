// The population dynamics of one run: preparation, initialisation, one step
// and the shift of the stage histories, all on the exported blocks.
#pragma once

#include "cerio/blocks.h"
#include "cerio/params.h"

namespace tarvo::cerio {

// Rescales the table's feeding thresholds to absolute rates, in place (give
// it the values as read each run), and derives C_s, Q_s and the latitude terms.
void prepare_run(Table table);

// Sets densities, eggs, algae, durations, survivals and the history rows in
// use to their start values at control_.time_now.
void initialise_run(Table table);

// The stage histories as rings while a run goes on: a shift moves where row
// 1 of a history lies in its column instead of moving every row. No host sees
// the blocks during a run; before one can, put_in_order() puts the rows (and
// the buffer columns the shift passes them through) where the shift one row at
// a time would have left them. Without any shift the rings are the histories
// as the blocks hold them.
struct HistoryRings {
  int rows[stage_slots + 1] = {};       // rows of stage s's history in use (as the shift counts them)
  int head[stage_slots + 1] = {};       // where row 1 lies: 0-based row of the column
  bool shifted[stage_slots + 1] = {};   // moved since the rows were last in order

  // Rings over the histories as the blocks now hold them.
  void start();
  // The place in the column of history row `row` of stage s.
  int place(int row, int s) const {
    const int n = rows[s];
    if (row > n) return row;  // rows past those in use never move
    const int at = head[s] + row;
    return at > n ? at - n : at;
  }
  // The shift of shift_histories().
  void shift();
  void put_in_order();
};

// One explicit Euler step of length control_.time_step at control_.time_now,
// reading the histories through `rings`.
void advance_step(Table table, const HistoryRings& rings);

// Moves every stage's history down one row and stores this step's rates in row 1.
void shift_histories();

}  // namespace tarvo::cerio
