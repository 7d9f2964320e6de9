// The equations of the stand, inline so that the step and the statistics take
// them in; the exported functions of tarvo/forsucc.h are the ones of the same
// names. Arguments are the stored single-precision values; every result is
// evaluated in double precision and rounded once, where the model stores it.
#pragma once

#include <cmath>

#include "core/single.h"
#include "tarvo/forsucc.h"

namespace tarvo::forsucc {

// Height at which the diameter is measured (cm).
inline constexpr double breast_height = 137.0;
// Largest number of stems a species can hold.
inline constexpr double stems_ceiling = 1.0e12;

// Slope coefficient of the height curve, which rises from breast height at
// d = 0 to the maximum height at the maximum diameter.
inline float height_slope(float height_max, float dbh_max) {
  return single(2.0 * (height_max - breast_height) / dbh_max);
}

// Curvature coefficient of the height curve (its top lies at the maximum diameter).
inline float height_curvature(float slope, float dbh_max) { return single(slope / (2.0 * dbh_max)); }

// Product of maximum diameter and maximum height, the size a mean tree grows towards.
inline float size_product(float dbh_max, float height_max) { return single(static_cast<double>(dbh_max) * height_max); }

// Leaf area of one mean tree.
inline float leaf_area(float leaf_coef, float dbh) {
  double d = dbh;
  return single(leaf_coef * (d * d));
}

// Light reaching the top of a mean tree under the leaf area of all taller species.
inline float available_light(float light_full, float light_ext, float shading_leaf_area) {
  // Unshaded (the tallest species), the exponential of a zero is exactly 1.
  if (shading_leaf_area == 0.0f && std::isfinite(light_ext)) return single(static_cast<double>(light_full));
  return single(light_full * std::exp(-static_cast<double>(light_ext) * shading_leaf_area));
}

// Slowing of growth as the stand's basal area approaches its maximum; no
// slowing when no maximum is given (0).
inline float crowding(float ba_total, float ba_max) {
  if (ba_max == 0.0f) return 1.0f;
  return single(1.0 - static_cast<double>(ba_total) / ba_max);
}

// Diameter growth before the size limit: light and temperature response,
// growth constant, crowding and leaf area per unit of diameter; 0 for a tree
// without diameter.
inline float growth_potential(float light_response, float growth_rate, float temp_response, float crowding_factor,
                       float leaf, float dbh) {
  if (dbh == 0.0f) return 0.0f;
  double potential = static_cast<double>(light_response) * growth_rate * temp_response * crowding_factor * leaf;
  return single(potential / dbh);
}

// How far the mean tree has grown towards its size product; 0 without one.
inline float size_ratio(float height, float dbh, float product) {
  if (product == 0.0f) return 0.0f;
  return single(static_cast<double>(height) * dbh / product);
}

// Diameter increment rate per time unit; 0 where the denominator vanishes.
inline float increment_rate(float ratio, float potential, float denominator) {
  if (denominator == 0.0f) return 0.0f;
  // The model stores the size-limited potential before dividing.
  float limited = single((1.0 - ratio) * potential);
  return single(static_cast<double>(limited) / denominator);
}

// Stem number after a step: old stems, losses over the step and recruits,
// kept between 0 and the ceiling.
inline float next_stems(float stems, float loss_rate, float dt, float recruits) {
  double next = static_cast<double>(stems) + static_cast<double>(loss_rate) * dt + recruits;
  if (next < 0.0) next = 0.0;
  if (next > stems_ceiling) next = stems_ceiling;
  return single(next);
}

// The equations the exported functions of the same names give a host.
inline float height_dbh(float b2, float b3, float d) {
  double dbh = d;
  return single(dbh * b2 + 137.0 - dbh * (dbh * b3));
}

inline float basal(float d, float n) {
  double dbh = d;
  return single(dbh * (dbh * 0.7854) * n);
}

inline float res_light(float m, float k, float c, float l) {
  return single(m * (1.0 - std::exp(-static_cast<double>(k) * (static_cast<double>(l) - c))));
}

inline float res_temp(float t, float lo, float hi) {
  double span = static_cast<double>(hi) - lo;
  if (span == 0.0) return 0.0f;
  double temp = t;
  return single((temp - lo) * 4.0 * (hi - temp) / (span * span));
}

inline float dh_deno(float b2, float b3, float d) {
  double dbh = d;
  return single(dbh * (3.0 * b2) + 274.0 - dbh * (dbh * (4.0 * b3)));
}

// A yearly probability p accumulated over the age a of the mean tree.
inline float accumulated_mortality(float p, float a) { return single(1.0 - std::pow(1.0 - p, static_cast<double>(a))); }

// Intrinsic mortality, and stress mortality of a slow-growing tree, each
// accumulated over the age and stored before the sum.
inline float mortality_sum(float intrinsic, float stress) { return single(static_cast<double>(intrinsic) + stress); }

inline float mort_rate(float g, float ps, float gmin, float pm, float a) {
  float intrinsic = accumulated_mortality(pm, a);
  float stress = gmin > g ? accumulated_mortality(ps, a) : 0.0f;
  return mortality_sum(intrinsic, stress);
}

inline float end_max(float v, float m) { return v >= m ? v : m; }

inline float end_min(float v, float m) { return m >= v ? v : m; }

// Multiplying and dividing by a step of exactly 1 (the yearly step) changes
// nothing, so the means skip those operations then.
inline float end_avg(float v, float a, float dt, float t) {
  double step = dt;
  double elapsed = t;
  if (dt == 1.0f) return single((elapsed * a + v) / (1.0 + elapsed));
  return single(step * (elapsed * a / step + v) / (step + elapsed));
}

inline float end_rms(float v, float q, float a, float dt, float t) {
  double step = dt;
  double elapsed = t;
  double deviation = static_cast<double>(v) - a;
  if (dt == 1.0f) return single((elapsed * q + deviation * deviation) / (1.0 + elapsed));
  return single(step * (elapsed * q / step + deviation * deviation) / (step + elapsed));
}

}  // namespace tarvo::forsucc
