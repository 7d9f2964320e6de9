// The result files of the gap model cannot be written: a link to a device
// that is always full (every write fails), or a directory of the file's name
// (opening fails; the tests run as root, so permission bits would not stop a
// write). The entry point and the report writers report the file by name and
// end the process with exit status 2, like an input error: lost results are
// never a success (a tracer on a full disk used to leave a partial print file
// and exit 0).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "robustness/hostile.h"
#include "tarvo/morva.h"

namespace {

using robustness::Blocker;
using robustness::blockers;

using robustness::bounded_call;
using robustness::describe;
using tarvo::test::Library;
using tarvo::test::WorkDir;

void call(const char* name) { Library::get().function<void()>(name)(); }

// A stand report and a tracer line of year 0, which start their files afresh.
void print_report() {
  int32_t nspec = 2, year = 0;
  char labels[] = "ACSA,FAGR,";
  float count[2] = {3, 1}, classes[20] = {}, all_classes[10] = {4}, figure = 1;
  Library::get()
      .function<void(int32_t*, char*, int32_t*, float*, float*, float*, float*, float*, float*, float*, float*,
                     float*, float*, float*, float*, float*, float*, float*, float*, float*, tarvo_text_length)>(
          "mprint_")(&nspec, labels, &year, &figure, count, classes, all_classes, count, count, count, count, count,
                     &figure, &figure, &figure, &figure, &figure, &figure, &figure, &figure, 10);
}

void trace_line() {
  int32_t nspec = 2, year = 0;
  float figure = 1, per_species[2] = {0.5f, 0.25f};
  Library::get().function<void(int32_t*, int32_t*, float*, float*, float*, float*, float*, float*, float*)>(
      "mtracer_")(&nspec, &year, &figure, &figure, &figure, &figure, &figure, &figure, per_species);
}

// The stand report of year 0 from the loaded stand.
void print_year_zero() {
  Library::get().data<tarvo_morva_run>("run_")->iyear = 0;
  call("printing_");
}

// The end of year 0: light among plots, then both reports, which are due.
void finish_year_zero() {
  Library::get().data<tarvo_morva_run>("run_")->iyear = 0;
  call("grid_");
}

struct Writer {
  const char* name;
  const char* file;
  std::function<void()> write;  // called after a successful run has loaded the model
};

void PrintTo(const Writer& w, std::ostream* out) { *out << w.name; }

const Writer writers[] = {
    {"morva_print", "m_print_out.txt", [] { call("morva_"); }},
    {"morva_tracer", "m_tracer_out.txt", [] { call("morva_"); }},
    {"printing", "m_print_out.txt", print_year_zero},
    {"grid_print", "m_print_out.txt", finish_year_zero},
    {"grid_tracer", "m_tracer_out.txt", finish_year_zero},
    {"mprint", "m_print_out.txt", print_report},
    {"mtracer", "m_tracer_out.txt", trace_line},
};

// The example forest, cut to twenty years so that a run takes moments.
void write_example(const WorkDir& dir) {
  std::string control = robustness::source_file("examples/morva/m_control_inp.txt");
  const std::size_t years = control.find("  400  years");
  ASSERT_NE(years, std::string::npos);
  control.replace(years, 12, "   20  years");
  dir.write("m_control_inp.txt", control);
  dir.write("m_site_inp.txt", robustness::source_file("examples/morva/m_site_inp.txt"));
  dir.write("m_species_inp.txt", robustness::source_file("examples/morva/m_species_inp.txt"));
}

class MorvaUnwritable : public testing::TestWithParam<std::tuple<Blocker, Writer>> {};

TEST_P(MorvaUnwritable, ReportsTheFileAndEndsWithStatus2) {
  const auto [blocker, writer] = GetParam();
  WorkDir dir;
  write_example(dir);
  robustness::expect_writer_refused(dir, blocker, writer.file, [] { call("morva_"); }, writer.write);
}

INSTANTIATE_TEST_SUITE_P(Morva, MorvaUnwritable, testing::Combine(testing::ValuesIn(blockers), testing::ValuesIn(writers)),
                         [](const testing::TestParamInfo<std::tuple<Blocker, Writer>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
