// Whole runs of the gap model compared byte for byte with result files worked
// out by an independent calculation (tests/data/morva/independent_model.py, a
// separate program written from the description of the model, rounding every
// stored value to single precision). Each case is a folder of the three input
// files and the two expected result files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/host.h"

namespace {

using tarvo::test::WorkDir;
using tarvo::test::call_entry;

std::string fixture(const std::string& folder, const std::string& name) {
  return tarvo::test::read_test_data("morva/" + folder + "/" + name);
}

TEST(GapModelWholeRun, ResultFilesMatchTheIndependentCalculation) {
  const char* const cases[] = {
      // Light mode 1 on 2 x 2 plots of 200 m2 (the beam rises 22 layers a
      // plot), 150 years: crowding that removes surplus sprouts, crown bases
      // raised above their trees, a growing season that wraps the year end.
      "shaded_grid",
      // Light mode 1 on 3 x 3 plots of 80 m2, 30 years, a short-lived pioneer
      // and a nitrogen-limited shade-tolerant species, a tracer line a year.
      "nine_plots",
      // Light mode 0: three plots of 60 m2 enlarged to 180 m2 (shade height
      // 20 m, beam elevation 1 rad), three species on two soils, 80 years;
      // trees grow into the 20 to 30 cm class.
      "enlarged_plots",
      // Light mode 0 with a negative plot size, taken as 150 m2 without
      // enlargement; one sprouting species on a single plot, 50 years.
      "negative_plot_size",
      // Light mode 2 (the plot area as read, no shading among plots), two plots
      // of 50 m2 and three species, 30 years, a report every 3 years.
      "independent_plots",
  };
  for (const std::string folder : cases) {
    SCOPED_TRACE(folder);
    WorkDir dir;
    for (const char* input : {"m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"}) {
      const std::string text = fixture(folder, input);
      ASSERT_FALSE(text.empty()) << input;
      dir.write(input, text);
    }
    const auto call = call_entry(dir, "morva_");
    ASSERT_TRUE(call.returned) << call.error_output;
    EXPECT_EQ(call.error_output, "");
    EXPECT_EQ(dir.read("m_print_out.txt"), fixture(folder, "m_print_out.txt"));
    EXPECT_EQ(dir.read("m_tracer_out.txt"), fixture(folder, "m_tracer_out.txt"));
  }
}

}  // namespace
