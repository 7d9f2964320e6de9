#include "core/tokens.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace tarvo {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Whether a number too large or too small for double lies below 1 in
// magnitude. Its exponent alone cannot tell ("0.000...1" has none,
// "1000...0e-5" a negative one): the power of ten of the first significant
// digit plus the exponent decides.
bool below_one(std::string_view number) {
  long long place = 0;
  std::size_t at = 0;
  bool point = false;
  bool significant = false;
  for (; at < number.size() && (number[at] == '.' || (number[at] >= '0' && number[at] <= '9')); ++at) {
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
    if (at < number.size() && (number[at] == '+' || number[at] == '-')) negative = number[at++] == '-';
    for (; at < number.size(); ++at) exponent = std::min(exponent * 10 + (number[at] - '0'), 1LL << 40);
  }
  return place + (negative ? -exponent : exponent) <= 0;
}

}  // namespace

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

// Skips white space and an optional sign; `digits` is left after the sign.
bool TokenReader::take_sign(const char*& begin, const char*& digits) {
  skip_space();
  begin = text_.data() + pos_;
  digits = begin;
  const char* end = text_.data() + text_.size();
  bool negative = false;
  if (digits < end && (*digits == '+' || *digits == '-')) {
    negative = *digits == '-';
    ++digits;
  }
  return negative;
}

bool TokenReader::real(float& value) {
  const char* begin;
  const char* digits;
  const bool negative = take_sign(begin, digits);
  const char* end = text_.data() + text_.size();
  // A second sign is no number ("+-1"); from_chars would accept the '-'.
  if (digits != begin && digits < end && (*digits == '+' || *digits == '-')) return false;
  float parsed = 0.0f;
  auto result = std::from_chars(digits, end, parsed);
  if (result.ec == std::errc::invalid_argument) return false;
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond single precision: the nearest value is an infinity or a zero.
    double wide = 0.0;
    auto again = std::from_chars(digits, end, wide);
    if (again.ec == std::errc()) {
      parsed = static_cast<float>(wide);
    } else {
      std::string_view number(digits, static_cast<std::size_t>(result.ptr - digits));
      parsed = below_one(number) ? 0.0f : std::numeric_limits<float>::infinity();
    }
  }
  value = negative ? -parsed : parsed;
  pos_ += static_cast<std::size_t>(result.ptr - begin);
  return true;
}

bool TokenReader::integer(std::int32_t& value) {
  const char* begin;
  const char* digits;
  const bool negative = take_sign(begin, digits);
  const char* end = text_.data() + text_.size();
  if (digits >= end || *digits < '0' || *digits > '9') return false;
  long long magnitude = 0;
  const char* at = digits;
  for (; at < end && *at >= '0' && *at <= '9'; ++at) {
    magnitude = magnitude * 10 + (*at - '0');
    if (magnitude > (1LL << 31)) return false;  // does not fit: not an integer value
  }
  long long signed_value = negative ? -magnitude : magnitude;
  if (signed_value > std::numeric_limits<std::int32_t>::max()) return false;
  value = static_cast<std::int32_t>(signed_value);
  pos_ += static_cast<std::size_t>(at - begin);
  return true;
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
