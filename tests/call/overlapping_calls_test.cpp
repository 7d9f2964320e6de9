// Calls of the returning call from several threads at once: each call's
// results land in its own folder, whole, as a call made alone writes them;
// and the call that does not wait says the library is busy and runs nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "support/host.h"
#include "tarvo/common.h"

namespace tarvo::test {
namespace {

using ReturningCall = std::int32_t(const char*, const char*, char*, std::size_t);

struct Model {
  const char* name;    // given to tarvo_run
  const char* folder;  // source folder of the model and its example
  const char* input;
  const char* result;
};

const Model semi{"semi", "semi", "semi_inp.txt", "semi_out.txt"};
const Model cerio{"cerio", "cerio", "cerio_inp.txt", "cerio_out.txt"};

bool built(const Model& model) {
  const std::string parts = std::string(",") + TARVO_PARTS + ",";
  return parts.find(std::string(",") + model.folder + ",") != std::string::npos;
}

void prepare(const WorkDir& dir, const Model& model) {
  dir.write(model.input, read_source_file("examples/" + std::string(model.folder) + "/" + model.input));
}

// The result file of a call made alone.
std::string alone(const Model& model) {
  WorkDir dir;
  prepare(dir, model);
  std::string text;
  const CallResult call = call_in(dir, [&] {
    return static_cast<int>(Library::get().function<ReturningCall>("tarvo_run")(model.name, nullptr, nullptr, 0));
  });
  EXPECT_TRUE(call.returned && call.return_value == TARVO_OK) << call.error_output;
  return dir.read(model.result);
}

TEST(OverlappingCalls, EachCallsResultsLandInItsOwnFolder) {
  if (!built(semi) || !built(cerio)) GTEST_SKIP() << "needs the semi-Markov and cladoceran models";
  const std::string semi_alone = alone(semi);
  const std::string cerio_alone = alone(cerio);
  ASSERT_FALSE(semi_alone.empty());
  ASSERT_FALSE(cerio_alone.empty());

  WorkDir a, b, home;
  prepare(a, semi);
  prepare(b, cerio);
  const CallResult call = call_in(home, [&] {
    auto* run = Library::get().function<ReturningCall>("tarvo_run");
    std::atomic<int> failures{0};
    auto repeat = [&](const Model& model, const WorkDir& dir) {
      for (int i = 0; i < 20; ++i) {
        char message[256] = "unset";
        if (run(model.name, dir.path().c_str(), message, sizeof message) != TARVO_OK || message[0] != '\0')
          ++failures;
      }
    };
    std::thread first(repeat, std::cref(semi), std::cref(a));
    std::thread second(repeat, std::cref(cerio), std::cref(b));
    first.join();
    second.join();
    return failures.load();
  });
  ASSERT_TRUE(call.returned) << call.error_output;
  EXPECT_EQ(call.return_value, 0) << call.error_output;
  EXPECT_EQ(a.read(semi.result), semi_alone);
  EXPECT_EQ(b.read(cerio.result), cerio_alone);
  EXPECT_FALSE(a.exists(cerio.result));
  EXPECT_FALSE(b.exists(semi.result));
  EXPECT_FALSE(home.exists(semi.result));
  EXPECT_FALSE(home.exists(cerio.result));
}

TEST(OverlappingCalls, TheCallThatDoesNotWaitSaysTheLibraryIsBusy) {
  if (!built(semi) || !built(cerio)) GTEST_SKIP() << "needs the semi-Markov and cladoceran models";
  WorkDir a, b, home;
  prepare(a, semi);
  prepare(b, cerio);
  const std::string message_file = home.file("busy.txt");
  const CallResult call = call_in(home, [&] {
    auto* run = Library::get().function<ReturningCall>("tarvo_run");
    auto* attempt = Library::get().function<ReturningCall>("tarvo_run_try");
    // One thread keeps the library busy with call after call until the other
    // has met it busy; a try between two calls runs and is tried again.
    std::atomic<bool> met_busy{false};
    std::atomic<bool> calling{false};
    std::thread busy([&] {
      for (int i = 0; i < 2000 && !met_busy; ++i) {
        calling = true;
        run(semi.name, a.path().c_str(), nullptr, 0);
      }
      calling = false;
    });
    while (!calling) std::this_thread::yield();
    int status = TARVO_OK;
    char message[256] = "";
    while (calling) {
      std::remove(b.file(cerio.result).c_str());
      status = attempt(cerio.name, b.path().c_str(), message, sizeof message);
      if (status == TARVO_BUSY) break;
    }
    met_busy = status == TARVO_BUSY;
    const bool ran_nothing = !b.exists(cerio.result);
    busy.join();
    if (std::FILE* out = std::fopen(message_file.c_str(), "w")) {
      std::fputs(message, out);
      std::fclose(out);
    }
    return status == TARVO_BUSY ? (ran_nothing ? 0 : 2) : 1;
  });
  ASSERT_TRUE(call.returned) << call.error_output;
  EXPECT_EQ(call.return_value, 0) << "1: never met busy, 2: the busy call wrote results";
  EXPECT_NE(home.read("busy.txt").find("another call"), std::string::npos) << home.read("busy.txt");
  EXPECT_EQ(a.read(semi.result), alone(semi));
}

}  // namespace
}  // namespace tarvo::test
