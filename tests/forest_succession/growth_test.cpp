// Diameter growth over one step, through the model's own step function: the
// light, temperature, crowding and size terms and their guards. Expected
// increments are worked out in double precision from the model equations
// (see each case); the diameter is stored in single precision, so they are
// compared to within 2e-6 cm.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "forest_succession/params.h"
#include "forest_succession/step.h"

namespace {

using tarvo::forsucc::Parameters;
using tarvo::forsucc::Stand;

// One mean tree per species with dbh_max 100 cm and height_max 3137 cm, so
// the height curve is 137 + 60 D - 0.3 D^2 and the size product 313700.
// Light response 1 - exp(-50 (L - 0)) is 1 in full light; site temperature
// 10 in the range 0 to 20 gives a temperature response of 1; growth rate and
// leaf coefficient 1; no crowding, mortality or regeneration.
//
// For D = 10: H = 707, q = 7070 / 313700 = 0.0225375, leaf area 100,
// G = 100 / 10 = 10, E = 274 + 1800 - 120 = 1954, so the increment rate is
// (1 - q) * 10 / 1954 = 0.00500237 cm per time unit.
Parameters tree_parameters(int species) {
  Parameters p;
  p.species = species;
  for (int i = 0; i < species; ++i) {
    p.dbh_init[i] = 10;
    p.num_init[i] = 1;
    p.dbh_max[i] = 100;
    p.height_max[i] = 3137;
    p.light_max[i] = 1;
    p.light_coef[i] = 50;
    p.temp_min[i] = 0;
    p.temp_max[i] = 20;
    p.growth_rate[i] = 1;
    p.leaf_coef[i] = 1;
  }
  p.light_full = 1;
  p.site_temp = 10;
  p.regen_interval = 1e30f;
  return p;
}

// Diameter increments of every species over one step of length 1 from time 0.
std::vector<double> increments(const Parameters& p) {
  Stand stand;
  tarvo::forsucc::initialise_run(stand, p);
  tarvo::forsucc::step(stand, p, 0.0f, 1.0f);
  std::vector<double> result;
  for (int i = 0; i < p.species; ++i) result.push_back(static_cast<double>(stand.dbh[i]) - p.dbh_init[i]);
  return result;
}

constexpr double tolerance = 2e-6;

TEST(ForsuccGrowth, SingleTreeTerms) {
  struct Case {
    const char* name;
    void (*change)(Parameters&);
    double increment;
  };
  const Case cases[] = {
      {"full light, optimal temperature, no crowding", [](Parameters&) {}, 0.00500237},
      // ba_max twice the basal area 78.54: crowding 1 - 1/2 halves the rate.
      {"crowding", [](Parameters& p) { p.ba_max = 157.08f; }, 0.00250118},
      // ba_max half the basal area: crowding -1 shrinks the tree.
      {"basal area beyond the maximum", [](Parameters& p) { p.ba_max = 39.27f; }, -0.00500237},
      // (25 - 0) * 4 * (20 - 25) / 400 = -1.25
      {"site warmer than the range", [](Parameters& p) { p.site_temp = 25; }, -0.00625296},
      {"no temperature range: no growth", [](Parameters& p) { p.temp_min[0] = p.temp_max[0] = 7; }, 0.0},
      // Light response 0.5 (1 - exp(-50)) = 0.5.
      {"lower light asymptote", [](Parameters& p) { p.light_max[0] = 0.5f; }, 0.00250118},
      // Available light 0.01 with compensation at 0.02: response 1 - exp(0.5) = -0.648721.
      {"light below compensation", [](Parameters& p) {
         p.light_full = 0.01f;
         p.light_comp[0] = 0.02f;
       }, -0.00324514},
      // Leaf coefficient 2 doubles the leaf area and the rate.
      {"leaf coefficient", [](Parameters& p) { p.leaf_coef[0] = 2; }, 0.01000473},
      // Growth potential is 0 without a diameter; the tree stays at 0.
      {"no diameter", [](Parameters& p) { p.dbh_init[0] = 0; }, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameters p = tree_parameters(1);
    c.change(p);
    std::vector<double> got = increments(p);
    EXPECT_NEAR(got[0], c.increment, tolerance);
  }
}

// Light: only the leaf area of one mean tree of each strictly taller species
// shades. With light_ext 0.01 and light_coef 1, a tree of 10 cm (leaf area
// 100) over one of 5 cm leaves light exp(-1) = 0.367879 to the shorter one:
//   tall, unshaded: response 1 - exp(-1) = 0.632121, increment 0.00316210
//   short, shaded: response 1 - exp(-0.367879) = 0.307799, increment 0.00133607
// (an unshaded tree of 5 cm would grow 0.00274385). The stem numbers do not
// matter, and neither does the order of the species.
TEST(ForsuccGrowth, TallerSpeciesShadeShorterOnes) {
  for (bool tall_first : {true, false}) {
    SCOPED_TRACE(tall_first ? "tall species first" : "short species first");
    Parameters p = tree_parameters(2);
    p.light_ext = 0.01f;
    p.light_coef[0] = p.light_coef[1] = 1;
    int tall = tall_first ? 0 : 1;
    int small = 1 - tall;
    p.dbh_init[small] = 5;
    p.num_init[tall] = 1000;
    std::vector<double> got = increments(p);
    EXPECT_NEAR(got[tall], 0.00316210, tolerance);
    EXPECT_NEAR(got[small], 0.00133607, tolerance);
  }
}

// Two species of equal height do not shade each other, however strongly a
// shading tree would cut the light (light_ext 1 on a leaf area of 100).
TEST(ForsuccGrowth, EqualHeightsDoNotShade) {
  Parameters p = tree_parameters(2);
  p.light_ext = 1;
  std::vector<double> got = increments(p);
  EXPECT_NEAR(got[0], 0.00500237, tolerance);
  EXPECT_NEAR(got[1], 0.00500237, tolerance);
  // A slightly taller second tree takes all the light from the first.
  p.dbh_init[1] = 10.5f;
  got = increments(p);
  EXPECT_NEAR(got[0], 0.0, tolerance);
}

// A tree at its maximum size has q = 1 and stops; beyond it (q > 1) it shrinks.
// At D = 100: H = 3137, q = 1. At D = 110: H = 3107, q = 341770 / 313700 =
// 1.089480, G = 110, E = 274 + 19800 - 14520 = 5554, rate -0.00177221
TEST(ForsuccGrowth, SizeLimit) {
  Parameters p = tree_parameters(1);
  p.dbh_init[0] = 100;
  EXPECT_NEAR(increments(p)[0], 0.0, 1e-5);
  p.dbh_init[0] = 110;
  EXPECT_NEAR(increments(p)[0], -0.00177221, 1e-5);  // a float step at 110 is 7.6e-6
}

// The step ages every tree by the step, grows or not.
TEST(ForsuccGrowth, AgeingAndHeights) {
  Parameters p = tree_parameters(2);
  p.age_init[0] = 3;
  p.dbh_init[1] = 0;
  Stand stand;
  tarvo::forsucc::initialise_run(stand, p);
  tarvo::forsucc::step(stand, p, 0.0f, 2.5f);
  EXPECT_EQ(stand.age[0], 5.5f);
  EXPECT_EQ(stand.age[1], 2.5f);
  // Heights are taken at the start of the step: 707 cm at 10 cm, breast height at 0.
  EXPECT_EQ(stand.height[0], 707.0f);
  EXPECT_EQ(stand.height[1], 137.0f);
}

}  // namespace
