// A calibration: the search for the values of named inputs that make a
// model reproduce observations. Every evaluation is a run of the experiment
// engine; a generation of the search is one batch, stored with its points
// before it runs, so that the same command after a kill carries on and ends
// exactly as an uninterrupted calibration would.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/calibration/objective.h"
#include "app/calibration/parameters.h"
#include "app/calibration/search.h"
#include "app/engine/experiment.h"
#include "app/host/catalogue.h"

namespace tarvo::app::calibration {

// What one generation did, for a progress line (from the island's thread,
// one line at a time).
struct GenerationReport {
  int generation = 0;
  int island = 0;
  int runs = 0;
  int failed = 0;
  bool resumed = false;       // answered from the store
  double best_objective = 0;  // the best so far
  std::vector<double> best_metrics;
};

struct CalibrationOutcome {
  int best_run = 0;
  std::vector<std::string> best_values;  // as set in the inputs, one per parameter
  Score best;
  int runs = 0;
  int generations = 0;
  int resumed_generations = 0;
  std::string best_dir;  // OUT/best
};

// Runs the calibration: opens (or resumes) the experiment in OUT, searches,
// stores the table calibration, the observations and the meta entries, and
// lays out OUT/best with the best values set and that run's results.
// Throws CalibrationError, ObservationError (an observation no run
// printed), engine::EngineError (engine::Interrupted on Ctrl-C), and
// std::runtime_error when OUT/best cannot be laid out.
CalibrationOutcome calibrate(const CalibrationSettings& settings, const Scoring& scoring,
                             const std::function<void(const GenerationReport&)>& report);

}  // namespace tarvo::app::calibration
