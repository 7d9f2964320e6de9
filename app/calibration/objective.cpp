// Matching observations with printed rows and scoring a run.
#include "app/calibration/objective.h"

#include <algorithm>
#include <cmath>

namespace tarvo::app::calibration {

namespace {

// Variable, file and set_run must all match exactly, and the first match wins. The result points
// into the caller's vector, so it holds while that vector is alive and unchanged; null means no
// series fits.
const SimulatedSeries* series_of(const std::vector<SimulatedSeries>& series, const Observation& row) {
  for (const SimulatedSeries& one : series)
    if (one.variable == row.variable && one.file == row.file && one.set_run == row.set_run) return &one;
  return nullptr;
}

std::string where(const Observations& observations, const Observation& row) {
  return observations.path + ":" + std::to_string(row.line) + ": " + row.variable + " at time " +
         message_number(row.time) + ": ";
}

}  // namespace

std::optional<double> value_at(std::span<const double> times, std::span<const double> values, double time) {
  // Both ends count as inside. This test also carries the index arithmetic below: lower_bound
  // cannot reach the end once time is at most times.back().
  if (times.empty() || times.size() != values.size() || time < times.front() || time > times.back())
    return std::nullopt;
  const auto after = std::lower_bound(times.begin(), times.end(), time);
  const std::size_t i = static_cast<std::size_t>(after - times.begin());
  // An exact hit needs no neighbour. It also covers time equal to times.front(), where i is 0 and
  // times[i - 1] would lie before the start.
  if (times[i] == time) return values[i];
  // Here times[i - 1] < time < times[i], so the divisor is above zero. With times 0 and 10, values
  // 2 and 4, time 4 gives fraction 0.4 and the value 2.8.
  const double fraction = (time - times[i - 1]) / (times[i] - times[i - 1]);
  return values[i - 1] + fraction * (values[i] - values[i - 1]);
}

Scoring::Scoring(Observations observations, Metric metric, std::map<std::string, double> weights, bool separate)
    : observations_(std::move(observations)), metric_(metric), separate_(separate) {
  // The order of variables_ is the shared index of weights_, of a score's metrics and, when
  // separate_, of its objectives. A weight for a variable that is not observed has no effect here.
  variables_ = observations_.variables();
  for (const std::string& variable : variables_) {
    const auto found = weights.find(variable);
    weights_.push_back(found == weights.end() ? 1.0 : found->second);
  }
}

std::vector<std::string> Scoring::metric_columns() const {
  const std::string name(metric_name(metric_));
  if (variables_.size() == 1) return {name};
  std::vector<std::string> columns;
  for (const std::string& variable : variables_) columns.push_back(name + ":" + variable);
  return columns;
}

std::vector<std::string> Scoring::objective_columns() const {
  if (objective_count() == 1) return {"objective"};
  std::vector<std::string> columns;
  for (std::size_t i = 1; i <= objective_count(); ++i) columns.push_back("objective_" + std::to_string(i));
  return columns;
}

std::size_t Scoring::objective_count() const { return separate_ ? variables_.size() : 1; }

Score Scoring::failed() const {
  Score score;
  score.metrics.assign(variables_.size(), std::nan(""));
  score.objectives.assign(objective_count(), worst_objective);
  return score;
}

Score Scoring::score(const std::vector<SimulatedSeries>& series) const {
  // Starting from the failed score lets the early returns below leave every objective at
  // worst_objective. Metrics already computed for earlier variables stay in the result.
  Score result = failed();
  std::vector<double> per_variable(variables_.size(), worst_objective);
  for (std::size_t v = 0; v < variables_.size(); ++v) {
    std::vector<double> simulated, observed, sd, weight;
    for (const Observation& row : observations_.rows) {
      if (row.variable != variables_[v]) continue;
      const SimulatedSeries* one = series_of(series, row);
      if (one == nullptr) {
        result.problem = where(observations_, row) + "run " + std::to_string(row.set_run) + " of the run set in " +
                         row.file + " printed no " + row.variable;
        return result;
      }
      const auto value = value_at(one->times, one->values, row.time);
      if (!value) {
        result.problem = where(observations_, row) + "outside the times " + row.file + " printed (" +
                         (one->times.empty() ? std::string("none")
                                             : message_number(one->times.front()) + " to " +
                                                   message_number(one->times.back())) +
                         ")";
        return result;
      }
      simulated.push_back(*value);
      observed.push_back(row.value);
      // A missing sd becomes NaN rather than being skipped, so the four vectors keep one entry per
      // row at the same index.
      sd.push_back(row.sd.value_or(std::nan("")));
      weight.push_back(row.weight);
    }
    result.metrics[v] = metric_value(metric_, simulated, observed, sd, weight);
    per_variable[v] = objective_of(metric_, result.metrics[v]);
  }
  if (separate_) {
    // Kept apart, the objectives carry no weights; combined() applies them later.
    result.objectives = per_variable;
  } else {
    double sum = 0;
    for (std::size_t v = 0; v < variables_.size(); ++v) sum += weights_[v] * per_variable[v];
    // A weight above 1 could push a variable's worst objective past worst_objective, so the sum is
    // capped there and ranks no lower than a failed run.
    result.objectives = {std::min(sum, worst_objective)};
  }
  return result;
}

double Scoring::combined(const Score& score) const {
  // score() has already weighted and summed this one; applying the weights again would count them
  // twice.
  if (!separate_) return score.objectives.front();
  double sum = 0;
  for (std::size_t v = 0; v < variables_.size(); ++v) sum += weights_[v] * score.objectives[v];
  return std::min(sum, worst_objective);
}

}  // namespace tarvo::app::calibration
