// `tarvo sweep` as a user runs it: runs isolated in folders of their own,
// stored results equal to those of a separate run, failed runs stored with
// their message, resuming after a kill or Ctrl-C without losing or doubling a
// run, replicates of the gap model, and the export of the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

#include "app/engine/plan.h"
#include "sweep/sweep_support.h"

namespace {

using tarvo::test::AppResult;
using tarvo::test::WorkDir;
using tarvo::test::count_of_query;
using tarvo::test::file_text;
using tarvo::test::number_text;
using tarvo::test::query;
using tarvo::test::run_tarvo;
using tarvo::test::start_tarvo;
using tarvo::test::stored_rows;
using tarvo::test::wait_for;

using Rows = std::vector<std::vector<std::string>>;

std::string store_of(const WorkDir& dir, const std::string& out = "out") {
  return dir.file(out + "/results.sqlite");
}

// The tidy rows `tarvo export DIR` writes for the result files in dir, in the
// form stored_rows gives them (sorted, without the numbers of the files'
// headers, which the store keeps apart).
Rows exported_rows(const std::string& dir) {
  const AppResult exported = run_tarvo({"export", dir}, "/");
  EXPECT_EQ(exported.status, 0) << exported.err;
  auto cells = tarvo::app::engine::parse_csv(exported.out, "export");
  Rows rows;
  for (std::size_t i = 1; i < cells.size(); ++i) {
    auto row = cells[i];
    if (row.size() != 8) {
      ADD_FAILURE() << "an export line of " << row.size() << " cells";
      continue;
    }
    auto number = [](const std::string& text) {
      if (text.empty() || text == "NaN") return std::string("<null>");
      if (text == "Inf") return number_text(HUGE_VAL);
      if (text == "-Inf") return number_text(-HUGE_VAL);
      return number_text(std::strtod(text.c_str(), nullptr));
    };
    row[4] = number(row[4]);
    row[6] = number(row[6]);
    if (row[3] != "0") rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The value that `tarvo inputs --tsv` lists for an entry of the inputs in dir.
std::string input_value(const std::string& model, const std::string& dir, const std::string& name) {
  const AppResult listed = run_tarvo({"inputs", model, dir, "--tsv"}, "/");
  for (const std::string& line : tarvo::test::lines_of(listed.out)) {
    if (line.rfind(name + "\t", 0) != 0) continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    return fields.size() > 2 ? fields[2] : "";
  }
  return "<absent>";
}

TEST(Sweep, FactorialRunsEachInItsOwnFolderWithItsOwnValues) {
  SKIP_WITHOUT_MODEL("river");
  WorkDir dir;
  const AppResult result =
      run_tarvo({"sweep", "river", "-o", "out", "--set", "depth=2,3", "--set", "wt_mean=10:14:3", "-j", "3"},
                dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Stored 6 runs (0 failed)"), std::string::npos) << result.out;
  const std::string store = store_of(dir);
  const Rows runs = query(store, "SELECT run, depth, wt_mean, status, message FROM runs ORDER BY run");
  const Rows expected = {{"1", "2", "10", "ok", ""}, {"2", "2", "12", "ok", ""}, {"3", "2", "14", "ok", ""},
                         {"4", "3", "10", "ok", ""}, {"5", "3", "12", "ok", ""}, {"6", "3", "14", "ok", ""}};
  EXPECT_EQ(runs, expected);
  // Every run's folder holds the base inputs with that run's values, and no
  // other run's; the base inputs of the sweep are untouched.
  std::set<std::string> folders;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("out/runs")))
    folders.insert(entry.path().filename().string());
  EXPECT_EQ(folders, (std::set<std::string>{"1", "2", "3", "4", "5", "6"}));
  for (const auto& run : expected) {
    const std::string folder = dir.file("out/runs/" + run[0]);
    EXPECT_EQ(std::stod(input_value("river", folder, "depth")), std::stod(run[1])) << "run " << run[0];
    EXPECT_EQ(std::stod(input_value("river", folder, "wt_mean")), std::stod(run[2])) << "run " << run[0];
    EXPECT_TRUE(tarvo::test::file_there(folder + "/river_out.txt"));
  }
  EXPECT_EQ(file_text(dir.file("out/base/river_inp.txt")), file_text(tarvo::test::example_folder("river") +
                                                                     "/river_inp.txt"));
  // Every run stored the same table shape, once.
  const Rows per_run = query(store, "SELECT run, count(*) FROM results GROUP BY run ORDER BY run");
  ASSERT_EQ(per_run.size(), 6u);
  for (const auto& row : per_run) EXPECT_EQ(row[1], per_run[0][1]);
  const auto meta = query(store, "SELECT value FROM meta WHERE key = 'plan'");
  ASSERT_EQ(meta.size(), 1u);
  EXPECT_EQ(meta[0][0], "--set depth=2,3 --set wt_mean=10:14:3");
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM meta WHERE key = 'checksum river_inp.txt' AND "
                                  "length(value) = 64"),
            1);
}

TEST(Sweep, StoredResultsOfARunEqualTheExportOfASeparateRun) {
  SKIP_WITHOUT_MODEL("river");
  WorkDir dir;
  const AppResult result =
      run_tarvo({"sweep", "river", "-o", "out", "--set", "depth=2.5,3.5", "--set", "n_init=1.5"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  WorkDir alone;
  ASSERT_EQ(run_tarvo({"example", "river", alone.path()}, "/").status, 0);
  const AppResult set = run_tarvo({"set", alone.path(), "depth=3.5", "n_init=1.5"}, "/");
  ASSERT_EQ(set.status, 0) << set.err;
  ASSERT_EQ(run_tarvo({"run", "river", alone.path()}, "/").status, 0);
  const Rows expected = exported_rows(alone.path());
  ASSERT_GT(expected.size(), 1000u);
  EXPECT_EQ(stored_rows(store_of(dir), 2), expected);
  EXPECT_NE(stored_rows(store_of(dir), 1), expected);
}

TEST(Sweep, ARunTheModelRefusesIsStoredAsFailedWithItsMessage) {
  SKIP_WITHOUT_MODEL("cerio");
  WorkDir dir;
  // A time step too small for the clock to move is in the entry's range but
  // refused by the model. The base inputs hold one already, so that setting
  // it again adds no fault for the registry to refuse, and the model itself
  // refuses the run.
  std::string base = file_text(tarvo::test::example_folder("cerio") + "/cerio_inp.txt");
  const auto step = base.find("Time_step_days                0.25\n");
  ASSERT_NE(step, std::string::npos) << "the example's time step line moved";
  base.replace(step, 34, "Time_step_days     0.0000100000000");  // as the registry writes 0.00001
  std::filesystem::create_directories(dir.file("base"));
  dir.write("base/cerio_inp.txt", base);
  const AppResult result = run_tarvo(
      {"sweep", "cerio", "base", "-o", "out", "--set", "time_step=0.25,0.00001,0.5", "--no-keep"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Stored 3 runs (1 failed)"), std::string::npos) << result.out;
  const std::string store = store_of(dir);
  const Rows runs = query(store, "SELECT run, status FROM runs ORDER BY run");
  EXPECT_EQ(runs, (Rows{{"1", "ok"}, {"2", "failed"}, {"3", "ok"}}));
  const Rows message = query(store, "SELECT message FROM runs WHERE run = 2");
  ASSERT_EQ(message.size(), 1u);
  EXPECT_NE(message[0][0].find("time step is too small"), std::string::npos) << message[0][0];
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM results WHERE run = 2"), 0);
  EXPECT_GT(count_of_query(store, "SELECT count(*) FROM results WHERE run = 3"), 100);
  // --no-keep: the folders went once the runs were stored.
  EXPECT_FALSE(tarvo::test::file_there(dir.file("out/runs/1")));
  EXPECT_FALSE(tarvo::test::file_there(dir.file("out/runs/2")));

  // The export: a line per result row, the failed run as one line.
  const AppResult exported = run_tarvo({"export", "out/results.sqlite"}, dir.path());
  ASSERT_EQ(exported.status, 0) << exported.err;
  const auto cells = tarvo::app::engine::parse_csv(exported.out, "export");
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells[0], (std::vector<std::string>{"run", "model", "file", "set_run", "row", "time", "variable",
                                                "value", "unit", "time_step", "status", "message", "seconds",
                                                "host"}));
  EXPECT_EQ(static_cast<long long>(cells.size()) - 1,
            count_of_query(store, "SELECT count(*) FROM results") +
                count_of_query(store, "SELECT count(*) FROM file_headers") + 1);
  int failed_lines = 0;
  for (const auto& row : cells) {
    if (row.size() > 10 && row[0] == "2") {
      ++failed_lines;
      EXPECT_EQ(row[1], "");
      EXPECT_EQ(row[10], "failed");
      EXPECT_NE(row[11].find("time step is too small"), std::string::npos);
    }
  }
  EXPECT_EQ(failed_lines, 1);
}

TEST(Sweep, ValuesThatOnlyEarnAWarningTogetherStillRun) {
  SKIP_WITHOUT_MODEL("semi");
  WorkDir dir;
  // The second value makes the probabilities of leaving state 1 add up to
  // more than 1: a warning of `tarvo check`, which the model runs with, so
  // it never stops a run of the sweep.
  const AppResult result =
      run_tarvo({"sweep", "semi", "-o", "out", "--set", "probability[1,2]=0.1,0.99,0.2", "-j", "2"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Stored 3 runs"), std::string::npos) << result.out;
  const std::string store = store_of(dir);
  EXPECT_EQ(query(store, "SELECT run, status FROM runs ORDER BY run"),
            (Rows{{"1", "ok"}, {"2", "ok"}, {"3", "ok"}}));
  EXPECT_TRUE(tarvo::test::file_there(dir.file("out/runs/2/semi_out.txt")));
}

TEST(Sweep, APlanThatTheRegistryRefusesRunsNothing) {
  SKIP_WITHOUT_MODEL("river");
  WorkDir dir;
  const AppResult unknown = run_tarvo({"sweep", "river", "-o", "out", "--set", "depht=2,3"}, dir.path());
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown input \"depht\""), std::string::npos) << unknown.err;
  EXPECT_NE(unknown.err.find("depth"), std::string::npos) << "suggests the close name: " << unknown.err;
  dir.write("plan.csv", "depth,time_step\n2,0.25\n3,-1.x\n4,0\n");
  const AppResult bad = run_tarvo({"sweep", "river", "-o", "out", "--plan", "plan.csv"}, dir.path());
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("plan.csv: line 3, column 2: time_step = \"-1.x\""), std::string::npos) << bad.err;
  EXPECT_FALSE(tarvo::test::file_there(dir.file("out")));
}

TEST(Sweep, AnotherPlanOnTheSameFolderIsRefusedUnlessForced) {
  SKIP_WITHOUT_MODEL("cerio");
  WorkDir dir;
  const AppResult first = run_tarvo({"sweep", "cerio", "-o", "out", "--set", "time_step=0.25,0.5"}, dir.path());
  ASSERT_EQ(first.status, 0) << first.err;
  // The bundled example varies Egg_mort from 0.01 to 0.02 by 0.01.
  EXPECT_NE(first.out.find("Every run is a run set of 2 runs of cerio (the base inputs vary Egg_mort)"),
            std::string::npos)
      << first.out;
  const AppResult again = run_tarvo({"sweep", "cerio", "-o", "out", "--set", "time_step=0.25,0.5"}, dir.path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("2 of 2 runs already stored; 0 to do"), std::string::npos) << again.out;
  const AppResult other = run_tarvo({"sweep", "cerio", "-o", "out", "--set", "time_step=0.25,0.4"}, dir.path());
  EXPECT_EQ(other.status, 64);
  EXPECT_NE(other.err.find("holds a sweep of another plan"), std::string::npos) << other.err;
  const AppResult forced =
      run_tarvo({"sweep", "cerio", "-o", "out", "--set", "time_step=0.25,0.4", "--force"}, dir.path());
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(query(store_of(dir), "SELECT run, time_step FROM runs ORDER BY run"),
            (Rows{{"1", "0.25"}, {"2", "0.40000000000000002"}}));
}

// Killed at any moment, a sweep loses at most the runs in flight; the same
// command finishes it, storing every run once.
TEST(Sweep, ResumesAfterAKillWithoutLosingOrDoublingARun) {
  SKIP_WITHOUT_MODEL("cerio");
  WorkDir dir;
  const std::vector<std::string> command = {"sweep", "cerio", "-o", "out", "--set", "stage_gain[1]=0.5:1.5:120",
                                            "-j", "2"};
  const std::string store = store_of(dir);
  const pid_t sweep = start_tarvo(command, dir.path());
  long long stored = 0;
  for (int wait = 0; wait < 3000 && stored < 10; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (tarvo::test::file_there(store)) stored = count_of_query(store, "SELECT count(*) FROM runs");
  }
  ::kill(sweep, SIGKILL);
  EXPECT_EQ(wait_for(sweep), 128 + SIGKILL);
  const long long at_kill = count_of_query(store, "SELECT count(*) FROM runs");
  ASSERT_GE(at_kill, 10);
  ASSERT_LT(at_kill, 120) << "the sweep ended before it was killed";

  const AppResult resumed = run_tarvo(command, dir.path());
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_NE(resumed.out.find(std::to_string(at_kill) + " of 120 runs already stored"), std::string::npos)
      << resumed.out;
  EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM runs WHERE status = 'ok'"), 120);
  EXPECT_EQ(count_of_query(store, "SELECT count(DISTINCT run) FROM results"), 120);
  // Every run has the rows of one run, not two or a part of one.
  const Rows per_run = query(store, "SELECT DISTINCT count(*) FROM results GROUP BY run");
  EXPECT_EQ(per_run.size(), 1u);
  EXPECT_EQ(stored_rows(store, 1).size(), static_cast<std::size_t>(std::stoll(per_run[0][0])));
}

// Ctrl-C stops the children, stores nothing of theirs, removes their
// folders, and says how to go on; whether the signal reaches the sweep alone
// or, as from a terminal, its runs too.
TEST(Sweep, CtrlCLeavesTheFolderConsistentAndTheSweepResumable) {
  SKIP_WITHOUT_MODEL("cerio");
  struct Case {
    const char* name;
    bool whole_group;
  };
  for (const Case& c : {Case{"the sweep alone", false}, Case{"the terminal's process group", true}}) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    const std::vector<std::string> command = {"sweep", "cerio", "-o", "out", "--set", "stage_gain[2]=0.5:1.5:120",
                                              "-j", "3"};
    const std::string store = store_of(dir);
    const pid_t sweep = start_tarvo(command, dir.path());
    long long stored = 0;
    for (int wait = 0; wait < 3000 && stored < 5; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (tarvo::test::file_there(store)) stored = count_of_query(store, "SELECT count(*) FROM runs");
    }
    ::kill(c.whole_group ? -sweep : sweep, SIGINT);
    EXPECT_EQ(wait_for(sweep), 130);
    const long long at_stop = count_of_query(store, "SELECT count(*) FROM runs");
    ASSERT_LT(at_stop, 120) << "the sweep ended before it was stopped";
    EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM runs WHERE status != 'ok'"), 0)
        << "a run cut off was stored as failed";
    std::size_t folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("out/runs"))) {
      ++folders;
      const int run = std::stoi(entry.path().filename().string());
      EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM runs WHERE run = " + std::to_string(run)), 1)
          << "the folder of run " << run << " was left without its results";
    }
    EXPECT_EQ(static_cast<long long>(folders), at_stop);
    const AppResult resumed = run_tarvo(command, dir.path());
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(count_of_query(store, "SELECT count(*) FROM runs WHERE status = 'ok'"), 120);
  }
}

// The gap model's base inputs of the example, 60 years long.
void write_short_gap_model(const WorkDir& dir, const std::string& folder) {
  const std::string example = tarvo::test::example_folder("morva");
  std::filesystem::create_directories(dir.file(folder));
  for (const char* name : {"m_site_inp.txt", "m_species_inp.txt"})
    dir.write(folder + "/" + name, file_text(example + "/" + name));
  std::string control = file_text(example + "/m_control_inp.txt");
  const auto years = control.find("  400  years");
  ASSERT_NE(years, std::string::npos);
  control.replace(years, 5, "   60");
  dir.write(folder + "/m_control_inp.txt", control);
}

TEST(Sweep, ReplicatesOfTheGapModelRunEachPlanPointWithSeedsOneToK) {
  SKIP_WITHOUT_MODEL("morva");
  WorkDir dir;
  write_short_gap_model(dir, "base");
  const AppResult result = run_tarvo({"sweep", "morva", "base", "-o", "out", "--replicates", "3"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string store = store_of(dir);
  EXPECT_EQ(query(store, "SELECT run, seed, status FROM runs ORDER BY run"),
            (Rows{{"1", "1", "ok"}, {"2", "2", "ok"}, {"3", "3", "ok"}}));
  // Seed 1 is the model's own forest: that of a plain run.
  ASSERT_EQ(run_tarvo({"run", "morva", "base"}, dir.path()).status, 0);
  const Rows plain = exported_rows(dir.file("base"));
  EXPECT_EQ(stored_rows(store, 1), plain);
  EXPECT_NE(stored_rows(store, 2), plain);
  EXPECT_NE(stored_rows(store, 3), stored_rows(store, 2));

  const AppResult not_gap = run_tarvo({"sweep", "river", "-o", "other", "--replicates", "2"}, dir.path());
  EXPECT_EQ(not_gap.status, 64);
}

}  // namespace

namespace {

// The export of a sweep gives each run's numbers in the order and with the
// values that `tarvo export` gives for that run's folder, header numbers
// included (numbers written shortest, so compared as numbers).
TEST(Sweep, TheExportOfTheStoreGivesEachRunAsTheExportOfItsFolder) {
  for (const char* model : {"cerio", "semi", "morva"}) {
    if (!tarvo::test::model_in_build(model)) continue;
    SCOPED_TRACE(model);
    WorkDir dir;
    std::vector<std::string> command = {"sweep", model, "-o", "out"};
    if (model == std::string("morva")) {
      write_short_gap_model(dir, "base");
      command = {"sweep", model, "base", "-o", "out", "--replicates", "2"};
    }
    ASSERT_EQ(run_tarvo(command, dir.path()).status, 0);
    const AppResult whole = run_tarvo({"export", "out/results.sqlite"}, dir.path());
    ASSERT_EQ(whole.status, 0) << whole.err;
    const auto stored = tarvo::app::engine::parse_csv(whole.out, "export");
    std::size_t at = 1;
    const int runs = model == std::string("morva") ? 2 : 1;
    for (int run = 1; run <= runs; ++run) {
      const AppResult one = run_tarvo({"export", dir.file("out/runs/" + std::to_string(run))}, "/");
      ASSERT_EQ(one.status, 0) << one.err;
      const auto printed = tarvo::app::engine::parse_csv(one.out, "export");
      ASSERT_GT(printed.size(), 10u);
      for (std::size_t line = 1; line < printed.size(); ++line, ++at) {
        ASSERT_LT(at, stored.size());
        ASSERT_EQ(stored[at][0], std::to_string(run));
        for (std::size_t c = 0; c < 8; ++c) {
          const std::string& want = printed[line][c];
          const std::string& got = stored[at][c + 1];
          if (c == 4 || c == 6) {
            if (want == "NaN" || want == "Inf" || want == "-Inf")
              EXPECT_EQ(got, want);
            else
              EXPECT_EQ(std::strtod(got.c_str(), nullptr), std::strtod(want.c_str(), nullptr))
                  << "line " << line << ": " << want << " vs " << got;
          } else {
            ASSERT_EQ(got, want) << "line " << line << ", column " << c;
          }
        }
      }
    }
    EXPECT_EQ(at, stored.size());
  }
}

}  // namespace
