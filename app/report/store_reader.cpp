/*
 * Turns the SQLite store of an experiment into an in-memory summary that can be drawn. Reading
 * starts with the key-value table, then the runs, whose ok list decides which result rows count;
 * one pass over the results then fills accumulators per output, which are reduced to quantile
 * bands and per-run means. The sensitivity and calibration tables are optional and read last. SQL
 * goes through a small statement wrapper that turns SQLite errors into StoreError, and missing
 * numbers travel as NaN. The functions at the end work on data already read and need no open
 * store.
 */
#include "app/report/store_reader.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>

#include "app/host/text.h"

namespace tarvo::app::report {

namespace {

// Marks a missing number throughout: an SQL NULL, a row without a time, a run without finite
// values, a quantile of nothing. Comparisons with it are false, so code that looks for a minimum
// passes over it.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The store, opened read-only: the report never writes it.
class Database {
 public:
  explicit Database(const std::string& path) {
    // SQLite usually hands back a handle even when opening fails, and that handle carries the
    // error text. The text is copied before the close, since it belongs to the connection. The
    // close has to be done here because the destructor does not run for an object whose
    // constructor throws.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("cannot open " + path + ": " + why);
    }
    // If another connection holds a lock, for instance while runs are still being stored, SQLite
    // retries for up to 5000 ms before it reports busy, which step() would turn into a StoreError.
    sqlite3_busy_timeout(db_, 5000);
    path_ = path;
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database() { sqlite3_close(db_); }
  sqlite3* handle() const { return db_; }
  const std::string& path() const { return path_; }
  bool has_table(const std::string& name) const;

 private:
  sqlite3* db_ = nullptr;
  std::string path_;
};

// One prepared statement, finalized when it goes out of scope. It keeps a reference to the
// Database, so the Database must outlive it; declaring the Database first ensures that statements
// are gone before the connection closes. Parameters are numbered from 1 and bound before the first
// step(), while result columns are numbered from 0 and hold values only after step() has returned
// true.
class Query {
 public:
  Query(const Database& db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK)
      throw StoreError(db.path() + ": " + sqlite3_errmsg(db.handle()) + " (in: " + sql + ")");
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  ~Query() { sqlite3_finalize(statement_); }
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's string may die before the
  // statement runs.
  void bind(int i, const std::string& text) { sqlite3_bind_text(statement_, i, text.c_str(), -1, SQLITE_TRANSIENT); }
  void bind(int i, int value) { sqlite3_bind_int(statement_, i, value); }
  // True while there is a row to read, false at the end. Any other status throws, so a loop over
  // step() cannot take an error for the end of the data.
  bool step() {
    const int status = sqlite3_step(statement_);
    if (status == SQLITE_ROW) return true;
    if (status == SQLITE_DONE) return false;
    throw StoreError(db_.path() + ": " + sqlite3_errmsg(db_.handle()));
  }
  int columns() const { return sqlite3_column_count(statement_); }
  std::string name(int i) const { return sqlite3_column_name(statement_, i); }
  bool null(int i) const { return sqlite3_column_type(statement_, i) == SQLITE_NULL; }
  bool numeric(int i) const {
    const int type = sqlite3_column_type(statement_, i);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
  }
  // The NULL test comes first because SQLite itself would convert NULL to 0, which could not be
  // told from a measured zero.
  double number(int i) const { return null(i) ? nan : sqlite3_column_double(statement_, i); }
  int integer(int i) const { return sqlite3_column_int(statement_, i); }
  // The view points into SQLite's memory and lasts until the next step() or the end of the query,
  // so callers copy what they keep. The text is fetched before its length, as sqlite3_column_bytes
  // then counts the bytes of that same UTF-8 form. NULL gives an empty view.
  std::string_view text(int i) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, i));
    return bytes == nullptr ? std::string_view() : std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, i)));
  }

 private:
  const Database& db_;
  sqlite3_stmt* statement_ = nullptr;
};

bool Database::has_table(const std::string& name) const {
  // There is no filter on the type, so a view is found as well as a table; the results are read
  // through a view.
  Query query(*this, "SELECT 1 FROM sqlite_master WHERE name = ?");
  query.bind(1, name);
  return query.step();
}

std::map<std::string, std::string> read_meta(const Database& db) {
  std::map<std::string, std::string> meta;
  // A store without this table is accepted: the empty map leads callers to their defaults, such as
  // the method "sweep".
  if (!db.has_table("meta")) return meta;
  Query query(db, "SELECT key, value FROM meta");
  while (query.step()) meta[std::string(query.text(0))] = std::string(query.text(1));
  return meta;
}

// Columns of the runs table that are not a planned input.
bool bookkeeping_column(const std::string& name) {
  static const std::set<std::string> names = {"run", "seed", "status", "message", "seconds", "host", "batch"};
  return names.count(name) != 0;
}

// The runs: the tally, the failures grouped by message, and the ok runs with
// their planned inputs (those that hold numbers).
struct Runs {
  RunTally tally;
  std::vector<int> ok;                     // run numbers, ascending
  std::vector<std::string> names;
  std::map<int, std::vector<double>> inputs;  // run: one value per name
};

// Reads the runs table in one pass, with the columns found by name since the planned inputs differ
// between experiments. Only run and status are required; without message or host, failures share
// one empty message and the host list stays empty. The order by run is what makes the ok list
// ascending, on which read_outputs relies for its largest run number.
Runs read_runs(const Database& db) {
  Runs runs;
  if (!db.has_table("runs")) throw StoreError(db.path() + ": no table runs: not the store of an experiment");
  Query query(db, "SELECT * FROM runs ORDER BY run");
  int run_column = -1, status_column = -1, message_column = -1, host_column = -1;
  std::vector<int> input_columns;
  for (int i = 0; i < query.columns(); ++i) {
    const std::string name = query.name(i);
    if (name == "run") run_column = i;
    else if (name == "status") status_column = i;
    else if (name == "message") message_column = i;
    else if (name == "host") host_column = i;
    else if (!bookkeeping_column(name)) input_columns.push_back(i), runs.names.push_back(name);
  }
  if (run_column < 0 || status_column < 0) throw StoreError(db.path() + ": the table runs lacks run or status");
  std::vector<bool> numeric(input_columns.size(), true);
  std::map<std::string, FailureGroup> failures;
  std::set<std::string> hosts;
  while (query.step()) {
    const int run = query.integer(run_column);
    const std::string_view status = query.text(status_column);
    if (host_column >= 0 && !query.text(host_column).empty()) hosts.emplace(query.text(host_column));
    if (status == "failed") {
      ++runs.tally.failed;
      // Failures with the same text share a group. The count covers them all, while the run
      // numbers stop at ten, the lowest ones because rows come in run order.
      FailureGroup& group = failures[message_column < 0 ? std::string() : std::string(query.text(message_column))];
      ++group.count;
      if (group.runs.size() < 10) group.runs.push_back(run);
      continue;
    }
    if (status != "ok") {
      ++runs.tally.pending;
      continue;
    }
    ++runs.tally.ok;
    runs.ok.push_back(run);
    // The entry is created even when there are no input columns, so that a later lookup with at()
    // succeeds for each ok run.
    std::vector<double>& values = runs.inputs[run];
    for (std::size_t c = 0; c < input_columns.size(); ++c) {
      // One text value in an ok run disqualifies the whole column. A NULL does not; it becomes NaN
      // in a column that stays.
      if (!query.null(input_columns[c]) && !query.numeric(input_columns[c])) numeric[c] = false;
      values.push_back(query.number(input_columns[c]));
    }
  }
  // Inputs that hold text (a species code) cannot go on an axis.
  for (std::size_t c = input_columns.size(); c-- > 0;) {
    // Going from the last column to the first keeps the remaining indices valid: with columns 1
    // and 3 to drop, erasing 3 first leaves 1 where it was. Names and the values of each run are
    // erased at the same position to stay aligned.
    if (numeric[c]) continue;
    runs.names.erase(runs.names.begin() + static_cast<std::ptrdiff_t>(c));
    for (auto& [run, values] : runs.inputs) values.erase(values.begin() + static_cast<std::ptrdiff_t>(c));
  }
  for (auto& [message, group] : failures) {
    group.message = message;
    runs.tally.failures.push_back(group);
  }
  // The map delivered the groups in order of message, and the stable sort keeps that order among
  // equal counts, so the result is the same on each read.
  std::stable_sort(runs.tally.failures.begin(), runs.tally.failures.end(),
                   [](const FailureGroup& a, const FailureGroup& b) { return a.count > b.count; });
  runs.tally.hosts.assign(hosts.begin(), hosts.end());
  return runs;
}

// Evenly spread runs, at most `most` of them.
std::vector<int> sampled(const std::vector<int>& runs, std::size_t most) {
  if (runs.size() <= most) return runs;
  std::vector<int> picked;
  // Multiplying before dividing spreads the picks over the whole list: 10 runs with most = 4 give
  // positions 0, 2, 5 and 7. As there are more runs than picks, no position repeats, and the
  // result stays ascending.
  for (std::size_t i = 0; i < most; ++i) picked.push_back(runs[i * runs.size() / most]);
  return picked;
}

// The WHERE condition that keeps the chosen outputs, and its parameters.
std::string output_condition(const std::vector<std::string>& outputs, std::vector<std::string>& parameters) {
  if (outputs.empty()) return "";
  std::string condition = " AND (";
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    std::string name = outputs[i];
    condition += i == 0 ? "" : " OR ";
    if (name.ends_with("[*]")) {
      name.resize(name.size() - 3);
      // "height[*]" matches "height" itself and whatever starts with "height[": the parameters are
      // "height", "7" and "height[". The bracket keeps "height_max" out, and comparing a prefix
      // avoids LIKE, where an underscore in a name would match any character.
      condition += "variable = ? OR substr(variable, 1, ?) = ?";
      parameters.push_back(name);
      parameters.push_back(std::to_string(name.size() + 1));
      parameters.push_back(name + "[");
    } else {
      condition += "variable = ?";
      parameters.push_back(name);
    }
  }
  return condition + ")";
}

// What is gathered of one output while the results are read.
struct Gathered {
  OutputKey key;
  std::string unit;
  bool timed = false;
  std::vector<double> time;                 // by row
  std::vector<std::vector<float>> by_row;   // finite values of the ok runs
  std::vector<double> sum;                  // by dense run index
  std::vector<int> count;
};

Band band_of(Gathered& gathered, std::size_t most_rows) {
  Band band;
  band.key = gathered.key;
  band.unit = gathered.unit;
  const std::size_t rows = gathered.by_row.size();
  // The division rounds up so that the limit holds: 2500 rows with most_rows = 1000 give 3499 /
  // 1000 = 3, which keeps 834 rows. Rounding down would give 2 and keep 1250. The lower bound of 1
  // keeps the loop step valid when there are no rows; most_rows must not be zero.
  band.thinned_every = static_cast<int>(std::max<std::size_t>(1, (rows + most_rows - 1) / most_rows));
  for (std::size_t r = 0; r < rows; r += static_cast<std::size_t>(band.thinned_every)) {
    std::vector<float>& values = gathered.by_row[r];
    // Sorted in place, since quantile() expects ascending values; this is why the accumulator is
    // not const. Rows that are thinned out are never sorted.
    std::sort(values.begin(), values.end());
    // Rows can differ in how many runs gave a finite value, so the band reports the largest number
    // among the rows it keeps.
    band.runs = std::max(band.runs, static_cast<int>(values.size()));
    band.time.push_back(gathered.time[r]);
    band.q05.push_back(quantile(values, 0.05));
    band.q25.push_back(quantile(values, 0.25));
    band.q50.push_back(quantile(values, 0.50));
    band.q75.push_back(quantile(values, 0.75));
    band.q95.push_back(quantile(values, 0.95));
  }
  return band;
}

// Names in the order a reader counts: "class 2" before "class 10".
bool natural_less(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t end_a = i, end_b = j;
      while (end_a < a.size() && digit(a[end_a])) ++end_a;
      while (end_b < b.size() && digit(b[end_b])) ++end_b;
      const std::string_view number_a = a.substr(i, end_a - i), number_b = b.substr(j, end_b - j);
      // Numbers are compared without converting them, so a long one cannot overflow. Fewer digits
      // means smaller: in "class 2" and "class 10" the lengths are 1 and 2. At equal length the
      // order of the text is the order of the numbers. With leading zeros the length still
      // decides, so "2" comes before "02".
      if (number_a.size() != number_b.size()) return number_a.size() < number_b.size();
      if (number_a != number_b) return number_a < number_b;
      i = end_a;
      j = end_b;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // One name is used up here, and the one with less left comes first; equal names give false, as a
  // sort comparison must.
  return a.size() - i < b.size() - j;
}

// The outputs in the order of the page: the files with the fewest outputs
// first (a gap model's tracer, the stand's summary, before its tables by
// species and class), then by run-set run, then by name.
std::vector<OutputKey> page_order(const std::map<OutputKey, Gathered>& gathered) {
  // Counts distinct outputs, so the same variable in two run-set runs counts twice. The comparison
  // below reads these counts, which is why they are complete before the sort begins.
  std::map<std::string, int> outputs_of_file;
  std::vector<OutputKey> keys;
  for (const auto& [key, output] : gathered) {
    ++outputs_of_file[key.file];
    keys.push_back(key);
  }
  std::stable_sort(keys.begin(), keys.end(), [&](const OutputKey& a, const OutputKey& b) {
    if (a.file != b.file)
      return outputs_of_file[a.file] != outputs_of_file[b.file] ? outputs_of_file[a.file] < outputs_of_file[b.file]
                                                                  : a.file < b.file;
    if (a.set_run != b.set_run) return a.set_run < b.set_run;
    return natural_less(a.variable, b.variable);
  });
  return keys;
}

// Reads the results of the ok runs once, through the results view, into
// quantiles by row and a per-run statistic.
void read_outputs(const Database& db, const Runs& runs, const ReadLimits& limits, ExperimentData& data) {
  if (runs.ok.empty()) return;
  // Maps a run number to its position in the ok list, with -1 for the rest. Ok runs 2 and 5 give
  // six entries, with 0 at index 2 and 1 at index 5. The last ok run is the largest because the
  // list is ascending.
  std::vector<int> dense(static_cast<std::size_t>(runs.ok.back()) + 1, -1);
  for (std::size_t i = 0; i < runs.ok.size(); ++i) dense[static_cast<std::size_t>(runs.ok[i])] = static_cast<int>(i);
  std::vector<std::string> parameters;
  // Without a choice, the series over time; statistics and header numbers only when named.
  const std::string condition = limits.outputs.empty() ? " AND time IS NOT NULL" : output_condition(limits.outputs, parameters);
  Query query(db, "SELECT run, file, set_run, row, time, variable, value, unit FROM results WHERE row > 0" + condition);
  for (std::size_t i = 0; i < parameters.size(); ++i) query.bind(static_cast<int>(i) + 1, parameters[i]);
  std::map<OutputKey, Gathered> gathered;
  // A lookup beside the ordered map, so that the many rows of a known output need no new
  // OutputKey. The pointers stay valid while outputs are added, because a std::map does not move
  // its elements.
  std::unordered_map<std::string, Gathered*> by_text;
  std::string text;
  while (query.step()) {
    const int run = query.integer(0);
    // Rows of failed, pending or unknown runs are dropped here, before they can create an output
    // or enter a quantile.
    if (run < 0 || static_cast<std::size_t>(run) >= dense.size() || dense[static_cast<std::size_t>(run)] < 0) continue;
    // The lookup key is file, variable and run-set run in one reused string. The line breaks keep
    // the parts apart: without them "a" with "bc" would equal "ab" with "c".
    text.assign(query.text(1));
    text += '\n';
    text += query.text(5);
    text += '\n';
    text += std::to_string(query.integer(2));
    auto found = by_text.find(text);
    if (found == by_text.end()) {
      const OutputKey key{std::string(query.text(1)), query.integer(2), std::string(query.text(5))};
      Gathered& fresh = gathered[key];
      fresh.key = key;
      fresh.unit = std::string(query.text(7));
      fresh.sum.assign(runs.ok.size(), 0);
      fresh.count.assign(runs.ok.size(), 0);
      found = by_text.emplace(text, &fresh).first;
    }
    Gathered& output = *found->second;
    const double value = query.number(6);
    const std::size_t row = static_cast<std::size_t>(query.integer(3));
    if (!query.null(4)) {
      output.timed = true;
      // The number of rows is not known beforehand, so the arrays grow to the highest row met.
      // Rows that no run has filled keep a NaN time and an empty list. Subtracting 1 from row
      // below is valid because the query asks for row > 0.
      if (output.by_row.size() < row) {
        output.by_row.resize(row);
        output.time.resize(row, nan);
      }
      output.time[row - 1] = query.number(4);
      if (std::isfinite(value)) output.by_row[row - 1].push_back(static_cast<float>(value));
    }
    // Sums are kept for outputs with and without time. Non-finite values enter neither the sum nor
    // the count, so one bad row does not spoil the mean of its run.
    if (std::isfinite(value)) {
      const auto i = static_cast<std::size_t>(dense[static_cast<std::size_t>(run)]);
      output.sum[i] += value;
      ++output.count[i];
    }
  }
  // The same picked runs serve the inputs and the per-run statistics, so position k means the same
  // run in both and the two can be plotted against each other. The bands are not sampled; they use
  // all ok runs.
  const std::vector<int> picked = sampled(runs.ok, limits.sampled_runs);
  data.sample.runs = picked;
  data.sample.names = runs.names;
  data.sample.total_runs = static_cast<int>(runs.ok.size());
  data.sample.values.assign(runs.names.size(), {});
  for (int run : picked)
    for (std::size_t n = 0; n < runs.names.size(); ++n) data.sample.values[n].push_back(runs.inputs.at(run)[n]);
  for (const OutputKey& key : page_order(gathered)) {
    Gathered& output = gathered.at(key);
    if (output.timed) data.bands.push_back(band_of(output, limits.band_rows));
    PerRun per_run{key, output.unit, output.timed ? "mean over time" : "value", {}};
    for (int run : picked) {
      const auto i = static_cast<std::size_t>(dense[static_cast<std::size_t>(run)]);
      // A run without finite values gets NaN rather than being left out, which would shift the
      // runs after it. For an output with a single row the mean is that value.
      per_run.values.push_back(output.count[i] > 0 ? output.sum[i] / output.count[i] : nan);
    }
    data.per_run.push_back(std::move(per_run));
  }
}

std::vector<SensitivityRow> read_sensitivity(const Database& db) {
  std::vector<SensitivityRow> rows;
  if (!db.has_table("sensitivity")) return rows;
  // The order by round matters beyond this function: index_groups() lists rounds as it meets them,
  // so they come out ascending only if the rows arrive that way.
  Query query(db, "SELECT * FROM sensitivity ORDER BY round, output, statistic, parameter, index_name");
  std::map<std::string, int> at;
  for (int i = 0; i < query.columns(); ++i) at[query.name(i)] = i;
  for (const char* needed : {"round", "runs", "output", "statistic", "parameter", "index_name", "value", "low", "high"})
    if (at.count(needed) == 0) throw StoreError(db.path() + ": the table sensitivity has no column " + needed);
  while (query.step()) {
    SensitivityRow row;
    row.round = query.integer(at["round"]);
    row.runs = query.integer(at["runs"]);
    row.output = query.text(at["output"]);
    row.statistic = query.text(at["statistic"]);
    row.parameter = query.text(at["parameter"]);
    row.index_name = query.text(at["index_name"]);
    row.value = query.number(at["value"]);
    row.low = query.number(at["low"]);
    row.high = query.number(at["high"]);
    // The flag column is optional; without it the field stays empty.
    if (at.count("flag") != 0) row.flag = query.text(at["flag"]);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The run with the least objective (the first objective of several).
int least_objective_run(const Calibration& calibration) {
  if (calibration.objectives.empty()) return 0;
  const auto found = calibration.columns.find(calibration.objectives.front());
  if (found == calibration.columns.end()) return 0;
  int best = 0;
  // Starting from infinity with a strict comparison skips NaN objectives and keeps the first of
  // equal ones. If no objective is finite and none is below infinity, the result stays 0.
  double least = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < found->second.size(); ++i)
    if (found->second[i] < least) least = found->second[i], best = calibration.run[i];
  return best;
}

// Collects the simulated series to set against the observations. Both best_run and observations
// must be filled before the call. Matching is by variable name alone, so a variable printed in
// several files or run-set runs gives one series for each.
void read_best_series(const Database& db, Calibration& calibration) {
  std::set<std::string> observed;
  for (const Observation& observation : calibration.observations) observed.insert(observation.variable);
  Query query(db, "SELECT file, set_run, variable, time, value FROM results WHERE run = ? AND row > 0 AND time IS NOT NULL "
                  "ORDER BY file, set_run, variable, row");
  query.bind(1, calibration.best_run);
  while (query.step()) {
    const std::string variable(query.text(2));
    if (observed.count(variable) == 0) continue;
    // The first row of a series creates its pair of lists. Time and value are appended together,
    // so the lists have equal length, with NaN where the value is NULL.
    auto& [times, values] = calibration.best[{std::string(query.text(0)), query.integer(1), variable}];
    times.push_back(query.number(3));
    values.push_back(query.number(4));
  }
}

// Gives nothing when the store has no calibration table. Otherwise the roles of the columns are
// settled first, from meta or from the column names, then the rows are read, then the best run and
// the observations, and last the series that depend on those two.
std::optional<Calibration> read_calibration(const Database& db, const std::map<std::string, std::string>& meta) {
  if (!db.has_table("calibration")) return std::nullopt;
  Calibration calibration;
  auto listed = [&](const char* key) {
    const auto found = meta.find(key);
    return found == meta.end() ? std::vector<std::string>() : comma_items(found->second);
  };
  calibration.parameters = listed("calibration_parameters");
  calibration.metrics = listed("calibration_metrics");
  calibration.objectives = listed("calibration_objectives");
  Query query(db, "SELECT * FROM calibration ORDER BY generation, run");
  std::map<std::string, int> at;
  for (int i = 0; i < query.columns(); ++i) at[query.name(i)] = i;
  if (at.count("generation") == 0 || at.count("run") == 0)
    throw StoreError(db.path() + ": the table calibration has no column generation or run");
  // Where meta does not list them, the columns tell: objective columns by name, the rest parameters.
  if (calibration.objectives.empty())
    for (const auto& [name, i] : at)
      if (name == "objective" || name.starts_with("objective_")) calibration.objectives.push_back(name);
  // This guess runs after the objectives are known, because it takes what is left: columns that
  // are neither listed elsewhere, nor bookkeeping, nor named with the prefix "kge".
  if (calibration.parameters.empty())
    for (int i = 0; i < query.columns(); ++i) {
      const std::string name = query.name(i);
      const bool listed_elsewhere = std::find(calibration.objectives.begin(), calibration.objectives.end(), name) !=
                                        calibration.objectives.end() ||
                                    std::find(calibration.metrics.begin(), calibration.metrics.end(), name) !=
                                        calibration.metrics.end();
      const bool bookkeeping = name == "generation" || name == "island" || name == "run";
      if (!bookkeeping && !listed_elsewhere && !name.starts_with("kge")) calibration.parameters.push_back(name);
    }
  // Checking all wanted names before reading also protects the loop below: at[name] would
  // otherwise add a missing name with index 0 and silently read the first column.
  std::vector<std::string> wanted = calibration.parameters;
  wanted.insert(wanted.end(), calibration.metrics.begin(), calibration.metrics.end());
  wanted.insert(wanted.end(), calibration.objectives.begin(), calibration.objectives.end());
  for (const std::string& name : wanted)
    if (at.count(name) == 0) throw StoreError(db.path() + ": the table calibration has no column " + name);
  while (query.step()) {
    calibration.generation.push_back(query.integer(at["generation"]));
    calibration.run.push_back(query.integer(at["run"]));
    for (const std::string& name : wanted) calibration.columns[name].push_back(query.number(at[name]));
  }
  const auto best = meta.find("calibration_best_run");
  // The run recorded in meta takes precedence. If it is absent or does not parse as an integer,
  // the least objective decides.
  calibration.best_run = best == meta.end() ? least_objective_run(calibration)
                                            : parse_integer(trim(best->second)).value_or(least_objective_run(calibration));
  if (db.has_table("calibration_observations")) {
    // An observation with a NULL set_run is taken as belonging to run-set run 1, the default of
    // the struct.
    Query observations(db, "SELECT variable, time, value, file, set_run FROM calibration_observations ORDER BY variable, time");
    while (observations.step())
      calibration.observations.push_back({std::string(observations.text(0)), std::string(observations.text(3)),
                                          observations.null(4) ? 1 : observations.integer(4), observations.number(1),
                                          observations.number(2)});
  }
  read_best_series(db, calibration);
  return calibration;
}

}  // namespace

std::string store_path(const std::string& dir) { return join_path(dir, "results.sqlite"); }

// A cheap look at a folder that does not throw StoreError: a store that cannot be opened or
// queried gives nothing, just like a missing one. An empty method counts as none named.
std::optional<std::string> experiment_method(const std::string& dir) {
  if (!file_exists(store_path(dir))) return std::nullopt;
  try {
    const Database db(store_path(dir));
    const auto meta = read_meta(db);
    const auto method = meta.find("method");
    return method == meta.end() || method->second.empty() ? std::string("sweep") : method->second;
  } catch (const StoreError&) {
    return std::nullopt;
  }
}

// Reads the whole summary over one connection, which closes on return; the result holds copies and
// no link to the store. The runs come before the results because their ok list filters the result
// rows. Without a results table or view, the sample, bands and per-run statistics stay empty.
ExperimentData read_experiment(const std::string& dir, const ReadLimits& limits) {
  const std::string path = store_path(dir);
  if (!file_exists(path)) throw StoreError(dir + " holds no results.sqlite: not the folder of an experiment");
  const Database db(path);
  ExperimentData data;
  data.dir = dir;
  data.meta = read_meta(db);
  data.method = data.meta.count("method") != 0 ? data.meta["method"] : "sweep";
  data.model = data.meta["model"];
  const Runs runs = read_runs(db);
  data.tally = runs.tally;
  if (db.has_table("results")) read_outputs(db, runs, limits, data);
  data.sensitivity = read_sensitivity(db);
  data.calibration = read_calibration(db, data.meta);
  return data;
}

// The groups hold pointers into rows, so the caller must keep that vector alive and unchanged
// while using them; a temporary must not be passed.
std::vector<IndexGroup> index_groups(const std::vector<SensitivityRow>& rows) {
  std::vector<IndexGroup> groups;
  for (const SensitivityRow& row : rows) {
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const IndexGroup& g) { return g.output == row.output && g.statistic == row.statistic; });
    if (group == groups.end()) group = groups.insert(groups.end(), IndexGroup{row.output, row.statistic, {}, {}, {}, {}, {}});
    auto add = [](std::vector<std::string>& list, const std::string& item) {
      if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    };
    add(group->parameters, row.parameter);
    add(group->indices, row.index_name);
    // Rounds and runs grow together and share positions. The number of runs is taken from the
    // first row that names the round in this group.
    if (std::find(group->rounds.begin(), group->rounds.end(), row.round) == group->rounds.end()) {
      group->rounds.push_back(row.round);
      group->runs.push_back(row.runs);
    }
    // If two rows share index, parameter and round, the later one replaces the earlier.
    group->rows[row.index_name][row.parameter][row.round] = &row;
  }
  return groups;
}

// Looks up level by level with find(), since operator[] would insert empty entries and is not
// available on a const map.
const SensitivityRow* IndexGroup::find(const std::string& index, const std::string& parameter, int round) const {
  const auto by_index = rows.find(index);
  if (by_index == rows.end()) return nullptr;
  const auto by_parameter = by_index->second.find(parameter);
  if (by_parameter == by_index->second.end()) return nullptr;
  const auto found = by_parameter->second.find(round);
  return found == by_parameter->second.end() ? nullptr : found->second;
}

const SensitivityRow* IndexGroup::last(const std::string& index, const std::string& parameter) const {
  const auto by_index = rows.find(index);
  if (by_index == rows.end()) return nullptr;
  const auto by_parameter = by_index->second.find(parameter);
  // The innermost map is ordered by round, so its last element is the highest round for this index
  // and parameter, which may be lower than the last round of the group.
  return by_parameter == by_index->second.end() || by_parameter->second.empty() ? nullptr
                                                                                  : by_parameter->second.rbegin()->second;
}

double quantile(const std::vector<float>& sorted, double q) {
  if (sorted.empty()) return nan;
  // The position among n values is q * (n - 1). For 1, 2, 3, 4 and q = 0.25 it is 0.75, so the
  // result is 1 * 0.25 + 2 * 0.75 = 1.75.
  const double at = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(at));
  // At q = 1 the lower position is already the last value, and the clamp keeps the upper one
  // inside the vector.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double fraction = at - static_cast<double>(below);
  return static_cast<double>(sorted[below]) * (1 - fraction) + static_cast<double>(sorted[above]) * fraction;
}

std::vector<std::size_t> pareto_front(const std::vector<std::vector<double>>& objectives) {
  std::vector<std::size_t> front;
  // One point dominates another if it is nowhere larger and somewhere smaller. Equal points do not
  // dominate each other, so duplicates on the front are all kept. The points need the same number
  // of objectives.
  auto dominates = [](const std::vector<double>& a, const std::vector<double>& b) {
    bool better = false;
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (a[k] > b[k]) return false;
      better = better || a[k] < b[k];
    }
    return better;
  };
  // A point with a NaN or an infinity neither belongs to the front nor hides a point from it.
  auto finite = [](const std::vector<double>& point) {
    return std::all_of(point.begin(), point.end(), [](double v) { return std::isfinite(v); });
  };
  for (std::size_t i = 0; i < objectives.size(); ++i) {
    if (!finite(objectives[i])) continue;
    bool dominated = false;
    // Compares against the other points until one dominates, so the time grows with the square of
    // their number. For (1,3), (2,2) and (3,3) the last is dominated and the result is 0 and 1, in
    // input order.
    for (std::size_t j = 0; j < objectives.size() && !dominated; ++j)
      dominated = j != i && finite(objectives[j]) && dominates(objectives[j], objectives[i]);
    if (!dominated) front.push_back(i);
  }
  return front;
}

}  // namespace tarvo::app::report
