// A prepared SQLite statement, finalised at the end of scope, for the
// store and its readers. Errors are StoreError.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "app/engine/store.h"

namespace tarvo::app::engine {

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

  void text(int at, std::string_view value) {
    sqlite3_bind_text(statement_, at, value.data() != nullptr ? value.data() : "", static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
  }
  // A text that stays unchanged until the statement has run.
  void text_kept(int at, std::string_view value) {
    sqlite3_bind_text(statement_, at, value.data() != nullptr ? value.data() : "", static_cast<int>(value.size()),
                      SQLITE_STATIC);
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
  // Makes it ready to run again (with other values bound).
  void reset() { sqlite3_reset(statement_); }
  std::string column_text(int at) {
    const auto* text = sqlite3_column_text(statement_, at);
    return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
  }
  std::string_view column_view(int at) {
    const auto* text = sqlite3_column_text(statement_, at);
    return text == nullptr ? std::string_view()
                           : std::string_view(reinterpret_cast<const char*>(text),
                                              static_cast<std::size_t>(sqlite3_column_bytes(statement_, at)));
  }
  long long column_integer(int at) { return sqlite3_column_int64(statement_, at); }
  bool column_null(int at) { return sqlite3_column_type(statement_, at) == SQLITE_NULL; }
  double column_real(int at) { return sqlite3_column_double(statement_, at); }
  sqlite3_stmt* raw() { return statement_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace tarvo::app::engine
