// Values of the forest succession input that are not wholly numbers of their
// kind, steps that never reach the end time, counts beyond 32 bits and a file
// that ends early: each is refused with one line naming the file, line,
// entry and token, status 1, and nothing touched. Before, a typed "3.O" read
// as 3, shifted every later entry and gave -nan results with status 0.
#include <gtest/gtest.h>

#include "robustness/forest_succession_value_cases.h"

namespace {

using robustness::TokenCase;

const robustness::TokenModel& model = robustness::forsucc_model;
const auto& cases = robustness::forsucc_value_cases;

class ForsuccValues : public testing::TestWithParam<TokenCase> {};

// The body holds no checks of its own: what counts as refused is decided in the shared helper.
TEST_P(ForsuccValues, RefusedWithEverythingLeftAsItWas) { robustness::expect_token_input_refused(model, GetParam()); }

// Row names become test names, so they must be unique and use only letters, digits and
// underscores, or GoogleTest rejects them.
INSTANTIATE_TEST_SUITE_P(Forsucc, ForsuccValues, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

}  // namespace
