// After `cmake --install`, the installed command finds the installed library
// and the installed examples by itself, with no build or source tree needed.
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

TEST(InstalledCommand, FindsItsLibraryAndItsExamples) {
  if (std::system("command -v cmake >/dev/null 2>&1") != 0) GTEST_SKIP() << "cmake is not installed";
  const ModelCase& cerio = model_cases()[3];
  if (!model_built(cerio) || !example_present(cerio)) GTEST_SKIP() << "the cladoceran model has not landed";
  const std::string library = TARVO_LIBRARY_PATH;
  const std::string build = library.substr(0, library.rfind('/'));
  WorkDir prefix;
  const AppResult install =
      run_program("/bin/sh", {"-c", "cmake --install '" + build + "' --prefix '" + prefix.path() + "' >/dev/null"}, "/");
  ASSERT_EQ(install.status, 0) << install.err;
  const std::string program = prefix.path() + "/bin/tarvo";
  ASSERT_TRUE(file_there(program));

  WorkDir work;
  const AppResult models = run_program(program, {"models"}, work.path(), {"TARVO_LIBRARY="});
  ASSERT_EQ(models.status, 0) << models.err;
  EXPECT_NE(models.out.find("Library: " + prefix.path() + "/"), std::string::npos) << models.out;

  const AppResult example = run_program(program, {"example", "cerio"}, work.path(), {"TARVO_LIBRARY="});
  ASSERT_EQ(example.status, 0) << example.err;
  EXPECT_NE(example.out.find("(from " + prefix.path() + "/share/tarvo/examples/cerio)"), std::string::npos)
      << example.out;
  const AppResult run = run_program(program, {"run", "cerio"}, work.path(), {"TARVO_LIBRARY="});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Cladocera_Stage_Structure"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::test
