// `tarvo calibrate` as a user runs it: observations made by running a model
// with known values are calibrated back, a calibration killed at several
// moments and resumed ends as an uninterrupted one, refusals happen before
// anything runs, and --show prints what the store holds.
#include <gtest/gtest.h>

#include <signal.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/normal_distribution.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/registry/registry.h"
#include "support/host.h"
#include "sweep/sweep_support.h"

namespace tarvo::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

void write_text(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// The bundled example of model in dir/name with settings changed (one run,
// a shorter year where asked).
void make_inputs(const WorkDir& dir, const std::string& model, const std::string& name,
                 const std::vector<std::string>& settings) {
  const AppResult example = run_tarvo({"example", model, name}, dir.path());
  ASSERT_EQ(example.status, 0) << example.err;
  std::vector<std::string> set = {"set", name};
  set.insert(set.end(), settings.begin(), settings.end());
  const AppResult changed = run_tarvo(set, dir.path());
  ASSERT_EQ(changed.status, 0) << changed.err;
}

struct Truth {
  std::string model;
  std::string result_file;
  std::vector<std::string> base_settings;  // of the base inputs
  std::vector<std::string> values;         // the known values, NAME=VALUE
  std::set<std::string> variables;         // observed
  double every = 10;                       // an observation each `every` time units
};

// Observations of a run of the base inputs with the known values set, each
// multiplied by 1 + noise · N(0, 1) (a fixed seed), as CSV.
std::string observations_of(const WorkDir& dir, const Truth& truth, double noise) {
  make_inputs(dir, truth.model, "truth", truth.base_settings);
  std::vector<std::string> set = {"set", "truth"};
  set.insert(set.end(), truth.values.begin(), truth.values.end());
  EXPECT_EQ(run_tarvo(set, dir.path()).status, 0);
  const AppResult ran = run_tarvo({"run", truth.model, "truth"}, dir.path());
  EXPECT_EQ(ran.status, 0) << ran.err;
  boost::random::mt19937 generator(20270103);
  boost::random::normal_distribution<double> normal(0, 1);
  std::string csv = "variable,time,value\n";
  for (const auto& row : app::registry::tidy_rows(dir.file("truth/" + truth.result_file))) {
    if (row.set_run != 1 || row.time.empty() || truth.variables.count(row.variable) == 0) continue;
    const double time = std::stod(row.time);
    if (std::fmod(time, truth.every) != 0) continue;
    const double value = std::stod(row.value) * (1 + noise * normal(generator));
    csv += row.variable + "," + row.time + "," + number_text(value) + "\n";
  }
  return csv;
}

struct Range {
  std::string name;
  double truth, low, high;
};

std::vector<std::string> calibrate_command(const std::string& model, const std::vector<Range>& ranges,
                                           const std::vector<std::string>& more) {
  std::vector<std::string> command = {"calibrate", model, "base", "-o", "out", "--observations", "obs.csv"};
  for (const Range& range : ranges)
    command.insert(command.end(), {"--range", range.name + "=" + number_text(range.low) + ":" + number_text(range.high)});
  command.insert(command.end(), more.begin(), more.end());
  return command;
}

// The best run's values as the table calibration holds them.
std::map<std::string, double> best_values(const std::string& store, const std::vector<Range>& ranges) {
  const Rows best = query(store, "SELECT value FROM meta WHERE key = 'calibration_best_run'");
  std::map<std::string, double> values;
  if (best.empty()) return values;
  for (const Range& range : ranges) {
    const Rows row = query(store, "SELECT \"" + range.name + "\" FROM calibration WHERE run = " + best[0][0]);
    if (!row.empty()) values[range.name] = std::stod(row[0][0]);
  }
  return values;
}

// Three river parameters within ±50 % of the known values, recovered from
// observations of chlorophyll, zooplankton and fish every 5 days of a year.
const Truth river_truth = {"river",
                           "river_out.txt",
                           {"increment=0"},
                           {"growth_max=0.1", "graze_max=1", "pred_max=0.5"},
                           {"chlorophyll", "zooplankton", "fish"},
                           5};
const std::vector<Range> river_ranges = {
    {"growth_max", 0.1, 0.05, 0.15}, {"graze_max", 1, 0.5, 1.5}, {"pred_max", 0.5, 0.25, 0.75}};

void expect_recovered(const WorkDir& dir, const std::vector<Range>& ranges, double share_of_range) {
  const auto found = best_values(dir.file("out/results.sqlite"), ranges);
  for (const Range& range : ranges) {
    SCOPED_TRACE(range.name);
    ASSERT_EQ(found.count(range.name), 1u);
    EXPECT_NEAR(found.at(range.name), range.truth, share_of_range * (range.high - range.low));
  }
}

TEST(CalibrateCommand, RecoversThreeRiverParametersFromNoiseFreeAndNoisyObservations) {
  SKIP_WITHOUT_MODEL("river");
#ifdef __SANITIZE_ADDRESS__
  // Twice 3,000 runs, each a process started with the sanitizer's runtime,
  // outlast the test's time on two processors; the calibration's code runs
  // under the sanitizer in the other tests of this file.
  GTEST_SKIP() << "the full recovery runs in the build without sanitizers";
#endif
  struct Case {
    const char* name;
    double noise;
    double share_of_range;
  };
  for (const Case& c : {Case{"noise-free", 0, 0.02}, Case{"5 % noise", 0.05, 0.05}}) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    write_text(dir.file("obs.csv"), observations_of(dir, river_truth, c.noise));
    make_inputs(dir, "river", "base", river_truth.base_settings);
    const AppResult done = run_tarvo(calibrate_command("river", river_ranges, {"--budget", "3000", "--seed", "3"}),
                                     dir.path());
    ASSERT_EQ(done.status, 0) << done.err;
    expect_recovered(dir, river_ranges, c.share_of_range);
    EXPECT_LE(count_of_query(dir.file("out/results.sqlite"), "SELECT count(*) FROM runs"), 3000);
  }
}

TEST(CalibrateCommand, RecoversTwoCladoceranParameters) {
  SKIP_WITHOUT_MODEL("cerio");
  const Truth truth = {"cerio", "cerio_out.txt", {"increment=0"},
                       {"ingest_max[3]=3", "dur_min[3]=20"}, {"females_adult", "algae[1]", "total"}, 5};
  const std::vector<Range> ranges = {{"ingest_max[3]", 3, 1.5, 4.5}, {"dur_min[3]", 20, 10, 30}};
  WorkDir dir;
  write_text(dir.file("obs.csv"), observations_of(dir, truth, 0));
  make_inputs(dir, "cerio", "base", truth.base_settings);
  const AppResult done = run_tarvo(calibrate_command("cerio", ranges, {"--budget", "1500"}), dir.path());
  ASSERT_EQ(done.status, 0) << done.err;
  expect_recovered(dir, ranges, 0.02);
}

// What a calibration leaves: the tables, the best folder, --show.
TEST(CalibrateCommand, StoresEveryRunTheBestFolderAndShowsTheHistory) {
  SKIP_WITHOUT_MODEL("river");
  WorkDir dir;
  write_text(dir.file("obs.csv"), observations_of(dir, river_truth, 0));
  make_inputs(dir, "river", "base", river_truth.base_settings);
  const AppResult done = run_tarvo(
      calibrate_command("river", river_ranges, {"--budget", "120", "--population", "20", "--metric", "nse"}),
      dir.path());
  ASSERT_EQ(done.status, 0) << done.err;
  const std::string store = dir.file("out/results.sqlite");
  EXPECT_EQ(query(store, "SELECT count(*), count(DISTINCT run), min(generation), max(generation) FROM calibration"),
            (Rows{{"120", "120", "0", "5"}}));
  EXPECT_EQ(query(store, "SELECT key, value FROM meta WHERE key IN ('method', 'calibration_parameters', "
                         "'calibration_metrics', 'calibration_objectives') ORDER BY key"),
            (Rows{{"calibration_metrics", "nse:chlorophyll,nse:zooplankton,nse:fish"},
                  {"calibration_objectives", "objective"},
                  {"calibration_parameters", "growth_max,graze_max,pred_max"},
                  {"method", "calibration"}}));
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM calibration_observations"),
            3 * 74);  // days 0, 5, ..., 365 of three variables
  // The best run is the one of the smallest objective, and OUT/best holds
  // its values set in the base inputs and the results of a run of them.
  const Rows best = query(store, "SELECT run FROM calibration ORDER BY objective, run LIMIT 1");
  EXPECT_EQ(query(store, "SELECT value FROM meta WHERE key = 'calibration_best_run'"), best);
  const auto values = best_values(store, river_ranges);
  const AppResult inputs = run_tarvo({"inputs", "river", "out/best", "--tsv"}, dir.path());
  for (const Range& range : river_ranges) {
    SCOPED_TRACE(range.name);
    const Rows stored = query(store, "SELECT \"" + range.name + "\" FROM runs WHERE run = " + best[0][0]);
    EXPECT_NE(inputs.out.find(range.name + "\t"), std::string::npos);
    EXPECT_DOUBLE_EQ(values.at(range.name), std::stod(stored[0][0]));
  }
  EXPECT_TRUE(file_there(dir.file("out/best/river_out.txt")));
  const AppResult shown = run_tarvo({"calibrate", "--show", "out"}, dir.path());
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("120 runs in 6 generations"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Best values (run " + best[0][0]), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("growth_max"), std::string::npos);
  // The best run's fit, then a column of the best so far per generation, one line each.
  EXPECT_EQ(count_of(shown.out, "nse:chlorophyll"), 2u) << shown.out;
  EXPECT_TRUE(contains_match(shown.out, "\n         5     20 ")) << shown.out;
}

// nsga2 keeps each observed variable an objective of its own; a log-scale
// range is searched in powers of ten; the polish adds generations of one run.
TEST(CalibrateCommand, SeveralObjectivesLogScaleRangesAndThePolishAreStoredAsSuch) {
  SKIP_WITHOUT_MODEL("river");
  WorkDir dir;
  write_text(dir.file("obs.csv"), observations_of(dir, river_truth, 0));
  make_inputs(dir, "river", "base", river_truth.base_settings);
  const std::string store = dir.file("out/results.sqlite");

  const AppResult pareto = run_tarvo(calibrate_command("river", river_ranges,
                                                       {"--algorithm", "nsga2", "--budget", "96", "--population", "16",
                                                        "--log", "growth_max", "--metric", "rmse"}),
                                     dir.path());
  ASSERT_EQ(pareto.status, 0) << pareto.err;
  EXPECT_EQ(query(store, "SELECT value FROM meta WHERE key = 'calibration_objectives'"),
            (Rows{{"objective_1,objective_2,objective_3"}}));
  // Each objective is its variable's RMSE.
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM calibration WHERE objective_1 = \"rmse:chlorophyll\" AND "
                                  "objective_2 = \"rmse:zooplankton\" AND objective_3 = \"rmse:fish\""),
            96);
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM calibration WHERE growth_max < 0.05 OR growth_max > 0.15"), 0);
  EXPECT_EQ(query(store, "SELECT value FROM meta WHERE key = 'calibration_ranges'"),
            (Rows{{"growth_max=0.05:0.15(log) graze_max=0.5:1.5 pred_max=0.25:0.75"}}));

  const AppResult polished = run_tarvo(
      calibrate_command("river", river_ranges, {"--budget", "100", "--population", "20", "--polish", "-o", "polished"}),
      dir.path());
  ASSERT_EQ(polished.status, 0) << polished.err;
  // Four generations of 20, then a fifth of the budget in single runs.
  const std::string polished_store = dir.file("polished/results.sqlite");
  EXPECT_EQ(query(polished_store, "SELECT DISTINCT count(*) FROM calibration WHERE generation < 4 GROUP BY generation"),
            (Rows{{"20"}}));
  EXPECT_EQ(query(polished_store, "SELECT DISTINCT count(*) FROM calibration WHERE generation >= 4 GROUP BY generation"),
            (Rows{{"1"}}));
  EXPECT_LE(count_of_query(polished_store, "SELECT count(*) FROM calibration"), 100);
}

// Killed at three moments (in the middle of a generation's runs, as the
// store's count of runs says, not a clock) and resumed each time, the
// calibration ends with the very table of an uninterrupted one: with one
// island, and with three whose generations end in any order.
TEST(CalibrateCommand, KilledAtThreeMomentsAndResumedEndsAsAnUninterruptedOne) {
  SKIP_WITHOUT_MODEL("river");
  struct Case {
    const char* name;
    std::vector<std::string> more;
  };
  const Case cases[] = {
      {"one island", {"--budget", "600", "--population", "20", "--seed", "11", "-j", "2"}},
      {"three islands", {"--budget", "600", "--population", "10", "--islands", "3", "--seed", "11", "-j", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    write_text(dir.file("obs.csv"), observations_of(dir, river_truth, 0.05));
    make_inputs(dir, "river", "base", river_truth.base_settings);
    const AppResult whole = run_tarvo(calibrate_command("river", river_ranges, c.more), dir.path());
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string table_query = "SELECT generation, island, run, growth_max, graze_max, pred_max, objective "
                                    "FROM calibration ORDER BY run";
    const Rows uninterrupted = query(dir.file("out/results.sqlite"), table_query);

    std::vector<std::string> cut = calibrate_command("river", river_ranges, c.more);
    cut[4] = "cut";
    const std::string store = dir.file("cut/results.sqlite");
    for (const long long kill_after : {37LL, 190LL, 350LL}) {
      const pid_t calibration = start_tarvo(cut, dir.path());
      long long stored = 0;
      for (int wait = 0; wait < 6000 && stored < kill_after; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (file_there(store)) stored = count_of_query(store, "SELECT count(*) FROM runs WHERE status IS NOT NULL");
      }
      ::kill(calibration, SIGKILL);
      EXPECT_EQ(wait_for(calibration), 128 + SIGKILL) << "the calibration ended before it was killed";
    }
    const AppResult resumed = run_tarvo(cut, dir.path());
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(query(store, table_query), uninterrupted);
    EXPECT_EQ(query(store, "SELECT value FROM meta WHERE key = 'calibration_best_run'"),
              query(dir.file("out/results.sqlite"), "SELECT value FROM meta WHERE key = 'calibration_best_run'"));
    EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM runs"), 600);
    EXPECT_EQ(query(store, "PRAGMA integrity_check"), (Rows{{"ok"}}));
    if (count_of_query(store, "SELECT count(DISTINCT island) FROM calibration") == 3) {
      EXPECT_TRUE(contains_match(resumed.out, "generation # of island 2: 10 runs")) << resumed.out;
      const AppResult shown = run_tarvo({"calibrate", "--show", "cut"}, dir.path());
      EXPECT_NE(shown.out.find("600 runs in 20 generations of 3 islands"), std::string::npos) << shown.out;
    }
  }
}

// Stage histories longer than the cladoceran model keeps (dur_max[3] above
// 750 days at a quarter-day step) make runs fail: they score the worst value,
// are stored with their message, and the search goes on to a run that fits.
TEST(CalibrateCommand, FailedRunsScoreTheWorstValueAndTheSearchGoesOn) {
  SKIP_WITHOUT_MODEL("cerio");
  const Truth truth = {"cerio", "cerio_out.txt", {"increment=0"}, {"ingest_max[3]=3"}, {"total"}, 10};
  WorkDir dir;
  write_text(dir.file("obs.csv"), observations_of(dir, truth, 0));
  make_inputs(dir, "cerio", "base", truth.base_settings);
  const AppResult done = run_tarvo({"calibrate", "cerio", "base", "-o", "out", "--observations", "obs.csv", "--range",
                                    "dur_max[3]=100:5000", "--range", "ingest_max[3]=1.5:4.5", "--budget", "100",
                                    "--population", "20"},
                                   dir.path());
  ASSERT_EQ(done.status, 0) << done.err;
  const std::string store = dir.file("out/results.sqlite");
  EXPECT_GT(count_of_query(store, "SELECT count(*) FROM runs WHERE status = 'failed' AND message LIKE "
                                  "'%cerio_inp.txt:22:18: history of stage 3 (dur_max / time step) is longer than 3000 time steps: %'"),
            0);
  // A refused input leaves no results: its message is the model's alone.
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM runs WHERE message LIKE '%results cannot be read%'"), 0);
  EXPECT_EQ(query(store, "SELECT DISTINCT c.objective = 1e30, c.kge IS NULL FROM calibration c JOIN runs r ON "
                         "r.run = c.run WHERE r.status = 'failed'"),
            (Rows{{"1", "1"}}));
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM calibration"), 100);
  EXPECT_EQ(count_of_query(store, "SELECT r.status = 'ok' FROM runs r WHERE r.run = (SELECT value FROM meta WHERE "
                                  "key = 'calibration_best_run')"),
            1);
}

TEST(CalibrateCommand, RefusesBeforeAnythingRuns) {
  SKIP_WITHOUT_MODEL("river");
  struct Case {
    const char* name;
    const char* observations;
    std::vector<std::string> options;
    const char* message;
  };
  const Case cases[] = {
      {"an unknown variable", "variable,time,value\nchlorophyl,5,1\n", {"--range", "growth_max=0.05:0.15"},
       "obs.csv:2: variable: not a result column printed with a time (did you mean chlorophyll"},
      {"a time after the year", "variable,time,value\nchlorophyll,400,1\n", {"--range", "growth_max=0.05:0.15"},
       "obs.csv:2: time: outside the times river_out.txt prints (0 to 365): \"400\""},
      {"an unknown input", "variable,time,value\nchlorophyll,5,1\n", {"--range", "growth_mx=0.05:0.15"},
       "growth_mx: not an input of river in base (did you mean growth_max"},
      {"a range the model refuses", "variable,time,value\nchlorophyll,5,1\n", {"--range", "c_per_chl=0:40"},
       "c_per_chl: 0 is refused: the model refuses 0"},
      {"loglik without sd", "variable,time,value\nchlorophyll,5,1\n",
       {"--range", "growth_max=0.05:0.15", "--metric", "loglik"}, "--metric loglik needs an sd column"},
      {"one variable for nsga2", "variable,time,value\nchlorophyll,5,1\nchlorophyll,6,1\n",
       {"--range", "growth_max=0.05:0.15", "--algorithm", "nsga2"}, "observes one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    make_inputs(dir, "river", "base", {"increment=0"});
    write_text(dir.file("obs.csv"), c.observations);
    std::vector<std::string> command = {"calibrate", "river", "base", "-o", "out", "--observations", "obs.csv"};
    command.insert(command.end(), c.options.begin(), c.options.end());
    const AppResult refused = run_tarvo(command, dir.path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    EXPECT_FALSE(file_there(dir.file("out/results.sqlite")));
  }
}

TEST(CalibrateCommand, AnotherCalibrationInTheSameFolderIsRefused) {
  SKIP_WITHOUT_MODEL("river");
  WorkDir dir;
  make_inputs(dir, "river", "base", {"increment=0"});
  write_text(dir.file("obs.csv"), "variable,time,value\nchlorophyll,5,1\nchlorophyll,10,2\n");
  const std::vector<std::string> first = {"calibrate", "river", "base", "-o", "out", "--observations", "obs.csv",
                                          "--range", "growth_max=0.05:0.15", "--budget", "20", "--metric", "rmse"};
  ASSERT_EQ(run_tarvo(first, dir.path()).status, 0);
  struct Case {
    const char* name;
    std::vector<std::string> command;
  };
  std::vector<Case> cases = {{"other ranges", first}, {"another metric", first}, {"other observations", first}};
  cases[0].command[8] = "growth_max=0.05:0.2";
  cases[1].command[12] = "nse";
  write_text(dir.file("obs2.csv"), "variable,time,value\nchlorophyll,5,1\nchlorophyll,10,3\n");
  cases[2].command[6] = "obs2.csv";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AppResult refused = run_tarvo(c.command, dir.path());
    EXPECT_EQ(refused.status, 64);  // as a sweep of another plan into the same folder
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(count_of_query(dir.file("out/results.sqlite"), "SELECT count(*) FROM runs"), 20);
}

// Inside `tests/slurm/cluster run`: two islands whose generations go to job
// arrays as they come give the calibration of the same command run here.
TEST(CalibrationSlurm, ThroughARealClusterGivesTheCalibrationOfALocalOne) {
  if (std::getenv("TARVO_SLURM_CLUSTER") == nullptr)
    GTEST_SKIP() << "runs inside tests/slurm/cluster, which starts a one-node Slurm cluster "
                    "(ctest: CalibrationSlurm.RealCluster)";
  SKIP_WITHOUT_MODEL("river");
  WorkDir dir;
  write_text(dir.file("obs.csv"), observations_of(dir, river_truth, 0));
  make_inputs(dir, "river", "base", river_truth.base_settings);
  const std::vector<std::string> more = {"--budget", "24", "--population", "4", "--islands", "2", "-j", "2"};
  const AppResult local = run_tarvo(calibrate_command("river", river_ranges, more), dir.path());
  ASSERT_EQ(local.status, 0) << local.err;
  std::vector<std::string> on_cluster = calibrate_command("river", river_ranges, more);
  on_cluster[4] = "cluster";
  on_cluster.push_back("--slurm");
  const AppResult cluster = run_tarvo(on_cluster, dir.path());
  ASSERT_EQ(cluster.status, 0) << cluster.err << cluster.out;
  const std::string table = "SELECT generation, island, run, growth_max, graze_max, pred_max, objective "
                            "FROM calibration ORDER BY run";
  const Rows expected = query(dir.file("out/results.sqlite"), table);
  EXPECT_EQ(expected.size(), 24u);
  EXPECT_EQ(query(dir.file("cluster/results.sqlite"), table), expected);
}

}  // namespace
}  // namespace tarvo::test
