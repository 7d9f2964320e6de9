// Entry-point guards: what a user sees for each kind of failure, and the
// floating-point environment a call runs in.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <stdexcept>

#include "core/error.h"
#include "support/host.h"

namespace {

using tarvo::InputError;
using tarvo::OutputError;
using tarvo::test::call_in;
using tarvo::test::WorkDir;

TEST(EntryGuards, InputErrorsEndTheProcessWithStatusTwoAndOneLine) {
  WorkDir dir;
  auto result = call_in(dir, [] {
    tarvo::run_or_exit([] { throw InputError("semi_inp.txt", 4, 8, "1.2.3", "Bad value during floating point read"); });
    return 0;
  });
  EXPECT_FALSE(result.returned);
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.error_output, "tarvo: semi_inp.txt:4:8: Bad value during floating point read: \"1.2.3\"\n");
}

// A result file that cannot be written, memory running out or any other
// failure ends the process like an input error: a host that goes on would take
// lost results for a success. Memory running out is reported without
// allocating, naming the file the call worked on.
TEST(EntryGuards, OtherFailuresEndTheProcessLikeInputErrors) {
  struct Case {
    const char* name;
    void (*fail)();
    const char* report;
  };
  const Case cases[] = {
      {"output", [] { throw OutputError("semi_out.txt", "write failed: No space left on device"); },
       "tarvo: semi_out.txt: write failed: No space left on device\n"},
      {"memory while reading a file",
       [] { tarvo::working_on("m_site_inp.txt", []() -> int { throw std::bad_alloc(); }); },
       "tarvo: m_site_inp.txt: out of memory\n"},
      {"memory elsewhere", [] { throw std::bad_alloc(); }, "tarvo: out of memory\n"},
      {"other", [] { throw std::runtime_error("something else"); }, "tarvo: something else\n"},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    auto result = call_in(dir, [&] {
      tarvo::run_or_exit(c.fail);
      return 7;
    });
    EXPECT_TRUE(result.exited) << c.name;
    EXPECT_FALSE(result.returned) << c.name;
    EXPECT_EQ(result.exit_status, 2) << c.name;
    EXPECT_EQ(result.error_output, c.report) << c.name;
  }
}

// A file name too long for the report's room is cut, never overrun.
TEST(EntryGuards, OutOfMemoryKeepsTheFileNameInPlace) {
  const std::string long_name(300, 'x');
  const tarvo::OutOfMemory error(long_name);
  EXPECT_EQ(std::string(error.file), long_name.substr(0, sizeof error.file - 1));
  EXPECT_STREQ(error.what(), "out of memory");
}

TEST(EntryGuards, StatusGuardTurnsEveryErrorIntoOne) {
  WorkDir dir;
  auto result = call_in(dir, [] {
    return tarvo::run_or_status([]() -> int { throw InputError("river_inp.txt", 3, 0, "entry 3 (start value) is not a number"); });
  });
  EXPECT_TRUE(result.returned);
  EXPECT_EQ(result.return_value, 1);
  EXPECT_EQ(result.error_output, "tarvo: river_inp.txt:3: entry 3 (start value) is not a number\n");

  auto out_of_memory = call_in(dir, [] {
    return tarvo::run_or_status([] { return tarvo::working_on("river_inp.txt", []() -> int { throw std::bad_alloc(); }); });
  });
  EXPECT_TRUE(out_of_memory.returned);
  EXPECT_EQ(out_of_memory.return_value, 1);
  EXPECT_EQ(out_of_memory.error_output, "tarvo: river_inp.txt: out of memory\n");
}

TEST(EntryGuards, CallsRunInTheDefaultEnvironmentAndGiveTheHostsBack) {
  WorkDir dir;
  auto result = call_in(dir, [] {
    std::fesetround(FE_UPWARD);
    feenableexcept(FE_DIVBYZERO);
    int inside_rounding = -1;
    volatile float zero = 0.0f;
    volatile float quotient = 0.0f;
    tarvo::run_or_status([&] {
      inside_rounding = std::fegetround();
      quotient = 1.0f / zero;  // no trap inside the call, whatever the host enabled
      return 0;
    });
    bool host_kept = std::fegetround() == FE_UPWARD && (fegetexcept() & FE_DIVBYZERO) != 0;
    return (inside_rounding == FE_TONEAREST ? 1 : 0) + (host_kept ? 2 : 0) + (std::isinf(quotient) ? 4 : 0);
  });
  EXPECT_TRUE(result.returned) << "signal " << result.signal;
  EXPECT_EQ(result.return_value, 7);
}

}  // namespace
