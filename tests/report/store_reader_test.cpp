// Reading an experiment's store for its pictures: the runs tallied and
// their failures grouped, the ensemble reduced to quantiles by time, one
// statistic per run, the tables of a sensitivity analysis and a
// calibration, and the stores that cannot be read.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/report/store_reader.h"
#include "report/report_fixture.h"

namespace tarvo::test {
namespace {

using app::report::Band;
using app::report::ExperimentData;
using app::report::read_experiment;
using app::report::StoreError;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ReportQuantiles, InterpolateBetweenOrderStatistics) {
  struct Case {
    const char* name;
    std::vector<float> sorted;
    double q, expected;
  };
  const Case cases[] = {
      {"none", {}, 0.5, nan},
      {"one value is every quantile", {4}, 0.05, 4},
      {"median of an odd count", {1, 2, 10}, 0.5, 2},
      {"median of an even count", {1, 2, 3, 10}, 0.5, 2.5},
      // 0.05 of the way from the first to the last of two.
      {"5 % of two", {0, 10}, 0.05, 0.5},
      {"95 % of five", {3.3f, 5.2f, 6.15f, 6.4f, 7.1f}, 0.95, 6.4f + 0.8 * (7.1f - 6.4f)},
      {"extremes", {1, 2, 3}, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double got = app::report::quantile(c.sorted, c.q);
    if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(got));
    else EXPECT_NEAR(got, c.expected, 1e-6);
  }
}

TEST(ReportParetoFront, KeepsThePointsNoOtherBeatsInEveryObjective) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> points;
    std::vector<std::size_t> front;
  };
  const Case cases[] = {
      {"the calibration fixture", {{0.9, 0.2}, {0.5, 0.6}, {0.7, 0.7}, {0.4, 0.5}, {0.2, 0.45}, {0.3, 0.3}}, {0, 4, 5}},
      {"equal points both stay", {{1, 1}, {1, 1}, {2, 2}}, {0, 1}},
      {"equal in one objective, better in the other", {{1, 2}, {1, 1}}, {1}},
      // A NaN neither enters the front nor pushes another out.
      {"NaN", {{nan, 0}, {1, 1}}, {1}},
      {"one objective: the least", {{3}, {1}, {2}}, {1}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app::report::pareto_front(c.points), c.front);
  }
}

const Band& band_named(const ExperimentData& data, const std::string& variable) {
  for (const Band& band : data.bands)
    if (band.key.variable == variable) return band;
  ADD_FAILURE() << "no band of " << variable;
  return data.bands.front();
}

TEST(ReportStore, SensitivityAnalysisRunsQuantilesAndIndices) {
  WorkDir dir;
  store_from_fixture(dir, "sensitivity");
  const ExperimentData data = read_experiment(dir.path());
  EXPECT_EQ(data.method, "sensitivity");
  EXPECT_EQ(data.model, "river");
  EXPECT_EQ(data.meta.at("commit"), "0123abc");
  // Run 4 failed; the others are ok.
  EXPECT_EQ(data.tally.ok, 5);
  EXPECT_EQ(data.tally.failed, 1);
  ASSERT_EQ(data.tally.failures.size(), 1u);
  EXPECT_EQ(data.tally.failures[0].message, "river_inp.txt: depth: the reach runs dry");
  EXPECT_EQ(data.tally.failures[0].runs, std::vector<int>{4});
  // The planned inputs, not the seed or the batch, are what the runs varied.
  EXPECT_EQ(data.sample.names, (std::vector<std::string>{"depth", "wt_mean"}));
  EXPECT_EQ(data.sample.runs, (std::vector<int>{1, 2, 3, 5, 6}));
  // Nitrogen = 1 + depth * t / 2 + wt_mean / 10; on day 3 the ok runs have
  // 3.3, 5.2, 7.1, 6.15 and 6.4.
  ASSERT_EQ(data.bands.size(), 1u);
  const Band& nitrogen = band_named(data, "nitrogen");
  EXPECT_EQ(nitrogen.runs, 5);
  EXPECT_EQ(nitrogen.unit, "mg/l");
  ASSERT_EQ(nitrogen.time, (std::vector<double>{0, 1, 2, 3}));
  EXPECT_NEAR(nitrogen.q50[3], 6.15, 1e-5);
  EXPECT_NEAR(nitrogen.q25[3], 5.2, 1e-5);
  EXPECT_NEAR(nitrogen.q75[3], 6.4, 1e-5);
  EXPECT_NEAR(nitrogen.q05[3], 3.3 + 0.2 * (5.2 - 3.3), 1e-5);
  EXPECT_NEAR(nitrogen.q95[3], 6.4 + 0.8 * (7.1 - 6.4), 1e-5);
  // Run 1 (depth 1, wt_mean 8) over days 0 to 3: 1.8 + t / 2, mean 2.55.
  ASSERT_EQ(data.per_run.size(), 1u);
  EXPECT_EQ(data.per_run[0].statistic, "mean over time");
  EXPECT_NEAR(data.per_run[0].values[0], 2.55, 1e-6);
  // Two rounds of S1 and ST of two parameters.
  const auto groups = app::report::index_groups(data.sensitivity);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].parameters, (std::vector<std::string>{"depth", "wt_mean"}));
  EXPECT_EQ(groups[0].indices, (std::vector<std::string>{"S1", "ST"}));
  EXPECT_EQ(groups[0].runs, (std::vector<int>{3, 6}));
  ASSERT_NE(groups[0].last("S1", "wt_mean"), nullptr);
  EXPECT_DOUBLE_EQ(groups[0].last("S1", "wt_mean")->value, 0.25);
  EXPECT_EQ(groups[0].last("S1", "wt_mean")->flag, "S1 above ST");
  EXPECT_DOUBLE_EQ(groups[0].find("ST", "depth", 1)->value, 0.70);
  EXPECT_EQ(groups[0].find("mu_star", "depth", 1), nullptr);
  EXPECT_FALSE(data.calibration);
}

TEST(ReportStore, CalibrationBestRunObservationsAndObjectives) {
  WorkDir dir;
  store_from_fixture(dir, "calibration");
  const ExperimentData data = read_experiment(dir.path());
  ASSERT_TRUE(data.calibration);
  const auto& calibration = *data.calibration;
  EXPECT_EQ(calibration.parameters, (std::vector<std::string>{"depth", "wt_mean"}));
  EXPECT_EQ(calibration.metrics, std::vector<std::string>{"kge"});
  EXPECT_EQ(calibration.objectives, (std::vector<std::string>{"objective_1", "objective_2"}));
  EXPECT_EQ(calibration.generation, (std::vector<int>{1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(calibration.best_run, 5);
  EXPECT_EQ(calibration.observations.size(), 4u);
  EXPECT_EQ(data.tally.hosts, (std::vector<std::string>{"node1", "node2"}));
  // Run 5 (depth 2.2, wt_mean 11) over days 0 to 3: 2.1 + 1.1 t.
  ASSERT_EQ(calibration.best.size(), 1u);
  const auto& [times, values] = calibration.best.begin()->second;
  EXPECT_EQ(times, (std::vector<double>{0, 1, 2, 3}));
  EXPECT_NEAR(values[0], 2.1, 1e-9);
  EXPECT_NEAR(values[3], 5.4, 1e-9);

  // Without calibration_best_run in meta, the run of the least first objective.
  execute_sql(dir.file("results.sqlite"), "DELETE FROM meta WHERE key = 'calibration_best_run'");
  EXPECT_EQ(read_experiment(dir.path()).calibration->best_run, 5);
  // Without the parameters in meta, the columns that are neither metrics,
  // objectives nor the generation, island and run.
  execute_sql(dir.file("results.sqlite"), "DELETE FROM meta WHERE key = 'calibration_parameters';"
                                          "ALTER TABLE calibration ADD COLUMN island INTEGER");
  EXPECT_EQ(read_experiment(dir.path()).calibration->parameters, (std::vector<std::string>{"depth", "wt_mean"}));
}

TEST(ReportStore, OutputsChosenByNameAndByFamily) {
  WorkDir dir;
  store_from_fixture(dir, "sensitivity");
  execute_sql(dir.file("results.sqlite"),
              "INSERT INTO results VALUES (1, 'river', 'river_out.txt', 1, 1, 0, 'stage_n[1]', 1, '1/l'),"
              " (1, 'river', 'river_out.txt', 1, 1, 0, 'stage_n[2]', 2, '1/l'),"
              " (1, 'river', 'river_out.txt', 1, 1, 0, 'stage_nx', 3, '1/l'),"
              " (1, 'river', 'river_dex.txt', 1, 1, NULL, 'nitrogen_max', 4.5, 'mg/l')");
  struct Case {
    std::vector<std::string> outputs;
    std::vector<std::string> series;  // outputs with a per-run statistic
    std::size_t bands;
  };
  const Case cases[] = {
      // Without a choice: every series over time, no statistic of a statistics file.
      {{}, {"nitrogen", "stage_n[1]", "stage_n[2]", "stage_nx"}, 4},
      {{"stage_n[*]"}, {"stage_n[1]", "stage_n[2]"}, 2},
      // A statistic named is one value per run, without a band.
      {{"nitrogen_max"}, {"nitrogen_max"}, 0},
      {{"phosphorus"}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outputs.empty() ? "all" : c.outputs.front());
    app::report::ReadLimits limits;
    limits.outputs = c.outputs;
    const ExperimentData data = read_experiment(dir.path(), limits);
    std::vector<std::string> series;
    for (const auto& per_run : data.per_run) series.push_back(per_run.key.variable);
    EXPECT_EQ(series, c.series);
    EXPECT_EQ(data.bands.size(), c.bands);
  }
}

TEST(ReportStore, LargeEnsemblesKeepASampleAndThinTheirRows) {
  WorkDir dir;
  write_large_sweep(dir, 40, 1, 30);
  app::report::ReadLimits limits;
  limits.sampled_runs = 8;
  limits.band_rows = 10;
  const ExperimentData data = read_experiment(dir.path(), limits);
  // Every fifth of the 40 runs, from the first.
  EXPECT_EQ(data.sample.runs, (std::vector<int>{1, 6, 11, 16, 21, 26, 31, 36}));
  EXPECT_EQ(data.sample.total_runs, 40);
  ASSERT_EQ(data.bands.size(), 1u);
  EXPECT_EQ(data.bands[0].thinned_every, 3);
  EXPECT_EQ(data.bands[0].time.size(), 10u);
  EXPECT_DOUBLE_EQ(data.bands[0].time[1], 0.75);
  EXPECT_EQ(data.bands[0].runs, 40);
}

TEST(ReportStore, StoresThatCannotBeReadSayWhy) {
  struct Case {
    const char* name;
    const char* sql;  // nullptr: no store at all
    const char* message;
  };
  const Case cases[] = {
      {"no store", nullptr, "holds no results.sqlite"},
      {"no runs", "CREATE TABLE meta (key TEXT, value TEXT);", "no table runs"},
      {"a sensitivity table without intervals",
       "CREATE TABLE runs (run INTEGER, status TEXT, message TEXT);"
       "CREATE TABLE sensitivity (round INTEGER, runs INTEGER, output TEXT, statistic TEXT, parameter TEXT,"
       " index_name TEXT, value REAL);",
       "the table sensitivity has no column low"},
      {"a calibration that lacks a listed parameter",
       "CREATE TABLE meta (key TEXT, value TEXT); INSERT INTO meta VALUES ('calibration_parameters', 'depth');"
       "CREATE TABLE runs (run INTEGER, status TEXT, message TEXT);"
       "CREATE TABLE calibration (generation INTEGER, run INTEGER, objective REAL);",
       "the table calibration has no column depth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    if (c.sql != nullptr) execute_sql(dir.file("results.sqlite"), c.sql);
    try {
      read_experiment(dir.path());
      ADD_FAILURE() << "read";
    } catch (const StoreError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  // A folder without a store is no experiment; one with a store names its method.
  WorkDir plain;
  EXPECT_FALSE(app::report::experiment_method(plain.path()));
  execute_sql(plain.file("results.sqlite"), "CREATE TABLE runs (run INTEGER, status TEXT, message TEXT);");
  EXPECT_EQ(app::report::experiment_method(plain.path()).value_or(""), "sweep");
}

}  // namespace
}  // namespace tarvo::test
