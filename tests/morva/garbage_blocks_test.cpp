// A host may leave anything in the exported blocks before it calls a step
// function. Whatever the counts, indices, classes and reals hold, the soil
// water balance, the demography, the grid and the reports must stay inside
// their arrays and return (the sanitizer build checks the first).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "morva/stand_fixture.h"

namespace {

using namespace stand_test;

// A small deterministic generator of garbage.
struct Garbage {
  std::uint64_t state;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state >> 16);
  }
  void fill(void* block, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(block);
    for (std::size_t n = 0; n < size; ++n) bytes[n] = static_cast<unsigned char>(next());
  }
  // A value that is often in range and sometimes far out of it.
  int32_t small(int32_t low, int32_t high) {
    switch (next() % 4) {
      case 0: return static_cast<int32_t>(next());
      case 1: return -static_cast<int32_t>(next() % 1000);
      default: return low + static_cast<int32_t>(next() % static_cast<std::uint32_t>(high - low + 1));
    }
  }
};

TEST(GarbageBlocks, StepFunctionsStayInsideTheirArraysWhateverTheBlocksHold) {
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    WorkDir dir;
    auto got = in_child(dir, [&](Probe&) {
      Garbage g{seed * 0x9E3779B97F4A7C15ull};
      g.fill(&run(), sizeof(tarvo_morva_run));
      g.fill(&site(), sizeof(tarvo_morva_site));
      g.fill(&plots(), sizeof(tarvo_morva_plots));
      g.fill(&trees(), sizeof(tarvo_morva_trees));
      g.fill(&spp(), sizeof(tarvo_morva_spp));
      // Every other seed keeps the counts and classes near their ranges, so
      // that the loops get past their first checks.
      if (seed % 2 == 0) {
        run().nrow = 1 + static_cast<int32_t>(g.next() % 10);
        run().ncol = 1 + static_cast<int32_t>(g.next() % 10);
        run().nspec = g.small(0, 20);
        run().maxtr = g.small(0, 200);
        run().iprint = g.small(0, 5);
        run().itrace = g.small(0, 5);
        run().nrise = g.small(0, 20);
        run().igrid = 1;
        for (int32_t& n : site().nlay) n = g.small(0, 10);
        for (int j = 0; j < 10; ++j)
          for (int i = 0; i < 10; ++i) {
            plots().ntree[j][i] = g.small(0, 200);
            plots().isoil[j][i] = g.small(1, 9);
            plots().itop[j][i] = g.small(2, 85);
            for (int k = 0; k < 200; ++k) {
              trees().ispec[j][i][k] = g.small(1, 20);
              trees().icb[j][i][k] = g.small(1, 85);
              trees().nogro[j][i][k] = g.small(0, 3);
            }
          }
        for (int s = 0; s < 20; ++s) {
          spp().ilite[s] = g.small(1, 5);
          spp().idrt[s] = g.small(0, 10);
          spp().initr[s] = g.small(0, 3);
          spp().iform[s] = g.small(0, 9);
          spp().nsprt[s] = g.small(0, 9);
          spp().ndead[s][0] = g.small(0, 200);
          spp().ndead[s][1] = g.small(0, 200);
        }
      }
      for (int32_t i = 0; i <= 11; ++i)
        for (int32_t j = 0; j <= 11; ++j) {
          for (const char* name : {"solwat_", "mortal_", "grow_", "regen_"}) step(name, i, j);
        }
      for (int32_t level : {-5, 0, 1, 50, 85, 86, 1000})
        for (int32_t band : {-3, 0, 1, 10, 100})
          for (int32_t direction = -1; direction <= 5; ++direction) {
            int32_t i = 1, j = 1;
            Library::get().function<float(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*)>("dla_")(
                &i, &j, &level, &band, &direction);
          }
      run().iyear = 0;
      call("grid_");
      call("printing_");
    });
    EXPECT_EQ(got["returned"], 1) << "garbage seed " << seed;
  }
}

}  // namespace
