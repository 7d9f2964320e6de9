// The exported equation and statistics functions, called through the shared
// library by their C names, with values worked out by hand.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "forest_succession/input_file.h"
#include "forest_succession/run_forsucc.h"
#include "support/host.h"

namespace {

using tarvo::test::Library;

using F2 = float(float, float);
using F3 = float(float, float, float);
using F4 = float(float, float, float, float);
using F5 = float(float, float, float, float, float);

TEST(ForsuccEquations, HeightBasalAreaAndDenominator) {
  auto* height_dbh = Library::get().function<F3>("height_dbh");
  auto* basal = Library::get().function<F2>("basal");
  auto* dh_deno = Library::get().function<F3>("dh_deno");
  // Height curve of dbh_max 100, height_max 3137: b2 = 2 * 3000 / 100 = 60,
  // b3 = 60 / 200 = 0.3. Breast height at 0, 707 at 10, the maximum at 100.
  EXPECT_EQ(height_dbh(60, 0.3f, 0), 137.0f);
  EXPECT_EQ(height_dbh(60, 0.3f, 10), 707.0f);
  EXPECT_EQ(height_dbh(60, 0.3f, 100), 3137.0f);
  // 0.7854 d^2 n
  EXPECT_EQ(basal(10, 1), 78.54f);
  EXPECT_EQ(basal(2, 3), 9.4248f);
  EXPECT_EQ(basal(0, 5), 0.0f);
  // 274 + 3 b2 d - 4 b3 d^2 = 274 + 1800 - 120
  EXPECT_EQ(dh_deno(60, 0.3f, 10), 1954.0f);
  EXPECT_EQ(dh_deno(60, 0.3f, 0), 274.0f);
}

TEST(ForsuccEquations, LightAndTemperatureResponses) {
  auto* res_light = Library::get().function<F4>("res_light");
  auto* res_temp = Library::get().function<F3>("res_temp");
  EXPECT_EQ(res_light(1, 1, 0, 1), 0.63212056f);      // 1 - e^-1
  EXPECT_EQ(res_light(2, 3, 0.5f, 1.5f), 1.9004259f);  // 2 (1 - e^-3)
  EXPECT_EQ(res_light(2, 3, 0.5f, 0.5f), 0.0f);              // at the compensation point
  EXPECT_EQ(res_light(1, 1, 0.5f, 0), -0.64872127f);   // below it: 1 - e^0.5
  EXPECT_EQ(res_temp(10, 0, 20), 1.0f);    // midpoint
  EXPECT_EQ(res_temp(5, 0, 20), 0.75f);    // 5 * 4 * 15 / 400
  EXPECT_EQ(res_temp(25, 0, 20), -1.25f);  // 25 * 4 * -5 / 400
  EXPECT_EQ(res_temp(7, 5, 5), 0.0f);            // no range
  EXPECT_EQ(res_temp(5, 5, 5), 0.0f);
}

TEST(ForsuccEquations, MortalityRate) {
  auto* mort_rate = Library::get().function<F5>("mort_rate");
  struct Case {
    const char* name;
    float g, ps, gmin, pm, a;
    float expected;
  };
  const Case cases[] = {
      {"intrinsic at age 1", 0, 0, 0, 0.01f, 1, 0.01f},
      {"intrinsic at age 100: 1 - 0.99^100", 0, 0, 0, 0.01f, 100, 0.63396766f},
      {"stress below growth_min", 0, 0.5f, 0.1f, 0, 1, 0.5f},
      {"growth equal to growth_min: no stress", 0.1f, 0.5f, 0.1f, 0, 1, 0.0f},
      {"growth above growth_min: no stress", 0.2f, 0.5f, 0.1f, 0.01f, 1, 0.01f},
      // (1 - 0.99^2) + (1 - 0.5^2) = 0.0199 + 0.75
      {"both terms at age 2", 0, 0.5f, 0.1f, 0.01f, 2, 0.7699f},
      // A slow-growing old tree approaches 2.
      {"old and slow", 0, 0.5f, 0.1f, 0.5f, 60, 2.0f},
      {"age 0", 0, 0.5f, 0.1f, 0.5f, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mort_rate(c.g, c.ps, c.gmin, c.pm, c.a), c.expected);
  }
  // A negative base of a fractional power is undefined: NaN, no trap.
  EXPECT_TRUE(std::isnan(mort_rate(0, 0, 0, 2, 0.5f)));
}

TEST(ForsuccEquations, RunStatistics) {
  auto* end_max = Library::get().function<F2>("end_max");
  auto* end_min = Library::get().function<F2>("end_min");
  auto* end_avg = Library::get().function<F4>("end_avg");
  auto* end_rms = Library::get().function<F5>("end_rms");
  EXPECT_EQ(end_max(4, 3), 4.0f);
  EXPECT_EQ(end_max(2, 3), 3.0f);
  EXPECT_EQ(end_max(-0.0f, 0.0f), -0.0f);  // ties take the new value
  EXPECT_TRUE(std::signbit(end_max(-0.0f, 0.0f)));
  EXPECT_EQ(end_min(2, 3), 2.0f);
  EXPECT_EQ(end_min(4, 3), 3.0f);
  EXPECT_TRUE(std::signbit(end_min(-0.0f, 0.0f)));
  // With no elapsed time the old average has no weight.
  EXPECT_EQ(end_avg(20, 10, 1, 0), 20.0f);
  // 1 after the first step, 3 after the second: average 2.
  EXPECT_EQ(end_avg(3, 1, 1, 1), 2.0f);
  // 0.5 * (1.5 * 2 / 0.5 + 5) / 2: weights 1.5 and 0.5.
  EXPECT_EQ(end_avg(5, 2, 0.5f, 1.5f), 2.75f);
  // (3 - 2)^2 with weight 1 of 2.
  EXPECT_EQ(end_rms(3, 0, 2, 1, 1), 0.5f);
  // 0.5 * (1.5 * 0.4 / 0.5 + (5 - 2.75)^2) / 2 = (1.2 + 5.0625) / 4
  EXPECT_EQ(end_rms(5, 0.4f, 2.75f, 0.5f, 1.5f), 1.565625f);
  EXPECT_EQ(end_rms(1, 0, 1, 1, 0), 0.0f);
}

// Undefined arithmetic in a run follows IEEE rules: a mortality rate of NaN
// (mort_prob 2 at age 0.5) makes the stems NaN, which the clamps leave
// alone; a huge diameter makes the basal area infinite and the shares NaN.
// They print as C prints them and the call ends normally.
TEST(ForsuccEquations, NonFiniteValuesPrint) {
  using tarvo::test::forsucc::InputFile;
  tarvo::test::forsucc::Outcome outcome = tarvo::test::forsucc::run(InputFile()
                                                                        .set_species("mort_prob", {"2", "0"})
                                                                        .set_species("dbh_init", {"10", "1e30"})
                                                                        .set("time_step", "0.5")
                                                                        .set("end_time", "0.5")
                                                                        .set("rel_output", "1"));
  ASSERT_TRUE(outcome.call.returned);
  EXPECT_EQ(outcome.call.return_value, 0);
  std::vector<std::string> lines = tarvo::test::forsucc::lines_of(outcome.out);
  ASSERT_EQ(lines.size(), 10u);
  // Initial row: basal area 7854 and inf, shares 0 and NaN, total inf.
  const std::string& first = lines[8];
  EXPECT_NE(first.find("       inf"), std::string::npos) << first;
  EXPECT_NE(first.find("nan"), std::string::npos) << first;
  // After the step the first species' stems and their share are NaN.
  const std::string& second = lines[9];
  EXPECT_NE(second.find("nan"), std::string::npos) << second;
}

// The same input in a host that has switched on traps for division by zero,
// invalid operations and overflow: the call still returns normally with the
// same NaNs, and the host's traps are on again afterwards.
TEST(ForsuccEquations, NoTrapsWhenTheHostEnablesThem) {
  using tarvo::test::forsucc::InputFile;
  tarvo::test::WorkDir dir;
  dir.write("forsucc_inp.txt", InputFile()
                                   .set_species("mort_prob", {"2", "0"})
                                   .set_species("dbh_init", {"10", "1e30"})
                                   .set("time_step", "0.5")
                                   .set("end_time", "0.5")
                                   .set("rel_output", "1")
                                   .text());
  auto* forsucc = Library::get().function<int()>("forsucc");
  constexpr int traps = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
  tarvo::test::CallResult call = tarvo::test::call_in(dir, [&] {
    feenableexcept(traps);
    int status = forsucc();
    bool traps_back = fegetexcept() == traps;
    fedisableexcept(traps);
    return status + (traps_back ? 0 : 10);
  });
  ASSERT_TRUE(call.returned) << "signal " << call.signal;
  EXPECT_EQ(call.return_value, 0);
  EXPECT_NE(dir.read("forsucc_out.txt").find("nan"), std::string::npos);
}

}  // namespace
