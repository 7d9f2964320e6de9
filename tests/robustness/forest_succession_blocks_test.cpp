// The forest succession model's only block is the shared parameter table, and
// a host may leave anything in it: parameters that an input file does not give
// keep the host's value and flow into the run. Whatever the table and the
// reserved zero-filled objects hold, forsucc must end within a time limit,
// stay inside its arrays (the sanitizer build checks that) and return a status;
// the equation and statistics functions must return for any arguments.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "robustness/hostile.h"
#include "tarvo/core.h"
#include "tarvo/forsucc.h"

namespace {

using robustness::bounded_call;
using robustness::describe;
using robustness::hostile_reals;
using tarvo::test::Library;
using tarvo::test::WorkDir;

using robustness::Filling;
using robustness::fillings;
using robustness::spoil;

// Whether a line is a parameter entry: a label not ended by a colon, then one number.
bool is_parameter_entry(const std::string& line) {
  std::istringstream fields(line);
  std::string label, number, more;
  if (!(fields >> label >> number) || (fields >> more) || label.back() == ':') return false;
  std::size_t used = 0;
  try {
    std::stof(number, &used);
  } catch (const std::exception&) {
    return false;
  }
  return used == number.size();
}

// The example stand with every parameter value replaced by a word that is no
// number: the reader leaves the table's value in place for each of them.
std::string example_without_parameter_values() {
  const std::string example = robustness::source_file("examples/forest_succession/forsucc_inp.txt");
  std::istringstream lines(example);
  std::string out;
  int line_number = 0;
  for (std::string line; std::getline(lines, line);) {
    // The first fourteen entries are the run set, which the file must give.
    if (++line_number > 14 && is_parameter_entry(line)) line = line.substr(0, line.find_first_of(" \t")) + "  -";
    out += line + "\n";
  }
  return out;
}

class ForsuccHostileParameters : public testing::TestWithParam<Filling> {};

TEST_P(ForsuccHostileParameters, RunEndsWithAStatus) {
  const Filling filling = GetParam();
  const std::string inputs[] = {robustness::source_file("examples/forest_succession/forsucc_inp.txt"),
                                example_without_parameter_values()};
  ASSERT_NE(inputs[0], inputs[1]);
  for (const std::string& input : inputs) robustness::expect_run_ends_with_status("forsucc", "forsucc_inp.txt", input, filling);
}

INSTANTIATE_TEST_SUITE_P(Forsucc, ForsuccHostileParameters, testing::ValuesIn(fillings()),
                         [](const testing::TestParamInfo<Filling>& info) { return info.param.name; });

// Every exported term with every combination of hostile arguments.
TEST(ForsuccHostileArguments, EveryTermReturns) {
  WorkDir dir;
  auto run = bounded_call(dir, [] {
    auto& lib = Library::get();
    using F2 = float(float, float);
    using F3 = float(float, float, float);
    using F4 = float(float, float, float, float);
    using F5 = float(float, float, float, float, float);
    volatile float sink = 0;
    for (float a : hostile_reals)
      for (float b : hostile_reals) {
        sink = lib.function<F2>("basal")(a, b);
        sink = lib.function<F2>("end_max")(a, b);
        sink = lib.function<F2>("end_min")(a, b);
        for (float c : hostile_reals) {
          sink = lib.function<F3>("height_dbh")(a, b, c);
          sink = lib.function<F3>("res_temp")(a, b, c);
          sink = lib.function<F3>("dh_deno")(a, b, c);
          for (float d : hostile_reals) {
            sink = lib.function<F4>("res_light")(a, b, c, d);
            sink = lib.function<F4>("end_avg")(a, b, c, d);
            for (float e : hostile_reals) {
              sink = lib.function<F5>("mort_rate")(a, b, c, d, e);
              sink = lib.function<F5>("end_rms")(a, b, c, d, e);
            }
          }
        }
      }
    (void)sink;
    return 0;
  });
  EXPECT_TRUE(run.returned) << describe(run);
}

}  // namespace
