// The two result files written by a whole call: layouts, open/append rules,
// and what happens when one of them cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cerio/cerio_host.h"

namespace cerio_test {
namespace {

// The constant-environment fixture: no resting eggs and no animals, algae 1
// and 2 at 4 and 1 and no supply (the constant mode reads no supply rates),
// temperature 15, photoperiod 14 and no light in every row.
std::string quiet_lake() { return fixture("constant_lake.txt"); }

constexpr const char* header_lines =
    "Number_of_runs: 1 \n"
    "Number_of_states: 10 \n"
    // (10 - 0) / (8 x 0.5) = 2.5 rounds away from zero to 3, plus 1.
    "Number_of_data: 4 \n"
    "Title: Cladocera_Stage_Structure\n"
    "Sub_title:         Test_lake\n"
    "Y_axis_title: Dens_or_Temp_or_Phper_or_Light\n";

constexpr const char* quiet_values =
    "0.000e+000 0.000e+000 0.000e+000 0.000e+000 4.000e+000 1.000e+000 0.000e+000 1.500e+001 1.400e+001 "
    "0.000e+000 \n";

TEST(CerioResultFiles, OneRunWritesHeaderRunHeaderAndRowsAtTheStartOfEachInterval) {
  WorkDir dir;
  // Print interval 8 steps of 0.5 days from 0 to 10: rows at 0, 4 and 8; the
  // block after the row at 8 ends at 12, past the end time.
  CallResult result = run_cerio(dir, with_value(quiet_lake(), 9, "8"));
  ASSERT_TRUE(result.exited && result.exit_status == 0) << result.error_output;
  EXPECT_EQ(dir.read("cerio_out.txt"),
            std::string(header_lines) +
                "Time__[days] Eggs      Fem_neon  Fem_adult Males     Algae1    Algae2    Total     Temp      "
                "Photoper  Light     \n"
                // The name field holds the 17 columns as read: "none" right-aligned.
                "Run number=  1:               none =0.0000e+000\n"
                "      0.00 " + quiet_values +
                "      4.00 " + quiet_values +
                "      8.00 " + quiet_values);
  // Statistics of the states after steps 1 to 24, all equal to the initial
  // state. The average of a constant drifts in single precision where the
  // weight dt / (t + dt - t0) is inexact: for 15 it ends at 15.000004 and the
  // mean square deviation at 2.604e-006 squared (worked out with the
  // recurrences in double, rounding k, w, the mean and the mean square to
  // single precision at every update); 14 likewise; 4, 1 and 0 stay exact.
  EXPECT_EQ(dir.read("cerio_dex.txt"),
            std::string(header_lines) +
                "Index Eggs      Fem_neon  Fem_adult Males     Algae1    Algae2    Total     Temp      "
                "Photoper  Light     \n"
                "Run number=  1:               none =0.0000e+000\n"
                "max    " + quiet_values +
                "min    " + quiet_values +
                "avg    " + quiet_values +
                "rms    0.000e+000 0.000e+000 0.000e+000 0.000e+000 0.000e+000 0.000e+000 0.000e+000 "
                "2.604e-006 1.956e-006 0.000e+000 \n"
                "end    " + quiet_values);
}

TEST(CerioResultFiles, LaterRunsAppendTheirHeaderRowsAndBlockWithoutFileHeaders) {
  WorkDir dir;
  // Two runs (end 1, start 0, increment 1) of one row each.
  std::string input = with_value(with_value(with_value(quiet_lake(), 2, "1"), 4, "1"), 7, "0");
  input = with_value(input, 9, "1");
  ASSERT_EQ(run_cerio(dir, input).exit_status, 0);
  std::vector<std::string> out = lines_of(dir.read("cerio_out.txt"));
  ASSERT_EQ(out.size(), 7u + 4u);
  EXPECT_EQ(out[0], "Number_of_runs: 2 ");
  EXPECT_EQ(out[7], "Run number=  1:               none =0.0000e+000");
  EXPECT_EQ(out[8].substr(0, 11), "      0.00 ");
  EXPECT_EQ(out[9], "Run number=  2:               none =1.0000e+000");
  EXPECT_EQ(out[10].substr(0, 11), "      0.00 ");
  std::vector<std::string> dex = lines_of(dir.read("cerio_dex.txt"));
  ASSERT_EQ(dex.size(), 7u + 2 * 6u);
  EXPECT_EQ(dex[6].substr(0, 6), "Index ");
  EXPECT_EQ(dex[7], "Run number=  1:               none =0.0000e+000");
  EXPECT_EQ(dex[13], "Run number=  2:               none =1.0000e+000");
  EXPECT_EQ(dex[18].substr(0, 7), "end    ");
}

TEST(CerioResultFiles, TimeIsRightAlignedInTenColumnsWithTwoDecimals) {
  WorkDir dir;
  std::string input = with_value(with_value(quiet_lake(), 6, "12.5"), 7, "12.5");
  ASSERT_EQ(run_cerio(dir, input).exit_status, 0);
  std::vector<std::string> out = lines_of(dir.read("cerio_out.txt"));
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(out[8].substr(0, 11), "     12.50 ");
}

TEST(CerioResultFiles, ASingleStepRunHasStatisticsOfTheStateAfterThatStep) {
  WorkDir dir;
  // Supplied lake: algae 1 starts at 4 and gains 2 per day below its ceiling
  // of 10. End time = start time, step 1, one row: one step is simulated and
  // the statistics restart after it, so max = min = avg = end = 6 (not the
  // initial 4) and the rms is 0.
  std::string input = with_value(with_value(with_value(fixture("supplied_lake.txt"), 7, "0"), 8, "1"), 9, "1");
  ASSERT_EQ(run_cerio(dir, input).exit_status, 0);
  std::vector<std::string> dex = lines_of(dir.read("cerio_dex.txt"));
  ASSERT_EQ(dex.size(), 13u);
  for (int line = 8; line <= 12; ++line) {
    std::string algae_1 = dex[static_cast<std::size_t>(line)].substr(7 + 4 * 11, 10);
    EXPECT_EQ(algae_1, line == 11 ? "0.000e+000" : "6.000e+000") << dex[static_cast<std::size_t>(line)];
  }
  std::vector<std::string> out = lines_of(dir.read("cerio_out.txt"));
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(out[8].substr(11 + 4 * 11, 10), "4.000e+000");  // the row shows the initial state
}

TEST(CerioResultFiles, AResultFileThatCannotBeWrittenIsNamedAndTheCallEnds) {
  struct Case {
    const char* blocked;
    const char* written;
  };
  for (Case c : {Case{"cerio_out.txt", nullptr}, Case{"cerio_dex.txt", "cerio_out.txt"}}) {
    WorkDir dir;
    std::filesystem::create_directory(dir.file(c.blocked));
    CallResult result = run_cerio(dir, quiet_lake());
    EXPECT_TRUE(result.exited) << c.blocked;
    EXPECT_FALSE(result.returned) << c.blocked;  // lost results end the process like an input error
    EXPECT_EQ(result.exit_status, 2) << c.blocked;
    EXPECT_NE(result.error_output.find(c.blocked), std::string::npos) << result.error_output;
    EXPECT_EQ(std::count(result.error_output.begin(), result.error_output.end(), '\n'), 1) << result.error_output;
    if (c.written != nullptr) {
      EXPECT_EQ(lines_of(dir.read(c.written)).size(), 7u + 1u + 6u);  // rows at 0, 2, ..., 10
    }
  }
}

}  // namespace
}  // namespace cerio_test
