// A study's rounds run through the experiment engine: round r is the
// experiment's batch r, appended (and stored) before it runs; a resumed study
// finds its batches in the store and runs only what they lack.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/engine/experiment.h"
#include "app/sensitivity/request.h"
#include "app/sensitivity/study.h"

namespace tarvo::app::sensitivity {

class ExperimentRounds : public RoundRunner {
 public:
  // outputs: as asked ("nitrogen", "basal_area[*]"); say: a line for the user.
  ExperimentRounds(engine::Experiment& experiment, std::vector<Parameter> parameters, std::vector<std::string> outputs,
                   Statistic statistic, std::function<void(const std::string&)> say);
  std::vector<OutputValues> run_round(int round, const std::vector<Point>& points) override;

  int failed_runs() const { return failed_; }
  // The first failed run's message, for the user.
  const std::string& first_failure() const { return first_failure_; }

 private:
  engine::Experiment& experiment_;
  std::vector<Parameter> parameters_;
  std::vector<std::string> outputs_;
  Statistic statistic_;
  std::function<void(const std::string&)> say_;
  int failed_ = 0;
  std::string first_failure_;
};

// The values a round's runs contribute, by output variable, from the
// engine's results (one per point, in order): a failed run, or one without
// the output, gives none.
std::vector<OutputValues> values_of_runs(const std::vector<engine::RunOutputs>& runs,
                                         const std::vector<std::string>& outputs, const Statistic& statistic);

}  // namespace tarvo::app::sensitivity
