// The store of an experiment, an SQLite file (OUT/results.sqlite):
//   meta          facts (model, method, provenance, the method's settings)
//   batches       one row per appended batch, with the state its method stored
//   plan          one row per run: its batch, its values, its state (planned, ok, failed)
//   runs          one row per stored run: values, status, message, seconds, host,
//                 batch, and where its results first hold a NaN or an infinity
//   series        one row per result column of a file and run-set run (its
//                 variable, unit, the run set's varied parameter and its value)
//   series_values one row per run and series: the printed values as a JSON
//                 array, the times as fixed-width text
//   file_headers  the numbers of the result files' headers (runs, columns, rows,
//                 a run's parameter value)
//   summaries     with summaries only: minimum, maximum, mean, last of each series
//   results       a view with the columns of `tarvo export` and the run
// One process writes a store at a time; each run is stored in one
// transaction, so a process killed at any moment leaves every stored run whole.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/engine/errors.h"
#include "app/engine/series.h"

struct sqlite3;

namespace tarvo::app::engine {

class Statement;

struct StoreError : EngineError {
  using EngineError::EngineError;
};

// The column of a planned input in the plan and runs tables.
struct PlannedColumn {
  std::string name;
  enum class Type { real, integer, text } type = Type::real;
};

// One run of a plan.
struct PlannedRun {
  int run = 0;                      // 1, 2, ...: its id and the name of its folder
  std::vector<std::string> values;  // one per planned input
  std::optional<int> seed;          // replicates of a model that draws random numbers
  int batch = 1;
};

struct RunRecord {
  int run = 0;
  std::vector<std::string> values;  // one per planned column, as planned
  std::optional<int> seed;
  bool ok = false;
  std::string message;              // the model's error text of a failed run
  double seconds = 0;
  std::string host;
  int batch = 1;
};

// What a store holds besides the results: the model, the planned columns.
struct StoreLayout {
  std::string model;
  std::vector<PlannedColumn> columns;
  bool with_seed = false;
};

struct StoredBatch {
  int batch = 0;
  std::string state;
  std::vector<int> runs;
  int stored = 0;
};

// One stored series of a run, read back.
struct StoredSeries {
  std::string file;
  int set_run = 1;
  std::string variable;
  std::string unit;
  std::vector<double> times;
  std::vector<double> values;
};

struct StoredRun {
  int run = 0;
  std::vector<std::string> values;  // its planned values
  bool ok = false;
  std::string message;
  std::vector<StoredSeries> series;
};

using Cell = std::optional<std::variant<std::int64_t, double, std::string>>;

class Store {
 public:
  enum class Journal { wal, rollback };
  // Opens path for writing, creating it with the tables of layout when it
  // does not exist. WAL while a sweep writes it; a rollback journal for a
  // part written on a node's own disk.
  static Store open(const std::string& path, const StoreLayout& layout, Journal journal);
  // Opens an existing file only to read it (a read-only folder will do once
  // the store was finished).
  static Store open_read_only(const std::string& path);

  Store(Store&&) noexcept;
  Store& operator=(Store&&) noexcept;
  ~Store();

  std::map<std::string, std::string> meta() const;
  void set_meta(const std::map<std::string, std::string>& entries);

  // The plan: appends a batch of runs with its state in one transaction,
  // returning the batch's number; a run already planned must keep its values.
  int append_batch(const std::vector<PlannedRun>& runs, std::string_view state);
  // The same, the runs given a share at a time by next (which fills the
  // share it is given and returns false once there are no more), so that a
  // plan of a million runs is never held whole; all of them or, when next
  // throws, none.
  int append_batch(const std::function<bool(std::vector<PlannedRun>& share)>& next, std::string_view state);
  // Refuses (StoreError) a run already planned with other values.
  void check_planned(const std::vector<PlannedRun>& runs) const;
  int next_run() const;  // one more than the highest run planned
  std::vector<StoredBatch> batches() const;
  // The runs of one batch in run order; empty when there is no such batch.
  std::vector<int> batch_runs(int batch) const;
  // Runs of batch (every batch when 0) that are not stored, from run `after` on, at most `most`.
  std::vector<PlannedRun> unstored(int batch, int after, int most) const;
  long long count_planned(int batch) const;
  long long count_stored(int batch) const;
  std::set<int> stored_runs() const;

  // Stores a run and its results (a hand-over text) in one transaction; a
  // run already stored is refused (StoreError).
  void store_run(const RunRecord& run, std::string_view handover, bool summary);
  // Stores runs in one transaction: all of them, or none when one is
  // refused. A transaction costs more than a run's rows, so the runs that
  // end together are stored together.
  struct HandedRun {
    const RunRecord* record = nullptr;
    std::string_view handover;  // empty for a failed run
  };
  void store_runs(const std::vector<HandedRun>& runs, bool summary);
  // Adds the runs of another store that this one lacks, with their results,
  // in one transaction. Returns the runs added.
  std::vector<int> merge(const std::string& other_path);

  StoredRun stored_run(int run, bool summary) const;
  // What stored_run reads back for a run just stored (store_runs) from the
  // record and hand-over it was stored from, without reading the store.
  StoredRun handed_run(const RunRecord& record, std::string_view handover, bool summary) const;

  // A table of a method's own, with meta entries set in the same transaction.
  void write_table(const std::string& table, const std::vector<std::string>& columns,
                   const std::vector<std::vector<Cell>>& rows, const std::map<std::string, std::string>& meta = {});

  // Ends writing: the write-ahead log folded in and a rollback journal, so
  // that readers on read-only storage can open the file.
  void finish();

  // From now on (until finish), the log of committed transactions is
  // copied into the file by a thread and a connection of its own, so that
  // the one writer never waits for the copy and its flush to disk. A store
  // that keeps no such log: nothing changes.
  void copy_log_in_background();

  // The layout of an existing store, read from its tables.
  StoreLayout stored_layout() const;
  const StoreLayout& layout() const { return layout_; }

  // The column names of the runs table, in order.
  std::vector<std::string> run_columns() const;
  sqlite3* handle() const { return db_; }

 private:
  explicit Store(sqlite3* db);
  void load_layout();
  long long series_id(const HandedPiece& piece);
  long long known_series_id(const HandedPiece& piece) const;
  void store_results(int run, const HandedOver& handed, bool summary);
  void insert_run(const RunRecord& run, const HandedOver& handed);
  // A statement prepared once and kept for the store's life (reset).
  Statement& kept_statement(const std::string& sql);
  void finalize_kept();
  sqlite3* db_ = nullptr;
  // The connection is shared by the threads of a process (the storing
  // thread, a method's threads): their statements may run at once, but a
  // transaction belongs to the connection, so one is open at a time. A
  // change of the schema while another thread's statement is under way
  // fails: merge and finish are called only while no other thread uses the
  // store, and write_table adds a table or columns only where it must.
  std::unique_ptr<std::recursive_mutex> in_use_ = std::make_unique<std::recursive_mutex>();
  std::map<std::string, std::unique_ptr<Statement>> kept_;
  class LogCopier;
  std::unique_ptr<LogCopier> copier_;
  StoreLayout layout_;
  std::map<std::string, long long> series_ids_;  // series key -> id
  std::vector<std::string> pending_ids_;         // keys added in the transaction under way
};

// An SQL identifier in double quotes.
std::string quoted_identifier(const std::string& name);

}  // namespace tarvo::app::engine
