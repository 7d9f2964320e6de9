// The count rule of run sets and result tables.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvo {

// count(a, b, c): 1 when c is 0; otherwise round((a - b) / c) + 1 with halves
// going up, the quotient in double precision. The number of runs from (end,
// start, increment) and of rows from (end time, start time, print period).
std::int32_t count_of(float a, float b, float c);

// The variant with the quotient in single precision and rounding toward zero
// for negative quotients (halves away from zero).
std::int32_t count_of_single(float a, float b, float c);

// The functions above keep a count that does not fit 32 bits in range by
// saturating it, which a model must not run with: it would write rows until
// the disk is full. A count is defined when its quotient is finite and the
// count fits a signed 32-bit integer.
enum class Quotient { double_precision, single_precision };
bool count_fits(float a, float b, float c, Quotient quotient);

// What a count counts and the names of its three values, for messages.
struct CountTerms {
  const char* counted;  // "runs", "rows per run"
  const char* a;
  const char* b;
  const char* c;
};

// Raises InputError naming `file`, what is counted and the three values when
// the count is not defined.
void require_count_fits(std::string_view file, const CountTerms& terms, float a, float b, float c,
                        Quotient quotient);

}  // namespace tarvo
