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

// The equations the exported functions of the same names give a host.
float monod(float a, float b);
float temp_mpy(float a, float b);
float per_year(float a, float b, float c, float d, float e);
float triang(float a, float b, float c, float d, float e);
float rad_ext(float a, float b);
float smith(float a, float b, float c, float d, float e);
float steele(float a, float b, float c, float d);
float EndMax(float v, float m);
float EndMin(float v, float m);
float EndAvg(float v, float a, float dt, float t);
float EndRMS(float v, float q, float a, float dt, float t);

}  // namespace tarvo::river
