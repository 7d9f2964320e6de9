/*
 * Parses the models' text result files into headers and rows of numbers, throwing ResultFileError
 * when a line breaks its layout. ResultLines supplies one line at a time, from a file read in
 * pieces or from text already in memory. The readers that take a ResultLines each handle one
 * layout and pass what they parse to callbacks, without collecting the rows; the parse_ functions
 * run the same readers over a string and gather the callbacks' values into one structure.
 * Callbacks run as lines are parsed, so a caller may already have received rows when a later line
 * throws.
 */
#include "app/host/results.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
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
  // Without a colon, find gives npos and the whole trimmed line becomes the key.
  std::string key = lower(trim(line.substr(0, line.find(':'))));
  for (char& c : key)
    if (c == ' ') c = '_';
  return key;
}

// Only the first colon separates, so "Title: a: b" has the value "a: b". A line without a colon
// has an empty value.
std::string header_value(std::string_view line) {
  const auto colon = line.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(trim(line.substr(colon + 1)));
}

// Keeps each number as written beside its parsed value; text and value have the same length and
// order. The first word that is not a number throws, so no partial row is returned.
template <typename Word>
NumberRow number_row(const std::string& path, std::size_t line_index, const std::vector<Word>& words) {
  NumberRow row;
  row.text.reserve(words.size());
  row.value.reserve(words.size());
  for (const Word& word : words) {
    const auto value = parse_number(word);
    if (!value) fail(path, line_index, "not a number: \"" + std::string(word) + "\"");
    row.text.emplace_back(word);
    row.value.push_back(*value);
  }
  return row;
}

// Whether text starts with prefix (written in lower case), whatever the case
// of text; only the prefix's length is looked at, since every row of a
// result file is asked.
bool starts_without_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  // std::tolower is undefined for negative values other than EOF, which a plain char above 127 may
  // become; hence the cast.
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

bool is_run_header(std::string_view line) {
  const std::string_view start = trim(line);
  return starts_without_case(start, "simulation run number=") || starts_without_case(start, "run number=");
}

// " Simulation run number=2:  dbh_max=1.20e+001" (forsucc, river) or
// "Run number=  2:  <17-character name> =1.2000e+001" (cerio).
RunSetRun parse_run_header(const std::string& path, std::size_t line_index, std::string_view line) {
  // Expects a line is_run_header accepted, so an '=' is present. The first example above gives
  // number 2, parameter "dbh_max", value_text "1.20e+001" and value 12.
  const auto equals = line.find('=');
  const auto colon = line.find(':', equals);
  if (colon == std::string_view::npos) fail(path, line_index, "run header without a colon");
  RunSetRun run;
  const auto number = parse_integer(line.substr(equals + 1, colon - equals - 1));
  if (!number) fail(path, line_index, "run header without a run number");
  run.number = *number;
  const std::string_view rest = line.substr(colon + 1);
  // The value follows the last '=', so a parameter name may contain one itself.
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

// No model writes a line near this long; a longer one is not a result file,
// and reading it whole would take memory without bound.
constexpr std::size_t longest_line = 1 << 20;

// Reads the run-set header up to its column titles into header.
void read_run_set_header(ResultLines& lines, RunSetHeader& header) {
  // The items may come in any order, but the y-axis title must be last, because the line right
  // after it is taken as the column titles. A count that does not parse becomes 0 while its text
  // is kept as written.
  const std::string& path = lines.path();
  while (lines.next()) {
    const std::string_view line = lines.line();
    if (trim(line).empty()) continue;
    const std::string key = header_key(line);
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
      if (!lines.next()) fail(path, lines.index(), "the header ends before its column titles");
      const auto words = split_words(lines.line());
      if (words.empty()) fail(path, lines.index(), "no column titles");
      header.first_title = std::string(words.front());
      // The first title goes to first_title alone, so column_titles counts only the value columns:
      // "time a b" leaves two. Row lengths are checked against that count.
      header.column_titles.assign(words.begin() + 1, words.end());
      return;
    } else {
      fail(path, lines.index(), "not a line of a run-set header");
    }
  }
  throw ResultFileError(path + ": no run-set header (Number_of_runs .. column titles)");
}

}  // namespace

ResultLines::ResultLines(const std::string& path) : path_(path) {
  // Regular files only: a named pipe would block the command for ever, and a
  // device such as /dev/zero never ends.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      (file_ = std::fopen(path.c_str(), "rb")) == nullptr)
    throw ResultFileError(path + ": cannot be read");
}

// The text is viewed, not copied, so it must outlive this object. file_ stays null, which is how
// next() tells the two sources apart.
ResultLines::ResultLines(const std::string& path, std::string_view text) : path_(path), text_(text) {}

ResultLines::~ResultLines() {
  if (file_ != nullptr) std::fclose(file_);
}

// Moves to the next line, returning false at the end. line_ is a view that may point into buffer_,
// so it must not be used after the following call. index_ advances even on the call that returns
// false.
bool ResultLines::next() {
  ++index_;
  if (file_ == nullptr) {
    if (text_.empty()) return false;
    auto end = text_.find('\n');
    if (end == std::string_view::npos) end = text_.size();
    line_ = text_.substr(0, end);
    // The minimum covers a last line without a line end, where end + 1 would pass the end of the
    // text. "a\n" gives one line, with no empty one after it.
    text_.remove_prefix(std::min(text_.size(), end + 1));
  } else {
    // Read a piece at a time; what is left of the present line stays.
    std::size_t end;
    while ((end = buffer_.find('\n', start_)) == std::string::npos && !at_end_) {
      // Checked before each further read, so the unread part of the buffer never exceeds
      // longest_line by more than one piece of 65536 bytes.
      if (buffer_.size() - start_ > longest_line) fail(path_, index_, "a line longer than any result file holds");
      buffer_.erase(0, start_);
      start_ = 0;
      char piece[65536];
      const std::size_t got = std::fread(piece, 1, sizeof piece, file_);
      // A short read means either the end of the file or an error; ferror tells them apart, so a
      // failed read is not taken for a complete file.
      if (got < sizeof piece) {
        if (std::ferror(file_)) throw ResultFileError(path_ + ": cannot be read: " + std::strerror(errno));
        at_end_ = true;
      }
      buffer_.append(piece, got);
    }
    if (end == std::string::npos) {  // the last line, without a line end
      if (buffer_.size() - start_ > longest_line) fail(path_, index_, "a line longer than any result file holds");
      // After a final line end nothing is left in the buffer, so no empty extra line is reported.
      if (start_ == buffer_.size()) return false;
      end = buffer_.size();
    }
    line_ = std::string_view(buffer_).substr(start_, end - start_);
    start_ = std::min(buffer_.size(), end + 1);
  }
  // Files with CR LF line ends thus give the same lines as those with LF alone.
  if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
  return true;
}

std::string read_result_file(const std::string& path) {
  auto text = read_file(path);
  if (!text) throw ResultFileError(path + ": cannot be read");
  return std::move(*text);
}

// Passes the header on first, then each run header followed by that run's rows. Each visitor
// callback may be left empty; the lines are checked all the same.
void read_run_set(ResultLines& lines, const RunSetVisitor& visitor) {
  const std::string& path = lines.path();
  RunSetHeader header;
  read_run_set_header(lines, header);
  // The first column title decides the form of the whole file: "index" means tagged statistics
  // lines, anything else means rows that begin with the time.
  const bool statistics = lower(header.first_title) == "index";
  const std::size_t values = header.column_titles.size();
  if (visitor.header) visitor.header(header, statistics);

  std::optional<RunSetRun> run;
  while (lines.next()) {
    const std::string_view line = lines.line();
    const std::size_t i = lines.index();
    if (trim(line).empty()) continue;
    if (is_run_header(line)) {
      run = parse_run_header(path, i, line);
      if (visitor.run) visitor.run(*run);
      continue;
    }
    if (!run) fail(path, i, "numbers before the first run header");
    auto words = split_words(line);
    if (statistics) {
      if (!is_statistic_tag(words.front())) fail(path, i, "not a statistics line (max, min, avg, rms, end)");
      const std::string tag(words.front());
      // The tag is removed before counting, so a statistics line must have exactly as many words
      // left as there are column titles.
      words.erase(words.begin());
      if (words.size() != values)
        fail(path, i, "expected " + std::to_string(values) + " values, found " + std::to_string(words.size()));
      const NumberRow row = number_row(path, i, words);
      if (visitor.statistic) visitor.statistic(*run, tag, row);
    } else {
      // One more than the titles, for the time: with three column titles a row holds four numbers.
      if (words.size() != values + 1)
        fail(path, i, "expected the time and " + std::to_string(values) + " values, found " +
                          std::to_string(words.size()) + " numbers");
      const NumberRow row = number_row(path, i, words);
      if (visitor.row) visitor.row(*run, row);
    }
  }
}

// Calling back() on the runs is valid because read_run_set refuses numbers before the first run
// header. If a run repeats a statistics tag, the later line replaces the earlier one.
RunSetFile parse_run_set(const std::string& path, const std::string& text) {
  RunSetFile file;
  file.path = path;
  ResultLines lines(path, text);
  RunSetVisitor visitor;
  visitor.header = [&](const RunSetHeader& header, bool statistics) {
    file.header = header;
    file.statistics = statistics;
  };
  visitor.run = [&](const RunSetRun& run) { file.runs.push_back(run); };
  visitor.row = [&](const RunSetRun&, const NumberRow& row) { file.runs.back().rows.push_back(row); };
  visitor.statistic = [&](const RunSetRun&, const std::string& tag, const NumberRow& row) {
    file.runs.back().statistics[tag] = row;
  };
  read_run_set(lines, visitor);
  return file;
}

// Gathers the header into file, passes it on once and then passes each row. Throughout, more tells
// whether lines stands on a line still to be handled. Blank lines are skipped among the rows but
// refused in the header.
void read_landscape(ResultLines& lines, const std::function<void(const LandscapeFile&)>& header,
                    const std::function<void(const NumberRow&)>& row) {
  const std::string& path = lines.path();
  LandscapeFile file;
  file.path = path;
  auto last_word = [&]() -> std::string {
    const auto words = split_words(lines.line());
    return words.empty() ? std::string() : std::string(words.back());
  };
  auto fixed_row = [&]() {
    const auto numbers = split_fixed_decimals(lines.line(), 3);
    if (!numbers) fail(path, lines.index(), "not a line of numbers with three decimals");
    return number_row(path, lines.index(), *numbers);
  };
  bool have_rows = false;
  bool more = lines.next();
  while (more && !have_rows) {
    const std::string_view line = lines.line();
    bool advanced = false;
    if (starts_with_ignoring_case(line, "Number of states")) {
      const auto states = parse_integer(last_word());
      if (!states) fail(path, lines.index(), "no number of states");
      file.states = *states;
      file.states_text = last_word();
    } else if (starts_with_ignoring_case(line, "Delta t")) {
      file.time_step = last_word();
    } else if (starts_with_ignoring_case(line, "Simulation time")) {
      file.end_time = last_word();
    } else if (starts_with_ignoring_case(line, "Initial condition")) {
      // The failed next() has already advanced the index, so one is taken off to name the "Initial
      // condition" line.
      if (!lines.next()) fail(path, lines.index() - 1, "no initial condition");
      file.initial = fixed_row();
    } else if (starts_with_ignoring_case(line, "Transition probabilities")) {
      // One line per source state; a header of no states has none.
      for (int s = 0; s < file.states && (more = lines.next()); ++s) file.probabilities.push_back(fixed_row());
      // When the file ends among these rows, next() has already returned false and must not be
      // called again. Otherwise lines stands on the last probability row and the common step below
      // moves past it.
      advanced = !more;
    } else if (starts_with_ignoring_case(line, "Time then states")) {
      have_rows = true;
    } else {
      fail(path, lines.index(), "not a line of the landscape model's header");
    }
    if (!advanced) more = lines.next();
  }
  if (!have_rows) throw ResultFileError(path + ": no header of the landscape model (Number of states .. Time then states)");
  if (header) header(file);
  // Starts without calling next(), because the header loop has already moved to the line after
  // "Time then states".
  for (; more; more = lines.next()) {
    if (trim(lines.line()).empty()) continue;
    NumberRow numbers = fixed_row();
    // Three states need five numbers. The maximum keeps a negative count from turning into a huge
    // unsigned one.
    if (numbers.text.size() != static_cast<std::size_t>(std::max(file.states, 0)) + 2)
      fail(path, lines.index(), "expected the time, " + std::to_string(file.states) + " states and the total, found " +
                                    std::to_string(numbers.text.size()) + " numbers");
    if (row) row(numbers);
  }
}

// The header callback runs before the first row, so assigning the whole structure there loses no
// rows.
LandscapeFile parse_landscape(const std::string& path, const std::string& text) {
  LandscapeFile file;
  ResultLines lines(path, text);
  read_landscape(
      lines, [&](const LandscapeFile& header) { file = header; },
      [&](const NumberRow& row) { file.rows.push_back(row); });
  return file;
}

void read_tracer(ResultLines& lines, const std::function<void(const NumberRow&)>& row) {
  const std::string& path = lines.path();
  while (lines.next()) {
    const std::string_view line = trim(lines.line());
    const std::size_t i = lines.index();
    if (line.empty()) continue;
    // The line is trimmed, so the first blank ends the year. The year is cut off because only the
    // figures after it are split by their two decimals; it is then put back in front, making a row
    // at least seven numbers long.
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos) fail(path, i, "not a tracer line");
    auto numbers = split_fixed_decimals(line.substr(blank), 2);
    if (!numbers || numbers->size() < 6) fail(path, i, "not a tracer line (year and at least six figures)");
    numbers->insert(numbers->begin(), std::string(line.substr(0, blank)));
    const NumberRow parsed = number_row(path, i, *numbers);
    if (row) row(parsed);
  }
}

TracerFile parse_tracer(const std::string& path, const std::string& text) {
  TracerFile file;
  file.path = path;
  ResultLines lines(path, text);
  read_tracer(lines, [&](const NumberRow& row) { file.rows.push_back(row); });
  return file;
}

namespace {

// The table of a report that the current line belongs to. The reader keeps it between lines, since
// the rows do not name their table.
enum class ReportSection { none, diameters, species, aggregates };

// One line of a stand report after its year line.
void read_report_line(const std::string& path, std::size_t i, std::string_view line, ReportSection& section,
                      StandReport& report) {
  // Blank lines and headings are tested before the rows, so a heading switches the section instead
  // of being parsed as numbers. A line that is no heading is passed over while the section is
  // none.
  if (trim(line).empty()) {
    section = ReportSection::none;
  } else if (starts_with_ignoring_case(line, "Species Dbh Distribution")) {
    section = ReportSection::diameters;
  } else if (starts_with_ignoring_case(line, "Spp.")) {
    section = ReportSection::species;
  } else if (starts_with_ignoring_case(line, "Stand Aggregates")) {
    section = ReportSection::aggregates;
  } else if (section == ReportSection::diameters) {
    // A species code of four characters, blanks included, then ten classes.
    const std::string code(line.substr(0, 4));
    // The minimum keeps substr from throwing on a line shorter than four characters; such a line
    // then fails the count below with its line number.
    const auto numbers = split_fixed_decimals(line.substr(std::min<std::size_t>(4, line.size())), 2);
    if (!numbers || numbers->size() != 10) fail(path, i, "expected a code and ten diameter classes");
    // The code keeps its trailing blank, hence "All " with four characters. The totals are stored
    // apart so that species and diameter_classes keep matching positions.
    if (code == "All ") {
      report.all_classes = number_row(path, i, *numbers);
    } else {
      report.species.push_back(code);
      report.diameter_classes.push_back(number_row(path, i, *numbers));
    }
  } else if (section == ReportSection::species) {
    // The code is cut off by position, not as a word, because it may contain blanks. It is not
    // stored with the row.
    const auto words = split_words(line.substr(std::min<std::size_t>(4, line.size())));
    if (words.size() != 6) fail(path, i, "expected a code and six figures");
    report.species_table.push_back(number_row(path, i, words));
  } else if (section == ReportSection::aggregates) {
    report.aggregates.emplace_back(trim(line));
    for (std::string_view word : split_words(line)) {
      // "(cm)," and "1/ha:" are words of the text; the numbers stand alone.
      if (word.find_first_of("0123456789") == std::string_view::npos && lower(word) != "nan" &&
          lower(word) != "-nan" && lower(word) != "inf" && lower(word) != "-inf")
        continue;
      // A word with a digit that still does not parse is passed over, whereas in the two tables it
      // would be an error.
      if (const auto value = parse_number(word)) {
        report.aggregate_numbers.text.emplace_back(word);
        report.aggregate_numbers.value.push_back(*value);
      }
    }
  }
}

}  // namespace

// A report is complete only when the next year line or the end of the input is reached. With three
// years, the callback runs at the second and third year lines and once after the loop.
void read_stand_reports(ResultLines& lines, const std::function<void(const StandReport&)>& report) {
  const std::string& path = lines.path();
  std::optional<StandReport> current;
  ReportSection section = ReportSection::none;
  while (lines.next()) {
    const std::string_view line = lines.line();
    const std::size_t i = lines.index();
    if (starts_with_ignoring_case(line, "Simulation year:")) {
      if (current && report) report(*current);
      current.emplace();
      const auto year = parse_integer(header_value(line));
      if (!year) fail(path, i, "no year");
      current->year = *year;
      current->year_text = header_value(line);
      // A table not closed by a blank line must not carry over into the next report.
      section = ReportSection::none;
      continue;
    }
    // This applies to a blank line too: nothing may come before the first year line.
    if (!current) fail(path, i, "a stand report begins with its year");
    read_report_line(path, i, line, section, *current);
  }
  if (current && report) report(*current);
}

// Each report is copied, since the reader replaces its current one at the next year line. Empty
// text gives a file with no reports, not an error.
StandReportFile parse_stand_reports(const std::string& path, const std::string& text) {
  StandReportFile file;
  file.path = path;
  ResultLines lines(path, text);
  read_stand_reports(lines, [&](const StandReport& report) { file.reports.push_back(report); });
  return file;
}

}  // namespace tarvo::app
