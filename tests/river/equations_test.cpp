// The exported equation and statistics functions of the river model, called
// by value through the shared library as a host calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/host.h"

namespace {

using tarvo::test::Library;

using Two = float(float, float);
using Four = float(float, float, float, float);
using Five = float(float, float, float, float, float);

Two* two(const char* name) { return Library::get().function<Two>(name); }
Four* four(const char* name) { return Library::get().function<Four>(name); }
Five* five(const char* name) { return Library::get().function<Five>(name); }

// Relative closeness for values worked out in double precision without the
// model's single-precision roundings.
void expect_close(double expected, float actual, const char* what) {
  EXPECT_NEAR(actual, expected, 2e-6 * std::fabs(expected) + 1e-30) << what;
}

TEST(RiverEquations, MonodAndTemperatureMultiplier) {
  EXPECT_EQ(two("monod")(1.0f, 3.0f), 0.25f);
  EXPECT_EQ(two("monod")(0.0f, 1.0f), 0.0f);
  EXPECT_EQ(two("temp_mpy")(2.0f, 3.5f), 7.0f);
  // The sum a + b is formed in double precision: in single precision it would
  // overflow to infinity and the fraction would be 0.
  EXPECT_EQ(two("monod")(3e38f, 3e38f), 0.5f);
}

TEST(RiverEquations, YearlyCycleWithFloor) {
  struct Case {
    const char* name;
    float mean, amplitude, floor, peak_day, day;
    double expected;
  };
  const Case cases[] = {
      {"at the peak", 10, 15, 0, 0, 0, 25.0},
      {"a year after the peak", 10, 15, 0, 30, 395, 10 + 15 * std::cos(6.28)},
      // 10 + 15 cos(3.14) = -4.99998, below the floor
      {"half a year from the peak: floor 0", 10, 15, 0, 0, 182.5, 0.0},
      {"half a year from the peak: floor 3", 10, 15, 3, 0, 182.5, 3.0},
      // 10 + 15 cos(0.017205479452054796 * 91.25), by python3: 10.011944900661
      {"a quarter year after the peak", 10, 15, 3, 0, 91.25, 10.011944900661},
      {"a floor above the whole cycle", 10, 15, 40, 0, 0, 40.0},
  };
  for (const Case& c : cases)
    expect_close(c.expected, five("per_year")(c.mean, c.amplitude, c.floor, c.peak_day, c.day), c.name);
}

TEST(RiverEquations, TriangularFloodPulse) {
  // Base 10, peak 30, from day 1 for 4 days: up by 10 a day to the middle (day
  // 3), down again to the end (day 5), the base outside.
  struct Case {
    float day;
    float expected;
  };
  const Case cases[] = {{0, 10}, {1, 10}, {2, 20}, {2.5f, 25}, {3, 30}, {4, 20}, {5, 10}, {5.5f, 10}, {100, 10}};
  for (const Case& c : cases) EXPECT_EQ(five("triang")(10, 30, 1, 4, c.day), c.expected) << "day " << c.day;
  // A pulse of no duration leaves the base, also at its own start day.
  EXPECT_EQ(five("triang")(10, 30, 1, 0, 1), 10.0f);
  EXPECT_EQ(five("triang")(10, 30, 1, 0, 0.5f), 10.0f);
}

TEST(RiverEquations, ExtinctionNeverNegative) {
  EXPECT_EQ(two("rad_ext")(0.0f, 0.5f), 0.5f);
  // (0.0088 x 10 + 0.5) + 0.053 x 10^0.66, by python3: 0.8302567404958837
  expect_close(0.8302567404958837, two("rad_ext")(10.0f, 0.5f), "chlorophyll 10");
  EXPECT_EQ(two("rad_ext")(0.0f, -1.0f), 0.0f);
  EXPECT_EQ(two("rad_ext")(1.0f, -1.0f), 0.0f);  // 0.0088 - 1 + 0.053 < 0
}

TEST(RiverEquations, SmithLightResponse) {
  Five* smith = five("smith");
  // No light at the surface: both roots equal, u = 1 and ln u = 0.
  EXPECT_EQ(smith(0.0f, 0.5f, 0.8f, 2.5f, 10.0f), 0.0f);
  // No initial slope: u = a / Iz = exp(kz), the response is e itself.
  expect_close(7.0, smith(100.0f, 0.0f, 0.5f, 2.0f, 7.0f), "smith_slope 0");
  // No depth (and no extinction): the response is 0.
  EXPECT_EQ(smith(100.0f, 0.5f, 0.8f, 0.0f, 10.0f), 0.0f);
  EXPECT_EQ(smith(100.0f, 0.5f, 0.0f, 2.5f, 10.0f), 0.0f);
  // kz = 2, Iz = 100 exp(-2), S = (10 / 0.5)^2; e ln((a + A) / (Iz + B)) / kz
  // in double precision by python3: 8.394919272661312
  expect_close(8.394919272661312, smith(100.0f, 0.5f, 0.8f, 2.5f, 10.0f), "saturating light");
  // Neither light nor slope: 0 / 0 is guarded and gives 0.
  EXPECT_EQ(smith(0.0f, 0.0f, 0.8f, 2.5f, 10.0f), 0.0f);
}

TEST(RiverEquations, SteeleLightResponse) {
  Four* steele = four("steele");
  // kz = 1, x = 2: e (exp(-2 exp(-1)) - exp(-2)) / 1, by python3: 0.9345627590838352
  expect_close(0.9345627590838352, steele(100.0f, 50.0f, 0.5f, 2.0f), "kz 1");
  // kz = 0 takes the limit e x exp(-x): 1 at x = 1; e 0.5 exp(-0.5) =
  // 0.824360635350064 (python3)
  EXPECT_EQ(steele(100.0f, 100.0f, 0.5f, 0.0f), 1.0f);
  expect_close(0.824360635350064, steele(50.0f, 100.0f, 0.0f, 3.0f), "no extinction");
  EXPECT_EQ(steele(0.0f, 100.0f, 0.0f, 0.0f), 0.0f);
}

TEST(RiverEquations, RunningMaximumAndMinimum) {
  struct Case {
    float v, m, max, min;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{1, 2, 2, 1}, {3, 2, 3, 2}, {2, 2, 2, 2}, {-1, 0, 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(two("EndMax")(c.v, c.m), c.max) << c.v << " " << c.m;
    EXPECT_EQ(two("EndMin")(c.v, c.m), c.min) << c.v << " " << c.m;
  }
  // A new value that is not a number fails the comparisons: the maximum takes
  // it, the minimum keeps its old value.
  EXPECT_TRUE(std::isnan(two("EndMax")(nan, 1.0f)));
  EXPECT_EQ(two("EndMin")(nan, 1.0f), 1.0f);
}

TEST(RiverEquations, TimeWeightedAverageAndMeanSquare) {
  Four* average = four("EndAvg");
  Five* mean_square = five("EndRMS");
  // Values 1 and 3 after a start at 0, time step 1: the first step has no
  // elapsed time, so the average is the value and the mean square 0; after the
  // second, the average is 2 and the mean square ((3 - 2)^2 + 0 x 1) / 2.
  EXPECT_EQ(average(1, 0, 1, 0), 1.0f);
  EXPECT_EQ(mean_square(1, 0, 1, 1, 0), 0.0f);
  EXPECT_EQ(average(3, 1, 1, 1), 2.0f);
  EXPECT_EQ(mean_square(3, 0, 2, 1, 1), 0.5f);
  // Weights: old average over 3 days, new value over half a day:
  // 0.5 (8 + 1 x 3 / 0.5) / 3.5 = 2
  EXPECT_EQ(average(8, 1, 0.5f, 3), 2.0f);
  // 0.5 ((8 - 2)^2 + 4 x 3 / 0.5) / 3.5 = 0.5 x 60 / 3.5 = 8.571428...
  expect_close(60.0 * 0.5 / 3.5, mean_square(8, 4, 2, 0.5f, 3), "weighted square");
  // In double precision the sum of two large values does not overflow.
  EXPECT_EQ(average(3e38f, 3e38f, 1, 1), 3e38f);
}

}  // namespace
