// What the tests of `tarvo sweep` share: reading the SQLite files it writes,
// starting it in the background, and the tidy rows of a results table.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_runner.h"

namespace tarvo::test {

// Whether a model's folder is in this build (TARVO_PARTS).
inline bool model_in_build(const char* folder) {
  const std::string parts = std::string(",") + TARVO_PARTS + ",";
  return parts.find(std::string(",") + folder + ",") != std::string::npos;
}

#define SKIP_WITHOUT_MODEL(folder) \
  if (!tarvo::test::model_in_build(folder)) GTEST_SKIP() << folder << " is not in this build"

// A double to the last bit.
inline std::string number_text(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Every row of a query, each value as text (NULL as "<null>").
inline std::vector<std::vector<std::string>> query(const std::string& path, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return rows;
  }
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        if (sqlite3_column_type(statement, c) == SQLITE_FLOAT) {
          row.push_back(number_text(sqlite3_column_double(statement, c)));
          continue;
        }
        const auto* text = sqlite3_column_text(statement, c);
        row.push_back(text == nullptr ? "<null>" : reinterpret_cast<const char*>(text));
      }
      rows.push_back(std::move(row));
    }
  } else {
    rows.push_back({std::string("SQL error: ") + sqlite3_errmsg(db)});
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

inline long long count_of_query(const std::string& path, const std::string& sql) {
  const auto rows = query(path, sql);
  return rows.empty() || rows[0].empty() ? -1 : std::atoll(rows[0][0].c_str());
}

#ifdef TARVO_APP_PATH
// Starts `tarvo args...` in dir without waiting, in a process group of its
// own (as a shell starts a command); its output goes nowhere.
inline pid_t start_tarvo(const std::vector<std::string>& args, const std::string& dir) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("TARVO_LIBRARY", TARVO_LIBRARY_PATH, 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(TARVO_APP_PATH));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(TARVO_APP_PATH, argv.data());
    ::_exit(127);
  }
  return child;
}
#endif

// Waits for a child; its exit status, or 128 + the signal that ended it.
inline int wait_for(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The rows of the results view of a run, without the run, sorted: model,
// file, set_run, row, time, variable, value, unit.
inline std::vector<std::vector<std::string>> stored_rows(const std::string& store, int run) {
  auto rows = query(store, "SELECT model, file, set_run, row, time, variable, value, unit FROM results "
                           "WHERE run = " + std::to_string(run));
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace tarvo::test
