// The whole-model call behind the entry point river. It raises InputError and
// OutputError instead of reporting them.
#pragma once

#include <cstdint>

namespace tarvo::river {

// Reads and checks "river_inp.txt", runs the run set and writes both result
// files; returns the status of closing the last one (0).
std::int32_t run_river_model();

}  // namespace tarvo::river
