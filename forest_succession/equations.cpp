// The exported equation functions of the forest succession model: each the
// equation of forest_succession/equations.h by value, in the IEEE default
// floating-point environment.
#include "forest_succession/equations.h"

#include "core/boundary.h"

// Gives 137 at d = 0, and the maximum height at the maximum diameter when b2 and b3 come from
// height_slope and height_curvature.
float height_dbh(float b2, float b3, float d) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::height_dbh(b2, b3, d); });
}

float basal(float d, float n) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::basal(d, n); });
}

float res_light(float m, float k, float c, float l) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::res_light(m, k, c, l); });
}

// A parabola that is 0 at both limits, 1 midway and negative outside them: t = 5 between 0 and 10
// gives 5 * 4 * 5 / 100 = 1.
float res_temp(float t, float lo, float hi) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::res_temp(t, lo, hi); });
}

float dh_deno(float b2, float b3, float d) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::dh_deno(b2, b3, d); });
}

// Stress counts only while g is strictly below gmin.
float mort_rate(float g, float ps, float gmin, float pm, float a) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::mort_rate(g, ps, gmin, pm, a); });
}

float end_max(float v, float m) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::end_max(v, m); });
}

float end_min(float v, float m) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::end_min(v, m); });
}

// Here t is the time before this step: a = 2, t = 3, v = 6 and dt = 1 give (6 + 6) / 4 = 3.
float end_avg(float v, float a, float dt, float t) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::end_avg(v, a, dt, t); });
}

// Returns the mean squared deviation from a; no root is taken here.
float end_rms(float v, float q, float a, float dt, float t) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::end_rms(v, q, a, dt, t); });
}
