// Work without bound is not started blindly: inputs the checks accept can
// ask for tens of gigabytes of results (two million runs, a time step of
// 1e-7) or minutes of computing (a cladoceran print interval of 10^9).
// `tarvo run` estimates both before it starts and refuses above a bound,
// naming the estimate and the option that allows it; `tarvo check` warns.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_runner.h"
#include "app/host/catalogue.h"
#include "app/host/work_estimate.h"

namespace tarvo::test {
namespace {

struct SizeCase {
  const char* text;
  std::optional<double> bytes;
};

TEST(WorkBounds, SizesAreReadWithTheirUnits) {
  const SizeCase cases[] = {
      {"123456", 123456},   {"500M", 5e8},   {"2G", 2e9},     {"1.5GB", 1.5e9},         {"10k", 1e4},
      {"20 g", 2e10},       {"1T", 1e12},    {"1GiB", 1073741824.0}, {"4KiB", 4096}, {"abc", std::nullopt},
      {"-1G", std::nullopt}, {"5X", std::nullopt}, {"", std::nullopt}, {"inf", std::nullopt},
  };
  for (const SizeCase& c : cases) EXPECT_EQ(app::parse_size(c.text), c.bytes) << c.text;
  EXPECT_EQ(app::parse_count("5e9"), 5e9);
  EXPECT_EQ(app::parse_count("12 steps"), std::nullopt);
}

// The estimate of every model's bundled example lies near the bytes its
// result files then hold: within a fifth either way.
TEST(WorkBounds, TheEstimateOfEachExampleIsNearWhatItWrites) {
  for (const ModelCase& model : model_cases()) {
    if (!model_built(model)) continue;
    SCOPED_TRACE(model.name);
    WorkDir dir;
    for (const std::string& input : model.inputs)
      dir.write(input, file_text(example_folder(model.folder) + "/" + input));
    const auto estimate = app::estimate_work(*app::find_model(model.name), dir.path());
    ASSERT_TRUE(estimate.has_value());
    const AppResult run = run_tarvo({"run", model.name, "."}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    double written = 0;
    for (const std::string& result : model.results) written += static_cast<double>(dir.read(result).size());
    EXPECT_GT(estimate->result_bytes, 0.8 * written) << estimate->output_basis;
    EXPECT_LT(estimate->result_bytes, 1.2 * written) << estimate->output_basis;
    EXPECT_GT(estimate->steps, 0);
  }
}

// A sweep or an analysis bounds the work of all its runs together: a plan
// of many points of a small run lies above the bound that one lies below.
TEST(WorkBounds, TheRunsOfAPlanAreBoundedTogether) {
  app::WorkEstimate one;
  one.result_bytes = 2e6;
  one.steps = 1e4;
  one.output_basis = "3 runs × 366 rows × 132 bytes";
  one.steps_basis = "3 runs × 1461 steps";
  EXPECT_EQ(app::work_refusal(one, {}), "");
  EXPECT_EQ(app::work_refusal(app::repeated(one, 1000), {}),
            "the run would write about 2 GB of results (1000 planned runs of 3 runs × 366 rows × 132 bytes), more "
            "than the bound of 1 GB; --max-output 2G allows it");
}

struct BoundCase {
  const char* name;
  const char* model;
  const char* folder;
  const char* input;
  const char* example_text;  // replaced in the example's input ...
  const char* text;          // ... by this
  std::vector<std::string> options;
  int status;                // of `tarvo run`
  const char* says;          // part of its message ("" when it runs)
};

const BoundCase bound_cases[] = {
    {"two_million_runs", "river", "river", "river_inp.txt", "increment             10000",
     "increment             0.01", {}, 2,
     "the run would write about 98.2 GB of results (2000001 runs × 366 rows × 132 bytes), more than the bound of "
     "1 GB; --max-output 99G allows it"},
    {"tiny_time_step", "river", "river", "river_inp.txt", "time_step_day         0.25",
     "time_step_day         1e-7", {}, 2,
     // 365 days in steps of 1e-7 as single precision holds it, a row every 4.
     "the run would write about 361 GB of results (3 runs × 912499991 rows × 132 bytes), more than the bound of "
     "1 GB; --max-output 370G allows it; and the run would compute about 10949999880 model steps"},
    {"huge_print_interval", "cerio", "cerio", "cerio_inp.txt", "Print_steps                     20",
     "Print_steps             1000000000", {}, 2,
     "the run would compute about 2000000000 model steps (2 runs × 1000000000 steps), more than the bound of "
     "1000000000; --max-steps 2000000000 allows it"},
    {"example_above_a_small_bound", "river", "river", "river_inp.txt", "", "", {"--max-output", "1k"}, 2,
     "--max-output 150k allows it"},
    {"example_within_the_bound_it_was_told", "river", "river", "river_inp.txt", "", "",
     {"--max-output=150k", "--max-steps", "4383"}, 0, ""},
    {"bound_that_is_no_size", "river", "river", "river_inp.txt", "", "", {"--max-output", "lots"}, 64,
     "--max-output takes a size such as 500M or 20G, not \"lots\""},
};

void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.name; }

class RunBounds : public testing::TestWithParam<BoundCase> {};

TEST_P(RunBounds, RefuseAboveTheBoundWithTheEstimateAndTheOption) {
  const BoundCase& c = GetParam();
  const ModelCase* model = model_case_named(c.model);
  ASSERT_NE(model, nullptr);
  if (!model_built(*model)) GTEST_SKIP() << c.model << " is not in this build";
  WorkDir dir;
  for (const std::string& input : model->inputs) dir.write(input, file_text(example_folder(c.folder) + "/" + input));
  if (*c.example_text != '\0') {
    std::string text = dir.read(c.input);
    const auto at = text.find(c.example_text);
    ASSERT_NE(at, std::string::npos);
    dir.write(c.input, text.replace(at, std::string(c.example_text).size(), c.text));
  }
  std::vector<std::string> args = {"run", c.model, "."};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const AppResult run = run_tarvo(args, dir.path());
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  if (c.status != 0) {
    for (const std::string& result : model->results) EXPECT_FALSE(dir.exists(result)) << result;
    if (*c.example_text != '\0') {
      // check finds nothing wrong with the input, and warns of the work.
      const AppResult check = run_tarvo({"check", c.model, "."}, dir.path());
      EXPECT_EQ(check.status, 0) << check.err;
      EXPECT_NE(check.err.find("tarvo: warning: the run would "), std::string::npos) << check.err;
      EXPECT_NE(check.err.find(" allows it"), std::string::npos) << check.err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, RunBounds, testing::ValuesIn(bound_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The commands that run a model many times hold each run to the same
// bounds before anything starts: a river base of a time step of 1e-7 is
// refused by a sweep, a sensitivity study and a calibration alike, with the
// estimate and the option, and leaves no store; the option lets it through
// the bound (a bad value of it is a usage error).
TEST(ExperimentBounds, EachRunOfTheBaseInputsIsHeldToTheBounds) {
  const ModelCase* model = model_case_named("river");
  ASSERT_NE(model, nullptr);
  if (!model_built(*model)) GTEST_SKIP() << "river is not in this build";
  struct Case {
    const char* name;
    std::vector<std::string> command;
  };
  const Case cases[] = {
      {"sweep", {"sweep", "river", "base", "-o", "out", "--set", "depth=1,2"}},
      {"sensitivity",
       {"sensitivity", "river", "base", "-o", "out", "--method", "sobol", "--n", "8", "--range", "depth=1:2",
        "--outputs", "chlorophyll"}},
      {"calibrate",
       {"calibrate", "river", "base", "-o", "out", "--observations", "obs.csv", "--range", "depth=1:2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    std::string text = file_text(example_folder("river") + "/river_inp.txt");
    const std::string step = "time_step_day         0.25";
    const auto at = text.find(step);
    ASSERT_NE(at, std::string::npos);
    std::filesystem::create_directories(dir.file("base"));
    dir.write("base/river_inp.txt", text.replace(at, step.size(), "time_step_day         1e-7"));
    dir.write("obs.csv", "variable,time,value\nchlorophyll,5,1\n");
    const AppResult refused = run_tarvo(c.command, dir.path());
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("each run of the base inputs in base: the run would write about 361 GB"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--max-steps 11000000000 allows it"), std::string::npos) << refused.err;
    EXPECT_FALSE(dir.exists("out/results.sqlite"));
    std::vector<std::string> unbounded = c.command;
    unbounded.insert(unbounded.end(), {"--max-output", "lots"});
    EXPECT_EQ(run_tarvo(unbounded, dir.path()).status, 64);
  }
}

}  // namespace
}  // namespace tarvo::test
