// The results of a sweep in an SQLite file: a table of runs (the planned
// values, status, message, time, host), a table of tidy result rows (the
// columns of `tarvo export` with the run first) and a table of facts about
// the sweep (model, version, plan, checksums of the base inputs, start).
// One process writes a file; each run is stored in one transaction, so a
// sweep killed at any moment leaves every stored run whole.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace tarvo::app::sweep {

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The column of a planned input in the runs table.
struct PlannedColumn {
  std::string name;                                 // the registry's name, quoted as an identifier
  enum class Type { real, integer, text } type = Type::real;
};

struct RunRecord {
  int run = 0;
  std::vector<std::string> values;  // one per planned column, as planned
  std::optional<int> seed;          // replicates of the gap model
  bool ok = false;
  std::string message;              // the model's error text of a failed run
  double seconds = 0;
  std::string host;
};

// One result row as a run's folder gives it (the tidy rows of its result files).
struct ResultRow {
  std::string file;
  int set_run = 1;
  int row = 0;
  std::string time;   // as printed; empty where the row has none
  std::string variable;
  std::string value;  // as printed; NaN, Inf, -Inf for non-finite values
  std::string unit;
};

// Result rows as lines of tab-separated fields, the form in which a run's
// child process hands them to the process that stores them.
std::string rows_text(const std::vector<ResultRow>& rows);

class Store {
 public:
  enum class Journal { wal, rollback };
  // Opens path, creating it with the tables for these columns when it does
  // not exist. A rollback journal suits a file on a shared file system.
  static Store open(const std::string& path, const std::vector<PlannedColumn>& columns, bool with_seed,
                    Journal journal);
  // Opens an existing file without changing it (for collecting and exporting).
  static Store open_existing(const std::string& path);

  Store(Store&&) noexcept;
  Store& operator=(Store&&) noexcept;
  ~Store();

  std::map<std::string, std::string> meta() const;
  void set_meta(const std::map<std::string, std::string>& entries);
  std::set<int> stored_runs() const;
  // Stores a run and its rows (as rows_text writes them) in one transaction;
  // a run already stored is refused (StoreError).
  void store_run(const std::string& model, const RunRecord& run, std::string_view rows);
  // Adds the runs of another store that this one lacks, each with its rows,
  // in one transaction. Returns the runs added.
  std::vector<int> merge(const std::string& other_path);
  // The column names of the runs table, in order.
  std::vector<std::string> run_columns() const;

  sqlite3* handle() const { return db_; }

 private:
  explicit Store(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
  std::vector<PlannedColumn> columns_;
  bool with_seed_ = false;
};

// An SQL identifier in double quotes.
std::string quoted_identifier(const std::string& name);

}  // namespace tarvo::app::sweep
