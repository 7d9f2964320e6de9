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
  // The documents go beside the examples, where the examples' notes point.
  for (const char* document : {"share/tarvo/README.md", "share/tarvo/docs/models.md", "share/tarvo/examples/README.md"})
    EXPECT_TRUE(file_there(prefix.path() + "/" + document)) << document;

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

  // The launcher of a sweep's runs is installed beside the other programs
  // of the command, not on the PATH.
  EXPECT_TRUE(file_there(prefix.path() + "/libexec/tarvo/tarvo-launcher"));
  EXPECT_FALSE(file_there(prefix.path() + "/bin/tarvo-launcher"));
  const AppResult sweep = run_program(program, {"sweep", "cerio", "-o", "swept", "--set", "ingest_max[3]=2.5,3.5",
                                                "-j", "2", "--no-keep"},
                                      work.path(), {"TARVO_LIBRARY="});
  EXPECT_EQ(sweep.status, 0) << sweep.err;
  EXPECT_NE(sweep.out.find("Stored 2 runs (0 failed)"), std::string::npos) << sweep.out;

  // The search a calibration loads is installed beside the launcher.
  EXPECT_TRUE(file_there(prefix.path() + "/libexec/tarvo/libtarvo_search.so"));
  work.write("obs.csv", "variable,time,value\ntotal,10,0.5\ntotal,20,1\n");
  const AppResult calibrated =
      run_program(program, {"calibrate", "cerio", ".", "-o", "fitted", "--observations", "obs.csv", "--range",
                            "ingest_max[3]=2:4", "--budget", "8", "--population", "4", "--metric", "rmse", "-j", "2"},
                  work.path(), {"TARVO_LIBRARY="});
  EXPECT_EQ(calibrated.status, 0) << calibrated.err;
  EXPECT_TRUE(file_there(work.file("fitted/best/cerio_inp.txt"))) << calibrated.out;
}

// A plain configuration needs no GoogleTest: without it the tests are left out
// and the library, the command and the installation are configured as usual.
TEST(PlainBuild, ConfiguresWithoutGoogleTest) {
  if (std::system("command -v cmake >/dev/null 2>&1") != 0) GTEST_SKIP() << "cmake is not installed";
  WorkDir build;
  const AppResult configure = run_program(
      "/bin/sh",
      {"-c", "cmake -S '" TARVO_SOURCE_DIR "' -B . -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1"},
      build.path());
  ASSERT_EQ(configure.status, 0) << configure.out;
  const std::string cache = build.read("CMakeCache.txt");
  EXPECT_NE(cache.find("TARVO_BUILD_TESTS:BOOL=OFF"), std::string::npos);
  EXPECT_NE(cache.find("TARVO_BUILD_APP:BOOL=ON"), std::string::npos);

  // Asking for the tests without GoogleTest says what is missing.
  WorkDir asked;
  const AppResult refused = run_program(
      "/bin/sh",
      {"-c", "cmake -S '" TARVO_SOURCE_DIR "' -B . -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DTARVO_BUILD_TESTS=ON 2>&1"},
      asked.path());
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.out.find("The tests need GoogleTest"), std::string::npos) << refused.out;
}

}  // namespace
}  // namespace tarvo::test
