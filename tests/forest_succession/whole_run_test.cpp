// Whole calls with growth, shading, crowding, mortality and regeneration,
// compared byte for byte with result files worked out by an independent
// calculation (tests/data/forest_succession/independent_model.py, a separate
// program written from the description of the model, rounding every stored
// value to single precision).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "forest_succession/run_forsucc.h"

namespace {

std::string fixture(const std::string& name) { return tarvo::test::read_test_data("forest_succession/" + name); }

TEST(ForsuccWholeRun, ResultFilesMatchTheIndependentCalculation) {
  const char* const inputs[] = {
      // Three species over 200 years in absolute values, fixed recruits
      // every 10 years, stress mortality below 0.12 cm a year, two runs
      // varying the light extinction: the pioneer's stems run out.
      "mixed_stand",
      // Four species in shares, proportional recruits, a late fractional
      // start (3.5, step 0.5, rows every 3.5), a species that cannot grow
      // (equal temperature limits) and one without diameter, the basal area
      // beyond its maximum, two runs varying the second species' maximum
      // diameter by a label in upper case.
      "shaded_shares",
  };
  for (const std::string input : inputs) {
    SCOPED_TRACE(input);
    const std::string text = fixture(input + ".txt");
    ASSERT_FALSE(text.empty());
    tarvo::test::forsucc::Outcome outcome = tarvo::test::forsucc::run_text(text);
    ASSERT_TRUE(outcome.call.returned) << outcome.call.error_output;
    EXPECT_EQ(outcome.call.return_value, 0) << outcome.call.error_output;
    EXPECT_EQ(outcome.out, fixture(input + "_out.txt"));
    EXPECT_EQ(outcome.dex, fixture(input + "_dex.txt"));
  }
}

}  // namespace
