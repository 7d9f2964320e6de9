#include "core/tokens.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace tarvo {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent_mark(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

// Skips a run of digits from `at`; returns how many there were.
std::size_t skip_digits(std::string_view text, std::size_t& at) {
  const std::size_t from = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  return at - from;
}

// Where the exponent mark of a well-formed real stands (npos without one), or
// nothing when `unsigned_real` is not digits with at most one point (at least
// one digit) and an optional exponent of an optional sign and digits.
bool real_form(std::string_view unsigned_real, std::size_t& mark) {
  std::size_t at = 0;
  std::size_t digits = skip_digits(unsigned_real, at);
  if (at < unsigned_real.size() && unsigned_real[at] == '.') {
    ++at;
    digits += skip_digits(unsigned_real, at);
  }
  if (digits == 0) return false;
  mark = std::string_view::npos;
  if (at == unsigned_real.size()) return true;
  if (!is_exponent_mark(unsigned_real[at])) return false;
  mark = at++;
  if (at < unsigned_real.size() && is_sign(unsigned_real[at])) ++at;
  return skip_digits(unsigned_real, at) > 0 && at == unsigned_real.size();
}

// Whether a number too large or too small for double lies below 1 in
// magnitude. Its exponent alone cannot tell ("0.000...1" has none,
// "1000...0e-5" a negative one): the power of ten of the first significant
// digit plus the exponent decides.
bool below_one(std::string_view number) {
  long long place = 0;
  std::size_t at = 0;
  bool point = false;
  bool significant = false;
  for (; at < number.size() && (number[at] == '.' || is_digit(number[at])); ++at) {
    if (number[at] == '.') {
      point = true;
    } else if (!significant && number[at] == '0') {
      if (point) --place;
    } else {
      significant = true;
      if (!point) ++place;
    }
  }
  long long exponent = 0;
  bool negative = false;
  if (at < number.size()) {  // the exponent mark
    ++at;
    if (at < number.size() && is_sign(number[at])) negative = number[at++] == '-';
    for (; at < number.size(); ++at) exponent = std::min(exponent * 10 + (number[at] - '0'), 1LL << 40);
  }
  return place + (negative ? -exponent : exponent) <= 0;
}

// The single-precision value of a well-formed unsigned real written with an
// e exponent (or none), or nothing when it rounds beyond the largest one.
bool convert_real(std::string_view number, float& value) {
  const char* end = number.data() + number.size();
  float parsed = 0.0f;
  auto result = std::from_chars(number.data(), end, parsed);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond single precision (or near its smallest values): the nearest
    // value is a zero, a subnormal or beyond the range.
    double wide = 0.0;
    auto again = std::from_chars(number.data(), end, wide);
    if (again.ec == std::errc()) {
      parsed = static_cast<float>(wide);
    } else if (below_one(number)) {
      parsed = 0.0f;
    } else {
      return false;
    }
  } else if (result.ec != std::errc() || result.ptr != end) {
    return false;  // not reached for a well-formed real
  }
  if (std::isinf(parsed)) return false;
  value = parsed;
  return true;
}

}  // namespace

std::string_view real_problem(NumberRead read) {
  switch (read) {
    case NumberRead::number: return "is a number";
    case NumberRead::out_of_range: return "is beyond the range of a single-precision real";
    case NumberRead::end_of_text: return "is missing: the file ends before it";
    case NumberRead::not_a_number: break;
  }
  return "is not a number";
}

std::string_view integer_problem(NumberRead read) {
  switch (read) {
    case NumberRead::number: return "is a whole number";
    case NumberRead::out_of_range: return "is a whole number beyond the range -2147483648 to 2147483647";
    case NumberRead::end_of_text: return "is missing: the file ends before it";
    case NumberRead::not_a_number: break;
  }
  return "is not a whole number";
}

void TokenReader::skip_space() {
  while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
}

bool TokenReader::at_end() {
  skip_space();
  return pos_ >= text_.size();
}

std::string_view TokenReader::peek_token() {
  skip_space();
  std::size_t end = pos_;
  while (end < text_.size() && !is_space(text_[end])) ++end;
  return text_.substr(pos_, end - pos_);
}

std::string_view TokenReader::word(std::size_t limit) {
  std::string_view token = peek_token();
  pos_ += token.size();
  return token.substr(0, std::min(limit, token.size()));
}

NumberRead TokenReader::real(float& value) {
  const std::string_view token = peek_token();
  if (token.empty()) return NumberRead::end_of_text;
  const bool negative = token[0] == '-';
  const std::string_view number = is_sign(token[0]) ? token.substr(1) : token;
  std::size_t mark = std::string_view::npos;
  if (!real_form(number, mark)) return NumberRead::not_a_number;
  float parsed = 0.0f;
  bool in_range = false;
  if (mark != std::string_view::npos && number[mark] != 'e' && number[mark] != 'E') {
    // The standard conversion knows only e as the exponent mark.
    std::string with_e(number);
    with_e[mark] = 'e';
    in_range = convert_real(with_e, parsed);
  } else {
    in_range = convert_real(number, parsed);
  }
  if (!in_range) return NumberRead::out_of_range;
  value = negative ? -parsed : parsed;
  pos_ += token.size();
  return NumberRead::number;
}

NumberRead TokenReader::integer(std::int32_t& value) {
  const std::string_view token = peek_token();
  if (token.empty()) return NumberRead::end_of_text;
  const bool negative = token[0] == '-';
  const std::string_view digits = is_sign(token[0]) ? token.substr(1) : token;
  std::size_t at = 0;
  if (skip_digits(digits, at) == 0 || at != digits.size()) return NumberRead::not_a_number;
  long long magnitude = 0;
  for (char c : digits) magnitude = std::min(magnitude * 10 + (c - '0'), 1LL << 40);
  const long long signed_value = negative ? -magnitude : magnitude;
  if (signed_value > std::numeric_limits<std::int32_t>::max() ||
      signed_value < std::numeric_limits<std::int32_t>::min())
    return NumberRead::out_of_range;
  value = static_cast<std::int32_t>(signed_value);
  pos_ += token.size();
  return NumberRead::number;
}

std::string_view TokenReader::rest_of_line(std::size_t limit) {
  skip_space();
  std::size_t end = text_.find_first_of("\r\n", pos_);
  if (end == std::string_view::npos) end = text_.size();
  std::string_view line_text = text_.substr(pos_, end - pos_);
  pos_ = end;
  return line_text.substr(0, std::min(limit, line_text.size()));
}

int TokenReader::line() const {
  std::size_t upto = std::min(pos_, text_.size());
  return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(upto), '\n'));
}

}  // namespace tarvo
