// The store: a run's hand-over read back through the results view as it was
// printed (NaN as NULL, infinities kept, times and rows in place), the first
// non-finite value flagged in the runs table, a run never stored twice, and
// a part merged without doubling what is there; runs stored together all or
// none; a run read from its hand-over as from the store; the log copied into
// the file while the writer goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "app/app_runner.h"
#include "app/engine/series.h"
#include "app/engine/store.h"
#include "sweep/sweep_support.h"

namespace {

using tarvo::app::engine::PlannedColumn;
using tarvo::app::engine::PlannedRun;
using tarvo::app::engine::RunRecord;
using tarvo::app::engine::RunSeries;
using tarvo::app::engine::SeriesPiece;
using tarvo::app::engine::Store;
using tarvo::app::engine::StoreError;
using tarvo::app::engine::StoreLayout;
using tarvo::test::WorkDir;
using tarvo::test::count_of_query;
using tarvo::test::query;

using Rows = std::vector<std::vector<std::string>>;

const StoreLayout layout{"cerio", {{"time_step", PlannedColumn::Type::real}}, false};

// Two series of one file and run-set run: times 0, 5, 10; the second with a
// NaN and an infinity.
std::string handover() {
  RunSeries series;
  series.headers.push_back({"cerio_out.txt", 0, "runs", "1", "", 0});
  series.pieces.push_back(SeriesPiece{"cerio_out.txt", 1, "eggs", "1/l", "Egg_mort", "0.01", 1, 0,
                                      {"0", "5", "10"}, {"1.5", "2", "0.125"}});
  series.pieces.push_back(SeriesPiece{"cerio_out.txt", 1, "males", "1/l", "Egg_mort", "0.01", 2, 1,
                                      {"5", "10"}, {"null", "9e999"}});
  series.nonfinite = "cerio_out.txt:males first at 5.00";
  return tarvo::app::engine::handover_text(series);
}

RunRecord record_of(int run, bool ok) {
  RunRecord record;
  record.run = run;
  record.values = {"0.25"};
  record.ok = ok;
  record.message = ok ? "" : "refused";
  return record;
}

TEST(Store, AHandOverReadsBackThroughTheResultsViewAsPrinted) {
  WorkDir dir;
  const std::string path = dir.file("results.sqlite");
  {
    Store store = Store::open(path, layout, Store::Journal::wal);
    store.append_batch({PlannedRun{1, {"0.25"}, std::nullopt, 1}, PlannedRun{2, {"0.25"}, std::nullopt, 1}}, "");
    store.store_run(record_of(1, true), handover(), false);
    store.store_run(record_of(2, false), "", false);
    EXPECT_THROW(store.store_run(record_of(1, true), handover(), false), StoreError);
    store.finish();
  }
  EXPECT_EQ(query(path, "SELECT run, file, set_run, row, time, variable, value, unit, parameter, parameter_value "
                        "FROM results ORDER BY variable, row"),
            (Rows{{"1", "cerio_out.txt", "1", "1", "0", "eggs", "1.5", "1/l", "Egg_mort", "0.01"},
                  {"1", "cerio_out.txt", "1", "2", "5", "eggs", "2", "1/l", "Egg_mort", "0.01"},
                  {"1", "cerio_out.txt", "1", "3", "10", "eggs", "0.125", "1/l", "Egg_mort", "0.01"},
                  {"1", "cerio_out.txt", "1", "2", "5", "males", "<null>", "1/l", "Egg_mort", "0.01"},
                  {"1", "cerio_out.txt", "1", "3", "10", "males", "inf", "1/l", "Egg_mort", "0.01"}}));
  EXPECT_EQ(query(path, "SELECT run, status, nonfinite FROM runs ORDER BY run"),
            (Rows{{"1", "ok", "cerio_out.txt:males first at 5.00"}, {"2", "failed", "<null>"}}));
  EXPECT_EQ(query(path, "SELECT run, state FROM plan ORDER BY run"), (Rows{{"1", "ok"}, {"2", "failed"}}));
  EXPECT_EQ(query(path, "SELECT variable, value FROM file_headers"), (Rows{{"runs", "1"}}));
  // Read back per run.
  const Store store = Store::open_read_only(path);
  const auto run = store.stored_run(1, false);
  ASSERT_EQ(run.series.size(), 2u);
  EXPECT_EQ(run.series[1].times, (std::vector<double>{5, 10}));
  EXPECT_TRUE(std::isnan(run.series[1].values[0]));
  EXPECT_EQ(run.series[1].values[1], HUGE_VAL);
  EXPECT_EQ(run.values, (std::vector<std::string>{"0.25"}));
}

TEST(Store, APartIsMergedWithoutDoublingTheRunsAlreadyThere) {
  WorkDir dir;
  const std::string main_path = dir.file("results.sqlite");
  const std::string part_path = dir.file("part.sqlite");
  {
    Store part = Store::open(part_path, layout, Store::Journal::rollback);
    for (int run : {1, 2, 3}) part.store_run(record_of(run, true), handover(), false);
  }
  Store store = Store::open(main_path, layout, Store::Journal::wal);
  store.append_batch({PlannedRun{1, {"0.25"}, std::nullopt, 1}, PlannedRun{2, {"0.25"}, std::nullopt, 1},
                      PlannedRun{3, {"0.25"}, std::nullopt, 1}},
                     "");
  store.store_run(record_of(2, true), handover(), false);
  EXPECT_EQ(store.merge(part_path), (std::vector<int>{1, 3}));
  EXPECT_EQ(store.merge(part_path), (std::vector<int>{}));
  EXPECT_EQ(count_of_query(main_path, "SELECT count(*) FROM runs"), 3);
  EXPECT_EQ(count_of_query(main_path, "SELECT count(*) FROM results"), 15);
  EXPECT_EQ(count_of_query(main_path, "SELECT count(*) FROM series"), 2) << "the parts' series are the same ones";
  EXPECT_EQ(count_of_query(main_path, "SELECT count(*) FROM plan WHERE state = 'ok'"), 3);
  // Storing after a merge finds the merged series.
  store.append_batch({PlannedRun{4, {"0.25"}, std::nullopt, 2}}, "");
  store.store_run(record_of(4, true), handover(), false);
  EXPECT_EQ(count_of_query(main_path, "SELECT count(*) FROM series"), 2);
}

// A second hand-over: a series in two pieces (a row missing between them),
// and a series of another run-set run met before the first run's.
std::string pieced_handover() {
  RunSeries series;
  series.pieces.push_back(SeriesPiece{"cerio_out.txt", 2, "eggs", "1/l", "Egg_mort", "0.02", 1, 0, {"0"}, {"7"}});
  series.pieces.push_back(SeriesPiece{"cerio_out.txt", 1, "eggs", "1/l", "Egg_mort", "0.01", 1, 0,
                                      {"0", "5"}, {"1.5", "2"}});
  series.pieces.push_back(SeriesPiece{"cerio_out.txt", 1, "eggs", "1/l", "Egg_mort", "0.01", 4, 0,
                                      {"15"}, {"-9e999"}});
  series.pieces.push_back(SeriesPiece{"cerio_dex.txt", 1, "eggs", "1/l", "", "", 1, 0, {}, {"3", "null", "4"}});
  return tarvo::app::engine::handover_text(series);
}

TEST(Store, ARunReadFromItsHandOverIsTheRunReadFromTheStore) {
  struct Case {
    const char* name;
    std::string handover;
    bool ok;
    bool summary;
  };
  // (A summary's hand-over holds four numbers a series.)
  RunSeries four;
  four.pieces.push_back(SeriesPiece{"cerio_out.txt", 2, "eggs", "1/l", "", "", 1, 0, {}, {"1", "2", "1.5", "null"}});
  four.pieces.push_back(SeriesPiece{"cerio_out.txt", 1, "eggs", "1/l", "", "", 1, 0, {}, {"0", "9e999", "3", "1"}});
  const std::string summary_handover = tarvo::app::engine::handover_text(four);
  for (const Case& c : {Case{"rows", handover(), true, false}, Case{"pieces", pieced_handover(), true, false},
                        Case{"failed", "", false, false}, Case{"summaries", summary_handover, true, true}}) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    Store store = Store::open(dir.file("results.sqlite"), layout, Store::Journal::wal);
    store.append_batch({PlannedRun{1, {"0.25"}, std::nullopt, 1}, PlannedRun{2, {"0.25"}, std::nullopt, 1}}, "");
    // A run before, so that the series are known in another order.
    store.store_run(record_of(1, true), c.summary ? summary_handover : pieced_handover(), c.summary);
    const RunRecord record = record_of(2, c.ok);
    store.store_run(record, c.handover, c.summary);
    const auto read = store.stored_run(2, c.summary);
    const auto handed = store.handed_run(record, c.handover, c.summary);
    EXPECT_EQ(handed.run, read.run);
    EXPECT_EQ(handed.ok, read.ok);
    EXPECT_EQ(handed.message, read.message);
    EXPECT_EQ(handed.values, read.values);
    ASSERT_EQ(handed.series.size(), read.series.size());
    for (std::size_t i = 0; i < read.series.size(); ++i) {
      SCOPED_TRACE(read.series[i].file + " " + std::to_string(read.series[i].set_run) + " " + read.series[i].variable);
      EXPECT_EQ(handed.series[i].file, read.series[i].file);
      EXPECT_EQ(handed.series[i].set_run, read.series[i].set_run);
      EXPECT_EQ(handed.series[i].variable, read.series[i].variable);
      EXPECT_EQ(handed.series[i].unit, read.series[i].unit);
      EXPECT_EQ(handed.series[i].times, read.series[i].times);
      ASSERT_EQ(handed.series[i].values.size(), read.series[i].values.size());
      for (std::size_t k = 0; k < read.series[i].values.size(); ++k) {
        if (std::isnan(read.series[i].values[k]))
          EXPECT_TRUE(std::isnan(handed.series[i].values[k])) << k;
        else
          EXPECT_EQ(handed.series[i].values[k], read.series[i].values[k]) << k;
      }
    }
  }
}

TEST(Store, RunsStoredTogetherAreStoredAllOrNone) {
  WorkDir dir;
  const std::string path = dir.file("results.sqlite");
  Store store = Store::open(path, layout, Store::Journal::wal);
  store.append_batch({PlannedRun{1, {"0.25"}, std::nullopt, 1}, PlannedRun{2, {"0.25"}, std::nullopt, 1},
                      PlannedRun{3, {"0.25"}, std::nullopt, 1}},
                     "");
  const RunRecord one = record_of(1, true), two = record_of(2, false), three = record_of(3, true);
  const std::string first = handover(), other = pieced_handover();
  store.store_run(one, first, false);
  // Run 1 again among new ones: refused, and none of the group is stored,
  // not even the series only they brought.
  EXPECT_THROW(store.store_runs({{&three, other}, {&one, first}}, false), StoreError);
  EXPECT_EQ(count_of_query(path, "SELECT count(*) FROM runs"), 1);
  EXPECT_EQ(count_of_query(path, "SELECT count(*) FROM series WHERE file = 'cerio_dex.txt'"), 0);
  store.store_runs({{&two, ""}, {&three, other}}, false);
  EXPECT_EQ(count_of_query(path, "SELECT count(*) FROM runs"), 3);
  EXPECT_EQ(count_of_query(path, "SELECT count(*) FROM plan WHERE state = 'planned'"), 0);
  EXPECT_EQ(count_of_query(path, "SELECT count(*) FROM series WHERE file = 'cerio_dex.txt'"), 1);
  EXPECT_EQ(query(path, "PRAGMA integrity_check"), (Rows{{"ok"}}));
}

TEST(Store, TheLogIsCopiedIntoTheFileWhileTheWriterGoesOn) {
  WorkDir dir;
  const std::string path = dir.file("results.sqlite");
  Store store = Store::open(path, layout, Store::Journal::wal);
  store.copy_log_in_background();
  store.copy_log_in_background();  // once is enough: a second asks for nothing more
  std::vector<PlannedRun> planned;
  for (int run = 1; run <= 50; ++run) planned.push_back(PlannedRun{run, {"0.25"}, std::nullopt, 1});
  store.append_batch(planned, "");
  const auto empty_file = std::filesystem::file_size(path);
  for (int run = 1; run <= 50; ++run) store.store_run(record_of(run, true), handover(), false);
  // The runs go to the log first; the store's own thread copies them into
  // the file some time after (the writer itself would only once the log
  // held thousands of pages).
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::filesystem::file_size(path) == empty_file && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GT(std::filesystem::file_size(path), empty_file);
  store.finish();
  EXPECT_EQ(count_of_query(path, "SELECT count(*) FROM runs"), 50);
  EXPECT_EQ(query(path, "PRAGMA journal_mode"), (Rows{{"delete"}}));
  EXPECT_EQ(query(path, "PRAGMA integrity_check"), (Rows{{"ok"}}));
}

}  // namespace
