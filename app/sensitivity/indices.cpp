/*
 * Turns a design's outputs into sensitivity indices with bootstrap intervals. The Sobol and the
 * Morris side work alike: a helper computes the statistics on a list of picked groups or
 * trajectories, once with each index exactly once for the value itself, then on lists drawn with
 * replacement for the replicates. The 2.5 and 97.5 percentiles of the replicates become the
 * interval. Outputs must stand in the order the design gave its points, since the position alone
 * tells which point a number belongs to.
 */
#include "app/sensitivity/indices.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

namespace tarvo::app::sensitivity {

namespace {

// Where in a group each output stands.
constexpr std::size_t at_a = 0, at_b = 1, mixed_begin = 2;

// The point estimates on the groups picked (indices into groups).
void sobol_estimates(int k, const std::vector<Group>& groups, const std::vector<std::size_t>& picked,
                     std::vector<double>& first, std::vector<double>& total) {
  // A group picked twice counts twice, here and in the sums below. Both result vectors must
  // already have k elements, as they are assigned by index.
  const double n = static_cast<double>(picked.size());
  double sum = 0;
  for (std::size_t g : picked)
    for (double y : groups[g]) sum += y;
  // Every group holds k + 2 outputs, so n groups give n (k + 2) numbers to average.
  const double mean = sum / (n * (k + 2));
  // The mean of all outputs is not the mean of f(A) alone; mean_a is the remainder, taken off so
  // that the variance is about f(A)'s own mean.
  double mean_a = 0;
  for (std::size_t g : picked) mean_a += groups[g][at_a] - mean;
  mean_a /= n;
  double variance = 0;
  for (std::size_t g : picked) {
    const double centred = groups[g][at_a] - mean - mean_a;
    variance += centred * centred;
  }
  variance /= n - 1;
  for (int j = 0; j < k; ++j) {
    double products = 0, squares = 0;
    for (std::size_t g : picked) {
      const Group& y = groups[g];
      const double a = y[at_a] - mean, b = y[at_b] - mean, mixed = y[mixed_begin + j] - mean;
      products += b * (mixed - a);
      squares += (a - mixed) * (a - mixed);
    }
    const auto at = static_cast<std::size_t>(j);
    // A constant output has no variance to share out, and the test keeps the division from giving
    // NaN. A resample can also end here when it draws one group again and again.
    first[at] = variance > 0 ? products / (n - 1) / variance : 0.0;
    total[at] = variance > 0 ? squares / (2 * n - 1) / variance : 0.0;
  }
}

// The bootstrap's generator: its own stream of the seed for each use.
boost::random::mt19937_64 resampler(std::uint64_t seed) {
  // The same seed and number of groups give the same resamples, so intervals can be reproduced.
  boost::random::mt19937_64 engine(seed ^ 0xB0075742A9ULL);
  engine.discard(16);
  return engine;
}

// Picks n indices from 0 to n - 1 with repeats; n must be at least 1, or n - 1 wraps round.
std::vector<std::size_t> resample(std::size_t n, boost::random::mt19937_64& engine) {
  boost::random::uniform_int_distribution<std::size_t> pick(0, n - 1);
  std::vector<std::size_t> picked(n);
  for (std::size_t& p : picked) p = pick(engine);
  return picked;
}

// The interval comes from the replicates alone and is not forced to contain the value. The
// replicates are left sorted.
Estimate with_interval(double value, std::vector<double>& replicates) {
  if (replicates.empty()) return {value, value, value};
  return {value, quantile(replicates, 0.025), quantile(replicates, 0.975)};
}

}  // namespace

double quantile(std::vector<double>& values, double q) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  // With 1000 values and q = 0.025 the position is 24.975, so the result lies 0.975 of the way
  // from sorted value 24 to 25, counted from 0.
  const double at = q * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(at));
  // At q = 1 there is no value above the last; the bound makes both ends the same element.
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (at - static_cast<double>(below)) * (values[above] - values[below]);
}

SobolIndices sobol_indices(int k, const std::vector<Group>& groups, int resamples, std::uint64_t seed) {
  if (groups.size() < 2) throw std::invalid_argument("Sobol indices need at least two groups of runs");
  for (const Group& group : groups)
    if (group.size() != static_cast<std::size_t>(k + 2))
      throw std::invalid_argument("a group of a Saltelli design has k + 2 outputs");
  const auto parameters = static_cast<std::size_t>(k);
  std::vector<std::size_t> all(groups.size());
  for (std::size_t g = 0; g < all.size(); ++g) all[g] = g;
  std::vector<double> first(parameters), total(parameters);
  sobol_estimates(k, groups, all, first, total);

  std::vector<std::vector<double>> first_replicates(parameters), total_replicates(parameters);
  auto engine = resampler(seed);
  std::vector<double> f(parameters), t(parameters);
  for (int r = 0; r < resamples; ++r) {
    // Whole groups are drawn, which keeps each f(A), f(B) and mixed output together; f and t are
    // overwritten on each pass.
    sobol_estimates(k, groups, resample(groups.size(), engine), f, t);
    for (std::size_t j = 0; j < parameters; ++j) {
      first_replicates[j].push_back(f[j]);
      total_replicates[j].push_back(t[j]);
    }
  }
  SobolIndices indices;
  for (std::size_t j = 0; j < parameters; ++j) {
    indices.first.push_back(with_interval(first[j], first_replicates[j]));
    indices.total.push_back(with_interval(total[j], total_replicates[j]));
  }
  return indices;
}

std::vector<double> elementary_effects(const std::vector<Point>& trajectory, const std::vector<double>& outputs) {
  if (trajectory.size() < 2 || outputs.size() != trajectory.size())
    throw std::invalid_argument("a trajectory of k + 1 points needs k + 1 outputs");
  // A parameter that never moves keeps NaN, which tells it from one whose effect is 0.
  std::vector<double> effects(trajectory[0].size(), std::nan(""));
  for (std::size_t s = 1; s < trajectory.size(); ++s) {
    for (std::size_t j = 0; j < effects.size(); ++j) {
      const double moved = trajectory[s][j] - trajectory[s - 1][j];
      // The exact comparison works because a trajectory copies its unmoved coordinates unchanged.
      // The sign of the move counts: a step of -0.5 with the output falling from 5 to 3 gives an
      // effect of +4. Effects are per unit of the cube, not of the parameter's own scale.
      if (moved != 0) effects[j] = (outputs[s] - outputs[s - 1]) / moved;
    }
  }
  return effects;
}

namespace {

void morris_statistics(const std::vector<std::vector<double>>& effects, const std::vector<std::size_t>& picked,
                       std::size_t j, double& mu, double& mu_star, double& sigma) {
  const double r = static_cast<double>(picked.size());
  double sum = 0, absolute = 0;
  for (std::size_t t : picked) {
    sum += effects[t][j];
    absolute += std::fabs(effects[t][j]);
  }
  // Effects of +2 and -2 give mu 0 but mu* 2: opposite signs cancel in the first and not in the
  // second. Their sigma is sqrt(8 / 1), about 2.83.
  mu = sum / r;
  mu_star = absolute / r;
  double squares = 0;
  for (std::size_t t : picked) squares += (effects[t][j] - mu) * (effects[t][j] - mu);
  sigma = picked.size() > 1 ? std::sqrt(squares / (r - 1)) : 0.0;
}

}  // namespace

MorrisIndices morris_indices(const std::vector<std::vector<double>>& effects, int resamples, std::uint64_t seed) {
  if (effects.size() < 2) throw std::invalid_argument("Morris statistics need at least two trajectories");
  // The first trajectory sets the number of parameters; the others must have as many effects.
  const std::size_t k = effects[0].size();
  std::vector<std::size_t> all(effects.size());
  for (std::size_t t = 0; t < all.size(); ++t) all[t] = t;
  std::vector<std::vector<double>> replicates(k);
  auto engine = resampler(seed);
  for (int r = 0; r < resamples; ++r) {
    // One draw of trajectories serves every parameter in this pass.
    const auto picked = resample(effects.size(), engine);
    for (std::size_t j = 0; j < k; ++j) {
      double mu, mu_star, sigma;
      morris_statistics(effects, picked, j, mu, mu_star, sigma);
      replicates[j].push_back(mu_star);
    }
  }
  MorrisIndices indices;
  for (std::size_t j = 0; j < k; ++j) {
    double mu, mu_star, sigma;
    morris_statistics(effects, all, j, mu, mu_star, sigma);
    indices.mu.push_back({mu, mu, mu});
    indices.mu_star.push_back(with_interval(mu_star, replicates[j]));
    indices.sigma.push_back({sigma, sigma, sigma});
  }
  return indices;
}

std::string sobol_flag(const Estimate& first, const Estimate& total) {
  // An interval from -0.02 to 0.05 passes, one from -0.08 to -0.01 is flagged. Without resamples
  // low and high equal the value, so even a slightly negative index is flagged.
  if (first.high < 0) return "negative S1";
  if (first.low > total.high) return "S1 above ST";
  return "";
}

}  // namespace tarvo::app::sensitivity
