// Input the river model refuses: one error line naming the file, the entry
// and its token, status 1, and no result file created or changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "river/river_fixture.h"
#include "support/host.h"

namespace {

using river_test::RiverInputText;
using tarvo::test::Library;
using tarvo::test::WorkDir;

// One refused input. Both table-driven tests below run each row: `change` edits a valid text in
// place, and `message` is compared with the whole error output, final newline included, so a
// second line or a missing newline fails the row. `name` only labels a failure.
struct BadInput {
  const char* name;
  std::function<void(RiverInputText&)> change;
  const char* message;  // standard error output; entry n stands on line n
};

// Rows are independent, since each starts from a fresh text. A new row must be refused with status
// 1, or both loops fail. The rows with "-0" and "0e5" pin that zero is judged by value while the
// message quotes the token as typed. "two faults" edits entry 110 before entry 28 and still
// expects entry 28, so the order of the edits has no effect.
const BadInput bad_inputs[] = {
    {"end value not a number", [](RiverInputText& in) { in.set("end_value", "abc"); },
     "tarvo: river_inp.txt:2: entry 2 (end value) is not a number: \"abc\"\n"},
    {"start value with trailing text", [](RiverInputText& in) { in.set("start_value", "1.5x"); },
     "tarvo: river_inp.txt:3: entry 3 (start value) is not a number: \"1.5x\"\n"},
    {"increment with two signs", [](RiverInputText& in) { in.set("increment", "--1"); },
     "tarvo: river_inp.txt:4: entry 4 (increment) is not a number: \"--1\"\n"},
    {"start time", [](RiverInputText& in) { in.set("start_time", "t0"); },
     "tarvo: river_inp.txt:6: entry 6 (start time) is not a number: \"t0\"\n"},
    // Without a value the next label stands where the number should be.
    {"end time left out", [](RiverInputText& in) { in.set("end_time", ""); },
     "tarvo: river_inp.txt:8: entry 7 (end time) is not a number: \"time_step\"\n"},
    {"time step with a comma", [](RiverInputText& in) { in.set("time_step", "0,5"); },
     "tarvo: river_inp.txt:8: entry 8 (time step) is not a number: \"0,5\"\n"},
    {"print interval with a fraction", [](RiverInputText& in) { in.set("print_interval", "4.0"); },
     "tarvo: river_inp.txt:9: entry 9 (print interval) is not a whole number: \"4.0\"\n"},
    {"print interval beyond 32 bits", [](RiverInputText& in) { in.set("print_interval", "3000000000"); },
     "tarvo: river_inp.txt:9: entry 9 (print interval) is a whole number beyond the range "
     "-2147483648 to 2147483647: \"3000000000\"\n"},
    {"n_limit a word", [](RiverInputText& in) { in.set("n_limit", "yes"); },
     "tarvo: river_inp.txt:58: entry 58 (n_limit) is not a whole number: \"yes\"\n"},
    {"p_limit with a fraction", [](RiverInputText& in) { in.set("p_limit", "1.0"); },
     "tarvo: river_inp.txt:60: entry 60 (p_limit) is not a whole number: \"1.0\"\n"},
    {"light_model a word", [](RiverInputText& in) { in.set("light_model", "smith"); },
     "tarvo: river_inp.txt:69: entry 69 (light_model) is not a whole number: \"smith\"\n"},
    {"time step 0", [](RiverInputText& in) { in.set("time_step", "0"); },
     "tarvo: river_inp.txt:8: entry 8 (time step) must be above 0: \"0\"\n"},
    {"time step below 0", [](RiverInputText& in) { in.set("time_step", "-1"); },
     "tarvo: river_inp.txt:8: entry 8 (time step) must be above 0: \"-1\"\n"},
    {"print interval 0", [](RiverInputText& in) { in.set("print_interval", "0"); },
     "tarvo: river_inp.txt:9: entry 9 (print interval) must be at least 1: \"0\"\n"},
    {"print interval below 0", [](RiverInputText& in) { in.set("print_interval", "-1"); },
     "tarvo: river_inp.txt:9: entry 9 (print interval) must be at least 1: \"-1\"\n"},
    // A value that is no number would shift every later entry.
    {"parameter not a number", [](RiverInputText& in) { in.set("fish_init", "abc"); },
     "tarvo: river_inp.txt:117: entry 117 (fish_init) is not a number: \"abc\"\n"},
    {"parameter with a typed letter", [](RiverInputText& in) { in.set("wt_mean", "1O.5"); },
     "tarvo: river_inp.txt:11: entry 11 (wt_mean) is not a number: \"1O.5\"\n"},
    {"parameter beyond single precision", [](RiverInputText& in) { in.set("n_init", "1e39"); },
     "tarvo: river_inp.txt:33: entry 33 (n_init) is beyond the range of a single-precision real: \"1e39\"\n"},
    {"file ends in the parameters", [](RiverInputText& in) { in.cut_before("zoo_init"); },
     "tarvo: river_inp.txt:99: entry 99 (zoo_init) is missing: the file ends before it\n"},
    {"file ends before the last word", [](RiverInputText& in) { in.cut_before("fish_unit"); },
     "tarvo: river_inp.txt:118: entry 118 (word) is missing: the file ends before it\n"},
    {"empty file", [](RiverInputText& in) { in.cut_before("sensitivity"); },
     "tarvo: river_inp.txt:1: entry 1 (sensitivity parameter name) is missing: the file ends before it\n"},
    {"file ends after a label", [](RiverInputText& in) { in.cut_before("start_value").set("end_value", ""); },
     "tarvo: river_inp.txt:3: entry 2 (end value) is missing: the file ends before it\n"},
    {"file ends before the print interval", [](RiverInputText& in) { in.cut_before("print_interval"); },
     "tarvo: river_inp.txt:9: entry 9 (print interval) is missing: the file ends before it\n"},
    {"file ends before entry 10", [](RiverInputText& in) { in.cut_before("text10"); },
     "tarvo: river_inp.txt:10: entry 10 (text) is missing: the file ends before it\n"},
    {"file ends before n_limit", [](RiverInputText& in) { in.cut_before("n_limit"); },
     "tarvo: river_inp.txt:58: entry 58 (n_limit) is missing: the file ends before it\n"},
    {"volume 0", [](RiverInputText& in) { in.set("volume", "0"); },
     "tarvo: river_inp.txt:28: entry 28 (volume) must not be 0: it divides the discharge into a dilution "
     "rate: \"0\"\n"},
    {"c_per_chl 0.0", [](RiverInputText& in) { in.set("c_per_chl", "0.0"); },
     "tarvo: river_inp.txt:74: entry 74 (c_per_chl) must not be 0: chlorophyll is phytoplankton carbon "
     "divided by it: \"0.0\"\n"},
    {"c_per_zoo -0", [](RiverInputText& in) { in.set("c_per_zoo", "-0"); },
     "tarvo: river_inp.txt:92: entry 92 (c_per_zoo) must not be 0: zooplankton is its carbon divided by it: "
     "\"-0\"\n"},
    {"c_per_fish 0e5", [](RiverInputText& in) { in.set("c_per_fish", "0e5"); },
     "tarvo: river_inp.txt:110: entry 110 (c_per_fish) must not be 0: fish is its carbon divided by it: "
     "\"0e5\"\n"},
    {"steele_opt 0 with the Steele model",
     [](RiverInputText& in) { in.set("steele_opt", "0").set("light_model", "2"); },
     "tarvo: river_inp.txt:67: entry 67 (steele_opt) must not be 0: the Steele light model divides by it: "
     "\"0\"\n"},
    // The first fault in file order is the one reported.
    {"two faults", [](RiverInputText& in) { in.set("c_per_fish", "0").set("volume", "0"); },
     "tarvo: river_inp.txt:28: entry 28 (volume) must not be 0: it divides the discharge into a dilution "
     "rate: \"0\"\n"},
};

// Each row gets its own directory, which holds nothing but the input. A result file found after
// the call can therefore come only from that call, not from an earlier row.
TEST(RiverInput, RejectedWithoutCreatingResultFiles) {
  for (const BadInput& bad : bad_inputs) {
    RiverInputText input;
    bad.change(input);
    WorkDir dir;
    dir.write("river_inp.txt", input.text());
    const auto call = tarvo::test::call_entry(dir, "river", true);
    // A call that did not return has no status or output worth comparing, so the assertion ends
    // the test here and the remaining rows are not run. The expectations below let the loop go on
    // and report every failing row.
    ASSERT_TRUE(call.returned) << bad.name;
    EXPECT_EQ(call.return_value, 1) << bad.name;
    EXPECT_EQ(call.error_output, bad.message) << bad.name;
    EXPECT_FALSE(dir.exists("river_out.txt")) << bad.name;
    EXPECT_FALSE(dir.exists("river_dex.txt")) << bad.name;
  }
}

TEST(RiverInput, RejectedInputLeavesEarlierResultsAndParametersAlone) {
  // A good call first, then each bad input in the same directory: the
  // results of the good call stay as they were, and so does `param`.
  WorkDir dir;
  // The value 5 serves as a marker: it is looked for in the results below, and differs from the 6
  // written before each bad input.
  dir.write("river_inp.txt", RiverInputText().set("n_init", "5").text());
  ASSERT_EQ(tarvo::test::call_entry(dir, "river", true).return_value, 0);
  // Both results are copied before the first bad call. Every row is compared with these copies,
  // not with the row before it, so one overwritten file also fails the rows that follow.
  const std::string out = dir.read("river_out.txt");
  const std::string dex = dir.read("river_dex.txt");
  // Shows that the good run really wrote its numbers. Without this, two empty result files would
  // pass the comparisons below.
  ASSERT_NE(out.find("  5.00e+000"), std::string::npos);

  // The library's own array, reached through its exported symbol. `river` is fetched as a plain
  // function so that filling the table, running the model and checking the table can all happen
  // inside one call.
  float* table = Library::get().data<float>("param");
  auto river = Library::get().function<int()>("river");
  for (const BadInput& bad : bad_inputs) {
    RiverInputText input;
    input.set("n_init", "6");  // read before most faults, and must not reach the table
    bad.change(input);
    dir.write("river_inp.txt", input.text());
    const auto call = tarvo::test::call_in(dir, [&] {
      // Filled again for each row, so a change made by one row cannot carry over to the next. 0.5
      // is exact in binary, which makes the plain comparison below reliable, and it differs from
      // the 6 given to n_init, so a stored 6 would show.
      for (int i = 0; i < 80; ++i) table[i] = 0.5f;
      // The lambda turns the expected refusal into 0: `river` must return 1 here, although the
      // value checked outside is 0. Any other status gives 2 at once and skips the table check.
      if (river() != 1) return 2;
      for (int i = 0; i < 80; ++i)
        if (table[i] != 0.5f) return 3;
      return 0;
    });
    ASSERT_TRUE(call.returned) << bad.name;
    EXPECT_EQ(call.return_value, 0) << bad.name << " (2: accepted, 3: param changed)";
    EXPECT_EQ(dir.read("river_out.txt"), out) << bad.name;
    EXPECT_EQ(dir.read("river_dex.txt"), dex) << bad.name;
  }
}

TEST(RiverInput, MissingOrUnreadableFile) {
  WorkDir dir;
  auto call = tarvo::test::call_entry(dir, "river", true);
  ASSERT_TRUE(call.returned);
  EXPECT_EQ(call.return_value, 1);
  // No entry or token is named, because nothing could be read from the file.
  EXPECT_EQ(call.error_output, "tarvo: river_inp.txt: cannot be opened or read\n");
  EXPECT_FALSE(dir.exists("river_out.txt"));
  EXPECT_FALSE(dir.exists("river_dex.txt"));

  // A directory of that name is no input file.
  WorkDir other;
  // Only one of the two results exists beforehand, so this case checks both sides: an earlier file
  // keeps its content and an absent one is not created.
  other.write("river_out.txt", "earlier\n");
  // `create_directory` returns true only if it made the directory, so the assertion confirms that
  // the name really stands for a directory before the model runs.
  ASSERT_TRUE(std::filesystem::create_directory(other.file("river_inp.txt")));
  call = tarvo::test::call_entry(other, "river", true);
  ASSERT_TRUE(call.returned);
  EXPECT_EQ(call.return_value, 1);
  EXPECT_EQ(call.error_output,
            "tarvo: river_inp.txt: is a directory, not a regular file: an input is read only from a regular file\n");
  EXPECT_EQ(other.read("river_out.txt"), "earlier\n");
  EXPECT_FALSE(other.exists("river_dex.txt"));
}

// The counterpart of the table row that sets steele_opt to 0 together with light_model 2. Here
// light_model keeps the value of the default text, and the same zero is accepted, so the check
// depends on the chosen model.
TEST(RiverInput, SteeleOptimumZeroIsFineWithTheSmithModel) {
  const auto result = river_test::run_river(RiverInputText().set("steele_opt", "0").text());
  ASSERT_TRUE(result.call.returned);
  EXPECT_EQ(result.call.return_value, 0);
  // An accepted zero passes silently: even a warning would fail this.
  EXPECT_EQ(result.call.error_output, "");
}

}  // namespace
