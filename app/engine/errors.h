// The engine's own error: anything that keeps an experiment from going on.
#pragma once

#include <stdexcept>

namespace tarvo::app::engine {

// A store that cannot be opened or written, an OUT that holds another
// experiment, a batch that does not exist. The message says what and where.
struct EngineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What was asked cannot be done as asked: an OUT that holds another
// experiment, an output that is not a result column of the model. Nothing
// ran and nothing changed.
struct Refused : EngineError {
  using EngineError::EngineError;
};

// Ctrl-C (or TERM, HUP) while runs were under way: what was stored stays
// stored; the same command resumes.
struct Interrupted : EngineError {
  using EngineError::EngineError;
};

// In a client of Experiment::serve: another client, or the sweep, failed
// and this one is stopped.
struct Abandoned : EngineError {
  using EngineError::EngineError;
};

}  // namespace tarvo::app::engine
