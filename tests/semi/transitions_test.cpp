// How amount moves through pools, delay lines and stages, checked on small
// landscapes whose rows can be worked out by hand, and on a larger one whose
// total must not change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>

#include "semi/semi_fixture.h"

namespace {

using semi_test::Landscape;
using semi_test::Move;
using tarvo::test::WorkDir;

// The rows of a result file: everything after the header's last line.
std::string rows_of(const std::string& result) {
  const std::string last_header_line = " and total\n";
  std::size_t at = result.find(last_header_line);
  return at == std::string::npos ? std::string() : result.substr(at + last_header_line.size());
}

Landscape two_states(double dt, int nprint, double tsim, Move one_to_two) {
  Landscape landscape;
  landscape.states = 2;
  landscape.dt = dt;
  landscape.nprint = nprint;
  landscape.tsim = tsim;
  landscape.initial = {1.0, 0.0};
  landscape.move(1, 2, one_to_two);
  return landscape;
}

struct FlowCase {
  const char* name;
  Landscape landscape;
  const char* rows;
};

void PrintTo(const FlowCase& c, std::ostream* out) { *out << c.name; }

// All of state 1 leaves in the first step; r = rate * dt = nstage / tmean * dt
// is the fraction of a stage that moves on per step.
const FlowCase flow_cases[] = {
    // One stage, no lag, r = 1 / 1 * 0.1: the pool takes 1, a tenth of it
    // arrives in state 2 within the same step; the pool then loses a tenth a
    // step (0.9, 0.81).
    {"OneStageArrivesWithinTheStep", two_states(0.1, 1, 0.2, {1.0, 1, 1.0, 0.0}),
     " 0.000 1.000 0.000 1.000\n"
     " 0.100 0.900 0.100 1.000\n"
     " 0.200 0.810 0.190 1.000\n"},
    // Lag 2 steps (tlag 2, dt 1), one stage with r = 1: step 1 puts the pool
    // into slot 1, step 2 moves it to slot 2, step 3 releases all of it.
    {"LagOfTwoStepsDelaysArrival", two_states(1.0, 1, 3.0, {1.0, 1, 1.0, 2.0}),
     " 0.000 1.000 0.000 1.000\n"
     " 1.000 1.000 0.000 1.000\n"
     " 2.000 1.000 0.000 1.000\n"
     " 3.000 0.000 1.000 1.000\n"},
    // Lag 1 step, two stages with r = 2 / 4 * 1 = 0.5. Slot 1 (stage 1)
    // after steps 1..4: 1, 0.5, 0.25, 0.125; stage 2 takes half of what
    // slot 1 held before the step: 0, 0.5, 0.5, 0.375, and releases half of
    // its own content: arrivals 0, 0, 0.25, 0.25.
    {"LagThenTwoStages", two_states(1.0, 1, 4.0, {1.0, 2, 4.0, 1.0}),
     " 0.000 1.000 0.000 1.000\n"
     " 1.000 1.000 0.000 1.000\n"
     " 2.000 1.000 0.000 1.000\n"
     " 3.000 0.750 0.250 1.000\n"
     " 4.000 0.500 0.500 1.000\n"},
    // Three stages, no lag, r = 3 / 6 * 1 = 0.5. Pool, stage 2 and stage 3
    // after steps 1..3: (0.5, 0.5, 0), (0.25, 0.5, 0.25), (0.125, 0.375,
    // 0.375); stage 3 releases half of what it held: 0.125 at step 3.
    {"ThreeStagesPassOnInTurn", two_states(1.0, 1, 3.0, {1.0, 3, 6.0, 0.0}),
     " 0.000 1.000 0.000 1.000\n"
     " 1.000 1.000 0.000 1.000\n"
     " 2.000 1.000 0.000 1.000\n"
     " 3.000 0.875 0.125 1.000\n"},
    // Blocks of 3 steps of the one-stage flow: 0.9^3 = 0.729, 0.9^6 = 0.531441.
    {"RowsAfterBlocks", two_states(0.1, 3, 0.6, {1.0, 1, 1.0, 0.0}),
     " 0.000 1.000 0.000 1.000\n"
     " 0.300 0.729 0.271 1.000\n"
     " 0.600 0.531 0.469 1.000\n"},
};

class Flow : public testing::TestWithParam<FlowCase> {};

TEST_P(Flow, MovesAmountAsWorkedOutByHand) {
  const FlowCase& c = GetParam();
  WorkDir dir;
  auto run = semi_test::run_semi(dir, c.landscape);
  ASSERT_TRUE(run.returned) << run.error_output;
  EXPECT_EQ(rows_of(dir.read("semi_out.txt")), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Semi, Flow, testing::ValuesIn(flow_cases),
                         [](const testing::TestParamInfo<FlowCase>& info) { return info.param.name; });

TEST(SemiTransitions, WhatNeverCompletesStaysCountedInItsSource) {
  // 1 -> 2 with mean holding time 0 (rate 0); 3 -> 2 half a step with no
  // stages; 4 -> 2 through a lag of 2 steps into no stages. Nothing ever
  // reaches state 2, and every source keeps its amount in its totals.
  Landscape landscape;
  landscape.states = 4;
  landscape.dt = 1.0;
  landscape.tsim = 4.0;
  landscape.initial = {1.0, 0.0, 2.0, 0.5};
  landscape.move(1, 2, {1.0, 1, 0.0, 0.0});
  landscape.move(3, 2, {0.5, 0, 1.0, 0.0});
  landscape.move(4, 2, {1.0, 0, 1.0, 2.0});
  WorkDir dir;
  auto run = semi_test::run_semi(dir, landscape);
  ASSERT_TRUE(run.returned) << run.error_output;
  std::string expected;
  for (const char* time : {" 0.000", " 1.000", " 2.000", " 3.000", " 4.000"})
    expected += std::string(time) + " 1.000 0.000 2.000 0.500 3.500\n";
  EXPECT_EQ(rows_of(dir.read("semi_out.txt")), expected);
}

TEST(SemiTransitions, SeventeenStatesContinueOntoSecondRecords) {
  // States 1 .. 17 hold 1 .. 17. The only completing transition is 17 -> 1,
  // whose probability, stages, holding time and lag all stand on the second
  // record of their groups: one stage with r = 1, a lag of 2 steps, so 17
  // arrives in state 1 at step 3. 1 -> 17 (first record of group 17) has no
  // stages and never completes.
  Landscape landscape;
  landscape.states = 17;
  landscape.dt = 1.0;
  landscape.tsim = 3.0;
  for (int i = 1; i <= 17; ++i) landscape.initial.push_back(i);
  landscape.move(17, 1, {1.0, 1, 1.0, 2.0});
  landscape.move(1, 17, {0.25, 0, 0.0, 0.0});
  WorkDir dir;
  dir.write("semi_inp.txt", landscape.text() + "records after the last group are not read\n");
  auto run = tarvo::test::call_entry(dir, "semi_");
  ASSERT_TRUE(run.returned) << run.error_output;

  const std::string start_amounts =
      " 1.000 2.000 3.000 4.000 5.000 6.000 7.000 8.000 9.00010.00011.00012.00013.00014.00015.00016.00017.000";
  const std::string zeros16 = " 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000";
  // Line s lists the probabilities from state s: 1 -> 17 ends line 1,
  // 17 -> 1 starts line 17.
  std::vector<std::string> probability_lines(17, zeros16 + " 0.000");
  probability_lines[0] = zeros16 + " 0.250";
  probability_lines[16] = " 1.000" + zeros16;
  // Totals: 1 + .. + 17 = 153; at step 3 state 1 holds 1 + 17 = 18.
  const std::string arrived =
      " 3.00018.000 2.000 3.000 4.000 5.000 6.000 7.000 8.000 9.00010.00011.00012.00013.00014.00015.00016.000 0.000153.000\n";
  EXPECT_EQ(dir.read("semi_out.txt"), semi_test::header(17, " 1.000", " 3.000", start_amounts, probability_lines) +
                                          " 0.000" + start_amounts + "153.000\n" + " 1.000" + start_amounts +
                                          "153.000\n" + " 2.000" + start_amounts + "153.000\n" + arrived);
}

TEST(SemiTransitions, TotalStaysTheInitialSumWhateverTheHoldingTimes) {
  // Five cover types holding 10 together, with stage counts 0 to 11, lags up
  // to the longest delay line (tlag 30 with dt 0.1: 300 steps) and
  // probabilities that leave part of each state at home. What is in transit
  // counts in its source, so every printed total is 10.000.
  Landscape landscape;
  landscape.states = 5;
  landscape.dt = 0.1;
  landscape.nprint = 7;
  landscape.tsim = 40.0;
  landscape.initial = {4.0, 3.0, 2.0, 0.5, 0.5};
  landscape.move(1, 2, {0.30, 1, 0.5, 0.0});
  landscape.move(1, 3, {0.20, 11, 2.0, 0.35});
  landscape.move(1, 1, {0.10, 2, 0.3, 0.0});
  landscape.move(2, 3, {0.25, 4, 1.5, 30.0});
  landscape.move(2, 5, {0.05, 0, 1.0, 1.0});
  landscape.move(3, 4, {0.40, 3, 0.8, 0.2});
  landscape.move(3, 1, {0.10, 1, 0.0, 0.0});
  landscape.move(4, 5, {0.50, 6, 1.2, 0.55});
  landscape.move(4, 1, {0.20, 1, 0.1, 0.1});
  landscape.move(5, 1, {0.60, 2, 4.0, 12.5});
  landscape.move(5, 2, {0.30, 1, 0.2, 0.0});
  WorkDir dir;
  auto run = semi_test::run_semi(dir, landscape);
  ASSERT_TRUE(run.returned) << run.error_output;

  std::istringstream rows(rows_of(dir.read("semi_out.txt")));
  std::string row;
  int count = 0;
  while (std::getline(rows, row)) {
    ++count;
    ASSERT_EQ(row.size(), 6u * 7) << row;
    EXPECT_EQ(row.substr(36), "10.000") << row;
  }
  // Blocks of 0.7 from 0 while the clock has not passed 40: rows at 0 .. 39.9.
  EXPECT_EQ(count, 58);
}

}  // namespace
