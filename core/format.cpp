#include "core/format.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/error.h"

namespace tarvo {
namespace {

// Longest text one conversion can produce: %f of the largest double has 309
// integer digits; precisions above the cap are refused by the format parser.
constexpr int max_precision = 60;
constexpr std::size_t conversion_capacity = 400;

// Infinity and NaN as C writes them for %f and %e: "inf", "-inf", "nan", "-nan".
std::string_view non_finite_text(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  return value < 0 ? "-inf" : "inf";
}

// Widens a two-digit exponent ("e+05") to three digits ("e+005").
std::size_t widen_exponent(char* text, std::size_t length) {
  char* mark = static_cast<char*>(std::memchr(text, 'e', length));
  if (mark == nullptr) return length;
  std::size_t digits_begin = static_cast<std::size_t>(mark - text) + 2;  // after 'e' and sign
  std::size_t digits = length - digits_begin;
  if (digits >= 3) return length;
  std::size_t pad = 3 - digits;
  std::memmove(text + digits_begin + pad, text + digits_begin, digits);
  std::memset(text + digits_begin, '0', pad);
  return length + pad;
}

// A real given to %d: its whole part, 0 when it has none that fits.
long long whole_part(double value) {
  constexpr double limit = 9.2e18;
  return std::isfinite(value) && std::fabs(value) < limit ? static_cast<long long>(value) : 0;
}

}  // namespace

void TextSink::append(std::string_view text, int width, bool left) {
  std::size_t padding = width > 0 && static_cast<std::size_t>(width) > text.size()
                            ? static_cast<std::size_t>(width) - text.size()
                            : 0;
  if (size_ + padding + text.size() > capacity_) {
    overflowed_ = true;
    return;
  }
  if (!left) {
    std::memset(buffer_ + size_, ' ', padding);
    size_ += padding;
  }
  // An empty view may carry no pointer at all, which memcpy must not be given.
  if (!text.empty()) std::memcpy(buffer_ + size_, text.data(), text.size());
  size_ += text.size();
  if (left) {
    std::memset(buffer_ + size_, ' ', padding);
    size_ += padding;
  }
}

void TextSink::put_text(std::string_view text, int width, bool left) { append(text, width, left); }

void TextSink::put_integer(long long value, int width, bool left) {
  char digits[32];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  append({digits, static_cast<std::size_t>(result.ptr - digits)}, width, left);
}

void TextSink::put_fixed(double value, int width, int precision, bool left) {
  if (!std::isfinite(value)) return append(non_finite_text(value), width, left);
  char digits[conversion_capacity];
  auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed,
                              std::clamp(precision, 0, max_precision));
  append({digits, static_cast<std::size_t>(result.ptr - digits)}, width, left);
}

void TextSink::put_exponent(double value, int width, int precision, bool left) {
  if (!std::isfinite(value)) return append(non_finite_text(value), width, left);
  char digits[conversion_capacity];
  auto result = std::to_chars(digits, digits + sizeof digits - 2, value, std::chars_format::scientific,
                              std::clamp(precision, 0, max_precision));
  std::size_t length = widen_exponent(digits, static_cast<std::size_t>(result.ptr - digits));
  append({digits, length}, width, left);
}

void TextSink::print(std::string_view format, std::initializer_list<FormatArg> args) {
  const FormatArg* arg = args.begin();
  std::size_t i = 0;
  while (i < format.size()) {
    std::size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) percent = format.size();
    append(format.substr(i, percent - i), 0, false);
    if (percent >= format.size()) break;
    i = percent + 1;
    if (i < format.size() && format[i] == '%') {
      append("%", 0, false);
      ++i;
      continue;
    }
    bool left = false;
    while (i < format.size() && (format[i] == '-' || format[i] == ' ' || format[i] == '+')) {
      left = left || format[i] == '-';
      ++i;
    }
    int width = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') width = width * 10 + (format[i++] - '0');
    int precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      precision = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9')
        precision = precision * 10 + (format[i++] - '0');
    }
    if (i >= format.size() || arg == args.end()) break;  // a malformed format writes what it can
    char conversion = format[i++];
    const FormatArg& value = *arg++;
    double real = value.kind == FormatArg::Kind::integer ? static_cast<double>(value.integer) : value.real;
    switch (conversion) {
      case 'd':
        put_integer(value.kind == FormatArg::Kind::integer ? value.integer : whole_part(value.real), width, left);
        break;
      case 's':
        put_text(value.kind == FormatArg::Kind::text ? value.text : std::string_view{}, width, left);
        break;
      case 'f':
        put_fixed(real, width, precision < 0 ? 6 : precision, left);
        break;
      case 'e':
        put_exponent(real, width, precision < 0 ? 6 : precision, left);
        break;
      default:
        break;
    }
  }
}

std::string format(std::string_view format_text, std::initializer_list<FormatArg> args) {
  std::string out(4096, '\0');
  for (;;) {
    TextSink sink(out.data(), out.size());
    sink.print(format_text, args);
    if (!sink.overflowed()) {
      out.resize(sink.size());
      return out;
    }
    out.resize(out.size() * 4);
  }
}

ResultFile::ResultFile(const char* name, Mode mode) : name_(name) {
  file_ = std::fopen(name_, mode == Mode::truncate ? "wb" : "ab");
  if (file_ == nullptr) throw OutputError(name_, std::string("cannot open for writing: ") + std::strerror(errno));
}

ResultFile::~ResultFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void ResultFile::print(std::string_view format_text, std::initializer_list<FormatArg> args) {
  // A result line is far shorter than half the buffer, so one flush makes room.
  if (sink_.size() > capacity / 2) flush();
  sink_.print(format_text, args);
  if (sink_.overflowed()) throw OutputError(name_, "line too long for the result buffer");
}

void ResultFile::put(std::string_view text) {
  if (text.size() > capacity) {
    flush();
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
      throw OutputError(name_, std::string("write failed: ") + std::strerror(errno));
    return;
  }
  if (sink_.size() + text.size() > capacity) flush();
  sink_.put_text(text);
}

void ResultFile::flush() {
  if (file_ == nullptr) return;
  std::string_view pending = sink_.view();
  if (!pending.empty() && std::fwrite(pending.data(), 1, pending.size(), file_) != pending.size())
    throw OutputError(name_, std::string("write failed: ") + std::strerror(errno));
  sink_.clear();
  if (std::fflush(file_) != 0) throw OutputError(name_, std::string("write failed: ") + std::strerror(errno));
}

int ResultFile::close() {
  if (file_ == nullptr) return 0;
  flush();
  int status = std::fclose(file_);
  file_ = nullptr;
  if (status != 0) throw OutputError(name_, std::string("close failed: ") + std::strerror(errno));
  return 0;
}

}  // namespace tarvo
