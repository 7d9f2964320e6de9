// The result files of the forest succession model cannot be written: a link to a
// device that is always full (every write fails), or a directory of the file's
// name (opening fails; the tests run as root, so permission bits would not
// stop a write). forsucc reports the file by name and returns status 1, for
// either file, however many runs the run set holds.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "robustness/hostile.h"

namespace {

using robustness::bounded_call;
using robustness::describe;
using tarvo::test::Library;
using tarvo::test::WorkDir;

struct Blocker {
  const char* name;
  void (WorkDir::*make)(std::string_view) const;
};

void PrintTo(const Blocker& b, std::ostream* out) { *out << b.name; }

const Blocker blockers[] = {{"FullDevice", &WorkDir::make_full_device}, {"Directory", &WorkDir::make_directory}};
const char* const result_files[] = {"forsucc_out.txt", "forsucc_dex.txt"};

class ForsuccUnwritable : public testing::TestWithParam<std::tuple<Blocker, const char*>> {};

TEST_P(ForsuccUnwritable, ReportsTheFileAndReturnsOne) {
  const auto [blocker, blocked] = GetParam();
  WorkDir dir;
  dir.write("forsucc_inp.txt", robustness::source_file("examples/forest_succession/forsucc_inp.txt"));
  (dir.*blocker.make)(blocked);
  auto run = bounded_call(dir, [] {
    auto* entry = Library::get().function<int()>("forsucc");
    // A second call meets the same refusal.
    return entry() * 10 + entry();
  });
  ASSERT_TRUE(run.returned) << describe(run);
  EXPECT_EQ(run.return_value, 11) << run.error_output;
  EXPECT_TRUE(robustness::names_file(run.error_output, blocked)) << run.error_output;
  EXPECT_EQ(run.error_output.rfind("tarvo: ", 0), 0u) << run.error_output;
}

INSTANTIATE_TEST_SUITE_P(Forsucc, ForsuccUnwritable,
                         testing::Combine(testing::ValuesIn(blockers), testing::ValuesIn(result_files)),
                         [](const testing::TestParamInfo<std::tuple<Blocker, const char*>>& info) {
                           std::string file = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) + "_" + file.substr(file.size() - 7, 3);
                         });

}  // namespace
