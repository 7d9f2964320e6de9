// The result files of the river model cannot be written: a link to a
// device that is always full (every write fails), or a directory of the file's
// name (opening fails; the tests run as root, so permission bits would not
// stop a write), or a disk that fills up. river reports the file by name and
// returns status 1, for either file, however many runs the run set holds;
// both files keep their earlier results, since the new ones replace them only
// when both are complete.
#include <gtest/gtest.h>

#include <tuple>

#include "robustness/hostile.h"

namespace {

const robustness::StatusModel model{"river", "river_inp.txt", "examples/river/river_inp.txt", "river_out.txt",
                                    "river_dex.txt"};
const char* const result_files[] = {"river_out.txt", "river_dex.txt"};

class RiverUnwritable : public testing::TestWithParam<std::tuple<robustness::Blocker, const char*>> {};

TEST_P(RiverUnwritable, ReportsTheFileAndReturnsOne) {
  const auto [blocker, blocked] = GetParam();
  robustness::expect_unwritable_refused(model, blocker, blocked);
}

TEST(RiverUnwritable, AFullDiskLeavesTheEarlierResultsOfBothFiles) {
  robustness::expect_full_disk_keeps_earlier_results(model);
}

TEST(RiverUnwritable, ResultFilesThatAreLinksStayLinks) { robustness::expect_links_kept(model); }

INSTANTIATE_TEST_SUITE_P(River, RiverUnwritable,
                         testing::Combine(testing::ValuesIn(robustness::blockers), testing::ValuesIn(result_files)),
                         robustness::blocked_file_name);

}  // namespace
