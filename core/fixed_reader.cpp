/*
 * Reads fixed-column text records under the control of a format descriptor list, filling
 * caller-supplied targets. Opening a file loads its whole text, and the record offsets then move
 * forward through it. Each read parses its format into a flat item list and walks that list and
 * the targets together, cutting one field per element from the current record and handing numeric
 * fields to the converters. The record position and the count of records still to be fetched live
 * in the file object, so successive reads depend on their order. Malformed formats raise
 * logic_error, while bad data raises InputError or is collected as a fault.
 */
#include "core/fixed_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <limits>
#include <stdexcept>
#include <optional>

#include "core/error.h"
#include "core/input_text.h"

namespace tarvo {

// The stride counts elements, not bytes: read() stores element k at first + k * stride, so a
// stride of 10 fills every tenth slot of the array.
Target Target::strided(std::int32_t* first, int count, int stride) {
  return Target(Kind::integer, first, count, stride, 0);
}

Target Target::strided(float* first, int count, int stride) { return Target(Kind::real, first, count, stride, 0); }

// A text target is a single element of length characters, so one A descriptor fills it whole,
// whatever the descriptor's width.
Target Target::text(char* first, int length) { return Target(Kind::text, first, 1, 1, length); }

namespace {

// ---------------------------------------------------------------------------
// Descriptor lists

enum class Op { data, skip, slash, open, close, end };

struct Item {
  Op op;
  char letter = 0;  // 'a', 'f' or 'i' for data items
  int width = 0;    // field width, or columns to skip
  int decimals = 0; // implied fraction digits of an F field
  int repeat = 1;   // repeat count of a data item or a group
  int partner = 0;  // index of the matching open/close item
};

// The closing end item takes one of these places, which leaves 63 for the descriptors themselves.
constexpr int max_items = 64;

struct Descriptors {
  std::array<Item, max_items> items;
  int size = 0;
  // An index into items: 0 when the list has no inner group, otherwise the open item of the last
  // group at the outermost level.
  int reversion = 0;  // where the list restarts when it ends with targets left
  bool reversion_has_data = false;
};

// A bad format is a mistake in the calling code and not in an input file, hence logic_error, which
// the fault list of read() does not catch.
[[noreturn]] void bad_format(std::string_view format) {
  throw std::logic_error("malformed format descriptor list: " + std::string(format));
}

// Parses "(a17, 2f6.1, 10(/i5))" into items; blanks are ignored, case folded.
Descriptors parse_descriptors(std::string_view format) {
  std::array<char, 256> text{};
  std::size_t length = 0;
  for (char c : format) {
    if (c == ' ' || c == '\t') continue;
    if (length == text.size()) bad_format(format);
    text[length++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  if (length < 2 || text[0] != '(' || text[length - 1] != ')') bad_format(format);

  Descriptors list;
  std::array<int, 16> open_stack{};
  int depth = 0;
  int last_top_group = -1;
  auto push = [&](Item item) {
    if (list.size == max_items) bad_format(format);
    list.items[list.size++] = item;
  };
  // Advances i past the digits and returns -1 when there are none, so callers can tell a missing
  // number from a zero. The bound of 100000 is checked after each digit, which keeps value * 10
  // from overflowing.
  auto read_number = [&](std::size_t& i) {
    int value = 0;
    bool any = false;
    while (i < length && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + (text[i++] - '0');
      if (value > 100000) bad_format(format);
      any = true;
    }
    return any ? value : -1;
  };

  // The outer parentheses are not items: the walk starts after the first and stops before the
  // last, so depth 0 means directly inside them.
  for (std::size_t i = 1; i + 1 < length;) {
    char c = text[i];
    if (c == ',') {
      ++i;
      continue;
    }
    if (c == '/') {
      push({Op::slash});
      ++i;
      continue;
    }
    // The number before a letter or a parenthesis is read first. Its meaning depends on what
    // follows: a repeat count for data and groups, a number of columns for x.
    int count = read_number(i);
    if (count == 0 || i + 1 >= length) bad_format(format);  // a repeat count is at least 1
    c = text[i];
    if (c == '(') {
      if (depth == static_cast<int>(open_stack.size())) bad_format(format);
      // Only groups opened at depth 0 are remembered, so a nested group never becomes the restart
      // point.
      if (depth == 0) last_top_group = list.size;
      open_stack[depth++] = list.size;
      push({Op::open, 0, 0, 0, count < 0 ? 1 : count});
      ++i;
    } else if (c == ')') {
      if (depth == 0 || count >= 0) bad_format(format);
      int open = open_stack[--depth];
      // The item just before this close is its own open, so the group would repeat without doing
      // anything.
      if (open == list.size - 1) bad_format(format);  // an empty group
      push({Op::close, 0, 0, 0, 1, open});
      list.items[open].partner = list.size - 1;
      ++i;
    } else if (c == 'x') {
      push({Op::skip, 0, count < 0 ? 1 : count});
      ++i;
    } else if (c == 'a' || c == 'f' || c == 'i') {
      ++i;
      int width = read_number(i);
      if (width <= 0) bad_format(format);
      int decimals = 0;
      if (i < length && text[i] == '.') {
        ++i;
        decimals = read_number(i);
        if (decimals < 0) bad_format(format);
      }
      push({Op::data, c, width, decimals, count < 0 ? 1 : count});
    } else {
      bad_format(format);
    }
  }
  if (depth != 0) bad_format(format);
  push({Op::end});

  // For "(a17, 2f6.1, 10(/i5))" the items are a17, f6.1, open, slash, i5, close and end, so the
  // restart index is 2. The group's repeat count applies again after a restart.
  list.reversion = last_top_group < 0 ? 0 : last_top_group;
  for (int k = list.reversion; k < list.size; ++k)
    if (list.items[k].op == Op::data) list.reversion_has_data = true;
  return list;
}

// ---------------------------------------------------------------------------
// Field conversions

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The field's characters without blanks, into `out`; false when too long.
template <std::size_t N>
bool compact_field(std::string_view field, std::array<char, N>& out, std::size_t& length) {
  // Blanks inside a number are dropped as well as those around it, so "1 2" becomes "12". A tab is
  // kept and makes the conversion fail.
  length = 0;
  for (char c : field) {
    if (c == ' ') continue;
    if (length == N) return false;
    out[length++] = c;
  }
  return true;
}

}  // namespace

// A blank field reads as 0. Record and column serve only to locate the field in an error.
std::int32_t convert_integer_field(std::string_view field, const std::string& file, int record, int column) {
  std::array<char, 512> text;
  std::size_t length = 0;
  auto bad = [&](const char* reason) { return InputError(file, record, column, std::string(field), reason); };
  if (!compact_field(field, text, length)) throw bad("Bad value during integer read");
  if (length == 0) return 0;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    ++i;
  }
  std::int64_t magnitude = 0;
  // This is 2147483648, one more than the largest positive value, because the magnitude of the
  // most negative integer must pass. The check after the loop refuses it when there is no minus
  // sign.
  constexpr std::int64_t limit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
  bool overflow = false;
  for (; i < length; ++i) {
    if (!is_digit(text[i])) throw bad("Bad value during integer read");
    // Once past the limit the magnitude stops growing, but the loop goes on so that a later
    // non-digit is still reported as a bad value and not as an overflow.
    if (!overflow) magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) overflow = true;
  }
  if (overflow || (!negative && magnitude == limit)) throw bad("Value overflowed during integer read");
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// Collects the digits without their point and folds the point's position into a decimal exponent.
// "1.5-3" gives digits 15, one fraction digit and exponent -3, hence 15e-4, or 0.0015.
float convert_real_field(std::string_view field, int implied_decimals, const std::string& file, int record,
                         int column) {
  std::array<char, 512> text;
  std::size_t length = 0;
  auto bad = [&] {
    return InputError(file, record, column, std::string(field), "Bad value during floating point read");
  };
  if (!compact_field(field, text, length)) throw bad();
  if (length == 0) return 0.0f;

  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    ++i;
  }
  // Mantissa: digits with at most one point.
  std::array<char, 540> digits;
  std::size_t digit_count = 0;
  long fraction_digits = 0;
  bool point = false;
  for (; i < length; ++i) {
    char c = text[i];
    if (is_digit(c)) {
      digits[digit_count++] = c;
      if (point) ++fraction_digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digit_count == 0) throw bad();
  // Implied decimals count only when the field has no point of its own: "12345" under f6.1 is
  // 1234.5, while "123.45" stays as written.
  if (!point) fraction_digits = implied_decimals;

  // Exponent: E or D with an optionally signed integer, or a bare sign and integer.
  long exponent = 0;
  if (i < length) {
    char c = text[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D') ++i;
    else if (c != '+' && c != '-') throw bad();
    bool exponent_negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    if (i >= length) throw bad();
    for (; i < length; ++i) {
      if (!is_digit(text[i])) throw bad();
      // Digits past this bound are checked but no longer accumulated, so a long exponent cannot
      // overflow.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }

  // "<digits>e<exponent>" read with correct rounding to single precision.
  long scale = exponent - fraction_digits;
  // The text held at most 512 characters, so the 540 places of digits leave room for the 'e' and
  // the signed scale.
  char* end = digits.data() + digit_count;
  *end++ = 'e';
  auto written = std::to_chars(end, digits.data() + digits.size(), scale);
  float value = 0.0f;
  auto parsed = std::from_chars(digits.data(), written.ptr, value);
  if (parsed.ec == std::errc::result_out_of_range) {
    bool all_zero = true;
    for (std::size_t k = 0; k < digit_count; ++k) all_zero = all_zero && digits[k] == '0';
    value = (!all_zero && scale > 0) ? std::numeric_limits<float>::infinity() : 0.0f;
  } else if (parsed.ec != std::errc()) {
    throw bad();
  }
  return negative ? -value : value;
}

// ---------------------------------------------------------------------------
// Files and records

RecordFile::RecordFile(std::string name, std::string text) : name_(std::move(name)), text_(std::move(text)) {}

namespace {

// Trailing blanks of the name are dropped first, so a name padded to a fixed length works. With
// create false nothing on disk changes: a missing file without the old status reads as empty text.
RecordFile open_file(std::string_view name, OpenStatus status, bool create) {
  return working_on(name, [&] {
    std::string trimmed(name);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    std::optional<std::string> text = read_text_file(trimmed);
    if (!text) {
      if (status == OpenStatus::old) throw InputError(trimmed, "File '" + trimmed + "' does not exist");
      if (!create && ::access(trimmed.c_str(), F_OK) != 0) text = std::string();
      // Without a status a missing file is created empty.
      if (!create) {
      } else if (std::FILE* created = std::fopen(trimmed.c_str(), "ab")) {
        // The file was opened for appending, so one that exists but could not be read is not
        // truncated here.
        std::fclose(created);
        text = read_text_file(trimmed);
      }
      if (!text) throw InputError(trimmed, "cannot be opened for reading");
    }
    return RecordFile(std::move(trimmed), std::move(*text));
  });
}

}  // namespace

RecordFile RecordFile::open(std::string_view name, OpenStatus status) { return open_file(name, status, true); }

RecordFile RecordFile::open_to_check(std::string_view name, OpenStatus status) {
  return open_file(name, status, false);
}

// Raises the error unless a fault list is set; with one, the error is stored and control returns
// to the caller, which must be able to go on.
void RecordFile::refuse(InputError error) const {
  if (faults_ == nullptr) throw error;
  faults_->push_back(std::move(error));
}

// A record ends at a line feed, a carriage return or the pair, which counts once. A line end at
// the very end of the text starts no further record: "a\r\nb\n" holds two. At the end of the text
// the record number stays as it was.
bool RecordFile::next_record() {
  if (next_offset_ >= text_.size()) {
    have_record_ = false;
    return false;
  }
  std::size_t end = text_.find_first_of("\r\n", next_offset_);
  if (end == std::string::npos) end = text_.size();
  record_begin_ = next_offset_;
  record_end_ = end;
  next_offset_ = end;
  if (end < text_.size()) next_offset_ += (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') ? 2 : 1;
  ++record_;
  have_record_ = true;
  return true;
}

// The view points into text_, so it must not outlive this object.
std::string_view RecordFile::current_record() const {
  if (!have_record_) return {};
  return std::string_view(text_).substr(record_begin_, record_end_ - record_begin_);
}

void RecordFile::read(std::string_view format, std::initializer_list<Target> targets) {
  read(format, std::span<const Target>(targets.begin(), targets.size()));
}

void RecordFile::read(std::string_view format, std::span<const Target> targets) {
  // A malformed number is raised, or kept and read as 0 (keep_field_faults).
  const auto kept_or_raised = [this](auto convert) -> decltype(convert()) {
    // Without a fault list the error leaves read() at once, and the targets filled so far keep
    // their new values.
    if (faults_ == nullptr) return convert();
    try {
      return convert();
    } catch (const InputError& error) {
      faults_->push_back(error);
      return 0;
    }
  };
  const Descriptors list = parse_descriptors(format);

  // Walks the targets element by element.
  std::size_t target_index = 0;
  int element = 0;
  auto skip_empty_targets = [&] {
    // Targets with a count of zero or less are passed over here, so read_field() always finds a
    // real element.
    while (target_index < targets.size() && element >= targets[target_index].count) {
      ++target_index;
      element = 0;
    }
  };
  skip_empty_targets();
  auto targets_left = [&] { return target_index < targets.size(); };

  // Records: the statement starts on the next record; a slash only notes that
  // the following field reads a later record, so a slash after the last field
  // asks for no record the file lacks.
  int& pending_records = pending_records_;
  // Slashes left over from the previous read are still counted in this member. After "(i5/)" one
  // record is pending, so the next read moves on two.
  pending_records += 1;
  int column = 1;
  // Past the end of every record each column reads as a blank, so a position
  // far out (skips repeated by nested groups) stops there instead of
  // overflowing: no record of a readable input reaches this column.
  constexpr long long far_column = std::numeric_limits<std::int32_t>::max() / 2;
  auto move_right = [&](int columns) {
    column = static_cast<int>(std::min<long long>(static_cast<long long>(column) + columns, far_column));
  };
  auto need_record = [&] {
    while (pending_records > 0) {
      if (!next_record()) throw InputError(name_, record_ + 1, 0, "End of file");
      --pending_records;
    }
  };
  // The first record is fetched even when there are no targets, so an empty read skips a record
  // and fails at the end of the file.
  need_record();

  auto read_field = [&](const Item& item) {
    need_record();
    const Target& target = targets[target_index];
    std::string_view record = current_record();
    std::size_t start = static_cast<std::size_t>(column - 1);
    std::string_view available = start < record.size() ? record.substr(start) : std::string_view{};
    std::string_view field = available.substr(0, std::min<std::size_t>(available.size(), item.width));
    int advance = item.width;
    if (item.letter != 'a') {
      std::size_t comma = field.find(',');
      // A comma ends a numeric field early and is consumed with it. With "12,345" under i5 the
      // field is "12", the position advances by 3, and the next field starts at "345".
      if (comma != std::string_view::npos) {
        field = field.substr(0, comma);
        advance = static_cast<int>(comma) + 1;
      }
    }
    std::size_t offset = static_cast<std::size_t>(element) * static_cast<std::size_t>(target.stride);
    if (item.letter == 'a' && target.kind == Target::Kind::text) {
      // Characters beyond the record are blanks; a wide field keeps its rightmost characters.
      char* out = static_cast<char*>(target.first) + offset * static_cast<std::size_t>(target.text_length);
      int length = target.text_length;
      // With a8 into 4 characters, skip is 4 and columns 5 to 8 of the field are kept. With a3
      // into 5, the last two characters become blanks.
      int skip = item.width > length ? item.width - length : 0;
      for (int k = 0; k < length; ++k) {
        int source = skip + k;
        out[k] = (source < item.width && static_cast<std::size_t>(source) < field.size()) ? field[source] : ' ';
      }
    } else if (item.letter == 'i' && target.kind == Target::Kind::integer) {
      static_cast<std::int32_t*>(target.first)[offset] =
          kept_or_raised([&] { return convert_integer_field(field, name_, record_, column); });
    } else if (item.letter == 'f' && target.kind == Target::Kind::real) {
      static_cast<float*>(target.first)[offset] =
          kept_or_raised([&] { return convert_real_field(field, item.decimals, name_, record_, column); });
    } else {
      throw std::logic_error("descriptor " + std::string(1, item.letter) + " does not match its target in " +
                             std::string(format));
    }
    move_right(advance);
    ++element;
    skip_empty_targets();
  };

  struct Frame {
    int open;
    int remaining;
  };
  // Parsing allows no more than 16 open groups, so the depth cannot pass the end of this array.
  std::array<Frame, 16> frames{};
  int depth = 0;
  int at = 0;
  // Groups repeated many times over with no field in them would walk for
  // ages: a list that passes this many descriptors without filling a target
  // does no work and is refused.
  constexpr long idle_limit = 1'000'000;
  long idle = 0;
  for (;;) {
    const Item& item = list.items[at];
    // Only non-data items count, and a data item that was read sets the count back to zero, so
    // long lists that keep filling targets are not affected.
    if (item.op != Op::data && ++idle > idle_limit) bad_format(format);
    switch (item.op) {
      case Op::data:
        for (int r = 0; r < item.repeat; ++r) {
          // The read ends at the first data item that finds no target, so slashes and skips before
          // that item still take effect and those after it do not.
          if (!targets_left()) return;
          read_field(item);
        }
        idle = 0;
        ++at;
        break;
      case Op::skip:
        move_right(item.width);
        ++at;
        break;
      case Op::slash:
        ++pending_records;
        column = 1;
        ++at;
        break;
      case Op::open:
        frames[depth++] = {at, item.repeat};
        ++at;
        break;
      case Op::close:
        // The count started at the group's repeat, so the body runs exactly that many times; the
        // jump goes to the item after the open, which leaves the frame in place.
        if (--frames[depth - 1].remaining > 0) {
          at = frames[depth - 1].open + 1;
        } else {
          --depth;
          ++at;
        }
        break;
      case Op::end:
        if (!targets_left()) return;
        // Without a data item from the restart point on, the walk would restart forever with the
        // same targets left.
        if (!list.reversion_has_data) bad_format(format);
        // The list is used up with targets left: next record, restart at the last top-level group.
        ++pending_records;
        column = 1;
        depth = 0;
        // A restarted group that begins with a slash adds its own pending record to the one above,
        // so "10(/i5)" leaves one record unread at each restart.
        at = list.reversion;
        break;
    }
  }
}

}  // namespace tarvo
