// The metrics of a fit against values worked out by hand on three
// observations o = 1, 2, 3 (mean 2, population sd sqrt(2/3)).
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "app/calibration/metrics.h"

namespace tarvo::app::calibration {
namespace {

const std::vector<double> observed = {1, 2, 3};
const std::vector<double> ones = {1, 1, 1};

struct Case {
  const char* name;
  std::vector<double> simulated;
  double nse, kge, kge2012, rmse, pbias;
};

// Perfect fit: every metric at its ideal.
// Offset s = o + 1: Σ(s−o)² = 3, Σ(o−ō)² = 2, so NSE = 1 − 3/2; r = 1, α = 1,
//   β = 3/2 gives KGE = 1 − 0.5; γ = (sd/3)/(sd/2) = 2/3 gives
//   KGE' = 1 − sqrt(0.25 + 1/9); RMSE = 1; PBIAS = 100 · 3/6.
// Scaled s = 2o: Σ(s−o)² = 14, NSE = 1 − 14/2; r = 1, α = 2, β = 2 gives
//   KGE = 1 − sqrt(2); γ = 1 gives KGE' = 1 − 1; RMSE = sqrt(14/3); PBIAS = 100.
// Reversed s = 3, 2, 1: Σ(s−o)² = 8, NSE = 1 − 8/2; r = −1, α = β = 1,
//   KGE = 1 − 2; RMSE = sqrt(8/3); PBIAS = 0.
const Case cases[] = {
    {"perfect fit", {1, 2, 3}, 1, 1, 1, 0, 0},
    {"constant offset", {2, 3, 4}, -0.5, 0.5, 1 - std::sqrt(0.25 + 1.0 / 9), 1, 50},
    {"scaled series", {2, 4, 6}, -6, 1 - std::sqrt(2.0), 0, std::sqrt(14.0 / 3), 100},
    {"reversed series", {3, 2, 1}, -3, -1, -1, std::sqrt(8.0 / 3), 0},
};

TEST(CalibrationMetrics, MatchHandComputedValues) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(nse(c.simulated, observed, ones), c.nse, 1e-12);
    EXPECT_NEAR(kge_2009(c.simulated, observed, ones), c.kge, 1e-12);
    EXPECT_NEAR(kge_2012(c.simulated, observed, ones), c.kge2012, 1e-12);
    EXPECT_NEAR(rmse(c.simulated, observed, ones), c.rmse, 1e-12);
    EXPECT_NEAR(pbias(c.simulated, observed, ones), c.pbias, 1e-12);
  }
}

TEST(CalibrationMetrics, WeightsCountAnObservationAsOftenAsItsWeight) {
  // Weights 2, 1, 1 on o = 1, 2, 3 are the observations 1, 1, 2, 3 unweighted.
  const std::vector<double> weighted_s = {2, 2, 3}, weighted_o = {1, 2, 3}, weights = {2, 1, 1};
  const std::vector<double> repeated_s = {2, 2, 2, 3}, repeated_o = {1, 1, 2, 3}, plain = {1, 1, 1, 1};
  EXPECT_NEAR(nse(weighted_s, weighted_o, weights), nse(repeated_s, repeated_o, plain), 1e-12);
  EXPECT_NEAR(kge_2009(weighted_s, weighted_o, weights), kge_2009(repeated_s, repeated_o, plain), 1e-12);
  EXPECT_NEAR(rmse(weighted_s, weighted_o, weights), rmse(repeated_s, repeated_o, plain), 1e-12);
  EXPECT_NEAR(pbias(weighted_s, weighted_o, weights), pbias(repeated_s, repeated_o, plain), 1e-12);
}

TEST(CalibrationMetrics, LogLikelihoodOfGaussianErrors) {
  // Errors 0, 1, −2 with sd 1, 1, 2: Σ −½ ln(2π sd²) − e²/(2 sd²)
  //   = −1.5 ln(2π) − ln 2 − (0 + 0.5 + 0.5).
  const std::vector<double> simulated = {1, 3, 1}, sd = {1, 1, 2};
  const double expected = -1.5 * std::log(2 * 3.141592653589793) - std::log(2.0) - 1.0;
  EXPECT_NEAR(gaussian_log_likelihood(simulated, observed, sd, ones), expected, 1e-12);
  EXPECT_NEAR(objective_of(Metric::loglik, expected), -expected, 1e-12);
}

TEST(CalibrationMetrics, RefuseNaNInTheObservations) {
  const std::vector<double> with_nan = {1, std::nan(""), 3};
  const std::vector<double> simulated = {1, 2, 3};
  EXPECT_THROW(nse(simulated, with_nan, ones), std::invalid_argument);
  EXPECT_THROW(kge_2009(simulated, with_nan, ones), std::invalid_argument);
  EXPECT_THROW(kge_2012(simulated, with_nan, ones), std::invalid_argument);
  EXPECT_THROW(rmse(simulated, with_nan, ones), std::invalid_argument);
  EXPECT_THROW(pbias(simulated, with_nan, ones), std::invalid_argument);
  EXPECT_THROW(gaussian_log_likelihood(simulated, with_nan, ones, ones), std::invalid_argument);
}

TEST(CalibrationMetrics, NaNInTheSimulationScoresTheWorstObjective) {
  const std::vector<double> simulated = {1, std::nan(""), 3};
  for (const Metric metric : {Metric::kge, Metric::kge2012, Metric::nse, Metric::rmse, Metric::pbias}) {
    SCOPED_TRACE(std::string(metric_name(metric)));
    EXPECT_EQ(objective_of(metric, metric_value(metric, simulated, observed, ones, ones)), worst_objective);
  }
  // A constant simulation has no correlation with the observations.
  EXPECT_EQ(objective_of(Metric::kge, kge_2009(std::vector<double>{2, 2, 2}, observed, ones)), worst_objective);
}

TEST(CalibrationMetrics, ObjectivesAreSmallestAtThePerfectFit) {
  // A minimised objective: 1 − efficiency, |PBIAS|, RMSE, −log L.
  EXPECT_EQ(objective_of(Metric::kge, 1), 0);
  EXPECT_EQ(objective_of(Metric::nse, -0.5), 1.5);
  EXPECT_EQ(objective_of(Metric::pbias, -20), 20);
  EXPECT_EQ(objective_of(Metric::rmse, 3), 3);
  for (const char* name : {"kge", "kge2012", "nse", "rmse", "pbias", "loglik"})
    EXPECT_EQ(metric_name(*metric_named(name)), name);
  EXPECT_FALSE(metric_named("r2"));
}

}  // namespace
}  // namespace tarvo::app::calibration
