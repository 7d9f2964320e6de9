// The whole-model call behind the entry point cerio_. It raises InputError
// and OutputError instead of reporting them.
#pragma once

namespace tarvo::cerio {

// Reads "cerio_inp.txt", runs the run set and writes both result files.
void run_model();

}  // namespace tarvo::cerio
