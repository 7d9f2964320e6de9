// The engine as its clients use it: batches appended with a method's state,
// run, read back per run in the order of their points; the state found again
// when the experiment is opened anew; chosen outputs and summaries; a
// method's own table; refusals before anything is stored.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <filesystem>
#include <cstdlib>
#include <set>

#include "app/engine/experiment.h"
#include "app/engine/series.h"
#include "sweep/sweep_support.h"

namespace {

using tarvo::app::engine::BatchInfo;
using tarvo::app::engine::EngineError;
using tarvo::app::engine::Experiment;
using tarvo::app::engine::ExperimentSetup;
using tarvo::app::engine::Refused;
using tarvo::app::engine::RunOutputs;
using tarvo::app::engine::Series;
using tarvo::test::WorkDir;
using tarvo::test::count_of_query;
using tarvo::test::query;

bool cerio_built() { return (std::string(",") + TARVO_PARTS + ",").find(",cerio,") != std::string::npos; }

#define NEEDS_CERIO() \
  if (!cerio_built()) GTEST_SKIP() << "cerio is not in this build"

ExperimentSetup cerio_setup(const WorkDir& dir) {
  ::setenv("TARVO_LIBRARY", TARVO_LIBRARY_PATH, 1);
  ExperimentSetup setup;
  setup.model = tarvo::app::find_model("cerio");
  setup.base_dir = tarvo::test::example_folder("cerio");
  setup.out_dir = dir.file("out");
  setup.method = "calibration";
  setup.names = {"ingest_max[3]"};
  setup.jobs = 2;
  setup.keep = false;
  setup.fingerprint = "a test";
  return setup;
}

const Series* find_series(const RunOutputs& run, const std::string& file, const std::string& variable) {
  for (const Series& series : run.series)
    if (series.file == file && series.variable == variable && series.set_run == 1) return &series;
  return nullptr;
}

TEST(Experiment, BatchesRunAndReadBackInTheOrderOfTheirPointsWithTheirState) {
  NEEDS_CERIO();
  WorkDir dir;
  std::vector<RunOutputs> first;
  {
    Experiment experiment = Experiment::open(cerio_setup(dir));
    const int one = experiment.append({{2.5}, {3.5}}, "generation 1");
    const int two = experiment.append_text({{"3.0"}}, "generation 2");
    EXPECT_EQ(one, 1);
    EXPECT_EQ(two, 2);
    EXPECT_EQ(experiment.run(one).stored, 2);
    first = experiment.results(one);
  }
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].run, 1);
  EXPECT_EQ(first[1].run, 2);
  EXPECT_EQ(first[1].values, (std::vector<std::string>{"3.5"}));
  for (const RunOutputs& run : first) {
    EXPECT_TRUE(run.ok) << run.message;
    const Series* adults = find_series(run, "cerio_out.txt", "females_adult");
    ASSERT_NE(adults, nullptr);
    EXPECT_GT(adults->values.size(), 10u);
    EXPECT_EQ(adults->times.size(), adults->values.size());
  }
  // Another gain, other numbers.
  EXPECT_NE(find_series(first[0], "cerio_out.txt", "females_adult")->values,
            find_series(first[1], "cerio_out.txt", "females_adult")->values);

  // Opened again, the experiment has both batches with their states; the
  // second has not run.
  Experiment again = Experiment::open(cerio_setup(dir));
  const std::vector<BatchInfo> batches = again.batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].state, "generation 1");
  EXPECT_TRUE(batches[0].complete);
  EXPECT_EQ(batches[1].state, "generation 2");
  EXPECT_FALSE(batches[1].complete);
  EXPECT_EQ(batches[1].runs, (std::vector<int>{3}));
  EXPECT_EQ(again.run(2).stored, 1);
  EXPECT_EQ(again.run(2).stored, 0) << "a stored run is not run again";
  EXPECT_TRUE(again.batches()[1].complete);
  // What was read back equals the view of the store.
  const std::string store = again.store_path();
  const Series* adults = find_series(first[0], "cerio_out.txt", "females_adult");
  const auto rows = query(store, "SELECT value FROM results WHERE run = 1 AND file = 'cerio_out.txt' AND "
                                 "variable = 'females_adult' AND set_run = 1 ORDER BY row");
  ASSERT_EQ(rows.size(), adults->values.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i][0], tarvo::test::number_text(adults->values[i])) << "row " << i + 1;
}

TEST(Experiment, ChosenOutputsAndSummariesStoreOnlyWhatWasAskedFor) {
  NEEDS_CERIO();
  WorkDir everything_dir, chosen_dir, summary_dir;
  ExperimentSetup chosen = cerio_setup(chosen_dir);
  chosen.outputs.columns = {"females_adult", "algae[*]"};
  ExperimentSetup summary = cerio_setup(summary_dir);
  summary.outputs.columns = {"females_adult"};
  summary.outputs.summary = true;
  std::vector<RunOutputs> all, some, four;
  for (auto [setup, into] : {std::pair{cerio_setup(everything_dir), &all}, std::pair{chosen, &some},
                             std::pair{summary, &four}}) {
    Experiment experiment = Experiment::open(setup);
    const int batch = experiment.append({{2.0}});
    experiment.run(batch);
    *into = experiment.results(batch);
  }
  std::set<std::string> variables;
  for (const Series& series : some[0].series) variables.insert(series.variable);
  EXPECT_EQ(variables, (std::set<std::string>{"females_adult", "algae[1]", "algae[2]"}));
  const Series* full = find_series(all[0], "cerio_out.txt", "females_adult");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(find_series(some[0], "cerio_out.txt", "females_adult")->values, full->values);

  // The summary: minimum, maximum, mean and last of the full series.
  const Series* summarised = find_series(four[0], "cerio_out.txt", "females_adult");
  ASSERT_NE(summarised, nullptr);
  double low = HUGE_VAL, high = -HUGE_VAL, sum = 0;
  for (double value : full->values) {
    low = std::min(low, value);
    high = std::max(high, value);
    sum += value;
  }
  ASSERT_EQ(summarised->values.size(), 4u);
  EXPECT_EQ(summarised->values[0], low);
  EXPECT_EQ(summarised->values[1], high);
  EXPECT_DOUBLE_EQ(summarised->values[2], sum / static_cast<double>(full->values.size()));
  EXPECT_EQ(summarised->values[3], full->values.back());
  EXPECT_EQ(count_of_query(summary_dir.file("out/results.sqlite"), "SELECT count(*) FROM results"), 0);
  EXPECT_EQ(count_of_query(summary_dir.file("out/results.sqlite"),
                           "SELECT count(*) FROM summary WHERE variable = 'females_adult' AND set_run = 1"),
            1);
}

TEST(Experiment, RefusesWhatItCannotDoBeforeAnythingIsStored) {
  NEEDS_CERIO();
  WorkDir dir;
  ExperimentSetup misspelt = cerio_setup(dir);
  misspelt.outputs.columns = {"females_adutl"};
  try {
    Experiment::open(misspelt);
    ADD_FAILURE() << "an unknown output was taken";
  } catch (const Refused& refused) {
    EXPECT_NE(std::string(refused.what()).find("not a result column of cerio (did you mean females_adult"),
              std::string::npos)
        << refused.what();
  }
  EXPECT_FALSE(tarvo::test::file_there(dir.file("out/results.sqlite")));
  // A column with an index, named without one, would keep nothing.
  ExperimentSetup bare = cerio_setup(dir);
  bare.outputs.columns = {"algae"};
  EXPECT_THROW(Experiment::open(bare), Refused);

  Experiment experiment = Experiment::open(cerio_setup(dir));
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> points;
  };
  for (const Case& c : {Case{"a value the entry refuses", {{"1.0"}, {"not a number"}}},
                        Case{"a point without its value", {{"1.0"}, {}}}}) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(experiment.append_text(c.points, "refused"), EngineError);
  }
  EXPECT_TRUE(experiment.batches().empty());
  EXPECT_THROW(experiment.results(7), EngineError);

  // The other experiment in the same folder is refused, unless forced.
  ExperimentSetup other = cerio_setup(dir);
  other.fingerprint = "another test";
  EXPECT_THROW(Experiment::open(other), Refused);
}

TEST(Experiment, AMethodsOwnTableAndFactsGoIntoTheStore) {
  NEEDS_CERIO();
  WorkDir dir;
  Experiment experiment = Experiment::open(cerio_setup(dir));
  experiment.write_table("calibration", {"generation", "run", "objective"},
                         {{std::int64_t{1}, std::int64_t{4}, 0.25}, {std::int64_t{1}, std::int64_t{5}, std::nullopt}});
  experiment.write_table("calibration", {"generation", "run", "objective", "kge"},
                         {{std::int64_t{2}, std::int64_t{6}, 0.5, std::string("0.75")}});
  experiment.set_meta({{"calibration_best_run", "4"}});
  EXPECT_EQ(experiment.meta().at("calibration_best_run"), "4");
  EXPECT_EQ(experiment.meta().at("method"), "calibration");
  EXPECT_FALSE(experiment.meta().at("commit").empty());
  EXPECT_EQ(query(experiment.store_path(), "SELECT generation, run, objective, kge FROM calibration ORDER BY run"),
            (std::vector<std::vector<std::string>>{{"1", "4", "0.25", "<null>"},
                                                   {"1", "5", "<null>", "<null>"},
                                                   {"2", "6", "0.5", "0.75"}}));
  EXPECT_THROW(experiment.write_table("runs", {"run"}, {}), EngineError);
}

TEST(Experiment, RunsNotKeptShareOneFolderInMemoryThatGoesWithTheExperiment) {
  NEEDS_CERIO();
  if (!std::filesystem::is_directory("/dev/shm") || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no /dev/shm to hold the runs";
  // This process's folders there.
  const auto own_scratch = [] {
    std::vector<std::string> found;
    const std::string prefix = "tarvo-runs-" + std::to_string(::getpid()) + "-";
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm"))
      if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path().string());
    return found;
  };
  ASSERT_TRUE(own_scratch().empty());
  WorkDir dir;
  {
    Experiment experiment = Experiment::open(cerio_setup(dir));
    // A second experiment at once has a folder of its own.
    WorkDir other_dir;
    Experiment other = Experiment::open(cerio_setup(other_dir));
    other.run_and_read(other.append({{3.0}}));
    for (const double gain : {2.5, 3.5}) {
      const int batch = experiment.append({{gain}, {gain + 0.25}});
      const std::vector<RunOutputs> runs = experiment.run_and_read(batch);
      ASSERT_EQ(runs.size(), 2u);
      for (const RunOutputs& run : runs) EXPECT_TRUE(run.ok) << run.message;
      // Between batches the folder stays, made once with its subfolders,
      // and no run has left its own behind.
      ASSERT_EQ(own_scratch().size(), 2u);
      for (const std::string& scratch : own_scratch()) {
        ASSERT_TRUE(std::filesystem::is_directory(scratch + "/0"));
        std::size_t left = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch))
          if (entry.path().parent_path() != scratch) ++left;
        EXPECT_EQ(left, 0u) << "run folders left in " << scratch;
      }
    }
  }
  EXPECT_TRUE(own_scratch().empty());
}

// Three clients, each appending three batches of two runs and waiting
// for each, and one more batch stored before serve and awaited by one.
void serve_three_clients(Experiment experiment) {
  constexpr int clients = 3, batches = 3, points = 2;
  // Planned by an earlier process that was stopped before it ran it.
  const int left_over = experiment.append({{2.0}, {2.05}}, "left over", 1 + clients * batches * points);
  std::mutex lock;
  std::map<int, std::vector<RunOutputs>> received;  // by batch
  std::map<int, std::vector<double>> gains;         // what each batch asked for
  std::map<int, int> firsts;                        // and the number of its first run
  std::vector<std::function<void()>> work;
  for (int c = 0; c < clients; ++c)
    work.emplace_back([&, c] {
      for (int k = 0; k < batches; ++k) {
        std::vector<std::vector<double>> batch_points;
        for (int p = 0; p < points; ++p) batch_points.push_back({2.0 + 0.25 * c + 0.0625 * k + 0.015625 * p});
        const int first = 1 + (k * clients + c) * points;
        const int batch = experiment.append(batch_points, "client " + std::to_string(c), first);
        std::vector<RunOutputs> runs = experiment.await(batch);
        const std::lock_guard<std::mutex> guard(lock);
        for (const auto& point : batch_points) gains[batch].push_back(point[0]);
        firsts[batch] = first;
        received[batch] = std::move(runs);
      }
      if (c == 0) {
        std::vector<RunOutputs> runs = experiment.await(left_over);
        const std::lock_guard<std::mutex> guard(lock);
        gains[left_over] = {2.0, 2.05};
        firsts[left_over] = 1 + clients * batches * points;
        received[left_over] = std::move(runs);
      }
    });
  experiment.serve(work);

  ASSERT_EQ(received.size(), static_cast<std::size_t>(clients * batches + 1));
  std::set<int> numbers;
  for (const auto& [batch, runs] : received) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    ASSERT_EQ(runs.size(), gains[batch].size());
    const std::vector<RunOutputs> stored = experiment.results(batch);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_TRUE(runs[i].ok) << runs[i].message;
      EXPECT_EQ(std::stod(runs[i].values[0]), gains[batch][i]);
      EXPECT_EQ(runs[i].run, firsts[batch] + static_cast<int>(i));
      EXPECT_EQ(runs[i].run, stored[i].run);
      numbers.insert(runs[i].run);
      // What the client got as the runs ended is what the store holds.
      const Series* fresh = find_series(runs[i], "cerio_out.txt", "females_adult");
      const Series* kept = find_series(stored[i], "cerio_out.txt", "females_adult");
      ASSERT_NE(fresh, nullptr);
      ASSERT_NE(kept, nullptr);
      EXPECT_EQ(fresh->values, kept->values);
      EXPECT_EQ(fresh->times, kept->times);
    }
  }
  // Every run once.
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(clients * batches * points + 2));
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), clients * batches * points + 2);
  EXPECT_EQ(experiment.stored(), experiment.planned());
}

// Several clients at once, as the islands of a search: each appends its
// batches and waits for them while the others' run in the same sweep. Each
// gets exactly its own runs, numbered as it asked, read as the store holds
// them (rows as the runs ended, summaries once stored); a batch stored
// before and not run is run when a client waits for it.
TEST(Experiment, ClientsServedAtOnceEachGetTheirOwnBatches) {
  NEEDS_CERIO();
  for (const bool summary : {false, true}) {
    SCOPED_TRACE(summary ? "summaries" : "rows");
    WorkDir dir;
    ExperimentSetup setup = cerio_setup(dir);
    setup.outputs.summary = summary;
    serve_three_clients(Experiment::open(setup));
  }
}

// A client that fails stops the others: those waiting are abandoned, no
// batch is left half stored, and serve throws what the client threw.
TEST(Experiment, AClientThatFailsStopsTheOthersAndServeThrowsItsFailure) {
  NEEDS_CERIO();
  WorkDir dir;
  Experiment experiment = Experiment::open(cerio_setup(dir));
  std::atomic<bool> abandoned = false;
  const std::vector<std::function<void()>> work = {
      [&] {
        experiment.await(experiment.append({{2.5}}));
        throw std::runtime_error("the search failed");
      },
      [&] {
        try {
          for (int k = 0; k < 1000; ++k) experiment.await(experiment.append({{2.75}, {3.0}}));
        } catch (const tarvo::app::engine::Abandoned&) {
          abandoned = true;
          throw;
        }
      },
  };
  try {
    experiment.serve(work);
    ADD_FAILURE() << "serve returned";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "the search failed");
  }
  EXPECT_TRUE(abandoned);
  EXPECT_LT(experiment.planned(), 1 + 2 * 1000);
  // The runs under way were stored; what was not stored can be run again.
  experiment.run(0);
  EXPECT_EQ(experiment.stored(), experiment.planned());
  EXPECT_EQ(query(experiment.store_path(), "PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
}

}  // namespace
