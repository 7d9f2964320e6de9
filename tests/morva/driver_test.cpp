// The gap model's entry point as a host calls it: the initial state alone,
// the yearly loop, repeated calls in one process, and the initialisation
// driven on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "gap_input.h"

namespace {

using gap_test::Input;
using gap_test::Probe;
using gap_test::run_and_probe;
using tarvo::test::Library;
using tarvo::test::WorkDir;

int count_lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(GapDriver, NoYearsLeavesTheInitialState) {
  Input input;
  input.nyear = 0;
  WorkDir dir;
  input.write(dir);
  const auto result = run_and_probe(dir, [](Probe& p) {
    p.put("iyear", gap_test::run_block().iyear);
    p.put("iseed1", gap_test::run_block().iseed1);
    p.put("ntree", gap_test::plots_block().ntree[0][0]);
  });
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  EXPECT_EQ(result.values.at("iyear"), 1);
  EXPECT_EQ(result.values.at("iseed1"), 1454538876) << "no weather was drawn beyond the starting draw";
  EXPECT_EQ(result.values.at("ntree"), 0);
  // Year 0 alone: one tracer line.
  EXPECT_EQ(count_lines(dir.read("m_tracer_out.txt")), 1);
  EXPECT_EQ(dir.read("m_tracer_out.txt").rfind("  0 ", 0), 0u);
  EXPECT_NE(dir.read("m_print_out.txt").find("Simulation year: 0"), std::string::npos);
}

TEST(GapDriver, EveryYearEndsWithTheGrid) {
  // Three years with a tracer line every year: years 0 to 3, and the year
  // counter ends one past the last year.
  Input input;
  input.nyear = 3;
  WorkDir dir;
  input.write(dir);
  const auto result = run_and_probe(dir, [](Probe& p) { p.put("iyear", gap_test::run_block().iyear); });
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  EXPECT_EQ(result.values.at("iyear"), 4);
  const std::string tracer = dir.read("m_tracer_out.txt");
  ASSERT_EQ(count_lines(tracer), 4);
  std::istringstream lines(tracer);
  std::string line;
  for (int year = 0; std::getline(lines, line); ++year) EXPECT_EQ(std::stoi(line.substr(0, 3)), year) << line;
}

TEST(GapDriver, MonthsWithoutSpreadRainTheirMeanEveryYear) {
  Input input;
  input.nyear = 2;
  for (int m = 0; m < 12; ++m) input.psd[m] = 0;
  WorkDir dir;
  input.write(dir);
  const auto result = run_and_probe(dir, [](Probe& p) {
    const auto& site = gap_test::site_block();
    for (int m = 0; m < 12; ++m) p.put("diff" + std::to_string(m + 1), site.pmon[m] - site.pmean[m]);
  });
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  for (int m = 0; m < 12; ++m) EXPECT_EQ(result.values.at("diff" + std::to_string(m + 1)), 0.0) << m + 1;
}

TEST(GapDriver, SecondCallRepeatsTheWeather) {
  // The streams restart on every call, and the weather draws an even number of
  // normal deviates a year, so two calls with the same files see the same
  // weather and end with the same weather seed.
  Input input;
  input.nyear = 3;
  WorkDir dir;
  input.write(dir);
  const auto result = tarvo::test::call_in(dir, [] {
    auto& lib = Library::get();
    auto* morva = lib.function<void()>("morva_");
    auto* site = lib.data<tarvo_morva_site>("site_");
    auto* run = lib.data<tarvo_morva_run>("run_");
    morva();
    const tarvo_morva_site first = *site;
    const std::int32_t first_seed = run->iseed1;
    morva();
    for (int m = 0; m < 12; ++m)
      if (site->tmon[m] != first.tmon[m] || site->pmon[m] != first.pmon[m]) return 1;
    if (site->dstart != first.dstart || site->dend != first.dend) return 2;
    return run->iseed1 == first_seed ? 0 : 3;
  });
  ASSERT_TRUE(result.returned) << result.error_output;
  EXPECT_EQ(result.return_value, 0);
}

TEST(GapDriver, InitialisationDrivenByAHost) {
  // A host that sets the grid and light mode itself and calls initl_ gets the
  // initialised blocks and the year-0 reports.
  Input input;
  WorkDir dir;
  input.write(dir);
  const auto result = tarvo::test::call_in(dir, [] {
    auto& lib = Library::get();
    auto* run = lib.data<tarvo_morva_run>("run_");
    run->igrid = 0;
    run->nrow = 2;
    run->ncol = 3;
    run->iprint = run->itrace = 1;
    lib.function<void()>("initl_")();
    auto* site = lib.data<tarvo_morva_site>("site_");
    if (site->parea != 100.0f || run->maxtr != 100) return 1;
    if (run->iyear != 0) return 2;
    return 0;
  });
  ASSERT_TRUE(result.returned) << result.error_output;
  EXPECT_EQ(result.return_value, 0);
  EXPECT_TRUE(dir.exists("m_tracer_out.txt"));
}

TEST(GapDriver, InitialisationRefusesAGridOutsideTheLimits) {
  Input input;
  WorkDir dir;
  input.write(dir);
  const auto result = tarvo::test::call_in(dir, [] {
    auto& lib = Library::get();
    auto* run = lib.data<tarvo_morva_run>("run_");
    run->nrow = 12;
    run->ncol = 3;
    lib.function<void()>("initl_")();
    return 0;
  });
  EXPECT_EQ(result.exit_status, 2) << result.error_output;
  EXPECT_FALSE(dir.exists("m_tracer_out.txt"));
}

}  // namespace
