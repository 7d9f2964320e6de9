/*
 * Turns a results store into CSV on an open stream, one run at a time. For a sweep, the run
 * columns are looked up first, so the select list and the header grow together. One prepared
 * statement walks the runs, while others are rebound to each run for its headers and series, or
 * for its summaries. Series are stored as blocks of values per variable, so a run's lines are
 * collected with sort keys and put into result file order before they are written. The plain table
 * export copies rows as they come. Both exports open the store read-only and share the same cell
 * formatting.
 */
#include "app/engine/export.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "app/engine/series.h"
#include "app/engine/statement.h"
#include "app/engine/store.h"
#include "app/host/catalogue.h"
#include "app/host/text.h"

namespace tarvo::app::engine {

namespace {

// The shortest text that reads back as the stored double: the number as the
// result file printed it, without the print layout's padding and exponent
// digits ("1.250e+001" is stored as 12.5 and written as 12.5).
std::string number_text(double value) {
  // Spelled out here because to_chars would write "nan" and "inf" in lower case.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  char text[64];
  // Without a precision, to_chars gives the shortest text that reads back exactly. It writes no
  // terminating zero, so the string is built from the end pointer.
  const auto end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

// The choice follows the type of the value in this row, not the declared type of the column, so
// one column may mix numbers and text. NULL gives an empty cell. Numbers contain no comma or quote
// and go out bare; text goes through csv_field.
std::string cell_text(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      return "";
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

// SQLite's pointer lasts only until the statement steps or is reset, so the text is copied here.
// NULL becomes an empty string, which callers cannot tell from stored empty text.
std::string text_of(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

// One exported result line of a run, with the keys that put it in the order
// of the result files.
struct Line {
  // The four numbers are the sort keys, compared in this order. They are kept beside the finished
  // text so that sorting need not parse it again.
  int file = 0;
  int set_run = 0;
  int row = 0;
  int position = 0;
  std::string text;  // model, file, set_run, row, time, variable, value, unit
};

// The place of the file in the model's own list of results, so lines sort as the catalogue lists
// the files and not by name. Files not in the list, or all files when the model is unknown, share
// the key 99.
int file_index(const ModelInfo* model, const std::string& file) {
  if (model != nullptr)
    for (std::size_t i = 0; i < model->results.size(); ++i)
      if (model->results[i] == file) return static_cast<int>(i);
  return 99;
}

// The order here must match the fixed header in write_sweep_table, less its leading run column.
// time and value arrive as finished number text, or empty, and are not quoted.
std::string line_text(const std::string& model, const std::string& file, int set_run, int row,
                      const std::string& time, const std::string& variable, const std::string& value,
                      const std::string& unit) {
  return csv_field(model) + "," + csv_field(file) + "," + std::to_string(set_run) + "," + std::to_string(row) + "," +
         time + "," + csv_field(variable) + "," + value + "," + csv_field(unit);
}

// Header values belong to a whole set_run and not to a time step. They get row 0 and an empty
// time, and their NULL is written as NaN, unlike the empty cell cell_text gives.
void add_header_lines(Statement& headers, const std::string& model_name, const ModelInfo* model,
                      std::vector<Line>& lines) {
  while (headers.step()) {
    const std::string file = text_of(headers.raw(), 0);
    const int set_run = sqlite3_column_int(headers.raw(), 1);
    const std::string value = sqlite3_column_type(headers.raw(), 3) == SQLITE_NULL
                                  ? "NaN"
                                  : number_text(sqlite3_column_double(headers.raw(), 3));
    lines.push_back({file_index(model, file), set_run, 0, sqlite3_column_int(headers.raw(), 5),
                     line_text(model_name, file, set_run, 0, "", text_of(headers.raw(), 2), value, text_of(headers.raw(), 4))});
  }
}

// Each record holds a block of consecutive rows of one variable, which is unfolded into one line
// per value. With first_row 11 and three values, the lines get rows 11, 12 and 13, all with the
// same position.
void add_value_lines(Statement& values, const std::string& model_name, const ModelInfo* model,
                     std::vector<Line>& lines) {
  while (values.step()) {
    const std::string file = text_of(values.raw(), 0);
    const int set_run = sqlite3_column_int(values.raw(), 1);
    const int first_row = sqlite3_column_int(values.raw(), 4);
    const int position = sqlite3_column_int(values.raw(), 5);
    const std::string variable = text_of(values.raw(), 2);
    const std::string unit = text_of(values.raw(), 3);
    const std::vector<double> times = numbers_of_fixed_width(text_of(values.raw(), 7), sqlite3_column_int(values.raw(), 6));
    const std::vector<double> numbers = numbers_of_json(text_of(values.raw(), 8));
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      const int row = first_row + static_cast<int>(k);
      // Values decide how many lines there are; a value beyond the end of the times gets an empty
      // time cell.
      const std::string time = k < times.size() ? number_text(times[k]) : "";
      lines.push_back({file_index(model, file), set_run, row, position,
                       line_text(model_name, file, set_run, row, time, variable, number_text(numbers[k]), unit)});
    }
  }
}

// A store of summaries: one line per run and series, its four numbers and
// the run's columns; a failed run as one line with the series' columns empty.
void write_summary_table(sqlite3* db, const std::string& select_runs, const std::string& header, std::FILE* out) {
  Statement runs(db, select_runs);
  Statement summaries(db, "SELECT model, file, set_run, variable, unit, parameter, parameter_value, min, max, mean, last "
                      "FROM summary WHERE run = ? ORDER BY file, set_run, variable");
  std::fprintf(out, "%s\r\n", header.c_str());
  const int columns = sqlite3_column_count(runs.raw());
  std::string text;
  while (runs.step()) {
    const sqlite3_int64 run = sqlite3_column_int64(runs.raw(), 0);
    std::string run_cells;
    // Column 0 is the run number, which starts the line, so the joined cells begin at 1. Each
    // brings its own leading comma, and the whole string can be appended as it is. It is built
    // once and repeated on each line of the run.
    for (int c = 1; c < columns; ++c) run_cells += "," + cell_text(runs.raw(), c);
    text.clear();
    // A statement that has been stepped must be reset before SQLite accepts a new binding.
    summaries.reset();
    summaries.integer(1, run);
    while (summaries.step()) {
      text += std::to_string(run);
      for (int c = 0; c < 11; ++c) text += "," + cell_text(summaries.raw(), c);
      text += run_cells + "\r\n";
    }
    // A run without summaries still gets its line. The commas hold the places of the empty summary
    // columns, so the run's own cells stay under their headings.
    if (text.empty()) text = std::to_string(run) + ",,,,,,,,,,," + run_cells + "\r\n";
    std::fwrite(text.data(), 1, text.size(), out);
  }
}

}  // namespace

void write_sweep_table(const std::string& path, std::FILE* out) {
  Store store = Store::open_read_only(path);
  sqlite3* db = store.handle();
  const std::vector<std::string> run_columns = store.run_columns();
  if (run_columns.empty()) throw StoreError(path + " holds no table of runs: is it a sweep's results.sqlite?");
  const std::string model_name = store.meta()["model"];
  const ModelInfo* model = find_model(model_name);
  std::string select = "SELECT run";
  std::string header = "run,model,file,set_run,row,time,variable,value,unit";
  // Select list and header must skip the same names, because cells are matched to headings by
  // position alone. The run number is already first in both.
  for (const std::string& name : run_columns) {
    if (name == "run" || name == "batch" || name == "nonfinite") continue;
    select += ", " + quoted_identifier(name);
    header += "," + csv_field(name);
  }
  if (store.meta()["outputs"].starts_with("summary:")) {
    std::string summary_header = "run,model,file,set_run,variable,unit,parameter,parameter_value,min,max,mean,last";
    // Keeps only the tail of the header, the run's columns with their leading comma. A header
    // ending in "value,unit,status" leaves ",status" to follow "last".
    summary_header += header.substr(std::string("run,model,file,set_run,row,time,variable,value,unit").size());
    return write_summary_table(db, select + " FROM runs ORDER BY run", summary_header, out);
  }
  Statement runs(db, select + " FROM runs ORDER BY run");
  Statement headers(db, "SELECT file, set_run, variable, value, unit, position FROM file_headers WHERE run = ?");
  Statement values(db, "SELECT s.file, s.set_run, s.variable, s.unit, v.first_row, v.position, v.time_width, v.times, "
                   "v.\"values\" FROM series_values v JOIN series s ON s.series = v.series WHERE v.run = ?");
  std::fprintf(out, "%s\r\n", header.c_str());
  const int columns = sqlite3_column_count(runs.raw());
  std::vector<Line> lines;
  std::string text;
  while (runs.step()) {
    const sqlite3_int64 run = sqlite3_column_int64(runs.raw(), 0);
    std::string run_cells;
    for (int c = 1; c < columns; ++c) run_cells += "," + cell_text(runs.raw(), c);
    lines.clear();
    headers.reset();
    // Both inner statements are prepared once and bound again for each run, which spares parsing
    // the SQL for every run.
    headers.integer(1, run);
    add_header_lines(headers, model_name, model, lines);
    values.reset();
    values.integer(1, run);
    add_value_lines(values, model_name, model, lines);
    // Turns blocks per variable into lines per row: row 1 of every variable, then row 2, each in
    // column order. Header lines have row 0 and come before rows numbered from 1. The sort is
    // stable, so lines with equal keys stay as they were collected.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
      return std::tie(a.file, a.set_run, a.row, a.position) < std::tie(b.file, b.set_run, b.row, b.position);
    });
    text.clear();
    if (lines.empty()) text = std::to_string(run) + ",,,,,,,," + run_cells + "\r\n";
    for (const Line& line : lines) text += std::to_string(run) + "," + line.text + run_cells + "\r\n";
    // Written run by run, so memory holds the lines of one run and not of the whole sweep.
    std::fwrite(text.data(), 1, text.size(), out);
  }
}

namespace {

std::vector<std::string> table_names(sqlite3* db) {
  std::vector<std::string> names;
  Statement tables(db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY name");
  while (tables.step()) names.push_back(text_of(tables.raw(), 0));
  return names;
}

}  // namespace

void write_store_table(const std::string& path, const std::string& table, std::FILE* out) {
  Store store = Store::open_read_only(path);
  const std::vector<std::string> names = table_names(store.handle());
  // A table name cannot be a bound parameter and has to go into the SQL text. Checking it against
  // the store's own list first also lets the error name what is there.
  if (std::find(names.begin(), names.end(), table) == names.end()) {
    std::string listed;
    for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
    throw StoreError(path + " has no table " + table + " (it has " + listed + ")");
  }
  Statement rows(store.handle(), "SELECT * FROM " + quoted_identifier(table) + " ORDER BY rowid");
  const int columns = sqlite3_column_count(rows.raw());
  std::string line;
  // The headings come from the prepared statement and not from a row, so an empty table still
  // gives its header line.
  for (int c = 0; c < columns; ++c) line += (c > 0 ? "," : "") + csv_field(sqlite3_column_name(rows.raw(), c));
  line += "\r\n";
  std::fwrite(line.data(), 1, line.size(), out);
  while (rows.step()) {
    line.clear();
    for (int c = 0; c < columns; ++c) line += (c > 0 ? "," : "") + cell_text(rows.raw(), c);
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
}

}  // namespace tarvo::app::engine
