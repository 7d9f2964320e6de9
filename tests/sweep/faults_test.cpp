// A sweep that meets a fault: killed with its whole process group, a store
// that cannot grow (a full disk), a second sweep into the same folder, a
// Slurm task's part cut short, a read-only folder. Each ends with a clear
// message, loses no stored run, stores none twice, leaves a store that
// SQLite's integrity check passes, and the same command finishes the work.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "sweep/sweep_support.h"

namespace {

using tarvo::test::AppResult;
using tarvo::test::WorkDir;
using tarvo::test::count_of_query;
using tarvo::test::query;
using tarvo::test::run_tarvo;
using tarvo::test::start_tarvo;
using tarvo::test::wait_for;

using Rows = std::vector<std::vector<std::string>>;

// The commas put round both the list and the name make the match hold for a whole entry only:
// "semi,cerio" becomes ",semi,cerio,", which contains ",cerio,", while an entry that merely
// contains the word does not match.
bool cerio_built() { return (std::string(",") + TARVO_PARTS + ",").find(",cerio,") != std::string::npos; }

// A macro, not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper and the test body would go on.
#define NEEDS_CERIO() \
  if (!cerio_built()) GTEST_SKIP() << "cerio is not in this build"

// The range 2:4:120 makes 120 runs, the total the tests below count on. The interrupted and the
// resuming call share this one list, so the command is the same.
const std::vector<std::string> long_sweep = {"sweep", "cerio", "-o", "out", "--set", "ingest_max[3]=2:4:120",
                                             "-j", "2", "--no-keep"};

// The store holds every run once, whole: as many runs as the plan marks
// stored, each with the same number of values, and SQLite finds no fault.
void expect_whole_store(const std::string& store) {
  EXPECT_EQ(query(store, "PRAGMA integrity_check"), (Rows{{"ok"}}));
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM runs"),
            count_of_query(store, "SELECT count(*) FROM plan WHERE state != 'planned'"));
  // One row comes back for each different number of values per run, so runs with 50, 50 and 30
  // values would give two rows. A store without values gives none, hence at most one.
  EXPECT_LE(query(store, "SELECT DISTINCT count(*) FROM series_values GROUP BY run").size(), 1u);
}

// Polls until the store holds at least the given number of runs. It gives up silently after 3000
// waits of 5 ms, so a caller that depends on the number has to check it itself. The file is looked
// for first because the sweep, a separate process, may not have made it yet.
void wait_for_runs(const std::string& store, long long runs) {
  long long stored = 0;
  for (int wait = 0; wait < 3000 && stored < runs; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (tarvo::test::file_there(store)) stored = count_of_query(store, "SELECT count(*) FROM runs");
  }
}

TEST(SweepFaults, KilledWithItsWholeProcessGroupItResumesWithoutLosingOrDoublingARun) {
  NEEDS_CERIO();
  WorkDir dir;
  const std::string store = dir.file("out/results.sqlite");
  const pid_t sweep = start_tarvo(long_sweep, dir.path());
  wait_for_runs(store, 10);
  ::kill(-sweep, SIGKILL);
  // A death by signal is reported as a shell does it, 128 plus the signal number: 137 for SIGKILL.
  EXPECT_EQ(wait_for(sweep), 128 + SIGKILL);
  const long long at_kill = count_of_query(store, "SELECT count(*) FROM runs");
  // Both bounds are asserted, since the resumption below proves something only if some runs were
  // stored and some were still to do.
  ASSERT_GE(at_kill, 10);
  ASSERT_LT(at_kill, 120) << "the sweep ended before it was killed";
  expect_whole_store(store);
  const AppResult resumed = run_tarvo(long_sweep, dir.path());
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(count_of_query(store, "SELECT count(DISTINCT run) FROM series_values"), 120);
  expect_whole_store(store);
}

TEST(SweepFaults, AStoreThatCannotGrowStopsTheSweepWithAMessageAndTheSameCommandFinishes) {
  NEEDS_CERIO();
  WorkDir dir;
  // A file size limit stands in for a full disk: the store's writes fail
  // once it has a few runs.
  std::vector<std::string> limited = {"-c", "ulimit -f 600 && exec \"$0\" \"$@\"", TARVO_APP_PATH};
  // With sh -c the first argument after the script becomes $0, here the application, and those
  // appended here become "$@". The exec then keeps the file size limit for the sweep.
  limited.insert(limited.end(), long_sweep.begin(), long_sweep.end());
  const AppResult full =
      tarvo::test::run_program("/bin/sh", limited, dir.path(), {std::string("TARVO_LIBRARY=") + TARVO_LIBRARY_PATH});
  EXPECT_EQ(full.status, 1) << full.out << full.err;
  EXPECT_NE(full.err.find("is full"), std::string::npos) << full.err;
  const std::string store = dir.file("out/results.sqlite");
  const long long at_stop = count_of_query(store, "SELECT count(*) FROM runs");
  EXPECT_LT(at_stop, 120);
  expect_whole_store(store);
  const AppResult resumed = run_tarvo(long_sweep, dir.path());
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  // The resumed sweep runs without the limit and must report exactly the runs counted after the
  // stop.
  EXPECT_NE(resumed.out.find(std::to_string(at_stop) + " of 120 runs already stored"), std::string::npos)
      << resumed.out;
  EXPECT_EQ(count_of_query(store, "SELECT count(DISTINCT run) FROM series_values"), 120);
  expect_whole_store(store);
}

TEST(SweepFaults, ASecondSweepIntoTheSameFolderIsRefusedWhileTheFirstWorks) {
  NEEDS_CERIO();
  WorkDir dir;
  const std::string store = dir.file("out/results.sqlite");
  const pid_t first = start_tarvo(long_sweep, dir.path());
  wait_for_runs(store, 1);
  const AppResult second = run_tarvo(long_sweep, dir.path());
  // The first sweep is waited for before anything is asserted, so a failing check leaves no child
  // working in the folder.
  const int first_status = wait_for(first);
  ASSERT_EQ(first_status, 0);
  // A second sweep that began after the first had ended finds nothing to do and succeeds, which
  // says nothing about the refusal.
  if (count_of_query(store, "SELECT count(*) FROM runs") == 120 && second.status == 0)
    GTEST_SKIP() << "the first sweep ended before the second began";
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("another tarvo sweep is working in"), std::string::npos) << second.err;
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM runs"), 120);
  expect_whole_store(store);
}

TEST(SweepFaults, APartCutShortBySlurmTaskThatDiedIsSetAsideAndItsRunsRedone) {
  NEEDS_CERIO();
  WorkDir dir;
  const std::vector<std::string> plan = {"sweep", "cerio", "-o", "out", "--set", "time_step=0.2:0.5:7"};
  std::vector<std::string> slurm = plan;
  slurm.insert(slurm.end(), {"--slurm", "--dry-run", "--tasks", "3"});
  ASSERT_EQ(run_tarvo(slurm, dir.path()).status, 0);
  for (const char* task : {"1", "2", "3"})
    ASSERT_EQ(run_tarvo({"sweep", "--worker", "out", "--task", task}, dir.path()).status, 0);
  const std::string part = dir.file("out/parts/2.sqlite");
  // Keeps only the first third of task 2's store, as if its writing had broken off.
  std::filesystem::resize_file(part, std::filesystem::file_size(part) / 3);
  const AppResult collected = run_tarvo({"sweep", "--collect", "out"}, dir.path());
  EXPECT_EQ(collected.status, 1);
  EXPECT_NE(collected.out.find("2.sqlite is damaged"), std::string::npos) << collected.out;
  const std::string store = dir.file("out/results.sqlite");
  const long long kept = count_of_query(store, "SELECT count(*) FROM runs");
  // Task 2 had two of the seven runs, so the other two parts bring in 7 - 2 = 5.
  EXPECT_EQ(kept, 5);
  expect_whole_store(store);
  const AppResult finished = run_tarvo(plan, dir.path());
  ASSERT_EQ(finished.status, 0) << finished.err;
  EXPECT_NE(finished.out.find("5 of 7 runs already stored; 2 to do"), std::string::npos) << finished.out;
  EXPECT_EQ(count_of_query(store, "SELECT count(DISTINCT run) FROM series_values"), 7);
  expect_whole_store(store);
}

TEST(SweepFaults, AFinishedStoreIsReadFromReadOnlyStorageAndAReadOnlyFolderIsRefusedWithWhy) {
  NEEDS_CERIO();
  WorkDir dir;
  const std::vector<std::string> plan = {"sweep", "cerio", "-o", "out", "--set", "time_step=0.25,0.5"};
  ASSERT_EQ(run_tarvo(plan, dir.path()).status, 0);
  const std::string store = dir.file("out/results.sqlite");
  // A rollback journal and no write-ahead log beside the file: a reader
  // needs to write nothing.
  EXPECT_EQ(query(store, "PRAGMA journal_mode"), (Rows{{"delete"}}));
  EXPECT_FALSE(tarvo::test::file_there(store + "-wal"));
  EXPECT_FALSE(tarvo::test::file_there(store + "-shm"));
  // Without write permission on the folder no file can be created in it, a journal included.
  std::filesystem::permissions(dir.file("out"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const AppResult exported = run_tarvo({"export", "out/results.sqlite"}, dir.path());
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_GT(exported.out.size(), 1000u);
  // Root is not held back by permission bits, so only an ordinary user can see the refusal.
  if (::geteuid() != 0) {
    const AppResult refused = run_tarvo({"sweep", "cerio", "-o", "out", "--set", "time_step=0.25,0.5,0.75",
                                         "--force"}, dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("cannot be written by this user"), std::string::npos) << refused.err;
  }
  // Files can be deleted only from a writable folder, so the permission has to be back before
  // WorkDir removes everything. The checks since its removal are EXPECTs, which do not leave the
  // test early.
  std::filesystem::permissions(dir.file("out"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

}  // namespace
