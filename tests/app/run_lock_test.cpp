// One `tarvo run` at a time in a folder: a second run there while the first
// works is refused (two gap-model runs used to interleave their tracer lines,
// both with status 0); an interrupted run says what it left behind, and
// `tarvo plot` warns when it draws the files of a run that did not finish.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

// A `tarvo run` started in the background.
Started start_tarvo(const std::vector<std::string>& args, const std::string& dir) {
  return start_program(TARVO_APP_PATH, args, dir, [] { ::setenv("TARVO_LIBRARY", TARVO_LIBRARY_PATH, 1); });
}

// Waits until `path` exists or the run has ended; true when it exists.
bool wait_for(const std::string& path, pid_t run) {
  for (int polls = 0; polls < 6000; ++polls) {
    if (file_there(path)) return true;
    if (::waitpid(run, nullptr, WNOHANG) != 0) return false;
    ::usleep(10000);
  }
  return false;
}

struct Case {
  const char* name;
  const char* model;
  const char* folder;
  const char* input;        // the input made to run for long
  const char* example_text; // ... by replacing this text of the example
  const char* long_text;    // ... with this
  const char* under_way;    // a file that shows the model is at work
  bool partial;             // the interrupted run leaves partial result files
  const char* interrupted;  // what the interrupted run says
  const char* assignment;   // a change `tarvo set` would make
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case cases[] = {
    {"gap_model", "morva", "morva", "m_control_inp.txt", "  400  years", " 9999  years", "m_tracer_out.txt", true,
     "tarvo: the run was interrupted: its result files in ", "years=20"},
    // The river model puts its results in place only when they are complete.
    {"river", "river", "river", "river_inp.txt", "end_time_day          365\n",
     "end_time_day          3650000\n", "river_out.txt.partial", false,
     "tarvo: the run was interrupted before its results were complete; the result files in ", "wt_mean=9"},
};

class RunLock : public testing::TestWithParam<Case> {};

TEST_P(RunLock, ASecondRunIsRefusedAndAnInterruptedOneSaysWhatItLeft) {
  const Case& c = GetParam();
  const ModelCase* model = model_case_named(c.model);
  ASSERT_NE(model, nullptr);
  if (!model_built(*model)) GTEST_SKIP() << c.model << " is not in this build";
  WorkDir dir;
  for (const std::string& input : model->inputs) dir.write(input, file_text(example_folder(c.folder) + "/" + input));
  const std::string example = dir.read(c.input);
  const auto at = example.find(c.example_text);
  ASSERT_NE(at, std::string::npos);
  dir.write(c.input, std::string(example).replace(at, std::string(c.example_text).size(), c.long_text));
  if (!c.partial)
    for (const std::string& result : model->results) dir.write(result, "earlier results\n");

  const Started first = start_tarvo({"run", c.model, ".", "--max-output", "100G"}, dir.path());
  ASSERT_GT(first.pid, 0);
  const bool working = wait_for(dir.file(c.under_way), first.pid);

  // While the first run works, a second one in the same folder is refused
  // and changes nothing.
  const AppResult second = run_tarvo({"run", c.model}, dir.path());
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("tarvo: another tarvo run is working in "), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("(" + std::string(c.model) + " running)"), std::string::npos) << second.err;
  const AppResult plotted_while_running = run_tarvo({"plot", ".", "-o", "figures"}, dir.path());
  EXPECT_NE(plotted_while_running.err.find("warning: a run of " + std::string(c.model) + " is under way in "),
            std::string::npos)
      << plotted_while_running.err;

  // Nor may `tarvo set` change the inputs the run works from.
  const std::string input_while_running = dir.read(c.input);
  const AppResult set = run_tarvo({"set", ".", c.assignment}, dir.path());
  EXPECT_EQ(set.status, 1) << set.err;
  EXPECT_NE(set.err.find("tarvo: a tarvo run is working in . (" + std::string(c.model) + " running)"),
            std::string::npos)
      << set.err;
  EXPECT_NE(set.err.find("nothing was changed"), std::string::npos) << set.err;
  EXPECT_EQ(dir.read(c.input), input_while_running);

  ::kill(first.pid, SIGINT);  // to the command alone: it passes it on to the model
  const AppResult interrupted = finish(first);
  ASSERT_TRUE(working) << interrupted.err;
  EXPECT_EQ(interrupted.status, 1);
  EXPECT_NE(interrupted.err.find("was ended by signal 2"), std::string::npos) << interrupted.err;
  EXPECT_NE(interrupted.err.find(c.interrupted), std::string::npos) << interrupted.err;
  for (const std::string& result : model->results) EXPECT_FALSE(dir.exists(result + ".partial")) << result;

  const AppResult plotted = run_tarvo({"plot", ".", "-o", "figures"}, dir.path());
  if (c.partial) {
    EXPECT_NE(plotted.err.find("tarvo: warning: the last run of " + std::string(c.model) + " in "), std::string::npos)
        << plotted.err;
    EXPECT_NE(plotted.err.find(" did not finish (interrupted by signal 2, Interrupt); the figures of its result "
                               "files may show partial results"),
              std::string::npos)
        << plotted.err;
  } else {
    EXPECT_EQ(plotted.err.find("warning:"), std::string::npos) << plotted.err;
    for (const std::string& result : model->results) EXPECT_EQ(dir.read(result), "earlier results\n") << result;
  }

  // Once the run has ended, set changes the input again.
  const AppResult set_after = run_tarvo({"set", ".", c.assignment}, dir.path());
  EXPECT_EQ(set_after.status, 0) << set_after.err;

  // A run that finishes clears the warning.
  dir.write(c.input, example);
  const AppResult complete = run_tarvo({"run", c.model}, dir.path());
  ASSERT_EQ(complete.status, 0) << complete.err;
  const AppResult plotted_after = run_tarvo({"plot", ".", "-o", "figures"}, dir.path());
  EXPECT_EQ(plotted_after.err.find("warning:"), std::string::npos) << plotted_after.err;
}

INSTANTIATE_TEST_SUITE_P(Models, RunLock, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
