// The whole-model call behind the entry point forsucc. It raises InputError
// and OutputError instead of reporting them.
#pragma once

#include <vector>

#include "core/error.h"

namespace tarvo::forsucc {

// Reads and checks "forsucc_inp.txt", runs the run set and writes both result
// files; returns the status of closing the last one (0).
int run_call();

// Reads and checks "forsucc_inp.txt" as run_call does, without running or
// writing anything and without changing `param`: the first refusal is raised,
// values before it that are not numbers are put in faults.
void check_call(std::vector<InputError>& faults);

}  // namespace tarvo::forsucc
