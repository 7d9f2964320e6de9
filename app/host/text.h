// Small text helpers of the tarvo command: reading whole files, splitting
// lines and fields, and the number layouts of the result files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::app {

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> read_file(const std::string& path);

// Writes text to path, replacing the file only once the whole text is
// written (ReplacingFile); false when it cannot be written, and then the
// earlier file is as it was.
bool write_file(const std::string& path, std::string_view text);

// Writes all of bytes to fd, going on after interrupted or partial writes;
// false when a write fails.
bool write_all(int fd, std::string_view bytes);

bool file_exists(const std::string& path);
bool directory_exists(const std::string& path);
// Creates the directory and its missing parents; false when that fails.
bool make_directories(const std::string& path);
// "dir/name", without doubling the separator.
std::string join_path(std::string_view dir, std::string_view name);
std::string directory_of(const std::string& path);  // "." for a bare name
std::string base_name(const std::string& path);
std::string stem_of(const std::string& path);       // base name without extension
std::string absolute_path(const std::string& path);

std::string_view trim(std::string_view text);

bool is_digit(char c);
// A plain decimal number as a person writes it: sign, digits with at most one
// point, an optional e or E exponent; a whole number has neither point nor
// exponent. No hexadecimal, no inf or nan, no blanks.
bool is_decimal_number(std::string_view text, bool whole = false);

// Names separated by separator: "a, b, c".
std::string joined(const std::vector<std::string_view>& names, std::string_view separator = ", ");
std::string joined(const std::vector<std::string>& words, std::string_view separator = ", ");
// A CSV field (RFC 4180): as it stands, or quoted, with its quotes doubled,
// when it holds a comma, a quote or a line end.
std::string csv_field(const std::string& text);
std::string lower(std::string_view text);
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);

// Lines of a text, without their line ends (a final line end adds no line).
std::vector<std::string_view> split_lines(std::string_view text);
// The items of a comma-separated list, blanks around them trimmed, empty
// items left out ("a, b,,c" holds a, b and c).
std::vector<std::string> comma_items(std::string_view text);
// Fields separated by blanks or tabs.
std::vector<std::string_view> split_words(std::string_view text);

// The numbers of a line written with a fixed number of decimals and nothing
// between them ("%6.3f%6.3f"): a value that fills its width touches its left
// neighbour (" 5.00010.000" holds 5.000 and 10.000), so the numbers are told
// apart by their decimals. Nothing when the line holds something else.
std::optional<std::vector<std::string>> split_fixed_decimals(std::string_view line, int decimals);

// The value of a number written by the models ("1.00e+001", "-0.500",
// "nan"); nothing when the text is not a number.
std::optional<double> parse_number(std::string_view text);
std::optional<int> parse_integer(std::string_view text);

// A number as a person reads it in a label: "1.00e+001" becomes "10".
std::string short_number(double value);

// A word as a shell reads it, for the commands a hint suggests: as it is
// when it holds nothing a shell treats specially, else in single quotes
// ("my runs/a" becomes 'my runs/a', a quote in it '\'').
std::string shell_word(std::string_view text);

// Letters to insert, delete or replace to turn a into b, for "did you mean".
std::size_t edit_distance(std::string_view a, std::string_view b);

// Quoted for a gnuplot script (single quotes, a quote doubled).
std::string gnuplot_quote(std::string_view text);

}  // namespace tarvo::app
