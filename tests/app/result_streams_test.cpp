// Result files are read a line at a time: a summary, the scan for NaN and an
// export of a file far larger than the memory they may use still work (a
// 350 MB result used to need 2.4 GB); a landscape of no states is summarised
// and exported; results that hold NaN are not reported as a plain success.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app_runner.h"
#include "app/commands/summary.h"
#include "app/host/catalogue.h"

namespace tarvo::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// The address space this process uses now, in bytes.
std::size_t address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A tracer file of `lines` lines (one every year, two species), the last of
// which holds NaN in its leaf-area index.
void write_tracer(const std::string& path, int lines) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  for (int year = 1; year <= lines; ++year)
    std::fprintf(out, "%d  1780.56   257.05   129.17    45.41 %8s    21.42    22.11    23.30\n", year,
                 year == lines ? "-nan" : "8.33");
  ASSERT_EQ(std::fclose(out), 0);
}

TEST(ResultStreams, AFileFarLargerThanTheMemoryAllowedIsSummarisedScannedAndExported) {
  if (address_sanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than any cap";
  const ModelCase* gap = model_case_named("morva");
  ASSERT_NE(gap, nullptr);
  if (!model_built(*gap)) GTEST_SKIP() << "the gap model is not in this build";
  WorkDir dir;
  dir.write("m_print_out.txt", read_test_data("app/m_print_out.txt"));
  constexpr int lines = 200000;  // about 17 MB
  write_tracer(dir.file("m_tracer_out.txt"), lines);

  run_in_child([&] {
    // Less room than the file's size: holding it whole cannot succeed.
    const rlim_t cap = address_space_in_use() + (8u << 20);
    const rlimit limit{cap, cap};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
    const app::ModelInfo* model = app::find_model("morva");
    ASSERT_NE(model, nullptr);
    std::ostringstream summary;
    app::summarise_results(*model, dir.path(), summary);
    EXPECT_NE(summary.str().find(std::to_string(lines) + " tracer lines"), std::string::npos) << summary.str();
    const std::vector<std::string> warnings = app::non_finite_warnings(*model, dir.path());
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.front().find("m_tracer_out.txt: lai holds NaN, first at year " + std::to_string(lines)),
              std::string::npos)
        << warnings.front();
  });

  // The export, as a command of at most 40 MB of address space (it needs
  // about 12 MB for itself), long and wide.
  for (const char* layout : {"--comment", "--wide"}) {
    const AppResult exported =
        run_program("/bin/sh",
                    {"-c", "ulimit -v 40000 && exec \"$0\" \"$@\"", TARVO_APP_PATH, "export", "m_tracer_out.txt",
                     layout, "-o", "/dev/null"},
                    dir.path());
    EXPECT_EQ(exported.status, 0) << layout << ": " << exported.err;
  }
}

// A semi-Markov input of `states` states: the library runs it and writes a
// table of the time and the total alone.
std::string landscape_input(int states) {
  char first[16];
  std::snprintf(first, sizeof first, "%7d\n", states);
  return std::string(first) + "   0.10     10  30.00\n\n\n\n\n\n\n";
}

TEST(ResultStreams, ALandscapeOfNoStatesIsSummarisedAndExported) {
  const ModelCase* semi = model_case_named("semi");
  ASSERT_NE(semi, nullptr);
  if (!model_built(*semi)) GTEST_SKIP() << "the semi-Markov model is not in this build";
  for (const int states : {0, -3}) {
    SCOPED_TRACE(states);
    WorkDir dir;
    dir.write("semi_inp.txt", landscape_input(states));
    const AppResult run = run_tarvo({"run", "semi", ".", "--no-check"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Semi-Markov landscape model: " + std::to_string(states) + " states"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("31 rows; final state totals at time 30.000:"), std::string::npos) << run.out;
    const AppResult exported = run_tarvo({"export", "."}, dir.path());
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find("semi,semi_out.txt,0,0,,n_states," + std::to_string(states) + ","),
              std::string::npos)
        << exported.out;
    // Each of the 31 rows: its total, and nothing else.
    EXPECT_EQ(count_of(exported.out, ",total,0.000,"), 31u) << exported.out;
    EXPECT_EQ(count_of(exported.out, ",amount["), 0u) << exported.out;
  }
}

TEST(ResultStreams, ARunWhoseResultsHoldNanSaysWhereTheyFirstDo) {
  const ModelCase* gap = model_case_named("morva");
  ASSERT_NE(gap, nullptr);
  if (!model_built(*gap)) GTEST_SKIP() << "the gap model is not in this build";
  WorkDir dir;
  for (const std::string& input : gap->inputs) dir.write(input, file_text(example_folder("morva") + "/" + input));
  const AppResult clean = run_tarvo({"run", "morva", "."}, dir.path());
  ASSERT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.err.find("NaN"), std::string::npos) << clean.err;

  // A height rate above zero: the height equation has no diameter for a
  // tree's height, and the stand figures become NaN.
  std::string species = dir.read("m_species_inp.txt");
  const auto at = species.find("35.000 -0.0250");
  ASSERT_NE(at, std::string::npos);
  dir.write("m_species_inp.txt", species.replace(at, 14, "35.000 99.9999"));
  const AppResult run = run_tarvo({"run", "morva", ".", "--no-check"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("tarvo: warning: m_tracer_out.txt: lai holds NaN, first at year 10 (row 2)"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("tarvo: warning: m_print_out.txt: mean_dbh holds NaN, first at year 50 (row 2)"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("tarvo: warning: the results hold NaN or infinite values"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tarvo::test
