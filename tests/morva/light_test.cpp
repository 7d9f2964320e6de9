// Tree equations and the stand bookkeeping of one plot: crowns placed in the
// light above them, crown bases raised, monthly leaf area, biomass, basal
// area, the light profile and the nitrogen responses. Expected numbers were
// worked out by hand or recomputed independently in double precision from
// the equations and constant tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "morva/blocks.h"
#include "support/host.h"

namespace {

using namespace tarvo::morva;

float height(float d, float b1 = 35, float b2 = -0.06f, float b3 = 1.2f) { return height_(&d, &b1, &b2, &b3); }
float leaf(float d, float h, float cb, std::int32_t g) { return aleaf_(&d, &h, &cb, &g); }
float wood(float d, std::int32_t g) { return wood_(&d, &g); }
float light(std::int32_t k, float q) { return alf_(&k, &q); }
float nitrogen(std::int32_t k, float x) { return fertf_(&k, &x); }

TEST(TreeEquations, HeightHasBreastHeightAsFloor) {
  // 35 (1 - exp(-0.06 D))^1.2: 1.15423 m at 1 cm (below 1.37), 28.17768 m at 30 cm.
  EXPECT_EQ(height(1), 1.37f);
  EXPECT_NEAR(height(30), 28.17768, 1e-4);
  EXPECT_NEAR(height(16), 19.61104, 1e-4);
}

TEST(TreeEquations, LeafArea) {
  struct Case {
    const char* name;
    float d, h, cb;
    std::int32_t group;
    double area;
  };
  const Case cases[] = {
      // 0.160694 x 10^2.129 x (10 - 1 + 1) / 10.
      {"group 0", 10, 10, 1, 0, 21.62717},
      // Crown base at layer 1: Dc = 0.95 D = 19, r = 9.5, sapwood
      // 4.67 (1 - exp(-0.682)) = 2.30882, leaves 0.56 pi (r^2 - (r - w)^2).
      {"group 1, crown to the ground", 20, 20, 1, 1, 67.79780},
      // Crown base at half height: Dc = D sqrt(0.67829/4 - 1.64733/2 + 0.96904).
      {"group 1, crown from half height", 20, 20, 10, 1, 36.21265},
      // Near the top the stem is thinner than the sapwood is wide: no heartwood.
      {"group 1, sapwood only", 10, 10, 9, 1, 1.57711},
      // At the top the crown-ratio polynomial is 0: no leaves, and no NaN.
      {"group 1, crown base at the top", 10, 10, 10, 1, 0.0},
      {"group 5, crown base at the top", 10, 10, 10, 5, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(leaf(c.d, c.h, c.cb, c.group), c.area, 2e-4 * (1 + c.area)) << c.name;
}

TEST(TreeEquations, WoodyBiomass) {
  // exp(wa ln D + wb): group 1 at 20 cm exp(2.6933 ln 20 - 3.4053) = 105.9647 kg,
  // group 9 exp(2.6273 ln 20 - 2.7894) = 160.9812 kg; group 0 has no
  // coefficients of its own and takes group 1's.
  EXPECT_NEAR(wood(20, 1), 105.9647, 1e-3);
  EXPECT_NEAR(wood(20, 9), 160.9812, 1e-3);
  EXPECT_EQ(wood(20, 0), wood(20, 1));
}

TEST(TreeEquations, DiameterIncrement) {
  // G 170, the leaf area of a 20-cm group-1 tree with its crown to the ground,
  // height 22.76648 m, Dmax 100: 0.0840234 cm a year.
  float g = 170, d = 20, h = 22.766477f, dmax = 100, b1 = 35, b2 = -0.06f, b3 = 1.2f;
  float l = leaf(d, h, 1, 1);
  EXPECT_NEAR(dinco_(&g, &l, &d, &h, &dmax, &b1, &b2, &b3), 0.0840234, 2e-6);
  // Where D H reaches Dmax hb1 the tree cannot grow.
  d = 100, h = 35;
  EXPECT_NEAR(dinco_(&g, &l, &d, &h, &dmax, &b1, &b2, &b3), 0.0, 1e-9);
}

TEST(TreeEquations, LightResponse) {
  // (1 - exp(-(q - a) b)) c, clamped at 0 below the compensation light.
  EXPECT_NEAR(light(1, 1.0f), 1.0037405, 1e-6);
  EXPECT_NEAR(light(5, 1.0f), 1.0025091, 1e-6);
  EXPECT_NEAR(light(3, 0.5f), 0.7117849, 1e-6);
  // The table's 0.15 is a single-precision real like every real of the
  // model: at the float 0.15 the response is exactly 0, the float above it
  // gets a response just above 0, the float below it none.
  EXPECT_EQ(light(1, 0.15f), 0.0f);
  EXPECT_EQ(light(1, std::nextafter(0.15f, 1.0f)),
            static_cast<float>((1 - std::exp(-(double(std::nextafter(0.15f, 1.0f)) - double(0.15f)) *
                                             double(1.18855f))) *
                               double(1.57851f)));
  EXPECT_GT(light(1, std::nextafter(0.15f, 1.0f)), 0.0f);
  EXPECT_EQ(light(1, std::nextafter(0.15f, 0.0f)), 0.0f);
  EXPECT_EQ(light(1, 0.05f), 0.0f);  // below it: 0, not negative
  EXPECT_GT(light(5, 0.05f), 0.0f);  // a tolerant class still responds there
}

TEST(TreeEquations, NitrogenResponse) {
  // Class 0 is not limited by nitrogen.
  for (float x : {0.0f, 0.5f, 7.0f}) EXPECT_EQ(nitrogen(0, x), 1.0f) << x;
  // Full supply: (1 - exp((1 - a) b)) c.
  EXPECT_EQ(nitrogen(1, 1), 1.0000025f);
  EXPECT_EQ(nitrogen(2, 1), 1.0000008f);
  EXPECT_EQ(nitrogen(3, 1), 1.0000021f);
  // Half the supply.
  EXPECT_NEAR(nitrogen(1, 0.5f), 0.7564386, 1e-6);
  EXPECT_NEAR(nitrogen(2, 0.5f), 0.8769968, 1e-6);
  EXPECT_NEAR(nitrogen(3, 0.5f), 0.8827049, 1e-6);
  // At a(1) the response is 0; with no supply every class is clamped to 0.
  EXPECT_EQ(nitrogen(1, 0.17588f), 0.0f);
  for (std::int32_t k = 1; k <= 3; ++k) EXPECT_EQ(nitrogen(k, 0), 0.0f) << k;
}

// One 1 x 1 grid with a single shade-tolerant (class 5) group-1 species, a
// 100 m2 plot, extinction 0.4 and a season from day 100 to day 280. Each test
// prepares the blocks and runs in a child process, so the blocks it changes
// reach no other test.
class Bookkeeping : public ::testing::Test {
 protected:
  void prepare() {
    run_ = {};
    run_.nrow = run_.ncol = 1;
    run_.nspec = 1;
    run_.nsoil = 1;
    site_.parea = 100;
    site_.xk = 0.4f;
    site_.dstart = 100;
    site_.dend = 280;
    site_.avn[0] = 1000;
    for (float& f : site_.fnit) f = 1;
    plots_ = {};
    trees_ = {};
    isoil(1, 1) = 1;
    itop(1, 1) = 2;
    for (int h = 1; h <= light_levels; ++h) al(h, 1, 1) = 1;
    spp_.hb1[0] = 35, spp_.hb2[0] = -0.06f, spp_.hb3[0] = 1.2f;
    spp_.dbhmx[0] = 100, spp_.grate[0] = 170;
    spp_.iform[0] = 1, spp_.ilite[0] = 5, spp_.initr[0] = 1;
  }
  void add_tree(float d, int crown_base) {
    const int k = ++ntree(1, 1);
    ispec(k, 1, 1) = 1;
    dbh(k, 1, 1) = d;
    icb(k, 1, 1) = crown_base;
  }
  void books() {
    std::int32_t i = 1, j = 1;
    books_(&i, &j);
  }
};

TEST_F(Bookkeeping, EmptyPlot) {
  tarvo::test::run_in_child([&] {
    prepare();
    al(10, 1, 1) = 0.3f;  // above the highest occupied level + 1: left alone
    books();
    for (int h = 1; h <= leaf_layers; ++h) EXPECT_EQ(fla(h, 1, 1), 0.0f) << h;
    EXPECT_EQ(itop(1, 1), 2);
    for (int h = 1; h <= 3; ++h) EXPECT_EQ(al(h, 1, 1), 1.0f) << h;
    EXPECT_EQ(al(10, 1, 1), 0.3f);
    EXPECT_EQ(bioms(1, 1), 0.0f);
    EXPECT_EQ(site_.fnit[0], 1.0000025f);
    EXPECT_EQ(site_.fnit[1], 1.0000008f);
    EXPECT_EQ(site_.fnit[2], 1.0000021f);
  });
}

TEST_F(Bookkeeping, SaplingBelowBreastHeightHasItsCrownInTheLowestLayer) {
  tarvo::test::run_in_child([&] {
    prepare();
    // 1 cm: the height equation gives 1.154 m, so H = 1.37 and the top layer is
    // 1; with its crown base at 1 the whole crown (0.2185435 m2) sits in layer 1.
    add_tree(1, 1);
    books();
    EXPECT_NEAR(fla(1, 1, 1), 0.2185435 / 100, 1e-8);
    EXPECT_EQ(fla(2, 1, 1), 0.0f);
    EXPECT_EQ(icb(1, 1, 1), 1);
    EXPECT_EQ(itop(1, 1), 2) << "at least 2";
    EXPECT_NEAR(al(1, 1, 1), 0.9991262, 1e-7);  // exp(-0.4 x 0.002185)
    EXPECT_EQ(al(2, 1, 1), 1.0f);
    EXPECT_EQ(al(3, 1, 1), 1.0f);
  });
}

TEST_F(Bookkeeping, ShadedCrownIsCutAndItsBaseRaised) {
  tarvo::test::run_in_child([&] {
    prepare();
    // 16 cm: H = 19.611 m, top layer 20, crown base 5, leaf area 35.78732 m2 over
    // 16 layers, q = 2.236707. The light above layer 12 is below the class's
    // compensation light 0.03, so leaves go to layers 20 down to 13 (8 layers)
    // and the crown base becomes 13.
    add_tree(16, 5);
    for (int h = 1; h <= 13; ++h) al(h, 1, 1) = 0.01f;
    books();
    const double q = 2.2367074;
    for (int h = 13; h <= 20; ++h) EXPECT_NEAR(fla(h, 1, 1), q / 100, 1e-7) << h;
    EXPECT_EQ(fla(12, 1, 1), 0.0f);
    EXPECT_EQ(fla(21, 1, 1), 0.0f);
    EXPECT_EQ(icb(1, 1, 1), 13);
    EXPECT_EQ(itop(1, 1), 20);
    // Light: exp(-0.4 x leaf area above): 0.9910931 under layer 20, 0.9309268
    // under layer 13 and everything below it.
    EXPECT_EQ(al(21, 1, 1), 1.0f);
    EXPECT_NEAR(al(20, 1, 1), 0.9910931, 1e-6);
    EXPECT_NEAR(al(13, 1, 1), 0.9309268, 1e-6);
    EXPECT_NEAR(al(1, 1, 1), 0.9309268, 1e-6);
    // The displayed leaf area 8 q = 17.89366 m2 counts in every month (group 1 is evergreen).
    for (int m = 1; m <= 12; ++m) EXPECT_NEAR(flai(m, 1, 1), 0.1789366, 1e-6) << m;
    // Biomass exp(2.6933 ln 16 - 3.4053), basal area pi (16/200)^2 with pi = 3.14159.
    EXPECT_NEAR(bioms(1, 1), 58.09695, 1e-3);
    EXPECT_NEAR(basp(1, 1, 1), 0.020106176, 1e-8);
  });
}

TEST_F(Bookkeeping, RaisedCrownBaseNeverComesDown) {
  tarvo::test::run_in_child([&] {
    prepare();
    add_tree(16, 5);
    for (int h = 1; h <= 13; ++h) al(h, 1, 1) = 0.01f;
    books();
    ASSERT_EQ(icb(1, 1, 1), 13);
    // Next year the light is full again; the crown keeps its raised base.
    for (int h = 1; h <= light_levels; ++h) al(h, 1, 1) = 1;
    books();
    EXPECT_EQ(icb(1, 1, 1), 13);
    EXPECT_EQ(fla(12, 1, 1), 0.0f);
    EXPECT_GT(fla(13, 1, 1), 0.0f);
  });
}

TEST_F(Bookkeeping, CrownBaseAtTheTopLayer) {
  tarvo::test::run_in_child([&] {
    prepare();
    // 8 cm: H = 11.002 m, top layer 11. With the crown base at 11 the whole crown
    // is one layer; it is placed only if the light above layer 11 reaches 0.03.
    struct Case {
      const char* name;
      float light_above;
      bool placed;
    };
    for (const Case& c : {Case{"lit", 1.0f, true}, Case{"dark", 0.02f, false}}) {
      prepare();
      add_tree(8, 11);
      al(12, 1, 1) = c.light_above;
      const float expected = leaf(8, height(8), 11, 1);
      books();
      if (c.placed) {
        EXPECT_NEAR(fla(11, 1, 1), expected / 100, 1e-8) << c.name;
        EXPECT_EQ(icb(1, 1, 1), 11) << c.name;
      } else {
        EXPECT_EQ(fla(11, 1, 1), 0.0f) << c.name;
        EXPECT_EQ(icb(1, 1, 1), 12) << c.name << ": no layer received leaves";
        EXPECT_EQ(flai(6, 1, 1), 0.0f) << c.name;
      }
      // Biomass and basal area count whether or not leaves were placed.
      EXPECT_GT(bioms(1, 1), 0.0f) << c.name;
    }
  });
}

TEST_F(Bookkeeping, CrownBaseAboveTheTreeAddsNothingButItsHeight) {
  tarvo::test::run_in_child([&] {
    prepare();
    // 16 cm (H 19.6 m, top layer 20) with its crown base at 25: skipped, but the
    // plot's highest occupied layer is still its top layer.
    add_tree(16, 25);
    books();
    EXPECT_EQ(itop(1, 1), 20);
    EXPECT_EQ(bioms(1, 1), 0.0f);
    EXPECT_EQ(basp(1, 1, 1), 0.0f);
    EXPECT_EQ(icb(1, 1, 1), 25);
    for (int h = 1; h <= leaf_layers; ++h) EXPECT_EQ(fla(h, 1, 1), 0.0f) << h;
  });
}

TEST_F(Bookkeeping, TreesTallerThanTheLayersStopAtTheTopLayer) {
  tarvo::test::run_in_child([&] {
    prepare();
    // hb1 120 m: a 200-cm tree is 117.6 m tall, but its top layer is 85. A crown
    // reaching the ground fills layers 85 to 1 (the light above layer 85 is
    // level 86). Once its base has been raised above layer 85 it has no crown
    // layer left: nothing is placed, and nothing becomes a NaN.
    spp_.hb1[0] = 120;
    spp_.dbhmx[0] = 300;
    add_tree(200, 1);
    books();
    EXPECT_EQ(itop(1, 1), 85);
    EXPECT_GT(fla(1, 1, 1), 0.0f);
    EXPECT_EQ(fla(85, 1, 1), fla(1, 1, 1));
    EXPECT_EQ(icb(1, 1, 1), 1);
    EXPECT_EQ(al(86, 1, 1), 1.0f);

    prepare();
    spp_.hb1[0] = 120;
    spp_.dbhmx[0] = 300;
    add_tree(200, 86);
    books();
    EXPECT_EQ(itop(1, 1), 85);
    for (int h = 1; h <= leaf_layers; ++h) EXPECT_EQ(fla(h, 1, 1), 0.0f) << h;
    EXPECT_EQ(icb(1, 1, 1), 86);
    EXPECT_GT(bioms(1, 1), 0.0f);
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(flai(m, 1, 1), 0.0f) << m;
    for (float f : site_.fnit) EXPECT_FALSE(std::isnan(f));
  });
}

TEST_F(Bookkeeping, DeciduousGroupsKeepATenthOutsideTheSeason) {
  tarvo::test::run_in_child([&] {
    prepare();
    // Season days 100 to 280: full leaves in months int(100/30) + 1 = 4 to
    // int(280/30) + 1 = 10, a tenth in the others. Group 6 sheds, group 5 does not.
    for (std::int32_t group : {5, 6}) {
      prepare();
      spp_.iform[0] = group;
      add_tree(16, 5);
      books();
      const float full = flai(7, 1, 1);
      ASSERT_GT(full, 0.0f);
      for (int m = 1; m <= 12; ++m) {
        const bool in_season = m >= 4 && m <= 10;
        const double expected = group > 5 && !in_season ? full * 0.1 : full;
        EXPECT_NEAR(flai(m, 1, 1), expected, 1e-7) << "group " << group << " month " << m;
      }
    }
  });
}

TEST_F(Bookkeeping, NitrogenDemandAgainstSupply) {
  tarvo::test::run_in_child([&] {
    prepare();
    // The 16-cm tree with its crown in the full light of layers 20 to 5 would grow
    // to D' = D + dinco and need wood(D') - wood(D) of nitrogen. With no supply
    // every class is clamped to 0; with ample supply the responses are those of
    // a ratio of 1; in between they follow the supply ratio.
    struct Case {
      const char* name;
      float avn;
    };
    for (const Case& c : {Case{"no supply", 0.0f}, Case{"ample supply", 1000.0f}}) {
      prepare();
      site_.avn[0] = c.avn;
      add_tree(16, 5);
      books();
      if (c.avn == 0.0f) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(site_.fnit[k], 0.0f) << c.name << " class " << k + 1;
      } else {
        EXPECT_EQ(site_.fnit[0], 1.0000025f) << c.name;
        EXPECT_EQ(site_.fnit[2], 1.0000021f) << c.name;
      }
    }
    // Full light: q = 35.78732 / 16 in all 16 layers, Ld = 35.78732; the demand
    // is then wood(D') - wood(D) with D' = 16 + dinco(170, 35.78732, 16, 19.61104, ...).
    prepare();
    add_tree(16, 5);
    float g = 170, ld = leaf(16, height(16), 5, 1), d = 16, h = height(16), dmax = 100, b1 = 35, b2 = -0.06f,
          b3 = 1.2f;
    const double demand = wood(d + dinco_(&g, &ld, &d, &h, &dmax, &b1, &b2, &b3), 1) - wood(d, 1);
    ASSERT_GT(demand, 0.0);
    site_.avn[0] = static_cast<float>(demand / 2);  // half the demand
    books();
    EXPECT_NEAR(site_.fnit[0], 0.7564386, 1e-4);
    EXPECT_NEAR(site_.fnit[1], 0.8769968, 1e-4);
    EXPECT_NEAR(site_.fnit[2], 0.8827049, 1e-4);
  });
}

TEST_F(Bookkeeping, PlotOutsideTheGridIsLeftAlone) {
  tarvo::test::run_in_child([&] {
    prepare();
    add_tree(16, 5);
    bioms(1, 1) = 7;
    for (auto [i, j] : {std::pair{0, 1}, std::pair{2, 1}, std::pair{1, 0}, std::pair{1, 2}, std::pair{11, 11}}) {
      std::int32_t row = i, column = j;
      books_(&row, &column);
    }
    EXPECT_EQ(bioms(1, 1), 7.0f);
    EXPECT_EQ(icb(1, 1, 1), 5);
    EXPECT_EQ(site_.fnit[0], 1.0f);
  });
}

}  // namespace
