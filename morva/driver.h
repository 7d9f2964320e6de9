// The whole-model call behind the entry point morva_. It raises InputError
// and OutputError instead of reporting them.
#pragma once

#include <vector>

#include "core/error.h"

namespace tarvo::morva {

// Reads the three input files, runs every year and writes both result files.
void run_model();

// Reads and checks the three input files as run_model does, without running
// or writing anything: the first refusal is raised, malformed numbers before
// it are put in faults, and the data blocks are left as they were.
void check_model(std::vector<InputError>& faults);

// The initialisation alone (what initl_ does), for a host that drives the
// model step by step: reads the site and species files with the grid already
// in run_, which must fit the limits.
void initialise_from_files();

}  // namespace tarvo::morva
