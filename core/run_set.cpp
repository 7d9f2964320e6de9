/*
 * Reads the nine-entry header that opens a run set, from free tokens or from fixed-column records,
 * and matches parameter labels against the sensitivity name it holds. Both readers take the
 * entries strictly in order, since each read moves the input on to the next one. Each number is
 * stored with the place it stood, so that a value can still be refused after the input has moved
 * past it. The token reader checks the time step and print interval itself; the fixed one checks
 * no ranges and leaves that to its caller, who can report through reject_header_value.
 */
#include "core/run_set.h"

#include <string>

#include "core/error.h"

namespace tarvo {
namespace {

// Entry numbers start at 1 and the table at 0, so 8 gives "entry 8 (time step)"; a number outside
// 1 to 9 would index past the table.
std::string header_entry(int number) { return entry_text(number, run_set_entry_meaning[number - 1]); }

float real_entry(TokenEntries& entries, TokenRunSetHeader& header, int number) {
  // The label and the value share one entry text, so a fault in either is reported under the same
  // name.
  const std::string entry = header_entry(number);
  entries.label(entry);
  return entries.real(entry, &header.place[number - 1]);
}

// Strips spaces only, not tabs; a text that is all spaces comes back empty. The result is a view
// into the text passed in.
std::string_view trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The value field of the record just read, blanks trimmed.
RecordPlace place_of_value(const RecordFile& file) {
  std::string_view record = file.current_record();
  // The value starts at column 18, which is offset 17. A record shorter than 18 characters has no
  // value field, and taking substr beyond its end would throw.
  std::string_view field = record.size() >= static_cast<std::size_t>(fixed_header_value_column)
                               ? record.substr(fixed_header_value_column - 1, fixed_header_text_length)
                               : std::string_view{};
  return {file.record_number(), trimmed(field)};
}

void read_text_record(RecordFile& file, FixedHeaderText& text, RecordPlace& place) {
  FixedHeaderText label;
  file.read("(a17, a17)", {Target::text(label.data(), fixed_header_text_length),
                           Target::text(text.data(), fixed_header_text_length)});
  // Taken after the read, because the place comes from whichever record the file currently holds.
  place = place_of_value(file);
}

float read_real_record(RecordFile& file, RecordPlace& place) {
  FixedHeaderText label;
  float number = 0;
  file.read("(a17, f17.0)", {Target::text(label.data(), fixed_header_text_length), number});
  place = place_of_value(file);
  return number;
}

}  // namespace

TokenRunSetHeader read_token_run_set_header(TokenEntries& entries) {
  constexpr auto described = token_run_set_entries("");
  using namespace run_set_entry;
  TokenRunSetHeader header;
  entries.label(header_entry(name));
  header.sensitivity_name = entries.word(header_entry(name), token_label_limit);
  header.end_value = real_entry(entries, header, end_value);
  header.start_value = real_entry(entries, header, start_value);
  header.increment = real_entry(entries, header, increment);
  entries.label(header_entry(subtitle));
  header.subtitle = entries.subtitle(header_entry(subtitle));
  header.start_time = real_entry(entries, header, start_time);
  header.end_time = real_entry(entries, header, end_time);
  header.time_step = real_entry(entries, header, time_step);
  const Limits& step_limits = described[time_step - 1].limits;
  // The test also refuses a NaN, which compares false with every bound.
  if (!step_limits.contains(header.time_step))
    entries.reject(header.place[time_step - 1], header_entry(time_step), "must be " + describe(step_limits));
  entries.label(header_entry(print_interval));
  const std::int32_t interval = entries.integer(header_entry(print_interval), &header.place[print_interval - 1]);
  const Limits& interval_limits = described[print_interval - 1].limits;
  if (!interval_limits.contains(interval))
    entries.reject(header.place[print_interval - 1], header_entry(print_interval),
                   "must be " + describe(interval_limits));
  // The limit of at least 1 has been enforced above, so the conversion to unsigned cannot turn a
  // negative interval into a huge one.
  header.print_interval = static_cast<std::uint32_t>(interval);
  return header;
}

FixedRunSetHeader read_fixed_run_set_header(RecordFile& file) {
  using namespace run_set_entry;
  FixedRunSetHeader header;
  read_text_record(file, header.sensitivity_name, header.place[name - 1]);
  header.end_value = read_real_record(file, header.place[end_value - 1]);
  header.start_value = read_real_record(file, header.place[start_value - 1]);
  header.increment = read_real_record(file, header.place[increment - 1]);
  read_text_record(file, header.subtitle, header.place[subtitle - 1]);
  header.start_time = read_real_record(file, header.place[start_time - 1]);
  header.end_time = read_real_record(file, header.place[end_time - 1]);
  header.time_step = read_real_record(file, header.place[time_step - 1]);
  header.print_interval = read_real_record(file, header.place[print_interval - 1]);
  return header;
}

void reject_header_value(const RecordFile& file, const RecordPlace& place, std::string_view reason) {
  throw InputError(file.name(), place.record, fixed_header_value_column, std::string(place.field),
                   std::string(reason));
}

bool label_names(std::string_view label, std::string_view sensitivity_name) {
  label = trimmed(label);
  sensitivity_name = trimmed(sensitivity_name);
  // Two blank texts would otherwise count as equal, and a blank sensitivity name would pick an
  // unlabelled parameter. Equal lengths also keep the index below within both texts: " DBH "
  // matches "dbh", while "dbh_max" does not.
  if (sensitivity_name.empty() || label.size() != sensitivity_name.size()) return false;
  for (std::size_t i = 0; i < label.size(); ++i)
    if (lower(label[i]) != lower(sensitivity_name[i])) return false;
  return true;
}

}  // namespace tarvo
