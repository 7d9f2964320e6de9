// The year's weather: threshold days between mid-month points, the growing
// season, degree-days and their response, and a month whose precipitation
// does not vary. Temperatures without spread (tsd 0) make the season exact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "morva/blocks.h"
#include "support/host.h"

namespace {

TEST(ThresholdDay, StraightLineBetweenMidMonthDays) {
  // March 2 deg C (day 74) to April 8 deg C (day 105): 6 / 31 deg C a day,
  // 5.56 reached at 105 + (5.56 - 8) / (6 / 31) = 92.3933.
  // October 8 (day 288) to November 3 (day 319): 303.128.
  // December 3 (day 349 - 365 = -16) to January 7 (day 15): 15 - 1.44 (31 / 4) = 3.84.
  struct Case {
    const char* name;
    std::int32_t m1;
    float t1;
    std::int32_t m2;
    float t2;
    double day;
  };
  const Case cases[] = {
      {"spring", 3, 2, 4, 8, 92.3933},
      {"autumn", 10, 8, 11, 3, 303.128},
      {"across the new year", 12, 3, 1, 7, 3.84},
  };
  for (const Case& c : cases) {
    std::int32_t m1 = c.m1, m2 = c.m2;
    float t1 = c.t1, t2 = c.t2, threshold = 5.56f;
    EXPECT_NEAR(tline_(&m1, &t1, &m2, &t2, &threshold), c.day, 1e-3) << c.name;
  }
}

TEST(DegreeDayResponse, ParabolaBetweenTheLimits) {
  struct Case {
    float ddmin, ddmax, degree_days;
    double response;
  };
  const Case cases[] = {
      {1000, 3000, 2000, 1.0},   // halfway
      {1000, 3000, 1500, 0.75},  // 4 (500)(1500) / 2000^2
      {1000, 3000, 1000, 0.0},   {1000, 3000, 3000, 0.0},
      {1000, 3000, 400, 0.0},    // below the minimum: 0, not negative
      {1000, 3000, 3600, 0.0},   // above the maximum
      {2000, 2000, 2000, 0.0},   // equal limits: no response rather than 0/0
      {2000, 2000, 1000, 0.0},
  };
  for (const Case& c : cases) {
    float lo = c.ddmin, hi = c.ddmax, d = c.degree_days;
    EXPECT_NEAR(degdf_(&lo, &hi, &d), c.response, 1e-6) << c.ddmin << " " << c.ddmax << " " << c.degree_days;
  }
}

// Sets the climate to fixed monthly temperatures (no spread) and precipitation
// that does not vary, and runs one year's weather.
void weather_of(const float (&temperatures)[12], float december_before) {
  run_.nspec = 1;
  spp_.ddmin[0] = 1000;
  spp_.ddmax[0] = 3000;
  site_.finflow = 0.25f;
  for (int m = 0; m < 12; ++m) {
    site_.tmean[m] = temperatures[m];
    site_.tsd[m] = 0;
    site_.pmean[m] = 4.0f + m;
    site_.psd[m] = 0;
    site_.prate[m] = 0;
    site_.pshape[m] = 1;
  }
  site_.tmon[11] = december_before;
  run_.iseed1 = -1;
  weathr_();
}

TEST(GrowingSeason, SpringAndAutumnCrossings) {
  tarvo::test::run_in_child([&] {
    struct Case {
      const char* name;
      float temperatures[12];
      float december_before;
      double dstart, dend, seaslen;
    };
    const Case cases[] = {
        // Spring between March (2) and April (8): 92.3933; autumn between
        // October (8) and November (3): 303.128; 303.128 - 92.3933 + 1 days.
        {"northern year", {0, 0, 2, 8, 12, 16, 18, 17, 12, 8, 3, 0}, 0, 92.3933, 303.128, 211.735},
        // A December of 3 followed by a January of 7: the season starts on day 1.
        {"warm January", {7, 7, 8, 9, 12, 16, 18, 17, 12, 8, 3, 3}, 3, 1, 303.128, 303.128},
        // Never below the threshold: the whole year.
        {"all year warm", {10, 10, 10, 10, 12, 16, 18, 17, 12, 10, 10, 10}, 10, 1, 365, 365},
        // Never above it: no crossing, so the defaults stay.
        {"all year cold", {0, 0, 0, 0, 1, 2, 3, 2, 1, 0, 0, 0}, 0, 1, 365, 365},
        // Autumn in August (10 at day 196 to 3 at day 227: 227 - 2.56 (31/7) =
        // 215.663), spring in December (3 at day 319 to 8 at day 349: 349 - 2.44 (6)
        // = 334.36): the end precedes the start, 215.663 - 334.36 + 366 days.
        {"season across the new year", {10, 10, 10, 10, 10, 10, 10, 3, 3, 3, 3, 8}, 8, 334.36, 215.663, 247.303},
        // Only the first spring counts; the last autumn does: the season ends
        // between October (9, day 288) and November (4, day 319):
        // 319 - 1.56 (31/5) = 309.328.
        {"two springs and two autumns", {0, 0, 2, 8, 12, 16, 5, 9, 12, 9, 4, 0}, 0, 92.3933, 309.328, 217.935},
    };
    for (const Case& c : cases) {
      weather_of(c.temperatures, c.december_before);
      EXPECT_NEAR(site_.dstart, c.dstart, 2e-3) << c.name;
      EXPECT_NEAR(site_.dend, c.dend, 2e-3) << c.name;
      EXPECT_NEAR(site_.seaslen, c.seaslen, 3e-3) << c.name;
      for (int m = 0; m < 12; ++m) EXPECT_EQ(site_.tmon[m], c.temperatures[m]) << c.name << " month " << m + 1;
    }
  });
}

TEST(GrowingSeason, DegreeDaysAboveTheThreshold) {
  tarvo::test::run_in_child([&] {
    // Months above 5.56: April 2.44 x 30, May 6.44 x 31, June 10.44 x 30,
    // July 12.44 x 31, August 11.44 x 31, September 6.44 x 30, October 2.44 x 31:
    // 1595.16 degree-days; with limits 1000 and 3000 the response is
    // 4 (595.16)(1404.84) / 2000^2 = 0.836118.
    const float temperatures[12] = {0, 0, 2, 8, 12, 16, 18, 17, 12, 8, 3, 0};
    weather_of(temperatures, 0);
    EXPECT_NEAR(spp_.fdd[0], 0.836118, 2e-5);
    // Equal limits give no response.
    spp_.ddmin[0] = spp_.ddmax[0] = 1500;
    run_.iseed1 = -1;
    weathr_();
    EXPECT_EQ(spp_.fdd[0], 0.0f);
  });
}

TEST(Precipitation, MonthWithoutSpreadGetsItsMean) {
  tarvo::test::run_in_child([&] {
    const float temperatures[12] = {0, 0, 2, 8, 12, 16, 18, 17, 12, 8, 3, 0};
    weather_of(temperatures, 0);
    for (int m = 0; m < 12; ++m) {
      EXPECT_EQ(site_.pmon[m], 4.0f + m) << "month " << m + 1;
      EXPECT_EQ(site_.pxtra[m], (4.0f + m) * 0.25f) << "month " << m + 1;
    }
  });
}

TEST(Precipitation, MonthWithoutSpreadDrawsNoGammaDeviate) {
  // In a fresh library: with every psd 0 the year draws only its twelve normal
  // deviates (six pairs), so the seed ends where twelve gauss1_ calls leave it.
  tarvo::test::WorkDir dir;
  const auto result = tarvo::test::call_in(dir, [] {
    auto& lib = tarvo::test::Library::get();
    auto* run = lib.data<tarvo_morva_run>("run_");
    auto* site = lib.data<tarvo_morva_site>("site_");
    auto* gauss1 = lib.function<float(std::int32_t*)>("gauss1_");
    run->nspec = 0;
    for (int m = 0; m < 12; ++m) {
      site->tmean[m] = 10;
      site->tsd[m] = 1;
      site->pmean[m] = 5;
      site->psd[m] = 0;
    }
    run->iseed1 = -1;
    lib.function<void()>("weathr_")();
    const std::int32_t after_year = run->iseed1;
    std::int32_t seed = -1;
    for (int n = 0; n < 12; ++n) gauss1(&seed);
    return after_year == seed ? 0 : 1;
  });
  ASSERT_TRUE(result.returned) << result.error_output;
  EXPECT_EQ(result.return_value, 0);
}

TEST(Precipitation, VaryingMonthsAreGammaDistributed) {
  tarvo::test::run_in_child([&] {
    // Mean 6 cm and sd 2 cm: order int(36/4 + 0.5) = 9, rate 6/4 = 1.5, so the
    // monthly totals have mean 9 / 1.5 = 6 and variance 9 / 1.5^2 = 4.
    for (int m = 0; m < 12; ++m) {
      site_.tmean[m] = 10;
      site_.tsd[m] = 1;
      site_.pmean[m] = 6;
      site_.psd[m] = 2;
      site_.prate[m] = 1.5f;
      site_.pshape[m] = 9;
    }
    run_.nspec = 0;
    run_.iseed1 = -1;
    double sum = 0, squares = 0;
    constexpr int years = 2000;
    for (int y = 0; y < years; ++y) {
      weathr_();
      for (float p : site_.pmon) {
        sum += p;
        squares += double(p) * p;
      }
    }
    const double n = 12.0 * years, mean = sum / n;
    EXPECT_NEAR(mean, 6.0, 0.06);
    EXPECT_NEAR(squares / n - mean * mean, 4.0, 0.15);
  });
}

}  // namespace

namespace {

// The expected year, worked out by tests/data/morva/weather_year.py from the
// generators of the independent calculation; the suite runs that program
// again and compares its output with weather_year.txt.
struct ExpectedYear {
  float tmon[12], pmon[12], pxtra[12];
  float dstart, dend, seaslen, fdd;
  std::int32_t seed;
};

ExpectedYear expected_year() {
  std::istringstream in(tarvo::test::read_test_data("morva/weather_year.txt"));
  ExpectedYear year{};
  for (int m = 0; m < 12; ++m) {
    int month = 0;
    in >> month >> year.tmon[m] >> year.pmon[m] >> year.pxtra[m];
  }
  in >> year.dstart >> year.dend >> year.seaslen >> year.fdd >> year.seed;
  if (!in) ADD_FAILURE() << "weather_year.txt is incomplete";
  return year;
}

// One year of weather from a weather stream restarted with seed -1, with the
// draws in the year's order: each month its normal deviate, then its gamma
// deviate (by products of uniforms up to order 5, by rejection above). Orders
// are int(pmean^2 / psd^2 + 0.5), the rates pmean / psd^2; June has no spread
// and draws no gamma deviate. Every value is rounded once, so each must be the
// expected float exactly; the seed left after the year pins the number of
// uniforms drawn.
TEST(YearOfWeather, DrawsEachMonthTemperatureThenPrecipitation) {
  const ExpectedYear expected = expected_year();
  tarvo::test::WorkDir dir;
  const auto result = tarvo::test::call_in(dir, [&] {
    auto& lib = tarvo::test::Library::get();
    auto* run = lib.data<tarvo_morva_run>("run_");
    auto* site = lib.data<tarvo_morva_site>("site_");
    auto* spp = lib.data<tarvo_morva_spp>("spp_");
    const float tmean[12] = {-5, -4, 0, 7, 13, 18, 21, 20, 15, 9, 3, -2};
    const float pmean[12] = {5, 6, 9, 4, 10, 5, 8, 5, 3, 7, 6, 5};
    const float psd[12] = {5, 3, 3, 2, 2, 0, 4, 2, 3, 3, 2, 5};
    const std::int32_t order[12] = {1, 4, 9, 4, 25, 1, 4, 6, 1, 5, 9, 1};
    for (int m = 0; m < 12; ++m) {
      site->tmean[m] = tmean[m];
      site->tsd[m] = 2;
      site->pmean[m] = pmean[m];
      site->psd[m] = psd[m];
      site->prate[m] = psd[m] == 0 ? 0.0f : static_cast<float>(double(pmean[m]) / (double(psd[m]) * psd[m]));
      site->pshape[m] = order[m];
    }
    site->tmon[11] = -2;  // last December: the mean, as in the first year
    site->finflow = 0.1f;
    run->nspec = 1;
    spp->ddmin[0] = 1000;
    spp->ddmax[0] = 3000;
    run->iseed1 = -1;
    lib.function<void()>("weathr_")();

    int failed = 0;
    for (int m = 0; m < 12; ++m) {
      if (site->tmon[m] != expected.tmon[m]) failed |= 1;
      if (site->pmon[m] != expected.pmon[m] || site->pxtra[m] != expected.pxtra[m]) failed |= 2;
    }
    if (site->dstart != expected.dstart || site->dend != expected.dend || site->seaslen != expected.seaslen)
      failed |= 4;
    if (spp->fdd[0] != expected.fdd) failed |= 8;
    if (run->iseed1 != expected.seed) failed |= 16;
    return failed;
  });
  ASSERT_TRUE(result.returned) << result.error_output;
  EXPECT_EQ(result.return_value, 0) << "1 temperatures, 2 precipitation, 4 season, 8 degree-days, 16 draws";
}

}  // namespace
