// Constants of the river model's equations; the equations themselves are the
// exported functions of tarvo/river.h.
#pragma once

#include "tarvo/river.h"

namespace tarvo::river {

// One cosine period of the yearly cycles per 365 days (6.28 / 365).
inline constexpr double radians_per_day = 0.017205479452054796;

// The factor of the Steele light response.
inline constexpr double e_number = 2.718281828459045;

// Seconds per day, converting a discharge per second into a dilution per day.
inline constexpr double seconds_per_day = 86400.0;

}  // namespace tarvo::river
