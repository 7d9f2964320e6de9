// Label/value entries of the models whose input is a stream of
// whitespace-separated tokens: each entry is a label followed by its value.
// Entries a run cannot do without are required, and a fault in one is an
// input error naming the entry and its token; a parameter value that does not
// read as a number is left for the next entry's label and its destination
// keeps the value it had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/tokens.h"

namespace tarvo {

// Longest label, word and subtitle that the token models keep, in characters.
inline constexpr std::size_t token_label_limit = 19;
inline constexpr std::size_t token_word_limit = 39;
inline constexpr std::size_t token_subtitle_limit = 99;

// "entry N (meaning)", as every message about an entry names it.
std::string entry_text(int number, std::string_view meaning);

// Where a value stood in the file: its line and token (empty at the end of
// the file), and whether the token was read as the value.
struct ValuePlace {
  int line = 0;
  std::string_view token;
  bool read = false;
};

class TokenEntries {
 public:
  // `file_name` names the file in messages; `text` is its whole text.
  TokenEntries(std::string_view file_name, std::string_view text) : file_name_(file_name), tokens_(text) {}

  // The label of an entry, cut to the label limit; a required entry must not
  // lie beyond the end of the file.
  std::string_view label(int number, std::string_view meaning, bool required);

  // A word value, cut to `limit` characters.
  std::string_view word(std::size_t limit) { return tokens_.word(limit); }
  std::string_view required_word(int number, std::string_view meaning, std::size_t limit);

  // The rest of the line after the label, cut to the subtitle limit.
  std::string_view required_subtitle(int number, std::string_view meaning);

  // A value that must be one token that is a number as a whole.
  float required_real(int number, std::string_view meaning, ValuePlace* place = nullptr);
  std::int32_t required_integer(int number, std::string_view meaning, ValuePlace* place = nullptr);

  // A parameter value: stored when it reads as a number, left alone otherwise.
  ValuePlace parameter(float& value);

  // Raises an input error about the value at `place`.
  [[noreturn]] void reject(const ValuePlace& place, int number, std::string_view meaning,
                           std::string_view why) const;

  std::string_view file_name() const { return file_name_; }

 private:
  void require(int number, std::string_view meaning);
  ValuePlace whole_token(int number, std::string_view meaning);

  std::string_view file_name_;
  TokenReader tokens_;
};

}  // namespace tarvo
