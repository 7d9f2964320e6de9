// One call of a model's entry point, made in a child process inside the
// working directory, the way every host of the library should make it: the
// library may end the process on bad input, and the models keep their state
// in static storage.
#pragma once

#include <string>

#include "app/catalogue.h"
#include "app/locations.h"

namespace tarvo::app {

struct CallOutcome {
  bool started = false;       // the child process ran
  std::string failure;        // why it could not start
  bool exited = false;        // ended by returning or exit(), not by a signal
  int exit_status = 0;        // exit status of the child
  int signal = 0;             // signal that ended it
  bool returned = false;      // the entry point returned (did not end the process)
  bool returning = false;     // made through tarvo_run: status is 0 (done), 1 (input refused)
                              // or 2 (a result file could not be written)
  int status = 0;             // what tarvo_run, or forsucc and river, returned
  std::string error_output;   // what the library wrote on standard error
  double seconds = 0;         // wall-clock time of the call
};

// Calls model's entry point with dir as working directory. When show_progress
// is set, a progress line read from the result files is kept up to date on
// standard output while the call lasts more than a moment.
CallOutcome call_model(const Library& library, const ModelInfo& model, const std::string& dir,
                       bool show_progress);

}  // namespace tarvo::app
