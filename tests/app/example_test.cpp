// `tarvo example`: the bundled inputs land in the directory as they are in
// examples/; inputs already there that are the example's own are left as
// they are (the command may run twice), others are kept unless --force is
// given.
#include <fstream>

#include <gtest/gtest.h>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

class ExampleOfEveryModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ExampleOfEveryModel, WritesTheBundledInputsTwiceAndRefusesToOverwriteEdits) {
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

  // The same files again: nothing to do, and that is no failure.
  const AppResult same = run_tarvo({"example", model.name, "scenario"}, dir.path());
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_NE(same.out.find("scenario/" + model.inputs.front() + " (already there, the same)"), std::string::npos)
      << same.out;

  // An input the user has edited is not replaced, and nothing else is written.
  const std::string edited = target + "/" + model.inputs.back();
  ASSERT_TRUE(std::ofstream(edited) << "edited by hand\n");
  for (std::size_t i = 0; i + 1 < model.inputs.size(); ++i) ::unlink((target + "/" + model.inputs[i]).c_str());
  const AppResult again = run_tarvo({"example", model.name, "scenario"}, dir.path());
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("already holds " + model.inputs.back() + ", which differs from the bundled example; use --force"),
            std::string::npos)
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
  dir.write(model.inputs.front(), "edited by hand\n");
  const AppResult again = run_tarvo({"example", model.name}, dir.path());
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("the current directory already holds"), std::string::npos) << again.err;
}

// At the top of a source checkout the sources stay clean: `example` and
// `run` without a folder work in runs/MODEL and say so, the hint names the
// command as the checkout's script called it, and the folders the command
// makes there ignore their own files.
TEST(CheckoutTop, ExampleAndRunWorkInAFolderOfTheModel) {
  const ModelCase& model = model_cases().front();
  if (!model_built(model) || !example_present(model)) GTEST_SKIP() << model.name << " is not in this build";
  WorkDir dir;
  dir.write("CMakeLists.txt", "project(tarvo)\n");
  dir.make_directory("app");
  dir.write("app/main.cpp", "\n");
  dir.write("tarvo", "#!/bin/sh\n");
  dir.make_directory("examples");

  const AppResult example = run_tarvo({"example", model.name}, dir.path());
  ASSERT_EQ(example.status, 0) << example.err;
  for (const std::string& input : model.inputs) {
    EXPECT_FALSE(dir.exists(input)) << input;
    EXPECT_TRUE(dir.exists("runs/" + std::string(model.name) + "/" + input)) << input;
  }
  const AppResult run = run_tarvo({"run", model.name}, dir.path(), {"TARVO_CALLED_AS=./tarvo"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Running in runs/" + std::string(model.name) + " "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Draw them with: ./tarvo plot runs/" + std::string(model.name) + "\n"), std::string::npos) << run.out;
  for (const std::string& result : model.results) {
    EXPECT_FALSE(dir.exists(result)) << result;
    EXPECT_TRUE(dir.exists("runs/" + std::string(model.name) + "/" + result)) << result;
  }
  EXPECT_FALSE(dir.exists(".tarvo-run"));

  // A folder the command makes right under the top ignores itself; one
  // deeper, or one that was there already, is left as it is.
  const std::string ignore_all = "# Written by the tarvo command: nothing here is a source.\n*\n";
  EXPECT_EQ(dir.read("runs/.gitignore"), ignore_all);
  ASSERT_EQ(run_tarvo({"example", model.name, "trial/a"}, dir.path()).status, 0);
  EXPECT_EQ(dir.read("trial/.gitignore"), ignore_all);
  EXPECT_FALSE(dir.exists("trial/a/.gitignore"));
  dir.make_directory("mine");
  ASSERT_EQ(run_tarvo({"example", model.name, "mine"}, dir.path()).status, 0);
  EXPECT_FALSE(dir.exists("mine/.gitignore"));
}

// Elsewhere a folder the command makes is left without one.
TEST(CheckoutTop, ElsewhereNoFolderIsMarked) {
  const ModelCase& model = model_cases().front();
  if (!example_present(model)) GTEST_SKIP() << "no example of " << model.name << " yet";
  WorkDir dir;
  ASSERT_EQ(run_tarvo({"example", model.name, "trial"}, dir.path()).status, 0);
  EXPECT_FALSE(dir.exists("trial/.gitignore"));
  EXPECT_TRUE(dir.exists("trial/" + model.inputs.front()));
}

INSTANTIATE_TEST_SUITE_P(Models, ExampleOfEveryModel, ::testing::ValuesIn(model_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
