// `tarvo plot OUT` on an experiment folder, read from the scripts and data
// it writes into OUT/figures: the indices of a sensitivity analysis as bars
// with their intervals and their convergence, the search, best run and
// Pareto front of a calibration, the ensemble of a sweep; and a folder
// whose store has nothing to draw.
#include <algorithm>

#include <gtest/gtest.h>

#include "report/report_fixture.h"

namespace tarvo::test {
namespace {

// Plots dir without gnuplot (only the scripts and data are written).
AppResult scripts_of(const WorkDir& dir) {
  return run_tarvo({"plot", "."}, dir.path(), {"PATH=/nonexistent"});
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ExperimentFigures, EachMethodDrawsItsOwnFigures) {
  struct Case {
    const char* fixture;
    std::vector<std::pair<std::string, std::vector<std::string>>> scripts;  // script, lines it holds
  };
  const Case cases[] = {
      {"sensitivity",
       {{"sensitivity-nitrogen-mean.gp",
         {// The parameters by their registry description under their bars.
          "set xtics ('depth of the water column (m)' 0, 'mean water temperature (°C)' 1)",
          "title 'first-order index S1'", "title 'total index ST'",
          // Each bar's interval, from the columns of its low and high.
          "using ($1+-0.2):2:3:4 with yerrorbars", "using ($1+0.2):5:6:7 with yerrorbars"}},
        {"sensitivity-nitrogen-mean-convergence.gp",
         {"set xlabel 'runs'", "title 'S1, depth of the water column (m)'", "title 'ST, mean water temperature (°C)'"}}}},
      {"calibration",
       {{"calibration-search.gp",
         {"the least objective of each generation", "title 'objective_1'",
          "set ylabel 'depth of the water column (m)'"}},
        {"calibration-best.gp",
         {"the best run (5) against the observations", "set ylabel 'dissolved nitrogen (mg/l)'",
          "title 'simulated (best run)'", "title 'observed'"}},
        {"calibration-pareto.gp", {"set xlabel 'objective_1'", "set ylabel 'objective_2'", "title 'Pareto front'"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    WorkDir dir;
    store_from_fixture(dir, c.fixture);
    const AppResult plot = scripts_of(dir);
    EXPECT_NE(plot.err.find("gnuplot is not installed"), std::string::npos) << plot.err;
    for (const auto& [script, lines] : c.scripts) {
      SCOPED_TRACE(script);
      const std::string text = dir.read("figures/" + script);
      ASSERT_FALSE(text.empty());
      for (const std::string& line : lines) EXPECT_TRUE(holds(text, line)) << line << "\n" << text;
    }
  }
}

TEST(ExperimentFigures, DataHoldTheLastRoundTheLeastObjectiveAndTheFront) {
  WorkDir sensitivity;
  store_from_fixture(sensitivity, "sensitivity");
  scripts_of(sensitivity);
  // Round 2: depth S1 0.66 (0.56 to 0.76), ST 0.72 (0.64 to 0.80).
  const auto indices = lines_of(sensitivity.read("figures/sensitivity-nitrogen-mean.dat"));
  EXPECT_NE(std::find(indices.begin(), indices.end(), "0 0.66 0.56 0.76 0.72 0.64 0.8  # depth"), indices.end());
  // The convergence: the runs of each round, then S1 and ST of each parameter.
  EXPECT_NE(std::find(indices.begin(), indices.end(), "3 0.62 0.3 0.7 0.41"), indices.end());

  WorkDir calibration;
  store_from_fixture(calibration, "calibration");
  scripts_of(calibration);
  // Generation 3 holds runs 5 (0.2, 0.45) and 6 (0.3, 0.3): the least of each objective.
  const auto search = lines_of(calibration.read("figures/calibration-search.dat"));
  EXPECT_NE(std::find(search.begin(), search.end(), "3 0.2 0.3"), search.end());
  // The front of the six runs: runs 5, 6 and 1, by the first objective.
  const std::string pareto = calibration.read("figures/calibration-pareto.dat");
  EXPECT_TRUE(holds(pareto, "\n\n0.2 0.45  # run 5\n0.3 0.3  # run 6\n0.9 0.2  # run 1\n")) << pareto;
}

TEST(ExperimentFigures, ASweepDrawsTheBandsOfEveryOutput) {
  WorkDir dir;
  write_large_sweep(dir, 20, 2, 5);
  scripts_of(dir);
  const std::string script = dir.read("figures/ensemble-river_out-1.gp");
  for (const char* line : {"title '5–95 %'", "title '25–75 %'", "title 'median'", "set ylabel 'dissolved nitrogen (mg/l)'",
                           "set ylabel 'dissolved phosphorus (mg/l)'", "using 1:2:6 with filledcurves"})
    EXPECT_TRUE(holds(script, line)) << line;
  // Time, then the five quantiles: run r has r/3 + 0.7 at the first row, so
  // the median of the 20 runs is 10.5/3 + 0.7.
  const auto data = lines_of(dir.read("figures/ensemble-river_out-1.dat"));
  ASSERT_GT(data.size(), 3u);
  EXPECT_EQ(words_of(data[2])[0], "0");
  EXPECT_NEAR(std::stod(words_of(data[2])[3]), 10.5 / 3 + 0.7, 1e-5);
}

TEST(ExperimentFigures, AStoreWithNothingToDrawSaysSo) {
  WorkDir dir;
  execute_sql(dir.file("results.sqlite"),
              "CREATE TABLE meta (key TEXT, value TEXT); CREATE TABLE runs (run INTEGER, status TEXT, message TEXT);");
  const AppResult plot = scripts_of(dir);
  EXPECT_EQ(plot.status, 1);
  EXPECT_NE(plot.err.find("nothing to draw: no run has stored an output over time"), std::string::npos) << plot.err;
}

}  // namespace
}  // namespace tarvo::test
