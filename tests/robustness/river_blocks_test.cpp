// The river model's only block is the shared parameter table, and a host may
// leave anything in it: parameters that an input file does not give keep the
// host's value and flow into the run. Whatever the table and the reserved
// zero-filled objects hold, river must end within a time limit, stay inside
// its arrays (the sanitizer build checks that) and return a status; the
// equation and statistics functions must return for any arguments.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "robustness/hostile.h"
#include "tarvo/core.h"
#include "tarvo/river.h"

namespace {

using robustness::bounded_call;
using robustness::describe;
using robustness::hostile_reals;
using tarvo::test::Library;
using tarvo::test::WorkDir;

using robustness::Filling;
using robustness::fillings;
using robustness::spoil;

// The example reach up to its last switch entry (the last entry the file
// must give): every parameter after it keeps the table's value.
std::string example_up_to_the_last_switch() {
  const std::string example = robustness::source_file("examples/river/river_inp.txt");
  std::istringstream lines(example);
  std::vector<std::string> kept;
  std::size_t last_switch = 0;
  for (std::string line; std::getline(lines, line);) {
    kept.push_back(line);
    if (line.find('=') != std::string::npos) last_switch = kept.size();
  }
  std::string out;
  for (std::size_t k = 0; k < last_switch; ++k) out += kept[k] + "\n";
  return out;
}

class RiverHostileParameters : public testing::TestWithParam<Filling> {};

TEST_P(RiverHostileParameters, RunEndsWithAStatus) {
  const Filling filling = GetParam();
  const std::string inputs[] = {robustness::source_file("examples/river/river_inp.txt"),
                                example_up_to_the_last_switch()};
  ASSERT_LT(inputs[1].size(), inputs[0].size());
  for (const std::string& input : inputs) robustness::expect_run_ends_with_status("river", "river_inp.txt", input, filling);
}

INSTANTIATE_TEST_SUITE_P(River, RiverHostileParameters, testing::ValuesIn(fillings()),
                         [](const testing::TestParamInfo<Filling>& info) { return info.param.name; });

// Every exported term with every combination of hostile arguments.
TEST(RiverHostileArguments, EveryTermReturns) {
  WorkDir dir;
  auto run = bounded_call(dir, [] {
    auto& lib = Library::get();
    using F2 = float(float, float);
    using F4 = float(float, float, float, float);
    using F5 = float(float, float, float, float, float);
    volatile float sink = 0;
    for (float a : hostile_reals)
      for (float b : hostile_reals) {
        for (const char* name : {"monod", "temp_mpy", "rad_ext", "EndMax", "EndMin"})
          sink = lib.function<F2>(name)(a, b);
        for (float c : hostile_reals)
          for (float d : hostile_reals) {
            sink = lib.function<F4>("steele")(a, b, c, d);
            sink = lib.function<F4>("EndAvg")(a, b, c, d);
            for (float e : hostile_reals)
              for (const char* name : {"per_year", "triang", "smith", "EndRMS"})
                sink = lib.function<F5>(name)(a, b, c, d, e);
          }
      }
    (void)sink;
    return 0;
  });
  EXPECT_TRUE(run.returned) << describe(run);
}

}  // namespace
