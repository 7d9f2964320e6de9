// The equations of the stand that are not exported by name: the step combines
// them with the exported ones (tarvo/forsucc.h). Arguments are the stored
// single-precision values; every result is evaluated in double precision and
// rounded once, where the model stores it.
#pragma once

#include "tarvo/forsucc.h"

namespace tarvo::forsucc {

// Height at which the diameter is measured (cm).
inline constexpr double breast_height = 137.0;
// Largest number of stems a species can hold.
inline constexpr double stems_ceiling = 1.0e12;

// Slope coefficient of the height curve, which rises from breast height at
// d = 0 to the maximum height at the maximum diameter.
float height_slope(float height_max, float dbh_max);
// Curvature coefficient of the height curve (its top lies at the maximum diameter).
float height_curvature(float slope, float dbh_max);
// Product of maximum diameter and maximum height, the size a mean tree grows towards.
float size_product(float dbh_max, float height_max);

// Leaf area of one mean tree.
float leaf_area(float leaf_coef, float dbh);
// Light reaching the top of a mean tree under the leaf area of all taller species.
float available_light(float light_full, float light_ext, float shading_leaf_area);
// Slowing of growth as the stand's basal area approaches its maximum; no
// slowing when no maximum is given (0).
float crowding(float ba_total, float ba_max);
// Diameter growth before the size limit: light and temperature response,
// growth constant, crowding and leaf area per unit of diameter; 0 for a tree
// without diameter.
float growth_potential(float light_response, float growth_rate, float temp_response, float crowding_factor,
                       float leaf, float dbh);
// How far the mean tree has grown towards its size product; 0 without one.
float size_ratio(float height, float dbh, float product);
// Diameter increment rate per time unit; 0 where the denominator vanishes.
float increment_rate(float ratio, float potential, float denominator);
// Stem number after a step: old stems, losses over the step and recruits,
// kept between 0 and the ceiling.
float next_stems(float stems, float loss_rate, float dt, float recruits);

// The equations the exported functions of the same names give a host.
float height_dbh(float b2, float b3, float d);
float basal(float d, float n);
float res_light(float m, float k, float c, float l);
float res_temp(float t, float lo, float hi);
float dh_deno(float b2, float b3, float d);
float mort_rate(float g, float ps, float gmin, float pm, float a);
float end_max(float v, float m);
float end_min(float v, float m);
float end_avg(float v, float a, float dt, float t);
float end_rms(float v, float q, float a, float dt, float t);

}  // namespace tarvo::forsucc
