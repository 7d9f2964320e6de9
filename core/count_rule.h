// The count rule of run sets and result tables.
#pragma once

#include <cstdint>

namespace tarvo {

// count(a, b, c): 1 when c is 0; otherwise round((a - b) / c) + 1 with halves
// going up, the quotient in double precision. The number of runs from (end,
// start, increment) and of rows from (end time, start time, print period).
std::int32_t count_of(float a, float b, float c);

// The variant with the quotient in single precision and rounding toward zero
// for negative quotients (halves away from zero).
std::int32_t count_of_single(float a, float b, float c);

}  // namespace tarvo
