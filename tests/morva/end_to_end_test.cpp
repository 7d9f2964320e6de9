// Whole runs of the gap model through its entry point: the example forest,
// year 0 alone, reproducibility, and a result file that cannot be written.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "morva/gap_input.h"
#include "support/host.h"

namespace {

using tarvo::test::WorkDir;
using tarvo::test::call_entry;

std::string example_file(const std::string& name) { return tarvo::test::read_source_file("examples/morva/" + name); }

void write_example(const WorkDir& dir) {
  for (const char* name : {"m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"})
    dir.write(name, example_file(name));
}

int count_of(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(GapModelRun, ExampleForestReportsEveryFiftyYearsAndTracesEveryTen) {
  WorkDir dir;
  write_example(dir);
  const auto call = call_entry(dir, "morva_");
  ASSERT_TRUE(call.returned) << call.error_output;
  EXPECT_EQ(call.error_output, "");
  const std::string report = dir.read("m_print_out.txt");
  const std::string tracer = dir.read("m_tracer_out.txt");
  // 400 years: reports at 0, 50, ..., 400; tracer lines at 0, 10, ..., 400.
  EXPECT_EQ(count_of(report, "Simulation year: "), 9);
  EXPECT_NE(report.find("Simulation year: 400 \n"), std::string::npos);
  EXPECT_EQ(count_of(tracer, "\n"), 41);
  EXPECT_EQ(tracer.rfind("400 ", std::string::npos), tracer.rfind('\n', tracer.size() - 2) + 1);
  // The forest grows: trees and leaves by year 400.
  EXPECT_EQ(report.find("Leaf-area index   0.00", report.find("Simulation year: 400")), std::string::npos);

  // Every call restarts the streams from the same seeds: the same files again.
  WorkDir again;
  write_example(again);
  ASSERT_TRUE(call_entry(again, "morva_").returned);
  EXPECT_EQ(again.read("m_print_out.txt"), report);
  EXPECT_EQ(again.read("m_tracer_out.txt"), tracer);
}

TEST(GapModelRun, NoYearsWritesTheInitialEmptyStand) {
  gap_test::Input input;
  input.igrid = 1;
  input.nyear = 0;
  WorkDir dir;
  input.write(dir);
  const auto call = call_entry(dir, "morva_");
  ASSERT_TRUE(call.returned) << call.error_output;
  const std::string report = dir.read("m_print_out.txt");
  EXPECT_EQ(count_of(report, "Simulation year: "), 1);
  EXPECT_NE(report.find("Simulation year: 0 \n"), std::string::npos);
  EXPECT_NE(report.find("Mean Dbh (cm),   0.00 with s.d.   0.00\n"), std::string::npos);
  EXPECT_NE(report.find("Average canopy height (m)   0.00\n"), std::string::npos);
  EXPECT_EQ(dir.read("m_tracer_out.txt"), "  0     0.00     0.00     0.00     0.00     0.00     2.00  0.00\n");
}

TEST(GapModelRun, ARunWithoutSpeciesReportsAnEmptyStandEveryYear) {
  gap_test::Input input;
  input.igrid = 1;
  input.nyear = 2;
  input.species.clear();
  WorkDir dir;
  input.write(dir);
  const auto call = call_entry(dir, "morva_");
  ASSERT_TRUE(call.returned) << call.error_output;
  EXPECT_EQ(call.error_output, "");
  const std::string report = dir.read("m_print_out.txt");
  EXPECT_EQ(count_of(report, "Simulation year: "), 3);
  // No species rows: the class table goes straight to "All", the species
  // table straight to the aggregates.
  EXPECT_NE(report.find("10-cm classes):\nAll       0.00"), std::string::npos);
  EXPECT_NE(report.find("Freq.:\n\nStand Aggregates:\n"), std::string::npos);
  EXPECT_EQ(dir.read("m_tracer_out.txt"),
            "  0     0.00     0.00     0.00     0.00     0.00     2.00\n"
            "  1     0.00     0.00     0.00     0.00     0.00     2.00\n"
            "  2     0.00     0.00     0.00     0.00     0.00     2.00\n");
}

TEST(GapModelRun, AReportThatCannotBeWrittenEndsTheRunWithOneErrorLine) {
  gap_test::Input input;
  input.igrid = 1;
  input.nyear = 30;
  input.iprint = 10;
  input.itrace = 10;
  WorkDir dir;
  input.write(dir);
  dir.make_directory("m_print_out.txt");
  const auto call = call_entry(dir, "morva_");
  EXPECT_FALSE(call.returned);  // lost results end the process like an input error
  EXPECT_EQ(call.exit_status, 2);
  EXPECT_EQ(count_of(call.error_output, "m_print_out.txt"), 1) << call.error_output;
  EXPECT_EQ(count_of(call.error_output, "\n"), 1) << call.error_output;
  // The run stopped at year 0's report, before its tracer line.
  EXPECT_FALSE(dir.exists("m_tracer_out.txt"));
}

TEST(GapModelRun, ATracerThatCannotBeWrittenEndsTheRunAfterTheFirstReport) {
  gap_test::Input input;
  input.nyear = 30;
  input.iprint = 10;
  input.itrace = 10;
  WorkDir dir;
  input.write(dir);
  dir.make_full_device("m_tracer_out.txt");
  const auto call = call_entry(dir, "morva_");
  EXPECT_FALSE(call.returned);  // lost results end the process like an input error
  EXPECT_EQ(call.exit_status, 2);
  EXPECT_EQ(count_of(call.error_output, "m_tracer_out.txt"), 1) << call.error_output;
  EXPECT_EQ(count_of(dir.read("m_print_out.txt"), "Simulation year: "), 1);
}

}  // namespace
