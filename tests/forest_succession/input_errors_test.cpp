// What a bad input does: one error line naming the file, the entry and the
// offending token, a non-zero return, and no result file created or changed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "forest_succession/input_file.h"
#include "forest_succession/run_forsucc.h"

namespace {

using tarvo::test::call_in;
using tarvo::test::Library;
using tarvo::test::WorkDir;
using tarvo::test::forsucc::InputFile;
using tarvo::test::forsucc::Outcome;
using tarvo::test::forsucc::run_text;

// The default input has one entry per line, so entry k of the driver stands
// on line k; dbh_init takes lines 15 and 16, dbh_max lines 17 and 18.
TEST(ForsuccInputErrors, RejectedInputs) {
  // The text is the complete input file, so a case can also be cut off or hold no known label at
  // all. The message is the complete expected error output, ending in its newline, and not just a
  // fragment to search for.
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const std::string good = InputFile().text();
  const Case cases[] = {
      {"empty file", "", "tarvo: forsucc_inp.txt:1: entry 1 (sensitivity parameter name) is missing: the file ends before it\n"},
      {"end value not a number", InputFile().set("end_value", "ten").text(),
       "tarvo: forsucc_inp.txt:2: entry 2 (end value) is not a number: \"ten\"\n"},
      {"file ends after a label", good.substr(0, good.find("time_step") + 10),
       "tarvo: forsucc_inp.txt:8: entry 8 (time step) is missing: the file ends before it\n"},
      {"file ends after entry 7", good.substr(0, good.find("time_step")),
       "tarvo: forsucc_inp.txt:8: entry 8 (time step) is missing: the file ends before it\n"},
      {"subtitle missing", "name x end 1 start 2 increment 3 subtitle\n",
       "tarvo: forsucc_inp.txt:2: entry 5 (subtitle) is missing: the file ends before it\n"},
      {"print interval not a whole number", InputFile().set("print_interval", "x4").text(),
       "tarvo: forsucc_inp.txt:9: entry 9 (print interval) is not a whole number: \"x4\"\n"},
      {"print interval beyond 32 bits", InputFile().set("print_interval", "99999999999").text(),
       "tarvo: forsucc_inp.txt:9: entry 9 (print interval) is a whole number beyond the range -2147483648 to "
       "2147483647: \"99999999999\"\n"},
      {"print interval 0", InputFile().set("print_interval", "0").text(),
       "tarvo: forsucc_inp.txt:9: entry 9 (print interval) must be at least 1: \"0\"\n"},
      {"print interval below 0", InputFile().set("print_interval", "-1").text(),
       "tarvo: forsucc_inp.txt:9: entry 9 (print interval) must be at least 1: \"-1\"\n"},
      {"time step 0", InputFile().set("time_step", "0").text(),
       "tarvo: forsucc_inp.txt:8: entry 8 (time step) must be above 0: \"0\"\n"},
      {"time step below 0", InputFile().set("time_step", "-1").text(),
       "tarvo: forsucc_inp.txt:8: entry 8 (time step) must be above 0: \"-1\"\n"},
      {"species count above 4", InputFile().set("n_species", "5").text(),
       "tarvo: forsucc_inp.txt:11: entry 11 (n_species) must be a whole number from 0 to 4: \"5\"\n"},
      {"species count below 0", InputFile().set("n_species", "-1").text(),
       "tarvo: forsucc_inp.txt:11: entry 11 (n_species) must be a whole number from 0 to 4: \"-1\"\n"},
      {"species count not a number", InputFile().set("n_species", "two").text(),
       "tarvo: forsucc_inp.txt:11: entry 11 (n_species) is not a whole number: \"two\"\n"},
      {"share switch not a number", InputFile().set("rel_output", "yes").text(),
       "tarvo: forsucc_inp.txt:12: entry 12 (rel_output) is not a whole number: \"yes\"\n"},
      {"file ends before the share unit", good.substr(0, good.find("rel_unit")),
       "tarvo: forsucc_inp.txt:14: entry 14 (rel_unit) is missing: the file ends before it\n"},
      {"maximum diameter 0", InputFile().set_species("dbh_max", {"50", "0.0"}).text(),
       "tarvo: forsucc_inp.txt:18: entry 16 (dbh_max) of species 2 is 0, which leaves its height curve "
       "undefined: \"0.0\"\n"},
      // A value that is no number would shift every later entry.
      {"maximum diameter not a number", InputFile().set_species("dbh_max", {"none", "50"}).text(),
       "tarvo: forsucc_inp.txt:17: entry 16 (dbh_max) of species 1 is not a number: \"none\"\n"},
      {"site value not a number", InputFile().set("ba_max", "3.O").text(),
       "tarvo: forsucc_inp.txt:55: entry 42 (ba_max) is not a number: \"3.O\"\n"},
      {"second recruits value beyond single precision", InputFile().set_species("recruits", {"1", "4e38"}).text(),
       "tarvo: forsucc_inp.txt:64: entry 50 (recruits) of species 2 is beyond the range of a single-precision "
       "real: \"4e38\"\n"},
      {"file ends before the maximum diameters", good.substr(0, good.find("dbh_max_1")),
       "tarvo: forsucc_inp.txt:17: entry 16 (dbh_max) of species 1 is missing: the file ends before it\n"},
      {"file ends before the last text", good.substr(0, good.find("text_51")),
       "tarvo: forsucc_inp.txt:65: entry 51 (text) is missing: the file ends before it\n"},
      {"run set starts a maximum diameter at 0",
       InputFile().set("sensitivity", "dbh_max_1").set("start_value", "0").set("end_value", "10").set("increment", "10").text(),
       "tarvo: forsucc_inp.txt:3: entry 3 (start value) sets entry 16 (dbh_max) of species 1 to 0 in run 1, "
       "which leaves its height curve undefined: \"0\"\n"},
      // 20, 10, 0: the third run would have no height curve.
      {"run set steps a maximum diameter to 0",
       InputFile().set("sensitivity", "dbh_max_1").set("start_value", "20").set("end_value", "0").set("increment", "-10").text(),
       "tarvo: forsucc_inp.txt:4: entry 4 (increment) steps entry 16 (dbh_max) of species 1 to 0 in run 3, "
       "which leaves its height curve undefined: \"-10\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case goes through the exported call as a whole, so a message is checked together with
    // the return value and the files left behind.
    Outcome outcome = run_text(c.text);
    // A call that did not come back has no meaningful return value, so this ends the test at once.
    // The checks below only record a failure and let the remaining cases run.
    ASSERT_TRUE(outcome.call.returned);
    EXPECT_EQ(outcome.call.return_value, 1);
    // Equality, not a search, also shows that nothing else was printed: one fault gives one line,
    // even where the bad token would upset later entries.
    EXPECT_EQ(outcome.call.error_output, c.message);
    // Neither result file may exist, which means the input has to be accepted in full, run set
    // included, before an output is opened.
    EXPECT_FALSE(outcome.out_exists);
    EXPECT_FALSE(outcome.dex_exists);
  }
}

// Inputs that look odd but are valid.
TEST(ForsuccInputErrors, AcceptedInputs) {
  // Holds the input builder instead of finished text, since none of these cases needs a cut or
  // hand-written file.
  struct Case {
    const char* name;
    InputFile input;
  };
  // The last two cases fix when a zero dbh_max counts: it is judged by the values the runs really
  // use. A run set of 20 to 10 by -10 stops after two runs and never reaches 0, and a 0 in the
  // file does no harm when the runs put 20 and 30 in its place.
  const Case cases[] = {
      {"no species, whatever dbh_max slots hold", InputFile().no_species()},
      {"four species", InputFile()
                           .species_count(4)
                           .set_species("dbh_init", {"1", "2", "3", "4"})
                           .set_species("dbh_max", {"5", "6", "7", "8"})},
      // The run set steps dbh_max of species 1 to 0 only in a third run that
      // does not take place (20, 10).
      {"maximum diameter 0 only beyond the run set",
       InputFile().set("sensitivity", "dbh_max_1").set("start_value", "20").set("end_value", "10").set("increment", "-10")},
      // The file's 0 is replaced by the run set's values 20 and 30.
      {"maximum diameter 0 replaced by the run set",
       InputFile().set_species("dbh_max", {"0", "50"}).set("sensitivity", "dbh_max_1").set("start_value", "20").set("end_value", "30").set("increment", "10")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = run_text(c.input.text());
    ASSERT_TRUE(outcome.call.returned);
    EXPECT_EQ(outcome.call.return_value, 0);
    // Accepted means silent as well: a warning on the error output would fail here even with a
    // return value of 0.
    EXPECT_EQ(outcome.call.error_output, "");
    EXPECT_TRUE(outcome.out_exists);
  }
}

TEST(ForsuccInputErrors, MissingOrUnreadableInputFile) {
  // Nothing is written into this directory, so the input file does not exist when the call looks
  // for it.
  WorkDir missing;
  Outcome outcome = tarvo::test::forsucc::collect(missing, tarvo::test::call_entry(missing, "forsucc", true));
  ASSERT_TRUE(outcome.call.returned);
  EXPECT_EQ(outcome.call.return_value, 1);
  // No line or entry is named, because no text was ever read.
  EXPECT_EQ(outcome.call.error_output, "tarvo: forsucc_inp.txt: cannot be opened or read\n");
  EXPECT_FALSE(outcome.out_exists);
  EXPECT_FALSE(outcome.dex_exists);

  WorkDir directory;
  // A directory under the input's name exists and can even be opened for reading on Linux, so it
  // needs a check of its own and gets a different message from a missing file.
  directory.make_directory("forsucc_inp.txt");
  outcome = tarvo::test::forsucc::collect(directory, tarvo::test::call_entry(directory, "forsucc", true));
  ASSERT_TRUE(outcome.call.returned);
  EXPECT_EQ(outcome.call.return_value, 1);
  EXPECT_EQ(outcome.call.error_output,
            "tarvo: forsucc_inp.txt: is a directory, not a regular file: an input is read only from a regular file\n");
  EXPECT_FALSE(outcome.out_exists);
}

// A rejected input after a good call leaves that call's result files and
// parameter table as they were.
TEST(ForsuccInputErrors, EarlierResultsUntouched) {
  WorkDir dir;
  dir.write("forsucc_inp.txt", InputFile().text());
  // This good call provides the baseline; if it failed, the comparisons below would have nothing
  // to compare with.
  ASSERT_EQ(tarvo::test::call_entry(dir, "forsucc", true).return_value, 0);
  const std::string out = dir.read("forsucc_out.txt");
  const std::string dex = dir.read("forsucc_dex.txt");
  // Two empty strings would compare equal and prove nothing, so both results must have content
  // first.
  ASSERT_FALSE(out.empty());
  ASSERT_FALSE(dex.empty());

  // The three inputs fail in different ways: a species count out of range, a zero dbh_max behind a
  // changed dbh_init, and a file that ends after a label. The last is wrapped in std::string so
  // that all elements of the list have the same type.
  for (const std::string& bad : {InputFile().set("n_species", "9").text(),
                                 InputFile().set_species("dbh_init", {"30", "20"}).set_species("dbh_max", {"0", "50"}).text(),
                                 std::string("sensitivity none\nend_value")}) {
    dir.write("forsucc_inp.txt", bad);
    tarvo::test::CallResult call = tarvo::test::call_entry(dir, "forsucc", true);
    EXPECT_EQ(call.return_value, 1);
    EXPECT_NE(call.error_output, "");
    EXPECT_EQ(dir.read("forsucc_out.txt"), out);
    EXPECT_EQ(dir.read("forsucc_dex.txt"), dex);
  }

  // Within one process: the good call sets dbh_init of species 1 to 10; the
  // rejected one (dbh_max 0) would have set it to 30.
  auto* forsucc = Library::get().function<int()>("forsucc");
  // Points into the library's own table, so the lambda below sees what forsucc leaves there
  // between two calls.
  float* param = Library::get().data<float>("param");
  const std::string good = InputFile().text();
  const std::string bad = InputFile().set_species("dbh_init", {"30", "20"}).set_species("dbh_max", {"0", "50"}).text();
  tarvo::test::CallResult call = call_in(dir, [&] {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before forsucc reads it. A named stream would still be open, perhaps with the text
    // unwritten. The relative name needs dir as the working directory.
    std::ofstream("forsucc_inp.txt", std::ios::binary | std::ios::trunc) << good;
    if (forsucc() != 0) return -1;
    std::ofstream("forsucc_inp.txt", std::ios::binary | std::ios::trunc) << bad;
    if (forsucc() != 1) return -2;
    // The negative codes above tell which call went wrong; otherwise the slot itself is returned,
    // 10 if the rejected input left it alone and 30 if it did not.
    return static_cast<int>(param[0]);
  });
  ASSERT_TRUE(call.returned);
  EXPECT_EQ(call.return_value, 10);
}

// A value that is not a number is refused before the parameter table is
// touched: slots read before it keep the values they held too.
TEST(ForsuccInputErrors, UnreadableParameterLeavesTheTable) {
  WorkDir dir;
  dir.write("forsucc_inp.txt", InputFile().set_species("recruits", {"abc", "2"}).text());
  auto* forsucc = Library::get().function<int()>("forsucc");
  float* param = Library::get().data<float>("param");
  tarvo::test::CallResult call = call_in(dir, [&] {
    param[0] = 3;   // dbh_init of species 1, read as 10 before the fault
    param[59] = 4;  // the first recruits slot
    if (forsucc() != 1) return -1;
    // Packs both slots into one number: untouched they give 3 + 10 * 4 = 43, while a first slot
    // overwritten with the file's 10 would give 50.
    return static_cast<int>(param[0] + 10 * param[59]);
  });
  ASSERT_TRUE(call.returned);
  EXPECT_EQ(call.error_output, "tarvo: forsucc_inp.txt:63: entry 50 (recruits) of species 1 is not a number: \"abc\"\n");
  EXPECT_EQ(call.return_value, 43);
}

// Result files that cannot be written: the call reports the file and returns 1.
TEST(ForsuccInputErrors, ResultFileCannotBeWritten) {
  WorkDir blocked;
  blocked.write("forsucc_inp.txt", InputFile().text());
  // A directory occupies the result file's name, so opening it for writing fails although the
  // input is valid.
  blocked.make_directory("forsucc_out.txt");
  tarvo::test::CallResult call = tarvo::test::call_entry(blocked, "forsucc", true);
  ASSERT_TRUE(call.returned);
  EXPECT_EQ(call.return_value, 1);
  EXPECT_EQ(call.error_output, "tarvo: forsucc_out.txt: cannot open for writing: Is a directory\n");

  WorkDir full;
  full.write("forsucc_inp.txt", InputFile().text());
  // The other result file is the obstacle this time, so a failure on either one has to reach the
  // return value.
  full.make_full_device("forsucc_dex.txt");
  call = tarvo::test::call_entry(full, "forsucc", true);
  ASSERT_TRUE(call.returned);
  EXPECT_EQ(call.return_value, 1);
  // rfind with position 0 can match only at the very start, which makes this a prefix test. The
  // file name is fixed and the reason after it is left open.
  EXPECT_EQ(call.error_output.rfind("tarvo: forsucc_dex.txt: ", 0), 0u) << call.error_output;
}

}  // namespace
