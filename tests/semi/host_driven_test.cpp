// A host driving the model through its blocks and step functions, including
// a host that leaves nonsense in the blocks: the functions stay inside their
// arrays and every call returns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "semi/semi_fixture.h"

namespace {

using semi_test::contro;
using semi_test::entry;
using semi_test::Landscape;
using semi_test::parame;
using semi_test::states;
using tarvo::test::WorkDir;

void call(const char* name) { entry<void()>(name)(); }

TEST(SemiHost, StepFunctionsRunAModelSetUpInTheBlocks) {
  // The one-stage flow 1 -> 2 with rate 1 per decade, dt 0.1: after one
  // step 0.9 waits in the pool, 0.1 has arrived; after two, 0.81 and 0.19.
  WorkDir dir;
  auto run = tarvo::test::call_in(dir, [] {
    auto& c = contro();
    auto& p = parame();
    auto& s = states();
    c.nstate = 2;
    c.dt = 0.1f;
    c.nprint = 1;
    c.tsim = 0.2f;
    p.prob[0][1] = 1.0f;  // element (2, 1)
    p.nstage[0][1] = 1;
    p.rate[0][1] = 1.0f;
    s.xin[0] = 1.0f;
    call("select_");
    call("initialize_");
    call("simula_");
    return 0;
  });
  ASSERT_TRUE(run.returned) << run.error_output;
  EXPECT_EQ(dir.read("semi_out.txt"),
            semi_test::header(2, " 0.100", " 0.200", " 1.000 0.000", {" 0.000 1.000", " 0.000 0.000"}) +
                " 0.000 1.000 0.000 1.000\n"
                " 0.100 0.900 0.100 1.000\n"
                " 0.200 0.810 0.190 1.000\n");
}

TEST(SemiHost, ReadersWithNoInputOpenReadNothing) {
  WorkDir dir;
  dir.write("semi_inp.txt", "      5\n   0.10      1   1.00\n");
  auto run = semi_test::probe(dir, [] {
    contro().nstate = 3;
    contro().dt = 0.5f;
    states().xin[0] = 7.0f;
    call("readind_");
    call("readparam_");
    return std::to_string(contro().nstate) + " " + std::to_string(contro().dt) + " " +
           std::to_string(states().xin[0]);
  });
  ASSERT_TRUE(run.call.returned) << run.call.error_output;
  EXPECT_EQ(run.text, "3 0.500000 7.000000");
  EXPECT_EQ(run.call.error_output, "");
}

TEST(SemiHost, SimulaWithNoModelLoadedReturnsWithoutWriting) {
  WorkDir dir;
  auto run = tarvo::test::call_entry(dir, "simula_");
  ASSERT_TRUE(run.returned);
  EXPECT_EQ(run.error_output, "");
  EXPECT_FALSE(dir.exists("semi_out.txt"));
}

struct ControlCase {
  const char* name;
  std::function<void(tarvo_semi_contro&)> spoil;
};

void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

const ControlCase unrunnable_controls[] = {
    {"MoreThanTwentyStates", [](tarvo_semi_contro& c) { c.nstate = 21; }},
    {"ZeroTimeStep", [](tarvo_semi_contro& c) { c.dt = 0.0f; }},
    {"NegativeTimeStep", [](tarvo_semi_contro& c) { c.dt = -0.1f; }},
    {"TimeStepNotANumber", [](tarvo_semi_contro& c) { c.dt = std::numeric_limits<float>::quiet_NaN(); }},
    {"StepCounterAtItsLimit", [](tarvo_semi_contro& c) { c.istep = std::numeric_limits<int32_t>::max(); }},
    {"NegativeStepCounter", [](tarvo_semi_contro& c) { c.istep = -5; }},
};

class UnrunnableControl : public testing::TestWithParam<ControlCase> {};

TEST_P(UnrunnableControl, SimulaReturnsAtOnceWithoutWriting) {
  WorkDir dir;
  Landscape landscape;
  landscape.states = 1;
  landscape.initial = {1.0};
  dir.write("semi_inp.txt", landscape.text());
  const auto& spoil = GetParam().spoil;
  auto run = tarvo::test::call_in(dir, [&spoil] {
    call("semi_");
    std::remove("semi_out.txt");
    spoil(contro());
    call("simula_");
    return 0;
  });
  ASSERT_TRUE(run.returned) << run.error_output;
  EXPECT_FALSE(dir.exists("semi_out.txt"));
}

INSTANTIATE_TEST_SUITE_P(Semi, UnrunnableControl, testing::ValuesIn(unrunnable_controls),
                         [](const testing::TestParamInfo<ControlCase>& info) { return info.param.name; });

TEST(SemiHost, ClockThatNoLongerAdvancesStopsTheRun) {
  // At 1e8 a step of 0.1 is far below half the spacing of single-precision
  // values (8): the clock stands still and the end time 2e8 is never reached.
  WorkDir dir;
  Landscape landscape;
  landscape.states = 1;
  landscape.dt = 0.1;
  landscape.initial = {1.0};
  dir.write("semi_inp.txt", landscape.text());
  auto run = tarvo::test::call_in(dir, [] {
    call("semi_");
    contro().tnow = 1.0e8f;
    contro().tsim = 2.0e8f;
    std::remove("semi_out.txt");
    call("simula_");
    return 0;
  });
  ASSERT_TRUE(run.returned) << run.error_output;
  EXPECT_EQ(dir.read("semi_out.txt"), "100000000.000 1.000 1.000\n");
  EXPECT_EQ(run.error_output, "tarvo: semi: the time step 1.000e-001 no longer advances the time 1.000e+008; run stopped\n");
}

TEST(SemiHost, ClockStandingStillPastTheEndTimeStillRunsTheBlock) {
  // One stage from 1 to 2 with rate 1 per decade and dt 0.1 (r = 0.1):
  // semi_ writes rows at 0 and 0.1 and stops at 0.2 with 0.9^2 = 0.81 in
  // state 1. At 3e7, where floats are 2 apart, a step of 0.1 no longer moves
  // the clock, but the end time 0.1 is passed, so each simula_ writes its row
  // and runs its block of one step like any other: 0.81, then 0.9^3 = 0.729.
  WorkDir dir;
  Landscape landscape;
  landscape.states = 2;
  landscape.dt = 0.1;
  landscape.tsim = 0.1;
  landscape.initial = {1.0, 0.0};
  landscape.move(1, 2, {1.0, 1, 1.0, 0.0});
  dir.write("semi_inp.txt", landscape.text());
  auto run = tarvo::test::call_in(dir, [] {
    call("semi_");
    contro().tnow = 3.0e7f;
    call("simula_");
    call("simula_");
    return 0;
  });
  ASSERT_TRUE(run.returned) << run.error_output;
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(dir.read("semi_out.txt"),
            semi_test::header(2, " 0.100", " 0.100", " 1.000 0.000", {" 0.000 1.000", " 0.000 0.000"}) +
                " 0.000 1.000 0.000 1.000\n"
                " 0.100 0.900 0.100 1.000\n"
                "30000000.000 0.810 0.190 1.000\n"
                "30000000.000 0.729 0.271 1.000\n");
}

// A clock that would stand still before the end time, found before the first
// block: an infinite end time, or a step too small for the clock somewhere
// between now and the end. Each used to run millions of steps (writing as many
// rows) before the stall showed.
struct EndlessCase {
  const char* name;
  float dt;
  float tsim;
  const char* error;
};

void PrintTo(const EndlessCase& c, std::ostream* out) { *out << c.name; }

const EndlessCase endless_runs[] = {
    {"InfiniteEndTime", 0.1f, std::numeric_limits<float>::infinity(),
     "tarvo: semi: the time step 1.000e-001 no longer advances the time inf; run stopped\n"},
    // Floats are 2 apart at 3e7, and from about 2.1e6 on (0.25 apart) a step of
    // 0.1 no longer moves the clock: 2e7 steps from 0.
    {"StepTooSmallAtTheEndTime", 0.1f, 3.0e7f,
     "tarvo: semi: the time step 1.000e-001 no longer advances the time 3.000e+007; run stopped\n"},
    // The smallest subnormal moves a clock at 0 but not at 1.
    {"SubnormalStep", 1.0e-45f, 1.0f,
     "tarvo: semi: the time step 1.401e-045 no longer advances the time 1.000e+000; run stopped\n"},
    // With the end time at 0 the clock must still pass 0.001, where floats are
    // about 1.2e-10 apart: a step of 5e-17 moves a clock at 0 but stalls long
    // before 0.001 (after millions of rows).
    {"StepTooSmallForTheLastThousandth", 5.0e-17f, 0.0f,
     "tarvo: semi: the time step 5.000e-017 no longer advances the time 1.000e-003; run stopped\n"},
};

class EndlessRun : public testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessRun, SimulaWritesTheFirstRowAndStops) {
  WorkDir dir;
  Landscape landscape;
  landscape.states = 1;
  landscape.initial = {1.0};
  dir.write("semi_inp.txt", landscape.text());
  const EndlessCase c = GetParam();
  auto run = tarvo::test::call_in(dir, [c] {
    call("semi_");
    contro().tnow = 0.0f;
    contro().dt = c.dt;
    contro().tsim = c.tsim;
    call("simula_");
    return 0;
  });
  ASSERT_TRUE(run.returned) << run.error_output;
  EXPECT_EQ(run.error_output, c.error);
  // The fresh file holds the header and the row at time 0 only.
  const std::string out = dir.read("semi_out.txt");
  EXPECT_EQ(out.substr(out.rfind("total\n") + 6), " 0.000 1.000 1.000\n");
}

INSTANTIATE_TEST_SUITE_P(Semi, EndlessRun, testing::ValuesIn(endless_runs),
                         [](const testing::TestParamInfo<EndlessCase>& info) { return info.param.name; });

// Blocks a host has filled with values no input file could give.
struct SpoiledCase {
  const char* name;
  std::function<void()> spoil;
};

void PrintTo(const SpoiledCase& c, std::ostream* out) { *out << c.name; }

// Every transition of a full landscape, set by `set(d, s)` on 1-based (d, s).
void each_transition(const std::function<void(int, int)>& set) {
  for (int s = 1; s <= 20; ++s)
    for (int d = 1; d <= 20; ++d) set(d, s);
}

void full_landscape() {
  contro().nstate = 20;
  contro().dt = 0.1f;
  contro().nprint = 1;
  contro().tsim = 0.3f;
  each_transition([](int d, int s) {
    parame().prob[s - 1][d - 1] = 0.04f;
    parame().rate[s - 1][d - 1] = 2.0f;
  });
  for (float& x : states().xin) x = 1.0f;
}

const SpoiledCase spoiled_cases[] = {
    {"StageCountsBeyondTheStageArray",
     [] { each_transition([](int d, int s) { parame().nstage[s - 1][d - 1] = 1000 + d * s; }); }},
    {"NegativeStageCounts",
     [] { each_transition([](int d, int s) { parame().nstage[s - 1][d - 1] = std::numeric_limits<int32_t>::min(); }); }},
    {"LagsBeyondTheDelayLine", [] {
       each_transition([](int d, int s) {
         parame().nstage[s - 1][d - 1] = 3;
         parame().nlag[s - 1][d - 1] = 5000 * d;
       });
     }},
    {"NegativeLags", [] {
       each_transition([](int d, int s) {
         parame().nstage[s - 1][d - 1] = 1;
         parame().nlag[s - 1][d - 1] = -7 * s;
       });
     }},
    // More lagged transitions than delay lines: select_ numbers them past 100.
    {"FourHundredLaggedTransitions", [] {
       each_transition([](int d, int s) {
         parame().nstage[s - 1][d - 1] = 2;
         parame().nlag[s - 1][d - 1] = 300;
       });
     }},
    {"StateCountBeyondTheArrays", [] { contro().nstate = 100000; }},
    {"NegativeStateCount", [] { contro().nstate = -100000; }},
};

// Delay line numbers no select_ would give, written after it ran.
void spoil_line_numbers() {
  each_transition([](int d, int s) {
    const int32_t numbers[] = {0, -3, 101, 100000, std::numeric_limits<int32_t>::min()};
    parame().lagno[d - 1][s - 1] = numbers[(d + s) % 5];
    if (parame().nlag[s - 1][d - 1] == 0) parame().nlag[s - 1][d - 1] = 4;
  });
}

class SpoiledBlocks : public testing::TestWithParam<SpoiledCase> {};

TEST_P(SpoiledBlocks, StepFunctionsStayInsideTheirArrays) {
  WorkDir dir;
  const auto& spoil = GetParam().spoil;
  auto run = tarvo::test::call_in(dir, [&spoil] {
    full_landscape();
    spoil();
    call("select_");
    call("initialize_");
    for (int step = 0; step < 3; ++step) call("calcul_");
    call("agrega_");
    spoil_line_numbers();
    call("initialize_");
    for (int step = 0; step < 3; ++step) call("calcul_");
    call("agrega_");
    call("simula_");
    return 0;
  });
  EXPECT_TRUE(run.returned) << "signal " << run.signal << ": " << run.error_output;
}

INSTANTIATE_TEST_SUITE_P(Semi, SpoiledBlocks, testing::ValuesIn(spoiled_cases),
                         [](const testing::TestParamInfo<SpoiledCase>& info) { return info.param.name; });

}  // namespace
