/*
 * Keeps an experiment in one SQLite file: the plan in batches, a row for each finished run, and
 * its results as JSON arrays that the views unfold into rows. A run enters through append_batch as
 * planned; store_runs later parses its hand-over text and writes the run, its plan state and its
 * series in one transaction. Writes take the connection's lock through in_transaction, and
 * series_ids_ mirrors the series table so that a known series costs no query. A LogCopier may move
 * the write-ahead log into the file from a thread of its own, and finish folds everything back
 * into a single file.
 */
#include "app/engine/store.h"

#include <pthread.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/engine/series.h"
#include "app/engine/statement.h"

namespace tarvo::app::engine {

namespace {

// What SQLite's failure means for the user, where it has a plain meaning.
std::string failure_text(sqlite3* db) {
  // Extended codes carry detail above the low byte, and the mask brings them back to the primary
  // code: SQLITE_IOERR_WRITE, 778, becomes 10, SQLITE_IOERR.
  const int code = sqlite3_extended_errcode(db) & 0xff;
  const std::string said = sqlite3_errmsg(db);
  if (code == SQLITE_FULL) return said + ": the disk holding the store is full";
  if (code == SQLITE_READONLY) return said + ": the store's folder or file cannot be written";
  if (code == SQLITE_IOERR) return said + ": the store's disk failed or is full";
  return said;
}

void execute(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    sqlite3_free(error);
    throw StoreError("SQLite: " + failure_text(db));
  }
}

// Runs work in one transaction, rolled back when it throws; in_use is the
// lock of the store's connection, shared by the threads of a process.
template <typename Work>
void in_transaction(sqlite3* db, std::recursive_mutex& in_use, Work&& work) {
  // The mutex is recursive because merge already holds it when it comes here.
  const std::lock_guard<std::recursive_mutex> lock(in_use);
  // IMMEDIATE takes the write lock at the start, so another writer is waited for here and not
  // halfway through the work.
  execute(db, "BEGIN IMMEDIATE");
  try {
    work();
    execute(db, "COMMIT");
  } catch (...) {
    // Called directly and not through execute, whose own StoreError would take the place of the
    // one being passed on.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Printed numbers become REAL values; NaN and empty become NULL.
void bind_number(Statement& statement, int at, std::string_view text) {
  // strtod needs a terminated string, which a view into the hand-over text does not give.
  const std::string piece(text);
  if (piece.empty() || piece == "null" || piece == "NaN" || piece == "nan" || piece == "-nan") {
    statement.null(at);
    return;
  }
  if (piece == "Inf" || piece == "inf" || piece == "9e999") return statement.real(at, HUGE_VAL);
  if (piece == "-Inf" || piece == "-inf" || piece == "-9e999") return statement.real(at, -HUGE_VAL);
  char* end = nullptr;
  const double value = std::strtod(piece.c_str(), &end);
  if (end == piece.c_str())
    statement.text(at, piece);  // not a number: kept as written
  else
    statement.real(at, value);
}

// An integer column takes a whole number as it is. Other text falls through to bind_number: an
// empty value becomes NULL, and 3.0 is bound as a real, which the column's INTEGER affinity stores
// as 3.
void bind_planned(Statement& statement, int at, const PlannedColumn& column, const std::string& value) {
  if (column.type == PlannedColumn::Type::text) return statement.text(at, value);
  if (column.type == PlannedColumn::Type::integer) {
    char* end = nullptr;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    if (end != value.c_str() && *end == '\0') return statement.integer(at, number);
  }
  bind_number(statement, at, value);
}

const char* type_name(PlannedColumn::Type type) {
  switch (type) {
    case PlannedColumn::Type::real:
      return "REAL";
    case PlannedColumn::Type::integer:
      return "INTEGER";
    case PlannedColumn::Type::text:
      return "TEXT";
  }
  return "TEXT";
}

// The log of committed transactions is copied into the file once it holds
// this many pages (40 MB): fewer, larger copies.
constexpr int automatic_checkpoint_pages = 10000;

sqlite3* open_file(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  // Serialized: the storing thread and a method's threads share the connection.
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails. It holds the message and
    // must still be closed; a null one means there was no memory for it.
    const std::string message = db != nullptr ? failure_text(db) : "out of memory";
    sqlite3_close(db);
    throw StoreError("cannot open " + path + ": " + message);
  }
  // Another process reading the file (an export, R, pandas) may hold it for
  // a moment; wait rather than fail.
  sqlite3_busy_timeout(db, 10000);
  // From here on errors carry extended codes, which is why failure_text masks them.
  sqlite3_extended_result_codes(db, 1);
  return db;
}

// Writes text as an SQL literal by doubling its quotes. schema_sql needs it for the model's name,
// since a view's definition cannot hold bound parameters.
std::string sql_text(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// Each column brings its own leading comma, so the result can follow the run or batch column
// directly and may be empty.
std::string planned_columns_sql(const StoreLayout& layout) {
  std::string sql;
  for (const PlannedColumn& column : layout.columns)
    sql += ", " + quoted_identifier(column.name) + " " + type_name(column.type);
  if (layout.with_seed) sql += ", seed INTEGER";
  return sql;
}

// A row of series_values holds consecutive rows of one series, and the results view unfolds it
// with json_each. With first_row 5 and time_width 8, the array's element 2 is row 7 and its time
// is the 8 characters from position 17. Adding 0.0 turns whole numbers into reals and leaves NULL
// as it is. series_values keeps its rowid because stored_run and merge read the pieces back in the
// order they were inserted.
std::string schema_sql(const StoreLayout& layout) {
  const std::string planned = planned_columns_sql(layout);
  return "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
         "CREATE TABLE batches (batch INTEGER PRIMARY KEY, state TEXT NOT NULL);"
         "CREATE TABLE plan (run INTEGER PRIMARY KEY, batch INTEGER NOT NULL" + planned +
         ", state TEXT NOT NULL DEFAULT 'planned');"
         "CREATE INDEX plan_by_batch ON plan (batch, run);"
         "CREATE TABLE runs (run INTEGER PRIMARY KEY" + planned +
         ", status TEXT NOT NULL, message TEXT NOT NULL, seconds REAL, host TEXT, batch INTEGER, nonfinite TEXT);"
         "CREATE TABLE series (series INTEGER PRIMARY KEY, file TEXT NOT NULL, set_run INTEGER NOT NULL,"
         " variable TEXT NOT NULL, unit TEXT NOT NULL, parameter TEXT, parameter_value REAL);"
         "CREATE INDEX series_by_name ON series (file, set_run, variable, unit, parameter, parameter_value);"
         "CREATE TABLE series_values (run INTEGER NOT NULL, series INTEGER NOT NULL, first_row INTEGER NOT NULL,"
         " position INTEGER NOT NULL, time_width INTEGER NOT NULL, times TEXT, \"values\" TEXT NOT NULL,"
         " PRIMARY KEY (run, series, first_row));"
         "CREATE TABLE file_headers (run INTEGER NOT NULL, file TEXT NOT NULL, set_run INTEGER NOT NULL,"
         " variable TEXT NOT NULL, value REAL, unit TEXT NOT NULL, position INTEGER NOT NULL);"
         "CREATE INDEX file_headers_by_run ON file_headers (run);"
         "CREATE TABLE summaries (run INTEGER NOT NULL, series INTEGER NOT NULL, min REAL, max REAL, mean REAL,"
         " last REAL, PRIMARY KEY (run, series)) WITHOUT ROWID;"
         "CREATE VIEW results AS SELECT v.run AS run, " + sql_text(layout.model) + " AS model, s.file AS file,"
         " s.set_run AS set_run, v.first_row + x.key AS row,"
         " CASE WHEN v.time_width > 0 THEN CAST(substr(v.times, x.key * v.time_width + 1, v.time_width) AS REAL)"
         " END AS time, s.variable AS variable, x.value + 0.0 AS value, s.unit AS unit,"
         " s.parameter AS parameter, s.parameter_value AS parameter_value"
         " FROM series_values v JOIN series s ON s.series = v.series JOIN json_each(v.\"values\") x;"
         "CREATE VIEW summary AS SELECT m.run AS run, " + sql_text(layout.model) + " AS model, s.file AS file,"
         " s.set_run AS set_run, s.variable AS variable, s.unit AS unit, s.parameter AS parameter,"
         " s.parameter_value AS parameter_value, m.min AS min, m.max AS max, m.mean AS mean, m.last AS last"
         " FROM summaries m JOIN series s ON s.series = m.series;";
}

// Identifies a series by everything that sets it apart in the series table. The separator keeps
// neighbouring parts from running together, so "ab" and "c" differ from "a" and "bc". load_layout,
// series_id and known_series_id all have to build their keys here, or a stored series would not be
// found again.
std::string series_key(std::string_view file, int set_run, std::string_view variable, std::string_view unit,
                       std::string_view parameter, std::string_view parameter_value) {
  std::string key(file);
  key += '\x1f' + std::to_string(set_run) + '\x1f';
  for (std::string_view part : {variable, unit, parameter, parameter_value}) key.append(part).append(1, '\x1f');
  return key;
}


}  // namespace

// Quotes a column or table name for SQL, doubling quotes inside it: a"b becomes "a""b". This lets
// names with spaces, brackets or keywords stand as identifiers.
std::string quoted_identifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Opens or creates the store. A file with a plan table is taken as an existing store, an empty one
// gets the schema, and one with other tables is refused before any table is made. The ids of the
// stored series are loaded last, so the store can go on from where an earlier process stopped.
Store Store::open(const std::string& path, const StoreLayout& layout, Journal journal) {
  Store store(open_file(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI));
  // WAL: readers never block the one writer; NORMAL synchronisation keeps
  // every committed run when the process is killed.
  execute(store.db_, journal == Journal::wal ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                             : "PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL;");
  // The log is copied into the file in fewer, larger pieces.
  sqlite3_wal_autocheckpoint(store.db_, automatic_checkpoint_pages);
  bool fresh = false;
  {
    // The inner scope finalises this query before the schema is created.
    Statement tables(store.db_, "SELECT count(*) FROM sqlite_master WHERE name = 'plan'");
    tables.step();
    fresh = tables.column_integer(0) == 0;
  }
  if (fresh) {
    Statement other(store.db_, "SELECT count(*) FROM sqlite_master");
    other.step();
    if (other.column_integer(0) != 0)
      throw StoreError(path + " is not the store of an experiment of this tarvo (an older layout?)");
    in_transaction(store.db_, *store.in_use_, [&] { execute(store.db_, schema_sql(layout)); });
  }
  store.layout_ = layout;
  // An existing file's own columns win over the layout passed in, because later statements are
  // built from layout_ and must name columns that are there.
  if (!fresh) store.layout_ = store.stored_layout();
  store.load_layout();
  return store;
}

// Rebuilds the layout from the plan table itself, in the order of its columns. The names run,
// batch and state belong to the store, and a column called seed sets with_seed instead of becoming
// a planned column. A store without a model entry gives an empty model.
StoreLayout Store::stored_layout() const {
  StoreLayout layout;
  layout.model = meta()["model"];
  Statement statement(db_, "SELECT name, upper(type) FROM pragma_table_info('plan') ORDER BY cid");
  while (statement.step()) {
    const std::string name = statement.column_text(0);
    const std::string type = statement.column_text(1);
    if (name == "run" || name == "batch" || name == "state") continue;
    if (name == "seed") {
      layout.with_seed = true;
      continue;
    }
    layout.columns.push_back({name, type == "INTEGER" ? PlannedColumn::Type::integer
                                    : type == "TEXT"  ? PlannedColumn::Type::text
                                                      : PlannedColumn::Type::real});
  }
  return layout;
}

// Opens a store for reading without touching its journal mode. load_layout is not run here, so
// series_ids_ starts empty.
Store Store::open_read_only(const std::string& path) {
  Store store(open_file(path, SQLITE_OPEN_READONLY));
  try {
    store.layout_ = store.stored_layout();
  } catch (const StoreError&) {
    // Not the store of an experiment: what reads it says so.
  }
  return store;
}

// Copies the log into the file through a second connection, so that the storing thread does not
// pay for it at commit. While it runs, the writer's automatic checkpoints are off; the destructor
// turns them on again. It keeps the writer's raw handle and must therefore be destroyed before
// that connection is closed.
class Store::LogCopier {
 public:
  explicit LogCopier(sqlite3* writer) : writer_(writer) {}
  ~LogCopier() {
    // Without a thread, start was not called or gave up, and it has then closed its connection
    // itself.
    if (!thread_.joinable()) return;
    {
      // The flag is set under the mutex, so it cannot slip in between the thread's test of it and
      // its going to sleep.
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    nudged_.notify_all();
    thread_.join();
    // Closed after the join, because the thread may be in a checkpoint on this connection until
    // then.
    sqlite3_close(copier_);
    sqlite3_wal_autocheckpoint(writer_, automatic_checkpoint_pages);
  }
  LogCopier(const LogCopier&) = delete;
  LogCopier& operator=(const LogCopier&) = delete;

  // False where the store keeps no log or a second connection cannot be made.
  bool start() {
    {
      Statement mode(writer_, "PRAGMA journal_mode");
      if (!mode.step() || mode.column_text(0) != "wal") return false;
    }
    // A database in memory or a temporary one has no file name, and a second connection could not
    // reach it.
    const char* file = sqlite3_db_filename(writer_, "main");
    if (file == nullptr || *file == '\0') return false;
    if (sqlite3_open_v2(file, &copier_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(copier_);
      copier_ = nullptr;
      return false;
    }
    sqlite3_busy_timeout(copier_, 1000);
    // A connection takes up the log with its first read, and copies
    // nothing before.
    if (sqlite3_exec(copier_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_close(copier_);
      copier_ = nullptr;
      return false;
    }
    // Switched off only once the second connection works; wherever start returns false, the writer
    // goes on checkpointing by itself.
    sqlite3_wal_autocheckpoint(writer_, 0);
    thread_ = std::thread([this] { copy_while_alive(); });
    return true;
  }
  // Transactions were committed: the log has grown.
  void nudge() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      dirty_ = true;
    }
    nudged_.notify_all();
  }

 private:
  void copy_while_alive() {
    ::pthread_setname_np(::pthread_self(), "tarvo-log");
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      // The wait also ends after 200 ms without a nudge and then copies all the same. That covers
      // commits which do not nudge, such as those of append_batch and set_meta.
      nudged_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_ || dirty_; });
      if (stopping_) break;
      // Cleared before the lock is released, so a nudge that comes during the copying is kept for
      // the next round.
      dirty_ = false;
      // Copying happens without the mutex, so nudge does not have to wait for the disk.
      lock.unlock();
      // Passive: never waits for the writer, never makes it wait.
      sqlite3_wal_checkpoint_v2(copier_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
  }

  sqlite3* writer_;
  sqlite3* copier_ = nullptr;
  std::mutex mutex_;
  std::condition_variable nudged_;
  bool stopping_ = false;
  bool dirty_ = false;
  std::thread thread_;
};

// Takes ownership of the connection, which the destructor closes.
Store::Store(sqlite3* db) : db_(db) {}

// The connection handle itself stays the same, so the moved statements and the copier, which hold
// it, remain valid. The other store's handle is set to null so that its destructor closes nothing.
// pending_ids_ is not carried over, as store_runs clears it before each use.
Store::Store(Store&& other) noexcept
    : db_(other.db_), in_use_(std::move(other.in_use_)), kept_(std::move(other.kept_)),
      copier_(std::move(other.copier_)),
      layout_(std::move(other.layout_)),
      series_ids_(std::move(other.series_ids_)) {
  other.db_ = nullptr;
}

Store& Store::operator=(Store&& other) noexcept {
  if (this != &other) {
    // The copier goes first because its destructor still sets an option on the connection. The
    // kept statements follow, since sqlite3_close refuses a connection that has unfinalised ones.
    copier_.reset();
    finalize_kept();
    sqlite3_close(db_);
    db_ = other.db_;
    in_use_ = std::move(other.in_use_);
    kept_ = std::move(other.kept_);
    copier_ = std::move(other.copier_);
    layout_ = std::move(other.layout_);
    series_ids_ = std::move(other.series_ids_);
    other.db_ = nullptr;
  }
  return *this;
}

Store::~Store() {
  // The same order as in the move assignment: copier, statements, connection.
  copier_.reset();
  finalize_kept();
  sqlite3_close(db_);
}

// Fills series_ids_ afresh from the series table. It has to run again whenever series rows were
// added by plain SQL, as merge does.
void Store::load_layout() {
  series_ids_.clear();
  Statement statement(db_, "SELECT series, file, set_run, variable, unit, parameter, parameter_value FROM series");
  while (statement.step()) {
    // The parameter value is a REAL in the table but text in the key. It goes through stored_text
    // to get the shortest form, which is what hand-over pieces carry, so 0.5 gives "0.5" on both
    // sides.
    const std::string value = statement.column_null(6) ? std::string()
                                                       : stored_text(sqlite3_column_double(statement.raw(), 6));
    series_ids_[series_key(statement.column_view(1), static_cast<int>(statement.column_integer(2)),
                           statement.column_view(3), statement.column_view(4), statement.column_view(5), value)] =
        statement.column_integer(0);
  }
}

std::map<std::string, std::string> Store::meta() const {
  std::map<std::string, std::string> entries;
  Statement statement(db_, "SELECT key, value FROM meta");
  while (statement.step()) entries[statement.column_text(0)] = statement.column_text(1);
  return entries;
}

namespace {

// Opens no transaction of its own, so write_table can commit the entries together with its rows.
// An entry whose key exists already is replaced.
void insert_meta(sqlite3* db, const std::map<std::string, std::string>& entries) {
  Statement statement(db, "INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)");
  for (const auto& [key, value] : entries) {
    statement.text(1, key);
    statement.text(2, value);
    statement.run_once();
  }
}

}  // namespace

void Store::set_meta(const std::map<std::string, std::string>& entries) {
  in_transaction(db_, *in_use_, [&] { insert_meta(db_, entries); });
}

namespace {

// Lists the planned columns with a leading comma each and the seed last. bind_values and the
// readers count on this order.
std::string planned_names(const StoreLayout& layout) {
  std::string names;
  for (const PlannedColumn& column : layout.columns) names += ", " + quoted_identifier(column.name);
  if (layout.with_seed) names += ", seed";
  return names;
}

// The marks for count further values, to follow a first one: 3 gives ", ?, ?, ?".
std::string marks(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += ", ?";
  return text;
}

// Binds a run's values (and seed) from column at on; returns the next column.
int bind_values(Statement& statement, int at, const StoreLayout& layout, const std::vector<std::string>& values,
                const std::optional<int>& seed) {
  // A run with fewer values than columns has the rest bound as empty, which is NULL in a number
  // column and an empty text in a text column.
  for (std::size_t c = 0; c < layout.columns.size(); ++c)
    bind_planned(statement, at++, layout.columns[c], c < values.size() ? values[c] : std::string());
  if (layout.with_seed) {
    if (seed)
      statement.integer(at++, *seed);
    else
      statement.null(at++);
  }
  return at;
}

// Gives a cell in the text form the plan uses: NULL as empty, a REAL as its shortest text,
// anything else as SQLite writes it.
std::string cell_text(Statement& statement, int at) {
  if (statement.column_null(at)) return {};
  if (sqlite3_column_type(statement.raw(), at) == SQLITE_FLOAT) return stored_text(statement.column_real(at));
  return statement.column_text(at);
}

// The runs of the plan (of batch, every batch when 0) where condition holds.
long long count_in_plan(sqlite3* db, const std::string& condition, int batch) {
  // Batch 0 makes the last condition true for all rows, which is why the number is bound twice.
  Statement statement(db, "SELECT count(*) FROM plan WHERE " + condition + " AND (? = 0 OR batch = ?)");
  statement.integer(1, batch);
  statement.integer(2, batch);
  statement.step();
  return statement.column_integer(0);
}

}  // namespace

// Throws if a run already in the plan would get other values or another seed; runs not in the plan
// yet are passed over. Numbers are compared in stored form, so 0.50 agrees with a stored 0.5,
// while text columns and the seed must match exactly.
void Store::check_planned(const std::vector<PlannedRun>& runs) const {
  const std::size_t planned = layout_.columns.size() + (layout_.with_seed ? 1 : 0);
  Statement find(db_, "SELECT run" + planned_names(layout_) + " FROM plan WHERE run = ?");
  for (const PlannedRun& run : runs) {
    find.integer(1, run.run);
    if (find.step()) {
      std::vector<std::string> had;
      // Column 0 is the run number, so the planned values begin at 1.
      for (std::size_t c = 0; c < planned; ++c) had.push_back(cell_text(find, static_cast<int>(c) + 1));
      std::vector<std::string> wants = run.values;
      if (layout_.with_seed) wants.push_back(run.seed ? std::to_string(*run.seed) : std::string());
      for (std::size_t c = 0; c < planned && c < wants.size(); ++c) {
        const bool numeric = c < layout_.columns.size() && layout_.columns[c].type != PlannedColumn::Type::text;
        const std::string wanted = numeric ? stored_number(wants[c]) : wants[c];
        if (had[c] != wanted && !(numeric && stored_number(had[c]) == wanted))
          throw StoreError("run " + std::to_string(run.run) + " is stored with other values; a stored run's values "
                           "cannot change (use another OUT, or --force to start over)");
      }
    }
    // A statement that has returned a row must be reset before SQLite accepts new bindings for the
    // next run.
    sqlite3_reset(find.raw());
  }
}

// Offers the whole vector as a single share and ends at the second call.
int Store::append_batch(const std::vector<PlannedRun>& runs, std::string_view state) {
  bool given = false;
  return append_batch(
      [&](std::vector<PlannedRun>& share) {
        if (given) return false;
        share = runs;
        given = true;
        return true;
      },
      state);
}

// Adds a batch whose runs come in shares, so a large plan need not be in memory at once. next
// fills the empty vector it is given and returns false when there is no more. It is called inside
// the transaction with the lock held: if it throws, or a run number is already planned, the batch
// and all its shares are rolled back.
int Store::append_batch(const std::function<bool(std::vector<PlannedRun>& share)>& next, std::string_view state) {
  int batch = 0;
  in_transaction(db_, *in_use_, [&] {
    {
      Statement add(db_, "INSERT INTO batches (state) VALUES (?)");
      add.text(1, state);
      add.run_once();
      // batch is the table's integer primary key and so the same as its rowid.
      batch = static_cast<int>(sqlite3_last_insert_rowid(db_));
    }
    Statement insert(db_, "INSERT INTO plan (run, batch" + planned_names(layout_) + ") VALUES (?, ?" +
                              marks(layout_.columns.size() + (layout_.with_seed ? 1 : 0)) + ")");
    std::vector<PlannedRun> share;
    while (true) {
      share.clear();
      if (!next(share)) break;
      for (const PlannedRun& run : share) {
        insert.integer(1, run.run);
        insert.integer(2, batch);
        bind_values(insert, 3, layout_, run.values, run.seed);
        insert.run_once();
      }
    }
  });
  return batch;
}

// One above the highest planned run, or 1 while the plan is empty.
int Store::next_run() const {
  Statement statement(db_, "SELECT coalesce(max(run), 0) + 1 FROM plan");
  statement.step();
  return static_cast<int>(statement.column_integer(0));
}

// Reads the batches first and then spreads the plan's runs over them, with at leading from a batch
// number to its place in the vector. A batch without runs is still listed, and failed runs count
// as stored because their state is no longer planned.
std::vector<StoredBatch> Store::batches() const {
  std::vector<StoredBatch> batches;
  std::map<int, std::size_t> at;
  {
    Statement statement(db_, "SELECT batch, state FROM batches ORDER BY batch");
    while (statement.step()) {
      at[static_cast<int>(statement.column_integer(0))] = batches.size();
      batches.push_back({static_cast<int>(statement.column_integer(0)), statement.column_text(1), {}, 0});
    }
  }
  Statement runs(db_, "SELECT batch, run, state != 'planned' FROM plan ORDER BY batch, run");
  while (runs.step()) {
    const auto found = at.find(static_cast<int>(runs.column_integer(0)));
    if (found == at.end()) continue;
    StoredBatch& batch = batches[found->second];
    batch.runs.push_back(static_cast<int>(runs.column_integer(1)));
    batch.stored += runs.column_integer(2) != 0 ? 1 : 0;
  }
  return batches;
}

std::vector<int> Store::batch_runs(int batch) const {
  std::vector<int> runs;
  Statement statement(db_, "SELECT run FROM plan WHERE batch = ? ORDER BY run");
  statement.integer(1, batch);
  while (statement.step()) runs.push_back(static_cast<int>(statement.column_integer(0)));
  return runs;
}

// Reads the runs still to be done in portions: up to most of them, with numbers above after.
// Passing the last run of one portion as after gives the next, and batch 0 takes all batches.
std::vector<PlannedRun> Store::unstored(int batch, int after, int most) const {
  std::vector<PlannedRun> runs;
  Statement statement(db_, "SELECT run, batch" + planned_names(layout_) +
                               " FROM plan WHERE state = 'planned' AND run > ? AND (? = 0 OR batch = ?)"
                               " ORDER BY run LIMIT ?");
  statement.integer(1, after);
  statement.integer(2, batch);
  statement.integer(3, batch);
  statement.integer(4, most);
  while (statement.step()) {
    PlannedRun run;
    run.run = static_cast<int>(statement.column_integer(0));
    run.batch = static_cast<int>(statement.column_integer(1));
    for (std::size_t c = 0; c < layout_.columns.size(); ++c)
      run.values.push_back(cell_text(statement, static_cast<int>(c) + 2));
    // The seed follows the planned values, which begin at column 2 after run and batch. A NULL
    // seed leaves run.seed unset.
    if (layout_.with_seed && !statement.column_null(static_cast<int>(layout_.columns.size()) + 2))
      run.seed = static_cast<int>(statement.column_integer(static_cast<int>(layout_.columns.size()) + 2));
    runs.push_back(std::move(run));
  }
  return runs;
}

// The condition 1 holds for each row, so this counts the planned and the stored runs alike.
long long Store::count_planned(int batch) const { return count_in_plan(db_, "1", batch); }

long long Store::count_stored(int batch) const { return count_in_plan(db_, "state != 'planned'", batch); }

std::set<int> Store::stored_runs() const {
  std::set<int> runs;
  Statement statement(db_, "SELECT run FROM runs");
  while (statement.step()) runs.insert(static_cast<int>(statement.column_integer(0)));
  return runs;
}

namespace {

// Parameter 1, the run, has been bound by store_results and stays bound from row to row. The texts
// are bound without a copy, so the hand-over text must stay in place until run_once returns.
void store_header(Statement& insert, const HandedHeader& header) {
  insert.text_kept(2, header.file);
  insert.integer(3, header.set_run);
  insert.text_kept(4, header.variable);
  bind_number(insert, 5, header.value);
  insert.text_kept(6, header.unit);
  insert.integer(7, header.position);
  insert.run_once();
}

}  // namespace

// Returns the number of the piece's series, adding a row the first time it is met. It runs inside
// the transaction of store_runs, which may still be rolled back, so new keys are also noted in
// pending_ids_ to be taken out again.
long long Store::series_id(const HandedPiece& piece) {
  const std::string key =
      series_key(piece.file, piece.set_run, piece.variable, piece.unit, piece.parameter, piece.parameter_value);
  const auto found = series_ids_.find(key);
  if (found != series_ids_.end()) return found->second;
  Statement insert(db_, "INSERT INTO series (file, set_run, variable, unit, parameter, parameter_value) "
                        "VALUES (?, ?, ?, ?, ?, ?)");
  insert.text_kept(1, piece.file);
  insert.integer(2, piece.set_run);
  insert.text_kept(3, piece.variable);
  insert.text_kept(4, piece.unit);
  // An empty parameter is stored as NULL. load_layout reads that back as an empty view, so the key
  // comes out the same.
  if (piece.parameter.empty()) insert.null(5); else insert.text_kept(5, piece.parameter);
  bind_number(insert, 6, piece.parameter_value);
  insert.run_once();
  const long long id = sqlite3_last_insert_rowid(db_);
  // Noted before it enters series_ids_, so no id can be in the map without being listed for
  // removal.
  pending_ids_.push_back(key);
  series_ids_[key] = id;
  return id;
}

// Writes the header numbers and series of one run, inside the caller's transaction. With summary
// each piece holds minimum, maximum, mean and last in place of rows, and goes into summaries. Both
// statements are kept between runs, and the run number is bound once for all rows.
void Store::store_results(int run, const HandedOver& handed, bool summary) {
  Statement& header = kept_statement("INSERT INTO file_headers (run, file, set_run, variable, value, unit, position) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)");
  header.integer(1, run);
  for (const HandedHeader& number : handed.headers) store_header(header, number);
  Statement& values = kept_statement(
      summary ? "INSERT INTO summaries (run, series, min, max, mean, last) VALUES (?, ?, ?, ?, ?, ?)"
              : "INSERT INTO series_values (run, series, first_row, position, time_width, times, \"values\") "
                "VALUES (?, ?, ?, ?, ?, ?, ?)");
  values.integer(1, run);
  for (const HandedPiece& piece : handed.pieces) {
    values.integer(2, series_id(piece));
    if (summary) {
      const std::vector<double> four = numbers_of_json(piece.values);
      for (int k = 0; k < 4; ++k) {
        // SQLite has no NaN, so NaN becomes NULL, as does a number the array does not have.
        if (k < static_cast<int>(four.size()) && !std::isnan(four[static_cast<std::size_t>(k)]))
          values.real(3 + k, four[static_cast<std::size_t>(k)]);
        else
          values.null(3 + k);
      }
    } else {
      values.integer(3, piece.first_row);
      values.integer(4, piece.position);
      values.integer(5, piece.time_width);
      // Rows without times get NULL and a width of 0, which the results view turns into a NULL
      // time.
      if (piece.time_width > 0) values.text_kept(6, piece.times); else values.null(6);
      values.text_kept(7, piece.values);
    }
    values.run_once();
  }
}

void Store::store_run(const RunRecord& run, std::string_view handover, bool summary) {
  store_runs({HandedRun{&run, handover}}, summary);
}

// Writes the run's row and its state in the plan. Both belong to one transaction, so the two
// tables cannot disagree. A run that is stored already fails on the primary key and undoes the
// whole transaction.
void Store::insert_run(const RunRecord& run, const HandedOver& handed) {
  Statement& insert = kept_statement("INSERT INTO runs (run" + planned_names(layout_) +
                                     ", status, message, seconds, host, batch, nonfinite) VALUES (?" +
                                     marks(layout_.columns.size() + (layout_.with_seed ? 1 : 0)) +
                                     ", ?, ?, ?, ?, ?, ?)");
  insert.integer(1, run.run);
  // The parameters follow the column list above: the run, the planned values and seed, then the
  // six fixed columns.
  int at = bind_values(insert, 2, layout_, run.values, run.seed);
  insert.text(at++, run.ok ? "ok" : "failed");
  insert.text(at++, run.message);
  insert.real(at++, run.seconds);
  insert.text(at++, run.host);
  insert.integer(at++, run.batch);
  if (handed.nonfinite.empty()) insert.null(at++); else insert.text(at++, handed.nonfinite);
  insert.run_once();
  Statement& mark = kept_statement("UPDATE plan SET state = ? WHERE run = ?");
  mark.text(1, run.ok ? "ok" : "failed");
  mark.integer(2, run.run);
  mark.run_once();
}

// Stores several runs in one commit: either all are there afterwards or none. A failed run gets
// its row and plan state but no results.
void Store::store_runs(const std::vector<HandedRun>& runs, bool summary) {
  // All texts are parsed before the transaction begins, so a damaged one is reported with its run
  // before anything is written. The parsed pieces are views, so the hand-over texts must outlive
  // this call.
  std::vector<HandedOver> handed(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    try {
      handed[i] = parse_handover(runs[i].handover);
    } catch (const std::runtime_error& error) {
      throw StoreError(std::string("run ") + std::to_string(runs[i].record->run) + ": " + error.what());
    }
  }
  pending_ids_.clear();
  try {
    in_transaction(db_, *in_use_, [&] {
      for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunRecord& run = *runs[i].record;
        insert_run(run, handed[i]);
        if (run.ok) store_results(run.run, handed[i], summary);
      }
    });
    // Nudged after the commit, since only committed pages can be copied from the log.
    if (copier_) copier_->nudge();
  } catch (...) {
    // The series added in the transaction that was rolled back are not there.
    for (const std::string& key : pending_ids_) series_ids_.erase(key);
    throw;
  }
}

// Prepares a statement the first time its SQL is asked for and hands out the same one afterwards,
// with its earlier bindings. The reset matters after a failure: run_once then throws before its
// own reset, and the statement could not be bound again. The reference stays valid when others are
// added, because the map holds pointers.
Statement& Store::kept_statement(const std::string& sql) {
  std::unique_ptr<Statement>& kept = kept_[sql];
  if (!kept) kept = std::make_unique<Statement>(db_, sql);
  kept->reset();
  return *kept;
}

// Must come before sqlite3_close, which refuses to close while statements are open.
void Store::finalize_kept() { kept_.clear(); }

namespace {

// Matches series of two stores by what they are and not by their numbers. IS treats two NULLs as
// equal; with = a series without a parameter would match nothing, not even its own copy.
const char* same_series = "m.file = p.file AND m.set_run = p.set_run AND m.variable = p.variable AND "
                          "m.unit = p.unit AND m.parameter IS p.parameter AND m.parameter_value IS p.parameter_value";

std::vector<std::string> part_run_columns(sqlite3* db) {
  std::vector<std::string> names;
  Statement statement(db, "SELECT name FROM pragma_table_info('runs', 'part') ORDER BY cid");
  while (statement.step()) names.push_back(statement.column_text(0));
  return names;
}

// Copies the runs listed in temp.fresh from the attached part. Series numbers belong to their
// file, so number 3 in the part may be 7 here; missing series are added first, and the values are
// then joined to the numbers of this store. The values go in by rowid to keep the order in which
// stored_run reads them.
void merge_fresh_runs(sqlite3* db, const std::string& columns) {
  execute(db, "INSERT INTO main.runs (" + columns + ") SELECT " + columns +
                  " FROM part.runs WHERE run IN (SELECT run FROM temp.fresh) ORDER BY run;"
                  "UPDATE main.plan SET state = (SELECT status FROM part.runs r WHERE r.run = plan.run) "
                  "WHERE run IN (SELECT run FROM temp.fresh);"
                  "INSERT INTO main.series (file, set_run, variable, unit, parameter, parameter_value) "
                  "SELECT p.file, p.set_run, p.variable, p.unit, p.parameter, p.parameter_value FROM part.series p "
                  "WHERE NOT EXISTS (SELECT 1 FROM main.series m WHERE " + std::string(same_series) + ") "
                  "ORDER BY p.series;"
                  "INSERT INTO main.series_values (run, series, first_row, position, time_width, times, \"values\") "
                  "SELECT v.run, m.series, v.first_row, v.position, v.time_width, v.times, v.\"values\" "
                  "FROM part.series_values v JOIN part.series p ON p.series = v.series "
                  "JOIN main.series m ON " + same_series + " WHERE v.run IN (SELECT run FROM temp.fresh) "
                  "ORDER BY v.rowid;"
                  "INSERT INTO main.summaries (run, series, min, max, mean, last) "
                  "SELECT v.run, m.series, v.min, v.max, v.mean, v.last "
                  "FROM part.summaries v JOIN part.series p ON p.series = v.series "
                  "JOIN main.series m ON " + same_series + " WHERE v.run IN (SELECT run FROM temp.fresh);"
                  "INSERT INTO main.file_headers SELECT * FROM part.file_headers "
                  "WHERE run IN (SELECT run FROM temp.fresh) ORDER BY rowid;");
}

}  // namespace

// Adds the runs of another store that this one does not have yet and returns their numbers. Runs
// present in both keep what is stored here, so merging the same part twice adds nothing the second
// time. The lock is held from attaching to detaching, because the attached database belongs to the
// connection all threads share.
std::vector<int> Store::merge(const std::string& other_path) {
  const std::lock_guard<std::recursive_mutex> lock(*in_use_);
  std::vector<int> added;
  {
    Statement attach(db_, "ATTACH DATABASE ? AS part");
    std::string uri = "file:";
    // These characters have a meaning in a URI, so a file named a?b must be written a%3fb. SQLite
    // reads the name as a URI because open passes SQLITE_OPEN_URI.
    for (char c : other_path) uri += c == '%' ? "%25" : c == '?' ? "%3f" : c == '#' ? "%23" : std::string(1, c);
    attach.text(1, uri + "?mode=ro");
    attach.run_once();
  }
  try {
    const std::vector<std::string> mine = run_columns();
    // Names and order must both agree, since the columns are copied by one shared list.
    if (mine != part_run_columns(db_)) throw StoreError(other_path + " has other columns in its runs table");
    std::string columns;
    for (const std::string& name : mine) columns += (columns.empty() ? "" : ", ") + quoted_identifier(name);
    in_transaction(db_, *in_use_, [&] {
      execute(db_, "CREATE TEMP TABLE fresh AS SELECT run FROM part.runs WHERE run NOT IN (SELECT run FROM main.runs);");
      {
        Statement statement(db_, "SELECT run FROM temp.fresh ORDER BY run");
        while (statement.step()) added.push_back(static_cast<int>(statement.column_integer(0)));
      }
      merge_fresh_runs(db_, columns);
      execute(db_, "DROP TABLE temp.fresh;");
    });
  } catch (...) {
    // in_transaction has rolled back by now, so the part can be detached. IF EXISTS keeps a
    // missing table from stopping the text before DETACH, and errors here are left aside in favour
    // of the first one.
    sqlite3_exec(db_, "DROP TABLE IF EXISTS temp.fresh; DETACH DATABASE part", nullptr, nullptr, nullptr);
    throw;
  }
  execute(db_, "DETACH DATABASE part");
  // The merge added series rows by SQL; without reloading, series_id would not know them and would
  // insert them a second time.
  load_layout();
  return added;
}

namespace {

// A run's series as they are read back: the pieces of one file, run-set
// run and variable joined in the order they come.
class SeriesGathering {
 public:
  explicit SeriesGathering(StoredRun& run) : run_(run) {}
  // Finds the series for a piece or starts a new one, whose unit comes from that first piece. The
  // reference holds only until the next call, which may grow the vector and move its elements.
  StoredSeries& series(std::string_view file, int set_run, std::string_view variable, std::string_view unit) {
    std::string key(file);
    key.append("\t").append(std::to_string(set_run)).append("\t").append(variable);
    auto found = at_.find(key);
    if (found == at_.end()) {
      found = at_.emplace(std::move(key), run_.series.size()).first;
      run_.series.push_back({std::string(file), set_run, std::string(variable), std::string(unit), {}, {}});
    }
    return run_.series[found->second];
  }
  static void add_rows(StoredSeries& series, std::string_view times, int time_width, std::string_view values) {
    const std::vector<double> read_times = numbers_of_fixed_width(times, time_width);
    const std::vector<double> read_values = numbers_of_json(values);
    series.times.insert(series.times.end(), read_times.begin(), read_times.end());
    series.values.insert(series.values.end(), read_values.begin(), read_values.end());
  }

 private:
  StoredRun& run_;
  std::map<std::string, std::size_t> at_;
};

}  // namespace

// Reads one run back. A run that is not stored comes back with nothing but its number filled in.
StoredRun Store::stored_run(int run, bool summary) const {
  StoredRun stored;
  stored.run = run;
  {
    Statement statement(db_, "SELECT status, message FROM runs WHERE run = ?");
    statement.integer(1, run);
    if (!statement.step()) return stored;
    stored.ok = statement.column_text(0) == "ok";
    stored.message = statement.column_text(1);
  }
  if (!layout_.columns.empty()) {
    // substr(2) drops the leading comma and space of the list. There has to be at least one column
    // for this, hence the test above.
    Statement values(db_, "SELECT " + planned_names(layout_).substr(2) + " FROM plan WHERE run = ?");
    values.integer(1, run);
    if (values.step())
      for (std::size_t c = 0; c < layout_.columns.size(); ++c) stored.values.push_back(cell_text(values, static_cast<int>(c)));
  }
  // The summary query pads columns 4 to 7, so file, set_run, variable and unit stand in the same
  // places in both forms and the four numbers are columns 8 to 11.
  Statement statement(db_, summary ? "SELECT s.file, s.set_run, s.variable, s.unit, 1, 0, NULL, NULL, "
                                     "m.min, m.max, m.mean, m.last FROM summaries m "
                                     "JOIN series s ON s.series = m.series WHERE m.run = ? ORDER BY m.series"
                                   : "SELECT s.file, s.set_run, s.variable, s.unit, v.first_row, v.time_width, "
                                     "v.times, v.\"values\" FROM series_values v JOIN series s ON s.series = v.series "
                                     "WHERE v.run = ? ORDER BY v.rowid");
  statement.integer(1, run);
  SeriesGathering gathering(stored);
  while (statement.step()) {
    StoredSeries& series = gathering.series(statement.column_view(0), static_cast<int>(statement.column_integer(1)),
                                            statement.column_view(2), statement.column_view(3));
    if (summary) {
      for (int k = 8; k < 12; ++k)
        series.values.push_back(statement.column_null(k) ? std::nan("") : statement.column_real(k));
      continue;
    }
    gathering.add_rows(series, statement.column_view(6), static_cast<int>(statement.column_integer(5)),
                       statement.column_view(7));
  }
  return stored;
}

// Builds from the hand-over text what stored_run would read back, without a query. As there, a
// failed run has no series.
StoredRun Store::handed_run(const RunRecord& record, std::string_view handover, bool summary) const {
  StoredRun stored;
  stored.run = record.run;
  stored.ok = record.ok;
  stored.message = record.message;
  stored.values = record.values;
  if (!record.ok) return stored;
  const HandedOver handed = parse_handover(handover);
  // Pointers are sorted instead of the pieces; they lead into handed, which lives to the end of
  // this method.
  std::vector<const HandedPiece*> pieces;
  for (const HandedPiece& piece : handed.pieces) pieces.push_back(&piece);
  // Summaries are read back in the order of their series.
  if (summary)
    std::stable_sort(pieces.begin(), pieces.end(), [this](const HandedPiece* a, const HandedPiece* b) {
      // A series without a known number counts as 0 and comes first; the stable sort leaves such
      // pieces in their order.
      return known_series_id(*a) < known_series_id(*b);
    });
  SeriesGathering gathering(stored);
  for (const HandedPiece* piece : pieces) {
    StoredSeries& series = gathering.series(piece->file, piece->set_run, piece->variable, piece->unit);
    if (summary) {
      const std::vector<double> four = numbers_of_json(piece->values);
      for (std::size_t k = 0; k < 4; ++k)
        series.values.push_back(k < four.size() ? four[k] : std::nan(""));
      continue;
    }
    gathering.add_rows(series, piece->time_width > 0 ? piece->times : std::string_view(), piece->time_width,
                       piece->values);
  }
  return stored;
}

// Looks a series up without adding it, unlike series_id, and gives 0 when it is not known.
long long Store::known_series_id(const HandedPiece& piece) const {
  const auto found = series_ids_.find(
      series_key(piece.file, piece.set_run, piece.variable, piece.unit, piece.parameter, piece.parameter_value));
  return found == series_ids_.end() ? 0 : found->second;
}

// Appends rows to a table that is made or widened as needed, in one transaction with the meta
// entries. columns must not be empty.
void Store::write_table(const std::string& table, const std::vector<std::string>& columns,
                        const std::vector<std::vector<Cell>>& rows, const std::map<std::string, std::string>& meta) {
  in_transaction(db_, *in_use_, [&] {
    insert_meta(db_, meta);
    std::string names;
    for (const std::string& column : columns) names += (names.empty() ? "" : ", ") + quoted_identifier(column);
    // The schema changes only where it must: a change while another
    // thread's statement is under way would fail.
    std::set<std::string> present;
    {
      // An unknown table yields no rows here, so an empty set means it has to be created. The
      // scope finalises the query before the schema is changed.
      Statement statement(db_, "SELECT name FROM pragma_table_info(?)");
      statement.text(1, table);
      while (statement.step()) present.insert(statement.column_text(0));
    }
    // The columns are created without types, so each cell keeps the type it is bound with.
    if (present.empty()) execute(db_, "CREATE TABLE " + quoted_identifier(table) + " (" + names + ")");
    for (const std::string& column : columns)
      if (!present.empty() && present.count(column) == 0)
        execute(db_, "ALTER TABLE " + quoted_identifier(table) + " ADD COLUMN " + quoted_identifier(column));
    Statement insert(db_, "INSERT INTO " + quoted_identifier(table) + " (" + names + ") VALUES (?" +
                              marks(columns.size() - 1) + ")");
    for (const std::vector<Cell>& row : rows) {
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const int at = static_cast<int>(c) + 1;
        // A row shorter than columns is filled up with NULL, as is a cell without a value.
        if (c >= row.size() || !row[c]) {
          insert.null(at);
        } else if (const auto* integer = std::get_if<std::int64_t>(&*row[c])) {
          insert.integer(at, *integer);
        } else if (const auto* real = std::get_if<double>(&*row[c])) {
          if (std::isnan(*real)) insert.null(at); else insert.real(at, *real);
        } else {
          insert.text(at, std::get<std::string>(*row[c]));
        }
      }
      insert.run_once();
    }
  });
}

std::vector<std::string> Store::run_columns() const {
  std::vector<std::string> names;
  Statement statement(db_, "SELECT name FROM pragma_table_info('runs') ORDER BY cid");
  while (statement.step()) names.push_back(statement.column_text(0));
  return names;
}

// Does nothing when a copier is already running. If start fails, the new copier is dropped and the
// connection goes on copying the log itself.
void Store::copy_log_in_background() {
  if (copier_) return;
  auto copier = std::make_unique<LogCopier>(db_);
  if (copier->start()) copier_ = std::move(copier);
}

void Store::finish() {
  const std::lock_guard<std::recursive_mutex> lock(*in_use_);
  // SQLite leaves WAL mode only when no other connection has the file open, so the copier's has to
  // be closed first. The checkpoint then empties the log, and the store is a single file again.
  copier_.reset();
  execute(db_, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;");
}

}  // namespace tarvo::app::engine
