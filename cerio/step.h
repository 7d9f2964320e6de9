// The population dynamics of one run: preparation, initialisation, one step
// and the shift of the stage histories, all on the exported blocks.
#pragma once

#include "cerio/params.h"

namespace tarvo::cerio {

// Rescales the table's feeding thresholds to absolute rates, in place (give
// it the values as read each run), and derives C_s, Q_s and the latitude terms.
void prepare_run(Table table);

// Sets densities, eggs, algae, durations, survivals and the history rows in
// use to their start values at control_.time_now.
void initialise_run(Table table);

// One explicit Euler step of length control_.time_step at control_.time_now.
void advance_step(Table table);

// Moves every stage's history down one row and stores this step's rates in row 1.
void shift_histories();

}  // namespace tarvo::cerio
