// The run statistics of the river model update every column at once, as
// vector arithmetic; they must give, bit for bit, what the exported
// statistics functions give applied one column at a time, as a host would
// apply them, for ordinary values and for the extreme ones a run can reach.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "river/output.h"
#include "support/host.h"

namespace {

using tarvo::river::column_count;
using tarvo::river::RunStatistics;
using tarvo::river::Values;
using tarvo::test::Library;

using Two = float(float, float);
using Four = float(float, float, float, float);
using Five = float(float, float, float, float, float);

// The five statistics of one column, kept with the exported functions.
struct ColumnStatistics {
  float maximum, minimum, average, mean_square, end;
};

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(RiverStatistics, EveryColumnAtOnceAgreesWithTheFunctionsOneColumnAtATime) {
  Two* end_max = Library::get().function<Two>("EndMax");
  Two* end_min = Library::get().function<Two>("EndMin");
  Four* end_avg = Library::get().function<Four>("EndAvg");
  Five* end_rms = Library::get().function<Five>("EndRMS");

  struct Case {
    const char* name;
    float dt;
    int steps;
    std::function<float(int step, int column)> value;
  };
  const Case cases[] = {
      {"smooth series, a different one per column", 0.01f, 200,
       [](int step, int column) {
         return static_cast<float>((column + 1) * (1.5 + std::sin(0.05 * step * (column + 1))));
       }},
      {"large, capped and tiny values side by side", 0.5f, 40,
       [](int step, int column) {
         const float values[] = {3e38f, 1e12f, 1e-40f, 1e-30f, -3e38f, 7.0f};
         return values[(step + column) % 6] * (step % 2 == 0 ? 1.0f : 0.5f);
       }},
      {"signed zeros and values changing sign", 1.0f, 30,
       [](int step, int column) {
         const float values[] = {0.0f, -0.0f, -1.25f, 2.5f, -0.0f, 1e-45f, -1e-45f};
         return values[(3 * step + column) % 7];
       }},
      // Each column turns to an infinity or a value that is not a number at
      // its own step and goes on from there.
      {"infinities and values that are not numbers midway", 0.25f, 30,
       [](int step, int column) {
         if (step == 3 + column) return column % 3 == 0 ? nan : (column % 3 == 1 ? inf : -inf);
         return static_cast<float>(step - column);
       }},
  };
  for (const Case& c : cases) {
    Values initial{};
    for (int column = 0; column < column_count; ++column) initial[column] = c.value(0, column);
    RunStatistics statistics;
    statistics.start(initial);
    ColumnStatistics expected[column_count];
    for (int column = 0; column < column_count; ++column) {
      const float v = initial[column];
      expected[column] = {v, v, v, 0.0f, v};
    }
    float elapsed = 0;
    for (int step = 1; step <= c.steps; ++step) {
      Values state{};
      for (int column = 0; column < column_count; ++column) state[column] = c.value(step, column);
      statistics.update(state, c.dt, elapsed);
      for (int column = 0; column < column_count; ++column) {
        ColumnStatistics& e = expected[column];
        const float v = state[column];
        e.maximum = end_max(v, e.maximum);
        e.minimum = end_min(v, e.minimum);
        e.average = end_avg(v, e.average, c.dt, elapsed);
        e.mean_square = end_rms(v, e.mean_square, e.average, c.dt, elapsed);
        e.end = v;
        const std::string where = std::string(c.name) + ", step " + std::to_string(step) + ", column " +
                                  std::to_string(column + 1);
        ASSERT_EQ(bits(statistics.maximum[column]), bits(e.maximum)) << "maximum: " << where;
        ASSERT_EQ(bits(statistics.minimum[column]), bits(e.minimum)) << "minimum: " << where;
        ASSERT_EQ(bits(statistics.average[column]), bits(e.average)) << "average: " << where;
        ASSERT_EQ(bits(statistics.mean_square[column]), bits(e.mean_square)) << "mean square: " << where;
        ASSERT_EQ(bits(statistics.end[column]), bits(e.end)) << "end: " << where;
      }
      elapsed = static_cast<float>(double{elapsed} + c.dt);
    }
  }
}

}  // namespace
