// The returning call against the entry points it stands in for: the same
// report, word for word, for a refused input and for a result file that
// cannot be written, and the statuses that tell the two apart. Each call runs
// in a child process with the library loaded as a host loads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/host.h"

namespace tarvo::test {
namespace {

struct Case {
  const char* name;      // test name
  const char* model;     // given to tarvo_run
  const char* entry;     // the entry point
  const char* folder;    // model and example folder
  bool returns_status;   // forsucc and river return a status; the others end the process
  std::vector<std::string> inputs;
  const char* spoiled;   // input file replaced, or result file made a folder
  const char* text;      // the input's new text; null: the result file is blocked
};

const Case cases[] = {
    {"semi_input", "semi", "semi_", "semi", false, {"semi_inp.txt"}, "semi_inp.txt", "      5\n   0.10     10  30.00\n"},
    {"semi_output", "semi", "semi_", "semi", false, {"semi_inp.txt"}, "semi_out.txt", nullptr},
    {"forsucc_input", "forsucc", "forsucc", "forest_succession", true, {"forsucc_inp.txt"}, "forsucc_inp.txt",
     "Sensitivity dbh_max\nEnd 40\n"},
    {"forsucc_output", "forsucc", "forsucc", "forest_succession", true, {"forsucc_inp.txt"}, "forsucc_dex.txt",
     nullptr},
    {"river_input", "river", "river", "river", true, {"river_inp.txt"}, "river_inp.txt", "Sensitivity p_load\n"},
    {"river_output", "river", "river", "river", true, {"river_inp.txt"}, "river_out.txt", nullptr},
    {"cerio_input", "cerio", "cerio_", "cerio", false, {"cerio_inp.txt"}, "cerio_inp.txt", "Sensitivity_par\n"},
    {"cerio_output", "cerio", "cerio_", "cerio", false, {"cerio_inp.txt"}, "cerio_dex.txt", nullptr},
    {"morva_input", "morva", "morva_", "morva", false, {"m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"},
     "m_site_inp.txt", "Site\n"},
    {"morva_output", "morva", "morva_", "morva", false,
     {"m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"}, "m_tracer_out.txt", nullptr},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

bool built(const Case& c) {
  const std::string parts = std::string(",") + TARVO_PARTS + ",";
  return parts.find(std::string(",") + c.folder + ",") != std::string::npos;
}

std::string example_text(const Case& c, const std::string& name) {
  return tarvo::test::read_source_file("examples/" + std::string(c.folder) + "/" + name);
}

void prepare(const WorkDir& dir, const Case& c) {
  for (const std::string& input : c.inputs) dir.write(input, example_text(c, input));
  if (c.text != nullptr)
    dir.write(c.spoiled, c.text);
  else
    dir.make_directory(c.spoiled);
}

class ReturningCall : public ::testing::TestWithParam<Case> {};

TEST_P(ReturningCall, ReportsWhatTheEntryPointReportsAndReturns) {
  const Case& c = GetParam();
  if (!built(c)) GTEST_SKIP() << c.folder << " is not built into the library";

  WorkDir direct;
  prepare(direct, c);
  const CallResult entry = call_entry(direct, c.entry, c.returns_status);
  ASSERT_TRUE(entry.exited);
  ASSERT_FALSE(entry.error_output.empty());
  if (c.returns_status) {
    EXPECT_TRUE(entry.returned);
    EXPECT_EQ(entry.return_value, 1);
  } else {
    EXPECT_FALSE(entry.returned) << "the entry point went on after " << entry.error_output;
    EXPECT_EQ(entry.exit_status, 2);
  }

  // The returning call, twice in one process: the message is the entry
  // point's report without its line end, and the process goes on.
  WorkDir returning;
  prepare(returning, c);
  const std::string message_file = returning.file("message.txt");
  const CallResult call = call_in(returning, [&] {
    auto* run = Library::get().function<std::int32_t(const char*, const char*, char*, std::size_t)>("tarvo_run");
    char first[512];
    char second[512];
    const std::int32_t status = run(c.model, nullptr, first, sizeof first);
    if (run(c.model, ".", second, sizeof second) != status || std::string(first) != second) return 99;
    std::FILE* out = std::fopen(message_file.c_str(), "w");
    std::fputs(first, out);
    std::fclose(out);
    return static_cast<int>(status);
  });
  ASSERT_TRUE(call.returned) << call.error_output;
  EXPECT_EQ(call.return_value, c.text != nullptr ? 1 : 2);
  EXPECT_EQ(returning.read("message.txt") + "\n", entry.error_output);
  EXPECT_EQ(call.error_output, entry.error_output + entry.error_output);
  EXPECT_NE(entry.error_output.find(c.spoiled), std::string::npos) << entry.error_output;
}

INSTANTIATE_TEST_SUITE_P(Models, ReturningCall, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
