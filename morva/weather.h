// The gap model's weather generator: the year's monthly temperature and
// precipitation drawn from the site's climate statistics, the growing season
// from the temperature curve, and each species' degree-day response.
#pragma once

#include <cstdint>

namespace tarvo::morva {

// Threshold of degree-days and of the growing season, deg C.
inline constexpr double season_threshold = 5.56;

// Draws this year's weather into site_ (tmon, pmon, pxtra, dstart, dend,
// seaslen) and the degree-day responses into spp_.fdd.
void draw_year_weather();

// Day of year on which the straight line through the mid-month temperatures
// of months m1 and m2 (deg C) reaches the threshold; 0 for a month outside 1
// to 12.
float threshold_day(std::int32_t m1, float t1, std::int32_t m2, float t2, float threshold);

}  // namespace tarvo::morva
