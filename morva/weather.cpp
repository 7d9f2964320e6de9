// The year's weather: monthly temperature and precipitation drawn from the
// climate statistics, the growing season from the temperature curve, and the
// degree-day response of every species.
#include "core/boundary.h"
#include "morva/weather.h"

#include <algorithm>
#include <cstdint>

#include "morva/blocks.h"
#include "morva/equations.h"
#include "morva/random.h"

namespace tarvo::morva {
namespace {

constexpr int mid_month_day[months] = {15, 46, 74, 105, 135, 166, 196, 227, 258, 288, 319, 349};
constexpr int days_in_month[months] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// This month's precipitation, cm: a gamma deviate over the month's rate, or
// the mean itself when the month's precipitation does not vary.
float monthly_precipitation(int m) {
  if (site_.psd[m - 1] == 0.0f) return site_.pmean[m - 1];
  const float g = weather_gamma(site_.pshape[m - 1], run_.iseed1);
  return std::max(0.0f, static_cast<float>(double(g) / site_.prate[m - 1]));
}

}  // namespace

float threshold_day(std::int32_t m1, float t1, std::int32_t m2, float t2, float threshold) {
  if (m1 < 1 || m1 > months || m2 < 1 || m2 > months) return 0.0f;
  const int d1 = mid_month_day[m1 - 1] - (m1 == months ? 365 : 0);
  const int d2 = mid_month_day[m2 - 1];
  const float k = static_cast<float>((double(t2) - t1) / (d2 - d1));  // deg C per day
  return static_cast<float>((double(threshold) - (double(t2) - d2 * double(k))) / k);
}

void draw_year_weather() {
  site_.dstart = 1.0f;
  site_.dend = 365.0f;
  float degree_days = 0.0f;
  bool spring_found = false;
  const float threshold = static_cast<float>(season_threshold);

  for (int m = 1; m <= months; ++m) {
    const float z = weather_normal(run_.iseed1);
    site_.tmon[m - 1] = static_cast<float>(site_.tmean[m - 1] + double(z) * site_.tsd[m - 1]);
    site_.pmon[m - 1] = monthly_precipitation(m);
    site_.pxtra[m - 1] = static_cast<float>(double(site_.pmon[m - 1]) * site_.finflow);

    // December's value is still last year's (or the mean) when January is drawn.
    const float previous = site_.tmon[m == 1 ? months - 1 : m - 2];
    const float current = site_.tmon[m - 1];
    if (!spring_found && previous < season_threshold && current >= season_threshold) {
      spring_found = true;
      site_.dstart = m == 1 ? 1.0f : threshold_day(m - 1, previous, m, current, threshold);
    }
    if (m > 6 && previous >= season_threshold && current < season_threshold)
      site_.dend = threshold_day(m - 1, previous, m, current, threshold);
    if (current > season_threshold)
      degree_days = static_cast<float>(degree_days + (current - season_threshold) * days_in_month[m - 1]);
  }

  site_.seaslen = static_cast<float>(double(site_.dend) - site_.dstart + 1.0);
  if (site_.seaslen <= 0.0f) site_.seaslen += 365.0f;

  const int species = std::clamp(run_.nspec, 0, max_species);
  for (int s = 1; s <= species; ++s)
    spp_.fdd[s - 1] = degree_day_response(spp_.ddmin[s - 1], spp_.ddmax[s - 1], degree_days);
}

}  // namespace tarvo::morva

using namespace tarvo::morva;

extern "C" {

float tline_(int32_t* month1, float* temperature1, int32_t* month2, float* temperature2, float* threshold) {
  return tarvo::exported_value(
      0.0f, [&] { return threshold_day(*month1, *temperature1, *month2, *temperature2, *threshold); }, month1,
      temperature1, month2, temperature2, threshold);
}

void weathr_(void) { tarvo::exported(draw_year_weather); }

}
