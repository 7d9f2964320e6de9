// Run sets of the cladoceran model whose run count does not fit 32 bits, or
// whose count quotient is not even finite: the counts used to saturate at
// 2147483647 runs. The input is refused before any result file is touched,
// naming the three values, with exit status 2 like every input error.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "robustness/hostile.h"

namespace {

struct Case {
  const char* name;
  const char* end;  // run-set end value, start value, increment (records 2 to 4)
  const char* start;
  const char* increment;
  const char* message;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case cases[] = {
    {"runs_beyond_32_bits", "1e38", "-1e38", "1",
     "tarvo: cerio_inp.txt: the number of runs from end value 1.000000e+038, start value -1.000000e+038 and "
     "increment 1.000000e+000 is not a whole number that fits 32 bits\n"},
    {"negative_runs_beyond_32_bits", "0", "1", "1e-20",
     "tarvo: cerio_inp.txt: the number of runs from end value 0.000000e+000, start value 1.000000e+000 and "
     "increment 1.000000e-020 is not a whole number that fits 32 bits\n"},
    // 3e38 - (-3e38) is infinite in single precision.
    {"quotient_not_finite", "3e38", "-3e38", "1",
     "tarvo: cerio_inp.txt: the number of runs from end value 3.000000e+038, start value -3.000000e+038 and "
     "increment 1.000000e+000 is not a whole number that fits 32 bits\n"},
};

// Record k (from 1) of the example with its value field (columns 18 to 34)
// replaced.
std::string with_field(std::string text, int record, const char* value) {
  std::size_t at = 0;
  for (int k = 1; k < record; ++k) at = text.find('\n', at) + 1;
  char field[18];
  std::snprintf(field, sizeof field, "%17s", value);
  return text.replace(at + 17, 17, field);
}

class CerioCounts : public testing::TestWithParam<Case> {};

TEST_P(CerioCounts, RefusedBeforeAnyResultIsTouched) {
  const Case& c = GetParam();
  std::string input = robustness::source_file("examples/cerio/cerio_inp.txt");
  input = with_field(with_field(with_field(input, 2, c.end), 3, c.start), 4, c.increment);
  tarvo::test::WorkDir dir;
  dir.write("cerio_inp.txt", input);
  dir.write("cerio_out.txt", "earlier results\n");
  const auto run = robustness::bounded_call(dir, [] {
    tarvo::test::Library::get().function<void()>("cerio_")();
    return 0;
  });
  ASSERT_TRUE(run.exited) << robustness::describe(run);
  EXPECT_FALSE(run.returned);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.error_output, c.message);
  EXPECT_EQ(dir.read("cerio_out.txt"), "earlier results\n");
  EXPECT_FALSE(dir.exists("cerio_dex.txt"));
}

INSTANTIATE_TEST_SUITE_P(Cerio, CerioCounts, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
