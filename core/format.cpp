#include "core/format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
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

// Exact decimal conversion of the common cases in integer arithmetic: a
// finite double is m × 2^e, and a conversion needs m × 2^e × 10^s rounded to
// the nearest integer, ties to even, as C's printf rounds. Values whose
// digits do not fit 64 bits go to the general conversion below.
using Wide = unsigned __int128;

constexpr int max_scale_up = 22;    // m × 10^22 stays below 2^127
constexpr int max_scale_down = 19;  // 10^19 is the largest power of ten in 64 bits

constexpr std::array<std::uint64_t, max_scale_down + 1> powers_of_ten = [] {
  std::array<std::uint64_t, max_scale_down + 1> table{};
  std::uint64_t power = 1;
  for (auto& entry : table) {
    entry = power;
    power *= 10;
  }
  return table;
}();

constexpr std::array<Wide, max_scale_up + 1> wide_powers_of_ten = [] {
  std::array<Wide, max_scale_up + 1> table{};
  Wide power = 1;
  for (auto& entry : table) {
    entry = power;
    power *= 10;
  }
  return table;
}();

// A positive normal double as an integer significand and a binary exponent.
struct Binary {
  std::uint64_t significand;  // below 2^53
  int exponent;
};

bool split_normal(double magnitude, Binary& out) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  int biased = static_cast<int>(bits >> 52) & 0x7ff;
  if (biased == 0 || biased == 0x7ff) return false;
  out.significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  out.exponent = biased - 1075;
  return true;
}

// The value times 10^scale, rounded to an integer with ties to even; false
// when it would not fit 64 bits.
// The common case in 64 bits: a value below 2^11 with its fraction, times at
// most 1000.
bool scaled_integer_narrow(Binary value, int scale, std::uint64_t& result) {
  const int shift = -value.exponent;
  const std::uint64_t numerator = value.significand * powers_of_ten[static_cast<std::size_t>(scale)];
  const std::uint64_t whole = numerator >> shift;
  const std::uint64_t rest = numerator & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  result = whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
  return true;
}

bool scaled_integer(Binary value, int scale, std::uint64_t& result) {
  if (scale >= 0 && scale <= 3 && value.exponent < 0 && value.exponent > -64)
    return scaled_integer_narrow(value, scale, result);
  if (scale > max_scale_up || scale < -max_scale_down) return false;
  Wide numerator = value.significand;
  if (scale > 0) numerator *= wide_powers_of_ten[static_cast<std::size_t>(scale)];
  std::uint64_t whole;
  int against_half = -1;  // the dropped binary fraction against one half: -1, 0, +1
  bool fraction_left = false;
  if (value.exponent >= 0) {
    if (value.exponent >= 64 || (numerator >> (64 - value.exponent)) != 0) return false;
    whole = static_cast<std::uint64_t>(numerator << value.exponent);
  } else if (-value.exponent > 126) {
    whole = 0;  // below one half even after the scaling
    fraction_left = true;
  } else {
    int shift = -value.exponent;
    Wide high = numerator >> shift;
    if ((high >> 64) != 0) return false;
    whole = static_cast<std::uint64_t>(high);
    Wide rest = numerator & ((Wide{1} << shift) - 1);
    Wide half = Wide{1} << (shift - 1);
    against_half = rest < half ? -1 : (rest == half ? 0 : 1);
    fraction_left = rest != 0;
  }
  std::uint64_t quotient = whole;
  int rounding = against_half;
  if (scale < 0) {
    // Dividing by an even power of ten: the decimal remainder decides unless
    // it is exactly one half, where the binary fraction breaks the tie.
    std::uint64_t divisor = powers_of_ten[static_cast<std::size_t>(-scale)];
    quotient = whole / divisor;
    std::uint64_t remainder = whole % divisor;
    std::uint64_t half = divisor / 2;
    rounding = remainder < half ? -1 : (remainder > half || fraction_left ? 1 : 0);
  }
  if (rounding > 0 || (rounding == 0 && (quotient & 1) != 0)) {
    if (quotient == UINT64_MAX) return false;
    ++quotient;
  }
  result = quotient;
  return true;
}

// Writes `value` in decimal with at least `digits` digits, two at a time;
// returns the end.
char* write_digits(char* out, std::uint64_t value, int digits) {
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char reversed[24];
  char* end = reversed + sizeof reversed;
  char* at = end;
  while (value >= 100) {
    std::size_t pair = static_cast<std::size_t>(value % 100) * 2;
    value /= 100;
    *--at = pairs[pair + 1];
    *--at = pairs[pair];
  }
  if (value >= 10) {
    std::size_t pair = static_cast<std::size_t>(value) * 2;
    *--at = pairs[pair + 1];
    *--at = pairs[pair];
  } else {
    *--at = static_cast<char>('0' + value);
  }
  while (end - at < digits) *--at = '0';
  std::size_t length = static_cast<std::size_t>(end - at);
  std::memcpy(out, at, length);
  return out + length;
}

// value / 10^power and its remainder, with the precisions of the result files
// divided by constants (the compiler turns those into multiplications).
struct DecimalSplit {
  std::uint64_t high;
  std::uint64_t low;
};

template <int power>
DecimalSplit split_by_constant(std::uint64_t value) {
  constexpr std::uint64_t unit = powers_of_ten[power];
  return {value / unit, value % unit};
}

DecimalSplit split_decimal(std::uint64_t value, int power) {
  switch (power) {
    case 0: return {value, 0};
    case 1: return split_by_constant<1>(value);
    case 2: return split_by_constant<2>(value);
    case 3: return split_by_constant<3>(value);
    case 4: return split_by_constant<4>(value);
    default: {
      std::uint64_t unit = powers_of_ten[static_cast<std::size_t>(power)];
      return {value / unit, value % unit};
    }
  }
}

// %W.Pf in integer arithmetic; returns the length, or 0 when the value needs
// the general conversion.
constexpr int max_fast_fixed_precision = 18;
std::size_t fast_fixed(double value, int precision, char* out) {
  if (precision > max_fast_fixed_precision) return 0;
  double magnitude = std::fabs(value);
  std::uint64_t scaled = 0;
  if (magnitude != 0) {
    Binary binary;
    if (!split_normal(magnitude, binary) || !scaled_integer(binary, precision, scaled)) return 0;
  }
  char* at = out;
  if (std::signbit(value)) *at++ = '-';
  DecimalSplit parts = split_decimal(scaled, precision);
  at = write_digits(at, parts.high, 1);
  if (precision > 0) {
    *at++ = '.';
    at = write_digits(at, parts.low, precision);
  }
  return static_cast<std::size_t>(at - out);
}

// %W.Pe in integer arithmetic, with three exponent digits; returns the length,
// or 0 when the value needs the general conversion.
constexpr int max_fast_exponent_precision = 17;
std::size_t fast_exponent(double value, int precision, char* out) {
  if (precision > max_fast_exponent_precision) return 0;
  double magnitude = std::fabs(value);
  std::uint64_t digits = 0;
  int decimal_exponent = 0;
  if (magnitude != 0) {
    Binary binary;
    if (!split_normal(magnitude, binary)) return 0;
    // floor(log10 2^b) for the leading binary digit b: the decimal exponent or
    // one below it.
    int leading_bit = binary.exponent + 52;
    decimal_exponent = (leading_bit * 78913) >> 18;
    std::uint64_t limit = powers_of_ten[static_cast<std::size_t>(precision + 1)];
    if (!scaled_integer(binary, precision - decimal_exponent, digits)) return 0;
    if (digits >= limit) {
      ++decimal_exponent;
      if (!scaled_integer(binary, precision - decimal_exponent, digits)) return 0;
    }
    if (digits >= limit || digits < powers_of_ten[static_cast<std::size_t>(precision)]) return 0;
  }
  char* at = out;
  if (std::signbit(value)) *at++ = '-';
  DecimalSplit parts = split_decimal(digits, precision);
  *at++ = static_cast<char>('0' + parts.high);
  if (precision > 0) {
    *at++ = '.';
    at = write_digits(at, parts.low, precision);
  }
  *at++ = 'e';
  *at++ = decimal_exponent < 0 ? '-' : '+';
  at = write_digits(at, static_cast<std::uint64_t>(decimal_exponent < 0 ? -decimal_exponent : decimal_exponent), 3);
  return static_cast<std::size_t>(at - out);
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

void TextSink::append_converted(const char* text, std::size_t length, int width, bool left) {
  // A conversion is short and its scratch buffer is long: with room in the
  // sink, blanks and digits go in as fixed-size blocks, which the compiler
  // writes without a library call; what lies past the new end is scratch.
  constexpr std::size_t block = 32;
  std::size_t padding = width > 0 && static_cast<std::size_t>(width) > length ? static_cast<std::size_t>(width) - length : 0;
  if (length > block || padding > block || capacity_ - size_ < 2 * block)
    return append({text, length}, width, left);
  char* at = buffer_ + size_;
  if (left) {
    std::memcpy(at, text, block);
    std::memset(at + length, ' ', block);
  } else {
    std::memset(at, ' ', block);
    std::memcpy(at + padding, text, block);
  }
  size_ += padding + length;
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
  if (std::size_t length = fast_fixed(value, std::clamp(precision, 0, max_precision), digits))
    return append_converted(digits, length, width, left);
  auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed,
                              std::clamp(precision, 0, max_precision));
  append({digits, static_cast<std::size_t>(result.ptr - digits)}, width, left);
}

void TextSink::put_exponent(double value, int width, int precision, bool left) {
  if (!std::isfinite(value)) return append(non_finite_text(value), width, left);
  char digits[conversion_capacity];
  if (std::size_t length = fast_exponent(value, std::clamp(precision, 0, max_precision), digits))
    return append_converted(digits, length, width, left);
  auto result = std::to_chars(digits, digits + sizeof digits - 2, value, std::chars_format::scientific,
                              std::clamp(precision, 0, max_precision));
  std::size_t length = widen_exponent(digits, static_cast<std::size_t>(result.ptr - digits));
  append({digits, length}, width, left);
}

void TextSink::print(std::string_view format, std::initializer_list<FormatArg> args) {
  const FormatArg* arg = args.begin();
  std::size_t i = 0;
  while (i < format.size()) {
    // Formats are a few characters long: a plain scan beats a library search.
    std::size_t percent = i;
    while (percent < format.size() && format[percent] != '%') ++percent;
    if (percent > i) append(format.substr(i, percent - i), 0, false);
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

namespace {

// Opens `name` to write as fopen does ("wb" or "ab"), except that a named
// pipe that no process reads is refused instead of waited on for ever.
std::FILE* open_for_writing(const char* name, bool append) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (append ? O_APPEND : O_TRUNC);
  const int fd = ::open(name, flags, 0666);
  if (fd < 0) return nullptr;
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) (void)::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);  // writes wait as they always do
  std::FILE* file = ::fdopen(fd, append ? "ab" : "wb");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

[[noreturn]] void refuse_to_open(const char* name) {
  if (errno == ENXIO) throw OutputError(name, "cannot open for writing: it is a named pipe that no process reads");
  throw OutputError(name, std::string("cannot open for writing: ") + std::strerror(errno));
}

}  // namespace

ResultFile::ResultFile(const char* name, Mode mode) : name_(name) {
  if (mode == Mode::replace) {
    open_replacement();
    if (file_ != nullptr) return;
    mode = Mode::truncate;  // no regular file: written itself
  }
  file_ = open_for_writing(name_, mode == Mode::append);
  if (file_ == nullptr) refuse_to_open(name_);
}

void ResultFile::open_replacement() {
  struct stat target_status {};
  const bool exists = ::stat(name_, &target_status) == 0;
  if (exists && !S_ISREG(target_status.st_mode)) return;
  struct stat link_status {};
  const bool link = ::lstat(name_, &link_status) == 0 && S_ISLNK(link_status.st_mode);
  if (link && !exists) return;  // a dangling link: writing creates what it points to
  target_ = name_;
  if (link) {
    // Replaced where the link points, so that the link stays.
    char* resolved = ::realpath(name_, nullptr);
    if (resolved == nullptr) throw OutputError(name_, std::string("cannot open for writing: ") + std::strerror(errno));
    target_ = resolved;
    std::free(resolved);
  }
  replacement_ = target_ + ".partial";
  const int fd = ::open(replacement_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    replacement_.clear();
    throw OutputError(name_, std::string("cannot open for writing: ") + std::strerror(error));
  }
  // The new file keeps the permissions of the one it replaces.
  if (exists) (void)::fchmod(fd, target_status.st_mode & 07777);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    ::close(fd);
    ::unlink(replacement_.c_str());
    replacement_.clear();
    throw OutputError(name_, std::string("cannot open for writing: ") + std::strerror(error));
  }
}

ResultFile::~ResultFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!replacement_.empty()) ::unlink(replacement_.c_str());
}

void ResultFile::commit() {
  if (replacement_.empty()) return;
  if (file_ != nullptr) close();
  if (std::rename(replacement_.c_str(), target_.c_str()) != 0)
    throw OutputError(name_, std::string("cannot replace the earlier file: ") + std::strerror(errno));
  replacement_.clear();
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
