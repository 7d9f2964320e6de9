// Run sets, row counts, headers and titles of the river model's result files.
#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "river/river_fixture.h"
#include "support/host.h"

namespace {

using river_test::RiverInputText;
using river_test::rows_of_run;
using river_test::run_river;
using tarvo::test::Library;

const std::string zero = "  0.00e+000";

std::string zeros(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += zero;
  return text;
}

TEST(RiverRunSet, CountsBelowOneAndSingleRows) {
  // Initial chlorophyll 2 (and so phytoplankton carbon 2) marks the initial
  // row; every other value is 0. The statistics of a run without steps are
  // the initial values with rms 0.
  const std::string initial_row = "   0.00" + zeros(2) + "  2.00e+000" + zeros(2) + "  2.00e+000" + zeros(5) + "\n";
  const std::string initial_statistics =
      " max" + zeros(2) + "  2.00e+000" + zeros(2) + "  2.00e+000" + zeros(5) + "\n" +
      " min" + zeros(2) + "  2.00e+000" + zeros(2) + "  2.00e+000" + zeros(5) + "\n" +
      " avg" + zeros(2) + "  2.00e+000" + zeros(2) + "  2.00e+000" + zeros(5) + "\n" +
      " rms" + zeros(11) + "\n" +
      " end" + zeros(2) + "  2.00e+000" + zeros(2) + "  2.00e+000" + zeros(5) + "\n";
  const std::string run_header = " Simulation run number=1:   none=0.00e+000\n";
  struct Case {
    const char* name;
    const char* end_value;
    const char* end_time;
    const char* print_interval;
    const char* time_step;
    int runs;
    int rows;
    bool one_run;
  };
  const Case cases[] = {
      // (-5 - 0) / 1 rounds to -5: -4 runs; no run takes place.
      {"run count below 1", "-5", "2", "1", "1", -4, 3, false},
      // (-5 - 0) / (1 x 1): -4 rows; the run writes its initial row and ends.
      {"row count below 1", "0", "-5", "1", "1", 1, -4, true},
      // The print period 16777217 x 3 = 50331651 is rounded once, to the
      // nearest single-precision value 50331652: (-25165826 - 0) / 50331652
      // is exactly -0.5, which rounds up to 0, so 1 row. Rounding the interval
      // first (to 16777216) would give the period 50331648, a quotient just
      // below -0.5 and a count of 0.
      {"print period rounded once", "0", "-25165826", "16777217", "3", 1, 1, true},
  };
  for (const Case& c : cases) {
    RiverInputText input;
    input.set("end_value", c.end_value).set("end_time", c.end_time).set("print_interval", c.print_interval);
    input.set("time_step", c.time_step);
    input.set("increment", "1").set("chl_init", "2");
    const auto result = run_river(input.text());
    ASSERT_TRUE(result.call.returned) << c.name << ": " << result.call.error_output;
    EXPECT_EQ(result.call.return_value, 0) << c.name;
    std::string out = river_test::out_header(c.runs, c.rows);
    std::string dex = river_test::dex_header(c.runs, c.rows);
    if (c.one_run) {
      out += run_header + initial_row;
      dex += run_header + initial_statistics;
    }
    EXPECT_EQ(result.out, out) << c.name;
    EXPECT_EQ(result.dex, dex) << c.name;
  }
}

TEST(RiverRunSet, RowsEveryPrintIntervalLabelledFromTheRowNumber) {
  // Start 0, end 10, step 0.5, four steps per row: 10 / 2 + 1 = 6 rows at
  // 0, 2, ..., 10 after 20 steps. A load of 1000 per day in a volume of
  // 1000 adds 1 a day: N = 0, 2, 4, 6, 8, 10. A start at 0.1 with step 0.1
  // labels row 3 with 0.1 + 0.1 x 3 x 4 = 1.30 and row 10 with 4.10.
  RiverInputText input;
  input.set("end_time", "10").set("time_step", "0.5").set("print_interval", "4").set("n_load", "1000");
  auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  std::vector<std::string> labels, nitrogen;
  for (const auto& row : rows_of_run(result.out, 1)) {
    labels.push_back(row.at(0));
    nitrogen.push_back(row.at(1));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"0.00", "2.00", "4.00", "6.00", "8.00", "10.00"}));
  EXPECT_EQ(nitrogen,
            (std::vector<std::string>{"0.00e+000", "2.00e+000", "4.00e+000", "6.00e+000", "8.00e+000", "1.00e+001"}));
  EXPECT_NE(result.out.find(" Number_of_data: 6\n"), std::string::npos);

  input.set("start_time", "0.1").set("end_time", "4.1").set("time_step", "0.1");
  result = run_river(input.text());
  const auto rows = rows_of_run(result.out, 1);
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[3][0], "1.30");
  EXPECT_EQ(rows[10][0], "4.10");
}

TEST(RiverRunSet, SensitivityParameterStepsBetweenRuns) {
  // The last label equal to the name, ignoring case, is varied: n_init and
  // p_init are both labelled "Dup"; p_init takes 0.5, 1.5 and 2.5 in runs
  // 1 to 3, n_init keeps 4. (2.5 - 0.5) / 1 + 1 = 3 runs.
  RiverInputText input;
  input.set("sensitivity", "DUP").set("end_value", "2.5").set("start_value", "0.5").set("increment", "1");
  input.relabel("n_init", "Dup").set("Dup", "4").relabel("p_init", "dup").set("dup", "9");
  const auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  const char* const values[] = {"5.00e-001", "1.50e+000", "2.50e+000"};
  for (int run = 1; run <= 3; ++run) {
    const std::string header = " Simulation run number=" + std::to_string(run) + ":   DUP=" + values[run - 1] + "\n";
    EXPECT_NE(result.out.find(header), std::string::npos) << header;
    EXPECT_NE(result.dex.find(header), std::string::npos) << header;
    const auto rows = rows_of_run(result.out, run);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1], "4.00e+000");
    EXPECT_EQ(rows[0][2], values[run - 1]);
  }
  EXPECT_NE(result.out.find(" Number_of_runs: 3\n"), std::string::npos);
}

TEST(RiverRunSet, VolumeAsSensitivityParameterIsConvertedEveryRun) {
  // The volume is 1 and then 2 (thousands): a load of 1000 per day raises N
  // by 1 a day in the first run and by 0.5 in the second. The headers show
  // the slot's own value.
  RiverInputText input;
  input.set("sensitivity", "volume").set("end_value", "2").set("start_value", "1").set("increment", "1");
  input.set("n_load", "1000");
  const auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  EXPECT_NE(result.out.find(":   volume=1.00e+000\n"), std::string::npos);
  EXPECT_NE(result.out.find(":   volume=2.00e+000\n"), std::string::npos);
  EXPECT_EQ(rows_of_run(result.out, 1).at(2).at(1), "2.00e+000");
  EXPECT_EQ(rows_of_run(result.out, 2).at(2).at(1), "1.00e+000");
}

TEST(RiverRunSet, UnmatchedNameRepeatsTheRunAndStepsOnlyTheHeader) {
  // Only the labels of real parameters are compared with the name: with a
  // name that is no such label all runs are the same, and the headers count
  // 1, 1.25, 1.5 up from the start value. The load of 1000 per day makes the
  // rows of a run differ from one another.
  const char* const names[] = {"nothing", "end_value", "print_interval", "text10", "n_limit", "temp_unit",
                               "text16"};
  for (const char* name : names) {
    RiverInputText input;
    input.set("sensitivity", name).set("end_value", "1.5").set("start_value", "1").set("increment", "0.25");
    input.set("n_load", "1000");
    const auto result = run_river(input.text());
    ASSERT_TRUE(result.call.returned) << name << ": " << result.call.error_output;
    const std::string shown = std::string(":   ") + name + "=";
    EXPECT_NE(result.out.find("number=1" + shown + "1.00e+000\n"), std::string::npos) << name;
    EXPECT_NE(result.out.find("number=2" + shown + "1.25e+000\n"), std::string::npos) << name;
    EXPECT_NE(result.out.find("number=3" + shown + "1.50e+000\n"), std::string::npos) << name;
    EXPECT_EQ(rows_of_run(result.out, 1).at(2).at(1), "2.00e+000") << name;
    for (int run = 2; run <= 3; ++run) EXPECT_EQ(rows_of_run(result.out, run), rows_of_run(result.out, 1)) << name;
  }
}

TEST(RiverRunSet, ParameterTableAfterTheCall) {
  // After the call, slots 0 to 64 hold the values read (slot 7 is flow_base,
  // slot 11 the volume), the sensitivity slot (17, n_inflow) its start value
  // plus the increment once per run: 1 + 3 x 0.5 = 2.5; slots 65 to 79 keep
  // what they held.
  RiverInputText input;
  input.set("sensitivity", "n_inflow").set("end_value", "2").set("start_value", "1").set("increment", "0.5");
  input.set("flow_base", "3.25").set("volume", "7");
  tarvo::test::WorkDir dir;
  dir.write("river_inp.txt", input.text());
  float* table = Library::get().data<float>("param");
  auto river = Library::get().function<int()>("river");
  const auto call = tarvo::test::call_in(dir, [&] {
    for (int i = 0; i < 80; ++i) table[i] = -1.0f;
    if (river() != 0) return 1;
    int faults = 0;
    faults += table[7] != 3.25f;
    faults += table[11] != 7.0f;
    faults += table[17] != 2.5f;
    faults += table[64] != 0.0f;  // fish_init
    for (int i = 65; i < 80; ++i) faults += table[i] != -1.0f;
    return 10 + faults;
  });
  ASSERT_TRUE(call.returned) << call.error_output;
  EXPECT_EQ(call.return_value, 10) << "slots that differ";
}

TEST(RiverRunSet, OverLongTextsAreCut) {
  // Words are cut to 39 characters, column titles to 19, subtitles to 99,
  // labels and the sensitivity name to 19 (so a long name still matches its
  // long label).
  const std::string long_word = "(abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ)";  // 48 characters
  const std::string long_subtitle(120, 's');
  const std::string long_name = "nitrogen_at_the_start_of_the_run";  // 32 characters
  RiverInputText input;
  input.set("nutrient_unit", long_word).set("y_axis", long_word).set("subtitle", long_subtitle);
  input.set("sensitivity", long_name).relabel("n_init", long_name).set(long_name, "8");
  input.set("start_value", "3");
  const auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  const auto lines = river_test::lines_of(result.out);
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[4], " Sub_Title: " + std::string(99, 's'));
  EXPECT_EQ(lines[5], " Y_axis_title_(default):  " + long_word.substr(0, 39));
  // "Nitrog" + the first 13 characters of the word.
  EXPECT_EQ(lines[6].substr(0, 49), " Time(d) Nitrog(abcdefghijkl Phosph(abcdefghijkl ");
  EXPECT_EQ(lines[7], " Simulation run number=1:   nitrogen_at_the_sta=3.00e+000");
  EXPECT_EQ(rows_of_run(result.out, 1).at(0).at(1), "3.00e+000");
}

TEST(RiverRunSet, ZeroDivisorsReachedByARunSetFollowIeeeArithmetic) {
  // The second run has c_per_chl 0: the phytoplankton carbon starts at
  // 1 x 0 = 0 and chlorophyll becomes 0 / 0, which is not a number. The call
  // must finish normally and print it as C does.
  RiverInputText input;
  input.set("sensitivity", "c_per_chl").set("end_value", "0").set("start_value", "1").set("increment", "-1");
  input.set("chl_init", "1");
  const auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << "signal " << result.call.signal;
  EXPECT_EQ(result.call.return_value, 0);
  const auto rows = rows_of_run(result.out, 2);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][3], "1.00e+000");  // chl_init as read
  EXPECT_NE(rows[1][3].find("nan"), std::string::npos) << rows[1][3];
  EXPECT_EQ(rows_of_run(result.out, 1).at(1).at(3), "1.00e+000");
}

TEST(RiverRunSet, ZeroDivisorsDoNotTrapWhenTheHostEnablesTraps) {
  // A run set that steps the volume to 0, in a host that has switched on
  // traps for division by zero, invalid operations and overflow: the call
  // still returns normally, and the host's traps are on again afterwards.
  RiverInputText input;
  input.set("sensitivity", "volume").set("end_value", "0").set("start_value", "1").set("increment", "-1");
  input.set("flow_base", "1").set("n_init", "1");
  tarvo::test::WorkDir dir;
  dir.write("river_inp.txt", input.text());
  auto river = Library::get().function<int()>("river");
  constexpr int traps = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
  const auto call = tarvo::test::call_in(dir, [&] {
    feenableexcept(traps);
    const int status = river();
    const bool traps_back = fegetexcept() == traps;
    fedisableexcept(traps);
    return status + (traps_back ? 0 : 10);
  });
  ASSERT_TRUE(call.returned) << "signal " << call.signal;
  EXPECT_EQ(call.return_value, 0);
  EXPECT_NE(dir.read("river_out.txt").find("nan"), std::string::npos);
}

TEST(RiverRunSet, ExampleInputRunsAYearForThreePhosphorusLoads) {
  // The example reach: daily rows over a year (365 / (4 x 0.25) + 1 = 366),
  // p_load 10000, 20000 and 30000 per day, the spring flood reaching its
  // peak discharge of 250, and temperatures between the floor 2 and 12 + 10.
  const std::string example = tarvo::test::read_source_file("examples/river/river_inp.txt");
  ASSERT_FALSE(example.empty());
  const auto result = run_river(example);
  ASSERT_TRUE(result.call.returned);
  EXPECT_EQ(result.call.return_value, 0) << result.call.error_output;
  EXPECT_NE(result.out.find(" Number_of_runs: 3\n Number_of_states: 11\n Number_of_data: 366\n"), std::string::npos);
  const char* const loads[] = {"1.00e+004", "2.00e+004", "3.00e+004"};
  for (int run = 1; run <= 3; ++run) {
    EXPECT_NE(result.dex.find(":   p_load=" + std::string(loads[run - 1]) + "\n"), std::string::npos);
    EXPECT_EQ(rows_of_run(result.out, run).size(), 366u);
    const auto statistics = river_test::statistics_of_run(result.dex, run);
    ASSERT_EQ(statistics.size(), 5u);
    EXPECT_EQ(statistics[0][11], "2.50e+002");  // maximum discharge
    EXPECT_EQ(statistics[1][11], "4.00e+001");  // base discharge
    EXPECT_EQ(statistics[0][9], "2.20e+001");   // warmest water
    EXPECT_EQ(statistics[1][9], "2.00e+000");   // the temperature floor
  }
}

TEST(RiverRunSet, IncrementZeroGivesOneRunAtTheStartValue) {
  // Whatever the end value, an increment of 0 is one run, with the varied
  // slot (n_init) at the start value 3 rather than the 9 read.
  RiverInputText input;
  input.set("sensitivity", "n_init").set("end_value", "10").set("start_value", "3").set("increment", "0");
  input.set("n_init", "9");
  const auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  EXPECT_NE(result.out.find(" Number_of_runs: 1\n"), std::string::npos);
  EXPECT_NE(result.out.find(" Simulation run number=1:   n_init=3.00e+000\n"), std::string::npos);
  EXPECT_EQ(result.out.find("run number=2"), std::string::npos);
  EXPECT_EQ(rows_of_run(result.out, 1).at(0).at(1), "3.00e+000");
}

TEST(RiverRunSet, WindowsLineEndsReadLikeUnixOnes) {
  // An input saved with CR LF line ends gives the same result files; in
  // particular the subtitle ends before the CR.
  RiverInputText input;
  input.set("n_pulse_1", "1").set("pulse_day_1", "0").set("subtitle", "reach with  two blanks");
  std::string windows;
  for (char c : input.text()) {
    if (c == '\n') windows += '\r';
    windows += c;
  }
  const auto unix_result = run_river(input.text());
  const auto windows_result = run_river(windows);
  ASSERT_TRUE(windows_result.call.returned) << windows_result.call.error_output;
  EXPECT_EQ(windows_result.out, unix_result.out);
  EXPECT_EQ(windows_result.dex, unix_result.dex);
  EXPECT_NE(unix_result.out.find(" Sub_Title: reach with  two blanks\n"), std::string::npos);
}

TEST(RiverRunSet, HostRoundingModeDoesNotChangeTheResults) {
  // A host that rounds upwards gets the same result files as one that keeps
  // the default rounding to nearest, and its own mode back.
  RiverInputText input;
  input.set("end_time", "3").set("time_step", "0.1").set("print_interval", "3");
  input.set("chl_init", "3").set("phyto_mort", "0.3").set("n_init", "1").set("n_load", "333");
  const auto nearest = run_river(input.text());
  tarvo::test::WorkDir dir;
  dir.write("river_inp.txt", input.text());
  auto river = Library::get().function<int()>("river");
  const auto call = tarvo::test::call_in(dir, [&] {
    std::fesetround(FE_UPWARD);
    const int status = river();
    return status + (std::fegetround() == FE_UPWARD ? 0 : 10);
  });
  ASSERT_TRUE(call.returned);
  EXPECT_EQ(call.return_value, 0);
  EXPECT_EQ(dir.read("river_out.txt"), nearest.out);
  EXPECT_EQ(dir.read("river_dex.txt"), nearest.dex);
}

}  // namespace
