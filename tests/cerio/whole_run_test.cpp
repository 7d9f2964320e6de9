// Whole calls with animals, compared byte for byte with result files worked
// out by an independent calculation (tests/data/cerio/independent_model.py, a
// separate program written from the description of the model, rounding every
// stored value to single precision).
#include <gtest/gtest.h>

#include "cerio/cerio_host.h"

namespace cerio_test {
namespace {

TEST(CerioWholeRun, ResultFilesMatchTheIndependentCalculation) {
  struct Case {
    const char* input;
    const char* what;
  };
  const Case cases[] = {
      // Seasonal mode over 400 days, two runs varying the deposit
      // temperature: spring hatching, a summer bloom grazed down, sexual
      // eggs deposited in autumn, the algae reset after one year.
      {"seasonal_year", "seasonal"},
      // Supplied algae with ceilings, resting eggs hatching in the first
      // step, two runs varying the neonate birth rate.
      {"supplied_hatching", "supplied with ceilings"},
      // Supply waves, hatching once the degree days reach 20.
      {"wave_hatching", "supply waves"},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    CallResult result = run_cerio(dir, fixture(std::string(c.input) + ".txt"));
    ASSERT_TRUE(result.returned && result.exit_status == 0) << c.what << ": " << result.error_output;
    EXPECT_EQ(dir.read("cerio_out.txt"), fixture(std::string(c.input) + "_out.txt")) << c.what;
    EXPECT_EQ(dir.read("cerio_dex.txt"), fixture(std::string(c.input) + "_dex.txt")) << c.what;
  }
}

}  // namespace
}  // namespace cerio_test
