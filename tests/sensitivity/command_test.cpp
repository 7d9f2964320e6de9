// `tarvo sensitivity` as a user runs it: requests refused before anything
// runs, a river study in which an input the output never uses gets a total
// index of 0, failed runs left out with a count, and a study resumed after a
// kill.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "sweep/sweep_support.h"

namespace tarvo::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The bundled river example making one simulation a run (no run set).
void write_river_base(const WorkDir& dir) {
  std::string text = file_text(example_folder("river") + "/river_inp.txt");
  const std::string increment = "increment             10000\n";
  const auto at = text.find(increment);
  ASSERT_NE(at, std::string::npos) << "the example's increment line moved";
  text.replace(at, increment.size(), "increment             0\n");
  std::filesystem::create_directories(dir.file("base"));
  dir.write("base/river_inp.txt", text);
}

TEST(SensitivityCommand, RefusesABadRequestBeforeAnythingRuns) {
  SKIP_WITHOUT_MODEL("river");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* message;
    int status = 64;  // a command line it cannot follow; 2: a request the model's inputs refuse
  };
  const Case cases[] = {
      {"unknown name", {"--range", "growht_max=0.05:0.2"}, "unknown input \"growht_max\" (did you mean growth_max", 2},
      {"LO not below HI", {"--range", "growth_max=0.2:0.05"}, "--range growth_max=0.2:0.05: LO must be below HI", 2},
      {"outside the entry's limits", {"--range", "phyto_eff=0.5:1.5"}, "phyto_eff = 1.5 is outside what the entry", 2},
      {"an output the model does not print", {"--outputs", "basal_area[*]"}, "not a result column of river", 2},
      {"N not a power of two", {"--n", "100"}, "--n 100: N must be a power of two"},
      {"too few runs for the bootstrap", {"--n", "4"}, "--n 4: too few runs for the bootstrap"},
      {"too few resamples", {"--bootstrap", "20"}, "--bootstrap 20: too few resamples"},
      {"a run budget below the first round", {"--until-width", "0.1", "--max-runs", "10"},
       "--max-runs 10: the first round alone makes 64 runs"},
      {"a log range without a range", {"--log", "wt_mean"}, "--log wt_mean: give its --range too"},
      {"unknown method", {"--method", "fast"}, "--method fast: expected sobol or morris"},
      {"both a statistic and a time", {"--statistic", "max", "--at", "10"}, "either --statistic or --at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    std::vector<std::string> command = {"sensitivity", "river", "-o", "out"};
    command.insert(command.end(), c.options.begin(), c.options.end());
    // Defaults placed after the case's options: the first --method and
    // --outputs given count only where the parser takes the last one, so
    // they are added only when the case has none of its own.
    auto has = [&](const char* option) {
      return std::find(c.options.begin(), c.options.end(), option) != c.options.end();
    };
    if (!has("--method")) command.insert(command.end(), {"--method", "sobol"});
    if (!has("--outputs")) command.insert(command.end(), {"--outputs", "chlorophyll"});
    if (!has("--n")) command.insert(command.end(), {"--n", "16"});
    command.insert(command.end(), {"--range", "graze_max=0.5:1.5", "--range", "depth=1:4"});
    const AppResult result = run_tarvo(command, dir.path());
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(dir.exists("out/results.sqlite"));
  }
}

// With Smith's light model (the example's), Steele's optimal light is read
// and checked but used by no equation: every group's runs give the same
// chlorophyll whatever its value, so its total index is 0 with an interval
// [0, 0], while the growth rate matters.
TEST(SensitivityCommand, AnInputTheOutputNeverUsesGetsATotalIndexWhoseIntervalHoldsZero) {
  SKIP_WITHOUT_MODEL("river");
  WorkDir dir;
  write_river_base(dir);
  const AppResult result =
      run_tarvo({"sensitivity", "river", "base", "-o", "out", "--method", "sobol", "--n", "16", "--range",
                 "growth_max=0.05:0.2", "--range", "steele_opt=100:300", "--range", "depth=1:6", "--log", "depth",
                 "--outputs", "chlorophyll", "--bootstrap", "200", "-j", "2"},
                dir.path());
  ASSERT_EQ(result.status, 0) << result.err << result.out;
  const std::string store = dir.file("out/results.sqlite");
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM runs WHERE status = 'ok'"), 16 * 5);
  const Rows steele = query(store, "SELECT round, runs, statistic, value, low, high FROM sensitivity WHERE "
                                   "parameter = 'steele_opt' AND index_name = 'ST'");
  ASSERT_EQ(steele.size(), 1u);
  EXPECT_EQ(steele[0][0], "1");
  EXPECT_EQ(steele[0][1], "80");
  EXPECT_EQ(steele[0][2], "mean");
  EXPECT_LE(std::stod(steele[0][4]), 0.0);
  EXPECT_GE(std::stod(steele[0][5]), 0.0);
  const Rows growth = query(store, "SELECT value FROM sensitivity WHERE parameter = 'growth_max' AND index_name = 'ST'");
  ASSERT_EQ(growth.size(), 1u);
  EXPECT_GT(std::stod(growth[0][0]), 0.05);
  // The summary and --show: the most influential first, steele_opt last.
  const AppResult shown = run_tarvo({"sensitivity", "--show", "out"}, dir.path());
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("chlorophyll (mean), round 1, 80 runs"), std::string::npos) << shown.out;
  EXPECT_LT(shown.out.find("growth_max"), shown.out.find("steele_opt")) << shown.out;
  EXPECT_NE(result.out.find("steele_opt"), std::string::npos) << result.out;
  // Another design into the same folder is refused, naming the one it holds.
  const AppResult other =
      run_tarvo({"sensitivity", "river", "base", "-o", "out", "--method", "sobol", "--n", "16", "--range",
                 "growth_max=0.05:0.3", "--outputs", "chlorophyll"},
                dir.path());
  EXPECT_EQ(other.status, 64);  // as a sweep of another plan into the same folder
  EXPECT_NE(other.err.find("growth_max=0.05:0.2"), std::string::npos) << other.err;
  EXPECT_NE(other.err.find("use --force"), std::string::npos) << other.err;
  // A time no row was printed at gives no run a value: no indices, a failure.
  const AppResult unprinted =
      run_tarvo({"sensitivity", "river", "base", "-o", "at", "--method", "sobol", "--n", "8", "--range",
                 "growth_max=0.05:0.2", "--outputs", "chlorophyll", "--at", "7.3", "--bootstrap", "100"},
                dir.path());
  EXPECT_EQ(unprinted.status, 1) << unprinted.out;
  EXPECT_NE(unprinted.err.find("no indices: fewer than two groups with a value (at 7.3) in every run"),
            std::string::npos)
      << unprinted.err;
  const AppResult at_time =
      run_tarvo({"sensitivity", "river", "base", "-o", "at", "--method", "sobol", "--n", "8", "--range",
                 "growth_max=0.05:0.2", "--outputs", "chlorophyll", "--at", "120", "--bootstrap", "100"},
                dir.path());
  // The same design asked again with another statistic reuses its runs.
  ASSERT_EQ(at_time.status, 0) << at_time.err;
  EXPECT_EQ(count_of_query(dir.file("at/results.sqlite"), "SELECT count(*) FROM runs"), 8 * 3);
  EXPECT_EQ(count_of_query(dir.file("at/results.sqlite"), "SELECT count(*) FROM sensitivity WHERE statistic = 'at 120'"),
            2);
  // The table as CSV.
  const AppResult exported = run_tarvo({"export", "out/results.sqlite", "--table", "sensitivity"}, dir.path());
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out.rfind("round,runs,output,statistic,parameter,index_name,value,low,high,flag\r\n", 0), 0u)
      << exported.out;
}

// The landscape model refuses probabilities of leaving a state that add up
// to more than 1: with 0.2 leaving state 5 for state 2 in the example, a run
// whose probability[5,1] is above 0.8 fails.
TEST(SensitivityCommand, FailedRunsAreStoredAndTheirGroupsLeftOutWithACount) {
  SKIP_WITHOUT_MODEL("semi");
  WorkDir dir;
  const AppResult result =
      run_tarvo({"sensitivity", "semi", "-o", "out", "--method", "sobol", "--n", "16", "--range",
                 "probability[5,1]=0.3:0.9", "--range", "probability[2,1]=0.01:0.1", "--outputs", "amount[*]",
                 "--statistic", "last", "--bootstrap", "100", "-j", "2"},
                dir.path());
  ASSERT_EQ(result.status, 0) << result.err << result.out;
  const std::string store = dir.file("out/results.sqlite");
  const long long failed = count_of_query(store, "SELECT count(*) FROM runs WHERE status = 'failed'");
  EXPECT_GT(failed, 0);
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM runs"), 16 * 4);
  EXPECT_NE(result.out.find(std::to_string(failed) + " runs failed and are stored as failed"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("groups left out (a failed run or no value)"), std::string::npos) << result.out;
  // Every state's amount is an output of its own.
  EXPECT_EQ(count_of_query(store, "SELECT count(DISTINCT output) FROM sensitivity"), 5);
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM sensitivity WHERE output = 'amount[1]'"), 4);
  EXPECT_NE(result.out.find("amount[1]: "), std::string::npos) << result.out;
}

// Killed (at whatever point it has reached), a study resumed by the same
// command makes only the runs it lacks and gives the indices of a study that
// was never stopped; a study given a larger run budget goes on from the
// rounds it has, reusing their runs.
TEST(SensitivityCommand, ResumesAfterAKillOrALargerBudgetAndGivesTheSameIndices) {
  SKIP_WITHOUT_MODEL("river");
  WorkDir dir;
  write_river_base(dir);
  // 64 trajectories of 3 runs a round: 192, 192 more, 384 more.
  auto study = [](const char* out, const char* max_runs) {
    return std::vector<std::string>{"sensitivity", "river", "base", "-o", out, "--method", "morris",
                                    "--trajectories", "64", "--range", "growth_max=0.05:0.2", "--range",
                                    "graze_max=0.5:1.5", "--outputs", "chlorophyll", "--bootstrap", "100",
                                    "--until-width", "1e-9", "--max-runs", max_runs, "-j", "2"};
  };
  const AppResult whole = run_tarvo(study("whole", "768"), dir.path());
  ASSERT_EQ(whole.status, 0) << whole.err << whole.out;
  const std::string indices =
      "SELECT round, runs, parameter, index_name, value, low, high FROM sensitivity ORDER BY rowid";
  const Rows expected = query(dir.file("whole/results.sqlite"), indices);
  ASSERT_EQ(expected.size(), 3u * 2 * 3);  // rounds, parameters, indices

  const std::string store = dir.file("cut/results.sqlite");
  const pid_t cut = start_tarvo(study("cut", "768"), dir.path());
  long long stored = 0;
  for (int wait = 0; wait < 6000 && stored < 250; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (file_there(store)) stored = count_of_query(store, "SELECT count(*) FROM runs");
  }
  ::kill(-cut, SIGKILL);
  wait_for(cut);
  const AppResult resumed = run_tarvo(study("cut", "768"), dir.path());
  ASSERT_EQ(resumed.status, 0) << resumed.err << resumed.out;
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM runs WHERE status = 'ok'"), 768);
  EXPECT_EQ(query(store, indices), expected);

  const AppResult two_rounds = run_tarvo(study("grown", "384"), dir.path());
  ASSERT_EQ(two_rounds.status, 0) << two_rounds.err << two_rounds.out;
  EXPECT_NE(two_rounds.out.find("Stopped at 384 runs"), std::string::npos) << two_rounds.out;
  const AppResult grown = run_tarvo(study("grown", "768"), dir.path());
  ASSERT_EQ(grown.status, 0) << grown.err << grown.out;
  EXPECT_EQ(grown.out.find("Round 1: 192 runs."), std::string::npos) << grown.out;
  EXPECT_NE(grown.out.find("Round 3: 384 runs."), std::string::npos) << grown.out;
  EXPECT_EQ(query(dir.file("grown/results.sqlite"), indices), expected);
}

// Inside `tests/slurm/cluster run`: each round a job array the command waits
// for, giving the indices of the same study run here.
TEST(SensitivitySlurm, ThroughARealClusterGivesTheIndicesOfALocalStudy) {
  if (std::getenv("TARVO_SLURM_CLUSTER") == nullptr)
    GTEST_SKIP() << "runs inside tests/slurm/cluster, which starts a one-node Slurm cluster "
                    "(ctest: SensitivitySlurm.RealCluster)";
  SKIP_WITHOUT_MODEL("river");
  WorkDir dir;
  write_river_base(dir);
  auto study = [](const char* out, std::vector<std::string> more) {
    std::vector<std::string> command = {"sensitivity", "river", "base", "-o", out, "--method", "morris",
                                        "--trajectories", "8", "--range", "growth_max=0.05:0.2", "--range",
                                        "graze_max=0.5:1.5", "--outputs", "chlorophyll", "--bootstrap", "100",
                                        "--until-width", "1e-9", "--max-runs", "48", "-j", "2"};
    command.insert(command.end(), more.begin(), more.end());
    return command;
  };
  const AppResult local = run_tarvo(study("local", {}), dir.path());
  ASSERT_EQ(local.status, 0) << local.err;
  const AppResult cluster = run_tarvo(study("cluster", {"--slurm"}), dir.path());
  ASSERT_EQ(cluster.status, 0) << cluster.err << cluster.out;
  const std::string indices = "SELECT round, runs, parameter, index_name, value, low, high FROM sensitivity";
  const Rows expected = query(dir.file("local/results.sqlite"), indices);
  EXPECT_EQ(expected.size(), 2u * 2 * 3);  // two rounds (two job arrays), two parameters, three indices
  EXPECT_EQ(query(dir.file("cluster/results.sqlite"), indices), expected);
}

}  // namespace
}  // namespace tarvo::test
