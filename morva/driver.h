// The whole-model call behind the entry point morva_. It raises InputError
// and OutputError instead of reporting them.
#pragma once

namespace tarvo::morva {

// Reads the three input files, runs every year and writes both result files.
void run_model();

}  // namespace tarvo::morva
