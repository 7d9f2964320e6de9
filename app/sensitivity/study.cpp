/*
 * Runs a design in growing rounds and turns the results into rows of indices. run_study asks
 * round_points for the new points, hands them to the runner, appends the values to one column per
 * output and has round_indices estimate afresh from the units of all rounds so far. A value's
 * position in its column is its only link to its unit and point, so points, runs and values must
 * keep the same order throughout.
 */
#include "app/sensitivity/study.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace tarvo::app::sensitivity {

// The logarithmic scale needs both bounds above zero. With low 1, high 100 and u 0.5 it gives 10,
// where the linear scale gives 50.5.
double Parameter::value(double u) const {
  if (log) return std::exp(std::log(low) + u * (std::log(high) - std::log(low)));
  return low + u * (high - low);
}

namespace {

int first_units(const StudySettings& settings) {
  return settings.method == Method::sobol ? settings.groups : settings.trajectories;
}

}  // namespace

// Round 2 adds as many units as round 1, and each later round as many as all rounds before it: 20,
// 20, 40, 80. Round 1 stands apart because its shift would be negative.
int units_in_round(const StudySettings& settings, int round) {
  const int first = first_units(settings);
  return round <= 1 ? first : first << (round - 2);
}

// A running total: 0, 20, 40, 80 for a first round of 20. Asking for round + 1 therefore gives the
// units up to and including round.
int units_before_round(const StudySettings& settings, int round) {
  return round <= 1 ? 0 : first_units(settings) << (round - 2);
}

// Must match the number of points the design makes per unit, as unit_values finds a unit's runs by
// it. Three parameters give 5 runs with Sobol and 4 with Morris.
int runs_per_unit(const StudySettings& settings) {
  return settings.parameters + (settings.method == Method::sobol ? 2 : 1);
}

std::vector<Point> round_points(const StudySettings& settings, int round) {
  const int first = units_before_round(settings, round);
  const int count = units_in_round(settings, round);
  if (settings.method == Method::sobol)
    return saltelli_groups(settings.parameters, static_cast<std::uint64_t>(first), count, settings.seed);
  std::vector<Point> points;
  for (int t = first; t < first + count; ++t) {
    // Numbering goes on from the earlier rounds, so no trajectory number is used twice in a study.
    const auto trajectory = morris_trajectory(settings.parameters, settings.levels, settings.seed, t);
    points.insert(points.end(), trajectory.begin(), trajectory.end());
  }
  return points;
}

namespace {

// The values of unit u's runs, or nothing when one of them has none.
std::optional<std::vector<double>> unit_values(const OutputValues& output, int per_unit, int u) {
  std::vector<double> values;
  for (int i = 0; i < per_unit; ++i) {
    // With 5 runs per unit, unit 2 takes positions 10 to 14.
    const auto at = static_cast<std::size_t>(u) * static_cast<std::size_t>(per_unit) + static_cast<std::size_t>(i);
    // A column that ends early counts as missing values. NaN and infinity drop the unit too, as
    // they would spread into the estimates.
    if (at >= output.values.size() || !output.values[at] || !std::isfinite(*output.values[at])) return std::nullopt;
    values.push_back(*output.values[at]);
  }
  return values;
}

IndexRow row_of(const std::string& name, const Estimate& estimate) {
  IndexRow row;
  row.index_name = name;
  row.estimate = estimate;
  return row;
}

}  // namespace

RoundIndices round_indices(const StudySettings& settings, const std::vector<Parameter>& parameters, int round,
                           const OutputValues& output, const std::string& statistic) {
  const int units = units_before_round(settings, round + 1);
  const int per_unit = runs_per_unit(settings);
  RoundIndices result;
  std::vector<std::vector<double>> kept;  // Sobol groups or Morris effects
  std::vector<Point> trajectory;
  for (int u = 0; u < units; ++u) {
    const auto values = unit_values(output, per_unit, u);
    if (!values) {
      ++result.left_out;
      continue;
    }
    if (settings.method == Method::sobol) {
      kept.push_back(*values);
    } else {
      // Effects need the points as well as the values; the trajectory is built again from the same
      // arguments as in round_points instead of being stored.
      trajectory = morris_trajectory(settings.parameters, settings.levels, settings.seed, u);
      kept.push_back(elementary_effects(trajectory, *values));
    }
  }
  result.used = static_cast<int>(kept.size());
  // The counts used and left_out are already set here, so the caller can see why there are no
  // rows.
  if (kept.size() < 2) return result;
  const std::uint64_t seed = settings.seed + static_cast<std::uint64_t>(round);
  std::vector<IndexRow> rows;
  if (settings.method == Method::sobol) {
    const SobolIndices indices = sobol_indices(settings.parameters, kept, settings.resamples, seed);
    // The parameters must stand in the order of the design's coordinates, since j picks both the
    // index and the name.
    for (std::size_t j = 0; j < parameters.size(); ++j) {
      const std::string flag = sobol_flag(indices.first[j], indices.total[j]);
      rows.push_back(row_of("S1", indices.first[j]));
      rows.back().flag = flag;
      rows.back().parameter = parameters[j].name;
      rows.push_back(row_of("ST", indices.total[j]));
      // A negative S1 concerns the S1 row alone, but S1 above ST is a conflict between the two, so
      // both rows carry it.
      if (flag == "S1 above ST") rows.back().flag = flag;
      rows.back().parameter = parameters[j].name;
    }
  } else {
    const MorrisIndices indices = morris_indices(kept, settings.resamples, seed);
    for (std::size_t j = 0; j < parameters.size(); ++j) {
      for (IndexRow row : {row_of("mu", indices.mu[j]), row_of("mu_star", indices.mu_star[j]),
                           row_of("sigma", indices.sigma[j])}) {
        row.parameter = parameters[j].name;
        rows.push_back(std::move(row));
      }
    }
  }
  for (IndexRow& row : rows) {
    row.round = round;
    // Runs of left-out units count too: 40 units of 4 runs give 160.
    row.runs = static_cast<long long>(units) * per_unit;
    row.output = output.output;
    row.statistic = statistic;
  }
  result.rows = std::move(rows);
  return result;
}

double widest_interval(const std::vector<IndexRow>& rows) {
  double widest = 0;
  for (const IndexRow& row : rows) widest = std::max(widest, row.estimate.width());
  return widest;
}

StudyOutcome run_study(const StudySettings& settings, const std::vector<Parameter>& parameters,
                       const std::string& statistic, const Convergence& convergence, RoundRunner& runner) {
  StudyOutcome outcome;
  std::map<std::string, OutputValues> outputs;  // every run so far, by output
  std::vector<std::string> order;
  for (int round = 1;; ++round) {
    const std::vector<Point> points = round_points(settings, round);
    const auto before = static_cast<std::size_t>(units_before_round(settings, round)) *
                        static_cast<std::size_t>(runs_per_unit(settings));
    for (OutputValues& values : runner.run_round(round, points)) {
      auto [at, added] = outputs.try_emplace(values.output, OutputValues{values.output, {}});
      if (added) order.push_back(values.output);
      // An output first seen now had no value in the earlier runs.
      at->second.values.resize(before);
      // The column is exactly as long as the earlier runs at this point, so the new values land on
      // their own runs. An output that was absent from a round is padded in the same way.
      at->second.values.insert(at->second.values.end(), values.values.begin(), values.values.end());
    }
    outcome.rounds = round;
    outcome.runs = static_cast<long long>(before + points.size());
    outcome.left_out.clear();
    std::vector<IndexRow> latest;
    for (const std::string& name : order) {
      RoundIndices indices = round_indices(settings, parameters, round, outputs[name], statistic);
      outcome.left_out.emplace_back(name, indices.left_out);
      latest.insert(latest.end(), indices.rows.begin(), indices.rows.end());
    }
    outcome.rows.insert(outcome.rows.end(), latest.begin(), latest.end());
    if (convergence.width <= 0) return outcome;
    // Without rows widest_interval gives 0, which would pass for convergence, hence the test for
    // empty.
    if (!latest.empty() && widest_interval(latest) < convergence.width) {
      outcome.converged = true;
      return outcome;
    }
    // The next round must fit as a whole: after 160 runs, a round of 160 more is not begun under a
    // limit of 300.
    if (outcome.runs + runs_in_round(settings, round + 1) > convergence.max_runs) return outcome;
    // Another round would double the units, so the study ends once half the limit is reached.
    if (units_before_round(settings, round + 1) >= most_units / 2) return outcome;
  }
}

}  // namespace tarvo::app::sensitivity
