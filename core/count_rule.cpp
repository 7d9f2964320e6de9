#include "core/count_rule.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/error.h"
#include "core/format.h"

namespace tarvo {
namespace {

// Converts a rounded quotient to a count, keeping huge or undefined quotients
// inside the 32-bit range instead of overflowing.
std::int32_t count_from_rounded(double rounded) {
  if (std::isnan(rounded)) return 0;
  constexpr double highest = std::numeric_limits<std::int32_t>::max() - 1;
  constexpr double lowest = std::numeric_limits<std::int32_t>::min() + 1;
  if (rounded > highest) rounded = highest;
  if (rounded < lowest) rounded = lowest;
  return static_cast<std::int32_t>(rounded) + 1;
}

// R(q) with halves going up, the quotient in double precision.
double rounded_quotient(float a, float b, float c) {
  double q = (static_cast<double>(a) - static_cast<double>(b)) / static_cast<double>(c);
  double rounded = std::floor(q);
  if (q - rounded >= 0.5) rounded = std::ceil(q);
  return rounded;
}

// R(q) of the single-precision variant: toward zero, halves away from zero.
float rounded_quotient_single(float a, float b, float c) {
  float q = (a - b) / c;
  float rounded = std::trunc(q);
  if (q - rounded >= 0.5f) rounded = std::round(q);
  return rounded;
}

}  // namespace

std::int32_t count_of(float a, float b, float c) {
  if (c == 0.0f) return 1;
  return count_from_rounded(rounded_quotient(a, b, c));
}

std::int32_t count_of_single(float a, float b, float c) {
  if (c == 0.0f) return 1;
  return count_from_rounded(rounded_quotient_single(a, b, c));
}

bool count_fits(float a, float b, float c, Quotient quotient) {
  if (c == 0.0f) return true;
  const double rounded = quotient == Quotient::double_precision ? rounded_quotient(a, b, c)
                                                                : static_cast<double>(rounded_quotient_single(a, b, c));
  // A NaN fails both comparisons.
  return rounded + 1 >= std::numeric_limits<std::int32_t>::min() &&
         rounded + 1 <= std::numeric_limits<std::int32_t>::max();
}

void require_count_fits(std::string_view file, const CountTerms& terms, float a, float b, float c,
                        Quotient quotient) {
  if (count_fits(a, b, c, quotient)) return;
  throw InputError(std::string(file), std::string("the number of ") + terms.counted + " from " + terms.a + " " +
                                          format("%1.6e", {a}) + ", " + terms.b + " " + format("%1.6e", {b}) +
                                          " and " + terms.c + " " + format("%1.6e", {c}) +
                                          " is not a whole number that fits 32 bits");
}

}  // namespace tarvo
