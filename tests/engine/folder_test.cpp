// The scratch folders of run folders that are not kept: a sweep killed
// before it removed its own (in memory, /dev/shm) must not hold the
// machine's memory for ever, so the next sweep removes those whose process
// is gone, and only those.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/app_runner.h"
#include "app/engine/folder.h"

namespace {

using tarvo::test::WorkDir;

// The pid of a process that has ended (and been waited for).
pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(ScratchFolders, ThoseOfEndedSweepsAreRemovedAndNoOther) {
  WorkDir dir;
  const std::string base = dir.file("scratch");
  const std::string ended = base + "/tarvo-runs-" + std::to_string(ended_process());
  const std::string living = base + "/tarvo-runs-" + std::to_string(::getpid());
  const std::string init = base + "/tarvo-runs-1";  // alive, whoever owns it
  const std::string other = base + "/keep-me";
  // One experiment's folder each, as they are named now.
  const std::string ended_one = ended + "-a1b2c3";
  const std::string living_one = living + "-a1b2c3";
  for (const std::string& folder : {ended, living, init, other, ended_one, living_one})
    std::filesystem::create_directories(folder + "/runs/7");
  tarvo::app::engine::remove_stale_scratch_folders(base);
  EXPECT_FALSE(std::filesystem::exists(ended));
  EXPECT_FALSE(std::filesystem::exists(ended_one));
  EXPECT_TRUE(std::filesystem::exists(living_one));
  EXPECT_TRUE(std::filesystem::exists(living));
  EXPECT_TRUE(std::filesystem::exists(init));
  EXPECT_TRUE(std::filesystem::exists(other));
}

}  // namespace
