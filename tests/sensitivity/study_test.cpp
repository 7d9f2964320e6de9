// A study in rounds: each round doubles the design and runs only its new
// points, the loop stops once every interval is narrow enough or the run
// budget is spent, and a failed run leaves its group or trajectory out.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "app/sensitivity/study.h"

namespace {

using namespace tarvo::app::sensitivity;

// Runs y = 4 u1 + u2 (a sum, so S1 = ST) and remembers what it was given.
class FormulaRunner : public RoundRunner {
 public:
  std::vector<std::size_t> round_sizes;
  std::set<std::vector<double>> seen;
  std::set<std::size_t> failing;  // runs (counted over all rounds) that fail
  std::size_t runs = 0;
  std::vector<OutputValues> run_round(int, const std::vector<Point>& points) override {
    round_sizes.push_back(points.size());
    OutputValues out{"y", {}}, late{"z", {}};
    for (const Point& p : points) {
      seen.insert(p);
      const bool fails = failing.count(runs++) != 0;
      out.values.push_back(fails ? std::nullopt : std::optional<double>(4 * p[0] + p[1]));
      late.values.push_back(1.0);
    }
    std::vector<OutputValues> outputs{out};
    if (round_sizes.size() > 1) outputs.push_back(late);  // an output first printed in a later round
    return outputs;
  }
};

StudySettings sobol_settings(int groups) {
  StudySettings settings;
  settings.method = Method::sobol;
  settings.parameters = 2;
  settings.groups = groups;
  settings.resamples = 200;
  return settings;
}

const std::vector<Parameter> two = {{"a", 0, 1}, {"b", 0, 1}};

TEST(Study, RoundsDoubleTheDesignAndRunOnlyTheirNewPoints) {
  FormulaRunner runner;
  const StudyOutcome outcome = run_study(sobol_settings(16), two, "mean", {1e-9, 4 * 16 * 4}, runner);
  // 16 groups, then 16 more, then 32: 4 runs a group, within 256 runs.
  EXPECT_EQ(runner.round_sizes, (std::vector<std::size_t>{64, 64, 128}));
  EXPECT_EQ(runner.seen.size(), 256u);  // no point twice
  EXPECT_EQ(outcome.rounds, 3);
  EXPECT_EQ(outcome.runs, 256);
  EXPECT_FALSE(outcome.converged);
  // Each round's indices are kept: round, runs, one S1 and one ST per parameter.
  std::set<std::pair<int, int>> rounds;
  for (const IndexRow& row : outcome.rows)
    if (row.output == "y") rounds.insert({row.round, row.runs});
  EXPECT_EQ(rounds, (std::set<std::pair<int, int>>{{1, 64}, {2, 128}, {3, 256}}));
  const IndexRow& last = outcome.rows[outcome.rows.size() - 1];
  EXPECT_EQ(last.round, 3);
  EXPECT_EQ(last.statistic, "mean");
}

TEST(Study, StopsOnceEveryIntervalIsNarrowerThanTheWidth) {
  FormulaRunner runner;
  const StudyOutcome outcome = run_study(sobol_settings(16), two, "mean", {0.2, 100000}, runner);
  EXPECT_TRUE(outcome.converged);
  std::vector<IndexRow> last;
  for (const IndexRow& row : outcome.rows)
    if (row.round == outcome.rounds) last.push_back(row);
  EXPECT_LT(widest_interval(last), 0.2);
  if (outcome.rounds > 1) {
    std::vector<IndexRow> before;
    for (const IndexRow& row : outcome.rows)
      if (row.round == outcome.rounds - 1 && row.output == "y") before.push_back(row);
    EXPECT_GE(widest_interval(before), 0.2);
  }
  // y = 4 u1 + u2: S1 = ST = 16/17 and 1/17.
  for (const IndexRow& row : last) {
    if (row.output != "y") continue;
    EXPECT_NEAR(row.estimate.value, row.parameter == "a" ? 16.0 / 17 : 1.0 / 17, 0.1);
  }
}

TEST(Study, WithoutAWidthOneRoundIsRun) {
  FormulaRunner runner;
  const StudyOutcome outcome = run_study(sobol_settings(8), two, "last", {}, runner);
  EXPECT_EQ(outcome.rounds, 1);
  EXPECT_EQ(outcome.rows.size(), 4u);  // S1 and ST of two parameters
}

TEST(Study, AFailedRunLeavesItsGroupOutAndIsCounted) {
  FormulaRunner runner;
  runner.failing = {0, 3, 9};  // groups 1 (twice) and 3 of 4 runs each
  const StudyOutcome outcome = run_study(sobol_settings(8), two, "mean", {}, runner);
  ASSERT_EQ(outcome.left_out.size(), 1u);
  EXPECT_EQ(outcome.left_out[0], (std::pair<std::string, int>{"y", 2}));
  EXPECT_FALSE(outcome.rows.empty());
  // Two groups that all fail but one: no indices, nothing made up.
  FormulaRunner broken;
  for (std::size_t r = 4; r < 32; ++r) broken.failing.insert(r);
  const StudyOutcome none = run_study(sobol_settings(8), two, "mean", {}, broken);
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.left_out[0].second, 7);
}

TEST(Study, MorrisRoundsDoubleTheTrajectories) {
  StudySettings settings;
  settings.method = Method::morris;
  settings.parameters = 2;
  settings.trajectories = 10;
  settings.levels = 4;
  settings.resamples = 100;
  FormulaRunner runner;
  const StudyOutcome outcome = run_study(settings, two, "mean", {1e-9, 1000}, runner);
  // A linear function: every effect is its slope, mu = mu* = 4 and 1, sigma
  // 0, and the intervals of mu* are single points: one round is enough.
  EXPECT_EQ(runner.round_sizes, (std::vector<std::size_t>{30}));
  EXPECT_TRUE(outcome.converged);
  for (const IndexRow& row : outcome.rows) {
    if (row.output != "y") continue;
    const double slope = row.parameter == "a" ? 4 : 1;
    if (row.index_name == "sigma") {
      EXPECT_NEAR(row.estimate.value, 0, 1e-9);
    } else {
      EXPECT_NEAR(row.estimate.value, slope, 1e-9) << row.index_name;
    }
  }
  // The rounds double the trajectories: 10, 10 more, 20 more; a round's
  // points are those of its trajectories, one after another.
  EXPECT_EQ(round_points(settings, 2).size(), 30u);
  EXPECT_EQ(round_points(settings, 3).size(), 60u);
  EXPECT_EQ(units_before_round(settings, 3), 20);
  EXPECT_EQ(round_points(settings, 2).front(), morris_trajectory(2, 4, settings.seed, 10).front());
}

TEST(Study, ParametersMapTheUnitIntervalLinearlyOrOnALogarithmicScale) {
  const Parameter linear{"x", 2, 6}, logarithmic{"y", 1, 100, true};
  EXPECT_DOUBLE_EQ(linear.value(0), 2);
  EXPECT_DOUBLE_EQ(linear.value(0.25), 3);
  EXPECT_DOUBLE_EQ(linear.value(1), 6);
  EXPECT_DOUBLE_EQ(logarithmic.value(0), 1);
  EXPECT_NEAR(logarithmic.value(0.5), 10, 1e-12);
  EXPECT_NEAR(logarithmic.value(1), 100, 1e-12);
}

}  // namespace
