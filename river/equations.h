// The river model's equations, one small function each, and their constants.
// Arguments and results are single precision; every formula is evaluated in
// double precision, and the intermediate values the model keeps in single
// precision are rounded where they are named. The exported functions of
// tarvo/river.h are these; the model calls them here, where the compiler can
// inline them into the integration step.
#pragma once

#include <cmath>

#include "tarvo/river.h"

namespace tarvo::river {

// One cosine period of the yearly cycles per 365 days (6.28 / 365).
inline constexpr double radians_per_day = 0.017205479452054796;

// The factor of the Steele light response.
inline constexpr double e_number = 2.718281828459045;

// Seconds per day, converting a discharge per second into a dilution per day.
inline constexpr double seconds_per_day = 86400.0;

inline double squared(double value) { return value * value; }

// Fraction of the maximum rate reached at a, with b the half-saturation value.
inline float monod(float a, float b) { return static_cast<float>(double{a} / (double{a} + b)); }

// A rate per degree times the temperature.
inline float temp_mpy(float a, float b) { return static_cast<float>(double{a} * b); }

// Yearly cycle around the mean a with amplitude b and its maximum on day d,
// never below the floor c.
inline float per_year(float a, float b, float c, float d, float e) {
  const float cycle =
      static_cast<float>(a + b * std::cos(radians_per_day * (double{e} - d)));
  return c < cycle ? cycle : c;
}

// Triangular pulse of length d starting at c: the base a outside the pulse,
// rising linearly to the peak b at its middle and back to a at its end.
inline float triang(float a, float b, float c, float d, float e) {
  const double start = c;
  const double length = d;
  const double time = e;
  // A pulse without duration never lifts the base; the slope would be a
  // division by zero at the one instant t = c.
  if (length == 0) return a;
  if (!(start <= time && time <= start + length)) return a;
  const double slope = (double{b} - a) / (length / 2);
  if (time <= start + length / 2) return static_cast<float>(a + slope * (time - start));
  return static_cast<float>(b - slope * (time - start - length / 2));
}

// Light extinction of the water column: the water's own extinction b plus a
// linear and a saturating share of chlorophyll a. Never negative.
inline float rad_ext(float a, float b) {
  const float extinction = static_cast<float>((0.0088 * a + b) + 0.053 * std::pow(double{a}, 0.66));
  return extinction >= 0 ? extinction : 0.0f;
}

// Light response averaged over the depth d of a column with extinction c,
// after Smith: surface light a, initial slope b, response at saturation e.
inline float smith(float a, float b, float c, float d, float e) {
  const float kz = static_cast<float>(double{c} * d);
  const float light_at_depth = static_cast<float>(a * std::exp(-double{kz}));
  // Square of the saturation light e / b; no saturation without a slope.
  const double saturation_squared = b != 0 ? squared(double{e} / b) : 0.0;
  const float top = static_cast<float>(std::sqrt(squared(a) + saturation_squared));
  const float bottom = static_cast<float>(std::sqrt(saturation_squared + squared(light_at_depth)));
  const double denominator = double{light_at_depth} + bottom;
  float ratio = denominator != 0 ? static_cast<float>((double{a} + top) / denominator) : 0.0f;
  if (ratio != 0) ratio = static_cast<float>(std::log(double{ratio}));
  return kz != 0 ? static_cast<float>(double{e} * ratio / kz) : 0.0f;
}

// Light response averaged over the depth d of a column with extinction c,
// after Steele: surface light a, optimal light b.
inline float steele(float a, float b, float c, float d) {
  const double kz = double{c} * d;
  const double x = double{a} / b;
  // At no extinction the column sees the surface light throughout, and the
  // depth average is the surface response itself.
  if (kz == 0) return static_cast<float>(e_number * x * std::exp(-x));
  const float difference = static_cast<float>(std::exp(-x * std::exp(-kz)) - std::exp(-x));
  return static_cast<float>(e_number * difference / kz);
}

// Running maximum: the new value unless it lies below the maximum so far.
inline float EndMax(float v, float m) { return v < m ? m : v; }

// Running minimum: the new value unless it lies above the minimum so far.
inline float EndMin(float v, float m) { return m >= v ? v : m; }

// Time-weighted mean: the old average weighs the elapsed time t, the new value
// the time step dt.
inline float EndAvg(float v, float a, float dt, float t) {
  return static_cast<float>(dt * (v + double{a} * t / dt) / (double{dt} + t));
}

// Time-weighted mean square of the deviation from the current average a.
inline float EndRMS(float v, float q, float a, float dt, float t) {
  return static_cast<float>(dt * (squared(double{v} - a) + double{q} * t / dt) / (double{dt} + t));
}

}  // namespace tarvo::river
