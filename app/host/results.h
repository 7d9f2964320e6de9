// Reading the result files of the five models back into tables, for the
// summaries and the plots. Every number keeps the text it was written with,
// so what the command shows is what the file holds, digit for digit.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::app {

// A result file that does not have the expected layout: file and line.
struct ResultFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One line of numbers.
struct NumberRow {
  std::vector<std::string> text;  // as written
  std::vector<double> value;
};

// Run-set files (forsucc, river, cerio): the header every such file begins with.
struct RunSetHeader {
  int runs = 0;       // "Number_of_runs"
  int columns = 0;    // announced number of columns after the time
  int rows = 0;       // "Number_of_data": rows per run
  std::string runs_text, columns_text, rows_text;  // the three counts as written
  std::string title;
  std::string subtitle;
  std::string y_axis_title;
  std::string first_title;                 // time column ("Time(d)") or "Index"
  std::vector<std::string> column_titles;  // one per column after the time
};

struct RunSetRun {
  int number = 0;
  std::string parameter;    // sensitivity parameter name
  std::string value_text;   // its value as written
  double value = 0;
  std::vector<NumberRow> rows;                     // time series (out file)
  std::map<std::string, NumberRow> statistics;     // "max", "min", "avg", "rms", "end" (dex file)
};

struct RunSetFile {
  std::string path;
  bool statistics = false;  // a *_dex.txt file
  RunSetHeader header;
  std::vector<RunSetRun> runs;
};

// The lines of a result file, one at a time: memory does not grow with the
// file. A line end may be "\n" or "\r\n"; a line longer than any model
// writes (a file that is not a result file) is a ResultFileError.
class ResultLines {
 public:
  // Opens path; throws ResultFileError when it is not a regular file that
  // can be read.
  explicit ResultLines(const std::string& path);
  // The lines of text already in memory, read as the file path's.
  ResultLines(const std::string& path, std::string_view text);
  ~ResultLines();
  ResultLines(const ResultLines&) = delete;
  ResultLines& operator=(const ResultLines&) = delete;

  // Moves to the next line; false at the end of the file.
  bool next();
  std::string_view line() const { return line_; }
  std::size_t index() const { return index_; }  // of the present line, from 0
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  std::string_view text_;  // what is left of an in-memory text
  std::string buffer_;     // of a file: the piece read last, from the present line on
  std::size_t start_ = 0;  // where the next line begins in buffer_
  bool at_end_ = false;    // the whole file has been read
  std::string_view line_;
  std::size_t index_ = static_cast<std::size_t>(-1);
};

// What a run-set file holds, handed over as it is read: the header, then for
// each run its header (rows and statistics empty) followed by its rows (an
// out file) or its statistics lines (a dex file: "max", "min", ...). Any
// callback may be empty.
struct RunSetVisitor {
  std::function<void(const RunSetHeader&, bool statistics)> header;
  std::function<void(const RunSetRun&)> run;
  std::function<void(const RunSetRun&, const NumberRow&)> row;
  std::function<void(const RunSetRun&, const std::string& tag, const NumberRow&)> statistic;
};

void read_run_set(ResultLines& lines, const RunSetVisitor& visitor);
RunSetFile parse_run_set(const std::string& path, const std::string& text);

// semi_out.txt.
struct LandscapeFile {
  std::string path;
  int states = 0;
  std::string time_step;   // decades, as written
  std::string end_time;    // decades, as written
  std::string states_text; // number of states, as written
  NumberRow initial;       // initial condition of every state
  std::vector<NumberRow> probabilities;  // one line per source state
  std::vector<NumberRow> rows;  // time, every state, total
};

// The header (everything but rows) once it is read, then each row.
void read_landscape(ResultLines& lines, const std::function<void(const LandscapeFile&)>& header,
                    const std::function<void(const NumberRow&)>& row);
LandscapeFile parse_landscape(const std::string& path, const std::string& text);

// m_tracer_out.txt: year, density, mean biomass, its s.d., basal area, leaf-area
// index, canopy height, then the basal area of every species.
struct TracerFile {
  std::string path;
  std::vector<NumberRow> rows;
};

void read_tracer(ResultLines& lines, const std::function<void(const NumberRow&)>& row);
TracerFile parse_tracer(const std::string& path, const std::string& text);

// One stand report of m_print_out.txt.
struct StandReport {
  int year = 0;
  std::string year_text;                         // as written
  std::vector<std::string> species;              // codes, as written (four characters)
  std::vector<NumberRow> diameter_classes;       // per species: trees per ha in 10 classes
  NumberRow all_classes;                         // all species
  std::vector<NumberRow> species_table;          // per species: density .. frequency
  std::vector<std::string> aggregates;           // the "Stand Aggregates" lines, as written
  NumberRow aggregate_numbers;                   // their numbers, in order
};

struct StandReportFile {
  std::string path;
  std::vector<StandReport> reports;
};

// Each stand report once it is complete.
void read_stand_reports(ResultLines& lines, const std::function<void(const StandReport&)>& report);
StandReportFile parse_stand_reports(const std::string& path, const std::string& text);

// The whole of a file (for the plots, which draw every row); throws
// ResultFileError when it is missing. The summaries and exports read files
// through ResultLines instead.
std::string read_result_file(const std::string& path);

}  // namespace tarvo::app
