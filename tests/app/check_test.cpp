// tarvo check: every fault of a model's input files at once, each naming its
// file, line, column (fixed-column files), entry and reason.
#include <gtest/gtest.h>

#include <functional>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

// Replaces line `number` (1-based) of text.
std::string with_line(const std::string& text, int number, const std::string& line) {
  auto lines = lines_of(text);
  // at() throws for a number below 1 or past the last line, so an edit aimed at a line the example
  // lacks fails the test instead of passing unnoticed.
  lines.at(static_cast<std::size_t>(number - 1)) = line;
  std::string result;
  for (const std::string& l : lines) result += l + "\n";
  return result;
}

// Keeps the first `count` lines of text.
std::string first_lines(const std::string& text, std::size_t count) {
  auto lines = lines_of(text);
  // min() matters because resize() would otherwise add empty lines when count exceeds the lines
  // there are.
  lines.resize(std::min(count, lines.size()));
  std::string result;
  for (const std::string& l : lines) result += l + "\n";
  return result;
}

// A cladoceran record: label in columns 1-17, value in 18-34.
std::string cerio_record(const std::string& label, const std::string& value) {
  std::string record = label;
  // resize() cuts a longer label as well as padding a shorter one, so the value field starts at
  // column 18 either way.
  record.resize(17, ' ');
  // The value is right-aligned and may have at most 17 characters, as the subtraction is unsigned.
  // "10,5" gets 13 spaces before it and ends in column 34. The messages still name column 18,
  // where the field begins, not where the text does.
  return record + std::string(17 - value.size(), ' ') + value;
}

// One model's example, spoiled in several places at once, so that check has to go on past the
// first fault to give the whole list.
struct Case {
  const char* name;
  const char* model;
  const char* file;
  std::function<std::string(const std::string&)> damage;  // the example's text -> the fixture's
  // The closing line with the number of problems is left out here; the test builds it from the
  // size of this list.
  std::vector<std::string> problems;                       // every line check must print, in order
};

std::vector<Case> cases() {
  return {
      {"cladoceran fields, range, comma and end of file", "cerio", "cerio_inp.txt",
       [](const std::string& text) {
         // with_line keeps the number of lines, so the later edits can use the line numbers of the
         // untouched example.
         std::string t = with_line(text, 8, cerio_record("Time_step_days", "a.25"));
         t = with_line(t, 40, cerio_record("Modif_mid_neon", "10,5"));
         // The message shows the value as held in single precision: the float nearest to -0.01, in
         // nine digits, is -0.00999999978.
         t = with_line(t, 62, cerio_record("Egg_mort", "-0.01"));
         // With 110 lines kept, the first line that cannot be read is 111, the number in the last
         // message.
         return first_lines(t, 110);
       },
       {"cerio_inp.txt:8:18: time_step: Bad value during floating point read: \"a.25\"",
        "cerio_inp.txt:40:18: modifier_mid[1]: a comma ends a number field early and moves the fields after it: "
        "\"10,5\"",
        "cerio_inp.txt:62:18: egg_mort: is -0.00999999978, outside its range (>= 0): \"-0.01\"",
        "cerio_inp.txt:111: algae_temp_max[1]: End of file: line 111 is missing"}},
      {"a token that is not a number, a word too long, a probability above 1", "forsucc", "forsucc_inp.txt",
       [](const std::string& text) {
         std::string t = with_line(text, 16, "dbh_oak_cm          3.O");
         // 40 characters are one more than the 39 the model keeps.
         t = with_line(t, 10, "time_unit:          " + std::string(40, 'y'));
         return with_line(t, 59, "mort_prob_oak       1.5");
       },
       {"forsucc_inp.txt:10: time_unit: longer than 39 characters, the most the model keeps: \"" +
            std::string(40, 'y') + "\"",
        "forsucc_inp.txt:16: dbh_init[2]: is not a number: \"3.O\"",
        "forsucc_inp.txt:59: mort_prob[2]: is 1.5, outside its range (0 to 1): \"1.5\""}},
      {"river values that are no numbers and a file that ends early", "river", "river_inp.txt",
       [](const std::string& text) {
         std::string t = with_line(text, 11, "wt_mean               twelve");
         t = with_line(t, 58, "n_limit_1=on          1.5");
         // The same cut as for cerio is reported differently here: the message names the last line
         // there is, 110, and the entry that should follow it, 111.
         return first_lines(t, 110);
       },
       {"river_inp.txt:11: wt_mean: is not a number: \"twelve\"",
        "river_inp.txt:58: n_limit: is not a whole number: \"1.5\"",
        "river_inp.txt:110: end of file before entry 111 (its label)"}},
      {"a count beyond the model's limit and a bad field beside it", "semi", "semi_inp.txt",
       [](const std::string& text) {
         std::string t = with_line(text, 1, "     25");
         return with_line(t, 2, "   x.10     10  30.00");
       },
       {"semi_inp.txt:1:1: n_states: must be 1 to 20; the entries that depend on it cannot be found: \"25\"",
        "semi_inp.txt:2:1: time_step: Bad value during floating point read: \"x.10\""}},
      {"entries that clash: probabilities above 1 in sum, a lag the model cannot hold", "semi", "semi_inp.txt",
       [](const std::string& text) {
         std::string t = with_line(text, 4, "  0.000  0.000  0.000  0.003  0.900");  // from state 5: 0.9 + 0.2
         // 40.00 is 400 steps at a time step of 0.1, above the 300 allowed. Each field is 7
         // columns wide, so the fourth begins at 3 * 7 + 1 = 22, the column in the message.
         return with_line(t, 20, "   1.50   0.00   0.00  40.00   0.60");           // 400 steps from state 4
       },
       {"semi_inp.txt:4: probability[5,*]: the probabilities of leaving state 5 add up to more than 1",
        "semi_inp.txt:20:22: lag_time[4,2]: a lag of 400 steps; the model holds at most 300: \"40.00\""}},
  };
}

class CheckFindsEveryFault : public ::testing::TestWithParam<Case> {};

TEST_P(CheckFindsEveryFault, AtOnceWithFileLineEntryAndReason) {
  const Case& c = GetParam();
  WorkDir dir;
  ASSERT_EQ(run_tarvo({"example", c.model, "."}, dir.path()).status, 0);
  // The untouched example has to pass first; otherwise a fault of its own would be mixed up with
  // those put in below.
  const AppResult clean = run_tarvo({"check", c.model}, dir.path());
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_NE(clean.out.find("clean"), std::string::npos);

  dir.write(c.file, c.damage(dir.read(c.file)));
  const AppResult checked = run_tarvo({"check", c.model, "."}, dir.path());
  EXPECT_EQ(checked.status, 2);
  auto lines = lines_of(checked.err);
  // back() and pop_back() below are undefined on an empty vector, so the test must stop here if
  // nothing was printed.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "tarvo: " + std::to_string(c.problems.size()) +
                              (c.problems.size() == 1 ? " problem" : " problems") + " in the input of " + c.model +
                              " in .");
  lines.pop_back();
  // With the closing line gone, the whole lists are compared: a missing, extra or reordered
  // message fails.
  EXPECT_EQ(lines, c.problems);

  // The run refuses to start on them, and starts with --no-check.
  const AppResult run = run_tarvo({"run", c.model}, dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(c.problems.front()), std::string::npos) << run.err;
  // The status alone would not show that nothing was computed; the absent result file does.
  EXPECT_FALSE(dir.exists(std::string(c.model) == "semi" ? "semi_out.txt" : std::string(c.model) + "_out.txt"));
}

// The cases are numbered because GoogleTest allows only letters, digits and underscores in these
// names, and Case::name holds spaces and commas. A case inserted in the middle renames those after
// it.
INSTANTIATE_TEST_SUITE_P(Fixtures, CheckFindsEveryFault, ::testing::ValuesIn(cases()), [](const auto& info) {
  return "case_" + std::to_string(info.index);
});

TEST(CheckCommand, MissingFilesAndGapModelClashes) {
  WorkDir dir;
  ASSERT_EQ(run_tarvo({"example", "morva", "."}, dir.path()).status, 0);
  ::unlink(dir.file("m_species_inp.txt").c_str());
  std::string site = dir.read("m_site_inp.txt");
  site = with_line(site, 20, "311122");  // soil type 3 of a site with 2
  dir.write("m_site_inp.txt", site);
  // This edit in the control file causes a fault that is reported in the site file, at plot_size,
  // so check has to compare entries across files.
  dir.write("m_control_inp.txt", with_line(dir.read("m_control_inp.txt"), 2, "    0  light mode 0"));
  const AppResult checked = run_tarvo({"check", "morva"}, dir.path());
  EXPECT_EQ(checked.status, 2);
  // Each message is only searched for, so their order and any further messages are left open.
  for (const char* expected : {
           // Light mode 0 enlarges the 100 m² plots by the 30-m shading height.
           "m_site_inp.txt:5:1: plot_size: in light mode 0 the plot is enlarged to 300 m², more than the 200 the "
           "model holds: \"100\"",
           "m_site_inp.txt:20:1: soil_type[1,1]: the site has 2 soil types: \"3\"",
           "m_species_inp.txt: File 'm_species_inp.txt' does not exist or cannot be read",
       })
    EXPECT_NE(checked.err.find(expected), std::string::npos) << expected << "\n" << checked.err;
}

TEST(CheckCommand, WithoutAModelChecksEveryModelWhoseInputIsThere) {
  WorkDir dir;
  const AppResult nothing = run_tarvo({"check"}, dir.path());
  // An empty directory counts as a usage error, 64, not as refused input, 2.
  EXPECT_EQ(nothing.status, 64);
  EXPECT_NE(nothing.err.find("holds no input file of a model"), std::string::npos) << nothing.err;
  ASSERT_EQ(run_tarvo({"example", "cerio", "."}, dir.path()).status, 0);
  ASSERT_EQ(run_tarvo({"example", "river", "."}, dir.path()).status, 0);
  // Only river is damaged: cerio must still be reported clean on standard output, while the faults
  // of river go to standard error and decide the status.
  dir.write("river_inp.txt", with_line(dir.read("river_inp.txt"), 11, "wt_mean               twelve"));
  const AppResult both = run_tarvo({"check"}, dir.path());
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.out.find("The input of cerio in . is clean."), std::string::npos) << both.out;
  EXPECT_NE(both.err.find("river_inp.txt:11: wt_mean: is not a number: \"twelve\""), std::string::npos) << both.err;
  // `tarvo run` without a model runs the one whose input is there.
  ::unlink(dir.file("river_inp.txt").c_str());
  // With river's input removed, cerio's is the only one left, so the choice of model is
  // unambiguous; its result file below shows which model ran.
  const AppResult run = run_tarvo({"run"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(dir.exists("cerio_out.txt"));
}

}  // namespace
}  // namespace tarvo::test
