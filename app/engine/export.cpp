#include "app/engine/export.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "app/engine/plan.h"
#include "app/engine/store.h"
#include "app/host/text.h"

namespace tarvo::app::sweep {

namespace {

// The shortest text that reads back as the stored double: the number as the
// result file printed it, without the print layout's padding and exponent
// digits ("1.250e+001" is stored as 12.5 and written as 12.5).
std::string number_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

std::string cell_text(sqlite3_stmt* statement, int column, bool null_is_nan) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      return null_is_nan ? "NaN" : "";
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
      return number_text(sqlite3_column_double(statement, column));
    default: {
      const auto* text = sqlite3_column_text(statement, column);
      return csv_field(text == nullptr ? "" : reinterpret_cast<const char*>(text));
    }
  }
}

}  // namespace

void write_sweep_table(const std::string& path, std::FILE* out) {
  Store store = Store::open_existing(path);
  std::vector<std::string> run_columns = store.run_columns();
  if (run_columns.empty()) throw StoreError(path + " holds no table of runs: is it a sweep's results.sqlite?");
  const std::vector<std::string> result_columns = {"model", "file", "set_run", "row", "time",
                                                   "variable", "value", "unit"};
  std::string select = "SELECT runs.run";
  std::string header = "run";
  for (const std::string& name : result_columns) {
    select += ", results." + quoted_identifier(name);
    header += "," + name;
  }
  for (const std::string& name : run_columns) {
    if (name == "run") continue;
    select += ", runs." + quoted_identifier(name);
    header += "," + csv_field(name);
  }
  // results.run is there for a run with rows and NULL for a failed run.
  select += ", results.run FROM runs LEFT JOIN results ON results.run = runs.run ORDER BY runs.run, results.rowid";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(store.handle(), select.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(store.handle()));
  std::fprintf(out, "%s\r\n", header.c_str());
  const int columns = sqlite3_column_count(statement);
  const int value_column = 7;  // run, model, file, set_run, row, time, variable, value
  int code;
  std::string line;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    const bool has_rows = sqlite3_column_type(statement, columns - 1) != SQLITE_NULL;
    line.clear();
    for (int c = 0; c < columns - 1; ++c) {
      if (c > 0) line += ',';
      line += cell_text(statement, c, has_rows && c == value_column);
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
  const bool failed = code != SQLITE_DONE;
  const std::string message = sqlite3_errmsg(store.handle());
  sqlite3_finalize(statement);
  if (failed) throw StoreError("SQLite: " + message);
}

namespace {

std::vector<std::string> table_names(sqlite3* handle) {
  std::vector<std::string> names;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY name", -1,
                         &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW)
      names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  }
  sqlite3_finalize(statement);
  return names;
}

}  // namespace

void write_store_table(const std::string& path, const std::string& table, std::FILE* out) {
  Store store = Store::open_existing(path);
  const std::vector<std::string> names = table_names(store.handle());
  if (std::find(names.begin(), names.end(), table) == names.end()) {
    std::string listed;
    for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
    throw StoreError(path + " has no table " + table + " (it has " + listed + ")");
  }
  const std::string select = "SELECT * FROM " + quoted_identifier(table) + " ORDER BY rowid";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(store.handle(), select.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(store.handle()));
  const int columns = sqlite3_column_count(statement);
  std::string line;
  for (int c = 0; c < columns; ++c) line += (c > 0 ? "," : "") + csv_field(sqlite3_column_name(statement, c));
  line += "\r\n";
  std::fwrite(line.data(), 1, line.size(), out);
  int code;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    line.clear();
    for (int c = 0; c < columns; ++c) {
      if (c > 0) line += ',';
      line += cell_text(statement, c, false);
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
  const bool failed = code != SQLITE_DONE;
  const std::string message = sqlite3_errmsg(store.handle());
  sqlite3_finalize(statement);
  if (failed) throw StoreError("SQLite: " + message);
}

}  // namespace tarvo::app::sweep
