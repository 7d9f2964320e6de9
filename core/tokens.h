// Whitespace-separated token input: a stream of label/value entries where a
// value must be wholly a number of its kind.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvo {

// What reading the next token as a number found.
enum class NumberRead {
  number,        // the whole token is a number of the kind; it is consumed
  not_a_number,  // the token is not wholly a number of the kind
  out_of_range,  // a number of the kind, beyond its range
  end_of_text,   // no token is left
};

// Why a token was not read as a real or an integer, for error messages:
// "is not a number", "is beyond the range of a single-precision real", ...
std::string_view real_problem(NumberRead read);
std::string_view integer_problem(NumberRead read);

// Reads tokens from a text held in memory. Every read first skips white space
// (blanks, tabs, line ends). Nothing is allocated, except a copy of a number
// written with a d exponent.
class TokenReader {
 public:
  explicit TokenReader(std::string_view text) : text_(text) {}

  // The next token, cut to at most `limit` characters (the whole token is
  // consumed). Empty at the end of the text.
  std::string_view word(std::size_t limit);

  // The next token as a decimal real: an optional sign, digits with at most
  // one decimal point (at least one digit), and an optional exponent (e, E, d
  // or D, an optional sign, digits). Nothing else belongs to it: "3.O", "nan"
  // and "inf" are no numbers. A real that rounds beyond the largest
  // single-precision value is out of range; one too small for it reads as the
  // nearest value (0 or a subnormal). Only a number is consumed and stored.
  NumberRead real(float& value);
  // The next token as a decimal signed 32-bit integer: an optional sign and
  // digits, nothing else. Read like real().
  NumberRead integer(std::int32_t& value);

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

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace tarvo
