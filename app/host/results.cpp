#include "app/host/results.h"

#include <algorithm>
#include <optional>

#include "app/host/text.h"

namespace tarvo::app {

namespace {

[[noreturn]] void fail(const std::string& path, std::size_t line_index, const std::string& reason) {
  throw ResultFileError(path + ":" + std::to_string(line_index + 1) + ": " + reason);
}

// The name of a header item: the text before its colon, in lower case, with
// blanks as underscores ("Number of data" and "Number_of_data" are one item).
std::string header_key(std::string_view line) {
  std::string key = lower(trim(line.substr(0, line.find(':'))));
  for (char& c : key)
    if (c == ' ') c = '_';
  return key;
}

std::string header_value(std::string_view line) {
  const auto colon = line.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(trim(line.substr(colon + 1)));
}

NumberRow number_row(const std::string& path, std::size_t line_index, const std::vector<std::string>& words) {
  NumberRow row;
  for (const std::string& word : words) {
    const auto value = parse_number(word);
    if (!value) fail(path, line_index, "not a number: \"" + word + "\"");
    row.text.push_back(word);
    row.value.push_back(*value);
  }
  return row;
}

NumberRow number_row(const std::string& path, std::size_t line_index, const std::vector<std::string_view>& words) {
  return number_row(path, line_index, std::vector<std::string>(words.begin(), words.end()));
}

bool is_run_header(std::string_view line) {
  const std::string start = lower(trim(line));
  return start.starts_with("simulation run number=") || start.starts_with("run number=");
}

// " Simulation run number=2:  dbh_max=1.20e+001" (forsucc, river) or
// "Run number=  2:  <17-character name> =1.2000e+001" (cerio).
RunSetRun parse_run_header(const std::string& path, std::size_t line_index, std::string_view line) {
  const auto equals = line.find('=');
  const auto colon = line.find(':', equals);
  if (colon == std::string_view::npos) fail(path, line_index, "run header without a colon");
  RunSetRun run;
  const auto number = parse_integer(line.substr(equals + 1, colon - equals - 1));
  if (!number) fail(path, line_index, "run header without a run number");
  run.number = *number;
  const std::string_view rest = line.substr(colon + 1);
  const auto last_equals = rest.rfind('=');
  if (last_equals == std::string_view::npos) fail(path, line_index, "run header without a parameter value");
  run.parameter = std::string(trim(rest.substr(0, last_equals)));
  run.value_text = std::string(trim(rest.substr(last_equals + 1)));
  const auto value = parse_number(run.value_text);
  if (!value) fail(path, line_index, "run header with a value that is not a number: \"" + run.value_text + "\"");
  run.value = *value;
  return run;
}

bool is_statistic_tag(std::string_view word) {
  return word == "max" || word == "min" || word == "avg" || word == "rms" || word == "end";
}

}  // namespace

std::string read_result_file(const std::string& path) {
  auto text = read_file(path);
  if (!text) throw ResultFileError(path + ": cannot be read");
  return std::move(*text);
}

RunSetFile parse_run_set(const std::string& path, const std::string& text) {
  RunSetFile file;
  file.path = path;
  const auto lines = split_lines(text);
  std::size_t i = 0;
  bool have_columns = false;
  for (; i < lines.size() && !have_columns; ++i) {
    const std::string_view line = lines[i];
    if (trim(line).empty()) continue;
    const std::string key = header_key(line);
    RunSetHeader& header = file.header;
    if (key.starts_with("number_of_runs")) {
      header.runs_text = header_value(line);
      header.runs = parse_integer(header.runs_text).value_or(0);
    } else if (key.starts_with("number_of_var") || key.starts_with("number_of_states")) {
      header.columns_text = header_value(line);
      header.columns = parse_integer(header.columns_text).value_or(0);
    } else if (key.starts_with("number_of_data")) {
      header.rows_text = header_value(line);
      header.rows = parse_integer(header.rows_text).value_or(0);
    } else if (key == "title") {
      header.title = header_value(line);
    } else if (key == "sub_title") {
      header.subtitle = header_value(line);
    } else if (key.starts_with("y_axis_title")) {
      header.y_axis_title = header_value(line);
      if (i + 1 == lines.size()) fail(path, i, "the header ends before its column titles");
      const auto words = split_words(lines[++i]);
      if (words.empty()) fail(path, i, "no column titles");
      header.first_title = std::string(words.front());
      header.column_titles.assign(words.begin() + 1, words.end());
      have_columns = true;
    } else {
      fail(path, i, "not a line of a run-set header");
    }
  }
  if (!have_columns) throw ResultFileError(path + ": no run-set header (Number_of_runs .. column titles)");
  file.statistics = lower(file.header.first_title) == "index";
  const std::size_t values = file.header.column_titles.size();

  for (; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (trim(line).empty()) continue;
    if (is_run_header(line)) {
      file.runs.push_back(parse_run_header(path, i, line));
      continue;
    }
    if (file.runs.empty()) fail(path, i, "numbers before the first run header");
    RunSetRun& run = file.runs.back();
    auto words = split_words(line);
    if (file.statistics) {
      if (!is_statistic_tag(words.front())) fail(path, i, "not a statistics line (max, min, avg, rms, end)");
      const std::string tag(words.front());
      words.erase(words.begin());
      if (words.size() != values)
        fail(path, i, "expected " + std::to_string(values) + " values, found " + std::to_string(words.size()));
      run.statistics[tag] = number_row(path, i, words);
    } else {
      if (words.size() != values + 1)
        fail(path, i, "expected the time and " + std::to_string(values) + " values, found " +
                          std::to_string(words.size()) + " numbers");
      run.rows.push_back(number_row(path, i, words));
    }
  }
  return file;
}

LandscapeFile parse_landscape(const std::string& path, const std::string& text) {
  LandscapeFile file;
  file.path = path;
  const auto lines = split_lines(text);
  auto last_word = [&](std::size_t index) -> std::string {
    const auto words = split_words(lines[index]);
    return words.empty() ? std::string() : std::string(words.back());
  };
  auto fixed_row = [&](std::size_t index) {
    const auto numbers = split_fixed_decimals(lines[index], 3);
    if (!numbers) fail(path, index, "not a line of numbers with three decimals");
    return number_row(path, index, *numbers);
  };
  std::size_t i = 0;
  bool have_rows = false;
  for (; i < lines.size() && !have_rows; ++i) {
    const std::string_view line = lines[i];
    if (starts_with_ignoring_case(line, "Number of states")) {
      const auto states = parse_integer(last_word(i));
      if (!states) fail(path, i, "no number of states");
      // A count of 0 or below writes no state columns, only the time and the total.
      file.states = std::max(0, *states);
      file.states_text = last_word(i);
    } else if (starts_with_ignoring_case(line, "Delta t")) {
      file.time_step = last_word(i);
    } else if (starts_with_ignoring_case(line, "Simulation time")) {
      file.end_time = last_word(i);
    } else if (starts_with_ignoring_case(line, "Initial condition")) {
      if (i + 1 == lines.size()) fail(path, i, "no initial condition");
      file.initial = fixed_row(++i);
    } else if (starts_with_ignoring_case(line, "Transition probabilities")) {
      for (int s = 0; s < file.states && i + 1 < lines.size(); ++s) file.probabilities.push_back(fixed_row(++i));
    } else if (starts_with_ignoring_case(line, "Time then states")) {
      have_rows = true;
    } else {
      fail(path, i, "not a line of the landscape model's header");
    }
  }
  if (!have_rows) throw ResultFileError(path + ": no header of the landscape model (Number of states .. Time then states)");
  for (; i < lines.size(); ++i) {
    if (trim(lines[i]).empty()) continue;
    NumberRow row = fixed_row(i);
    if (row.text.size() != static_cast<std::size_t>(file.states) + 2)
      fail(path, i, "expected the time, " + std::to_string(file.states) + " states and the total, found " +
                        std::to_string(row.text.size()) + " numbers");
    file.rows.push_back(std::move(row));
  }
  return file;
}

TracerFile parse_tracer(const std::string& path, const std::string& text) {
  TracerFile file;
  file.path = path;
  const auto lines = split_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trim(lines[i]);
    if (line.empty()) continue;
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos) fail(path, i, "not a tracer line");
    auto numbers = split_fixed_decimals(line.substr(blank), 2);
    if (!numbers || numbers->size() < 6) fail(path, i, "not a tracer line (year and at least six figures)");
    numbers->insert(numbers->begin(), std::string(line.substr(0, blank)));
    file.rows.push_back(number_row(path, i, *numbers));
  }
  return file;
}

StandReportFile parse_stand_reports(const std::string& path, const std::string& text) {
  StandReportFile file;
  file.path = path;
  const auto lines = split_lines(text);
  enum class Section { none, diameters, species, aggregates } section = Section::none;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (starts_with_ignoring_case(line, "Simulation year:")) {
      StandReport report;
      const auto year = parse_integer(header_value(line));
      if (!year) fail(path, i, "no year");
      report.year = *year;
      report.year_text = header_value(line);
      file.reports.push_back(std::move(report));
      section = Section::none;
      continue;
    }
    if (file.reports.empty()) fail(path, i, "a stand report begins with its year");
    StandReport& report = file.reports.back();
    if (trim(line).empty()) {
      section = Section::none;
    } else if (starts_with_ignoring_case(line, "Species Dbh Distribution")) {
      section = Section::diameters;
    } else if (starts_with_ignoring_case(line, "Spp.")) {
      section = Section::species;
    } else if (starts_with_ignoring_case(line, "Stand Aggregates")) {
      section = Section::aggregates;
    } else if (section == Section::diameters) {
      // A species code of four characters, blanks included, then ten classes.
      const std::string code(line.substr(0, 4));
      const auto numbers = split_fixed_decimals(line.substr(std::min<std::size_t>(4, line.size())), 2);
      if (!numbers || numbers->size() != 10) fail(path, i, "expected a code and ten diameter classes");
      if (code == "All ") {
        report.all_classes = number_row(path, i, *numbers);
      } else {
        report.species.push_back(code);
        report.diameter_classes.push_back(number_row(path, i, *numbers));
      }
    } else if (section == Section::species) {
      const auto words = split_words(line.substr(std::min<std::size_t>(4, line.size())));
      if (words.size() != 6) fail(path, i, "expected a code and six figures");
      report.species_table.push_back(number_row(path, i, words));
    } else if (section == Section::aggregates) {
      report.aggregates.emplace_back(trim(line));
      for (std::string_view word : split_words(line)) {
        // "(cm)," and "1/ha:" are words of the text; the numbers stand alone.
        if (word.find_first_of("0123456789") == std::string_view::npos && lower(word) != "nan" &&
            lower(word) != "-nan" && lower(word) != "inf" && lower(word) != "-inf")
          continue;
        if (const auto value = parse_number(word)) {
          report.aggregate_numbers.text.emplace_back(word);
          report.aggregate_numbers.value.push_back(*value);
        }
      }
    }
  }
  return file;
}

}  // namespace tarvo::app
