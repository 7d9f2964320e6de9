// A model call in a child process as the sweep makes it: prepared and then
// held until a job slot is free, giving the slot back as the model returns,
// reporting that the entry point has returned before the work after the
// call has ended, and handing that work's result over whole.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "app/host/model_call.h"
#include "app/host/catalogue.h"
#include "app/host/locations.h"
#include "sweep/call_support.h"
#include "sweep/sweep_support.h"

namespace {

using tarvo::app::CallLauncher;
using tarvo::app::ChildSteps;
using tarvo::app::StartedCall;
using tarvo::test::model_in_build;
using tarvo::test::example_folder;
using tarvo::test::read_until;

// The semi-Markov model: the quickest of the five.
const tarvo::app::ModelInfo& semi() { return *tarvo::app::find_model("semi"); }

tarvo::app::Library opened_library() {
  tarvo::app::Library library;
  library.path = TARVO_LIBRARY_PATH;
  library.handle = ::dlopen(library.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return library;
}

bool there(const std::string& path) { return std::filesystem::exists(path); }

// The free slots of slots, counted without taking them.
int free_slots(int slots) {
  int free = 0;
  pollfd readable{slots, POLLIN, 0};
  std::uint64_t one = 0;
  while (::poll(&readable, 1, 0) == 1 && ::read(slots, &one, sizeof one) == sizeof one) ++free;
  tarvo::app::add_slots(slots, free);
  return free;
}

// Job slots that close themselves.
struct TestSlots {
  explicit TestSlots(int count) : fd(tarvo::app::make_slots(count)) {}
  ~TestSlots() { ::close(fd); }
  int fd;
};

class ModelCall : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!model_in_build("semi")) GTEST_SKIP() << "semi is not in this build";
    library_ = opened_library();
    ASSERT_NE(library_.handle, nullptr) << ::dlerror();
    dir_ = (std::filesystem::temp_directory_path() /
            ("tarvo-model-call-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Steps that make the folder from the bundled example, as a sweep's run
  // folder is made.
  ChildSteps preparing() const {
    ChildSteps steps;
    const std::string dir = dir_;
    steps.before = [dir]() -> std::string {
      std::filesystem::create_directories(dir);
      std::filesystem::copy_file(example_folder("semi") + "/semi_inp.txt", dir + "/semi_inp.txt");
      return {};
    };
    return steps;
  }

  tarvo::app::Library library_;
  std::string dir_;
};

TEST_F(ModelCall, ACallIsPreparedButCallsTheModelOnlyOnceASlotIsFreeAndGivesItBack) {
  const TestSlots slots(0);
  ASSERT_GE(slots.fd, 0);
  StartedCall call = tarvo::app::start_call(library_, semi(), dir_, preparing(), slots.fd);
  ASSERT_TRUE(call.outcome.started) << call.outcome.failure;
  const auto prepared = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!there(dir_ + "/semi_inp.txt") && std::chrono::steady_clock::now() < prepared)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(there(dir_ + "/semi_inp.txt"));
  // Held: a run of the example takes a few milliseconds, and none is made.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(tarvo::app::call_returned(call));
  EXPECT_FALSE(there(dir_ + "/semi_out.txt"));

  tarvo::app::add_slots(slots.fd, 1);
  const tarvo::app::CallOutcome outcome = tarvo::app::finish_call(call);
  EXPECT_TRUE(outcome.returned);
  EXPECT_EQ(outcome.exit_status, 0) << outcome.error_output;
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(there(dir_ + "/semi_out.txt"));
  EXPECT_EQ(free_slots(slots.fd), 1);
}

TEST_F(ModelCall, ACallKilledWhileItHoldsItsSlotHasItGivenBackOnceAndOneKilledBeforeNone) {
  struct Case {
    const char* name;
    int slots;              // free when the call starts
    bool kill_once_taken;   // killed as soon as it says it took a slot; else while it waits for one
  };
  for (const Case& c : {Case{"holding its slot", 1, true}, Case{"waiting for a slot", 0, false}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    const TestSlots slots(c.slots);
    StartedCall call = tarvo::app::start_call(library_, semi(), dir_, preparing(), slots.fd);
    ASSERT_TRUE(call.outcome.started) << call.outcome.failure;
    if (c.kill_once_taken) {
      ASSERT_TRUE(read_until(call, [&] { return !call.status_bytes.empty(); }));
    } else {
      const auto prepared = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!there(dir_ + "/semi_inp.txt") && std::chrono::steady_clock::now() < prepared)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    tarvo::app::kill_call(call);
    const tarvo::app::CallOutcome outcome = tarvo::app::finish_call(call);
    // (Should the model have returned first, the call gave the slot back itself.)
    EXPECT_EQ(free_slots(slots.fd), c.slots);
    if (!outcome.returned) {
      EXPECT_EQ(outcome.signal, SIGKILL);
    }
  }
}

TEST_F(ModelCall, TheReturnIsReportedBeforeTheWorkAfterTheCallEndsAndItsResultIsHandedOverWhole) {
  ChildSteps steps = preparing();
  const std::string release = dir_ + "-release";
  // Far more than a pipe holds at once: the caller reads while it comes.
  const std::string handed(1 << 20, 'x');
  steps.after = [release, handed](std::string& handover) -> std::string {
    while (!there(release)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    handover = handed;
    return {};
  };
  StartedCall call = tarvo::app::start_call(library_, semi(), dir_, steps);
  ASSERT_TRUE(call.outcome.started) << call.outcome.failure;
  ASSERT_TRUE(read_until(call, [&] { return tarvo::app::call_returned(call); }));
  EXPECT_FALSE(tarvo::app::call_ending(call));
  EXPECT_TRUE(there(dir_ + "/semi_out.txt"));

  std::ofstream(release).put('\n');
  read_until(call, [] { return false; });
  EXPECT_TRUE(tarvo::app::call_ending(call));
  const tarvo::app::CallOutcome outcome = tarvo::app::finish_call(call);
  std::filesystem::remove(release);
  EXPECT_TRUE(outcome.returned);
  EXPECT_EQ(outcome.exit_status, 0) << outcome.error_output;
  EXPECT_EQ(outcome.handed_over.size(), handed.size());
  EXPECT_EQ(outcome.handed_over, handed);
}

TEST_F(ModelCall, ACallWhosePreparationFailsEndsWithoutTakingASlotAndSaysWhy) {
  ChildSteps steps;
  steps.before = [] { return std::string("the run folder cannot be made"); };
  const TestSlots slots(1);
  StartedCall call = tarvo::app::start_call(library_, semi(), dir_, steps, slots.fd);
  ASSERT_TRUE(call.outcome.started) << call.outcome.failure;
  read_until(call, [] { return false; });
  EXPECT_TRUE(tarvo::app::call_ending(call));
  const tarvo::app::CallOutcome outcome = tarvo::app::finish_call(call);
  EXPECT_EQ(free_slots(slots.fd), 1);
  EXPECT_FALSE(outcome.returned);
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_NE(outcome.error_output.find("the run folder cannot be made"), std::string::npos) << outcome.error_output;
  EXPECT_FALSE(there(dir_ + "/semi_out.txt"));
}

// What a call's preparation saw, written into the run folder: the request
// it was made for and the mark below as it stood in the process that
// prepared it.
int mark = 0;

CallLauncher::Prepare noting_preparation() {
  return [](const std::string& dir, std::string_view request) {
    ChildSteps steps;
    const std::string text = std::string(request) + " " + std::to_string(mark);
    steps.before = [dir, text]() -> std::string {
      std::filesystem::create_directories(dir);
      std::filesystem::copy_file(example_folder("semi") + "/semi_inp.txt", dir + "/semi_inp.txt");
      std::ofstream(dir + "/prepared") << text;
      return {};
    };
    steps.after = [](std::string& handover) -> std::string {
      handover = std::to_string(::getppid());
      return {};
    };
    return steps;
  };
}

std::string text_of(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether the child ended within a minute, without waiting for it.
bool ends_soon(const StartedCall& call) {
  pollfd exited{call.exit_fd, POLLIN, 0};
  return call.exit_fd >= 0 && ::poll(&exited, 1, 60000) == 1;
}

TEST_F(ModelCall, ALauncherStartsEachCallAsAChildOfItsCallerFromTheMemoryItWasMadeWith) {
  mark = 1;
  CallLauncher launcher(library_, semi(), noting_preparation());
  ASSERT_TRUE(launcher.running());
  // Made after the launcher: the calls do not see it, since they are copies
  // of the launcher, not of this process.
  mark = 2;
  struct Case {
    const char* request;
    bool with_slots;
  };
  const TestSlots slots(0);
  for (const Case& c : {Case{"first", false}, Case{"second", true}}) {
    SCOPED_TRACE(c.request);
    std::filesystem::remove_all(dir_);
    StartedCall call = launcher.start(dir_, c.request, c.with_slots ? slots.fd : -1);
    ASSERT_TRUE(call.outcome.started) << call.outcome.failure;
    if (c.with_slots) tarvo::app::add_slots(slots.fd, 1);
    read_until(call, [] { return false; });
    const tarvo::app::CallOutcome outcome = tarvo::app::finish_call(call);
    EXPECT_TRUE(outcome.returned);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.error_output;
    EXPECT_EQ(outcome.handed_over, std::to_string(::getpid()));
    EXPECT_EQ(text_of(dir_ + "/prepared"), std::string(c.request) + " 1");
    EXPECT_TRUE(there(dir_ + "/semi_out.txt"));
  }
}

TEST_F(ModelCall, CallsAreStartedFromTheCallerOnceItsLauncherHasGone) {
  mark = 1;
  CallLauncher launcher(library_, semi(), noting_preparation());
  mark = 2;
  const pid_t launcher_pid = launcher.launcher_pid();
  ASSERT_GT(launcher_pid, 0);
  ::kill(launcher_pid, SIGKILL);
  ::waitpid(launcher_pid, nullptr, 0);
  StartedCall call = launcher.start(dir_, "after");
  ASSERT_TRUE(call.outcome.started) << call.outcome.failure;
  read_until(call, [] { return false; });
  const tarvo::app::CallOutcome outcome = tarvo::app::finish_call(call);
  EXPECT_FALSE(launcher.running());
  EXPECT_EQ(outcome.exit_status, 0) << outcome.error_output;
  EXPECT_EQ(text_of(dir_ + "/prepared"), "after 2");
}

TEST_F(ModelCall, ALaunchersCallDiesWhenTheThreadThatMadeTheLauncherEnds) {
  StartedCall call;
  const TestSlots slots(0);
  std::thread maker([&] {
    CallLauncher launcher(library_, semi(), noting_preparation());
    // Held until a slot is free, which none ever is.
    call = launcher.start(dir_, "held", slots.fd);
    tarvo::app::settle(call);
    // Prepared, so tied to this thread (a thread that ended before the
    // child asked to be tied to it would leave it to the process).
    const auto prepared = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!there(dir_ + "/prepared") && std::chrono::steady_clock::now() < prepared)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  maker.join();
  ASSERT_TRUE(call.outcome.started) << call.outcome.failure;
  ASSERT_TRUE(ends_soon(call));
  const tarvo::app::CallOutcome outcome = tarvo::app::finish_call(call);
  EXPECT_EQ(outcome.signal, SIGKILL);
  EXPECT_FALSE(there(dir_ + "/semi_out.txt"));
}

}  // namespace
