// docs/models.md shows the registry's tables of every model as the registry
// holds them: names, kinds, units, ranges and descriptions come from one place.
#include <gtest/gtest.h>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

class DocsTables : public ::testing::TestWithParam<ModelCase> {};

TEST_P(DocsTables, EqualTheRegistry) {
  const ModelCase& model = GetParam();
  WorkDir dir;
  const AppResult tables = run_tarvo({"inputs", model.name, "--markdown"}, dir.path());
  ASSERT_EQ(tables.status, 0) << tables.err;
  const std::string name = model.name;
  const std::string block = "<!-- registry: " + name + " (tarvo inputs " + name + " --markdown) -->\n" + tables.out +
                            "<!-- end registry: " + name + " -->\n";
  const std::string docs = file_text(std::string(TARVO_SOURCE_DIR) + "/docs/models.md");
  EXPECT_NE(docs.find(block), std::string::npos)
      << "docs/models.md does not hold the registry's tables of " << name
      << "; `python3 docs/registry_tables.py build/app/tarvo` writes them:\n"
      << block;
}

INSTANTIATE_TEST_SUITE_P(Models, DocsTables, ::testing::ValuesIn(model_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
