// The metrics of a fit, each as its comment in metrics.h writes it.
#include "app/calibration/metrics.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tarvo::app::calibration {

namespace {

// Measures the fit of simulated to observed values with weighted metrics, and turns a metric into
// a number where smaller is better. Each metric first checks its pairs, then combines the shared
// weighted sums, means and covariances; metric_value picks the metric and objective_of converts
// its result. Nothing is kept between calls. Zero divisors are not tested in the formulas: they
// come out as NaN or infinity, which objective_of replaces with worst_objective. Empty input is
// refused up front, since the log-likelihood of no pairs would otherwise be a plausible 0.
void check_pairs(std::span<const double> s, std::span<const double> o, std::span<const double> w) {
  if (s.size() != o.size() || w.size() != o.size())
    throw std::invalid_argument("simulated, observed and weights differ in length");
  if (o.empty()) throw std::invalid_argument("no observations");
  for (const double value : o)
    if (std::isnan(value)) throw std::invalid_argument("an observation is not a number");
}

// Only the proportions of the weights matter: values 1 and 4 with weights 3 and 1 give 7 / 4 =
// 1.75. Weights that are all zero give 0 / 0, a NaN.
double weighted_mean(std::span<const double> x, std::span<const double> w) {
  double sum = 0, weights = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sum += w[i] * x[i];
    weights += w[i];
  }
  return sum / weights;
}

// Σ w (x − mean x)(y − mean y) / Σ w.
double weighted_covariance(std::span<const double> x, std::span<const double> y, std::span<const double> w) {
  // The divisor is the sum of the weights, without an n − 1 correction; it cancels in the
  // correlation and in the ratios of spreads.
  const double mean_x = weighted_mean(x, w);
  const double mean_y = weighted_mean(y, w);
  double sum = 0, weights = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sum += w[i] * (x[i] - mean_x) * (y[i] - mean_y);
    weights += w[i];
  }
  return sum / weights;
}

double weighted_sd(std::span<const double> x, std::span<const double> w) {
  return std::sqrt(weighted_covariance(x, x, w));
}

double sum_of_squared_errors(std::span<const double> s, std::span<const double> o, std::span<const double> w) {
  double sum = 0;
  for (std::size_t i = 0; i < s.size(); ++i) sum += w[i] * (s[i] - o[i]) * (s[i] - o[i]);
  return sum;
}

// The Euclidean distance from the ideal point of a Kling–Gupta efficiency.
double distance_from_ideal(double r, double spread, double bias) {
  // Each term is zero at its ideal of 1. With r = 0.9, spread = 1.2 and bias = 1 the distance is
  // sqrt(0.01 + 0.04), about 0.22, and the efficiency about 0.78.
  return std::sqrt((r - 1) * (r - 1) + (spread - 1) * (spread - 1) + (bias - 1) * (bias - 1));
}

}  // namespace

// Neither sum is divided by the weights, as that factor would cancel. Observed 1, 2, 3 against
// simulated 1, 2, 4 with equal weights of 1 gives 1 − 1 / 2 = 0.5. A zero observed spread leaves
// no finite result.
double nse(std::span<const double> s, std::span<const double> o, std::span<const double> w) {
  check_pairs(s, o, w);
  const double mean_o = weighted_mean(o, w);
  double spread = 0;
  for (std::size_t i = 0; i < o.size(); ++i) spread += w[i] * (o[i] - mean_o) * (o[i] - mean_o);
  return 1 - sum_of_squared_errors(s, o, w) / spread;
}

// A simulated or observed spread of zero makes r 0 / 0, so the whole efficiency is NaN.
double kge_2009(std::span<const double> s, std::span<const double> o, std::span<const double> w) {
  check_pairs(s, o, w);
  const double sd_s = weighted_sd(s, w), sd_o = weighted_sd(o, w);
  const double r = weighted_covariance(s, o, w) / (sd_s * sd_o);
  const double alpha = sd_s / sd_o;
  const double beta = weighted_mean(s, w) / weighted_mean(o, w);
  return 1 - distance_from_ideal(r, alpha, beta);
}

// For a simulation that is exactly twice the observations, gamma stays 1 and only the bias of 2
// counts, giving 0; the 2009 form also counts alpha = 2 and gives about −0.41. A mean of zero on
// either side leaves no finite result.
double kge_2012(std::span<const double> s, std::span<const double> o, std::span<const double> w) {
  check_pairs(s, o, w);
  const double sd_s = weighted_sd(s, w), sd_o = weighted_sd(o, w);
  const double mean_s = weighted_mean(s, w), mean_o = weighted_mean(o, w);
  const double r = weighted_covariance(s, o, w) / (sd_s * sd_o);
  const double gamma = (sd_s / mean_s) / (sd_o / mean_o);
  return 1 - distance_from_ideal(r, gamma, mean_s / mean_o);
}

// Dividing by the weights makes their scale irrelevant: errors of 1 and 7 with equal weights give
// sqrt(50 / 2) = 5.
double rmse(std::span<const double> s, std::span<const double> o, std::span<const double> w) {
  check_pairs(s, o, w);
  double weights = 0;
  for (const double weight : w) weights += weight;
  return std::sqrt(sum_of_squared_errors(s, o, w) / weights);
}

// Errors keep their sign and can cancel, so 0 does not mean a close fit. Observed 10 and 10
// against simulated 12 and 11 give 100 · 3 / 20 = 15.
double pbias(std::span<const double> s, std::span<const double> o, std::span<const double> w) {
  check_pairs(s, o, w);
  double difference = 0, observed = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    difference += w[i] * (s[i] - o[i]);
    observed += w[i] * o[i];
  }
  return 100 * difference / observed;
}

// This is a sum, not a mean, so it grows in size with the weights and the number of pairs. It can
// be positive: an exact match with sd 0.1 adds about 1.38. An sd of zero ends in NaN.
double gaussian_log_likelihood(std::span<const double> s, std::span<const double> o, std::span<const double> sd,
                               std::span<const double> w) {
  check_pairs(s, o, w);
  if (sd.size() != o.size()) throw std::invalid_argument("the log-likelihood needs an sd for every observation");
  double sum = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double variance = sd[i] * sd[i];
    sum += w[i] * (-0.5 * std::log(2 * std::numbers::pi * variance) - (s[i] - o[i]) * (s[i] - o[i]) / (2 * variance));
  }
  return sum;
}

// A metric added to the enum without a case here would be named loglik.
std::string_view metric_name(Metric metric) {
  switch (metric) {
    case Metric::kge: return "kge";
    case Metric::kge2012: return "kge2012";
    case Metric::nse: return "nse";
    case Metric::rmse: return "rmse";
    case Metric::pbias: return "pbias";
    case Metric::loglik: break;
  }
  return "loglik";
}

// Compares with metric_name, so the spellings live in one place and must match exactly. A new
// metric has to join this list to be found.
std::optional<Metric> metric_named(std::string_view name) {
  for (const Metric metric : {Metric::kge, Metric::kge2012, Metric::nse, Metric::rmse, Metric::pbias, Metric::loglik})
    if (metric_name(metric) == name) return metric;
  return std::nullopt;
}

// Only the log-likelihood reads sd; for the other metrics it may be empty.
double metric_value(Metric metric, std::span<const double> s, std::span<const double> o,
                    std::span<const double> sd, std::span<const double> w) {
  switch (metric) {
    case Metric::kge: return kge_2009(s, o, w);
    case Metric::kge2012: return kge_2012(s, o, w);
    case Metric::nse: return nse(s, o, w);
    case Metric::rmse: return rmse(s, o, w);
    case Metric::pbias: return pbias(s, o, w);
    case Metric::loglik: break;
  }
  return gaussian_log_likelihood(s, o, sd, w);
}

// The finite check comes first, so that infinities from a zero divisor are caught along with NaN.
// Otherwise an efficiency of 0.5 becomes 0.5, a bias of −15 becomes 15 and a log-likelihood of −40
// becomes 40.
double objective_of(Metric metric, double value) {
  if (!std::isfinite(value)) return worst_objective;
  switch (metric) {
    case Metric::kge:
    case Metric::kge2012:
    case Metric::nse: return 1 - value;
    case Metric::rmse: return value;
    case Metric::pbias: return std::fabs(value);
    case Metric::loglik: break;
  }
  return -value;
}

}  // namespace tarvo::app::calibration
