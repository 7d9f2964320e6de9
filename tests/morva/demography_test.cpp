// Mortality, growth and recruitment of one plot, and the order in which they
// draw from the mortality and recruitment streams.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "morva/stand_fixture.h"

namespace {

using namespace stand_test;

// First outputs of a stream restarted with seed -1 (the generator's check
// values, worked out independently of the library).
constexpr double r[] = {0, 0.285381, 0.253358, 0.093469, 0.608497, 0.903420, 0.195873, 0.462954, 0.939021};

// The polar method by hand: from uniforms u1, u2 the first call returns y2 f,
// the second y1 f.
std::pair<double, double> polar_pair(double u1, double u2) {
  const double y1 = 2 * u1 - 1;
  const double y2 = 2 * u2 - 1;
  const double s = y1 * y1 + y2 * y2;
  const double f = std::sqrt(-2 * std::log(s) / s);
  return {y2 * f, y1 * f};
}

// Puts a tree into the next slot of plot (1, 1).
void add_tree(int species, float diameter, int32_t crown_base = 1, int32_t poor_years = 0) {
  const int k = ++ntree(1, 1);
  ispec(k, 1, 1) = species;
  dbh(k, 1, 1) = diameter;
  icb(k, 1, 1) = crown_base;
  nogro(k, 1, 1) = poor_years;
}

TEST(Streams, RecruitmentAndMortalityStreamsAreIndependent) {
  WorkDir dir;
  auto got = in_child(dir, [](Probe& p) {
    reset_blocks(1, 1, 1);
    p.put("recruitment1", uniform("ran2_", run().iseed2));
    p.put("mortality1", uniform("ran3_", run().iseed3));
    p.put("recruitment2", uniform("ran2_", run().iseed2));
    p.put("mortality2", uniform("ran3_", run().iseed3));
  });
  EXPECT_NEAR(got["recruitment1"], r[1], 1e-6);
  EXPECT_NEAR(got["mortality1"], r[1], 1e-6);
  EXPECT_NEAR(got["recruitment2"], r[2], 1e-6);
  EXPECT_NEAR(got["mortality2"], r[2], 1e-6);
}

TEST(Streams, RecruitmentNormalKeepsTheSecondDeviateOfEachPair) {
  WorkDir dir;
  auto got = in_child(dir, [](Probe& p) {
    reset_blocks(1, 1, 1);
    auto gauss2 = Library::get().function<float(int32_t*)>("gauss2_");
    p.put("first", gauss2(&run().iseed2));
    const int32_t seed = run().iseed2;
    p.put("second", gauss2(&run().iseed2));
    p.put("drew", run().iseed2 != seed);
  });
  const auto [first, second] = polar_pair(r[1], r[2]);  // 0.18 + 0.24 < 1: accepted
  EXPECT_NEAR(got["first"], first, 1e-5);
  EXPECT_NEAR(got["second"], second, 1e-5);
  EXPECT_EQ(got["drew"], 0);
}

TEST(Mortality, AgeAndPoorGrowthTestsDrawOnlyWhenTheyMust) {
  struct Case {
    const char* name;
    const char* test;  // "amort_" or "smort_"
    float agemx;
    int32_t poor_years;
    int skipped_draws;  // uniforms drawn before the test
    bool dies;
    bool draws;
  } cases[] = {
      // 4.605 / 15.88 = 0.29 > 0.285381; 4.605 / 16.45 = 0.2799 < 0.285381.
      {"age threshold above the draw", "amort_", 15.88f, 0, 0, true, true},
      {"age threshold below the draw", "amort_", 16.45f, 0, 0, false, true},
      {"maximum age 400: 0.0115 a year", "amort_", 400, 0, 0, false, true},
      {"no poor-growth year", "smort_", 0, 0, 0, false, false},
      {"one poor-growth year", "smort_", 0, 1, 0, false, false},
      {"two poor-growth years, draw 0.285381 < 0.369", "smort_", 0, 2, 0, true, true},
      {"two poor-growth years, draw 0.608497 >= 0.369", "smort_", 0, 2, 3, false, true},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    auto got = in_child(dir, [&](Probe& p) {
      reset_blocks(1, 1, 1);
      for (int n = 0; n < c.skipped_draws; ++n) uniform("ran3_", run().iseed3);
      const int32_t seed_before = run().iseed3;
      float agemx = c.agemx;
      int32_t poor_years = c.poor_years;
      int32_t died = std::string(c.test) == "amort_"
                         ? Library::get().function<int32_t(float*, int32_t*)>("amort_")(&agemx, &run().iseed3)
                         : Library::get().function<int32_t(int32_t*, int32_t*)>("smort_")(&poor_years, &run().iseed3);
      p.put("died", died);
      p.put("drew", run().iseed3 != seed_before);
    });
    EXPECT_EQ(got["died"], c.dies ? 1 : 0) << c.name;
    EXPECT_EQ(got["drew"], c.draws ? 1 : 0) << c.name;
  }
}

TEST(Mortality, EachTreeDrawsOnceOrTwiceInSlotOrder) {
  // Trees never die of age (maximum age 1e9). With the stream's first draws
  // 0.285, 0.253, 0.093, 0.608, 0.903, 0.196:
  //   tree 1, no poor years:  age test (0.285), lives;
  //   tree 2, two poor years: poor-growth test 0.253 < 0.369, dies, no age test;
  //   tree 3, one poor year:  age test (0.093), lives;
  //   tree 4, three:          poor-growth test 0.608, lives; age test (0.903);
  //   tree 5, two:            poor-growth test 0.196, dies.
  // Six draws: the next one is the seventh output.
  WorkDir dir;
  auto got = in_child(dir, [](Probe& p) {
    reset_blocks(1, 1, 2);
    spp().sprtmx[0] = spp().sprtmx[1] = 30;
    add_tree(1, 11, 1, 0);
    add_tree(1, 10, 1, 2);
    add_tree(2, 13, 1, 1);
    add_tree(2, 14, 1, 3);
    add_tree(2, 40, 1, 2);
    ndead(1, 1) = 7;  // left from another plot: cleared first
    step("mortal_", 1, 1);
    p.put("ntree", ntree(1, 1));
    for (int k = 1; k <= 5; ++k) p.put("dbh" + std::to_string(k), dbh(k, 1, 1));
    p.put("nogro3", nogro(3, 1, 1));
    p.put("age_deaths1", ndead(1, 1));
    p.put("growth_deaths1", ndead(2, 1));
    p.put("growth_deaths2", ndead(2, 2));
    p.put("next_draw", uniform("ran3_", run().iseed3));
  });
  EXPECT_EQ(got["ntree"], 3);
  EXPECT_EQ(got["dbh1"], 11);
  EXPECT_EQ(got["dbh2"], 13);
  EXPECT_EQ(got["dbh3"], 14);
  EXPECT_EQ(got["nogro3"], 3);  // moved down with its tree
  EXPECT_EQ(got["dbh4"], 0);
  EXPECT_EQ(got["dbh5"], 0);
  EXPECT_EQ(got["age_deaths1"], 0);
  EXPECT_EQ(got["growth_deaths1"], 1);  // 10 cm lies within 5 to 30 cm
  EXPECT_EQ(got["growth_deaths2"], 0);  // 40 cm is too large to sprout
  EXPECT_NEAR(got["next_draw"], r[7], 1e-6);
}

TEST(Mortality, DeadTreesSproutWithinTheSizeWindowAndLeaveClearedSlots) {
  // Species 1 always dies of age (4.605 / 1 > any draw), species 2 never.
  WorkDir dir;
  auto got = in_child(dir, [](Probe& p) {
    reset_blocks(1, 1, 2);
    spp().agemx[0] = 1;
    spp().sprtmx[0] = 30;
    run().maxtr = 8;
    add_tree(1, 4.9f);   // too small to sprout
    add_tree(2, 21, 4, 1);
    add_tree(1, 5);      // smallest that sprouts
    add_tree(1, 30);     // largest that sprouts
    add_tree(1, 30.5f);  // too large
    // Leftovers beyond the list: slot 7 lies within maxtr, slot 9 beyond it.
    ispec(7, 1, 1) = 2;
    dbh(7, 1, 1) = 7;
    ispec(9, 1, 1) = 2;
    dbh(9, 1, 1) = 9;
    step("mortal_", 1, 1);
    p.put("ntree", ntree(1, 1));
    p.put("species1", ispec(1, 1, 1));
    p.put("dbh1", dbh(1, 1, 1));
    p.put("icb1", icb(1, 1, 1));
    p.put("nogro1", nogro(1, 1, 1));
    p.put("dbh2", dbh(2, 1, 1));
    p.put("species2", ispec(2, 1, 1));
    p.put("dbh7", dbh(7, 1, 1));
    p.put("dbh9", dbh(9, 1, 1));
    p.put("age_deaths", ndead(1, 1));
  });
  EXPECT_EQ(got["ntree"], 1);
  EXPECT_EQ(got["species1"], 2);
  EXPECT_EQ(got["dbh1"], 21);
  EXPECT_EQ(got["icb1"], 4);
  EXPECT_EQ(got["nogro1"], 1);
  EXPECT_EQ(got["dbh2"], 0);
  EXPECT_EQ(got["species2"], 0);
  EXPECT_EQ(got["dbh7"], 0);
  EXPECT_EQ(got["dbh9"], 9);
  EXPECT_EQ(got["age_deaths"], 2);
}

TEST(Growth, CrownBaseAboveTheTreeStopsGrowthAndCountsAPoorYear) {
  WorkDir dir;
  auto got = in_child(dir, [](Probe& p) {
    reset_blocks(1, 1, 1);
    add_tree(1, 2, 30, 1);  // about 2 m tall, crown base at 30 m
    step("grow_", 1, 1);
    p.put("dbh", dbh(1, 1, 1));
    p.put("nogro", nogro(1, 1, 1));
  });
  EXPECT_EQ(got["dbh"], 2);
  EXPECT_EQ(got["nogro"], 2);
}

TEST(Growth, IncrementIsThePotentialTimesTheCrownLightAndTheTightestLimit) {
  // Light falls off downwards; the crown runs from layer 3 to the tree's top
  // layer t and sees the light at the top of each layer, al(h + 1). The
  // expected diameter is worked out by tests/data/morva/growth_case.py from
  // the equations of the independent calculation (the suite runs it again and
  // compares its output with growth_case.txt); rounded once, it must match
  // exactly.
  const double expected = std::stod(tarvo::test::read_test_data("morva/growth_case.txt"));
  WorkDir dir;
  auto got = in_child(dir, [](Probe& p) {
    reset_blocks(1, 1, 1);
    spp().ilite[0] = 3;
    spp().initr[0] = 2;
    site().fnit[1] = 0.8f;
    fdrt(2, 1) = 0.9f;
    spp().fdd[0] = 0.7f;
    for (int h = 1; h <= 86; ++h) al(h, 1, 1) = 0.3f + 0.008f * static_cast<float>(h);
    add_tree(1, 20, 3, 4);
    step("grow_", 1, 1);
    p.put("dbh", dbh(1, 1, 1));
    p.put("nogro", nogro(1, 1, 1));
  });
  EXPECT_GT(got["dbh"], 20.01);
  EXPECT_EQ(static_cast<float>(got["dbh"]), static_cast<float>(expected));
  EXPECT_EQ(got["nogro"], 0);  // a good year resets the count
}

TEST(Growth, PoorGrowthYears) {
  struct Case {
    const char* name;
    float fdd;
    float grate;
    int32_t initr;
    float nitrogen;
    int32_t expected_poor_years;
  } cases[] = {
      {"good growth resets the count", 1, 200, 1, 1, 0},
      {"growth factor below 0.1", 0.05f, 200, 1, 1, 4},
      {"increment below 0.01 cm", 1, 0.01f, 1, 1, 4},
      {"nitrogen of class 1 at 0.05", 1, 200, 1, 0.05f, 4},
      {"class 0 is not limited by nitrogen", 1, 200, 0, 0.05f, 0},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    auto got = in_child(dir, [&](Probe& p) {
      reset_blocks(1, 1, 1);
      spp().fdd[0] = c.fdd;
      spp().grate[0] = c.grate;
      spp().initr[0] = c.initr;
      site().fnit[0] = c.nitrogen;
      add_tree(1, 15, 1, 3);
      step("grow_", 1, 1);
      p.put("nogro", nogro(1, 1, 1));
      p.put("dbh", dbh(1, 1, 1));
    });
    EXPECT_EQ(got["nogro"], c.expected_poor_years) << c.name;
    EXPECT_GT(got["dbh"], 15) << c.name;
  }
}

// Runs regen_ on an empty plot (1, 1) for years 1 to `years` and returns the
// first year in which trees appear (0 if none did); `vigour_off_in` names a
// year in which the species' degree-day response is 0.
int first_recruitment_year(int32_t shade_class, int years, int vigour_off_in) {
  WorkDir dir;
  auto got = in_child(dir, [&](Probe& p) {
    reset_blocks(1, 1, 1);
    spp().ilite[0] = shade_class;
    spp().regw[0] = 2;
    for (int year = 1; year <= years; ++year) {
      run().iyear = year;
      spp().fdd[0] = year == vigour_off_in ? 0.0f : 1.0f;
      step("regen_", 1, 1);
      if (ntree(1, 1) > 0) {
        p.put("first", year);
        return;
      }
    }
    p.put("first", 0);
  });
  return static_cast<int>(got["first"]);
}

TEST(Recruitment, SeedlingsEstablishAfterTheDelayOfTheirShadeClass) {
  // Seedlings entering in year y establish in year y + d - 1, d = class + 1;
  // the first seedlings enter in year 1.
  for (int32_t shade_class = 1; shade_class <= 5; ++shade_class)
    EXPECT_EQ(first_recruitment_year(shade_class, 10, 0), shade_class + 1) << "shade class " << shade_class;
}

TEST(Recruitment, AYearWithoutSeedlingVigourEmptiesTheQueue) {
  // Class 5 (delay 6): vigour 0 in year 4 clears years 1 to 3; the next
  // seedlings enter in year 5 and establish in year 10.
  EXPECT_EQ(first_recruitment_year(5, 12, 4), 10);
  EXPECT_EQ(first_recruitment_year(5, 12, 0), 6);
}

TEST(Recruitment, NewTreesAreTwoAndAHalfCentimetresPlusHalfANormalDeviate) {
  // Class 1 (delay 2). Year 1 fills the queue on a plot without places
  // (maxtr 0): one uniform for the sprouts. Year 2: the sprout uniform (draw
  // 2), the establishment uniform (draw 3: x = int(0.093 + 2.008) = 2), two
  // selection draws (4, 5), then the normal pair from draws 6 and 7.
  WorkDir dir;
  auto got = in_child(dir, [](Probe& p) {
    reset_blocks(1, 1, 1);
    spp().ilite[0] = 1;
    spp().regw[0] = 2;
    run().maxtr = 0;
    run().iyear = 1;
    step("regen_", 1, 1);
    p.put("year1_trees", ntree(1, 1));
    run().maxtr = 100;
    run().iyear = 2;
    step("regen_", 1, 1);
    p.put("trees", ntree(1, 1));
    for (int k = 1; k <= 2; ++k) {
      p.put("dbh" + std::to_string(k), dbh(k, 1, 1));
      p.put("species" + std::to_string(k), ispec(k, 1, 1));
      p.put("icb" + std::to_string(k), icb(k, 1, 1));
      p.put("nogro" + std::to_string(k), nogro(k, 1, 1));
    }
    p.put("next_draw", uniform("ran2_", run().iseed2));
  });
  EXPECT_EQ(got["year1_trees"], 0);
  ASSERT_EQ(got["trees"], 2);
  const auto [z1, z2] = polar_pair(r[6], r[7]);
  EXPECT_NEAR(got["dbh1"], 2.5 + 0.5 * std::fabs(z1), 1e-5);
  EXPECT_NEAR(got["dbh2"], 2.5 + 0.5 * std::fabs(z2), 1e-5);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(got["species" + std::to_string(k)], 1);
    EXPECT_EQ(got["icb" + std::to_string(k)], 1);
    EXPECT_EQ(got["nogro" + std::to_string(k)], 0);
  }
  EXPECT_NEAR(got["next_draw"], r[8], 1e-6);
}

TEST(Recruitment, FreePlacesLimitSproutsAndSeedlings) {
  struct Case {
    const char* name;
    int32_t trees;
    float basal_area;
    int32_t expected_trees;
    int draws_after_species;  // draws beyond the one per species; -1 when not fixed
  } cases[] = {
      // maxtr 100 - 95 trees - 1 whole m2 = 4 places for 7 sprouts: 3 are
      // removed at random and the matured seedlings wait.
      {"more sprouts than places", 95, 1.4f, 99, -1},
      // 100 - 98 - 2 = 0 places: nothing is added and nothing more drawn.
      {"no place left", 98, 2.3f, 98, 0},
      // 100 - 99 - 3 < 0: the plot is overfull; nothing is added.
      {"more trees and basal area than places", 99, 3.5f, 99, 0},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    auto got = in_child(dir, [&](Probe& p) {
      reset_blocks(1, 1, 2);
      for (int s = 0; s < 2; ++s) {
        spp().ilite[s] = 1;
        spp().regw[s] = 3;
      }
      // Year 1 on a plot without places: the seedlings enter the queue.
      run().maxtr = 0;
      run().iyear = 1;
      step("regen_", 1, 1);
      // Year 2: 4 sprouts of species 1 and 3 of species 2 from trees killed by age.
      run().maxtr = 100;
      run().iyear = 2;
      for (int k = 0; k < c.trees; ++k) add_tree(1, 10);
      basp(1, 1, 1) = c.basal_area;
      spp().nsprt[0] = 4;
      spp().nsprt[1] = 3;
      ndead(1, 1) = 1;
      ndead(1, 2) = 1;
      step("regen_", 1, 1);
      p.put("trees", ntree(1, 1));
      int added[3] = {0, 0, 0};
      for (int k = c.trees + 1; k <= ntree(1, 1); ++k) ++added[ispec(k, 1, 1)];
      p.put("added1", added[1]);
      p.put("added2", added[2]);
      // Where the stream stands: restart it and replay the draws that the case
      // fixes (two species in year 1 and two in year 2, then the case's own).
      const float next = uniform("ran2_", run().iseed2);
      run().iseed2 = -1;
      for (int n = 0; n < 4 + c.draws_after_species; ++n) uniform("ran2_", run().iseed2);
      p.put("draws_as_expected", next == uniform("ran2_", run().iseed2));
    });
    EXPECT_EQ(got["trees"], c.expected_trees) << c.name;
    if (c.draws_after_species >= 0) {
      EXPECT_EQ(got["draws_as_expected"], 1) << c.name;
    }
    if (c.expected_trees == 99 && c.trees == 95) {
      EXPECT_LE(got["added1"], 4) << c.name;
      EXPECT_LE(got["added2"], 3) << c.name;
      EXPECT_EQ(got["added1"] + got["added2"], 4) << c.name;
    }
  }
}

TEST(Recruitment, SurplusSproutsAreRemovedInEqualSharesAmongTheSproutingSpecies) {
  // Year 2 on a plot with 94 trees and 1.4 m2: 100 - 94 - 1 = 5 places.
  // Species uniforms 0.285, 0.253, 0.093: sprouts int(4 + 0.285) = 4,
  // int(3 + 0.253) = 3 and int(0 + 0.093) = 0 (species 3 does not sprout).
  // Two must go; the two sprouting species share the draws half and half:
  // 0.608 and 0.903 both select species 2. Had species 3 a share (thirds),
  // 0.903 would select it and a third draw would be needed.
  WorkDir dir;
  auto got = in_child(dir, [](Probe& p) {
    reset_blocks(1, 1, 3);
    run().iyear = 2;
    for (int k = 0; k < 94; ++k) add_tree(3, 10);
    basp(3, 1, 1) = 1.4f;
    spp().nsprt[0] = 4;
    spp().nsprt[1] = 3;
    spp().nsprt[2] = 5;
    for (int s = 1; s <= 3; ++s) {
      spp().regw[s - 1] = 1;
      ndead(1, s) = s < 3 ? 1 : 0;
    }
    step("regen_", 1, 1);
    p.put("trees", ntree(1, 1));
    for (int k = 95; k <= 99; ++k) p.put("species" + std::to_string(k), ispec(k, 1, 1));
  });
  EXPECT_EQ(got["trees"], 99);
  const int expected[] = {1, 1, 1, 1, 2};  // planted species by species
  for (int k = 95; k <= 99; ++k) EXPECT_EQ(got["species" + std::to_string(k)], expected[k - 95]) << "slot " << k;
}

TEST(Recruitment, MaturedSeedlingsAreSelectedInProportionToTheQueue) {
  // Two species of class 1 (delay 2) with weights 1 and 2. Year 1 without
  // places fills the queue (draws 1, 2). Year 2: sprout draws 3, 4; the
  // establishment draw 0.903 gives x = int(0.903 + 3.011) = 3 (the queue holds
  // 1 and 2 times the light response 1.0038). Species 1 takes draws up to
  // 1/3: 0.196 selects it, 0.463 and 0.939 select species 2.
  WorkDir dir;
  auto got = in_child(dir, [](Probe& p) {
    reset_blocks(1, 1, 2);
    for (int s = 0; s < 2; ++s) {
      spp().ilite[s] = 1;
      spp().regw[s] = static_cast<float>(s + 1);
    }
    run().maxtr = 0;
    run().iyear = 1;
    step("regen_", 1, 1);
    run().maxtr = 100;
    run().iyear = 2;
    step("regen_", 1, 1);
    p.put("trees", ntree(1, 1));
    for (int k = 1; k <= 3; ++k) p.put("species" + std::to_string(k), ispec(k, 1, 1));
  });
  EXPECT_EQ(got["trees"], 3);
  EXPECT_EQ(got["species1"], 1);
  EXPECT_EQ(got["species2"], 2);
  EXPECT_EQ(got["species3"], 2);
}

TEST(Recruitment, SpeciesWithoutSeedlingWeightNeverGetsATree) {
  WorkDir dir;
  auto got = in_child(dir, [](Probe& p) {
    reset_blocks(1, 1, 1);
    spp().regw[0] = 0;
    spp().nsprt[0] = 5;
    ndead(1, 1) = 2;  // 10 sprouts and 100 places
    run().iyear = 3;
    step("regen_", 1, 1);
    p.put("trees", ntree(1, 1));
  });
  EXPECT_EQ(got["trees"], 0);
}

TEST(Demography, PlotsOutsideTheGridAreLeftAloneAndDrawNothing) {
  WorkDir dir;
  auto got = in_child(dir, [](Probe& p) {
    reset_blocks(2, 2, 1);
    spp().agemx[0] = 1;
    spp().regw[0] = 2;
    run().iyear = 1;
    for (const char* name : {"mortal_", "grow_", "regen_"})
      for (auto [i, j] : {std::pair{0, 1}, std::pair{3, 1}, std::pair{1, 0}, std::pair{1, 3}, std::pair{11, 11}})
        step(name, i, j);
    p.put("recruitment_seed", run().iseed2);
    p.put("mortality_seed", run().iseed3);
  });
  EXPECT_EQ(got["recruitment_seed"], -1);
  EXPECT_EQ(got["mortality_seed"], -1);
}

}  // namespace
