// The cladoceran model's whole call and the counts of its run set.
#pragma once

#include <cstdint>
#include <vector>

#include "core/error.h"

#include "tarvo/cerio.h"

namespace tarvo::cerio {

// Reads "cerio_inp.txt", runs the run set and writes "cerio_out.txt" and
// "cerio_dex.txt". Raises InputError for a bad input and OutputError for a
// result file that cannot be written; never ends the process.
void run_model();

// Reads and checks "cerio_inp.txt" as run_model does, without running or
// writing anything (a missing file is not created): the first refusal is
// raised, malformed numbers before it are put in faults, and the data blocks
// are left as they were.
void check_model(std::vector<InputError>& faults);

// Rows per run that the result files announce: the single-precision count
// rule over (end time, start time, print interval x time step), with a print
// interval of 0 counted as 1 (a row after every step).
std::int32_t row_count(const tarvo_cerio_control& control);

}  // namespace tarvo::cerio
