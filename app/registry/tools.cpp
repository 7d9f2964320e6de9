// The tools with which a model's layout finds its entries: lines of a text,
// fields of a fixed-column file, pairs of a token file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "app/registry/tables.h"
#include "app/host/text.h"
#include "core/error.h"
#include "core/fixed_reader.h"

namespace tarvo::app::registry::detail {

// Compares the part of each spec's name before '[' with family, so "depth" finds a spec named
// "depth[n]". The first match wins. The reference returned points into specs, and entries keep its
// address, so the specs must outlive the layout built from them. A family without a spec is an
// error of the program, not of the user's input, hence the logic_error.
const InputSpec& spec_named(std::span<const InputSpec> specs, std::string_view family) {
  for (const InputSpec& spec : specs)
    if (family_of(spec.name) == family) return spec;
  throw std::logic_error("registry: no entry family \"" + std::string(family) + "\"");
}

namespace {

// The text case leaves the switch for the final return, which also gives a result for a value
// outside the enumerators.
Kind kind_of(ValueKind kind) {
  switch (kind) {
    case ValueKind::real: return Kind::real;
    case ValueKind::integer: return Kind::integer;
    case ValueKind::text: break;
  }
  return Kind::text;
}

}  // namespace

// An infinite limit leaves that end of the Range unset, so only finite bounds are carried over.
// The comparisons are strict for this reason: minus infinity is not greater than itself. The open
// flags are copied even when their end is unset.
Range range_of(const Limits& limits) {
  Range range;
  if (limits.min > -std::numeric_limits<double>::infinity()) range.min = limits.min;
  if (limits.max < std::numeric_limits<double>::infinity()) range.max = limits.max;
  range.min_open = limits.min_open;
  range.max_open = limits.max_open;
  return range;
}

}  // namespace tarvo::app::registry::detail

namespace tarvo::app::registry {

// A range alone stays as it is, a nonzero rule alone gives "not 0", and both together join as the
// range followed by " and not 0". A spec without a model description has no limits to tell.
std::string limits_text(const InputSpec& spec) {
  if (spec.model == nullptr) return "";
  std::string text = detail::range_of(spec.model->limits).text();
  if (spec.model->limits.nonzero) text += text.empty() ? "not 0" : " and not 0";
  return text;
}

}  // namespace tarvo::app::registry

namespace tarvo::app::registry::detail {

// Pairs the model's entries with the user's lines by position, and checks the count and then each
// name, so a line added, dropped or moved on one side throws at once. Each spec keeps the address
// of its EntryDescription, so the storage behind model must outlive the result.
std::vector<InputSpec> joined_specs(std::span<const EntryDescription> model, std::span<const UserLine> lines) {
  if (model.size() != lines.size())
    throw std::logic_error("registry: " + std::to_string(lines.size()) + " lines for the model's " +
                           std::to_string(model.size()) + " entries");
  std::vector<InputSpec> specs;
  for (std::size_t i = 0; i < model.size(); ++i) {
    const EntryDescription& entry = model[i];
    const UserLine& line = lines[i];
    if (entry.name != line.name)
      throw std::logic_error("registry: line \"" + std::string(line.name) + "\" where the model has \"" +
                             std::string(entry.name) + "\"");
    // The model's names and files are literals, so their text ends with a NUL.
    specs.push_back({entry.name.data(), entry.file.data(), kind_of(entry.kind), line.unit, line.range,
                     line.description, entry.shapes_file, static_cast<int>(entry.text_limit), &entry});
  }
  return specs;
}

// Writes the name of one element: "depth" with {2, 3} becomes "depth[2,3]", and with no indices it
// stays "depth". family_of takes the indices off again.
std::string indexed(std::string_view family, std::initializer_list<int> indices) {
  std::string name(family);
  if (indices.size() == 0) return name;
  name += '[';
  bool first = true;
  for (int index : indices) {
    if (!first) name += ',';
    name += std::to_string(index);
    first = false;
  }
  name += ']';
  return name;
}

// Without a bracket find gives npos, and substr then keeps the whole name.
std::string family_of(std::string_view name) { return std::string(name.substr(0, name.find('['))); }

// Stores where each line begins and ends, without its line ending. "a\r\nb" gives begin {0, 3} and
// end {1, 4}. A newline at the very end of the text starts no further line, and an empty text has
// no lines.
Lines::Lines(std::string_view text) : text(text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = start;
    while (stop < text.size() && text[stop] != '\n' && text[stop] != '\r') ++stop;
    begin.push_back(start);
    end.push_back(stop);
    // Steps over the first half of a \r\n pair so that the two count as one ending; a \r alone
    // also ends a line.
    if (stop < text.size() && text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') ++stop;
    start = stop + 1;
  }
}

// Lines are numbered from 1. The caller must pass the number of an existing line, as nothing is
// checked here; FixedFile does this through need().
std::string_view Lines::record(int number) const {
  const auto i = static_cast<std::size_t>(number - 1);
  return text.substr(begin[i], end[i] - begin[i]);
}

int Lines::line_at(std::size_t offset) const {
  const auto after = std::upper_bound(begin.begin(), begin.end(), offset);
  return static_cast<int>(after - begin.begin());
}

namespace {

// The value as a listing shows it: as written when that reads the same
// anywhere; otherwise (a fixed-column field without its point, whose digits
// the model scales, a d exponent, inner blanks) the number the model reads.
void show_as_read(InputEntry& entry) {
  if (entry.kind() == Kind::text || entry.value.empty()) return;
  // With implied_decimals 2, "1234" looks like a plain number but does not mean 1234, so it must
  // not be shown as written. A point in the field overrides the implied decimals.
  const bool scaled = entry.fixed_columns() && entry.kind() == Kind::real && entry.implied_decimals > 0 &&
                      entry.value.find('.') == std::string::npos;
  if (is_decimal_number(entry.value) && !scaled) return;
  // A value that cannot be read stays as written, so the listing shows what the file holds.
  if (const auto read = number_of(&entry)) {
    char text[40];
    // number_of gives a double for both kinds, so a whole number is printed with no decimals. Nine
    // significant digits are enough to tell any two floats apart.
    std::snprintf(text, sizeof text, entry.kind() == Kind::integer ? "%.0f" : "%.9g", *read);
    entry.value = text;
  }
}

// The pointer leads into the map of files, so the InputFiles must stay alive and unchanged while a
// FixedFile or TokenFile uses it.
const std::string* text_of(const InputFiles& files, const std::string& name) {
  const auto found = files.text.find(name);
  return found == files.text.end() ? nullptr : &found->second;
}

}  // namespace

// The name is looked up before it is moved into name_, and lines_ is built from text_. Members are
// initialised in the order the class declares them, so that order must keep text_ before both. A
// missing file is reported once, here; ended_ then keeps the later calls quiet.
FixedFile::FixedFile(const InputFiles& files, std::string name, std::span<const InputSpec> specs, Layout& layout)
    : text_(text_of(files, name)), name_(std::move(name)), specs_(specs), layout_(layout),
      lines_(text_ != nullptr ? std::string_view(*text_) : std::string_view()) {
  if (text_ == nullptr) {
    layout_.problems.push_back({name_, 0, 0, "", "", "File '" + name_ + "' does not exist or cannot be read"});
    ended_ = true;
  }
}

// Only the first missing line is reported. In a file of 3 lines, need(4) records a problem, and
// any later call returns false without another one, even for a line that exists.
bool FixedFile::need(int record, std::string_view what) {
  if (ended_) return false;
  if (record <= records()) return true;
  layout_.problems.push_back({name_, record, 0, std::string(what), "",
                              "End of file: line " + std::to_string(record) + " is missing"});
  ended_ = true;
  return false;
}

// Columns count from 1. First 11 with width 10 covers offsets 10 to 19 of the line. If the line
// has 15 characters, the field is cut to 5; if it has 8, the field is empty and its offset is the
// end of the line. A missing record adds no entry.
void FixedFile::add(std::string_view family, std::string name, int record, int first, int width, int decimals) {
  if (!need(record, name)) return;
  InputEntry entry;
  entry.name = std::move(name);
  entry.spec = &spec_named(specs_, family);
  entry.file = name_;
  entry.record = record;
  entry.first_column = first;
  entry.width = width;
  entry.implied_decimals = decimals;
  const std::size_t line_begin = lines_.begin[static_cast<std::size_t>(record - 1)];
  const std::size_t line_length = lines_.end[static_cast<std::size_t>(record - 1)] - line_begin;
  const std::size_t start = std::min(line_length, static_cast<std::size_t>(first - 1));
  const std::size_t stop = std::min(line_length, static_cast<std::size_t>(first - 1 + width));
  // Offset and length cover the field as it stands in the file, blanks included, while value holds
  // the trimmed text. count() relies on this to read the raw field again.
  entry.offset = line_begin + start;
  entry.length = stop - start;
  const std::string_view field = std::string_view(*text_).substr(entry.offset, entry.length);
  entry.value = std::string(trim(field));
  // Comes after the kind, columns and decimals are set, since the reading depends on them.
  show_as_read(entry);
  layout_.entries.push_back(std::move(entry));
}

// Adds the entry and also returns its number, for layouts whose later entries depend on it.
// nullopt means that the number is unknown and a problem has been recorded, now or when the file
// ended.
std::optional<int> FixedFile::count(std::string_view family, std::string name, int record, int first, int width) {
  const std::size_t before = layout_.entries.size();
  add(family, std::move(name), record, first, width);
  // add() returns nothing, so an unchanged size is the sign that the record was missing. Without
  // this test back() would be an earlier entry, or none at all.
  if (layout_.entries.size() == before) return std::nullopt;
  const InputEntry& entry = layout_.entries.back();
  // Reads the field from the file's text, as entry.value is trimmed and may have been rewritten by
  // show_as_read.
  const std::string_view field = std::string_view(*text_).substr(entry.offset, entry.length);
  try {
    // Thrown inside the try so that the catch below reports it like any other unreadable count.
    if (field.find(',') != std::string_view::npos) throw InputError(name_, record, first, std::string(field), "a comma in a count");
    const int value = convert_integer_field(field, name_, record, first);
    // A count of 0 or below the model reads as no entries.
    if (value <= 0) return 0;
    // Only positive values get here, so a 0 or -3 gives no entries rather than a problem, even if
    // the limits exclude it. The spec must have a model description.
    if (!entry.spec->model->limits.contains(value)) {
      layout_.problems.push_back({name_, record, first, entry.name, entry.value,
                                  "must be " + range_of(entry.spec->model->limits).text() +
                                      "; the entries that depend on it cannot be found"});
      return std::nullopt;
    }
    return value;
  } catch (const InputError& error) {
    layout_.problems.push_back({name_, record, first, entry.name, entry.value,
                                error.reason + "; the entries that depend on it cannot be found"});
    return std::nullopt;
  }
}

// The reader exists only when the text does. ended_ is set in the other case, and next() tests it
// before it touches reader_.
TokenFile::TokenFile(const InputFiles& files, std::string name, std::span<const InputSpec> specs, Layout& layout)
    : text_(text_of(files, name)), name_(std::move(name)), specs_(specs), layout_(layout),
      lines_(text_ != nullptr ? std::string_view(*text_) : std::string_view()) {
  if (text_ == nullptr) {
    layout_.problems.push_back({name_, 0, 0, "", "", "File '" + name_ + "' does not exist or cannot be read"});
    ended_ = true;
  } else {
    reader_.emplace(*text_);
  }
}

// Reads one label and one value, and gives the value's place in the text. offset and length are
// set only when it returns true. The first end of file is reported, and later calls fail quietly.
bool TokenFile::next(std::string_view what, bool subtitle, std::size_t& offset, std::size_t& length) {
  if (ended_) return false;
  constexpr std::size_t whole = std::numeric_limits<std::size_t>::max();
  // Counted before reading, so the message names the pair that is missing: after two full pairs,
  // the third call reports entry 3.
  ++pairs_;
  if (reader_->at_end()) {
    layout_.problems.push_back({name_, static_cast<int>(lines_.count()), 0, std::string(what), "",
                                "end of file before entry " + std::to_string(pairs_) + " (its label)"});
    ended_ = true;
    return false;
  }
  // The label is dropped unread: pairs are told apart by their position alone.
  reader_->word(whole);  // the label
  if (reader_->at_end()) {
    layout_.problems.push_back({name_, static_cast<int>(lines_.count()), 0, std::string(what), "",
                                "end of file before the value of entry " + std::to_string(pairs_)});
    ended_ = true;
    return false;
  }
  const std::string_view value = subtitle ? reader_->rest_of_line(whole) : reader_->word(whole);
  // The difference of the pointers is an offset only because the reader returns views into *text_,
  // not copies.
  offset = static_cast<std::size_t>(value.data() - text_->data());
  length = value.size();
  return true;
}

// The family is looked up first, so an unknown one throws before the reader moves. The family
// "subtitle" takes the rest of its line as value; others take one word.
bool TokenFile::pair(std::string_view family, std::string name) {
  const InputSpec& spec = spec_named(specs_, family);
  std::size_t offset = 0, length = 0;
  if (!next(name, family == "subtitle", offset, length)) return false;
  InputEntry entry;
  entry.name = std::move(name);
  entry.spec = &spec;
  entry.file = name_;
  entry.entry = pairs_;
  entry.offset = offset;
  entry.length = length;
  entry.record = lines_.line_at(offset);
  entry.value = text_->substr(offset, length);
  show_as_read(entry);
  layout_.entries.push_back(std::move(entry));
  return true;
}

// Steps over a pair without adding an entry. pairs_ still grows, so the numbers of the pairs after
// it stay right.
bool TokenFile::ignored_pair() {
  std::size_t offset = 0, length = 0;
  return next("", false, offset, length);
}

// Reads the newest entry of the layout, so it must be called straight after the pair() that holds
// the count. If that pair() failed, ended_ is set and the entry before it is not taken for the
// count.
std::optional<int> TokenFile::count_of_last() {
  if (ended_ || layout_.entries.empty()) return std::nullopt;
  const InputEntry& entry = layout_.entries.back();
  double value = 0;
  if (!token_is_number(entry.value, Kind::integer, &value)) {
    layout_.problems.push_back({name_, entry.record, 0, entry.name, entry.value,
                                "is not a whole number; the entries that depend on it cannot be found"});
    return std::nullopt;
  }
  if (value <= 0) return 0;  // no entries, as the model reads it
  if (!entry.spec->model->limits.contains(value)) {
    layout_.problems.push_back({name_, entry.record, 0, entry.name, entry.value,
                                "must be " + range_of(entry.spec->model->limits).text() +
                                    "; the entries that depend on it cannot be found"});
    return std::nullopt;
  }
  // The value was read as a 32-bit integer, which a double holds exactly, so the cast loses
  // nothing.
  return static_cast<int>(value);
}

// Reads a value by the rules of its file: fixed columns through the field converters, with their
// implied decimals, and the rest as a token. A null entry, a text entry and an unreadable value
// all give nullopt, and no problem is recorded.
std::optional<double> number_of(const InputEntry* entry) {
  if (entry == nullptr || entry->kind() == Kind::text) return std::nullopt;
  double value = 0;
  if (!entry->fixed_columns()) {
    if (!token_is_number(entry->value, entry->kind(), &value)) return std::nullopt;
    return value;
  }
  // Refused here as in count(), before the converters see it.
  if (entry->value.find(',') != std::string::npos) return std::nullopt;
  try {
    if (entry->kind() == Kind::integer) return convert_integer_field(entry->value, entry->file, entry->record, 0);
    return convert_real_field(entry->value, entry->implied_decimals, entry->file, entry->record, 0);
  } catch (const InputError&) {
    return std::nullopt;
  }
}

// Reads a real as a float, so the value has the precision of one: 0.1 comes back as about
// 0.10000000149. value may be null when only the outcome matters.
NumberRead read_token_number(std::string_view token, Kind kind, double* value) {
  TokenReader reader(token);
  NumberRead read = NumberRead::end_of_text;
  if (kind == Kind::integer) {
    std::int32_t number = 0;
    read = reader.integer(number);
    if (read == NumberRead::number && value != nullptr) *value = number;
  } else {
    float number = 0;
    read = reader.real(number);
    if (read == NumberRead::number && value != nullptr) *value = number;
  }
  // The whole token must be used up: "3 4" is not a number. By then *value has been set, so it
  // counts only when the result is number.
  if (read == NumberRead::number && !reader.at_end()) return NumberRead::not_a_number;
  return read;
}

bool token_is_number(std::string_view token, Kind kind, double* value) {
  return read_token_number(token, kind, value) == NumberRead::number;
}

}  // namespace tarvo::app::registry::detail
