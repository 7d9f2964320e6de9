/*
 * Reads a run's result files into pieces of series whose numbers are already in the text form to
 * be stored, and converts such lists to and from JSON, fixed-width and hand-over text. run_series
 * gives each file its own collector; the collectors append to one shared RunSeries and fix column
 * positions once their file is read, and summarising, if asked for, follows after the last file.
 * handover_text writes the result as tagged, tab-separated lines that parse_handover recognises by
 * tag and field count, so the two must change together. NaN travels as null and the infinities as
 * 9e999 and -9e999, which the number readers here turn back.
 */
#include "app/engine/series.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <list>
#include <map>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "app/host/text.h"
#include "app/registry/registry.h"

namespace tarvo::app::engine {

namespace reg = tarvo::app::registry;

// An empty list keeps every column. Otherwise a name matches exactly, or as a whole family:
// "leaf[*]" keeps "leaf[2]" but not plain "leaf".
bool OutputFilter::keeps(std::string_view variable) const {
  if (columns.empty()) return true;
  const auto bracket = variable.find('[');
  const std::string_view family = variable.substr(0, bracket);
  for (const std::string& name : columns) {
    if (name == variable) return true;
    // The 3 is the length of "[*]". Comparing sizes first makes starts_with an exact match of the
    // family, so that "leafy[*]" does not keep "leaf[2]".
    if (bracket != std::string_view::npos && name.size() == family.size() + 3 && name.starts_with(family) &&
        name.ends_with("[*]"))
      return true;
  }
  return false;
}

namespace {

double value_of(std::string_view printed) {
  // Most printed numbers read at once; the rest as strtod reads them.
  const std::string_view number = trim(printed);
  double quick = 0;
  const auto read = std::from_chars(number.data(), number.data() + number.size(), quick);
  // The quick reading counts only if it used up the whole text. A leading plus sign or a number
  // out of double's range fails here and falls through to strtod.
  if (read.ec == std::errc() && read.ptr == number.data() + number.size()) return quick;
  if (printed == "NaN" || printed == "nan" || printed == "-nan") return std::nan("");
  if (printed == "Inf" || printed == "inf") return HUGE_VAL;
  if (printed == "-Inf" || printed == "-inf") return -HUGE_VAL;
  const std::string text(trim(printed));
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Text with no number at its start becomes NaN rather than an error; where only the start is a
  // number, that part is taken.
  return end == text.c_str() ? std::nan("") : value;
}

}  // namespace

// Gives the shortest text that reads back as the same double, so "0.10" is stored as "0.1". JSON
// has no NaN or infinity: null stands for the first, and a number too large for a double for the
// second.
std::string stored_text(double value) {
  if (std::isnan(value)) return "null";
  if (std::isinf(value)) return value > 0 ? "9e999" : "-9e999";
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

namespace {

// The order of a file's columns in its rows: a column first met in a later
// row goes right after the column it follows there, so that every row's
// columns keep their order (a species that appears in a later report of the
// gap model sits among the others, not after them).
class ColumnOrder {
 public:
  // With rows A, C and then A, B, C, the B goes in after A and the order becomes A, B, C. A new
  // column that opens its row goes to the very front. The previous column must have been added
  // before, or at() throws.
  void add(const std::string& variable, const std::string* previous) {
    if (where_.count(variable) != 0) return;
    auto at = previous == nullptr ? order_.begin() : std::next(where_.at(*previous));
    where_[variable] = order_.insert(at, variable);
  }
  // Numbers are given out only when the order is complete, since each insertion shifts the columns
  // behind it.
  std::unordered_map<std::string, int> positions() const {
    std::unordered_map<std::string, int> positions;
    int next = 0;
    for (const std::string& variable : order_) positions[variable] = next++;
    return positions;
  }

 private:
  std::list<std::string> order_;
  // Iterators can be kept here because inserting into a std::list leaves those to other elements
  // valid.
  std::unordered_map<std::string, std::list<std::string>::iterator> where_;
};

// The pieces of one result file's rows, read as the file is: a series is
// cut into pieces where a row is missing. The rows are not kept (a long run
// set prints hundreds of thousands), only the pieces the filter keeps.
class PieceCollector {
 public:
  PieceCollector(const OutputFilter& filter, RunSeries& series) : filter_(filter), series_(series) {}

  void add(const reg::TidyRow& row) {
    if (row.row == 0) return add_header(row);
    // The place is noted before the filter is asked, so that dropped columns still help to order
    // the kept ones, and so that finish finds a position for every piece.
    note_place(row.set_run, row.row, row.variable);
    if (filter_.keeps(row.variable)) add_value(row);
  }

  // A value of a column not kept: only its place in the row counts.
  void note_place(int set_run, int row, const std::string& variable) {
    const bool same_row = seen_row_ && last_row_ == row && last_set_run_ == set_run;
    // The first column of a row has no predecessor; without this test it would be placed after the
    // last column of the row before.
    order_.add(variable, same_row ? &previous_ : nullptr);
    previous_ = variable;
    seen_row_ = true;
    last_row_ = row;
    last_set_run_ = set_run;
  }

  // Once the file is read: each piece's column position and run-set parameter.
  void finish() {
    const auto positions = order_.positions();
    // Starts at this file's first piece: earlier pieces belong to other files, whose column orders
    // are not known here.
    for (std::size_t i = first_piece_; i < series_.pieces.size(); ++i) {
      SeriesPiece& piece = series_.pieces[i];
      piece.position = positions.at(piece.variable);
      // Looked up only now, so it does not matter whether the parameter's header came before or
      // after the rows of its run set. A set without one keeps both fields empty.
      if (const auto parameter = parameters_.find(piece.set_run); parameter != parameters_.end())
        std::tie(piece.parameter, piece.parameter_value) = parameter->second;
    }
  }

 private:
  void add_header(const reg::TidyRow& row) {
    // A header ends the row being read, so the next value starts a row of its own.
    seen_row_ = false;
    if (row.variable == "parameter_value") parameters_[row.set_run] = {row.parameter, stored_number(row.value)};
    series_.headers.push_back({row.file, row.set_run, row.variable, stored_number(row.value), row.unit,
                               header_position_++});
  }

  // Extends the series' last piece only if this row is the next one expected. A piece with
  // first_row 1 and 3 values expects row 4; if row 5 comes instead, a new piece starts with
  // first_row 5.
  void add_value(const reg::TidyRow& row) {
    auto found = open_.find(std::make_pair(row.set_run, row.variable));
    if (found == open_.end() ||
        series_.pieces[found->second].first_row + static_cast<int>(series_.pieces[found->second].values.size()) !=
            row.row) {
      series_.pieces.push_back({row.file, row.set_run, row.variable, row.unit, "", "", row.row, 0, {}, {}});
      // The new piece replaces the old one as the open one. An index is kept, not a pointer,
      // because the vector of pieces may move as it grows.
      found = open_.insert_or_assign(std::make_pair(row.set_run, row.variable), series_.pieces.size() - 1).first;
    }
    SeriesPiece& piece = series_.pieces[found->second];
    if (!row.time.empty()) piece.times.push_back(stored_time(row.time));
    const double value = value_of(row.value);
    piece.values.push_back(stored_text(value));
    // Only the first value that is not finite is reported, over all files of the run, as they
    // share the series.
    if (series_.nonfinite.empty() && !std::isfinite(value))
      series_.nonfinite = row.file + ":" + row.variable + " first at " +
                          (row.time.empty() ? "row " + std::to_string(row.row) : row.time);
  }

  // The time of a row as stored, worked out once for all its columns.
  const std::string& stored_time(const std::string& printed) {
    // The cache starts out empty, which cannot be mistaken for a time, as add_value asks only for
    // times that are not empty.
    if (printed != time_printed_) {
      time_printed_ = printed;
      time_stored_ = stored_number(printed);
    }
    return time_stored_;
  }

  const OutputFilter& filter_;
  RunSeries& series_;
  std::string time_printed_;
  std::string time_stored_;
  // Initialised from series_, so it must stay declared after it.
  std::size_t first_piece_ = series_.pieces.size();
  ColumnOrder order_;
  std::map<int, std::pair<std::string, std::string>> parameters_;  // set_run -> name, value
  std::map<std::pair<int, std::string>, std::size_t> open_;        // (set_run, variable) -> its last piece
  std::string previous_;  // the variable before, in the row being read
  bool seen_row_ = false;
  int last_row_ = 0;
  int last_set_run_ = 0;
  int header_position_ = 0;
};

// Each series' pieces become one piece of four numbers.
void summarise(RunSeries& series) {
  std::vector<SeriesPiece> whole;
  std::map<std::tuple<std::string, int, std::string>, std::size_t> at;
  for (SeriesPiece& piece : series.pieces) {
    // The key copies its strings, so it stays usable after the piece has been moved away.
    const auto key = std::make_tuple(piece.file, piece.set_run, piece.variable);
    const auto found = at.find(key);
    if (found == at.end()) {
      at[key] = whole.size();
      whole.push_back(std::move(piece));
    } else {
      std::vector<std::string>& values = whole[found->second].values;
      values.insert(values.end(), piece.values.begin(), piece.values.end());
    }
  }
  for (SeriesPiece& piece : whole) {
    piece.values = summary_of(piece.values);
    // Four numbers no longer correspond to rows, so times go and the first row is set to 1.
    piece.times.clear();
    piece.first_row = 1;
  }
  series.pieces = std::move(whole);
}

}  // namespace

std::string stored_number(std::string_view printed) { return stored_text(value_of(printed)); }

RunSeries run_series(const ModelInfo& model, const std::string& dir, const OutputFilter& filter) {
  RunSeries series;
  for (std::string_view file : model.results) {
    PieceCollector pieces(filter, series);
    // The columns not kept are read (a malformed number is found wherever
    // it is) but not turned into rows.
    const reg::TidyColumns chosen{
        [&filter](const std::string& variable) { return filter.keeps(variable); },
        [&pieces](int set_run, int row, const std::string& variable) { pieces.note_place(set_run, row, variable); }};
    reg::for_each_tidy_row(join_path(dir, file), [&pieces](const reg::TidyRow& row) { pieces.add(row); },
                           filter.columns.empty() ? nullptr : &chosen);
    // Has to come before summarise, which carries over the positions and parameters set here.
    pieces.finish();
  }
  if (filter.summary) summarise(series);
  return series;
}

// Returns lowest, highest, mean and last. NaN is left out of the first three, but the last is
// taken as it stands: 1, 4, null gives 1, 4, 2.5, null.
std::vector<std::string> summary_of(const std::vector<std::string>& values) {
  double low = HUGE_VAL, high = -HUGE_VAL, sum = 0;
  int counted = 0;
  for (const std::string& text : values) {
    // strtod turns 9e999 into infinity, so infinities do take part; both signs together make the
    // mean null.
    const double value = text == "null" ? std::nan("") : std::strtod(text.c_str(), nullptr);
    if (std::isnan(value)) continue;
    low = std::min(low, value);
    high = std::max(high, value);
    sum += value;
    ++counted;
  }
  if (counted == 0) return {"null", "null", "null", values.empty() ? "null" : values.back()};
  return {stored_text(low), stored_text(high), stored_text(sum / counted), values.back()};
}

// Values go in unquoted and unescaped, so they must already be JSON numbers or null, as
// stored_text makes them.
std::string json_array(const std::vector<std::string>& values) {
  std::string json = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) json += ',';
    json += values[i];
  }
  return json + "]";
}

// Pads on the right, so entry i starts at i * width: "0.5" and "10" give width 3 and "0.510 ". An
// empty list gives width 0 and empty text.
std::string fixed_width(const std::vector<std::string>& values, int& width) {
  std::size_t widest = 0;
  for (const std::string& value : values) widest = std::max(widest, value.size());
  width = static_cast<int>(widest);
  std::string text;
  text.reserve(widest * values.size());
  for (const std::string& value : values) text.append(value).append(widest - value.size(), ' ');
  return text;
}

namespace {

// One number as the store keeps it: "null" is NaN, "9e999" and "-9e999"
// are the infinities.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

double stored_value(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // The infinities are matched by hand because from_chars reports them as out of range and leaves
  // value alone, which would make them NaN. Unreadable text does stay NaN.
  if (text == "9e999") return HUGE_VAL;
  if (text == "-9e999") return -HUGE_VAL;
  double value = std::nan("");
  if (text != "null") std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

std::vector<double> numbers_of_json(std::string_view json) {
  std::vector<double> numbers;
  std::size_t at = json.find('[');
  if (at == std::string_view::npos) return numbers;
  ++at;
  const std::size_t close = json.rfind(']');
  // Without a closing bracket the list runs to the end of the text.
  const std::size_t end_of_list = close == std::string_view::npos || close < at ? json.size() : close;
  // An empty list has to be caught here, as the loop below would read it as one NaN.
  if (trim(json.substr(at, end_of_list - at)).empty()) return numbers;
  numbers.reserve(static_cast<std::size_t>(std::count(json.begin() + static_cast<std::ptrdiff_t>(at),
                                                      json.begin() + static_cast<std::ptrdiff_t>(end_of_list), ',')) +
                  1);
  // The bound is inclusive so that an empty entry after a last comma still counts: "[1,]" gives 1
  // and NaN.
  while (at <= end_of_list) {
    std::size_t end = at;
    while (end < end_of_list && json[end] != ',') ++end;
    numbers.push_back(stored_value(json.substr(at, end - at)));
    at = end + 1;
  }
  return numbers;
}

std::vector<double> numbers_of_fixed_width(std::string_view text, int width) {
  std::vector<double> numbers;
  if (width <= 0) return numbers;
  const auto step = static_cast<std::size_t>(width);
  numbers.reserve(text.size() / step);
  // A remainder shorter than one width is ignored.
  for (std::size_t at = 0; at + step <= text.size(); at += step) numbers.push_back(stored_value(text.substr(at, step)));
  return numbers;
}

namespace {

// Tabs and line ends cannot stand in a field of a hand-over line.
void append_field(std::string& line, std::string_view text) {
  // The tab goes before the field, after the line's tag, so an empty field still counts and the
  // number of fields stays fixed.
  line += '\t';
  for (char c : text) line += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
}

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

int integer_field(std::string_view text) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be a number that fits an int; an empty field is refused too.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size())
    throw std::runtime_error("a damaged hand-over of results: \"" + std::string(text) + "\"");
  return value;
}

}  // namespace

std::string handover_text(const RunSeries& series) {
  std::string text;
  for (const HeaderNumber& header : series.headers) {
    text += 'H';
    for (std::string_view field : {std::string_view(header.file), std::string_view(header.variable),
                                   std::string_view(header.value), std::string_view(header.unit)})
      append_field(text, field);
    append_field(text, std::to_string(header.set_run));
    append_field(text, std::to_string(header.position));
    text += '\n';
  }
  for (const SeriesPiece& piece : series.pieces) {
    text += 'S';
    for (std::string_view field : {std::string_view(piece.file), std::string_view(piece.variable),
                                   std::string_view(piece.unit), std::string_view(piece.parameter),
                                   std::string_view(piece.parameter_value)})
      append_field(text, field);
    int width = 0;
    const std::string times = fixed_width(piece.times, width);
    // The width goes ahead of the times because their text cannot be divided without it; it is 0
    // for a piece without times.
    for (int number : {piece.set_run, piece.first_row, piece.position, width}) append_field(text, std::to_string(number));
    append_field(text, times);
    append_field(text, json_array(piece.values));
    text += '\n';
  }
  if (!series.nonfinite.empty()) {
    text += 'N';
    append_field(text, series.nonfinite);
    text += '\n';
  }
  return text;
}

HandedOver parse_handover(std::string_view text) {
  HandedOver handed;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const std::vector<std::string_view> f = fields_of(line);
    // f[0] exists even for a line without tabs, since fields_of returns at least one field. The
    // counts include the tag: 7 is H and six fields, 12 is S and eleven.
    if (f[0] == "H" && f.size() == 7) {
      handed.headers.push_back({f[1], f[2], f[3], f[4], integer_field(f[5]), integer_field(f[6])});
    } else if (f[0] == "S" && f.size() == 12) {
      handed.pieces.push_back({f[1], f[2], f[3], f[4], f[5], integer_field(f[6]), integer_field(f[7]),
                               integer_field(f[8]), integer_field(f[9]), f[10], f[11]});
    } else if (f[0] == "N" && f.size() == 2) {
      handed.nonfinite = f[1];
    } else {
      // An unknown tag or a wrong count rejects the whole text, not just the line; the message
      // quotes at most 80 characters.
      throw std::runtime_error("a damaged hand-over of results: \"" + std::string(line.substr(0, 80)) + "\"");
    }
  }
  return handed;
}

}  // namespace tarvo::app::engine
