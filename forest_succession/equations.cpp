// Equations of the forest succession model, one function each. The exported
// functions of the same names wrap the ones a host may call by name.
#include "forest_succession/equations.h"

#include <cmath>

#include "core/boundary.h"
#include "core/single.h"

namespace tarvo::forsucc {

float height_dbh(float b2, float b3, float d) {
  double dbh = d;
  return single(dbh * b2 + 137.0 - dbh * (dbh * b3));
}

float basal(float d, float n) {
  double dbh = d;
  return single(dbh * (dbh * 0.7854) * n);
}

float res_light(float m, float k, float c, float l) {
  return single(m * (1.0 - std::exp(-static_cast<double>(k) * (static_cast<double>(l) - c))));
}

float res_temp(float t, float lo, float hi) {
  double span = static_cast<double>(hi) - lo;
  if (span == 0.0) return 0.0f;
  double temp = t;
  return single((temp - lo) * 4.0 * (hi - temp) / (span * span));
}

float dh_deno(float b2, float b3, float d) {
  double dbh = d;
  return single(dbh * (3.0 * b2) + 274.0 - dbh * (dbh * (4.0 * b3)));
}

float mort_rate(float g, float ps, float gmin, float pm, float a) {
  // Intrinsic mortality, and stress mortality of a slow-growing tree, each
  // accumulated over the age of the mean tree and stored before the sum.
  float intrinsic = single(1.0 - std::pow(1.0 - pm, static_cast<double>(a)));
  float stress = gmin > g ? single(1.0 - std::pow(1.0 - ps, static_cast<double>(a))) : 0.0f;
  return single(static_cast<double>(intrinsic) + stress);
}

float end_max(float v, float m) { return v >= m ? v : m; }

float end_min(float v, float m) { return m >= v ? v : m; }

float end_avg(float v, float a, float dt, float t) {
  double step = dt;
  double elapsed = t;
  return single(step * (elapsed * a / step + v) / (step + elapsed));
}

float end_rms(float v, float q, float a, float dt, float t) {
  double step = dt;
  double elapsed = t;
  double deviation = static_cast<double>(v) - a;
  return single(step * (elapsed * q / step + deviation * deviation) / (step + elapsed));
}

float height_slope(float height_max, float dbh_max) {
  return single(2.0 * (height_max - breast_height) / dbh_max);
}

float height_curvature(float slope, float dbh_max) { return single(slope / (2.0 * dbh_max)); }

float size_product(float dbh_max, float height_max) { return single(static_cast<double>(dbh_max) * height_max); }

float leaf_area(float leaf_coef, float dbh) {
  double d = dbh;
  return single(leaf_coef * (d * d));
}

float available_light(float light_full, float light_ext, float shading_leaf_area) {
  return single(light_full * std::exp(-static_cast<double>(light_ext) * shading_leaf_area));
}

float crowding(float ba_total, float ba_max) {
  if (ba_max == 0.0f) return 1.0f;
  return single(1.0 - static_cast<double>(ba_total) / ba_max);
}

float growth_potential(float light_response, float growth_rate, float temp_response, float crowding_factor,
                       float leaf, float dbh) {
  if (dbh == 0.0f) return 0.0f;
  double potential = static_cast<double>(light_response) * growth_rate * temp_response * crowding_factor * leaf;
  return single(potential / dbh);
}

float size_ratio(float height, float dbh, float product) {
  if (product == 0.0f) return 0.0f;
  return single(static_cast<double>(height) * dbh / product);
}

float increment_rate(float ratio, float potential, float denominator) {
  if (denominator == 0.0f) return 0.0f;
  // The model stores the size-limited potential before dividing.
  float limited = single((1.0 - ratio) * potential);
  return single(static_cast<double>(limited) / denominator);
}

float next_stems(float stems, float loss_rate, float dt, float recruits) {
  double next = static_cast<double>(stems) + static_cast<double>(loss_rate) * dt + recruits;
  if (next < 0.0) next = 0.0;
  if (next > stems_ceiling) next = stems_ceiling;
  return single(next);
}

}  // namespace tarvo::forsucc

// The exported equation functions: each the internal function of its name,
// in the IEEE default floating-point environment.
float height_dbh(float b2, float b3, float d) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::height_dbh(b2, b3, d); });
}

float basal(float d, float n) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::basal(d, n); });
}

float res_light(float m, float k, float c, float l) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::res_light(m, k, c, l); });
}

float res_temp(float t, float lo, float hi) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::res_temp(t, lo, hi); });
}

float dh_deno(float b2, float b3, float d) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::dh_deno(b2, b3, d); });
}

float mort_rate(float g, float ps, float gmin, float pm, float a) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::mort_rate(g, ps, gmin, pm, a); });
}

float end_max(float v, float m) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::end_max(v, m); });
}

float end_min(float v, float m) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::end_min(v, m); });
}

float end_avg(float v, float a, float dt, float t) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::end_avg(v, a, dt, t); });
}

float end_rms(float v, float q, float a, float dt, float t) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::forsucc::end_rms(v, q, a, dt, t); });
}
