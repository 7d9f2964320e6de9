// The whole-model call behind the entry point river. It raises InputError and
// OutputError instead of reporting them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/error.h"

namespace tarvo::river {

// Reads and checks "river_inp.txt", runs the run set and writes both result
// files; returns the status of closing the last one (0).
std::int32_t run_river_model();

// Reads and checks "river_inp.txt" as run_river_model does, without running or
// writing anything and without changing `param`: the first refusal is raised,
// values before it that are not numbers are put in faults.
void check_river_model(std::vector<InputError>& faults);

}  // namespace tarvo::river
