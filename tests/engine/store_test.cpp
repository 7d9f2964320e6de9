// The store: a run's hand-over read back through the results view as it was
// printed (NaN as NULL, infinities kept, times and rows in place), the first
// non-finite value flagged in the runs table, a run never stored twice, and
// a part merged without doubling what is there.
#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
