// The example input in examples/forest_succession is read entry by entry into
// the slots its labels describe, and its run set varies the site temperature.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "forest_succession/input_file.h"
#include "support/host.h"

namespace {

using tarvo::test::Library;
using tarvo::test::WorkDir;

std::string example_text() { return tarvo::test::read_source_file("examples/forest_succession/forsucc_inp.txt"); }

TEST(ForsuccExample, EveryEntryLandsInItsSlot) {
  struct Slot {
    int slot;
    float value;
  };
  // The values as the example's labels name them.
  const Slot slots[] = {
      {0, 5.0f},     {1, 3.0f},     {2, 2.0f},        // dbh_init
      {4, 800.0f},   {5, 200.0f},   {6, 100.0f},      // num_init
      {8, 10.0f},    {9, 10.0f},    {10, 10.0f},      // age_init
      {12, 45.0f},   {13, 90.0f},   {14, 100.0f},     // dbh_max
      {16, 2500.0f}, {17, 3500.0f}, {18, 4000.0f},    // height_max
      {20, 1.0f},    {21, 0.9f},    {22, 0.8f},       // light_max
      {24, 2.0f},    {25, 4.0f},    {26, 8.0f},       // light_coef
      {28, 0.30f},   {29, 0.15f},   {30, 0.05f},      // light_comp
      {32, -5.0f},   {33, 2.0f},    {34, 0.0f},       // temp_min
      {36, 20.0f},   {37, 28.0f},   {38, 22.0f},      // temp_max
      {40, 300.0f},  {41, 200.0f},  {42, 150.0f},     // growth_rate
      {44, 1.0f},    {45, 1.2f},    {46, 1.5f},       // leaf_coef
      {48, 0.0006f}, {49, 0.0002f}, {50, 0.0001f},    // mort_prob
      {52, 1.0f},    {53, 0.0002f},                   // light_full, light_ext
      {54, 12.0f},   // site_temp: 6, 8, 10 in the runs, then one increment more
      {55, 400000.0f}, {56, 0.002f}, {57, 0.1f}, {58, 10.0f},  // ba_max .. regen_interval
      {59, 30.0f},   {60, 15.0f},   {61, 20.0f},      // recruits
  };
  WorkDir dir;
  dir.write("forsucc_inp.txt", example_text());
  auto* forsucc = Library::get().function<int()>("forsucc");
  float* param = Library::get().data<float>("param");
  tarvo::test::CallResult call = tarvo::test::call_in(dir, [&] {
    param[3] = -7;  // the fourth species' slots are not read
    if (forsucc() != 0) return -1;
    if (param[3] != -7) return -2;
    for (std::size_t k = 0; k < std::size(slots); ++k)
      if (param[slots[k].slot] != slots[k].value) return static_cast<int>(k) + 1;
    return 0;
  });
  ASSERT_TRUE(call.returned) << call.error_output;
  EXPECT_EQ(call.return_value, 0) << "first wrong slot at table index " << call.return_value - 1;

  std::vector<std::string> out = tarvo::test::forsucc::lines_of(dir.read("forsucc_out.txt"));
  ASSERT_EQ(out.size(), 7u + 3u * 32u);  // three runs of a header and 31 rows (0 to 300 by 10)
  EXPECT_EQ(out[0], " Number_of_runs: 3");
  EXPECT_EQ(out[2], " Number of data: 31");
  EXPECT_EQ(out[6],
            " Time_yr BA1_cm²/ha BA2_cm²/ha BA3_cm²/ha BATotal_cm²/ha Num1_n/ha Num2_n/ha Num3_n/ha NumTotal_n/ha");
  EXPECT_EQ(out[7], " Simulation run number=1:  site_temp=6.00e+000");
  EXPECT_EQ(out[7 + 32], " Simulation run number=2:  site_temp=8.00e+000");
  EXPECT_EQ(out[7 + 64], " Simulation run number=3:  site_temp=1.00e+001");
  // Initial stand: 0.7854 * (25 * 800), (9 * 200), (4 * 100) = 15708, 1413.7, 314.16.
  EXPECT_EQ(out[8], "   0.00  1.57e+004  1.41e+003  3.14e+002  1.74e+004  8.00e+002  2.00e+002  1.00e+002  1.10e+003");
  EXPECT_EQ(out[7 + 32 - 1].substr(0, 7), " 300.00");
}

}  // namespace
