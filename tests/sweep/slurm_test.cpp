// A sweep sent to Slurm: the job array script, its tasks (workers) storing
// their shares in parts of their own, collecting the parts, and the runs of a
// task that never ran done by the next plain sweep. The round trip through a
// real one-node cluster runs inside tests/slurm/cluster.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "sweep/sweep_support.h"

namespace {

using tarvo::test::AppResult;
using tarvo::test::WorkDir;
using tarvo::test::count_of_query;
using tarvo::test::file_text;
using tarvo::test::query;
using tarvo::test::run_program;
using tarvo::test::run_tarvo;

using Rows = std::vector<std::vector<std::string>>;

// The added commas let the first and last names of the list match like the others, and stop a
// longer name that merely contains cerio from matching.
bool cerio_built() {
  return (std::string(",") + TARVO_PARTS + ",").find(",cerio,") != std::string::npos;
}

// The order is spelled out because workers and local jobs may store runs in a different sequence;
// without it, equal stores could compare as different.
Rows all_results(const std::string& store) {
  return query(store, "SELECT run, model, file, set_run, row, time, variable, value, unit FROM results "
                      "ORDER BY run, file, set_run, row, variable");
}

// Leaves out the seconds and host that an export lists too, as they can differ between two sweeps
// of one plan.
Rows all_runs(const std::string& store) {
  return query(store, "SELECT run, time_step, status, message FROM runs ORDER BY run");
}

// Seven runs, 0.05 apart, do not divide evenly over the three tasks used below, so shares of
// unequal size are tested too. The tests share this plan because a folder refuses a sweep of
// another one.
const std::vector<std::string> plan = {"--set", "time_step=0.2:0.5:7"};

std::vector<std::string> sweep_into(const std::string& out, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"sweep", "cerio", "-o", out};
  args.insert(args.end(), plan.begin(), plan.end());
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(SweepSlurm, TheJobScriptRunsOneWorkerPerTaskWithTheOptionsGiven) {
  if (!cerio_built()) GTEST_SKIP() << "cerio is not in this build";
  WorkDir dir;
  // A folder name that a shell would split or end a quote at.
  const std::string out = "out dir's";
  const AppResult written = run_tarvo(
      sweep_into(out, {"--slurm", "--dry-run", "--tasks", "3", "--partition", "short", "--time", "00:10:00", "-j", "2"}),
      dir.path());
  ASSERT_EQ(written.status, 0) << written.err;
  const std::string script = file_text(dir.file(out + "/sweep.sbatch"));
  for (const char* line : {"#SBATCH --array=1-3\n", "#SBATCH --partition=short\n", "#SBATCH --time=00:10:00\n",
                           "#SBATCH --cpus-per-task=2\n", "#SBATCH --output=logs/task-%a.log\n"})
    EXPECT_NE(script.find(line), std::string::npos) << line << "in:\n" << script;
  // Inside single quotes a shell can't escape a quote, so the text is closed, an escaped quote
  // added and the text opened again: dir's becomes 'dir'\''s'. The path is absolute although -o
  // was relative, so the worker finds it from any working folder.
  const std::string quoted_out = "'" + dir.path() + "/out dir'\\''s'";
  EXPECT_NE(script.find(" sweep --worker " + quoted_out + " --task \"$SLURM_ARRAY_TASK_ID\"\n"), std::string::npos)
      << script;
  // Nothing ran, nothing was submitted.
  EXPECT_EQ(count_of_query(dir.file(out + "/results.sqlite"), "SELECT count(*) FROM runs"), 0);

  struct Refused {
    std::vector<std::string> options;
    const char* expected;
  };
  // The first time has two fields instead of three, the second has 75 minutes, and the last two
  // rows lack --slurm itself.
  const Refused refused[] = {
      {{"--slurm", "--time", "25:00"}, "expected HH:MM:SS"},
      {{"--slurm", "--time", "01:75:00"}, "expected HH:MM:SS"},
      {{"--slurm", "--partition", "a;b"}, "a partition name holds"},
      {{"--dry-run"}, "belong to --slurm"},
      {{"--tasks", "2"}, "belong to --slurm"},
  };
  for (const Refused& r : refused) {
    const AppResult result = run_tarvo(sweep_into("other", r.options), dir.path());
    EXPECT_EQ(result.status, 64) << r.expected;
    EXPECT_NE(result.err.find(r.expected), std::string::npos) << result.err;
  }
}

TEST(SweepSlurm, WorkersAndCollectionStoreWhatALocalSweepStores) {
  if (!cerio_built()) GTEST_SKIP() << "cerio is not in this build";
  WorkDir dir;
  ASSERT_EQ(run_tarvo(sweep_into("local", {"-j", "2"}), dir.path()).status, 0);
  // Must come before the workers: they are given only the folder and a task number, so the model
  // and the plan have to be in the folder already.
  ASSERT_EQ(run_tarvo(sweep_into("viaslurm", {"--slurm", "--dry-run", "--tasks", "3"}), dir.path()).status, 0);
  // Tasks 1 and 3 run; task 2 never does.
  for (const char* task : {"1", "3"}) {
    const AppResult worker = run_tarvo({"sweep", "--worker", "viaslurm", "--task", task}, dir.path());
    ASSERT_EQ(worker.status, 0) << worker.err;
  }
  const std::string store = dir.file("viaslurm/results.sqlite");
  const AppResult partial = run_tarvo({"sweep", "--collect", "viaslurm"}, dir.path());
  // Collecting ends with 1 as long as runs are missing, and with 0 further down once the store
  // holds all 7.
  EXPECT_EQ(partial.status, 1);
  EXPECT_NE(partial.out.find("holds 5 of the 7 runs"), std::string::npos) << partial.out;
  EXPECT_NE(partial.out.find("task 2: 2 of 2 runs missing (no part file"), std::string::npos) << partial.out;
  // Collecting again adds nothing and doubles nothing.
  EXPECT_EQ(run_tarvo({"sweep", "--collect", "viaslurm"}, dir.path()).status, 1);
  // Tasks 1 and 3 hold 5 runs between them; adding their parts a second time would make 10.
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM runs"), 5);
  // The next plain sweep does the missing task's runs here.
  const AppResult finished = run_tarvo(sweep_into("viaslurm"), dir.path());
  ASSERT_EQ(finished.status, 0) << finished.err;
  EXPECT_NE(finished.out.find("5 of 7 runs already stored; 2 to do"), std::string::npos) << finished.out;
  // Task 2 still has no part file, but its runs are in the store now, and that is what decides the
  // status.
  EXPECT_EQ(run_tarvo({"sweep", "--collect", "viaslurm"}, dir.path()).status, 0);
  EXPECT_EQ(all_runs(store), all_runs(dir.file("local/results.sqlite")));
  EXPECT_EQ(all_results(store), all_results(dir.file("local/results.sqlite")));
}

// Inside `tests/slurm/cluster run`: a sweep through sbatch stores exactly the
// results of the same sweep run here.
TEST(SweepSlurm, ThroughARealClusterStoresWhatALocalSweepStores) {
  if (std::getenv("TARVO_SLURM_CLUSTER") == nullptr)
    GTEST_SKIP() << "runs inside tests/slurm/cluster, which starts a one-node Slurm cluster "
                    "(ctest: SweepSlurm.RealCluster)";
  if (!cerio_built()) GTEST_SKIP() << "cerio is not in this build";
  WorkDir dir;
  ASSERT_EQ(run_tarvo(sweep_into("local"), dir.path()).status, 0);
  const AppResult submitted = run_tarvo(sweep_into("viaslurm", {"--slurm", "--tasks", "3"}), dir.path());
  ASSERT_EQ(submitted.status, 0) << submitted.err;
  const auto at = submitted.out.find("Submitted job ");
  ASSERT_NE(at, std::string::npos) << submitted.out;
  // 14 is the length of "Submitted job ", and the number ends at the next full stop: "Submitted
  // job 42." gives "42".
  const std::string job = submitted.out.substr(at + 14, submitted.out.find('.', at) - at - 14);
  ASSERT_FALSE(job.empty());
  // The number goes into a shell command below, so anything but digits must end the test here.
  ASSERT_EQ(job.find_first_not_of("0123456789"), std::string::npos) << job;
  // Wait for the array to leave the queue (a few seconds on an idle node).
  bool ended = false;
  for (int wait = 0; wait < 600 && !ended; ++wait) {
    const AppResult queue = run_program("/bin/sh", {"-c", "squeue -h -j " + job}, dir.path());
    // With -h squeue prints no header, so no words means no task is left in the queue. The status
    // is checked as well, since a failed call may print nothing either.
    ended = queue.status == 0 && tarvo::test::words_of(queue.out).empty();
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ASSERT_TRUE(ended) << "job " << job << " still queued after 150 s";
  const AppResult collected = run_tarvo({"sweep", "--collect", "viaslurm"}, dir.path());
  EXPECT_EQ(collected.status, 0) << collected.out << collected.err << file_text(dir.file("viaslurm/logs/task-1.log"));
  const std::string store = dir.file("viaslurm/results.sqlite");
  EXPECT_EQ(all_runs(store), all_runs(dir.file("local/results.sqlite")));
  EXPECT_EQ(all_results(store), all_results(dir.file("local/results.sqlite")));
  // Two stores that can't be read would both give no rows and compare as equal; this makes sure
  // there were results to compare.
  EXPECT_GT(all_results(store).size(), 1000u);
}

}  // namespace
