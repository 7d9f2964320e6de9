// Looking entries up, checking values, and writing them into input files.
#include "app/registry/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "app/registry/tables.h"
#include "app/host/text.h"
#include "core/error.h"
#include "core/fixed_reader.h"
#include "core/input_text.h"

namespace tarvo::app::registry {

using namespace detail;

const char* kind_name(Kind kind) {
  // There is no default branch, so a compiler that warns about unhandled enumerators can point
  // here when a Kind is added. Text leaves the switch and shares the final return.
  switch (kind) {
    case Kind::real: return "real";
    case Kind::integer: return "integer";
    case Kind::text: break;
  }
  return "text";
}

namespace {

std::string number_text(double value) {
  char text[40];
  // Nine significant digits are enough to tell any two single-precision values apart, and %g drops
  // trailing zeros: 0.5 prints as 0.5 and 10 as 10.
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

}  // namespace

bool Range::contains(double value) const {
  // Needed for a range without bounds: neither test below would run, and a NaN would count as
  // inside.
  if (std::isnan(value)) return false;
  // An absent bound is no limit. An open bound excludes its own value: with a minimum of 0, the
  // value 0 fails when the bound is open and passes when it is closed.
  if (min && (min_open ? !(value > *min) : !(value >= *min))) return false;
  if (max && (max_open ? !(value < *max) : !(value <= *max))) return false;
  return true;
}

std::string Range::text() const {
  // Two closed bounds read as "0 to 10". All other cases are put together from comparison signs,
  // such as "> 0" or "> 0 and <= 1"; a range with no bounds gives an empty text.
  if (min && max && !min_open && !max_open) return number_text(*min) + " to " + number_text(*max);
  std::string text;
  if (min) text = (min_open ? "> " : ">= ") + number_text(*min);
  if (max) text += (text.empty() ? "" : " and ") + std::string(max_open ? "< " : "<= ") + number_text(*max);
  return text;
}

std::string InputEntry::where() const {
  if (!fixed_columns()) return "entry " + std::to_string(entry) + " (line " + std::to_string(record) + ")";
  // The last column is inclusive: a field starting at 13 with width 7 gives "columns 13-19".
  const int last = first_column + width - 1;
  return "line " + std::to_string(record) + ", " +
         (width == 1 ? "column " + std::to_string(first_column)
                     : "columns " + std::to_string(first_column) + "-" + std::to_string(last));
}

std::string Problem::message() const {
  // Only the parts that are present are joined, as in "file:5:1: name: reason: "field"". A line of
  // 0 drops the column too. The text doubles as the identity of a problem: changed_texts compares
  // it with the messages from before the change, so whatever is added here takes part in that
  // comparison.
  std::string text = file;
  if (line > 0) text += ":" + std::to_string(line);
  if (line > 0 && column > 0) text += ":" + std::to_string(column);
  if (!text.empty()) text += ": ";
  if (!entry.empty()) text += entry + ": ";
  text += reason;
  if (!field.empty()) text += ": \"" + field + "\"";
  return text;
}

const InputEntry* Layout::find(std::string_view name) const {
  // A linear search that returns the first match. The pointer leads into entries, so it is good
  // only while this layout exists and its entries are not added to or moved.
  for (const InputEntry& entry : entries)
    if (entry.name == name) return &entry;
  return nullptr;
}

std::optional<double> number_in(const Layout& layout, std::string_view name) {
  // An unknown name arrives at number_of as a null pointer, the result of a failed find.
  return detail::number_of(layout.find(name));
}

const ModelTables& detail::tables_of(const ModelInfo& model) {
  if (model.name == "semi") return semi_tables();
  if (model.name == "forsucc") return forsucc_tables();
  if (model.name == "river") return river_tables();
  if (model.name == "cerio") return cerio_tables();
  // Any name not matched above ends up here, so a new model needs its own line before this one or
  // it would be given the tables of another model.
  return morva_tables();
}

std::span<const InputSpec> input_specs(const ModelInfo& model) { return tables_of(model).inputs; }
std::span<const ResultSpec> result_specs(const ModelInfo& model) { return tables_of(model).results; }

InputFiles read_inputs(const ModelInfo& model, const std::string& dir) {
  InputFiles files;
  files.dir = dir;
  for (std::string_view input : model.inputs) {
    const std::string name(input);
    // As the models read them: regular files of a bounded size only.
    try {
      // A file that yields no text, or whose reading throws an InputError, gets no element in the
      // map. Its absence is what the later steps see; reading itself reports nothing.
      if (auto text = read_text_file(join_path(dir, name))) files.text[name] = std::move(*text);
    } catch (const InputError&) {
    }
  }
  return files;
}

Layout lay_out(const ModelInfo& model, const InputFiles& files) {
  Layout layout;
  // Each model knows its own file format; the shared code below works on the entries this call
  // leaves in the layout.
  tables_of(model).lay_out(files, layout);
  return layout;
}

namespace {

std::size_t text_limit(const InputEntry& entry) {
  // A limit set in the entry table goes before the field width. A result of 0 means there is no
  // limit, which happens only for token entries.
  if (entry.spec->text_limit > 0) return static_cast<std::size_t>(entry.spec->text_limit);
  return entry.fixed_columns() ? static_cast<std::size_t>(entry.width) : 0;
}

std::string out_of_range(const InputEntry& entry, double value) {
  return "is " + number_text(value) + ", outside its range (" + entry.spec->range.text() + ")";
}

// What is wrong with the value as it stands in the file, read as the model reads it.
std::optional<Problem> value_fault(const InputEntry& entry, const std::string& text) {
  // Offset and length were taken from this very text when the layout was made; with any other text
  // they would cut out the wrong characters.
  const std::string_view field = std::string_view(text).substr(entry.offset, entry.length);
  // For a token entry the column is 0, which message() leaves out. The value of a fixed field is
  // quoted without its padding blanks.
  Problem problem{entry.file, entry.record, entry.fixed_columns() ? entry.first_column : 0, entry.name,
                  std::string(entry.fixed_columns() ? trim(field) : field), ""};
  if (entry.kind() == Kind::text) {
    const std::size_t limit = text_limit(entry);
    // Only a token can be too long. A fixed field is cut to its width by the layout already.
    if (!entry.fixed_columns() && limit > 0 && field.size() > limit) {
      problem.reason = "longer than " + std::to_string(limit) + " characters, the most the model keeps";
      return problem;
    }
    return std::nullopt;
  }
  double value = 0;
  if (entry.fixed_columns()) {
    // Tested before the conversion, so that the message can say what a comma does to the fields
    // behind it.
    if (field.find(',') != std::string_view::npos) {
      problem.reason = "a comma ends a number field early and moves the fields after it";
      return problem;
    }
    try {
      value = entry.kind() == Kind::integer
                  ? convert_integer_field(field, entry.file, entry.record, entry.first_column)
                  : convert_real_field(field, entry.implied_decimals, entry.file, entry.record, entry.first_column);
    } catch (const InputError& error) {
      // Only the reason is taken over from the exception; file, line and column are already in the
      // problem.
      problem.reason = error.reason;
      return problem;
    }
  } else if (const NumberRead read = read_token_number(field, entry.kind(), &value); read != NumberRead::number) {
    problem.reason = std::string(entry.kind() == Kind::integer ? integer_problem(read) : real_problem(read));
    return problem;
  }
  // The range comes last because it needs a value that could be read; at most one problem is
  // returned per entry.
  if (!entry.spec->range.contains(value)) {
    problem.reason = out_of_range(entry, value);
    return problem;
  }
  return std::nullopt;
}

int file_rank(const ModelInfo& model, const std::string& file) {
  for (std::size_t i = 0; i < model.inputs.size(); ++i)
    if (model.inputs[i] == file) return static_cast<int>(i);
  // A file the model does not list gets -1 and so sorts ahead of the listed ones in check().
  return -1;
}

}  // namespace

std::vector<Problem> check(const ModelInfo& model, const InputFiles& files) {
  // Problems are gathered in three steps: those of the layout, those of single values, then those
  // between values. Only at the end are they sorted into reading order.
  const Layout layout = lay_out(model, files);
  std::vector<Problem> problems = layout.problems;
  std::set<std::string> reported;  // counts the layout already found wanting
  // An entry the layout has complained about is not tested again below; otherwise one bad count
  // would be listed twice.
  for (const Problem& problem : layout.problems) reported.insert(problem.entry);
  // The text is fetched with at(), so each entry has to come from a file that is present in
  // files.text.
  for (const InputEntry& entry : layout.entries)
    if (!reported.contains(entry.name))
      if (auto fault = value_fault(entry, files.text.at(entry.file))) problems.push_back(std::move(*fault));
  if (const auto cross = tables_of(model).cross_check) cross(layout, problems);
  // A stable sort keeps problems at the same place in the order in which they were found. Files
  // follow the model's own list of inputs, then line and column decide.
  std::stable_sort(problems.begin(), problems.end(), [&](const Problem& a, const Problem& b) {
    const int ra = file_rank(model, a.file), rb = file_rank(model, b.file);
    if (ra != rb) return ra < rb;
    // A missing record is reported after the faults of the records before it.
    const int la = a.line == 0 ? INT_MAX : a.line, lb = b.line == 0 ? INT_MAX : b.line;
    if (la != lb) return la < lb;
    return a.column < b.column;
  });
  return problems;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal number as a person writes it: sign, digits with at most one
// point, an optional exponent. No hexadecimal, no inf or nan, no blanks.
bool is_decimal_number(std::string_view text, bool whole) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Digits on both sides of the point are counted together, so "5." and ".5" are numbers while "."
  // and "-" are not.
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (!whole && i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (!whole && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent;
    // An exponent letter needs at least one digit after it: "1e5" is accepted, "1e" is not.
    if (exponent == 0) return false;
  }
  // Whatever is left over, be it a blank, a second point or a letter, makes the text no number.
  // For a whole number that includes a point, since the part above is skipped.
  return i == text.size();
}

bool has_line_end(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::optional<std::string> refusal(const InputEntry& entry, std::string_view text) {
  if (entry.kind() == Kind::text) {
    const std::size_t limit = text_limit(entry);
    // A line end inside a value would push every following record down by one.
    if (has_line_end(text)) return std::string("a text must stay on one line");
    if (limit > 0 && text.size() > limit)
      return "is " + std::to_string(text.size()) + " characters long; the field holds " + std::to_string(limit);
    // Tokens are separated by blanks, so a blank within a value would split it and shift all
    // tokens after it. The subtitle is exempt from the one-word rule but not from the rule on its
    // ends.
    if (!entry.fixed_columns()) {
      if (text.empty() || trim(text).size() != text.size())
        return std::string("a value must not be empty nor begin or end with a blank");
      if (entry.spec != nullptr && std::string_view(entry.spec->name) != "subtitle" &&
          text.find_first_of(" \t") != std::string_view::npos)
        return std::string("must be one word, without blanks");
    }
    return std::nullopt;
  }
  const bool whole = entry.kind() == Kind::integer;
  if (!is_decimal_number(text, whole))
    return std::string(whole ? "is not a whole number" : "is not a number");
  // strtod needs a terminated string, which a string_view does not promise, hence the copy.
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  // A real has to be finite in single precision as well: 1e39 is a valid double but becomes
  // infinite as a float.
  if (!std::isfinite(value) || (!whole && !std::isfinite(static_cast<float>(value))))
    return std::string("is too large for a single-precision number");
  if (whole && (value < INT32_MIN || value > INT32_MAX)) return std::string("does not fit a 32-bit integer");
  // The range is tested on the value as it will be held, not as typed. For an input that must be
  // above 0, 1e-50 is refused because it becomes 0 in single precision.
  const double stored = whole ? value : static_cast<double>(static_cast<float>(value));
  if (!entry.spec->range.contains(stored)) return out_of_range(entry, stored);
  return std::nullopt;
}

std::optional<Assignment> parse_assignment(std::string_view text) {
  // The first equals sign divides, so "title=a=b" assigns "a=b". Blanks around the name are
  // dropped, those of the value are kept for refusal() to judge. Text without a sign, or starting
  // with one, is no assignment; an empty value is.
  const auto equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  return Assignment{std::string(trim(text.substr(0, equals))), std::string(text.substr(equals + 1))};
}

namespace {

// The value read back from a fixed field as the model reads it.
std::optional<float> read_back(const InputEntry& entry, const std::string& field) {
  try {
    return convert_real_field(field, entry.implied_decimals, entry.file, entry.record, entry.first_column);
  } catch (const InputError&) {
    return std::nullopt;
  }
}

std::string right_aligned(const std::string& text, int width) {
  // Text longer than the width is returned as it is, since the padding never goes below 0; the
  // callers test the length beforehand.
  return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), ' ') + text;
}

// Decimals worth writing: beyond nine significant digits a single-precision
// value holds nothing more.
int useful_decimals(double value) {
  // Zero is set apart because its logarithm is not finite.
  if (value == 0) return 1;
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  // This leaves nine significant digits: 12.5 has exponent 1 and gets 7 decimals, 0.05 has
  // exponent -2 and gets 10. Large numbers keep at least one decimal to start from.
  return std::clamp(8 - exponent, 1, 15);
}

Rendering render_fixed_real(const InputEntry& entry, double value) {
  const float stored = static_cast<float>(value);
  // A text is accepted only if the model's own reading of it gives exactly the same float, so a
  // value is never rounded silently. 0.12345 in a field of six columns fails this in every form
  // tried and is refused.
  const auto fits = [&](const std::string& text, int room) {
    if (static_cast<int>(text.size()) > room) return false;
    const auto back = read_back(entry, text);
    return back && *back == stored;
  };
  // Leave one blank before the number where the field has room, so that it
  // does not touch its left neighbour; use the whole field only when needed.
  for (const int room : {entry.width - 1, entry.width}) {
    if (room < 1) continue;
    // Starts with the most decimals and drops one at a time until the text is short enough. 0.1 in
    // a field of width 6 begins at 0.100000000 and arrives at 0.100, which fills the five columns
    // next to the leading blank.
    for (int decimals = useful_decimals(value); decimals >= 0; --decimals) {
      char text[64];
      // The # flag keeps the point when there are no decimals. Without it 12 in a field with two
      // implied decimals would be read back as 0.12.
      std::snprintf(text, sizeof text, decimals == 0 ? "%#.*f" : "%.*f", decimals, value);
      // Fewer decimals only round more: take the most that fit.
      if (static_cast<int>(std::strlen(text)) > room) continue;
      if (fits(text, room)) return {right_aligned(text, entry.width), ""};
      // The longest text that fits was not exact, and a shorter one would be rounded further, so
      // the exponent form is tried next.
      break;
    }
    // Eight digits after the point make nine significant ones. This form helps with very large or
    // very small numbers, whose plain form needs too many columns.
    for (int digits = 8; digits >= 0; --digits) {
      char text[64];
      // With a point, so that no implied decimals scale the digits.
      std::snprintf(text, sizeof text, "%#.*E", digits, value);
      if (static_cast<int>(std::strlen(text)) > room) continue;
      if (fits(text, room)) return {right_aligned(text, entry.width), ""};
      break;
    }
  }
  return {"", "cannot be written in the " + std::to_string(entry.width) + " columns of its field (" + entry.where() +
                  ") without losing significant digits of a single-precision number"};
}

}  // namespace

Rendering render(const InputEntry& entry, std::string_view value) {
  // Has to come first: the conversions below do not test for bad text and rely on having a number
  // that is in range.
  if (auto why = refusal(entry, value)) return {"", *why};
  if (!entry.fixed_columns()) return {std::string(value), ""};
  const std::string text(value);
  switch (entry.kind()) {
    case Kind::text: {
      std::string padded = text;
      // Filled up to the full width, so that no characters of a longer old value remain behind the
      // new one.
      padded.resize(static_cast<std::size_t>(entry.width), ' ');
      return {padded, ""};
    }
    case Kind::integer: {
      // Going through a number normalizes the spelling: "+007" is written as 7 and takes one
      // column instead of four.
      const std::string digits = std::to_string(std::strtol(text.c_str(), nullptr, 10));
      if (static_cast<int>(digits.size()) > entry.width)
        return {"", "needs " + std::to_string(digits.size()) + " columns; its field (" + entry.where() + ") has " +
                        std::to_string(entry.width)};
      return {right_aligned(digits, entry.width), ""};
    }
    case Kind::real: break;
  }
  return render_fixed_real(entry, std::strtod(text.c_str(), nullptr));
}

std::vector<std::string> closest_names(const Layout& layout, std::string_view name, std::size_t how_many) {
  const std::string wanted = lower(name);
  const std::string wanted_family = family_of(wanted);
  std::vector<std::pair<std::size_t, std::string>> scored;
  std::set<std::string> seen;
  for (const InputEntry& entry : layout.entries) {
    if (!seen.insert(entry.name).second) continue;
    std::size_t score = edit_distance(wanted, entry.name);
    // The right family with other indices is close whatever the indices.
    score = std::min(score, edit_distance(wanted_family, family_of(entry.name)) * 2 + 1);
    scored.emplace_back(score, entry.name);
  }
  // Equal scores stay in the order of the layout, so the suggestions follow the order of the
  // files.
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (const auto& [score, candidate] : scored) {
    if (names.size() == how_many) break;
    names.push_back(candidate);
  }
  return names;
}

namespace {

// An edit points into the entries of a layout, which must therefore outlive it. It keeps two
// texts: the one rendered for the file, and the one the user assigned, which changed_texts later
// compares with what is read back.
struct Edit {
  const InputEntry* entry;
  std::string text;
  std::string value;  // as assigned
};

// The file's text with the edits made, each in its own columns or token.
std::string edited(const std::string& text, std::vector<Edit> edits) {
  // Edits run from the end of the file to its start. A replacement may change the length of the
  // text, and this way it moves only what has been dealt with, so the offsets still to come remain
  // right.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.entry->offset > b.entry->offset; });
  const Lines lines(text);
  std::string result = text;
  for (const Edit& edit : edits) {
    const InputEntry& entry = *edit.entry;
    std::string replacement = edit.text;
    if (entry.fixed_columns()) {
      const std::size_t line_begin = lines.begin[static_cast<std::size_t>(entry.record - 1)];
      const std::size_t line_end = lines.end[static_cast<std::size_t>(entry.record - 1)];
      // A record may end before the field begins. If it holds 2 characters and the field starts at
      // column 7, 6 columns are wanted before it and 4 blanks are put in front of the new text.
      const std::size_t present_before = entry.offset - line_begin;  // columns before the field in the record
      const std::size_t wanted_before = static_cast<std::size_t>(entry.first_column - 1);
      if (present_before < wanted_before) replacement.insert(0, wanted_before - present_before, ' ');
      // A field that reached the end of its record adds no trailing blanks.
      if (entry.offset + entry.length == line_end)
        while (!replacement.empty() && replacement.back() == ' ') replacement.pop_back();
    }
    // For a field lying wholly beyond the end of its record the length is 0, and this becomes an
    // insertion.
    result.replace(entry.offset, entry.length, replacement);
  }
  return result;
}

bool same_value(const InputEntry& entry, std::string_view assigned) {
  // A fixed field may have been read without its padding, so the trimmed value counts as equal
  // too.
  if (entry.kind() == Kind::text) return entry.value == trim(assigned) || entry.value == assigned;
  // Numbers are compared by value, as rendering may have changed the spelling: 1e2 and 100. are
  // the same.
  const double wanted = std::strtod(std::string(assigned).c_str(), nullptr);
  if (entry.kind() == Kind::integer) return std::strtod(entry.value.c_str(), nullptr) == wanted;
  float now = 0;
  if (entry.fixed_columns()) {
    const auto back = read_back(entry, entry.value);
    if (!back) return false;
    now = *back;
  } else {
    double read = 0;
    if (!token_is_number(entry.value, Kind::real, &read)) return false;
    now = static_cast<float>(read);
  }
  // Both sides are rounded to single precision first; the double from 0.1 and the float read from
  // the file would otherwise differ.
  return now == static_cast<float>(wanted);
}

// Writes every file to a temporary file beside it, then renames them all.
std::optional<std::string> replace_files(const std::string& dir, const std::map<std::string, std::string>& texts) {
  std::vector<std::pair<std::string, std::string>> written;  // temporary, final
  const auto discard = [&] {
    for (const auto& [temporary, final_path] : written) ::unlink(temporary.c_str());
  };
  for (const auto& [name, text] : texts) {
    const std::string final_path = join_path(dir, name);
    // The temporary file lies in the same directory, since rename works only within one file
    // system. mkstemp replaces the six X in place, so the string afterwards holds the real name.
    std::string temporary = join_path(dir, "." + name + ".tarvo-XXXXXX");
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
      discard();
      return "cannot write a temporary file beside " + final_path + ": " + std::strerror(errno);
    }
    // Noted before anything is written, so that discard() also removes a file whose writing fails
    // halfway.
    written.emplace_back(temporary, final_path);
    struct stat info{};
    // mkstemp creates files for the owner alone; the permissions of the file to be replaced are
    // copied so that others keep their access.
    if (::stat(final_path.c_str(), &info) == 0) ::fchmod(fd, info.st_mode & 07777);
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      // A write interrupted by a signal is repeated. One that took only part of the text goes
      // round the loop again with the rest.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    // The content is forced to disk before the rename, so that the final name does not come to
    // stand for data not yet written.
    if (ok && ::fsync(fd) != 0) ok = false;
    // Called after a failed write as well, so the descriptor is released; its own error counts as
    // a failed write.
    if (::close(fd) != 0) ok = false;
    if (!ok) {
      discard();
      return "cannot write " + temporary + ": " + std::strerror(errno);
    }
  }
  // Renaming starts only when every file has been written in full. An error up to that point
  // leaves the inputs as they were.
  for (const auto& [temporary, final_path] : written) {
    if (::rename(temporary.c_str(), final_path.c_str()) != 0) {
      discard();
      return "cannot replace " + final_path + ": " + std::strerror(errno);
    }
  }
  return std::nullopt;
}

}  // namespace

ChangedTexts changed_texts(const ModelInfo& model, const InputFiles& files, const Layout& layout,
                           const std::set<std::string>& known_problems, const std::vector<Assignment>& assignments) {
  ChangedTexts result;
  // With a faulty layout the positions of entries cannot be relied on, so no edit is attempted and
  // the faults themselves are returned.
  if (!layout.problems.empty()) {
    result.refused = layout.problems;
    result.refused.push_back({"", 0, 0, "", "", "the input files must be readable before a value is set "
                                                "(`tarvo check " + std::string(model.name) + "` lists what is wrong)"});
    return result;
  }
  std::map<std::string, std::vector<Edit>> edits;
  std::set<std::string> named;
  // The loop does not stop at the first refusal, so the user sees everything that is wrong with
  // the assignments at once.
  for (const Assignment& assignment : assignments) {
    const InputEntry* entry = layout.find(assignment.name);
    if (entry == nullptr) {
      std::string reason = "no such input of " + std::string(model.name);
      const auto close = closest_names(layout, assignment.name);
      if (!close.empty()) {
        reason += "; the closest names are";
        for (std::size_t i = 0; i < close.size(); ++i) reason += (i == 0 ? " " : ", ") + close[i];
      }
      result.refused.push_back({"", 0, 0, assignment.name, "", reason});
      continue;
    }
    Problem problem{entry->file, entry->record, entry->fixed_columns() ? entry->first_column : 0, entry->name,
                    assignment.value, ""};
    // An entry may be set only once per call; two edits of the same characters would get in each
    // other's way.
    if (!named.insert(entry->name).second) {
      problem.reason = "named twice";
    } else if (entry->spec->shapes_file) {
      problem.reason = "changes how many entries the files hold; edit it by hand, write the entries it adds or "
                       "removes, and run `tarvo check`";
    } else {
      const Rendering rendering = render(*entry, assignment.value);
      if (!rendering.refusal.empty()) {
        problem.reason = rendering.refusal;
      } else {
        edits[entry->file].push_back({entry, rendering.text, assignment.value});
        // Only an accepted edit skips the refusal at the end of the loop body.
        continue;
      }
    }
    result.refused.push_back(std::move(problem));
  }
  // One refused assignment stops them all; changes are made together or not at all.
  if (!result.refused.empty()) return result;

  // The edits go into a copy, because the old texts are still needed as the source.
  InputFiles changed = files;
  for (const auto& [file, file_edits] : edits)
    result.texts[file] = changed.text[file] = edited(files.text.at(file), file_edits);
  // Read the new text back: the same entries, each assigned one holding its value.
  const Layout after = lay_out(model, changed);
  // The number of entries must be unchanged: a value that made the file split differently would
  // show here or in the comparison below.
  bool same_shape = after.problems.empty() && after.entries.size() == layout.entries.size();
  for (const auto& [file, file_edits] : edits)
    for (const Edit& edit : file_edits) {
      const InputEntry* entry = after.find(edit.entry->name);
      if (entry == nullptr || !same_value(*entry, edit.value)) same_shape = false;
    }
  if (!same_shape) {
    result.refused.push_back({"", 0, 0, "", "", "the changed file would not read back as intended; nothing was changed"});
    // Whenever something is refused the texts are left empty, so a caller has nothing to write.
    result.texts.clear();
    return result;
  }
  // Values that are fine alone can clash with others (a lag longer than the
  // model holds, a soil type the site lacks): refuse what the change would
  // break.
  for (const Problem& problem : check(model, changed))
    if (!known_problems.contains(problem.message())) result.refused.push_back(problem);
  // Only problems whose message was not known before count against the change, so a file with old
  // faults can still be edited, even one by one.
  if (!result.refused.empty()) result.texts.clear();
  return result;
}

std::set<std::string> problem_messages(const ModelInfo& model, const InputFiles& files) {
  std::set<std::string> messages;
  // Taken before a change, this set is the baseline that changed_texts compares against. Equal
  // messages fall together.
  for (const Problem& problem : check(model, files)) messages.insert(problem.message());
  return messages;
}

ApplyResult apply(const ModelInfo& model, const std::string& dir, const std::vector<Assignment>& assignments) {
  ApplyResult result;
  const InputFiles files = read_inputs(model, dir);
  const Layout layout = lay_out(model, files);
  // Texts, layout and known problems all stem from the same reading of the directory, as the
  // offsets in the layout fit only those texts.
  ChangedTexts changes = changed_texts(model, files, layout, problem_messages(model, files), assignments);
  result.refused = std::move(changes.refused);
  if (!result.refused.empty()) return result;
  // The disk is touched only here, after all checks have passed. Without assignments the map is
  // empty and nothing is written.
  if (auto failure = replace_files(dir, changes.texts)) {
    result.refused.push_back({"", 0, 0, "", "", *failure});
    return result;
  }
  // Filled only after every file has been replaced, so a refused call reports no changed files.
  for (const auto& [file, text] : changes.texts) result.changed_files.push_back(file);
  return result;
}

}  // namespace tarvo::app::registry
