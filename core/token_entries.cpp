/*
 * Reads labels, words and numbers from a token stream, tying each failure to the entry it
 * concerns. Every read first requires that input is left, then takes its text or number. A
 * malformed number either throws at once or, when the caller supplied a fault list, is recorded
 * there and replaced by 0 so that reading goes on. A missing entry always throws.
 */
#include "core/token_entries.h"

#include "core/error.h"

namespace tarvo {

std::string entry_text(int number, std::string_view meaning) {
  return "entry " + std::to_string(number) + " (" + std::string(meaning) + ")";
}

namespace {

InputError entry_error(std::string_view file, const ValuePlace& place, const std::string& entry, std::string_view why) {
  InputError error(std::string(file), place.line, 0, std::string(place.token), entry + " " + std::string(why));
  error.entry = entry;
  return error;
}

}  // namespace

void TokenEntries::require(const std::string& entry) {
  if (tokens_.at_end()) {
    InputError error(std::string(file_name_), tokens_.line(), 0, entry + " is missing: the file ends before it");
    error.entry = entry;
    throw error;
  }
}

// Peeks without consuming, so it must run before the read whose place it records.
ValuePlace TokenEntries::here() {
  const std::string_view token = tokens_.peek_token();
  return {tokens_.line(), token};
}

std::string_view TokenEntries::label(const std::string& entry) {
  require(entry);
  return tokens_.word(token_label_limit);
}

std::string_view TokenEntries::word(const std::string& entry, std::size_t limit) {
  require(entry);
  return tokens_.word(limit);
}

std::string_view TokenEntries::subtitle(const std::string& entry) {
  require(entry);
  return tokens_.rest_of_line(token_subtitle_limit);
}

// Throws even when faults are being collected, unlike fault().
void TokenEntries::reject(const ValuePlace& place, const std::string& entry, std::string_view why) const {
  throw entry_error(file_name_, place, entry, why);
}

void TokenEntries::fault(const ValuePlace& place, const std::string& entry, std::string_view why) {
  if (faults_ == nullptr) reject(place, entry, why);
  faults_->push_back(entry_error(file_name_, place, entry, why));
  // If the failed read left the bad token unconsumed, it is skipped here, or the next entry would
  // start on it. Comparing data pointers tells the same token from a later one with equal text.
  if (tokens_.peek_token().data() == place.token.data()) tokens_.word(place.token.size());
}

float TokenEntries::real(const std::string& entry, ValuePlace* place) {
  require(entry);
  const ValuePlace at = here();
  float value = 0;
  const NumberRead read = tokens_.real(value);
  // Stored before the outcome is examined, so the caller has the place even of a number that was
  // refused.
  if (place != nullptr) *place = at;
  if (read != NumberRead::number) {
    fault(at, entry, real_problem(read));
    return 0;
  }
  return value;
}

std::int32_t TokenEntries::integer(const std::string& entry, ValuePlace* place) {
  require(entry);
  const ValuePlace at = here();
  std::int32_t value = 0;
  const NumberRead read = tokens_.integer(value);
  if (place != nullptr) *place = at;
  if (read != NumberRead::number) {
    fault(at, entry, integer_problem(read));
    return 0;
  }
  return value;
}

}  // namespace tarvo
