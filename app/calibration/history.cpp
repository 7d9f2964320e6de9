// Reading a calibration back from its store (read only: the engine writes it).
#include "app/calibration/history.h"

#include <sqlite3.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "app/calibration/calibration.h"
#include "app/host/text.h"

namespace tarvo::app::calibration {

namespace {

// Opens a calibration's SQLite store read only and rebuilds its rows as plain structures. The meta
// entries are read first, because the parameter, metric and objective names in them make up the
// query for the run rows. Those rows, sorted by generation, are then folded into one summary line
// per generation. A separate query lists the generations already written, which a resumed
// calibration uses to avoid writing them twice. Database and statement handles close themselves,
// and each statement is declared after its database so that it is finalized first.
struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, Closer>;
using Statement = std::unique_ptr<sqlite3_stmt, Closer>;

// A statement that does not compile, for example because the table is absent, is reported as a
// store without a calibration. SQLite leaves the statement null in that case, so there is nothing
// to finalize before the throw.
Statement prepare(sqlite3* db, const std::string& sql, const std::string& path) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    throw CalibrationError(path + " holds no calibration (" + sqlite3_errmsg(db) + ")");
  return Statement(statement);
}

// For "a,b" the second search finds no comma, so the end is clamped to 3, "b" is taken and start
// becomes 4, which ends the loop. Empty text gives no items, and a trailing comma adds no empty
// one.
std::vector<std::string> split_commas(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    items.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

// Column names come from the store's own entries, so they are quoted as SQL identifiers, with
// inner quotes doubled: a"b becomes "a""b".
std::string quoted(const std::string& column) {
  std::string text = "\"";
  for (const char c : column) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

// SQLite converts NULL to 0 when asked for a double, which would pass for a perfect objective; NaN
// keeps it apart.
double real_at(sqlite3_stmt* statement, int column) {
  return sqlite3_column_type(statement, column) == SQLITE_NULL ? std::nan("") : sqlite3_column_double(statement, column);
}

// A missing objective counts as 1e300, far above worst_objective (1e30), so such a run ranks
// behind even failed ones. Left as NaN, it would make every comparison of the sum false.
double rank_of(const HistoryRow& row) {
  double sum = 0;
  for (const double value : row.objectives) sum += std::isnan(value) ? 1e300 : value;
  return sum;
}

}  // namespace

// The pointer leads into rows, so it holds only while this History lives and its rows are not
// changed. Null when no row has the recorded number.
const HistoryRow* History::best() const {
  for (const HistoryRow& row : rows)
    if (row.run == best_run) return &row;
  return nullptr;
}

History read_history(const std::string& out_or_store) {
  const std::string path = directory_exists(out_or_store) ? join_path(out_or_store, "results.sqlite") : out_or_store;
  if (!file_exists(path)) throw CalibrationError(path + " does not exist: no calibration there");
  sqlite3* raw = nullptr;
  // A failed open can still hand back a handle, which has to be closed before the throw; closing a
  // null one does nothing.
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(raw);
    throw CalibrationError("cannot open " + path);
  }
  const Database db(raw);
  // Waits up to 5000 ms for a lock held by another connection, such as a calibration still
  // writing, before giving up.
  sqlite3_busy_timeout(db.get(), 5000);
  std::map<std::string, std::string> meta;
  {
    const Statement statement = prepare(db.get(), "SELECT key, value FROM meta", path);
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
      const auto* key = sqlite3_column_text(statement.get(), 0);
      const auto* value = sqlite3_column_text(statement.get(), 1);
      if (key != nullptr) meta[reinterpret_cast<const char*>(key)] = value ? reinterpret_cast<const char*>(value) : "";
    }
  }
  // A meta table alone does not make a calibration; this entry does, and the column list below is
  // built from it.
  if (meta.count("calibration_parameters") == 0) throw CalibrationError(path + " holds no calibration");
  History history;
  history.model = meta["model"];
  history.parameters = split_commas(meta["calibration_parameters"]);
  history.metrics = split_commas(meta["calibration_metrics"]);
  history.objectives = split_commas(meta["calibration_objectives"]);
  history.best_run = parse_integer(meta["calibration_best_run"]).value_or(0);
  history.islands = parse_integer(meta["calibration_islands"]).value_or(1);
  // The order of the groups here is the order in which the row loop reads them. With two
  // parameters, one metric and one objective, the values are columns 2 and 3, the metric 4 and the
  // objective 5.
  std::string columns = "generation, run";
  for (const auto* group : {&history.parameters, &history.metrics, &history.objectives})
    for (const std::string& column : *group) columns += ", " + quoted(column);
  // Sorting by generation keeps its rows adjacent across islands, which generation_lines relies
  // on.
  const Statement statement =
      prepare(db.get(), "SELECT " + columns + " FROM calibration ORDER BY generation, run", path);
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    HistoryRow row;
    row.generation = sqlite3_column_int(statement.get(), 0);
    row.run = sqlite3_column_int(statement.get(), 1);
    int column = 2;
    for (std::size_t i = 0; i < history.parameters.size(); ++i) row.values.push_back(real_at(statement.get(), column++));
    for (std::size_t i = 0; i < history.metrics.size(); ++i) row.metrics.push_back(real_at(statement.get(), column++));
    for (std::size_t i = 0; i < history.objectives.size(); ++i)
      row.objectives.push_back(real_at(statement.get(), column++));
    history.rows.push_back(std::move(row));
  }
  return history;
}

std::set<GenerationId> stored_generations(const std::string& store) {
  std::set<GenerationId> written;
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(store.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(raw);
    return written;
  }
  const Database db(raw);
  sqlite3_busy_timeout(db.get(), 5000);
  // A calibration of one island made before islands were numbered has no such column.
  for (const char* sql : {"SELECT DISTINCT generation, coalesce(island, 0) FROM calibration",
                          "SELECT DISTINCT generation, 0 FROM calibration"}) {
    sqlite3_stmt* raw_statement = nullptr;
    // Without an island column the first query fails to compile and the second takes island 0 for
    // every row. Without the table both fail and the set stays empty.
    if (sqlite3_prepare_v2(db.get(), sql, -1, &raw_statement, nullptr) != SQLITE_OK) continue;
    const Statement statement(raw_statement);
    // The id takes the island first, while the query selects the generation first, hence the
    // swapped columns.
    while (sqlite3_step(statement.get()) == SQLITE_ROW)
      written.insert({sqlite3_column_int(statement.get(), 1), sqlite3_column_int(statement.get(), 0)});
    break;
  }
  return written;  // empty where there is no table yet
}

// One pass over rows already grouped by generation. With sums 5 and 3 in generation 0 and 4 in
// generation 1, the second line has 4 as its best and 3 as the best so far. The lines point into
// history.rows, so the history must outlive them.
std::vector<GenerationLine> generation_lines(const History& history) {
  std::vector<GenerationLine> lines;
  const HistoryRow* so_far = nullptr;
  for (const HistoryRow& row : history.rows) {
    if (lines.empty() || lines.back().generation != row.generation) lines.push_back({row.generation, 0, nullptr, so_far});
    GenerationLine& line = lines.back();
    ++line.runs;
    // The strict comparison keeps the earlier row when two sums are equal.
    if (line.best == nullptr || rank_of(row) < rank_of(*line.best)) line.best = &row;
    if (so_far == nullptr || rank_of(row) < rank_of(*so_far)) so_far = &row;
    line.best_so_far = so_far;
  }
  return lines;
}

}  // namespace tarvo::app::calibration
