// The whole-model calls behind the entry points. They raise InputError and
// OutputError instead of reporting them; the entry points and the returning
// call decide what an error does to the process.
#pragma once

#include <vector>

#include "core/error.h"

namespace tarvo::semi {

// Reads "semi_inp.txt" and runs the model from time 0 (what semi_ does).
void run_model();
// Reads and checks "semi_inp.txt" as run_model does, without running or
// writing anything: the first refusal is raised, malformed numbers before it
// are put in faults, and the data blocks are left as they were.
void check_model(std::vector<InputError>& faults);
// Continues a loaded model from where the last row left it (what simula_ does).
void continue_model();

}  // namespace tarvo::semi
