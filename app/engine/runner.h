// Running the runs of a sweep: each in its own folder, in a child process,
// up to a number at once, each stored as it ends. Ctrl-C (or a TERM or HUP
// signal) stops the children, stores nothing of theirs and removes their
// folders, so that the store and the folders stay consistent.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/host/catalogue.h"
#include "app/host/locations.h"
#include "app/engine/named_inputs.h"
#include "app/engine/store.h"

namespace tarvo::app::sweep {

// One run of the plan.
struct PlannedRun {
  int run = 0;                      // 1, 2, ...: its id and the name of its folder
  std::vector<std::string> values;  // one per planned input
  std::optional<int> seed;          // replicates of the gap model
};

struct SweepWork {
  const ModelInfo* model = nullptr;
  std::string runs_dir;                        // the run folders are runs_dir/<run>
  std::vector<std::string> names;              // the planned inputs
  std::map<std::string, std::string> base;     // base input files: name -> text
  const RegistryInputs* inputs = nullptr;      // the same, laid out, to set the planned inputs in
  int jobs = 1;
  bool keep = true;                            // keep each run's folder once stored
  int total = 0;                               // runs of the plan (for the progress line)
  int already = 0;                             // of them stored before
};

struct SweepTally {
  int stored = 0;
  int failed = 0;
  bool interrupted = false;
};

// Runs todo and stores each run in store as it ends.
SweepTally run_sweep(const Library& library, const SweepWork& work, const std::vector<PlannedRun>& todo,
                     Store& store);

// The number of processors this process may use.
int usable_processors();

// This machine's name, for the runs table.
std::string host_name();

}  // namespace tarvo::app::sweep
