// The single-precision count rule of the cladoceran model, exported as
// num_round_: the run count from its arguments and the row count from the
// model's control block.
#include <gtest/gtest.h>

#include "support/host.h"
#include "tarvo/cerio.h"

namespace {

using tarvo::test::Library;

TEST(CerioCountRule, SinglePrecisionVariantRoundsNegativeQuotientsTowardZero) {
  auto* num_round = Library::get().function<void(float*, float*, float*, int32_t*, int32_t*)>("num_round_");
  auto* control = Library::get().data<tarvo_cerio_control>("control_");
  struct Case {
    float end, start, increment;
    int32_t runs;
    float time_end, time_start, time_step;
    int32_t rows_every, rows;
  };
  const Case cases[] = {
      {5, 0, 2, 4, 10, 0, 1, 4, 4},     // q = 2.5 -> 3 + 1; rows q = 2.5 -> 4
      {-5, 0, 2, -1, 10, 0, 1, 1, 11},  // q = -2.5 -> -2 + 1; one row per step
      {5, 0, 0, 1, 10, 0, 0.5, 4, 6},   // increment 0; rows 10 / 2 + 1
      {1, 0, 3, 1, 10, 0, 1, 0, 11},    // q = 0.33; print interval 0 counts as 1
      {0, 5, 3, 0, 9, 0, 1, 4, 3},      // q = -1.67 truncates to -1, count 0; rows q = 2.25
      // A negative print interval divides as it stands: 10 / (-2 x 1) = -5,
      // count -4; 10 / (-4 x 1) = -2.5 truncates toward zero to -2, count -1.
      {5, 0, 2, 4, 10, 0, 1, -2, -4},
      {5, 0, 2, 4, 10, 0, 1, -4, -1},
  };
  for (const Case& c : cases) {
    float end = c.end, start = c.start, increment = c.increment;
    int32_t runs = 0, rows = 0;
    control->time_end = c.time_end;
    control->time_start = c.time_start;
    control->time_step = c.time_step;
    control->rows_every = c.rows_every;
    num_round(&end, &start, &increment, &runs, &rows);
    EXPECT_EQ(runs, c.runs) << c.end << " " << c.start << " " << c.increment;
    EXPECT_EQ(rows, c.rows) << c.time_end << " " << c.rows_every;
  }
}

}  // namespace
