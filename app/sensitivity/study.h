// A sensitivity study: its design in rounds (the first of N groups or r
// trajectories, each later round doubling them and keeping every run made),
// the indices of every output after each round, and the loop that runs
// rounds until the intervals are narrow enough. The runs themselves come from
// a RoundRunner (the experiment engine in the command, a formula in tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/sensitivity/design.h"
#include "app/sensitivity/indices.h"

namespace tarvo::app::sensitivity {

enum class Method { sobol, morris };

// A varied parameter: a point's coordinate u in [0, 1] becomes
// low + u (high - low), or on a logarithmic scale low (high / low)^u.
struct Parameter {
  std::string name;
  double low = 0;
  double high = 1;
  bool log = false;
  double value(double u) const;
};

struct StudySettings {
  Method method = Method::sobol;
  int parameters = 0;    // k
  int groups = 1024;     // N of the first round (Sobol), a power of two
  int trajectories = 20;  // r of the first round (Morris)
  int levels = 4;         // p (Morris)
  std::uint64_t seed = 1;
  int resamples = 1000;   // bootstrap resamples
};

// The smallest design whose intervals mean anything: groups or trajectories.
inline constexpr int minimum_units = 8;
inline constexpr int minimum_resamples = 100;

// Groups (Sobol) or trajectories (Morris): in round r (from 1), before it,
// and the runs of one.
int units_in_round(const StudySettings& settings, int round);
int units_before_round(const StudySettings& settings, int round);
int runs_per_unit(const StudySettings& settings);
inline long long runs_in_round(const StudySettings& s, int round) {
  return static_cast<long long>(units_in_round(s, round)) * runs_per_unit(s);
}
// The most groups or trajectories a study grows to: rounds stop before.
inline constexpr int most_units = 1 << 24;

// The points of round r's runs, in run order.
std::vector<Point> round_points(const StudySettings& settings, int round);

// One line of the table of indices.
struct IndexRow {
  int round = 0;
  long long runs = 0;      // runs of the design up to this round
  std::string output;      // the result column, with its index
  std::string statistic;   // what a run contributes: "mean", "last", "max", "min", "at 120"
  std::string parameter;
  std::string index_name;  // S1, ST, mu, mu_star, sigma
  Estimate estimate;
  std::string flag;        // "", "negative S1", "S1 above ST"
};

// One output's values of every run so far (rounds 1..r in run order);
// nothing for a run that failed or gave no number.
struct OutputValues {
  std::string output;
  std::vector<std::optional<double>> values;
};

// The indices of one output after round r: the groups or trajectories with a
// run without a value are left out (counted in left_out). No rows when fewer
// than two are left.
struct RoundIndices {
  std::vector<IndexRow> rows;
  int used = 0;
  int left_out = 0;
};
RoundIndices round_indices(const StudySettings& settings, const std::vector<Parameter>& parameters, int round,
                           const OutputValues& output, const std::string& statistic);

// The widest interval among rows (0 when none).
double widest_interval(const std::vector<IndexRow>& rows);

// Runs a round's points and hands back each output's values of those runs.
class RoundRunner {
 public:
  virtual ~RoundRunner() = default;
  virtual std::vector<OutputValues> run_round(int round, const std::vector<Point>& points) = 0;
};

struct Convergence {
  double width = 0;  // stop once every interval is narrower; 0: one round only
  long long max_runs = 0;  // no round beyond this many runs in all
};

struct StudyOutcome {
  std::vector<IndexRow> rows;  // every round's
  int rounds = 0;
  long long runs = 0;
  bool converged = false;      // with a width: every interval narrower
  // Per output of the last round: how many groups or trajectories were left out.
  std::vector<std::pair<std::string, int>> left_out;
};

StudyOutcome run_study(const StudySettings& settings, const std::vector<Parameter>& parameters,
                       const std::string& statistic, const Convergence& convergence, RoundRunner& runner);

}  // namespace tarvo::app::sensitivity
