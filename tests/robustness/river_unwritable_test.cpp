// The result files of the river model cannot be written: a link to a
// device that is always full (every write fails), or a directory of the file's
// name (opening fails; the tests run as root, so permission bits would not
// stop a write). river reports the file by name and returns status 1, for
// either file, however many runs the run set holds.
#include <gtest/gtest.h>

#include <tuple>

#include "robustness/hostile.h"

namespace {

const robustness::StatusModel model{"river", "river_inp.txt", "examples/river/river_inp.txt"};
const char* const result_files[] = {"river_out.txt", "river_dex.txt"};

class RiverUnwritable : public testing::TestWithParam<std::tuple<robustness::Blocker, const char*>> {};

TEST_P(RiverUnwritable, ReportsTheFileAndReturnsOne) {
  const auto [blocker, blocked] = GetParam();
  robustness::expect_unwritable_refused(model, blocker, blocked);
}

INSTANTIATE_TEST_SUITE_P(River, RiverUnwritable,
                         testing::Combine(testing::ValuesIn(robustness::blockers), testing::ValuesIn(result_files)),
                         robustness::blocked_file_name);

}  // namespace
