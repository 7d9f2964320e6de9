// Label/value entries of the models whose input is a stream of
// whitespace-separated tokens: each entry is a label followed by its value.
// Every entry must be there and every value wholly a number of its kind: a
// value that is not would shift the rest of the file and give results that
// look valid, so it ends the reading with an input error naming the entry and
// its token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

#include "core/tokens.h"

namespace tarvo {

// Longest label, word and subtitle that the token models keep, in characters.
inline constexpr std::size_t token_label_limit = 19;
inline constexpr std::size_t token_word_limit = 39;
inline constexpr std::size_t token_subtitle_limit = 99;

// "entry N (meaning)", as every message about an entry names it.
std::string entry_text(int number, std::string_view meaning);

// Where a value stood in the file: its line and its token.
struct ValuePlace {
  int line = 0;
  std::string_view token;
};

// Reads the entries one after the other. `entry` names the entry in messages
// (see entry_text).
class TokenEntries {
 public:
  // `file_name` names the file in messages; `text` is its whole text.
  TokenEntries(std::string_view file_name, std::string_view text) : file_name_(file_name), tokens_(text) {}

  // A check that reports every fault reads on past a value that is not a
  // number: with faults given, such a value is taken as a word, reads as 0
  // and its error is kept there instead of raised. Null (the default) raises it.
  void keep_value_faults(std::vector<InputError>* faults) { faults_ = faults; }

  // The label of an entry, cut to the label limit.
  std::string_view label(const std::string& entry);

  // A word value, cut to `limit` characters.
  std::string_view word(const std::string& entry, std::size_t limit);

  // The rest of the line after the label, cut to the subtitle limit.
  std::string_view subtitle(const std::string& entry);

  // A value that must be one token that is wholly a number of its kind.
  float real(const std::string& entry, ValuePlace* place = nullptr);
  std::int32_t integer(const std::string& entry, ValuePlace* place = nullptr);

  // Raises an input error about the value of `entry` at `place`.
  [[noreturn]] void reject(const ValuePlace& place, const std::string& entry, std::string_view why) const;

 private:
  void require(const std::string& entry);
  ValuePlace here();

  // Raises the error, or keeps it and passes over the token (keep_value_faults).
  void fault(const ValuePlace& place, const std::string& entry, std::string_view why);

  std::string_view file_name_;
  TokenReader tokens_;
  std::vector<InputError>* faults_ = nullptr;
};

}  // namespace tarvo
