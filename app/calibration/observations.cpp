// Reading and checking observations.
#include "app/calibration/observations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "app/host/text.h"

namespace tarvo::app::calibration {

namespace {

// Messages are joined by newlines, with none after the last, so what() shows one fault per line.
std::string joined_messages(const std::vector<registry::Problem>& problems) {
  std::string text;
  for (const registry::Problem& problem : problems) text += (text.empty() ? "" : "\n") + problem.message();
  return text;
}

// The names are in lower case because read_header lowers each header field before looking it up
// here.
const std::vector<std::string>& known_columns() {
  static const std::vector<std::string> columns = {"variable", "time", "value", "weight", "sd", "file", "set_run"};
  return columns;
}

// Where each column of the header stands (-1: absent).
struct Header {
  std::map<std::string, int> place;
  int at(const std::string& column) const {
    const auto found = place.find(column);
    return found == place.end() ? -1 : found->second;
  }
};

// Collects the faults of one file, each tied to its line and column.
struct Faults {
  std::string path;
  std::vector<registry::Problem> problems;
  void add(int line, const std::string& column, const std::string& field, const std::string& reason) {
    registry::Problem problem;
    problem.file = path;
    problem.line = line;
    problem.entry = column;
    problem.field = field;
    problem.reason = reason;
    problems.push_back(std::move(problem));
  }
};

Header read_header(const std::vector<std::string>& fields, Faults& faults) {
  Header header;
  // Columns may come in any order and letter case. The loop goes on after a fault, so one pass
  // reports every bad header field.
  for (std::size_t c = 0; c < fields.size(); ++c) {
    const std::string name = lower(trim(fields[c]));
    const auto& known = known_columns();
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      faults.add(1, "", fields[c], "not a column of observations (variable, time, value, weight, sd, file, set_run)");
    } else if (header.place.count(name) != 0) {
      faults.add(1, "", fields[c], "column given twice");
    } else {
      // Unknown and repeated names are faults and are not stored, so for an accepted header the
      // size of place equals its number of fields. The field count check on each row relies on
      // that.
      header.place[name] = static_cast<int>(c);
    }
  }
  for (const char* needed : {"variable", "time", "value"})
    if (header.at(needed) < 0) faults.add(1, "", "", std::string("the header lacks the column ") + needed);
  return header;
}

// The field of column in a row, trimmed; empty when the column is absent.
std::string field_of(const std::vector<std::string>& fields, const Header& header, const std::string& column) {
  const int place = header.at(column);
  // An absent column and an empty field look the same to callers, which is how optional columns
  // fall back to their defaults.
  if (place < 0 || static_cast<std::size_t>(place) >= fields.size()) return {};
  return std::string(trim(fields[static_cast<std::size_t>(place)]));
}

// A finite number in a required field, or a fault.
std::optional<double> finite_number(const std::string& text, int line, const std::string& column, Faults& faults) {
  if (text.empty()) {
    faults.add(line, column, "", "missing");
    return std::nullopt;
  }
  const auto number = parse_number(text);
  if (!number) {
    faults.add(line, column, text, "not a number");
    return std::nullopt;
  }
  if (!std::isfinite(*number)) {
    faults.add(line, column, text, "not a finite number");
    return std::nullopt;
  }
  return number;
}

std::string did_you_mean(const std::vector<std::string>& names) {
  if (names.empty()) return "";
  std::string text = " (did you mean ";
  // The separator goes before each name but the first, and the last one gets "or": three names a,
  // b, c read "a, b or c".
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text + "?)";
}

// The variable, file and set_run of a row; false when any is refused.
bool read_place(const std::vector<std::string>& fields, const Header& header, int line, const ObservedModel& model,
                Observation& row, Faults& faults) {
  row.variable = field_of(fields, header, "variable");
  if (row.variable.empty()) {
    faults.add(line, "variable", "", "missing");
    return false;
  }
  // The file can be checked only once the variable is known to the model, so a refused variable
  // ends the row's place checks here.
  const std::vector<std::string> files = model.files_printing(row.variable);
  if (files.empty()) {
    faults.add(line, "variable", row.variable,
               "not a result column printed with a time" + did_you_mean(model.closest(row.variable)));
    return false;
  }
  row.file = field_of(fields, header, "file");
  if (row.file.empty()) {
    // Without a file the model's default, the first in its list, is stored. From here on row.file
    // is filled, and both read_time and the matching with simulated series depend on it.
    row.file = files.front();
  } else if (std::find(files.begin(), files.end(), row.file) == files.end()) {
    faults.add(line, "file", row.file, "does not print " + row.variable + " (" + files.front() + " does)");
    return false;
  }
  const std::string set_run = field_of(fields, header, "set_run");
  // An empty field keeps the default of Observation, run 1.
  if (!set_run.empty()) {
    const auto run = parse_integer(set_run);
    if (!run || *run < 1) {
      faults.add(line, "set_run", set_run, "expected a run of the run set, 1 or more");
      return false;
    }
    row.set_run = *run;
  }
  return true;
}

// The weight and sd of a row; false when either is refused.
bool read_spread(const std::vector<std::string>& fields, const Header& header, int line, Observation& row,
                 Faults& faults) {
  // Both fields are checked even if the first is refused, so a row with a bad weight and a bad sd
  // gets two faults. Empty fields leave weight at 1 and sd unset.
  bool good = true;
  const std::string weight = field_of(fields, header, "weight");
  if (!weight.empty()) {
    const auto number = parse_number(weight);
    // Zero is allowed for a weight but refused for an sd below, which has to be positive.
    if (!number || !std::isfinite(*number) || *number < 0) {
      faults.add(line, "weight", weight, "expected a number of 0 or more");
      good = false;
    } else {
      row.weight = *number;
    }
  }
  const std::string sd = field_of(fields, header, "sd");
  if (!sd.empty()) {
    const auto number = parse_number(sd);
    if (!number || !std::isfinite(*number) || *number <= 0) {
      faults.add(line, "sd", sd, "expected a number above 0");
      good = false;
    } else {
      row.sd = *number;
    }
  }
  return good;
}

bool read_time(const std::vector<std::string>& fields, const Header& header, int line, const ObservedModel& model,
               Observation& row, Faults& faults) {
  const std::string text = field_of(fields, header, "time");
  const auto time = finite_number(text, line, "time", faults);
  if (!time) return false;
  row.time = *time;
  // row.file must have been set by read_place. When the model cannot tell the printed times, the
  // check is left to Scoring::score, which compares with the times a run really printed. Both ends
  // of the window are allowed.
  if (const auto window = model.printed_times(row.file)) {
    if (row.time < window->first || row.time > window->second) {
      faults.add(line, "time", text,
                 "outside the times " + row.file + " prints (" + message_number(window->first) + " to " +
                     message_number(window->second) + ")");
      return false;
    }
  }
  return true;
}

}  // namespace

ObservationError::ObservationError(std::vector<registry::Problem> found)
    : std::runtime_error(joined_messages(found)), problems(std::move(found)) {}

std::string message_number(double value) {
  char text[40];
  // Nine digits keep messages short but may round: 1234567890 shows as 1.23456789e+09. Text that
  // must read back exactly needs another format.
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

bool Observations::every_row_has_sd() const {
  // This is also true when there are no rows; parse_observations throws rather than return an
  // empty set.
  return std::all_of(rows.begin(), rows.end(), [](const Observation& row) { return row.sd.has_value(); });
}

std::vector<std::string> Observations::variables() const {
  std::vector<std::string> names;
  // First appearance, not the alphabet, sets the order, and Scoring takes its metric and objective
  // columns from it. Reordering the rows of a file can therefore reorder those columns.
  for (const Observation& row : rows)
    if (std::find(names.begin(), names.end(), row.variable) == names.end()) names.push_back(row.variable);
  return names;
}

std::optional<std::vector<std::string>> csv_line_fields(std::string_view line) {
  // There is one field from the start, so an empty line gives one empty field and a trailing comma
  // adds another.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Inside quotes a doubled quote is one literal quote, and the extra step over i keeps its
      // second half from closing the field. The line a,"b,""c""" gives the fields a and b,"c".
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  if (quoted) return std::nullopt;
  return fields;
}

Observations parse_observations(const std::string& text, const std::string& path, const ObservedModel& model) {
  Faults faults{path, {}};
  Observations observations;
  observations.path = path;
  const std::vector<std::string_view> lines = split_lines(text);
  if (lines.empty()) {
    faults.add(0, "", "", "empty: expected a header variable,time,value");
    throw ObservationError(faults.problems);
  }
  const auto header_fields = csv_line_fields(lines[0]);
  if (!header_fields) faults.add(1, "", std::string(lines[0]), "a quote is not closed");
  const Header header = header_fields ? read_header(*header_fields, faults) : Header{};
  // Without a sound header the places of the columns are unknown, so header faults are thrown
  // before any row is read. Faults of rows are gathered to the end instead.
  if (!faults.problems.empty()) throw ObservationError(faults.problems);

  // (file, set_run, variable, time) -> the line that gave it first.
  std::map<std::tuple<std::string, int, std::string, double>, int> seen;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    if (trim(lines[i]).empty()) continue;
    const auto fields = csv_line_fields(lines[i]);
    if (!fields) {
      faults.add(line, "", std::string(lines[i]), "a quote is not closed");
      continue;
    }
    if (fields->size() != header.place.size()) {
      faults.add(line, "", std::string(lines[i]),
                 std::to_string(fields->size()) + " fields where the header has " + std::to_string(header.place.size()));
      continue;
    }
    Observation row;
    row.line = line;
    bool good = read_place(*fields, header, line, model, row, faults);
    // The call stands left of && so that it runs even after read_place failed and its faults are
    // reported too. In the next step the order is reversed: read_time needs the file read_place
    // chose and must not run without it.
    good = read_spread(*fields, header, line, row, faults) && good;
    good = good && read_time(*fields, header, line, model, row, faults);
    const auto value = finite_number(field_of(*fields, header, "value"), line, "value", faults);
    if (!good || !value) continue;
    row.value = *value;
    // The key uses the resolved file and run, so a row that names the default file and one that
    // leaves it empty collide. Times are compared as numbers: 1 and 1.0 are the same.
    const auto key = std::make_tuple(row.file, row.set_run, row.variable, row.time);
    if (const auto before = seen.find(key); before != seen.end()) {
      faults.add(line, "time", field_of(*fields, header, "time"),
                 row.variable + " at this time is already observed on line " + std::to_string(before->second));
      continue;
    }
    // Refused rows do not get here, so a later duplicate is reported against the line that was
    // accepted.
    seen[key] = line;
    observations.rows.push_back(std::move(row));
  }
  // This is reported only when nothing else is wrong; if every row was refused, their own faults
  // say more.
  if (faults.problems.empty() && observations.rows.empty()) faults.add(0, "", "", "holds no observations");
  if (!faults.problems.empty()) throw ObservationError(faults.problems);
  return observations;
}

Observations read_observations(const std::string& path, const ObservedModel& model) {
  const auto text = read_file(path);
  if (!text) {
    registry::Problem problem;
    problem.file = path;
    problem.reason = "cannot be read";
    // An unreadable file raises the same exception as a faulty one, so callers handle a single
    // type.
    throw ObservationError({problem});
  }
  return parse_observations(*text, path, model);
}

}  // namespace tarvo::app::calibration
