// Stem dynamics seen in the result files: regeneration events, mortality,
// the stem-number clamps and the run statistics. All cases start from the
// still stand of input_file.h (no growth), so the diameters stay at 10 and
// 20 cm and the basal areas are 78.54 and 314.16 per stem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forest_succession/input_file.h"
#include "forest_succession/run_forsucc.h"

namespace {

using tarvo::test::forsucc::InputFile;
using tarvo::test::forsucc::lines_of;
using tarvo::test::forsucc::Outcome;
using tarvo::test::forsucc::run;

// Rows of the out file of a single run (after the run header).
std::vector<std::string> rows_of(const Outcome& outcome) {
  std::vector<std::string> lines = lines_of(outcome.out);
  return {lines.begin() + std::min<std::size_t>(8, lines.size()), lines.end()};
}

// Statistics lines of the dex file of a single run.
std::vector<std::string> statistics_of(const Outcome& outcome) {
  std::vector<std::string> lines = lines_of(outcome.dex);
  return {lines.begin() + std::min<std::size_t>(8, lines.size()), lines.end()};
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
    std::size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

// One field (0 = time or tag, then the columns) of every line.
std::vector<std::string> column(const std::vector<std::string>& lines, std::size_t field) {
  std::vector<std::string> values;
  for (const std::string& line : lines) {
    std::vector<std::string> fields = fields_of(line);
    values.push_back(field < fields.size() ? fields[field] : "(missing)");
  }
  return values;
}

Outcome run_ok(const InputFile& input) {
  Outcome outcome = run(input);
  EXPECT_TRUE(outcome.call.returned);
  EXPECT_EQ(outcome.call.return_value, 0) << outcome.call.error_output;
  return outcome;
}

using Column = std::vector<std::string>;

// An event at every step (interval 0 from time 0), 5 and 2 recruits, 3 and
// 10 stems: species 1 gives up 7 stems and gets 5 back, so 3 -> 1; then
// 1 - 7 + 5 = -1 and 0 - 7 + 5 = -2, both held at 0. Species 2 gains 2 a
// step. The total is kept until the clamp adds stems.
TEST(ForsuccStems, FixedRecruitsMoveStemsFromTheFirstSpecies) {
  Outcome outcome = run_ok(InputFile()
                               .set_species("num_init", {"3", "10"})
                               .set_species("recruits", {"5", "2"})
                               .set("regen_interval", "0")
                               .set("end_time", "3"));
  EXPECT_EQ(rows_of(outcome), (Column{
                                  // BA1 = 78.54 N1, BA2 = 314.16 N2
                                  "   0.00  2.36e+002  3.14e+003  3.38e+003  3.00e+000  1.00e+001  1.30e+001",
                                  "   1.00  7.85e+001  3.77e+003  3.85e+003  1.00e+000  1.20e+001  1.30e+001",
                                  "   2.00  0.00e+000  4.40e+003  4.40e+003  0.00e+000  1.40e+001  1.40e+001",
                                  "   3.00  0.00e+000  5.03e+003  5.03e+003  0.00e+000  1.60e+001  1.60e+001",
                              }));
}

// Losses are taken from the stems at the start of the step, before the
// event moves stems: mortality 0.1 at age 1 for both species, 3 and 10
// stems, recruits 5 and 2. Species 1: 3 - 7 + 5 - 0.1 * 3 = 0.7; species 2:
// 10 + 2 - 0.1 * 10 = 11; the total drops only by the losses, 13 -> 11.7.
TEST(ForsuccStems, LossesUseTheStemsAtTheStartOfTheStep) {
  Outcome outcome = run_ok(InputFile()
                               .set_species("num_init", {"3", "10"})
                               .set_species("recruits", {"5", "2"})
                               .set_species("mort_prob", {"0.1", "0.1"})
                               .set("regen_interval", "0")
                               .set("end_time", "1"));
  std::vector<std::string> rows = rows_of(outcome);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(column(rows, 4)[1], "7.00e-001");
  EXPECT_EQ(column(rows, 5)[1], "1.10e+001");
  EXPECT_EQ(column(rows, 6)[1], "1.17e+001");
}

// Recruits in proportional mode (regen_mode 1) are recruits * stems at the
// start of the step; any other mode gives the fixed number. Stems 10, 0, 4
// and 0.5 recruits each:
//   proportional: 5, 0, 2 recruits, species 1 gives up 7: 10 - 7 + 5 = 8, 0, 6
//   fixed: 0.5 each, species 1 gives up 1.5: 9, 0.5, 4.5
TEST(ForsuccStems, RecruitModes) {
  struct Case {
    const char* mode;
    Column stems;  // stems of species 1 to 3 after the event
  };
  const Case cases[] = {
      {"1", {"8.00e+000", "0.00e+000", "6.00e+000"}},
      {"0", {"9.00e+000", "5.00e-001", "4.50e+000"}},
      {"2", {"9.00e+000", "5.00e-001", "4.50e+000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Outcome outcome = run_ok(InputFile()
                                 .set("n_species", "3")
                                 .set_species("dbh_init", {"10", "10", "10"})
                                 .set_species("dbh_max", {"50", "50", "50"})
                                 .set_species("height_max", {"2000", "2000", "2000"})
                                 .set_species("num_init", {"10", "0", "4"})
                                 .set_species("age_init", {"0", "0", "0"})
                                 .set_species("light_max", {"1", "1", "1"})
                                 .set_species("light_coef", {"1", "1", "1"})
                                 .set_species("light_comp", {"0", "0", "0"})
                                 .set_species("temp_min", {"5", "5", "5"})
                                 .set_species("temp_max", {"5", "5", "5"})
                                 .set_species("growth_rate", {"1", "1", "1"})
                                 .set_species("leaf_coef", {"1", "1", "1"})
                                 .set_species("mort_prob", {"0", "0", "0"})
                                 .set_species("recruits", {"0.5", "0.5", "0.5"})
                                 .set("regen_mode", c.mode)
                                 .set("regen_interval", "0")
                                 .set("end_time", "1"));
    std::vector<std::string> rows = rows_of(outcome);
    ASSERT_EQ(rows.size(), 2u);
    std::vector<std::string> fields = fields_of(rows[1]);
    ASSERT_EQ(fields.size(), 9u);
    EXPECT_EQ((Column{fields[5], fields[6], fields[7]}), c.stems);
  }
}

// The counter of events starts at 1 each run: with events every 10 time
// units and a start at 25, the events fall in the steps starting at 25 and
// 26 (catching up on 10 and 20) and then at 30. One recruit for species 2.
TEST(ForsuccStems, RegenerationEventsCatchUpAfterALateStart) {
  Outcome outcome = run_ok(InputFile()
                               .set("start_time", "25")
                               .set("end_time", "31")
                               .set("regen_interval", "10")
                               .set_species("recruits", {"0", "1"}));
  std::vector<std::string> rows = rows_of(outcome);
  EXPECT_EQ(column(rows, 0), (Column{"25.00", "26.00", "27.00", "28.00", "29.00", "30.00", "31.00"}));
  EXPECT_EQ(column(rows, 5),
            (Column{"5.00e+001", "5.10e+001", "5.20e+001", "5.20e+001", "5.20e+001", "5.20e+001", "5.30e+001"}));
  EXPECT_EQ(column(rows, 4),
            (Column{"1.00e+002", "9.90e+001", "9.80e+001", "9.80e+001", "9.80e+001", "9.80e+001", "9.70e+001"}));
}

// Mortality of species 1 (100 stems, age 0 before the step) over one step:
// the rate is 1 - (1 - mort_prob)^age, plus 1 - (1 - stress_prob)^age when
// the increment rate (0 here) is below growth_min, and the loss is rate *
// stems * step.
TEST(ForsuccStems, Mortality) {
  struct Case {
    const char* name;
    const char* mort_prob;
    const char* age_init;
    const char* stress_prob;
    const char* growth_min;
    const char* step;
    const char* stems;  // stems of species 1 after the step
  };
  const Case cases[] = {
      {"intrinsic at age 1: rate 0.01", "0.01", "0", "0", "0", "1", "9.90e+001"},
      // 1 - 0.99^100 = 0.63397: 100 stems lose 63.397
      {"intrinsic at age 100", "0.01", "99", "0", "0", "1", "3.66e+001"},
      {"stress below growth_min: rate 0.5", "0", "0", "0.5", "0.001", "1", "5.00e+001"},
      {"stress and intrinsic add: 0.01 + 0.5", "0.01", "0", "0.5", "0.001", "1", "4.90e+001"},
      {"growth equal to growth_min: no stress", "0", "0", "0.5", "0", "1", "1.00e+002"},
      // Age 3 after a step of 3: rate 1 - 0.5^3 = 0.875, loss 0.875 * 100 * 3
      // = 262.5 stems of 100: held at 0.
      {"losses beyond the stems", "0.5", "0", "0", "0", "3", "0.00e+000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = run_ok(InputFile()
                                 .set_species("mort_prob", {c.mort_prob, "0"})
                                 .set_species("age_init", {c.age_init, "0"})
                                 .set("stress_prob", c.stress_prob)
                                 .set("growth_min", c.growth_min)
                                 .set("time_step", c.step)
                                 .set("end_time", c.step));
    std::vector<std::string> rows = rows_of(outcome);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(column(rows, 4)[1], c.stems);
  }
}

// Stress mortality follows each species' own age, also when another species
// has the same age or a different one: stress_prob 0.5 and both species below
// growth_min, one step of 1. Age 1 after the step: rate 0.5; age 2: 0.75;
// age 4: 0.9375. Species 1 has 100 stems, species 2 50.
TEST(ForsuccStems, StressMortalityFollowsEachSpeciesAge) {
  struct Case {
    const char* name;
    const char* age_1;
    const char* age_2;
    const char* stems_1;
    const char* stems_2;
  };
  const Case cases[] = {
      {"same age", "1", "1", "2.50e+001", "1.25e+001"},
      {"younger first", "0", "1", "5.00e+001", "1.25e+001"},
      {"older first", "3", "0", "6.25e+000", "2.50e+001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = run_ok(InputFile()
                                 .set_species("mort_prob", {"0", "0"})
                                 .set_species("age_init", {c.age_1, c.age_2})
                                 .set("stress_prob", "0.5")
                                 .set("growth_min", "0.001")
                                 .set("time_step", "1")
                                 .set("end_time", "1"));
    std::vector<std::string> rows = rows_of(outcome);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(column(rows, 4)[1], c.stems_1);
    EXPECT_EQ(column(rows, 5)[1], c.stems_2);
  }
}

// A stem number above 1e12 is held at 1e12 (999999995904 in single
// precision): 2e12 recruits for species 2, taken from species 1, which is
// held at 0.
TEST(ForsuccStems, StemCeiling) {
  Outcome outcome = run_ok(InputFile().set_species("recruits", {"0", "2e12"}).set("regen_interval", "0").set("end_time", "1"));
  std::vector<std::string> rows = rows_of(outcome);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(column(rows, 4)[1], "0.00e+000");
  EXPECT_EQ(column(rows, 5)[1], "1.00e+012");
  EXPECT_EQ(column(rows, 6)[1], "1.00e+012");
  // Basal area 314.16 per stem of species 2.
  EXPECT_EQ(column(rows, 2)[1], "3.14e+014");
}

// Statistics over steps, not rows: species 2 starts with 10 stems and gets
// 10 recruits in the first of three steps (events every 10 from time 10), so
// its series is 10, 20, 20, 20: maximum 20, minimum 10, average 20 (the
// initial value has no weight), rms 0. Species 1 goes 100, 90, 90, 90.
TEST(ForsuccStatistics, ConstantAfterTheFirstStep) {
  Outcome outcome = run_ok(InputFile()
                               .set_species("num_init", {"100", "10"})
                               .set_species("recruits", {"0", "10"})
                               .set("start_time", "10")
                               .set("end_time", "13")
                               .set("regen_interval", "10")
                               .set("print_interval", "3"));
  std::vector<std::string> stats = statistics_of(outcome);
  ASSERT_EQ(stats.size(), 5u);
  EXPECT_EQ(column(stats, 0), (Column{"max", "min", "avg", "rms", "end"}));
  EXPECT_EQ(column(stats, 5), (Column{"2.00e+001", "1.00e+001", "2.00e+001", "0.00e+000", "2.00e+001"}));
  EXPECT_EQ(column(stats, 4), (Column{"1.00e+002", "9.00e+001", "9.00e+001", "0.00e+000", "9.00e+001"}));
  EXPECT_EQ(column(stats, 6), (Column{"1.10e+002", "1.10e+002", "1.10e+002", "0.00e+000", "1.10e+002"}));
  // Basal area of species 2: 3141.6, then 6283.2.
  EXPECT_EQ(column(stats, 2), (Column{"6.28e+003", "3.14e+003", "6.28e+003", "0.00e+000", "6.28e+003"}));
}

// Time step 1, species 2 at 1 stem, 1 after the first step and 3 after the
// second (2 recruits in the step starting at time 1): average 2, mean square
// 0 + (3 - 2)^2 with weight 1 of 2 = 0.5, rms sqrt(0.5) = 0.7071 (not the
// standard deviation 1). Its basal area 314.16, 314.16, 942.48: average
// 628.32, rms sqrt(314.16^2 / 2) = 222.14.
TEST(ForsuccStatistics, RunningMeanSquare) {
  Outcome outcome = run_ok(InputFile()
                               .set_species("num_init", {"100", "1"})
                               .set_species("recruits", {"0", "2"})
                               .set("regen_interval", "1")
                               .set("end_time", "2")
                               .set("print_interval", "2"));
  std::vector<std::string> stats = statistics_of(outcome);
  ASSERT_EQ(stats.size(), 5u);
  EXPECT_EQ(column(stats, 5), (Column{"3.00e+000", "1.00e+000", "2.00e+000", "7.07e-001", "3.00e+000"}));
  EXPECT_EQ(column(stats, 2), (Column{"9.42e+002", "3.14e+002", "6.28e+002", "2.22e+002", "9.42e+002"}));
  // Shares are accumulated in absolute mode too and shown in share mode:
  // stems of species 2 are 1/101, 1/101, 3/101.
  outcome = run_ok(InputFile()
                       .set_species("num_init", {"100", "1"})
                       .set_species("recruits", {"0", "2"})
                       .set("regen_interval", "1")
                       .set("end_time", "2")
                       .set("print_interval", "2")
                       .set("rel_output", "1"));
  stats = statistics_of(outcome);
  ASSERT_EQ(stats.size(), 5u);
  // max 3/101 = 0.0297, min 1/101 = 0.0099, avg 2/101 = 0.0198, rms
  // sqrt(0.5) / 101 = 0.0070.
  EXPECT_EQ(column(stats, 5), (Column{"0.0297", "0.0099", "0.0198", "0.0070", "0.0297"}));
}

}  // namespace
