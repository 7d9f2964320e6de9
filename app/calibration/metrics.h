// How well simulated values s reproduce observed values o. Each metric
// takes the pairs with a weight w per pair (all 1 for the plain forms);
// means, spreads and correlations are the weighted ones:
//   mean(x) = Σ w x / Σ w,  sd(x) = sqrt(Σ w (x − mean x)² / Σ w),
//   r = Σ w (s − mean s)(o − mean o) / (Σ w · sd(s) · sd(o)).
// An observation that is not a number is refused (std::invalid_argument);
// a simulated value that is not a number makes the metric NaN, which the
// search scores as its worst value.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <optional>

namespace tarvo::app::calibration {

// Nash–Sutcliffe efficiency: NSE = 1 − Σ w (s − o)² / Σ w (o − mean o)².
// 1 is a perfect fit; 0 is no better than the observed mean.
double nse(std::span<const double> s, std::span<const double> o, std::span<const double> w);

// Kling–Gupta efficiency, 2009 form:
//   KGE = 1 − sqrt((r − 1)² + (α − 1)² + (β − 1)²),  α = sd(s)/sd(o),  β = mean(s)/mean(o).
double kge_2009(std::span<const double> s, std::span<const double> o, std::span<const double> w);

// Kling–Gupta efficiency, 2012 form, with the ratio of the coefficients of
// variation in place of α, so that bias and spread do not cross:
//   KGE' = 1 − sqrt((r − 1)² + (γ − 1)² + (β − 1)²),  γ = (sd(s)/mean(s)) / (sd(o)/mean(o)).
double kge_2012(std::span<const double> s, std::span<const double> o, std::span<const double> w);

// Root mean square error: RMSE = sqrt(Σ w (s − o)² / Σ w), in the unit of the variable.
double rmse(std::span<const double> s, std::span<const double> o, std::span<const double> w);

// Percent bias: PBIAS = 100 · Σ w (s − o) / Σ w o. Positive: the model overestimates.
double pbias(std::span<const double> s, std::span<const double> o, std::span<const double> w);

// Gaussian log-likelihood of the observations with standard deviations sd:
//   log L = Σ w · (−½ ln(2π sd²) − (s − o)² / (2 sd²)).
double gaussian_log_likelihood(std::span<const double> s, std::span<const double> o, std::span<const double> sd,
                               std::span<const double> w);

enum class Metric { kge, kge2012, nse, rmse, pbias, loglik };

// "kge", "kge2012", "nse", "rmse", "pbias", "loglik".
std::string_view metric_name(Metric metric);
std::optional<Metric> metric_named(std::string_view name);

// The metric of the pairs (sd only for the log-likelihood).
double metric_value(Metric metric, std::span<const double> s, std::span<const double> o,
                    std::span<const double> sd, std::span<const double> w);

// What the search minimises for a metric value: 1 − NSE, 1 − KGE, RMSE,
// |PBIAS|, −log L. A metric that is not a number gives worst_objective.
double objective_of(Metric metric, double value);

// The score of a failed run or a metric that could not be computed: worse
// than any value a computed metric gives, and finite, so that every
// algorithm can still rank and average it.
inline constexpr double worst_objective = 1e30;

}  // namespace tarvo::app::calibration
