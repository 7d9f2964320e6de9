#include "core/count_rule.h"

#include <cmath>
#include <limits>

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

}  // namespace

std::int32_t count_of(float a, float b, float c) {
  if (c == 0.0f) return 1;
  double q = (static_cast<double>(a) - static_cast<double>(b)) / static_cast<double>(c);
  double rounded = std::floor(q);
  if (q - rounded >= 0.5) rounded = std::ceil(q);
  return count_from_rounded(rounded);
}

std::int32_t count_of_single(float a, float b, float c) {
  if (c == 0.0f) return 1;
  float q = (a - b) / c;
  float rounded = std::trunc(q);
  if (q - rounded >= 0.5f) rounded = std::round(q);
  return count_from_rounded(rounded);
}

}  // namespace tarvo
