// Reading "semi_inp.txt": the lag lengths and rates derived from it, the
// numbering of the delay lines, and the input it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "semi/semi_fixture.h"

namespace {

using semi_test::Landscape;
using semi_test::Move;
using tarvo::test::WorkDir;

std::string text_of(const char* format, double a, double b = 0, double c = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

struct LagCase {
  const char* name;
  double dt;
  double lag_time;
  int steps;  // nlag of the transition
};

void PrintTo(const LagCase& c, std::ostream* out) { *out << c.name; }

// L = trunc(tlag * m) with m = 1 / dt rounded to the nearest whole number, an
// exact half going down; tlag and dt are the single-precision values read.
const LagCase lag_cases[] = {
    {"TenthDecadeStepGivesTenPerDecade", 0.10, 1.00, 10},  // 1 / 0.1f = 9.99999985
    {"ThreeTenthsGivesThree", 0.30, 1.00, 3},              // 1 / 0.3f = 3.3333333
    {"FifteenHundredthsGivesSeven", 0.15, 1.00, 7},        // 1 / 0.15f = 6.6666664
    {"FifthGivesFive", 0.20, 1.00, 5},                     // 1 / 0.2f = 4.99999988
    {"SevenTenthsAtThreeTenthsStep", 0.30, 0.70, 2},        // 0.7f * 3 = 2.0999999
    {"LagTimeJustBelowSevenStepsTruncates", 0.10, 0.70, 6},  // 0.7f * 10 = 6.99999988
    {"ExactHalfStepGoesDown", 2.00, 5.00, 0},                 // 1 / 2 = 0.5: m = 0
    {"AboveHalfStepGoesUp", 1.90, 5.00, 5},                   // 1 / 1.9f = 0.526: m = 1
    {"HalfStepLagIsNoLag", 0.10, 0.05, 0},                    // 0.05f * 10 = 0.5
    {"LongestDelayLine", 0.10, 30.00, 300},
};

class LagSteps : public testing::TestWithParam<LagCase> {};

TEST_P(LagSteps, TruncatesLagTimeTimesStepsPerDecade) {
  const LagCase& c = GetParam();
  Landscape landscape;
  landscape.states = 2;
  landscape.dt = c.dt;
  landscape.tsim = c.dt;
  landscape.initial = {1.0, 0.0};
  landscape.move(1, 2, {0.5, 1, 1.0, c.lag_time});
  WorkDir dir;
  dir.write("semi_inp.txt", landscape.text());
  auto run = semi_test::probe(dir, [] {
    semi_test::entry<void()>("semi_")();
    return std::to_string(semi_test::parame().nlag[0][1]);  // element (2, 1)
  });
  ASSERT_TRUE(run.call.returned) << run.call.error_output;
  EXPECT_EQ(run.text, std::to_string(c.steps));
}

INSTANTIATE_TEST_SUITE_P(Semi, LagSteps, testing::ValuesIn(lag_cases),
                         [](const testing::TestParamInfo<LagCase>& info) { return info.param.name; });

TEST(SemiInput, DelayLinesAreNumberedByDestinationThenSource) {
  // Lags on 3 -> 1, 1 -> 2, 3 -> 2 and 2 -> 3 (in destination order) get
  // lines 1 to 4, stored at lagno(source, destination). 1 -> 1 has no lag:
  // its element keeps what was there before.
  Landscape landscape;
  landscape.states = 3;
  landscape.dt = 0.5;
  landscape.tsim = 0.5;
  landscape.initial = {1.0, 1.0, 1.0};
  landscape.move(2, 3, {0.1, 1, 1.0, 1.0});
  landscape.move(3, 2, {0.1, 1, 1.0, 1.0});
  landscape.move(1, 2, {0.1, 1, 1.0, 1.0});
  landscape.move(3, 1, {0.1, 1, 1.0, 1.0});
  landscape.move(1, 1, {0.1, 1, 1.0, 0.0});
  WorkDir dir;
  dir.write("semi_inp.txt", landscape.text());
  auto run = semi_test::probe(dir, [] {
    auto& p = semi_test::parame();
    auto lagno = [&p](int s, int d) { return std::to_string(p.lagno[d - 1][s - 1]); };
    p.lagno[0][0] = 77;
    semi_test::entry<void()>("semi_")();
    return lagno(3, 1) + " " + lagno(1, 2) + " " + lagno(3, 2) + " " + lagno(2, 3) + " " + lagno(1, 1);
  });
  ASSERT_TRUE(run.call.returned) << run.call.error_output;
  EXPECT_EQ(run.text, "1 2 3 4 77");
}

TEST(SemiInput, RateIsStagesOverMeanHoldingTime) {
  // 3 stages over 1.5 decades: 2 per decade; 2 over 0.25: 8; a mean of 0
  // gives 0 whatever the stages; no stages give 0.
  Landscape landscape;
  landscape.states = 2;
  landscape.dt = 1.0;
  landscape.initial = {1.0, 1.0};
  landscape.move(1, 2, {0.1, 3, 1.5, 0.0});
  landscape.move(2, 1, {0.1, 2, 0.25, 0.0});
  landscape.move(1, 1, {0.1, 4, 0.0, 0.0});
  landscape.move(2, 2, {0.1, 0, 2.0, 0.0});
  WorkDir dir;
  dir.write("semi_inp.txt", landscape.text());
  auto run = semi_test::probe(dir, [] {
    semi_test::entry<void()>("semi_")();
    auto& rate = semi_test::parame().rate;
    return text_of("%g %g ", rate[0][1], rate[1][0]) + text_of("%g %g", rate[0][0], rate[1][1]);
  });
  ASSERT_TRUE(run.call.returned) << run.call.error_output;
  EXPECT_EQ(run.text, "2 8 0 0");
}

// Input refused before any row is written: one line on standard error naming
// the file, record and column of the field, what is wrong and the field as
// written; exit status 2.
struct RefusedCase {
  const char* name;
  std::function<std::string()> input;
  const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

// Two states with no transitions, changed by `edit`.
std::string two_states(const std::function<void(Landscape&)>& edit) {
  Landscape landscape;
  landscape.states = 2;
  landscape.dt = 0.1;
  landscape.tsim = 1.0;
  landscape.initial = {1.0, 0.0};
  edit(landscape);
  return landscape.text();
}

// Records of two states: 1 count, 2 control, 3 amounts, 4-5 probabilities,
// 6-7 stages, 8-9 holding times, 10-11 lag times; group r is record 3 + r
// and so on, value c at column 7 (c - 1) + 1.
const RefusedCase refused_cases[] = {
    {"MoreThanTwentyStates", [] { return two_states([](Landscape& l) { l.states = 21; }); },
     "semi_inp.txt:1:1: more than 20 states: \"     21\""},
    {"ZeroTimeStep", [] { return two_states([](Landscape& l) { l.dt = 0; }); },
     "semi_inp.txt:2:1: time step is not above 0: \"   0.00\""},
    {"NegativeTimeStep", [] { return two_states([](Landscape& l) { l.dt = -0.1; }); },
     "semi_inp.txt:2:1: time step is not above 0: \"  -0.10\""},
    {"TwelveStages", [] { return two_states([](Landscape& l) { l.move(2, 1, {0.5, 12, 1.0, 0.0}); }); },
     "semi_inp.txt:6:8: more than 11 stages: \"     12\""},
    {"NegativeStages", [] { return two_states([](Landscape& l) { l.move(1, 2, {0.5, -1, 1.0, 0.0}); }); },
     "semi_inp.txt:7:1: number of stages is negative: \"     -1\""},
    {"NegativeLagTime", [] { return two_states([](Landscape& l) { l.move(2, 1, {0.5, 1, 1.0, -0.5}); }); },
     "semi_inp.txt:10:8: lag time is negative: \"  -0.50\""},
    // 30.1f * 10 = 301.0000038: one slot more than a delay line holds.
    {"LagOfThreeHundredOneSteps", [] { return two_states([](Landscape& l) { l.move(1, 2, {0.5, 1, 1.0, 30.1}); }); },
     "semi_inp.txt:11:1: lag longer than 300 steps of the time step: \"  30.10\""},
    // A field shortened by a comma: the next one starts right after it.
    {"ColumnAfterAComma",
     [] {
       std::string text = two_states([](Landscape&) {});
       std::size_t record6 = text.find("      0      0\n      0      0\n");
       return text.replace(record6, 14, "0,     12");
     },
     "semi_inp.txt:6:3: more than 11 stages: \"     12\""},
    // Eleven states, every transition lagged: the 101st in numbering order
    // is 2 -> 10, value 2 of lag group 10, on record 3 + 3 x 11 + 10 = 46.
    {"MoreThanHundredLaggedTransitions",
     [] {
       Landscape l;
       l.states = 11;
       l.dt = 0.1;
       for (int s = 1; s <= 11; ++s)
         for (int d = 1; d <= 11; ++d) l.move(s, d, {0.0, 1, 1.0, 1.0});
       return l.text();
     },
     "semi_inp.txt:46:8: more than 100 transitions with a lag: \"   1.00\""},
    // Seventeen states: stage group 1 takes records 39 and 40 (after 2
    // control records, 2 of amounts and 17 x 2 of probabilities); value 17
    // starts record 40.
    {"StagesOnContinuationRecord",
     [] {
       Landscape l;
       l.states = 17;
       l.dt = 0.1;
       l.move(17, 1, {0.5, 12, 1.0, 0.0});
       return l.text();
     },
     "semi_inp.txt:40:1: more than 11 stages: \"     12\""},
    // Errors of the record reader end the run the same way.
    {"MalformedProbability",
     [] {
       std::string text = two_states([](Landscape&) {});
       return text.replace(text.find("  0.000  0.000\n"), 7, "  1.2.3");
     },
     "semi_inp.txt:4:1: Bad value during floating point read: \"  1.2.3\""},
    {"FileEndsBeforeTheLastGroup",
     [] {
       std::string text = two_states([](Landscape&) {});
       return text.substr(0, text.rfind("   0.00   0.00\n"));
     },
     "semi_inp.txt:11: End of file"},
};

class RefusedInput : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedInput, EndsTheProcessWithStatusTwoBeforeAnyRow) {
  const RefusedCase& c = GetParam();
  WorkDir dir;
  dir.write("semi_inp.txt", c.input());
  auto run = tarvo::test::call_entry(dir, "semi_");
  EXPECT_TRUE(run.exited);
  EXPECT_FALSE(run.returned);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.error_output, std::string("tarvo: ") + c.message + "\n");
  EXPECT_FALSE(dir.exists("semi_out.txt"));
}

INSTANTIATE_TEST_SUITE_P(Semi, RefusedInput, testing::ValuesIn(refused_cases),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(SemiInput, MissingInputIsCreatedEmptyAndMeetsEndOfFile) {
  WorkDir dir;
  auto run = tarvo::test::call_entry(dir, "semi_");
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.error_output, "tarvo: semi_inp.txt:1: End of file\n");
  EXPECT_TRUE(dir.exists("semi_inp.txt"));
  EXPECT_EQ(dir.read("semi_inp.txt"), "");
  EXPECT_FALSE(dir.exists("semi_out.txt"));
}

TEST(SemiInput, AnEarlierResultFileIsLeftAsItWasWhenInputIsRefused) {
  WorkDir dir;
  dir.write("semi_out.txt", "rows of an earlier run\n");
  dir.write("semi_inp.txt", two_states([](Landscape& l) { l.dt = 0; }));
  auto run = tarvo::test::call_entry(dir, "semi_");
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(dir.read("semi_out.txt"), "rows of an earlier run\n");
}

}  // namespace
