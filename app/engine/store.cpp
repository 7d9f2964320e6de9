#include "app/engine/store.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>

namespace tarvo::app::sweep {

namespace {

// A prepared statement, finalised at the end of scope.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK)
      throw StoreError(std::string("SQL error: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void text(int at, const std::string& value) {
    sqlite3_bind_text(statement_, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  // A text that stays unchanged until the statement has run.
  void text_kept(int at, std::string_view value) {
    sqlite3_bind_text(statement_, at, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  }
  void integer(int at, long long value) { sqlite3_bind_int64(statement_, at, value); }
  void real(int at, double value) { sqlite3_bind_double(statement_, at, value); }
  void null(int at) { sqlite3_bind_null(statement_, at); }
  // True while a row is there.
  bool step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code != SQLITE_DONE) throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db_));
    return false;
  }
  // Runs it; the values bound stay bound for the next time.
  void run_once() {
    step();
    sqlite3_reset(statement_);
  }
  std::string column_text(int at) {
    const auto* text = sqlite3_column_text(statement_, at);
    return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
  }
  long long column_integer(int at) { return sqlite3_column_int64(statement_, at); }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

void execute(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw StoreError("SQLite: " + message);
  }
}

// Printed numbers become REAL values; NaN becomes NULL (SQLite has no NaN).
void bind_number(Statement& statement, int at, std::string_view piece) {
  char buffer[64];
  if (piece.size() >= sizeof buffer) {
    statement.text(at, std::string(piece));
    return;
  }
  piece.copy(buffer, piece.size());
  buffer[piece.size()] = '\0';
  const std::string_view text(buffer, piece.size());
  if (text.empty()) {
    statement.null(at);
    return;
  }
  if (text == "NaN" || text == "nan" || text == "-nan") {
    statement.null(at);
    return;
  }
  if (text == "Inf" || text == "inf") {
    statement.real(at, HUGE_VAL);
    return;
  }
  if (text == "-Inf" || text == "-inf") {
    statement.real(at, -HUGE_VAL);
    return;
  }
  char* end = nullptr;
  const double value = std::strtod(buffer, &end);
  if (end == buffer) {
    statement.text(at, std::string(text));  // not a number: kept as written
    return;
  }
  statement.real(at, value);
}

// The tab-separated fields of a line.
std::size_t split_fields(std::string_view line, std::string_view* fields, std::size_t most) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (count < most) {
    const std::size_t tab = line.find('\t', start);
    fields[count++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    if (tab == std::string_view::npos) return count;
    start = tab + 1;
  }
  return count + 1;  // more fields than wanted
}

int integer_of(std::string_view text) {
  int value = 0;
  bool negative = !text.empty() && text[0] == '-';
  for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') throw StoreError("a damaged result row: \"" + std::string(text) + "\"");
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// Tabs and line ends cannot stand in a field of a rows line.
void append_field(std::string& line, const std::string& text) {
  for (char c : text) line += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
}

void bind_planned(Statement& statement, int at, const PlannedColumn& column, const std::string& value) {
  switch (column.type) {
    case PlannedColumn::Type::text:
      statement.text(at, value);
      return;
    case PlannedColumn::Type::integer: {
      char* end = nullptr;
      const long long number = std::strtoll(value.c_str(), &end, 10);
      if (end != value.c_str() && *end == '\0')
        statement.integer(at, number);
      else
        bind_number(statement, at, value);
      return;
    }
    case PlannedColumn::Type::real:
      bind_number(statement, at, value);
      return;
  }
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

sqlite3* open_file(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    const std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw StoreError("cannot open " + path + ": " + message);
  }
  // Another process reading the file (an export, R, pandas) may hold it for
  // a moment; wait rather than fail.
  sqlite3_busy_timeout(db, 10000);
  return db;
}

const char* results_columns = "run, model, file, set_run, row, time, variable, value, unit";

}  // namespace

std::string rows_text(const std::vector<ResultRow>& rows) {
  std::string text;
  text.reserve(rows.size() * 48);
  for (const ResultRow& row : rows) {
    append_field(text, row.file);
    text += '\t' + std::to_string(row.set_run) + '\t' + std::to_string(row.row) + '\t';
    append_field(text, row.time);
    text += '\t';
    append_field(text, row.variable);
    text += '\t';
    append_field(text, row.value);
    text += '\t';
    append_field(text, row.unit);
    text += '\n';
  }
  return text;
}

std::string quoted_identifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

Store Store::open(const std::string& path, const std::vector<PlannedColumn>& columns, bool with_seed,
                  Journal journal) {
  Store store(open_file(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
  store.columns_ = columns;
  store.with_seed_ = with_seed;
  // WAL: readers never block the one writer; NORMAL synchronisation keeps
  // every committed run when the process is killed.
  execute(store.db_, journal == Journal::wal ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                             : "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;");
  std::string runs = "CREATE TABLE IF NOT EXISTS runs (run INTEGER PRIMARY KEY";
  for (const PlannedColumn& column : columns)
    runs += ", " + quoted_identifier(column.name) + " " + type_name(column.type);
  if (with_seed) runs += ", seed INTEGER";
  runs += ", status TEXT NOT NULL, message TEXT NOT NULL, seconds REAL, host TEXT);";
  execute(store.db_, "BEGIN; CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL); " + runs +
                         " CREATE TABLE IF NOT EXISTS results (run INTEGER NOT NULL, model TEXT NOT NULL, "
                         "file TEXT NOT NULL, set_run INTEGER NOT NULL, row INTEGER NOT NULL, time REAL, "
                         "variable TEXT NOT NULL, value REAL, unit TEXT NOT NULL); COMMIT;");
  return store;
}

Store Store::open_existing(const std::string& path) {
  Store store(open_file(path, SQLITE_OPEN_READWRITE));
  return store;
}

Store::Store(Store&& other) noexcept
    : db_(other.db_), columns_(std::move(other.columns_)), with_seed_(other.with_seed_) {
  other.db_ = nullptr;
}

Store& Store::operator=(Store&& other) noexcept {
  if (this != &other) {
    sqlite3_close(db_);
    db_ = other.db_;
    columns_ = std::move(other.columns_);
    with_seed_ = other.with_seed_;
    other.db_ = nullptr;
  }
  return *this;
}

Store::~Store() { sqlite3_close(db_); }

std::map<std::string, std::string> Store::meta() const {
  std::map<std::string, std::string> entries;
  Statement statement(db_, "SELECT key, value FROM meta");
  while (statement.step()) entries[statement.column_text(0)] = statement.column_text(1);
  return entries;
}

void Store::set_meta(const std::map<std::string, std::string>& entries) {
  execute(db_, "BEGIN");
  try {
    Statement statement(db_, "INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)");
    for (const auto& [key, value] : entries) {
      statement.text(1, key);
      statement.text(2, value);
      statement.run_once();
    }
    execute(db_, "COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::set<int> Store::stored_runs() const {
  std::set<int> runs;
  Statement statement(db_, "SELECT run FROM runs");
  while (statement.step()) runs.insert(static_cast<int>(statement.column_integer(0)));
  return runs;
}

std::vector<std::string> Store::run_columns() const {
  std::vector<std::string> names;
  Statement statement(db_, "SELECT name FROM pragma_table_info('runs') ORDER BY cid");
  while (statement.step()) names.push_back(statement.column_text(0));
  return names;
}

void Store::store_run(const std::string& model, const RunRecord& run, std::string_view rows) {
  std::string columns = "run";
  std::string marks = "?";
  for (const PlannedColumn& column : columns_) {
    columns += ", " + quoted_identifier(column.name);
    marks += ", ?";
  }
  if (with_seed_) {
    columns += ", seed";
    marks += ", ?";
  }
  columns += ", status, message, seconds, host";
  marks += ", ?, ?, ?, ?";
  execute(db_, "BEGIN IMMEDIATE");
  try {
    Statement insert_run(db_, "INSERT INTO runs (" + columns + ") VALUES (" + marks + ")");
    int at = 1;
    insert_run.integer(at++, run.run);
    for (std::size_t c = 0; c < columns_.size(); ++c)
      bind_planned(insert_run, at++, columns_[c], c < run.values.size() ? run.values[c] : std::string());
    if (with_seed_) {
      if (run.seed)
        insert_run.integer(at++, *run.seed);
      else
        insert_run.null(at++);
    }
    insert_run.text(at++, run.ok ? "ok" : "failed");
    insert_run.text(at++, run.message);
    insert_run.real(at++, run.seconds);
    insert_run.text(at++, run.host);
    insert_run.run_once();

    Statement insert_row(db_, std::string("INSERT INTO results (") + results_columns +
                                  ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert_row.integer(1, run.run);
    insert_row.text_kept(2, model);
    std::size_t start = 0;
    while (start < rows.size()) {
      std::size_t end = rows.find('\n', start);
      if (end == std::string_view::npos) end = rows.size();
      const std::string_view line = rows.substr(start, end - start);
      start = end + 1;
      if (line.empty()) continue;
      std::string_view fields[7];
      if (split_fields(line, fields, 7) != 7)
        throw StoreError("a damaged result row: \"" + std::string(line) + "\"");
      insert_row.text_kept(3, fields[0]);
      insert_row.integer(4, integer_of(fields[1]));
      insert_row.integer(5, integer_of(fields[2]));
      bind_number(insert_row, 6, fields[3]);
      insert_row.text_kept(7, fields[4]);
      bind_number(insert_row, 8, fields[5]);
      insert_row.text_kept(9, fields[6]);
      insert_row.run_once();
    }
    execute(db_, "COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::vector<int> Store::merge(const std::string& other_path) {
  std::vector<int> added;
  {
    Statement attach(db_, "ATTACH DATABASE ? AS part");
    attach.text(1, other_path);
    attach.run_once();
  }
  try {
    std::vector<std::string> mine = run_columns();
    std::vector<std::string> theirs;
    {
      Statement statement(db_, "SELECT name FROM pragma_table_info('runs', 'part') ORDER BY cid");
      while (statement.step()) theirs.push_back(statement.column_text(0));
    }
    if (mine != theirs) throw StoreError(other_path + " has other columns in its runs table");
    std::string columns;
    for (const std::string& name : mine) columns += (columns.empty() ? "" : ", ") + quoted_identifier(name);
    execute(db_, "BEGIN IMMEDIATE");
    try {
      execute(db_,
              "CREATE TEMP TABLE fresh AS SELECT run FROM part.runs WHERE run NOT IN (SELECT run FROM main.runs);");
      {
        Statement statement(db_, "SELECT run FROM temp.fresh ORDER BY run");
        while (statement.step()) added.push_back(static_cast<int>(statement.column_integer(0)));
      }
      execute(db_, "INSERT INTO main.runs (" + columns + ") SELECT " + columns +
                       " FROM part.runs WHERE run IN (SELECT run FROM temp.fresh) ORDER BY run;");
      execute(db_, std::string("INSERT INTO main.results (") + results_columns + ") SELECT " + results_columns +
                       " FROM part.results WHERE run IN (SELECT run FROM temp.fresh) ORDER BY rowid;");
      execute(db_, "DROP TABLE temp.fresh; COMMIT;");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (...) {
    sqlite3_exec(db_, "DETACH DATABASE part", nullptr, nullptr, nullptr);
    throw;
  }
  execute(db_, "DETACH DATABASE part");
  return added;
}

}  // namespace tarvo::app::sweep
