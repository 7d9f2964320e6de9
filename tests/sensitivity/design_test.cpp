// The designs: a shifted Sobol sequence that a seed makes reproducible, the
// Saltelli groups built from it, and Morris trajectories on their grid.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "app/sensitivity/design.h"

namespace {

using namespace tarvo::app::sensitivity;

// Checks the design generators by properties instead of stored numbers: equal arguments give equal
// points, and a piece started at a later offset equals the matching stretch of a longer design.
// The Saltelli test derives its expectation from a Sobol sequence of twice the dimension with the
// same seed, so it rests on shifted_sobol, which the first test covers. The Morris test compares
// neighbouring points of a trajectory to check step, coverage and grid.
TEST(SobolDesign, ASeedGivesTheSameShiftedSequenceAnotherSeedAnother) {
  const auto one = shifted_sobol(4, 0, 64, 1), same = shifted_sobol(4, 0, 64, 1), other = shifted_sobol(4, 0, 64, 2);
  EXPECT_EQ(one, same);
  EXPECT_NE(one, other);
  for (const Point& row : one)
    for (double u : row) {
      EXPECT_GE(u, 0.0);
      EXPECT_LT(u, 1.0);
    }
  // A later piece of the sequence is the continuation of the earlier one.
  const auto later = shifted_sobol(4, 32, 32, 1);
  for (std::size_t i = 0; i < later.size(); ++i) EXPECT_EQ(later[i], one[32 + i]) << i;
  // The shift keeps the sequence's balance: each half of every axis holds
  // half of the first 64 points, and each quarter a quarter.
  for (int d = 0; d < 4; ++d) {
    int counts[4] = {0, 0, 0, 0};
    // Truncation turns a coordinate into its quarter: 0.3 * 4 = 1.2 counts in quarter 1. The four
    // counters cover coordinates in [0, 1).
    for (const Point& row : other) ++counts[static_cast<int>(row[static_cast<std::size_t>(d)] * 4)];
    for (int q = 0; q < 4; ++q) EXPECT_EQ(counts[q], 16) << "axis " << d << ", quarter " << q;
  }
}

TEST(SobolDesign, SaltelliGroupsMixOneCoordinateOfBIntoA) {
  const int k = 3;
  const auto points = saltelli_groups(k, 0, 8, 5);
  ASSERT_EQ(points.size(), 8u * (k + 2));
  // One row of 2k = 6 coordinates supplies a whole group: the first three are A, the last three B.
  const auto rows = shifted_sobol(2 * k, 0, 8, 5);
  for (std::size_t g = 0; g < 8; ++g) {
    const Point& a = points[g * (k + 2)];
    const Point& b = points[g * (k + 2) + 1];
    EXPECT_EQ(a, Point(rows[g].begin(), rows[g].begin() + k));
    EXPECT_EQ(b, Point(rows[g].begin() + k, rows[g].end()));
    for (std::size_t j = 0; j < k; ++j) {
      // Groups lie one after another with k + 2 = 5 points each, so in group 1 the point mixing
      // parameter j is at 5 + 2 + j.
      const Point& mixed = points[g * (k + 2) + 2 + j];
      for (std::size_t i = 0; i < k; ++i) EXPECT_EQ(mixed[i], i == j ? b[i] : a[i]);
    }
  }
  // The design of 2N groups begins with that of N.
  const auto doubled = saltelli_groups(k, 0, 16, 5);
  EXPECT_TRUE(std::equal(points.begin(), points.end(), doubled.begin()));
  EXPECT_EQ(saltelli_groups(k, 8, 8, 5), std::vector<Point>(doubled.begin() + 8 * (k + 2), doubled.end()));
}

TEST(SobolDesign, PowersOfTwo) {
  struct Case {
    long long n;
    bool power;
  };
  // 0 has its own case because the common bit test n & (n - 1) == 0 would accept it.
  for (const Case& c : {Case{1, true}, Case{2, true}, Case{1024, true}, Case{0, false}, Case{-4, false},
                        Case{6, false}, Case{1000, false}})
    EXPECT_EQ(is_power_of_two(c.n), c.power) << c.n;
}

TEST(MorrisDesign, ATrajectoryMovesEachParameterOnceByTheStepOnTheGrid) {
  struct Case {
    int k, levels;
  };
  for (const Case& c : {Case{1, 2}, Case{3, 4}, Case{6, 6}}) {
    const double step = morris_step(c.levels);
    for (int t = 0; t < 10; ++t) {
      SCOPED_TRACE("k " + std::to_string(c.k) + ", p " + std::to_string(c.levels) + ", trajectory " +
                   std::to_string(t));
      const auto trajectory = morris_trajectory(c.k, c.levels, 9, t);
      ASSERT_EQ(trajectory.size(), static_cast<std::size_t>(c.k + 1));
      std::set<std::size_t> moved;
      for (std::size_t s = 1; s < trajectory.size(); ++s) {
        int changes = 0;
        for (std::size_t j = 0; j < static_cast<std::size_t>(c.k); ++j) {
          const double change = trajectory[s][j] - trajectory[s - 1][j];
          // The comparison is exact, so a parameter that stands still must keep the same bits;
          // mere rounding drift would count as a change.
          if (change == 0) continue;
          ++changes;
          moved.insert(j);
          EXPECT_NEAR(std::fabs(change), step, 1e-12);
        }
        EXPECT_EQ(changes, 1);
      }
      // With k steps of one change each, k distinct parameters mean that none moved twice.
      EXPECT_EQ(moved.size(), static_cast<std::size_t>(c.k));
      for (const Point& point : trajectory)
        for (double u : point) {
          EXPECT_GE(u, 0.0);
          EXPECT_LE(u, 1.0);
          // With 4 levels the grid is 0, 1/3, 2/3, 1, so u * 3 must come out whole.
          const double level = u * (c.levels - 1);
          EXPECT_EQ(level, std::round(level));
        }
    }
  }
  EXPECT_EQ(morris_trajectory(4, 4, 9, 3), morris_trajectory(4, 4, 9, 3));
  EXPECT_NE(morris_trajectory(4, 4, 9, 3), morris_trajectory(4, 4, 9, 4));
  EXPECT_THROW(morris_trajectory(2, 3, 1, 0), std::invalid_argument);
}

}  // namespace
