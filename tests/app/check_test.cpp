// tarvo check: every fault of a model's input files at once, each naming its
// file, line, column (fixed-column files), entry and reason.
#include <gtest/gtest.h>

#include <functional>

#include "app/app_runner.h"
#include "support/input_edits.h"

namespace tarvo::test {
namespace {

// Keeps the first `count` lines of text.
std::string first_lines(const std::string& text, std::size_t count) {
  auto lines = lines_of(text);
  lines.resize(std::min(count, lines.size()));
  return joined_lines(lines);
}

struct Case {
  const char* name;
  const char* model;
  const char* file;
  std::function<std::string(const std::string&)> damage;  // the example's text -> the fixture's
  std::vector<std::string> problems;                       // every line check must print, in order
};

std::vector<Case> cases() {
  return {
      {"cladoceran fields, range, comma and end of file", "cerio", "cerio_inp.txt",
       [](const std::string& text) {
         std::string t = with_line(text, 8, cerio_record("Time_step_days", "a.25"));
         t = with_line(t, 40, cerio_record("Modif_mid_neon", "10,5"));
         t = with_line(t, 62, cerio_record("Egg_mort", "-0.01"));
         return first_lines(t, 110);
       },
       // The malformed time step reads as 0, which the model refuses: it reads no further.
       {"cerio_inp.txt:8:18: time_step: Bad value during floating point read: \"a.25\"",
        "cerio_inp.txt:40:18: warning: modifier_mid[1]: a comma ends the number early, and the fields after it in "
        "the line move: \"10,5\"",
        "cerio_inp.txt:62:18: warning: egg_mort: is -0.00999999978, outside the range that makes sense (>= 0): "
        "\"-0.01\""}},
      {"a token that is not a number, a word too long, a probability above 1", "forsucc", "forsucc_inp.txt",
       [](const std::string& text) {
         std::string t = with_line(text, 16, "dbh_oak_cm          3.O");
         t = with_line(t, 10, "time_unit:          " + std::string(40, 'y'));
         return with_line(t, 59, "mort_prob_oak       1.5");
       },
       {"forsucc_inp.txt:10: warning: time_unit: longer than 39 characters: the model keeps the first 39: \"" +
            std::string(40, 'y') + "\"",
        "forsucc_inp.txt:16: dbh_init[2]: is not a number: \"3.O\"",
        "forsucc_inp.txt:59: warning: mort_prob[2]: is 1.5, outside the range that makes sense (0 to 1): \"1.5\""}},
      {"river values that are no numbers and a file that ends early", "river", "river_inp.txt",
       [](const std::string& text) {
         std::string t = with_line(text, 11, "wt_mean               twelve");
         t = with_line(t, 58, "n_limit_1=on          1.5");
         return first_lines(t, 110);
       },
       {"river_inp.txt:11: wt_mean: is not a number: \"twelve\"",
        "river_inp.txt:58: n_limit: is not a whole number: \"1.5\"",
        "river_inp.txt:111: entry 111 (text) is missing: the file ends before it"}},
      // The number of states decides where everything after it stands: nothing is read past it.
      {"a count beyond the model's limit and a bad field after it", "semi", "semi_inp.txt",
       [](const std::string& text) {
         std::string t = with_line(text, 1, "     25");
         return with_line(t, 2, "   x.10     10  30.00");
       },
       {"semi_inp.txt:1:1: n_states: more than 20 states: \"25\""}},
      {"entries that clash: probabilities above 1 in sum, a lag the model cannot hold", "semi", "semi_inp.txt",
       [](const std::string& text) {
         std::string t = with_line(text, 4, "  0.000  0.000  0.000  0.003  0.900");  // from state 5: 0.9 + 0.2
         return with_line(t, 20, "   1.50   0.00   0.00  40.00   0.60");           // 400 steps from state 4
       },
       {"semi_inp.txt:4: warning: probability[5,*]: the probabilities of leaving state 5 add up to more than 1",
        "semi_inp.txt:20:22: lag_time[4,2]: lag longer than 300 steps of the time step: \"40.00\""}},
  };
}

class CheckFindsEveryFault : public ::testing::TestWithParam<Case> {};

TEST_P(CheckFindsEveryFault, AtOnceWithFileLineEntryAndReason) {
  const Case& c = GetParam();
  WorkDir dir;
  ASSERT_EQ(run_tarvo({"example", c.model, "."}, dir.path()).status, 0);
  const AppResult clean = run_tarvo({"check", c.model}, dir.path());
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_NE(clean.out.find("clean"), std::string::npos);

  dir.write(c.file, c.damage(dir.read(c.file)));
  const AppResult checked = run_tarvo({"check", c.model, "."}, dir.path());
  EXPECT_EQ(checked.status, 2);
  auto lines = lines_of(checked.err);
  ASSERT_FALSE(lines.empty());
  std::size_t warnings = 0;
  for (const std::string& problem : c.problems) warnings += problem.find(": warning: ") != std::string::npos;
  const std::size_t errors = c.problems.size() - warnings;
  const auto counted = [](std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  EXPECT_EQ(lines.back(), "tarvo: " + counted(errors, "error") +
                              (warnings > 0 ? " and " + counted(warnings, "warning") : "") + " in the input of " +
                              c.model + " in .");
  lines.pop_back();
  EXPECT_EQ(lines, c.problems);

  // The run refuses to start on them, and starts with --no-check.
  const AppResult run = run_tarvo({"run", c.model}, dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(c.problems.front()), std::string::npos) << run.err;
  EXPECT_FALSE(dir.exists(std::string(c.model) == "semi" ? "semi_out.txt" : std::string(c.model) + "_out.txt"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CheckFindsEveryFault, ::testing::ValuesIn(cases()), [](const auto& info) {
  return "case_" + std::to_string(info.index);
});

TEST(CheckCommand, MissingFilesAndGapModelClashes) {
  WorkDir dir;
  ASSERT_EQ(run_tarvo({"example", "morva", "."}, dir.path()).status, 0);
  const std::string species = dir.read("m_species_inp.txt");
  ::unlink(dir.file("m_species_inp.txt").c_str());
  const AppResult missing = run_tarvo({"check", "morva"}, dir.path());
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("m_species_inp.txt: File 'm_species_inp.txt' does not exist"), std::string::npos)
      << missing.err;
  dir.write("m_species_inp.txt", species);
  // Light mode 0 enlarges the 100 m² plots by the 30-m shading height, as the model works it out.
  dir.write("m_control_inp.txt", with_line(dir.read("m_control_inp.txt"), 2, "    0  light mode 0"));
  const AppResult enlarged = run_tarvo({"check", "morva"}, dir.path());
  EXPECT_EQ(enlarged.status, 2);
  EXPECT_NE(enlarged.err.find("m_site_inp.txt:5:1: plot_size: plot area of 300 square metres must be above 0 and "
                              "at most 200: \"100\""),
            std::string::npos)
      << enlarged.err;
  dir.write("m_control_inp.txt", with_line(dir.read("m_control_inp.txt"), 2, "    1  light mode 1"));
  dir.write("m_site_inp.txt", with_line(dir.read("m_site_inp.txt"), 20, "311122"));  // soil type 3 of a site with 2
  const AppResult soil = run_tarvo({"check", "morva"}, dir.path());
  EXPECT_EQ(soil.status, 2);
  EXPECT_NE(soil.err.find("m_site_inp.txt:20:1: soil_type[1,1]: soil type must be one of the 2 soil types of the "
                          "site: \"3\""),
            std::string::npos)
      << soil.err;
}

TEST(CheckCommand, WithoutAModelChecksEveryModelWhoseInputIsThere) {
  WorkDir dir;
  const AppResult nothing = run_tarvo({"check"}, dir.path());
  EXPECT_EQ(nothing.status, 64);
  EXPECT_NE(nothing.err.find("holds no input file of a model"), std::string::npos) << nothing.err;
  ASSERT_EQ(run_tarvo({"example", "cerio", "."}, dir.path()).status, 0);
  ASSERT_EQ(run_tarvo({"example", "river", "."}, dir.path()).status, 0);
  dir.write("river_inp.txt", with_line(dir.read("river_inp.txt"), 11, "wt_mean               twelve"));
  const AppResult both = run_tarvo({"check"}, dir.path());
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.out.find("The input of cerio in . is clean."), std::string::npos) << both.out;
  EXPECT_NE(both.err.find("river_inp.txt:11: wt_mean: is not a number: \"twelve\""), std::string::npos) << both.err;
  // `tarvo run` without a model runs the one whose input is there.
  ::unlink(dir.file("river_inp.txt").c_str());
  const AppResult run = run_tarvo({"run"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(dir.exists("cerio_out.txt"));
}

}  // namespace
}  // namespace tarvo::test
