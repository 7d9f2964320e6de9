// The estimators of a sensitivity analysis: functions of a design's outputs,
// one number per run, with seeded bootstrap intervals. No model, no run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/sensitivity/design.h"

namespace tarvo::app::sensitivity {

// An index and its 95 % bootstrap interval (low = high = value when there is
// no interval).
struct Estimate {
  double value = 0;
  double low = 0;
  double high = 0;
  double width() const { return high - low; }
};

// The outputs of whole Saltelli groups (design.h), k + 2 values each in the
// design's order: f(A_i), f(B_i), f(A_i with j from B_i) for j = 1..k.
using Group = std::vector<double>;

struct SobolIndices {
  std::vector<Estimate> first;  // S1 per parameter
  std::vector<Estimate> total;  // ST per parameter
};

// First-order indices by Saltelli's 2010 estimator and total indices by
// Jansen's, on outputs centred on the mean of all of them, over the sample
// variance of f(A):
//   S1_j = 1/(N-1) sum_i (f(B_i) - m) (f(AB^j_i) - f(A_i)) / var
//   ST_j = 1/(2N-1) sum_i (f(A_i) - f(AB^j_i))^2 / var
// The intervals are the 2.5 and 97.5 percentiles of `resamples` estimates on
// groups drawn with replacement (seeded); resamples 0: no intervals. Needs at
// least two groups; an output of zero variance gives indices of 0.
SobolIndices sobol_indices(int k, const std::vector<Group>& groups, int resamples, std::uint64_t seed);

// The elementary effects of one trajectory (design.h) from its k + 1
// outputs, by parameter: the change of the output over the change of the
// point's one moved coordinate.
std::vector<double> elementary_effects(const std::vector<Point>& trajectory, const std::vector<double>& outputs);

struct MorrisIndices {
  std::vector<Estimate> mu;       // mean effect per parameter (no interval)
  std::vector<Estimate> mu_star;  // mean absolute effect, with its bootstrap interval
  std::vector<Estimate> sigma;    // standard deviation of the effects (no interval)
};

// Morris' statistics of r trajectories' effects (effects[t][j]); the
// interval of mu* from `resamples` resamples of whole trajectories.
MorrisIndices morris_indices(const std::vector<std::vector<double>>& effects, int resamples, std::uint64_t seed);

// Why an index pair suggests too few runs, or "" when nothing does: a
// first-order index below 0 beyond its interval, or above its total index
// beyond both intervals.
std::string sobol_flag(const Estimate& first, const Estimate& total);

// The q-quantile (0..1) of values by linear interpolation between order
// statistics; values is sorted in place.
double quantile(std::vector<double>& values, double q);

}  // namespace tarvo::app::sensitivity
