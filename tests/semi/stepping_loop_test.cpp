// The stepping loop: when rows are written, when the run stops, and how
// simula_ continues a loaded model.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "semi/semi_fixture.h"

namespace {

using semi_test::header;
using semi_test::Landscape;
using tarvo::test::WorkDir;

// One state holding 1.000 that sends nothing anywhere: every row is the time
// followed by 1.000 twice (the state and the total).
Landscape still_landscape(double dt, int nprint, double tsim) {
  Landscape landscape;
  landscape.states = 1;
  landscape.dt = dt;
  landscape.nprint = nprint;
  landscape.tsim = tsim;
  landscape.initial = {1.0};
  return landscape;
}

std::string still_rows(const std::vector<std::string>& times) {
  std::string rows;
  for (const auto& time : times) rows += time + " 1.000 1.000\n";
  return rows;
}

std::string format_time(float t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", t);
  return text;
}

struct RowCase {
  const char* name;
  double dt;
  int nprint;
  double tsim;
  const char* tsim_text;  // end time field as written, when not tsim
  const char* dt_shown;   // "Delta t" value in the header
  const char* tsim_shown;
  std::vector<std::string> times;  // the rows written
  const char* end_time;            // contro_.tnow when the run stopped
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

// Rows are written at time 0 and after every block while the clock has not
// passed the end time by 0.001 or more; the block after the last row is
// computed and not written. Times: block length nprint * dt added up.
const RowCase row_cases[] = {
    // Blocks of 10 x 0.1: rows at 0 .. 5, the run stops at 60 x 0.1 = 6.
    {"TenStepBlocksToFive", 0.1, 10, 5.0, "", " 0.100", " 5.000",
     {" 0.000", " 1.000", " 2.000", " 3.000", " 4.000", " 5.000"}, "6.000"},
    // Blocks of 5 x 0.1: five rows, the last at 2.000; the run stops at 2.5.
    {"FiveStepBlocksToTwo", 0.1, 5, 2.0, "", " 0.100", " 2.000",
     {" 0.000", " 0.500", " 1.000", " 1.500", " 2.000"}, "2.500"},
    // nprint 0 acts as 1: a row after every single step of 0.25.
    {"NprintZeroWritesEveryStep", 0.25, 0, 1.0, "", " 0.250", " 1.000",
     {" 0.000", " 0.250", " 0.500", " 0.750", " 1.000"}, "1.250"},
    {"NegativeNprintActsAsOne", 0.5, -3, 1.0, "", " 0.500", " 1.000", {" 0.000", " 0.500", " 1.000"}, "1.500"},
    // 0.3 steps never land on 1: the row at 0.9 is the last, 1.2 has passed 1.
    {"EndTimeBetweenBlocks", 0.3, 1, 1.0, "", " 0.300", " 1.000", {" 0.000", " 0.300", " 0.600", " 0.900"},
     "1.200"},
    // End time 0.9996: the clock at 1.0 is past it by 0.0004, within 0.001,
    // so the row at 1.0 is still written.
    {"ClockJustPastEndTimeIsWritten", 0.5, 1, 0, "0.9996", " 0.500", " 1.000", {" 0.000", " 0.500", " 1.000"},
     "1.500"},
    // End time 0.9989: the clock at 1.0 is past it by 0.0011.
    {"ClockPastEndTimeByMoreIsNot", 0.5, 1, 0, "0.9989", " 0.500", " 0.999", {" 0.000", " 0.500"}, "1.000"},
};

class RowCount : public testing::TestWithParam<RowCase> {};

TEST_P(RowCount, WritesTheRowsOfTheStopRule) {
  const RowCase& c = GetParam();
  WorkDir dir;
  dir.write("semi_out.txt", "left over from an earlier run\n");  // a run at time 0 starts the file afresh
  Landscape landscape = still_landscape(c.dt, c.nprint, c.tsim);
  landscape.tsim_text = c.tsim_text;
  dir.write("semi_inp.txt", landscape.text());

  semi_test::Probe run = semi_test::probe(dir, [] {
    semi_test::entry<void()>("semi_")();
    return format_time(semi_test::contro().tnow);
  });

  ASSERT_TRUE(run.call.returned) << run.call.error_output;
  EXPECT_EQ(run.call.error_output, "");
  EXPECT_EQ(dir.read("semi_out.txt"), header(1, c.dt_shown, c.tsim_shown, " 1.000", {" 0.000"}) + still_rows(c.times));
  EXPECT_EQ(run.text, c.end_time);
}

INSTANTIATE_TEST_SUITE_P(Semi, RowCount, testing::ValuesIn(row_cases),
                         [](const testing::TestParamInfo<RowCase>& info) { return info.param.name; });

TEST(SemiContinuation, SimulaAppendsOneRowAtTheTimeWhereSemiStopped) {
  WorkDir dir;
  dir.write("semi_inp.txt", still_landscape(0.1, 10, 5.0).text());
  auto run = tarvo::test::call_in(dir, [] {
    semi_test::entry<void()>("semi_")();
    semi_test::entry<void()>("simula_")();
    semi_test::entry<void()>("simula_")();
    return 0;
  });
  ASSERT_TRUE(run.returned) << run.error_output;
  // semi_ stopped at 6 (one block after the row at 5); each simula_ writes
  // the row there and advances one more block.
  EXPECT_EQ(dir.read("semi_out.txt"),
            header(1, " 0.100", " 5.000", " 1.000", {" 0.000"}) +
                still_rows({" 0.000", " 1.000", " 2.000", " 3.000", " 4.000", " 5.000", " 6.000", " 7.000"}));
}

TEST(SemiContinuation, SimulaGoesOnToAnEndTimeRaisedByTheHost) {
  WorkDir dir;
  dir.write("semi_inp.txt", still_landscape(0.1, 10, 5.0).text());
  auto run = tarvo::test::call_in(dir, [] {
    semi_test::entry<void()>("semi_")();
    semi_test::contro().tsim = 8.0f;
    semi_test::entry<void()>("simula_")();
    return 0;
  });
  ASSERT_TRUE(run.returned) << run.error_output;
  EXPECT_EQ(dir.read("semi_out.txt"),
            header(1, " 0.100", " 5.000", " 1.000", {" 0.000"}) +
                still_rows({" 0.000", " 1.000", " 2.000", " 3.000", " 4.000", " 5.000", " 6.000", " 7.000",
                            " 8.000"}));
}

TEST(SemiContinuation, SimulaContinuesFromTheStoredState) {
  // State 1 sends everything to state 2 through one stage with rate 1 per
  // decade: with dt 0.1 a tenth of the pool arrives each step, so state 1
  // holds 0.9^k after k steps. semi_ writes t = 0 and 1 and stops at 2;
  // simula_ writes t = 2: 0.9^20 = 0.1216, and 0.8784 in state 2.
  Landscape landscape;
  landscape.states = 2;
  landscape.dt = 0.1;
  landscape.nprint = 10;
  landscape.tsim = 1.0;
  landscape.initial = {1.0, 0.0};
  landscape.move(1, 2, {1.0, 1, 1.0, 0.0});
  WorkDir dir;
  dir.write("semi_inp.txt", landscape.text());
  auto run = tarvo::test::call_in(dir, [] {
    semi_test::entry<void()>("semi_")();
    semi_test::entry<void()>("simula_")();
    return 0;
  });
  ASSERT_TRUE(run.returned) << run.error_output;
  EXPECT_EQ(dir.read("semi_out.txt"), header(2, " 0.100", " 1.000", " 1.000 0.000", {" 0.000 1.000", " 0.000 0.000"}) +
                                          " 0.000 1.000 0.000 1.000\n"
                                          " 1.000 0.349 0.651 1.000\n"
                                          " 2.000 0.122 0.878 1.000\n");
}

}  // namespace

namespace {

TEST(SemiContinuation, EverySemiCallStartsFromTheInputAgain) {
  // 1 -> 2 through a lag of 1 step and two stages with r = 0.5 (see the
  // flows worked out in transitions_test.cpp). The first run leaves amount
  // in the delay line, the stages and the pool; the second call must start
  // from the input with all of them empty and the result file afresh.
  Landscape landscape;
  landscape.states = 2;
  landscape.dt = 1.0;
  landscape.tsim = 4.0;
  landscape.initial = {1.0, 0.0};
  landscape.move(1, 2, {1.0, 2, 4.0, 1.0});
  WorkDir dir;
  dir.write("semi_inp.txt", landscape.text());
  auto run = tarvo::test::call_in(dir, [] {
    semi_test::entry<void()>("semi_")();
    semi_test::entry<void()>("semi_")();
    return 0;
  });
  ASSERT_TRUE(run.returned) << run.error_output;
  EXPECT_EQ(dir.read("semi_out.txt"), header(2, " 1.000", " 4.000", " 1.000 0.000", {" 0.000 1.000", " 0.000 0.000"}) +
                                          " 0.000 1.000 0.000 1.000\n"
                                          " 1.000 1.000 0.000 1.000\n"
                                          " 2.000 1.000 0.000 1.000\n"
                                          " 3.000 0.750 0.250 1.000\n"
                                          " 4.000 0.500 0.500 1.000\n");
}

}  // namespace
