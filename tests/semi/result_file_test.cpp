// The layout of "semi_out.txt", and what happens when it cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "semi/semi_fixture.h"

namespace {

using semi_test::header;
using semi_test::Landscape;
using tarvo::test::WorkDir;

struct LayoutCase {
  const char* name;
  Landscape landscape;
  const char* result;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

Landscape transposed_landscape() {
  // Group r of the input lists the probabilities into state r; with no
  // stages nothing completes, so the rows keep the initial amounts.
  Landscape l;
  l.states = 3;
  l.dt = 0.5;
  l.tsim = 0.5;
  l.initial = {2.0, 1.0, 0.5};
  l.move(1, 1, {0.1}).move(2, 1, {0.2}).move(3, 1, {0.3});    // group 1: 0.100 0.200 0.300
  l.move(1, 2, {0.4}).move(2, 2, {0.5}).move(3, 2, {0.6});    // group 2: 0.400 0.500 0.600
  l.move(2, 3, {0.1}).move(3, 3, {0.05});                    // group 3: 0.000 0.100 0.050
  return l;
}

Landscape large_numbers_landscape() {
  // Amounts and times of 10 or more fill all six characters of "%6.3f".
  // dt 5 gives no steps per decade worth a lag (1 / 5 rounds to 0).
  Landscape l;
  l.states = 2;
  l.dt = 5.0;
  l.tsim = 10.0;
  l.initial = {10.0, 12.5};
  return l;
}

Landscape no_states(int n) {
  Landscape l;
  l.states = n;
  l.dt = 1.0;
  l.tsim = 1.0;
  return l;
}

const LayoutCase layout_cases[] = {
    // Line s of the probabilities lists those from state s: the transpose of
    // the input groups.
    {"ProbabilitiesOnePerSourceState", transposed_landscape(),
     "Number of states  3\n"
     "Delta t   0.500\n"
     "Simulation time (decades)   0.500\n"
     "Initial condition  \n"
     " 2.000 1.000 0.500\n"
     "Transition probabilities  \n"
     " 0.100 0.400 0.000\n"
     " 0.200 0.500 0.100\n"
     " 0.300 0.600 0.050\n"
     "Time then states from 1 to 3 and total\n"
     " 0.000 2.000 1.000 0.500 3.500\n"
     " 0.500 2.000 1.000 0.500 3.500\n"},
    {"NumbersOfTenOrMoreTouch", large_numbers_landscape(),
     "Number of states  2\n"
     "Delta t   5.000\n"
     "Simulation time (decades)  10.000\n"
     "Initial condition  \n"
     "10.00012.500\n"
     "Transition probabilities  \n"
     " 0.000 0.000\n"
     " 0.000 0.000\n"
     "Time then states from 1 to 2 and total\n"
     " 0.00010.00012.50022.500\n"
     " 5.00010.00012.50022.500\n"
     "10.00010.00012.50022.500\n"},
    // No states: empty value lines, rows of the time and a total of 0.
    {"NoStates", no_states(0),
     "Number of states  0\n"
     "Delta t   1.000\n"
     "Simulation time (decades)   1.000\n"
     "Initial condition  \n"
     "\n"
     "Transition probabilities  \n"
     "Time then states from 1 to 0 and total\n"
     " 0.000 0.000\n"
     " 1.000 0.000\n"},
    {"NegativeStateCount", no_states(-2),
     "Number of states  -2\n"
     "Delta t   1.000\n"
     "Simulation time (decades)   1.000\n"
     "Initial condition  \n"
     "\n"
     "Transition probabilities  \n"
     "Time then states from 1 to -2 and total\n"
     " 0.000 0.000\n"
     " 1.000 0.000\n"},
};

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, MatchesTheResultFileByteForByte) {
  const LayoutCase& c = GetParam();
  WorkDir dir;
  auto run = semi_test::run_semi(dir, c.landscape);
  ASSERT_TRUE(run.returned) << run.error_output;
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(dir.read("semi_out.txt"), c.result);
}

INSTANTIATE_TEST_SUITE_P(Semi, Layout, testing::ValuesIn(layout_cases),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

using Print = void(int32_t*, float*, float*, float*, float*, float*, float*);

TEST(SemiResultFile, SemiprintStartsAFileAtTimeZeroAndAppendsAfterwards) {
  WorkDir dir;
  dir.write("semi_out.txt", "an earlier file\n");
  auto run = tarvo::test::call_in(dir, [] {
    int32_t n = 2;
    float dt = 0.5f, tsim = 2.0f, tnow = 0.0f;
    float xin[2] = {3.0f, 4.0f};
    float xtot[2] = {3.0f, 4.0f};
    float prob[20 * 20] = {};
    prob[0 * 20 + 1] = 0.25f;  // element (2, 1): from 1 to 2, printed on line 1
    auto print = semi_test::entry<Print>("semiprint_");
    print(&n, &dt, &tsim, xin, prob, &tnow, xtot);
    tnow = 0.5f;
    xtot[0] = 2.25f;
    xtot[1] = 4.75f;
    print(&n, &dt, &tsim, xin, prob, &tnow, xtot);
    return 0;
  });
  ASSERT_TRUE(run.returned) << run.error_output;
  EXPECT_EQ(dir.read("semi_out.txt"), header(2, " 0.500", " 2.000", " 3.000 4.000", {" 0.000 0.250", " 0.000 0.000"}) +
                                          " 0.000 3.000 4.000 7.000\n"
                                          " 0.500 2.250 4.750 7.000\n");
}

TEST(SemiResultFile, SemiprintRefusesMoreStatesThanARowHolds) {
  WorkDir dir;
  auto run = tarvo::test::call_in(dir, [] {
    int32_t n = 21;
    float dt = 1.0f, tsim = 1.0f, tnow = 0.0f;
    float values[21] = {};
    float prob[20 * 20] = {};
    semi_test::entry<Print>("semiprint_")(&n, &dt, &tsim, values, prob, &tnow, values);
    return 0;
  });
  ASSERT_TRUE(run.exited);
  EXPECT_FALSE(run.returned);  // lost results end the process like an input error
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.error_output, "tarvo: semi_out.txt: 21 states are more than the 20 a row can hold; nothing written\n");
  EXPECT_FALSE(dir.exists("semi_out.txt"));
}

Landscape still_landscape() {
  Landscape l;
  l.states = 1;
  l.dt = 0.1;
  l.nprint = 10;
  l.tsim = 5.0;
  l.initial = {1.0};
  return l;
}

TEST(SemiResultFile, UnopenableResultFileStopsTheRunWithOneErrorLine) {
  WorkDir dir;
  std::filesystem::create_directory(dir.file("semi_out.txt"));
  auto run = semi_test::run_semi(dir, still_landscape());
  ASSERT_TRUE(run.exited);
  EXPECT_FALSE(run.returned);  // lost results end the process like an input error
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.error_output.rfind("tarvo: semi_out.txt: cannot open for writing: ", 0), 0u) << run.error_output;
  EXPECT_EQ(run.error_output.find('\n'), run.error_output.size() - 1) << run.error_output;
}

TEST(SemiResultFile, ResultFileThatCannotBeAppendedToStopsSimula) {
  WorkDir dir;
  dir.write("semi_inp.txt", still_landscape().text());
  auto run = tarvo::test::call_in(dir, [] {
    semi_test::entry<void()>("semi_")();
    std::filesystem::remove("semi_out.txt");
    std::filesystem::create_directory("semi_out.txt");
    semi_test::entry<void()>("simula_")();
    return 0;
  });
  ASSERT_TRUE(run.exited);
  EXPECT_FALSE(run.returned);  // lost results end the process like an input error
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.error_output.rfind("tarvo: semi_out.txt: cannot open for writing: ", 0), 0u) << run.error_output;
  EXPECT_EQ(run.error_output.find('\n'), run.error_output.size() - 1) << run.error_output;
}

TEST(SemiResultFile, FailedWriteStopsTheRunWithOneErrorLine) {
  // A device that is always full: the open succeeds, the write fails.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  WorkDir dir;
  std::filesystem::create_symlink("/dev/full", dir.file("semi_out.txt"));
  auto run = semi_test::run_semi(dir, still_landscape());
  ASSERT_TRUE(run.exited);
  EXPECT_FALSE(run.returned);  // lost results end the process like an input error
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.error_output.rfind("tarvo: semi_out.txt: write failed: ", 0), 0u) << run.error_output;
  EXPECT_EQ(run.error_output.find('\n'), run.error_output.size() - 1) << run.error_output;
}

}  // namespace
