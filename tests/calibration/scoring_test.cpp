// From printed series to objectives: observations matched with printed
// rows or the interpolation between two, per-variable metrics combined by
// weight or kept apart, and the observations a run cannot be compared with.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "app/calibration/objective.h"

namespace tarvo::app::calibration {
namespace {

TEST(CalibrationScoring, ValuesAtPrintedTimesAndBetweenThem) {
  // The rows are unevenly spaced, so an interpolation that assumed a fixed step would fail in the
  // last interval.
  const std::vector<double> times = {0, 5, 10, 20};
  const std::vector<double> values = {1, 3, 2, 6};
  struct Case {
    const char* name;
    double time;
    std::optional<double> expected;
  };
  // The fractions 0.25, 0.5 and 0.75 are exact in binary, so the results can be compared for
  // equality. Falling values work the same way: 3 + 0.5 · (2 − 3) = 2.5.
  const Case cases[] = {
      {"first row", 0, 1},
      {"a printed row", 10, 2},
      {"last row", 20, 6},
      {"a quarter of the way", 1.25, 1.5},  // 1 + 0.25 · (3 − 1)
      {"falling between rows", 7.5, 2.5},
      {"three quarters", 17.5, 5},          // 2 + 0.75 · (6 − 2)
      {"before the first row", -0.1, std::nullopt},
      {"after the last row", 20.5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(value_at(times, values, c.time), c.expected);
  }
  // A series without rows has no first or last time, and gives no value instead of reading past
  // its end.
  EXPECT_EQ(value_at(std::vector<double>{}, std::vector<double>{}, 0), std::nullopt);
}

// The line is the row's place in the observations file, which the problem texts quote; the file is
// the model output in which the variable is looked up.
Observation observed(const char* variable, double time, double value, int line) {
  Observation row;
  row.variable = variable;
  row.time = time;
  row.value = value;
  row.file = "out.txt";
  row.line = line;
  return row;
}

// nitrogen observed at 0, 5 and 7.5 (between rows), algae at 0 and 10.
Observations two_variables() {
  Observations observations;
  observations.path = "obs.csv";
  // The order of first appearance sets the order of the metric columns: nitrogen comes before
  // algae[1], although a sorted map would turn them round.
  observations.rows = {observed("nitrogen", 0, 1, 2), observed("nitrogen", 5, 3, 3), observed("nitrogen", 7.5, 2, 4),
                       observed("algae[1]", 0, 4, 5), observed("algae[1]", 10, 8, 6)};
  return observations;
}

// With offsets of 0 the series meet all five observations. A constant offset shifts every
// difference alike, so a variable's RMSE equals the size of its offset.
std::vector<SimulatedSeries> printed(double nitrogen_offset, double algae_offset) {
  return {{"out.txt", 1, "nitrogen", {0, 5, 10}, {1 + nitrogen_offset, 3 + nitrogen_offset, 1 + nitrogen_offset}},
          {"out.txt", 1, "algae[1]", {0, 5, 10}, {4 + algae_offset, 6 + algae_offset, 8 + algae_offset}}};
}

TEST(CalibrationScoring, CombinesTheVariablesByWeight) {
  // Only algae[1] is given a weight, so nitrogen counts with 1. The last argument, false, asks for
  // a single objective.
  const Scoring scoring(two_variables(), Metric::rmse, {{"algae[1]", 3}}, false);
  EXPECT_EQ(scoring.metric_columns(), (std::vector<std::string>{"rmse:nitrogen", "rmse:algae[1]"}));
  EXPECT_EQ(scoring.objective_columns(), (std::vector<std::string>{"objective"}));
  // nitrogen at 7.5 is the interpolation 3 + 0.5 · (1 − 3) = 2, as observed.
  const Score perfect = scoring.score(printed(0, 0));
  EXPECT_EQ(perfect.metrics, (std::vector<double>{0, 0}));
  EXPECT_EQ(perfect.objectives, (std::vector<double>{0}));
  // Off by 1 and 2: RMSE 1 and 2, summed with weights 1 and 3.
  const Score off = scoring.score(printed(1, 2));
  EXPECT_DOUBLE_EQ(off.metrics[0], 1);
  EXPECT_DOUBLE_EQ(off.metrics[1], 2);
  EXPECT_DOUBLE_EQ(off.objectives[0], 1 + 3 * 2);
  // Combining a score gives the same weighted sum as its single objective, 1 · 1 + 3 · 2 = 7.
  EXPECT_DOUBLE_EQ(scoring.combined(off), 7);
  EXPECT_TRUE(off.problem.empty());
}

TEST(CalibrationScoring, KeepsTheVariablesApartAsObjectives) {
  // With true as the last argument each variable has its own objective, in the order of the
  // observations, and no weights are given, so the RMSE values 1 and 2 come through as they are.
  const Scoring scoring(two_variables(), Metric::rmse, {}, true);
  EXPECT_EQ(scoring.objective_columns(), (std::vector<std::string>{"objective_1", "objective_2"}));
  const Score off = scoring.score(printed(1, 2));
  EXPECT_DOUBLE_EQ(off.objectives[0], 1);
  EXPECT_DOUBLE_EQ(off.objectives[1], 2);
  // A failed score has the same shape as a real one, with the worst value for each objective.
  EXPECT_EQ(scoring.failed().objectives, (std::vector<double>{worst_objective, worst_objective}));
  // NaN is unequal even to itself, so it is tested with isnan instead of equality.
  EXPECT_TRUE(std::isnan(scoring.failed().metrics[0]));
}

TEST(CalibrationScoring, OneVariableKeepsThePlainColumnName) {
  Observations observations;
  observations.path = "obs.csv";
  // Only nitrogen is observed here. The algae series that printed() also returns has no
  // observation and does not enter the score.
  observations.rows = {observed("nitrogen", 0, 1, 2), observed("nitrogen", 5, 3, 3)};
  const Scoring scoring(observations, Metric::kge, {}, false);
  EXPECT_EQ(scoring.metric_columns(), (std::vector<std::string>{"kge"}));
  EXPECT_DOUBLE_EQ(scoring.score(printed(0, 0)).objectives[0], 0);  // 1 − KGE of a perfect fit
}

TEST(CalibrationScoring, NamesAnObservationARunCannotBeComparedWith) {
  const Scoring scoring(two_variables(), Metric::rmse, {}, false);
  std::vector<SimulatedSeries> short_run = printed(0, 0);
  // Times and values are cut together, so that they stay the same length. The algae observation at
  // 10 now lies past the last printed time, 5.
  short_run[1].times = {0, 5};
  short_run[1].values = {4, 6};
  const Score cut = scoring.score(short_run);
  EXPECT_EQ(cut.problem, "obs.csv:6: algae[1] at time 10: outside the times out.txt printed (0 to 5)");
  // One observation without a counterpart makes the whole objective the worst, although the other
  // four still match.
  EXPECT_EQ(cut.objectives, (std::vector<double>{worst_objective}));
  std::vector<SimulatedSeries> no_algae = printed(0, 0);
  no_algae.pop_back();
  EXPECT_EQ(scoring.score(no_algae).problem, "obs.csv:5: algae[1] at time 0: run 1 of the run set in out.txt printed no algae[1]");
}

}  // namespace
}  // namespace tarvo::app::calibration
