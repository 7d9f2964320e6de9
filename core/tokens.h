// Whitespace-separated token input: a stream of label/value entries where a
// value that does not read as a number is not consumed.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvo {

// Reads tokens from a text held in memory. Every read first skips white space
// (blanks, tabs, line ends). Nothing is allocated.
class TokenReader {
 public:
  explicit TokenReader(std::string_view text) : text_(text) {}

  // The next token, cut to at most `limit` characters (the whole token is
  // consumed). Empty at the end of the text.
  std::string_view word(std::size_t limit);

  // A decimal floating-point number at the start of the next token, as C's
  // %f conversion reads it (sign, digits, point, exponent, inf, nan). On
  // success the number's characters are consumed and `value` is set; when no
  // number stands there nothing is consumed and false is returned.
  bool real(float& value);
  // A decimal signed 32-bit integer, read like real().
  bool integer(std::int32_t& value);

  // Skips white space including line ends, then takes the rest of that line up
  // to its line end (LF, CR LF or CR), cut to at most `limit` characters.
  std::string_view rest_of_line(std::size_t limit);

  bool at_end();  // true when only white space remains
  // 1-based line of the next unread character, for error messages.
  int line() const;
  // The next token without consuming it (for error messages).
  std::string_view peek_token();

 private:
  void skip_space();
  bool take_sign(const char*& begin, const char*& digits);

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace tarvo
