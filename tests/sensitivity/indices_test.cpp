// The estimators on functions whose indices are known exactly: the Ishigami
// function and Sobol's G-function, at N = 2^13 groups of a shifted Sobol
// design; Morris' screening of the G-function; the flags and intervals.
#include <cmath>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

#include "app/sensitivity/design.h"
#include "app/sensitivity/indices.h"

namespace {

using namespace tarvo::app::sensitivity;

using Function = std::function<double(const Point&)>;

// Ishigami with a = 7, b = 0.1 on [-pi, pi]^3.
double ishigami(const Point& u) {
  // Stretches the unit interval to [-pi, pi]: u = 0.5 gives 0 and u = 0.75 gives pi / 2.
  const double pi = std::numbers::pi;
  const double x1 = -pi + 2 * pi * u[0], x2 = -pi + 2 * pi * u[1], x3 = -pi + 2 * pi * u[2];
  // x3 acts only as a factor of sin(x1), whose mean is zero, so its first-order index is 0 while
  // its total index is not.
  return std::sin(x1) + 7 * std::sin(x2) * std::sin(x2) + 0.1 * std::pow(x3, 4) * std::sin(x1);
}

// The smaller the entry, the stronger the parameter: with 0 the factor ranges from 0 to 2, with 99
// only from 0.99 to 1.01. g_function reads one entry per coordinate, so a point may have at most
// six.
const double g_a[] = {0, 1, 4.5, 9, 99, 99};

// Each factor has mean 1, since |4u - 2| averages 1 over the unit interval. The variance formula
// in g_indices depends on this.
double g_function(const Point& u) {
  double product = 1;
  for (std::size_t j = 0; j < u.size(); ++j) product *= (std::fabs(4 * u[j] - 2) + g_a[j]) / (1 + g_a[j]);
  return product;
}

// Entry j belongs to coordinate j of a Point, in both vectors.
struct Known {
  std::vector<double> first, total;
};

// V1 = (1 + b pi^4 / 5)^2 / 2, V2 = a^2 / 8, V13 = 8 b^2 pi^8 / 225, V3 = 0.
Known ishigami_indices() {
  const double pi4 = std::pow(std::numbers::pi, 4);
  const double v1 = 0.5 * std::pow(1 + 0.1 * pi4 / 5, 2), v2 = 49.0 / 8, v13 = 8 * 0.01 * pi4 * pi4 / 225;
  // About 4.346 + 6.125 + 3.374 = 13.845, which gives first-order indices 0.314, 0.442, 0 and
  // totals 0.558, 0.442, 0.244.
  const double v = v1 + v2 + v13;
  return {{v1 / v, v2 / v, 0}, {(v1 + v13) / v, v2 / v, v13 / v}};
}

// V_j = 1 / (3 (1 + a_j)^2), V = prod (1 + V_j) - 1, ST_j = V_j prod_{i != j} (1 + V_i) / V.
Known g_indices() {
  std::vector<double> partial;
  double all = 1;
  for (double a : g_a) {
    partial.push_back(1 / (3 * (1 + a) * (1 + a)));
    all *= 1 + partial.back();
  }
  const double v = all - 1;
  Known known;
  for (double vj : partial) {
    known.first.push_back(vj / v);
    // Dividing the full product by (1 + vj) leaves the product over the other parameters without
    // an inner loop. The divisor is above 1, so it cannot be zero.
    known.total.push_back(vj * all / (1 + vj) / v);
  }
  return known;
}

std::vector<Group> evaluate_groups(int k, int n, std::uint64_t seed, const Function& f) {
  const auto points = saltelli_groups(k, 0, n, seed);
  std::vector<Group> groups;
  // Advances one group of k + 2 points at a time and keeps their order A, B, mixed points, because
  // sobol_indices tells the outputs apart only by position.
  for (std::size_t at = 0; at < points.size(); at += static_cast<std::size_t>(k + 2)) {
    Group group;
    for (int i = 0; i < k + 2; ++i) group.push_back(f(points[at + static_cast<std::size_t>(i)]));
    groups.push_back(std::move(group));
  }
  return groups;
}

TEST(SobolIndices, KnownFunctionsAreMetWithinAHundredthAndInsideTheIntervals) {
  struct Case {
    const char* name;
    int k;
    Function f;
    Known known;
    std::uint64_t seed;
  };
  const Case cases[] = {
      {"Ishigami", 3, ishigami, ishigami_indices(), 1},
      {"Ishigami, another shift", 3, ishigami, ishigami_indices(), 2024},
      {"G-function", 6, g_function, g_indices(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 1 << 13 is 8192 groups, so Ishigami is evaluated 8192 * 5 = 40960 times. The design seed
    // varies by case, while the 500 resamples behind the intervals use seed 7 throughout.
    const SobolIndices indices = sobol_indices(c.k, evaluate_groups(c.k, 1 << 13, c.seed, c.f), 500, 7);
    for (int j = 0; j < c.k; ++j) {
      SCOPED_TRACE("parameter " + std::to_string(j + 1));
      const auto at = static_cast<std::size_t>(j);
      for (const auto& [estimate, exact] :
           {std::pair{indices.first[at], c.known.first[at]}, std::pair{indices.total[at], c.known.total[at]}}) {
        EXPECT_NEAR(estimate.value, exact, 0.01);
        // An interval from resampling can miss the exact value by chance. The fixed seeds make the
        // outcome repeatable, but a change of seed, group count or resample count may make these
        // two checks fail without any error in the estimator.
        EXPECT_LE(estimate.low, exact);
        EXPECT_GE(estimate.high, exact);
        EXPECT_LE(estimate.low, estimate.value);
        EXPECT_GE(estimate.high, estimate.value);
      }
    }
  }
}

TEST(SobolIndices, FollowTheFormulasOnAGroupWorkedByHand) {
  // Two parameters, three groups (A, B, AB1, AB2). Mean of all twelve
  // outputs m = 30/12 = 2.5; f(A) = 1, 2, 3 has variance 1.
  // S1_1 = sum (B - m)(AB1 - A) / 2 = ((2-2.5)(1) + (4-2.5)(0) + (0-2.5)(-1)) / 2 = 1
  // ST_1 = sum (A - AB1)^2 / 5 = (1 + 0 + 1) / 5 = 0.4
  // S1_2 = ((-0.5)(3) + (1.5)(2) + (-2.5)(1)) / 2 = -0.5; ST_2 = (9 + 4 + 1) / 5 = 2.8
  const std::vector<Group> groups = {{1, 2, 2, 4}, {2, 4, 2, 4}, {3, 0, 2, 4}};
  const SobolIndices indices = sobol_indices(2, groups, 0, 1);
  EXPECT_DOUBLE_EQ(indices.first[0].value, 1.0);
  EXPECT_DOUBLE_EQ(indices.total[0].value, 0.4);
  // Estimates are not clamped to [0, 1]: a negative S1 and, below, a total above 1 must come
  // through as computed, since sobol_flag looks for a negative S1.
  EXPECT_DOUBLE_EQ(indices.first[1].value, -0.5);
  EXPECT_DOUBLE_EQ(indices.total[1].value, 2.8);
  // Without resamples there is no interval.
  EXPECT_EQ(indices.first[0].low, indices.first[0].high);
}

TEST(SobolIndices, AParameterWithoutEffectGetsZeroAndAConstantOutputGivesZeros) {
  const auto without_third = [](const Point& u) { return u[0] + 2 * u[1] * u[1]; };
  const SobolIndices indices = sobol_indices(3, evaluate_groups(3, 256, 3, without_third), 200, 1);
  // The point mixing the third coordinate differs from A only in u[2], which the function ignores.
  // Both outputs are then identical, every difference is exactly 0, and so is every resample;
  // hence the exact comparisons.
  EXPECT_EQ(indices.total[2].value, 0.0);
  EXPECT_EQ(indices.total[2].low, 0.0);
  EXPECT_EQ(indices.total[2].high, 0.0);
  // A constant output has variance 0, and dividing by it would give NaN, so this case has to be
  // caught and reported as zeros.
  const SobolIndices flat = sobol_indices(2, evaluate_groups(2, 16, 3, [](const Point&) { return 5.0; }), 50, 1);
  for (const Estimate& e : flat.first) EXPECT_EQ(e.value, 0.0);
  // A single group is refused, and so are groups of three outputs where two parameters need k + 2
  // = 4.
  EXPECT_THROW(sobol_indices(2, {{1, 2, 3, 4}}, 10, 1), std::invalid_argument);
  EXPECT_THROW(sobol_indices(2, {{1, 2, 3}, {1, 2, 3}}, 10, 1), std::invalid_argument);
}

TEST(SobolIndices, TheSameSeedGivesTheSameIntervalsAnotherOneOthers) {
  const auto groups = evaluate_groups(3, 128, 1, ishigami);
  const SobolIndices one = sobol_indices(3, groups, 200, 5), same = sobol_indices(3, groups, 200, 5),
                     other = sobol_indices(3, groups, 200, 6);
  EXPECT_EQ(one.first[0].low, same.first[0].low);
  EXPECT_EQ(one.total[1].high, same.total[1].high);
  EXPECT_NE(one.first[0].low, other.first[0].low);
  // The seed only drives the resampling. The estimate itself comes from the groups as given, so it
  // must not change.
  EXPECT_EQ(one.first[0].value, other.first[0].value);
}

TEST(Morris, RanksTheGFunctionsParametersInTheOrderOfTheirA) {
  const int k = 6, levels = 4, trajectories = 20;
  std::vector<std::vector<double>> effects;
  for (int t = 0; t < trajectories; ++t) {
    // The index t picks the trajectory under the common seed 11. Each has k + 1 = 7 points, so the
    // 20 trajectories cost 140 evaluations.
    const auto trajectory = morris_trajectory(k, levels, 11, t);
    std::vector<double> outputs;
    for (const Point& point : trajectory) outputs.push_back(g_function(point));
    effects.push_back(elementary_effects(trajectory, outputs));
  }
  const MorrisIndices indices = morris_indices(effects, 500, 3);
  // a = 0, 1, 4.5, 9, 99, 99: mu* falls with a; the two of a = 99 tie
  // below the rest.
  for (int j = 0; j + 1 < 4; ++j) EXPECT_GT(indices.mu_star[j].value, indices.mu_star[j + 1].value) << j;
  EXPECT_GT(indices.mu_star[3].value, indices.mu_star[4].value);
  EXPECT_GT(indices.mu_star[3].value, indices.mu_star[5].value);
  for (int j = 0; j < k; ++j) {
    EXPECT_LE(indices.mu_star[j].low, indices.mu_star[j].value);
    EXPECT_GE(indices.mu_star[j].high, indices.mu_star[j].value);
    // The absolute value of a mean cannot exceed the mean of the absolute values. The two are
    // equal when all effects share a sign, and the margin covers rounding there.
    EXPECT_LE(std::fabs(indices.mu[j].value), indices.mu_star[j].value + 1e-12);
    EXPECT_GE(indices.sigma[j].value, 0);
  }
}

TEST(Morris, EffectsAndStatisticsFollowTheFormulas) {
  // f = 3 x1 - 2 x2 on a trajectory (0, 1/3) -> (2/3, 1/3) -> (2/3, -1/3):
  // effects 3 and -2 whatever the direction.
  const std::vector<Point> trajectory = {{0, 1.0 / 3}, {2.0 / 3, 1.0 / 3}, {2.0 / 3, -1.0 / 3}};
  std::vector<double> outputs;
  for (const Point& p : trajectory) outputs.push_back(3 * p[0] - 2 * p[1]);
  // The outputs are -2/3, 4/3 and 8/3. The second step goes down by 2/3 while the output rises by
  // 4/3, so the effect is -2 only if the division uses the signed change.
  const auto effects = elementary_effects(trajectory, outputs);
  EXPECT_NEAR(effects[0], 3, 1e-12);
  EXPECT_NEAR(effects[1], -2, 1e-12);
  // Effects 1 and -3: mu -1, mu* 2, sigma sqrt(8).
  const MorrisIndices indices = morris_indices({{1.0}, {-3.0}}, 0, 1);
  EXPECT_DOUBLE_EQ(indices.mu[0].value, -1);
  EXPECT_DOUBLE_EQ(indices.mu_star[0].value, 2);
  // The deviations from -1 are 2 and -2, and the sum of squares 8 is divided by n - 1 = 1.
  // Dividing by n would give 2 instead.
  EXPECT_DOUBLE_EQ(indices.sigma[0].value, std::sqrt(8.0));
  // One trajectory leaves n - 1 = 0 for sigma, so it is refused.
  EXPECT_THROW(morris_indices({{1.0}}, 10, 1), std::invalid_argument);
  EXPECT_THROW(elementary_effects(trajectory, {1, 2}), std::invalid_argument);
}

TEST(SobolFlag, NamesASignOfTooFewRuns) {
  struct Case {
    const char* name;
    Estimate first, total;
    const char* flag;
  };
  const Case cases[] = {
      {"negative, interval below 0", {-0.05, -0.08, -0.01}, {0.1, 0.05, 0.2}, "negative S1"},
      {"negative, interval holds 0", {-0.05, -0.1, 0.02}, {0.1, 0.05, 0.2}, ""},
      {"above the total beyond both intervals", {0.5, 0.45, 0.55}, {0.3, 0.25, 0.4}, "S1 above ST"},
      {"above the total, intervals overlap", {0.5, 0.35, 0.6}, {0.3, 0.25, 0.4}, ""},
      {"ordinary", {0.2, 0.15, 0.25}, {0.3, 0.25, 0.35}, ""},
  };
  // A flag needs the interval to support it, not just the estimate. An S1 of 0.5 against a total
  // of 0.3 is flagged when its low end 0.45 lies above the total's high end 0.4, but not when the
  // low end is 0.35.
  for (const Case& c : cases) EXPECT_EQ(sobol_flag(c.first, c.total), c.flag) << c.name;
}

TEST(Quantile, InterpolatesBetweenOrderStatistics) {
  std::vector<double> values = {4, 1, 3, 2, 5};
  EXPECT_DOUBLE_EQ(quantile(values, 0), 1);
  EXPECT_DOUBLE_EQ(quantile(values, 1), 5);
  EXPECT_DOUBLE_EQ(quantile(values, 0.5), 3);
  // The position is q * (n - 1) = 0.125 * 4 = 0.5, halfway between the sorted values 1 and 2. The
  // input is unsorted, so the ordering is tested too.
  EXPECT_DOUBLE_EQ(quantile(values, 0.125), 1.5);
  std::vector<double> one = {7};
  // With a single value there is no neighbour to interpolate with, and any q has to give that
  // value.
  EXPECT_DOUBLE_EQ(quantile(one, 0.975), 7);
}

}  // namespace
