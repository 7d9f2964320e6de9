#include "core/token_entries.h"

#include "core/error.h"

namespace tarvo {

std::string entry_text(int number, std::string_view meaning) {
  return "entry " + std::to_string(number) + " (" + std::string(meaning) + ")";
}

void TokenEntries::require(int number, std::string_view meaning) {
  if (tokens_.at_end())
    throw InputError(std::string(file_name_), tokens_.line(), 0,
                     entry_text(number, meaning) + " is missing: the file ends before it");
}

std::string_view TokenEntries::label(int number, std::string_view meaning, bool required) {
  if (required) require(number, meaning);
  return tokens_.word(token_label_limit);
}

std::string_view TokenEntries::required_word(int number, std::string_view meaning, std::size_t limit) {
  require(number, meaning);
  return tokens_.word(limit);
}

std::string_view TokenEntries::required_subtitle(int number, std::string_view meaning) {
  require(number, meaning);
  return tokens_.rest_of_line(token_subtitle_limit);
}

ValuePlace TokenEntries::whole_token(int number, std::string_view meaning) {
  require(number, meaning);
  ValuePlace place;
  place.token = tokens_.peek_token();
  place.line = tokens_.line();
  tokens_.word(place.token.size());
  place.read = true;
  return place;
}

void TokenEntries::reject(const ValuePlace& place, int number, std::string_view meaning,
                          std::string_view why) const {
  throw InputError(std::string(file_name_), place.line, 0, std::string(place.token),
                   entry_text(number, meaning) + " " + std::string(why));
}

float TokenEntries::required_real(int number, std::string_view meaning, ValuePlace* place) {
  const ValuePlace at = whole_token(number, meaning);
  TokenReader number_text(at.token);
  float value = 0;
  if (!number_text.real(value) || !number_text.at_end()) reject(at, number, meaning, "is not a number");
  if (place != nullptr) *place = at;
  return value;
}

std::int32_t TokenEntries::required_integer(int number, std::string_view meaning, ValuePlace* place) {
  const ValuePlace at = whole_token(number, meaning);
  TokenReader number_text(at.token);
  std::int32_t value = 0;
  if (!number_text.integer(value) || !number_text.at_end())
    reject(at, number, meaning, "is not a whole number between -2147483648 and 2147483647");
  if (place != nullptr) *place = at;
  return value;
}

ValuePlace TokenEntries::parameter(float& value) {
  ValuePlace place;
  place.token = tokens_.peek_token();
  place.line = tokens_.line();
  place.read = tokens_.real(value);
  return place;
}

}  // namespace tarvo
