// Experiment stores for the report's tests, written with SQLite as the
// engine and the methods write them: the small stores of tests/data/report
// (a sensitivity analysis and a calibration of the river model, their
// numbers chosen by hand) and, for the size of a page, a sweep of many runs.
#pragma once

#include <sqlite3.h>

#include <string>

#include <gtest/gtest.h>

#include "app/app_runner.h"

namespace tarvo::test {

inline void execute_sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int status = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error == nullptr ? "" : error;
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(status, SQLITE_OK) << message;
}

// dir/results.sqlite made from tests/data/report/<name>.sql.
inline void store_from_fixture(const WorkDir& dir, const std::string& name) {
  execute_sql(dir.file("results.sqlite"), file_text(std::string(TARVO_TEST_DATA) + "/report/" + name + ".sql"));
}

// A sweep of the river model of `runs` runs of two inputs and `outputs`
// outputs of `rows` rows each, every value a simple function of run, output
// and row.
inline void write_large_sweep(const WorkDir& dir, int runs, int outputs, int rows) {
  static const char* names[] = {"nitrogen", "phosphorus", "chlorophyll", "zooplankton", "fish",
                                "phyto_carbon", "zoo_carbon", "fish_carbon", "temperature", "radiation", "flow"};
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file("results.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_exec(db,
               "BEGIN; CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
               "INSERT INTO meta VALUES ('model', 'river'), ('method', 'sweep');"
               "CREATE TABLE runs (run INTEGER PRIMARY KEY, depth REAL, wt_mean REAL, status TEXT NOT NULL,"
               " message TEXT NOT NULL, seconds REAL, host TEXT);"
               "CREATE TABLE results (run INTEGER NOT NULL, model TEXT NOT NULL, file TEXT NOT NULL,"
               " set_run INTEGER NOT NULL, row INTEGER NOT NULL, time REAL, variable TEXT NOT NULL, value REAL,"
               " unit TEXT NOT NULL);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* run = nullptr;
  sqlite3_stmt* result = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO runs VALUES (?, ?, ?, 'ok', '', 0.01, 'node')", -1, &run, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO results VALUES (?, 'river', 'river_out.txt', 1, ?, ?, ?, ?, 'mg/l')", -1, &result,
                     nullptr);
  for (int r = 1; r <= runs; ++r) {
    sqlite3_bind_int(run, 1, r);
    sqlite3_bind_double(run, 2, 1 + (r % 97) / 97.0);
    sqlite3_bind_double(run, 3, 8 + (r % 89) / 11.0);
    sqlite3_step(run);
    sqlite3_reset(run);
    for (int o = 0; o < outputs; ++o)
      for (int row = 1; row <= rows; ++row) {
        sqlite3_bind_int(result, 1, r);
        sqlite3_bind_int(result, 2, row);
        sqlite3_bind_double(result, 3, 0.25 * (row - 1));
        sqlite3_bind_text(result, 4, names[o % 11], -1, SQLITE_STATIC);
        sqlite3_bind_double(result, 5, 1.0 / 3 * r + 0.7 * row + o);
        sqlite3_step(result);
        sqlite3_reset(result);
      }
  }
  sqlite3_finalize(run);
  sqlite3_finalize(result);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace tarvo::test
