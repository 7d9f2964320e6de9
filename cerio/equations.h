// The equations of the cladoceran model, one small function each. Arguments
// are the stored single-precision values, widened to double; each function
// evaluates its formula in double and rounds once, where the model stores the
// result. The library functions sin, cos, acos, exp and the power are taken in
// single precision, so their arguments are rounded to single precision first.
#pragma once

namespace tarvo::cerio {

// Temperature, photoperiod and surface light at one time.
struct Environment {
  float temperature;  // degrees C
  float photoperiod;  // hours of daylight
  float light;        // surface light, in the unit of light_mean and light_sat (only their ratio counts)
};

// Annual waves of a temperate lake at day t: temperature and light are sine
// waves of the year; the photoperiod follows the sun's declination at the
// latitude given by its sine and cosine. Where the sun never sets or never
// rises the photoperiod is 24 or 0 hours.
Environment seasonal_environment(double t, double temp_mean, double temp_amp, double temp_phase, double light_mean,
                                 double light_amp, double light_phase, double sin_lat, double cos_lat);

// Sine and cosine of a latitude in degrees, converted with 3.14 / 180.
float latitude_sine(double latitude_degrees);
float latitude_cosine(double latitude_degrees);

// Parabolic response 4 (v - low)(high - v) / (high - low)^2: 1 in the middle
// of [low, high], 0 at its ends and negative outside.
float parabola(double v, double low, double high);

// Light extinction of the water with algae: chlorophyll measure X gives
// 0.0088 X + 0.053 X^(2/3) + background.
float chlorophyll_measure(double algae, double factor, double divisor);
float extinction(float chlorophyll, double background);

// Steele's light function averaged over a mixed layer of extinction k x depth
// kz, for surface light over saturating light Ir.
float steele_depth_average(float light_ratio, float kz);

// Logistic response max / (1 + exp((mid - v) / width)).
float logistic(double max, double mid, double v, double width);

// Ingestion of one female: the maximum rate times the food saturation, the
// temperature and photoperiod responses and the falling response to the
// modifier level.
float ingestion(double max_rate, double algae, double half_sat, double temp_response, double photo_response,
                double modifier_level, double modifier_mid, double modifier_width);

// Algae supplied as the wave rate x sin(3.14 (t - lag) / (period_factor x period));
// a rate of 0 supplies nothing whatever the period.
float supply_wave(double rate, double t, double lag, double period_factor, double period);

}  // namespace tarvo::cerio
