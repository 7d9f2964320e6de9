/*
 * Small helpers for files, paths, splitting, number parsing and quoting, with no state shared
 * between them. Failure comes back as false or an empty optional, except in absolute_path, which
 * falls back to its input. The splitters that return string_view, and trim, point into the
 * caller's text, which must outlive the result. The number readers demand that the whole trimmed
 * text be a number, so trailing characters make them fail.
 */
#include "app/host/text.h"

#include "app/host/replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tarvo::app {

std::optional<std::string> read_file(const std::string& path) {
  // Regular files only: a named pipe would block the command for ever, and a
  // device such as /dev/zero never ends.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // Inserting an empty file sets the fail bit of text, not the bad bit of in, so an empty file
  // gives an empty string and not nothing.
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

bool write_file(const std::string& path, std::string_view text) {
  ReplacingFile file(path);
  // commit() is reached only when the write succeeded; a failure of either gives false.
  return file.write(text) && file.commit();
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take only part of the bytes, so the loop drops what went out and offers the rest.
    // A signal that interrupts it is no failure, but a result of zero is, or the loop might never
    // end.
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

bool file_exists(const std::string& path) {
  struct stat info{};
  // stat follows symbolic links, so a link to a regular file counts as one.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool directory_exists(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool make_directories(const std::string& path) {
  if (path.empty() || directory_exists(path)) return true;
  const auto slash = path.find_last_of('/');
  // Parents first: "a/b/c" makes "a", then "a/b", then itself. The slash > 0 test ends the
  // recursion at the root.
  if (slash != std::string::npos && slash > 0 && !make_directories(path.substr(0, slash))) return false;
  // EEXIST is fine if a directory is there: another process may have just made it, or the path
  // ends in a slash and the recursion did.
  return ::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && directory_exists(path));
}

std::string join_path(std::string_view dir, std::string_view name) {
  // The bare name pairs with directory_of, which gives "." for a path without a slash.
  if (dir.empty() || dir == ".") return std::string(name);
  std::string joined(dir);
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string directory_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stem_of(const std::string& path) {
  std::string name = base_name(path);
  const auto dot = name.find_last_of('.');
  // A leading dot is part of the name: ".tarvo-run" stays whole, while "a.tar.gz" loses only
  // ".gz".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string absolute_path(const std::string& path) {
  // realpath also resolves symbolic links and fails when the path does not exist; with a null
  // buffer it allocates the result, which must be freed here.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string lower(std::string_view text) {
  std::string result(text);
  // tolower is undefined for negative values, which a plain char above 127 may be.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && lower(text.substr(0, prefix.size())) == lower(prefix);
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // Text ending in a newline gives no extra empty line, but blank lines inside are kept:
  // "a\r\n\nb\n" gives "a", "" and "b".
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    auto line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A newline is not a separator here, so the text should be a single line.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

namespace {

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Separates numbers printed with no space between them, using the fixed count of decimals to tell
// where each ends. With two decimals, "1.2534.50" reads "1", the point and "25", stops, and starts
// again at "34.50". A blank line gives an empty list; anything that does not fit the pattern gives
// nothing at all.
std::optional<std::vector<std::string>> split_fixed_decimals(std::string_view line, int decimals) {
  std::vector<std::string> numbers;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i == line.size()) return numbers;
    const std::size_t start = i;
    if (line[i] == '-' || line[i] == '+') ++i;
    // A run of letters is taken as one item whatever it spells, so the caller still has to parse
    // it.
    if (i < line.size() && is_letter(line[i])) {  // "nan", "-nan", "inf"
      while (i < line.size() && is_letter(line[i])) ++i;
    } else {
      const std::size_t digits = i;
      while (i < line.size() && is_digit(line[i])) ++i;
      if (i == digits) return std::nullopt;
      if (decimals > 0) {
        if (i == line.size() || line[i] != '.') return std::nullopt;
        ++i;
        for (int d = 0; d < decimals; ++d, ++i)
          if (i == line.size() || !is_digit(line[i])) return std::nullopt;
      }
    }
    numbers.emplace_back(line.substr(start, i - start));
  }
}

std::optional<double> parse_number(std::string_view text) {
  // A plain decimal number reads at once; the rest (a sign, hexadecimal
  // digits, a number beyond the doubles) as strtod reads them.
  const std::string_view number = trim(text);
  double quick = 0;
  const auto read = std::from_chars(number.data(), number.data() + number.size(), quick);
  if (!number.empty() && read.ec == std::errc() && read.ptr == number.data() + number.size()) return quick;
  // strtod needs a terminating null, which a view lacks. A number too large, such as "1e999",
  // comes back as infinity rather than as a failure.
  const std::string copy(number);
  if (copy.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

std::optional<int> parse_integer(std::string_view text) {
  const std::string copy(trim(text));
  if (copy.empty()) return std::nullopt;
  char* end = nullptr;
  // strtol reports overflow only through errno and does not clear it on success. The INT range is
  // tested as well because long may be wider than int.
  errno = 0;
  const long value = std::strtol(copy.c_str(), &end, 10);
  if (end != copy.c_str() + copy.size() || errno != 0 || value < INT_MIN || value > INT_MAX)
    return std::nullopt;
  return static_cast<int>(value);
}

std::string short_number(double value) {
  char text[32];
  // %g keeps six significant digits, so 1234567 becomes "1.23457e+06": for display, not for
  // reading back exactly.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string shell_word(std::string_view text) {
  // Empty text is not plain: it must become '' or the shell would see no argument.
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || std::string_view("/._-+=:,@%").find(static_cast<char>(c)) != std::string_view::npos;
  });
  if (plain) return std::string(text);
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string gnuplot_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    // Within gnuplot's single quotes a quote is written twice, and a backslash stands for itself.
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  quoted += '\'';
  return quoted;
}

std::string csv_field(const std::string& text) {
  // Only a comma, quote or line break forces quoting; quotes inside are then doubled.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::vector<std::string> comma_items(std::string_view text) {
  std::vector<std::string> items;
  std::size_t from = 0;
  // from may equal the size after a trailing comma, where substr still gives an empty view. Empty
  // items are dropped: "a, ,b," gives "a" and "b".
  while (from <= text.size()) {
    const auto comma = text.find(',', from);
    const std::string_view item = trim(text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    if (!item.empty()) items.emplace_back(item);
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return items;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks the spelling only, without converting: unlike parse_number it refuses "nan", "inf",
// hexadecimal and surrounding spaces. With whole set, a point or exponent stops the scan early and
// so fails the last test.
bool is_decimal_number(std::string_view text, bool whole) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (!whole && i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  // Digits on both sides of the point count together, so "5." and ".5" pass but "." does not.
  if (digits == 0) return false;
  if (!whole && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == text.size();
}

namespace {

template <typename Words>
std::string joined_words(const Words& words, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += separator;
    text += words[i];
  }
  return text;
}

}  // namespace

std::string joined(const std::vector<std::string_view>& names, std::string_view separator) {
  return joined_words(names, separator);
}

std::string joined(const std::vector<std::string>& words, std::string_view separator) {
  return joined_words(words, separator);
}

// Counts the fewest insertions, deletions and substitutions that turn a into b, keeping one row of
// the usual table. After pass i, row[j] is the distance from the first i characters of a to the
// first j of b. For "ab" and "b" the row goes from 0 1 to 1 1 to 2 1, so the answer is 1.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] is the next column's diagonal, so it is saved before being overwritten.
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace tarvo::app
