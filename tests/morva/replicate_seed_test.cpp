// Replicates of the gap model: a host-chosen seed restarts the three random
// streams from its negative, and without one (or after seed 0) every call
// repeats the forest of the fixed restart from -1.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "morva/blocks.h"
#include "support/host.h"

namespace {

using tarvo::test::Library;
using tarvo::test::WorkDir;
using tarvo::test::call_in;

using SeedFunction = void(std::int32_t);
using EntryFunction = void();

// The example forest, shortened to 60 years so that each run is quick; the
// streams are drawn from every year, so 60 years tell seeds apart.
void write_short_example(const WorkDir& dir) {
  for (const char* name : {"m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"}) {
    std::string body = tarvo::test::read_source_file(std::string("examples/morva/") + name);
    if (std::string(name) == "m_control_inp.txt") {
      const auto years = body.find("  400  years");
      EXPECT_NE(years, std::string::npos) << "the example's year record moved";
      if (years != std::string::npos) body.replace(years, 5, "   60");
    }
    dir.write(name, body);
  }
}

// Runs the model in dir after seed(seed) (none when seed_calls is empty) and
// returns the tracer and the stand reports.
std::string forest_after(const WorkDir& dir, const std::vector<std::int32_t>& seed_calls) {
  const auto call = call_in(dir, [&] {
    auto* seed = Library::get().function<SeedFunction>("tarvo_morva_seed");
    for (std::int32_t s : seed_calls) seed(s);
    Library::get().function<EntryFunction>("morva_")();
    return 0;
  });
  EXPECT_TRUE(call.returned) << call.error_output;
  return dir.read("m_tracer_out.txt") + dir.read("m_print_out.txt");
}

TEST(GapModelSeed, WithoutASeedOrWithSeedOneOrZeroTheForestIsTheFixedOne) {
  WorkDir dir;
  write_short_example(dir);
  const std::string fixed = forest_after(dir, {});
  ASSERT_FALSE(fixed.empty());
  struct Case {
    const char* name;
    std::vector<std::int32_t> seed_calls;
  };
  const Case cases[] = {
      {"seed 1 is the fixed restart", {1}},
      {"seed 0 after another seed restores it", {5, 0}},
      {"a negative seed restores it", {5, -3}},
  };
  for (const Case& c : cases) EXPECT_EQ(forest_after(dir, c.seed_calls), fixed) << c.name;
}

TEST(GapModelSeed, EachSeedGivesItsOwnForestAndTheSameSeedTheSameForest) {
  WorkDir dir;
  write_short_example(dir);
  const std::string one = forest_after(dir, {1});
  const std::string two = forest_after(dir, {2});
  const std::string three = forest_after(dir, {3});
  EXPECT_NE(two, one);
  EXPECT_NE(three, one);
  EXPECT_NE(three, two);
  EXPECT_EQ(forest_after(dir, {2}), two);
}

// Initialisation restarts the recruitment and mortality streams from -s and
// the weather stream from -s followed by its one discarded draw.
TEST(GapModelSeed, InitialisationRestartsTheStreamsFromTheNegativeSeed) {
  WorkDir dir;
  write_short_example(dir);
  for (std::int32_t s : {1, 4, 1000}) {
    const auto call = call_in(dir, [&] {
      Library& library = Library::get();
      auto* run = library.data<tarvo_morva_run>("run_");
      run->igrid = 1;  // the example's control file: 6 x 6 plots, shading among them
      run->nrow = 6;
      run->ncol = 6;
      library.function<SeedFunction>("tarvo_morva_seed")(s);
      library.function<EntryFunction>("initl_")();
      if (run->iseed2 != -s || run->iseed3 != -s) return 1;
      const std::int32_t weather = run->iseed1;
      std::int32_t fresh = -s;
      library.function<float(std::int32_t*)>("ran1_")(&fresh);
      return fresh == weather ? 0 : 2;
    });
    ASSERT_TRUE(call.returned) << call.error_output;
    EXPECT_EQ(call.return_value, 0) << "seed " << s << (call.return_value == 1 ? ": recruitment or mortality stream"
                                                                              : ": weather stream");
  }
}

}  // namespace
