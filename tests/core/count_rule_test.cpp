// The count rule of run sets and result tables, through the shared library.
#include <gtest/gtest.h>

#include "support/host.h"

namespace {

using tarvo::test::Library;

TEST(CountRule, RunsAndRowsAsTheHostSeesThem) {
  auto* in_as_round = Library::get().function<int32_t(float, float, float)>("in_as_round");
  auto* in_as_round1 = Library::get().function<int32_t(float, float, float)>("in_as_round1");
  struct Case {
    float a, b, c;
    int32_t expected;
  };
  const Case cases[] = {
      {5, 0, 0, 1},       // increment 0: one run whatever the values
      {-7, 3, 0, 1},
      {5, 0, 2, 4},       // q = 2.5: halves go up
      {5, 0, 3, 3},       // q = 1.67
      {5, 0, 4, 2},       // q = 1.25
      {10, 0, 2, 6},      // end time 10, step 0.5 x interval 4
      {9, 0, 4, 3},       // q = 2.25
      {-5, 0, 2, -1},     // q = -2.5: floor -3 is 0.5 below, so ceil -2, count -1
      {0, 5, 2, -1},      // q = -2.5 -> -2 + 1
      {0, 5, 3, -1},      // q = -1.67 -> -2 + 1
      {0, 5, 4, 0},       // q = -1.25 -> -1 + 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(in_as_round(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(in_as_round1(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
  }
}

}  // namespace
