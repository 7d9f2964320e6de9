// The host examples of examples/hosts: a C program linked with the library
// and a Python program that loads it with ctypes. Both run here as a user
// would run them, in a directory of their own.
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

std::string app_directory() {
  const std::string app = TARVO_APP_PATH;
  return app.substr(0, app.rfind('/'));
}

// In a sanitizer build the library needs the sanitizer runtimes, which a
// Python interpreter does not load by itself: preload the ones this test
// program runs with. Python's own allocations are not checked for leaks.
std::vector<std::string> environment_for_python() {
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer's runtime must come first.
  std::string asan;
  std::string ubsan;
  for (const std::string& line : lines_of(file_text("/proc/self/maps"))) {
    const auto path = line.find('/');
    if (path == std::string::npos) continue;
    const std::string library = line.substr(path);
    if (library.find("/libasan.so") != std::string::npos) asan = library;
    if (library.find("/libubsan.so") != std::string::npos) ubsan = library;
  }
  return {"LD_PRELOAD=" + asan + (ubsan.empty() ? "" : ":" + ubsan), "ASAN_OPTIONS=detect_leaks=0"};
#else
  return {};
#endif
}

TEST(HostExamples, CProgramGoesOnAfterARefusedInput) {
  const std::string program = app_directory() + "/keep_going";
  if (!file_there(program)) GTEST_SKIP() << "the landscape model is not in this build";
  WorkDir dir;
  const AppResult result = run_program(program, {dir.path()}, "/");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto lines = lines_of(result.out);
  ASSERT_EQ(lines.size(), 2u) << result.out;
  EXPECT_EQ(lines[0], "run 1: input refused: tarvo: semi_inp.txt:2:1: Bad value during floating point read: \"   O.10\"");
  // The same landscape as run_semi's, corrected: it stops at 3 decades.
  EXPECT_EQ(lines[1], "run 2: done; 2 states, stopped at 3.000 decades");
  // The library reported the refusal on standard error as well.
  EXPECT_EQ(result.err, lines[0].substr(std::string("run 1: input refused: ").size()) + "\n");
  EXPECT_TRUE(dir.exists("semi_out.txt"));
}

TEST(HostExamples, CProgramRunsTheLandscapeModelAndReadsItsBlocks) {
  const std::string program = app_directory() + "/run_semi";
  if (!file_there(program)) GTEST_SKIP() << "the landscape model is not in this build";
  WorkDir dir;
  const AppResult result = run_program(program, {}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Two states, time step 0.1 decade, 10 steps per row, end time 2: rows at
  // 0, 1 and 2 decades, then one more block, so the model stops at 3.
  const auto lines = lines_of(result.out);
  ASSERT_EQ(lines.size(), 5u) << result.out;
  EXPECT_EQ(lines[0], "states: 2, time step: 0.100 decades, stopped at: 3.000 decades");
  EXPECT_TRUE(matches(lines[1], "state 1: #.@@@")) << lines[1];
  EXPECT_TRUE(matches(lines[2], "state 2: #.@@@")) << lines[2];
  // The 100 ha of the input stay 100 ha, in the block and in the file.
  EXPECT_EQ(lines[3], "total: 100.000");
  const auto row = fixed_numbers(lines[4], 3);
  ASSERT_EQ(row.size(), 4u) << lines[4];
  EXPECT_EQ(row[0], "2.000");
  EXPECT_EQ(row[3], "100.000");
  EXPECT_EQ("last row of semi_out.txt: " + lines_of(dir.read("semi_out.txt")).back(), lines[4]);
}

TEST(HostExamples, PythonProgramRunsTheRiverModelThroughCtypes) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const ModelCase river = model_cases()[2];
  if (!model_built(river) || !example_present(river)) GTEST_SKIP() << "the river model has not landed";
  WorkDir dir;
  dir.write("river_inp.txt", file_text(example_folder("river") + "/river_inp.txt"));
  const AppResult result = run_program("/bin/sh",
                                       {"-c", std::string("python3 ") + TARVO_SOURCE_DIR +
                                                  "/examples/hosts/run_river.py " + dir.path() + " " +
                                                  TARVO_LIBRARY_PATH},
                                       "/", environment_for_python());
  ASSERT_EQ(result.status, 0) << result.err;
  // The example's input: mean water temperature 12.0; the phosphorus load
  // varied from 10000 to 30000 by 10000, three runs, after which the slot
  // holds the start value plus the increment once per run: 40000.
  const auto lines = lines_of(result.out);
  ASSERT_EQ(lines.size(), 5u) << result.out;
  EXPECT_EQ(lines[0], "river returned 0");
  EXPECT_EQ(lines[1], "param[0] (mean water temperature): 12.0");
  EXPECT_EQ(lines[2], "param[20] (phosphorus load, the example's sensitivity slot): 40000.0");
  EXPECT_EQ(lines[3], "runs of the example's run set: 3");
  std::string last_end;
  for (const std::string& line : lines_of(dir.read("river_dex.txt")))
    if (line.rfind(" end", 0) == 0) last_end = line;
  auto words = words_of(last_end);
  ASSERT_EQ(words.size(), 12u);
  words.erase(words.begin());
  std::string expected = "end values of the last run:";
  for (const std::string& word : words) expected += " " + word;
  EXPECT_EQ(lines[4], expected);
}

}  // namespace
}  // namespace tarvo::test
