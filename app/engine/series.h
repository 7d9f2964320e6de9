// A run's results as series: every result column of each file and run-set
// run, its printed values in row order with the times they were printed at,
// and the numbers of the files' headers apart. A run's own process turns its
// result files into this form and hands it over as text; the storing process
// only copies the text into the store.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/host/catalogue.h"

namespace tarvo::app::engine {

// Which result columns are kept: every one, or the names given ("height",
// "stage_n[2]", "stage_n[*]" for every index); with summary, four numbers
// of each series (minimum, maximum, mean, last) instead of its rows.
struct OutputFilter {
  std::vector<std::string> columns;
  bool summary = false;
  bool keeps(std::string_view variable) const;
};

// One number of a file's header (runs, columns, rows; a run's parameter value).
struct HeaderNumber {
  std::string file;
  int set_run = 0;
  std::string variable;
  std::string value;  // as the store writes numbers: shortest text, "null" for NaN
  std::string unit;
  int position = 0;   // order within the file's header numbers
};

// The values of one series from its first row on, consecutive rows.
struct SeriesPiece {
  std::string file;
  int set_run = 1;
  std::string variable;
  std::string unit;
  std::string parameter;        // the run set's varied parameter (empty where there is none)
  std::string parameter_value;  // its value in this run-set run, as stored; empty where none
  int first_row = 1;
  int position = 0;             // the column's place in the rows of its file, for the tidy order
  std::vector<std::string> times;   // as stored (shortest text); empty where the rows have none
  std::vector<std::string> values;  // as stored; "null" for NaN, 9e999 for infinity
};

struct RunSeries {
  std::vector<HeaderNumber> headers;
  std::vector<SeriesPiece> pieces;
  std::string nonfinite;  // "file:variable first at TIME" of the first NaN or infinity, else empty
};

// The series of the result files of model in dir, filtered. Throws
// std::runtime_error naming the file and line of a file that cannot be read.
RunSeries run_series(const ModelInfo& model, const std::string& dir, const OutputFilter& filter);

// A printed number as the store keeps it: the shortest text that reads back
// as the same double, "null" for NaN, "9e999" / "-9e999" for infinities.
std::string stored_number(std::string_view printed);
std::string stored_text(double value);

// The hand-over text of a run's series.
std::string handover_text(const RunSeries& series);

// The pieces of a hand-over text, as views into it, ready to be stored.
struct HandedHeader {
  std::string_view file, variable, value, unit;
  int set_run = 0;
  int position = 0;
};
struct HandedPiece {
  std::string_view file, variable, unit, parameter, parameter_value;
  int set_run = 1;
  int first_row = 1;
  int position = 0;
  int time_width = 0;         // 0: no times
  std::string_view times;     // fixed-width fields
  std::string_view values;    // a JSON array
};
struct HandedOver {
  std::vector<HandedHeader> headers;
  std::vector<HandedPiece> pieces;
  std::string_view nonfinite;
};
// Throws std::runtime_error on a damaged text.
HandedOver parse_handover(std::string_view text);

// A JSON array of stored numbers; the times as fixed-width fields (the
// store's view reads the time of row k at k * width).
std::string json_array(const std::vector<std::string>& values);
std::string fixed_width(const std::vector<std::string>& values, int& width);

// The values of a JSON array of numbers as the store holds them (NaN for null).
std::vector<double> numbers_of_json(std::string_view json);
std::vector<double> numbers_of_fixed_width(std::string_view text, int width);

// The minimum, maximum and mean of the values that are numbers (NaN left
// out; null when none is) and the last value, as stored numbers.
std::vector<std::string> summary_of(const std::vector<std::string>& values);

}  // namespace tarvo::app::engine
