// From a run's printed series to what the search minimises: each
// observation is matched with the row printed at its time, or the linear
// interpolation of the two rows around it; the metric is computed per
// observed variable; the variables are combined as a weighted sum, or kept
// apart as objectives of a multi-objective search.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/calibration/metrics.h"
#include "app/calibration/observations.h"

namespace tarvo::app::calibration {

// One printed series of a run: a result column of one file and run-set run.
struct SimulatedSeries {
  std::string file;
  int set_run = 1;
  std::string variable;
  std::vector<double> times;   // ascending, as printed
  std::vector<double> values;
};

// The simulated value at time: the printed one where a row has that time,
// else the linear interpolation of the rows before and after it; nothing
// outside the printed times.
std::optional<double> value_at(std::span<const double> times, std::span<const double> values, double time);

struct Score {
  std::vector<double> metrics;     // one per observed variable (NaN where it could not be computed)
  std::vector<double> objectives;  // what the search minimises, one per objective
  std::string problem;             // an observation a successful run cannot be compared with
};

class Scoring {
 public:
  // weights: by variable, 1 for a variable not named; separate: one
  // objective per variable instead of their weighted sum.
  Scoring(Observations observations, Metric metric, std::map<std::string, double> weights, bool separate);

  // "kge" for one variable, "kge:<variable>" for each of several.
  std::vector<std::string> metric_columns() const;
  // "objective", or "objective_1", "objective_2", ... for several.
  std::vector<std::string> objective_columns() const;
  std::size_t objective_count() const;

  Score score(const std::vector<SimulatedSeries>& series) const;
  // The score of a run that failed: every objective the worst.
  Score failed() const;
  // One number to rank runs by: the weighted sum of the variables' objectives.
  double combined(const Score& score) const;

  const Observations& observations() const { return observations_; }
  const std::vector<std::string>& variables() const { return variables_; }

 private:
  Observations observations_;
  Metric metric_;
  std::vector<std::string> variables_;
  std::vector<double> weights_;  // per variable
  bool separate_;
};

}  // namespace tarvo::app::calibration
