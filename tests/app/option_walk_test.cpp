// The walk over a subcommand's arguments: values attached with = or given
// next, a missing value named, positional arguments as given.
#include <gtest/gtest.h>

#include "app/commands/commands.h"

namespace {

using tarvo::app::Arguments;
using tarvo::app::MissingValue;
using tarvo::app::OptionWalk;

TEST(OptionWalk, SplitsAttachedValuesAndTakesTheNextArgumentOtherwise) {
  // The first = alone splits an attached value, so --range=depth=1:4 gives --range and depth=1:4,
  // while x=y, with no leading dash, stays whole.
  const Arguments arguments = {"river", "--range=depth=1:4", "--range", "n_init=1:2", "-o", "out", "x=y", "--force"};
  OptionWalk walk(arguments);
  std::vector<std::pair<std::string, std::string>> seen;
  while (walk.next()) {
    const std::string name = walk.name();
    // The caller decides which options take a value: calling value() is what consumes the
    // following argument, so n_init=1:2 and out never appear as names of their own.
    const bool takes_value = name == "--range" || name == "-o";
    seen.emplace_back(name, takes_value ? walk.value() : "");
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"river", ""}, {"--range", "depth=1:4"}, {"--range", "n_init=1:2"}, {"-o", "out"}, {"x=y", ""}, {"--force", ""}};
  EXPECT_EQ(seen, expected);
}

TEST(OptionWalk, AValueMissingAtTheEndIsNamed) {
  const Arguments arguments = {"--seed"};
  OptionWalk walk(arguments);
  ASSERT_TRUE(walk.next());
  EXPECT_EQ(walk.given(), "--seed");
  try {
    walk.value();
    // Reached only if value() returns instead of throwing; without it the test would pass with no
    // exception.
    ADD_FAILURE() << "a value was found";
  } catch (const MissingValue& missing) {
    EXPECT_STREQ(missing.what(), "--seed needs a value");
  }
  // The failed value() leaves the walk at its end.
  EXPECT_FALSE(walk.next());
}

}  // namespace
