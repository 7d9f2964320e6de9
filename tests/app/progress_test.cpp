// The progress line of a call: when it appears, what it says as the result
// files grow, and that it is wiped before what follows. The test says how
// long the call has lasted, so nothing here depends on the machine's speed.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/host/catalogue.h"
#include "app/host/progress.h"
#include "support/host.h"

namespace tarvo::test {
namespace {

// What a ProgressLine writes, collected in memory.
class Screen {
 public:
  Screen() : file_(::open_memstream(&data_, &size_)) {}
  ~Screen() {
    std::fclose(file_);
    std::free(data_);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  std::FILE* file() const { return file_; }
  // What was written since the last call.
  std::string taken() {
    std::fflush(file_);
    std::string text(data_, size_);
    std::string fresh = text.substr(seen_);
    seen_ = text.size();
    return fresh;
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t seen_ = 0;
  std::FILE* file_;
};

const app::ModelInfo& model(const char* name) { return *app::find_model(name); }

TEST(ProgressLine, AppearsOnlyAfterTheDelayAndFollowsTheTracerYears) {
  WorkDir dir;
  dir.write("m_control_inp.txt", "title\n    1\n    6\n    6\n 1500  years\n");
  dir.write("m_tracer_out.txt", "  400 from an earlier call\n");
  Screen screen;
  app::ProgressLine line(model("morva"), dir.path(), true, 0.4, screen.file());

  line.update(0.3);
  EXPECT_EQ(screen.taken(), "");
  // Before the call has written a year: what was there belongs to an earlier call.
  line.update(0.4);
  EXPECT_EQ(screen.taken(), "\r\033[Ktarvo: running morva: starting  0.4 s");
  // The file starts again (the call created it afresh) and gains two years:
  // 2 of 1500 rounds to 0 %, 750 of 1500 is 50 %.
  dir.write("m_tracer_out.txt", "    1 a\n    2 b\n");
  line.update(1.3);
  EXPECT_EQ(screen.taken(), "\r\033[Ktarvo: running morva: year 2 of 1500 (0%)  1.3 s");
  dir.write("m_tracer_out.txt", "    1 a\n    2 b\n  750 c\n");
  line.update(2.0);
  EXPECT_EQ(screen.taken(), "\r\033[Ktarvo: running morva: year 750 of 1500 (50%)  2.0 s");
  line.clear();
  EXPECT_EQ(screen.taken(), "\r\033[K");
  line.clear();
  EXPECT_EQ(screen.taken(), "");
}

TEST(ProgressLine, CountsTheRunsAndRowsOfARunSet) {
  WorkDir dir;
  Screen screen;
  app::ProgressLine line(model("river"), dir.path(), true, 0, screen.file());
  // Two runs of four rows: half of the first run's rows are 2 of 8, 25 %.
  dir.write("river_out.txt.partial",
            " Number_of_runs: 2\n Number_of_data: 4\n Time(d) Nitrog(mg/l)\n"
            " Simulation run number=1:   p_load=1.00e+004\n   0.00  1.00e+000\n  10.00  1.10e+000\n");
  line.update(0);
  EXPECT_EQ(screen.taken(), "\r\033[Ktarvo: running river: run 1 of 2, time 10.00 (25%)  0.0 s");
}

TEST(ProgressLine, ShowsNothingWhenNotEnabledAndNeedsNoWipe) {
  WorkDir dir;
  dir.write("m_tracer_out.txt", "    1 a\n");
  Screen screen;
  app::ProgressLine line(model("morva"), dir.path(), false, 0, screen.file());
  line.update(10);
  line.clear();
  EXPECT_EQ(screen.taken(), "");
}

TEST(ProgressLine, DelayComesFromTheEnvironmentWhenItIsANumber) {
  struct Case {
    const char* given;  // nullptr: unset
    double delay;
  } cases[] = {{nullptr, 0.4}, {"0", 0}, {"2.5", 2.5}, {"-1", 0.4}, {"soon", 0.4}};
  for (const Case& c : cases) {
    if (c.given == nullptr)
      ::unsetenv("TARVO_PROGRESS_DELAY");
    else
      ::setenv("TARVO_PROGRESS_DELAY", c.given, 1);
    EXPECT_DOUBLE_EQ(app::progress_delay_seconds(), c.delay) << (c.given ? c.given : "unset");
  }
  ::unsetenv("TARVO_PROGRESS_DELAY");
}

}  // namespace
}  // namespace tarvo::test
