// Running the runs of a sweep: each in its own folder, in a child process,
// up to a number at once, each stored as it ends. Ctrl-C (or a TERM or HUP
// signal) stops the children, stores nothing of theirs and removes their
// folders, so that the store and the folders stay consistent.
#pragma once

#include <signal.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/host/catalogue.h"
#include "app/host/model_call.h"
#include "app/host/locations.h"
#include "app/engine/named_inputs.h"
#include "app/engine/series.h"
#include "app/engine/store.h"

namespace tarvo::app::engine {

struct SweepWork {
  const ModelInfo* model = nullptr;
  std::string runs_dir;                        // the run folders are runs_dir/<run>
  std::vector<std::string> names;              // the planned inputs
  std::map<std::string, std::string> base;     // base input files: name -> text
  std::string base_dir;                        // a folder holding them as base has them, for the
                                               // launcher program (empty: the launcher is forked)
  const RegistryInputs* inputs = nullptr;      // the same, laid out, to set the planned inputs in
  int jobs = 1;
  bool keep = true;                            // keep each run's folder once stored
  OutputFilter outputs;                        // the result columns kept
  std::string seed_function;                   // the library's function that seeds a run, for replicates
  long long total = 0;                         // runs of the plan (for the progress line)
  long long already = 0;                       // of them stored before
  bool quiet = false;                          // no progress lines (a method's batches)
  // When set, called with each run as it has been stored, from the thread
  // that stores, so that a caller reads a batch's results while its last
  // runs go on.
  std::function<void(const Store& store, const RunRecord& record, std::string_view handover)> stored;
  // When set, called with each run as it ends, from the sweep's thread,
  // before it is stored: for a caller that goes on with the results at once
  // (a run not stored when the process dies is run again on resuming).
  std::function<void(const RunRecord& record, std::string_view handover)> ended;
  std::string method = "sweep";                // the command the progress lines name
  // Runs appended while the sweep goes on (the batches of several clients
  // at once): when set, a source that comes back empty ends nothing until
  // closed() says no more will come, and no run starts once it does; the
  // descriptor is readable when runs may have come since.
  struct OpenSource {
    int wake_fd = -1;
    std::function<bool()> closed;
  };
  const OpenSource* open = nullptr;
};

// The runs to do, a share at a time: those after the run given, at most
// the number given; an empty share once there are none.
using RunSource = std::function<std::vector<PlannedRun>(int after, int most)>;

struct SweepTally {
  long long stored = 0;
  long long failed = 0;
  bool interrupted = false;
};

// Runs the runs of source and stores each in store as it ends. No new run
// starts while more than a few ended runs wait to be stored, so that memory
// does not grow with the number of runs. The runs are started by
// launchers made from this thread for work (run_steps.h); by ones made for
// this call when there are none.
class RunLaunchers;
SweepTally run_sweep(const Library& library, const SweepWork& work, const RunSource& source, Store& store,
                     RunLaunchers* launchers = nullptr);

// Catches Ctrl-C, TERM and HUP while it lives (without restarting system
// calls) and gives the old handlers back afterwards; a reader of the
// progress lines that goes away (`| head`) does not end the process.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  // Whether a stop signal came since the outermost StopSignals was made.
  static bool stop_requested();

 private:
  struct ::sigaction old_[5] {};
  bool outermost_ = false;
};

// The number of processors this process may use.
int usable_processors();

// This machine's name, for the runs table.
std::string host_name();

}  // namespace tarvo::app::engine
