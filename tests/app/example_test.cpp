// `tarvo example`: the bundled inputs land in the directory as they are in
// examples/, and inputs already there are kept unless --force is given.
#include <gtest/gtest.h>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

class ExampleOfEveryModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ExampleOfEveryModel, WritesTheBundledInputsAndRefusesToOverwrite) {
  const ModelCase& model = GetParam();
  if (!example_present(model)) GTEST_SKIP() << "no example of " << model.name << " yet";
  WorkDir dir;
  const std::string target = dir.file("scenario");

  const AppResult first = run_tarvo({"example", model.name, "scenario"}, dir.path());
  ASSERT_EQ(first.status, 0) << first.err;
  for (const std::string& input : model.inputs) {
    SCOPED_TRACE(input);
    EXPECT_EQ(file_text(target + "/" + input), file_text(example_folder(model.folder) + "/" + input));
    EXPECT_NE(first.out.find("scenario/" + input), std::string::npos) << first.out;
  }

  // An input the user has edited is not replaced, and nothing else is written.
  const std::string edited = target + "/" + model.inputs.back();
  ASSERT_TRUE(std::ofstream(edited) << "edited by hand\n");
  for (std::size_t i = 0; i + 1 < model.inputs.size(); ++i) ::unlink((target + "/" + model.inputs[i]).c_str());
  const AppResult again = run_tarvo({"example", model.name, "scenario"}, dir.path());
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("already holds " + model.inputs.back() + "; use --force"), std::string::npos)
      << again.err;
  EXPECT_EQ(file_text(edited), "edited by hand\n");
  for (std::size_t i = 0; i + 1 < model.inputs.size(); ++i)
    EXPECT_FALSE(file_there(target + "/" + model.inputs[i])) << model.inputs[i];

  // --force replaces it; the folder name is accepted as the model's name.
  const AppResult forced = run_tarvo({"example", model.folder, "scenario", "--force"}, dir.path());
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(file_text(edited), file_text(example_folder(model.folder) + "/" + model.inputs.back()));
}

TEST_P(ExampleOfEveryModel, DefaultsToTheCurrentDirectory) {
  const ModelCase& model = GetParam();
  if (!example_present(model)) GTEST_SKIP() << "no example of " << model.name << " yet";
  WorkDir dir;
  const AppResult result = run_tarvo({"example", model.name}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  for (const std::string& input : model.inputs) EXPECT_TRUE(dir.exists(input)) << input;
  const AppResult again = run_tarvo({"example", model.name}, dir.path());
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("the current directory already holds"), std::string::npos) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Models, ExampleOfEveryModel, ::testing::ValuesIn(model_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
