/*
 * Runs each round of points as one batch of an experiment and hands back what its runs contribute
 * to the outputs. A round the experiment already holds is taken up again once its run count
 * matches; otherwise the points become input values and are appended. Both paths then share the
 * same run, results and failure count. Rounds count from 1 and must come in order, because
 * position in the batch list is the only link between a round and its batch.
 */
#include "app/sensitivity/experiment_rounds.h"

namespace tarvo::app::sensitivity {

// The experiment is held by reference, so it must outlive this object.
ExperimentRounds::ExperimentRounds(engine::Experiment& experiment, std::vector<Parameter> parameters,
                                   std::vector<std::string> outputs, Statistic statistic,
                                   std::function<void(const std::string&)> say)
    : experiment_(experiment),
      parameters_(std::move(parameters)),
      outputs_(std::move(outputs)),
      statistic_(statistic),
      say_(std::move(say)) {}

std::vector<OutputValues> ExperimentRounds::run_round(int round, const std::vector<Point>& points) {
  const std::vector<engine::BatchInfo> batches = experiment_.batches();
  int batch = 0;
  if (static_cast<std::size_t>(round) <= batches.size()) {
    const engine::BatchInfo& stored = batches[static_cast<std::size_t>(round - 1)];
    if (stored.runs.size() != points.size())
      throw engine::EngineError("round " + std::to_string(round) + " of the study in " + experiment_.out_dir() +
                                " has " + std::to_string(stored.runs.size()) + " runs where this design has " +
                                std::to_string(points.size()) + "; use --force or another -o");
    batch = stored.batch;
    if (!stored.complete) say_("Round " + std::to_string(round) + ": resuming its " + std::to_string(points.size()) + " runs.");
  } else {
    std::vector<std::vector<double>> values;
    values.reserve(points.size());
    for (const Point& point : points) {
      std::vector<double> row;
      for (std::size_t j = 0; j < parameters_.size(); ++j) row.push_back(parameters_[j].value(point[j]));
      values.push_back(std::move(row));
    }
    batch = experiment_.append(values, "round " + std::to_string(round));
    say_("Round " + std::to_string(round) + ": " + std::to_string(points.size()) + " runs.");
  }
  experiment_.run(batch);
  const std::vector<engine::RunOutputs> runs = experiment_.results(batch);
  for (const engine::RunOutputs& run : runs) {
    if (run.ok) continue;
    // The count adds up over rounds, a resumed round's failures included, while the message stays
    // that of the first failure met.
    ++failed_;
    if (first_failure_.empty()) first_failure_ = "run " + std::to_string(run.run) + ": " + run.message;
  }
  return values_of_runs(runs, outputs_, statistic_);
}

}  // namespace tarvo::app::sensitivity
