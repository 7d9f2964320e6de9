#include "cerio/equations.h"

#include <cmath>

#include "core/single.h"

namespace tarvo::cerio {
namespace {

// The formulas' constants, each the decimal number as the model writes it,
// in double precision like the rest of the formula.
constexpr double radians_per_day = 0.01720548;     // 6.28 / 365
constexpr double radians_per_degree = 0.017444445;  // 3.14 / 180
constexpr double spring_equinox_day = 82.2;        // day of year
constexpr double max_declination = 0.4093;         // radians
constexpr double hours_per_radian = 7.639;         // 24 / 3.14
constexpr double twilight_term = 0.1047;
constexpr double e_number = 2.7182817;
constexpr double half_turn = 3.14;
constexpr double extinction_per_chlorophyll = 0.0088;
constexpr double extinction_per_chlorophyll_power = 0.053;
// The power is taken in single precision, so its exponent is a float.
constexpr float chlorophyll_exponent = 0.6666667f;

// Annual sine wave of mean `mean` and amplitude `amp` rising through its mean
// at day `phase`.
float annual_wave(double t, double mean, double amp, double phase) {
  return single(amp * std::sin(single((t - phase) * radians_per_day)) + mean);
}

}  // namespace

Environment seasonal_environment(double t, double temp_mean, double temp_amp, double temp_phase, double light_mean,
                                 double light_amp, double light_phase, double sin_lat, double cos_lat) {
  float declination = single(max_declination * std::sin(single((t - spring_equinox_day) * radians_per_day)));
  double sin_d = std::sin(declination);
  double cos_d = std::cos(declination);
  float day_cosine = single((-sin_d * sin_lat - twilight_term) / (cos_d * cos_lat));
  // Polar day or night: the sun stays above or below the horizon.
  if (day_cosine > 1.0f) day_cosine = 1.0f;
  if (day_cosine < -1.0f) day_cosine = -1.0f;
  Environment environment;
  environment.photoperiod = single(hours_per_radian * std::acos(day_cosine));
  environment.temperature = annual_wave(t, temp_mean, temp_amp, temp_phase);
  environment.light = annual_wave(t, light_mean, light_amp, light_phase);
  return environment;
}

float latitude_sine(double latitude_degrees) { return std::sin(single(latitude_degrees * radians_per_degree)); }

float latitude_cosine(double latitude_degrees) { return std::cos(single(latitude_degrees * radians_per_degree)); }

float parabola(double v, double low, double high) {
  return single(4 * (v - low) * (high - v) / ((high - low) * (high - low)));
}

float chlorophyll_measure(double algae, double factor, double divisor) { return single(algae * factor / divisor); }

float extinction(float chlorophyll, double background) {
  return single(extinction_per_chlorophyll * chlorophyll +
                extinction_per_chlorophyll_power * static_cast<double>(std::pow(chlorophyll, chlorophyll_exponent)) +
                background);
}

float steele_depth_average(float light_ratio, float kz) {
  double deep = std::exp(single(-static_cast<double>(light_ratio) * std::exp(-kz)));
  double surface = std::exp(-light_ratio);
  return single(e_number / kz * (deep - surface));
}

float logistic(double max, double mid, double v, double width) {
  return single(max / (1 + static_cast<double>(std::exp(single((mid - v) / width)))));
}

float ingestion(double max_rate, double algae, double half_sat, double temp_response, double photo_response,
                double modifier_level, double modifier_mid, double modifier_width) {
  double damping = 1 + static_cast<double>(std::exp(single((modifier_level - modifier_mid) / modifier_width)));
  return single(max_rate * algae / (half_sat + algae) * temp_response * photo_response / damping);
}

float supply_wave(double rate, double t, double lag, double period_factor, double period) {
  // No supply stays no supply, even where the wave has no period (the
  // constant mode reads neither rates nor periods, which then hold 0).
  if (rate == 0) return 0.0f;
  return single(rate * std::sin(single(half_turn * (t - lag) / (period_factor * period))));
}

}  // namespace tarvo::cerio
