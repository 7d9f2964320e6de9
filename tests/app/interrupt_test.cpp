// Stopping a long `tarvo run`: SIGINT to the command or to its process group
// (as a terminal sends Ctrl-C) stops the model, even when the command was
// started with SIGINT ignored as a shell starts a background job, and says
// which result files are partial; SIGKILL of the command takes its model
// process with it (one used to run on alone and write gigabytes).
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

struct Case {
  const char* name;
  bool started_ignoring;  // SIGINT ignored when the command starts
  bool own_group;         // the command leads a process group, which gets the signal
  int signal;
  int status;             // exit status of the command; -1 when the signal ends it
  const char* says;       // what the command says on standard error ("" for nothing)
};

const Case cases[] = {
    {"interrupt_to_the_command", false, false, SIGINT, 1, "are partial"},
    {"interrupt_to_a_background_job", true, false, SIGINT, 1, "are partial"},
    {"interrupt_to_the_process_group", true, true, SIGINT, 1, "are partial"},
    {"terminate_to_the_command", false, false, SIGTERM, 1, "are partial"},
    {"kill_of_the_command", false, false, SIGKILL, -1, ""},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

Started start_run(const Case& c, const std::string& dir) {
  const Started started =
      start_program(TARVO_APP_PATH, {"run", "morva", "--no-check"}, dir, [&] {
        if (c.own_group) ::setpgid(0, 0);
        if (c.started_ignoring) std::signal(SIGINT, SIG_IGN);
        ::setenv("TARVO_LIBRARY", TARVO_LIBRARY_PATH, 1);
      });
  if (c.own_group && started.pid > 0) ::setpgid(started.pid, started.pid);
  return started;
}

// The parent process id and state of a process, from /proc; state 0 when
// there is no such process.
struct ProcessState {
  pid_t parent = 0;
  char state = 0;
};

ProcessState state_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return {};
  const auto close = line.rfind(')');
  if (close == std::string::npos || close + 4 >= line.size()) return {};
  ProcessState result;
  result.state = line[close + 2];
  result.parent = static_cast<pid_t>(std::stol(line.substr(close + 4)));
  return result;
}

// The children of a process (the command's model process).
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (state_of(pid).parent == parent) children.push_back(pid);
  }
  ::closedir(proc);
  return children;
}

bool gone(pid_t pid) {
  const char state = state_of(pid).state;
  return state == 0 || state == 'Z' || state == 'X';
}

// Waits (without a bound on the machine's speed, only on the count of
// looks) until the process has ended.
bool ends(pid_t pid) {
  for (int looks = 0; looks < 6000; ++looks) {
    if (gone(pid)) return true;
    ::usleep(10000);
  }
  return gone(pid);
}

class StoppingARun : public testing::TestWithParam<Case> {};

TEST_P(StoppingARun, StopsTheModelAndLeavesNoProcessBehind) {
  const Case& c = GetParam();
  const ModelCase* model = model_case_named("morva");
  ASSERT_NE(model, nullptr);
  if (!model_built(*model)) GTEST_SKIP() << "the gap model is not in this build";
  WorkDir dir;
  for (const std::string& input : model->inputs) dir.write(input, file_text(example_folder("morva") + "/" + input));
  std::string control = dir.read("m_control_inp.txt");
  const auto at = control.find("  400  years");
  ASSERT_NE(at, std::string::npos);
  dir.write("m_control_inp.txt", control.replace(at, 12, " 9999  years"));

  const Started run = start_run(c, dir.path());
  ASSERT_GT(run.pid, 0);
  // The model is at work once it has written its first tracer line.
  bool working = false;
  for (int looks = 0; looks < 6000 && !working; ++looks) {
    working = file_there(dir.file("m_tracer_out.txt")) && !children_of(run.pid).empty();
    if (!working) ::usleep(10000);
  }
  const std::vector<pid_t> models = children_of(run.pid);
  ::kill(c.own_group ? -run.pid : run.pid, c.signal);

  const AppResult result = finish(run);
  ASSERT_TRUE(working) << result.err;
  ASSERT_EQ(models.size(), 1u);
  EXPECT_TRUE(ends(models.front())) << "the model process outlived the command";
  // Stopped, not run to its end: the last tracer line is of an early year.
  const std::vector<std::string> tracer = lines_of(dir.read("m_tracer_out.txt"));
  ASSERT_FALSE(tracer.empty());
  EXPECT_LT(std::stoi(tracer.back()), 9990) << "the model ran to its end";
  EXPECT_EQ(result.status, c.status) << result.err;
  if (*c.says != '\0') {
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("m_print_out.txt, m_tracer_out.txt"), std::string::npos) << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppingARun, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
