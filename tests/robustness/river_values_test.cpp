// Values of the river input that are not wholly numbers of their kind, steps
// that never reach the end time, counts beyond 32 bits and a file that ends
// early: each is refused with one line naming the file, line, entry and
// token, status 1, and nothing touched. Before, a typo on line 11 shifted the
// file and was reported as a fault of entry 58 on line 48, and a start time
// of -1e38 announced 2147483647 rows and wrote until the disk was full.
#include <gtest/gtest.h>

#include "robustness/river_value_cases.h"

namespace {

using robustness::TokenCase;

const robustness::TokenModel& model = robustness::river_model;
const auto& cases = robustness::river_value_cases;

class RiverValues : public testing::TestWithParam<TokenCase> {};

TEST_P(RiverValues, RefusedWithEverythingLeftAsItWas) { robustness::expect_token_input_refused(model, GetParam()); }

INSTANTIATE_TEST_SUITE_P(River, RiverValues, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

}  // namespace
