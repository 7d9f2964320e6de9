// Soil water balance of one plot and the drought responses it leaves: the
// surface store in frozen months, interception, uptake, and the dry days of
// the growing season in each of the four ways a month can end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "morva/stand_fixture.h"

namespace {

using namespace stand_test;

struct Layer {
  float fc, wp, water, fc75, tree_roots, seedling_roots;
};

// One plot on soil type 1 with the given layers, every month frozen (no
// evapotranspiration) and dry, the season all year, one species of drought
// class 10 (so that its tree response squared is 1 - the dry fraction).
void one_plot_soil(const std::vector<Layer>& layers) {
  reset_blocks(1, 1, 1);
  site().nlay[0] = static_cast<int32_t>(layers.size());
  for (std::size_t l = 1; l <= layers.size(); ++l) {
    const Layer& layer = layers[l - 1];
    fc(l, 1) = layer.fc;
    wp(l, 1) = layer.wp;
    fc75(l, 1) = layer.fc75;
    rootf(l, 1) = layer.tree_roots;
    rootf20(l, 1) = layer.seedling_roots;
    sw(l, 1, 1) = layer.water;
  }
  for (int m = 0; m < 12; ++m) {
    site().tmon[m] = -5;
    site().rad[m] = 100;
  }
  site().tx = 0;
}

// Potential evapotranspiration of one sub-step at temperature t (tx = 0),
// radiation 100 and coefficient ct, worked out from the Jensen-Haise formula.
double sub_step_et(double ct, double t, int days) { return ct * t * 100 / (597.391 - 0.568 * t) * days * 0.0625; }

// The coefficient that gives a sub-step evapotranspiration of `e` at 10 deg C.
float ct_for(double e, int days) { return static_cast<float>(e / sub_step_et(1, 10, days)); }

// Dry days of the tree roots recovered from the drought response of class 10:
// response^2 = 1 - dry days / season length.
double dry_days_from_response(double response, double season) { return (1 - response * response) * season; }

TEST(DroughtResponse, FallsWithTheDryFractionToTheClassLimit) {
  auto drtf = Library::get().function<float(int32_t*, float*)>("drtf_");
  struct Case {
    int32_t drought_class;
    float dry;
    float expected;  // sqrt((b - min(b, x)) / b), b = class / 10
  } cases[] = {
      {3, 0.0f, 1.0f},      {3, 0.15f, 0.70710678f}, {3, 0.3f, 0.0f}, {3, 0.6f, 0.0f},
      {10, 0.75f, 0.5f},    // sqrt(0.25)
      {0, 0.0f, 1.0f},      // class 0 tolerates no dry day: 1 only when never dry
      {0, 0.01f, 0.0f},     {0, 1.0f, 0.0f},
      // A negative class has b < 0 = min(b, x) - b: the formula gives 0 even
      // for a season without dry days.
      {-3, 0.0f, 0.0f},     {-3, 0.5f, 0.0f},
  };
  for (Case c : cases) {
    EXPECT_NEAR(drtf(&c.drought_class, &c.dry), c.expected, 1e-6) << "class " << c.drought_class << " dry " << c.dry;
  }
}

TEST(SoilWater, FrozenMonthSendsAllWaterIntoTheProfileAsFarAsItsDeficit) {
  struct Case {
    const char* name;
    float start1, start2;        // water at the start, cm (field capacity 5 and 5)
    float precipitation, extra;  // January, cm
    float layer1, layer2;        // water at the end of the year, cm
  } cases[] = {
      // Deficits 3 and 4 cm; layer 1 fills first and passes its excess down.
      {"rain fills layer 1 and wets layer 2", 2, 1, 4, 0, 5, 2},
      {"extra water counts like rain", 2, 1, 2, 2, 5, 2},
      {"more than the deficit fills both; the rest waits above", 2, 1, 10, 0, 5, 5},
      {"little rain stays in layer 1", 2, 1, 1, 0, 3, 1},
      // 2 cm drain from layer 1 into layer 2, which passes 3 cm out of the profile.
      {"water above field capacity drains through and out", 7, 6, 0, 0, 5, 5},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    auto got = in_child(dir, [&](Probe& p) {
      one_plot_soil({{5, 1, c.start1, 3.75f, 0.5f, 1}, {5, 1, c.start2, 3.75f, 0.5f, 0}});
      site().pmon[0] = c.precipitation;
      site().pxtra[0] = c.extra;
      step("solwat_", 1, 1);
      p.put("w1", sw(1, 1, 1));
      p.put("w2", sw(2, 1, 1));
    });
    EXPECT_EQ(got["w1"], c.layer1) << c.name;
    EXPECT_EQ(got["w2"], c.layer2) << c.name;
  }
}

TEST(SoilWater, WaterThatCannotInfiltrateWaitsInTheStoreForALaterMonth) {
  // A single layer at field capacity; January is frozen with 3.2 cm of rain,
  // February evaporates e per sub-step from the bare soil, the rest of the year
  // is frozen and dry. The stored January rain refills what February takes.
  const double e = 0.05;
  for (bool january_rain : {true, false}) {
    WorkDir dir;
    auto got = in_child(dir, [&](Probe& p) {
      one_plot_soil({{5, 1, 5, 3.75f, 1, 1}});
      site().pmon[0] = january_rain ? 3.2f : 0.0f;
      site().tmon[1] = 10;
      site().ct = ct_for(e, 28);
      step("solwat_", 1, 1);
      p.put("w1", sw(1, 1, 1));
    });
    if (january_rain)
      EXPECT_EQ(got["w1"], 5);
    else
      EXPECT_NEAR(got["w1"], 5 - 16 * e, 1e-5);  // sixteen sub-steps of February's loss
  }
}

TEST(SoilWater, InterceptedRainIsLostBeforeItReachesTheSoil) {
  // One layer far below three quarters of field capacity, so that uptake is
  // scaled down; March is warm with 0.1 cm of rain per sub-step. Leaf area 20
  // intercepts 0.05 * 20 * 0.1 = 0.1 cm, more than the demand e: the demand is
  // met from the wet leaves, the soil gives nothing and receives 0.1 - e.
  const double e = 0.05;
  WorkDir dir;
  auto got = in_child(dir, [&](Probe& p) {
    one_plot_soil({{10, 0.5f, 1, 7.5f, 1, 1}});
    al(1, 1, 1) = 0;
    site().tmon[2] = 10;
    site().pmon[2] = 1.6f;
    flai(3, 1, 1) = 20;
    site().ct = ct_for(e, 31);
    step("solwat_", 1, 1);
    p.put("w1", sw(1, 1, 1));
  });
  EXPECT_NEAR(got["w1"], 1 + 16 * (0.1 - e), 1e-5);
}

TEST(SoilWater, TranspirationDrawsOnEveryLayerByItsRootShare) {
  // No light reaches the floor, so the whole demand is transpiration; both
  // layers stay above three quarters of field capacity and lose 16 e times
  // their root share in February.
  const double e = 0.05;
  WorkDir dir;
  auto got = in_child(dir, [&](Probe& p) {
    one_plot_soil({{10, 1, 10, 7.5f, 0.25f, 1}, {10, 1, 10, 7.5f, 0.75f, 0}});
    al(1, 1, 1) = 0;
    site().tmon[1] = 10;
    site().ct = ct_for(e, 28);
    step("solwat_", 1, 1);
    p.put("w1", sw(1, 1, 1));
    p.put("w2", sw(2, 1, 1));
  });
  EXPECT_NEAR(got["w1"], 10 - 16 * 0.25 * e, 1e-5);
  EXPECT_NEAR(got["w2"], 10 - 16 * 0.75 * e, 1e-5);
}

TEST(SoilWater, UptakeSlowsInProportionBelowThreeQuartersOfFieldCapacity) {
  // Bare soil at 3 cm, below 0.75 * 10 = 7.5 cm: each of February's sixteen
  // sub-steps takes e * W / 7.5, so W = 3 (1 - e / 7.5)^16.
  const double e = 0.01;
  WorkDir dir;
  auto got = in_child(dir, [&](Probe& p) {
    one_plot_soil({{10, 0.5f, 3, 7.5f, 1, 1}});
    site().tmon[1] = 10;
    site().ct = ct_for(e, 28);
    step("solwat_", 1, 1);
    p.put("w1", sw(1, 1, 1));
  });
  EXPECT_NEAR(got["w1"], 3 * std::pow(1 - e / 7.5, 16), 1e-5);
}

TEST(SoilWater, UptakeIsScaledOnlyBelowAPositiveOrNegativeThreeQuarters) {
  // Bare soil at 3 cm drawn on by e per February sub-step. A three-quarters
  // capacity below the water (here negative, as a host may leave it) never
  // scales the demand: W = 3 - 16 e. One of 0 gives no water at all.
  const double e = 0.01;
  struct Case {
    float fc75;
    double expected;
  } cases[] = {{-1, 3 - 16 * e}, {0, 3}};
  for (const Case& c : cases) {
    WorkDir dir;
    auto got = in_child(dir, [&](Probe& p) {
      one_plot_soil({{10, 0.5f, 3, c.fc75, 1, 1}});
      site().tmon[1] = 10;
      site().ct = ct_for(e, 28);
      step("solwat_", 1, 1);
      p.put("w1", sw(1, 1, 1));
    });
    EXPECT_NEAR(got["w1"], c.expected, 1e-5) << "three quarters of field capacity " << c.fc75;
  }
}

TEST(SoilWater, DryDaysOfACrossingAreWorkedOutInDoublePrecision) {
  // The share of the month spent dry is formed from the single-precision
  // water and wilting point in double precision and rounded once; differences
  // taken in single precision first land a unit in the last place away.
  // A single layer holds all roots, the drought class is 10, so the tree
  // response is sqrt(1 - dry days / season), the season set to the month.
  //
  // Rewetting: January (days 15 to 46, 31 days) rains 1 cm in sixteen
  // sub-steps of 0.0625 onto 0.01 cm, wilting point 0.49; the layer then
  // stays wet. dd = 31 (0.49 - 0.01) / (1.01 - 0.01) = 14.88, 14.88 / 31 =
  // 0.48, and the response sqrt(0.52) = 0.7211103.
  //
  // Drying: November (days 319 to 349, 30 days; the season ends on day 349)
  // evaporates e = 0.01 per sub-step from the bare soil, 0.2 cm down to 0.04,
  // wilting point 0.19: dd = 30 (0.19 - 0.04) / (0.2 - 0.04) = 28.125,
  // 28.125 / 30 = 0.9375, and the response sqrt(0.0625) = 0.25.
  //
  // Besides these decimal answers, the expectation is also worked out from
  // the single-precision values step by step as the balance takes them.
  struct Case {
    const char* name;
    bool drying;
    float start, wilting;
    double by_hand;
  } cases[] = {{"rewetted in January", false, 0.01f, 0.49f, std::sqrt(0.52)},
               {"dried in November", true, 0.2f, 0.19f, 0.25}};
  for (const Case& c : cases) {
    const int days = c.drying ? 30 : 31;
    const float ct = ct_for(0.01, 30);
    // Water at the end of the month: sixteen single-precision sub-steps.
    const float step_change = c.drying ? static_cast<float>(sub_step_et(ct, 10, 30)) : 1.0f / 16;
    float end = c.start;
    for (int n = 0; n < 16; ++n) end = c.drying ? std::max(0.0f, end - step_change) : end + step_change;
    const double share = c.drying ? (double(c.wilting) - end) / (double(c.start) - end)
                                  : (double(c.wilting) - c.start) / (double(end) - c.start);
    const float dry_days = static_cast<float>(days * share);
    const float fraction = static_cast<float>(double(dry_days) / days);
    const float expected = static_cast<float>(std::sqrt(1.0 - fraction));

    WorkDir dir;
    auto got = in_child(dir, [&](Probe& p) {
      one_plot_soil({{20, c.wilting, c.start, 0.001f, 1, 1}});
      site().seaslen = static_cast<float>(days);
      if (c.drying) {
        site().dend = 349;
        site().tmon[10] = 10;
        site().ct = ct;
      } else {
        site().pmon[0] = 1;
      }
      step("solwat_", 1, 1);
      p.put("water", sw(1, 1, 1));
      p.put("trees", fdrt(2, 1));
    });
    EXPECT_EQ(static_cast<float>(got["water"]), end) << c.name;
    EXPECT_EQ(static_cast<float>(got["trees"]), expected) << c.name;
    EXPECT_EQ(static_cast<float>(got["trees"]), static_cast<float>(c.by_hand)) << c.name;
  }
}

TEST(SoilWater, LayerDryAllYearCountsTheDaysOfTheSeason) {
  // Below the wilting point all year, season from day 100 to day 250: the
  // March interval (days 74 to 105) adds 5, April to July 30, 31, 30 and 31,
  // the August interval (227 to 258) 23: 150 dry days of a 151-day season.
  // The seedling roots hold half their share in the layer: 75 / 151.
  // A layer exactly at its wilting point counts as dry.
  for (auto [drought_class, water] : {std::pair{10, 1.0f}, std::pair{10, 3.0f}, std::pair{3, 1.0f}, std::pair{0, 1.0f}}) {
    WorkDir dir;
    auto got = in_child(dir, [&](Probe& p) {
      one_plot_soil({{5, 3, water, 3.75f, 1, 0.5f}});
      site().dstart = 100;
      site().dend = 250;
      site().seaslen = 151;
      spp().idrt[0] = drought_class;
      step("solwat_", 1, 1);
      p.put("trees", fdrt(2, 1));
      p.put("seedlings", fdrt(1, 1));
    });
    if (drought_class == 10) {
      EXPECT_NEAR(got["trees"], std::sqrt(1 - 150.0 / 151), 1e-6);
      EXPECT_NEAR(got["seedlings"], std::sqrt(1 - 75.0 / 151), 1e-6);
    } else {
      // Dry fractions of 0.99 and 0.50 exceed what classes 3 and 0 tolerate.
      EXPECT_EQ(got["trees"], 0) << "class " << drought_class;
      EXPECT_EQ(got["seedlings"], 0) << "class " << drought_class;
    }
  }
}

TEST(SoilWater, DryDaysOfAMonthThatDriesOrIsRewetted) {
  // One layer with its wilting point at 5 cm. April (its interval runs from
  // day 105 to day 135, 30 days) either dries it from 7 to 3 cm by
  // evapotranspiration, or rewets it from 3 to 7 cm with 4 cm of rain; every
  // other month is frozen and dry, so the layer keeps its end-of-April water.
  // In both cases April alone gives 30 * 2 / 4 = 15 dry days, cut by the
  // season as the cases say.
  struct Case {
    const char* name;
    bool drying;
    float dstart, dend;
    double dry_days;
  } cases[] = {
      {"drying inside the season", true, 60, 135, 15},
      // min(15, 135 - 130) in April, then May 31, June 30, July up to day 200: 4.
      {"drying, season starting late in April", true, 130, 200, 5 + 31 + 30 + 4},
      // 15 + (130 - 135).
      {"drying, season ending before the interval", true, 60, 130, 10},
      // 15 + (118 - 135) < 0.
      {"drying, season ending long before the month does", true, 60, 118, 0},
      {"rewetting inside the season", false, 105, 365, 15},
      // 15 + 105 - 115.
      {"rewetting, season starting late in April", false, 115, 365, 5},
      // March from day 100: 105 - 100 = 5 dry days; April min(15, 110 - 105) = 5.
      {"rewetting, season ending early in April", false, 100, 110, 10},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    const float season = c.dend - c.dstart + 1;
    auto got = in_child(dir, [&](Probe& p) {
      // Three quarters of field capacity set low, so uptake is never scaled.
      one_plot_soil({{20, 5, c.drying ? 7.0f : 3.0f, 0.001f, 1, 1}});
      site().dstart = c.dstart;
      site().dend = c.dend;
      site().seaslen = season;
      if (c.drying) {
        site().tmon[3] = 10;
        site().ct = ct_for(0.25, 30);
      } else {
        site().pmon[3] = 4;
      }
      step("solwat_", 1, 1);
      p.put("trees", fdrt(2, 1));
      p.put("april_water", sw(1, 1, 1));
    });
    EXPECT_NEAR(got["april_water"], c.drying ? 3 : 7, 1e-4) << c.name;
    EXPECT_NEAR(dry_days_from_response(got["trees"], season), c.dry_days, 2e-3) << c.name;
  }
}

TEST(SoilWater, UnusualSoilsGiveFiniteWaterAndDefinedResponses) {
  // A soil type without layers, a soil type outside the table, and a layer
  // without water-holding capacity (field capacity 0) above a normal one.
  struct Case {
    const char* name;
    int32_t layers;
    int32_t soil;
  } cases[] = {{"no layers", 0, 1}, {"soil type 0", 2, 0}, {"soil type 12", 2, 12}, {"empty top layer", 2, 1}};
  for (const Case& c : cases) {
    WorkDir dir;
    auto got = in_child(dir, [&](Probe& p) {
      one_plot_soil({{0, 0, 0, 0, 0.5f, 0.5f}, {5, 1, 5, 3.75f, 0.5f, 0.5f}});
      site().nlay[0] = c.layers;
      isoil(1, 1) = c.soil;
      al(1, 1, 1) = 0.5f;
      for (int m = 0; m < 12; ++m) {
        site().tmon[m] = 15;
        site().pmon[m] = 2;
      }
      site().ct = ct_for(0.05, 30);
      spp().idrt[0] = 3;
      step("solwat_", 1, 1);
      p.put("w1", sw(1, 1, 1));
      p.put("w2", sw(2, 1, 1));
      p.put("trees", fdrt(2, 1));
      p.put("seedlings", fdrt(1, 1));
    });
    ASSERT_EQ(got["returned"], 1) << c.name;
    if (c.layers == 0 || c.soil != 1) {
      // Nothing to balance: the water stays and the fractions are 0.
      EXPECT_EQ(got["w1"], 0) << c.name;
      EXPECT_EQ(got["w2"], 5) << c.name;
      EXPECT_EQ(got["trees"], 1) << c.name;
      EXPECT_EQ(got["seedlings"], 1) << c.name;
    } else {
      // The empty layer holds nothing and gives nothing; the one below is
      // watered and drawn on, and never dries.
      EXPECT_EQ(got["w1"], 0) << c.name;
      EXPECT_TRUE(std::isfinite(got["w2"]) && got["w2"] > 1 && got["w2"] <= 5) << c.name << " " << got["w2"];
      // The empty layer sits at its wilting point of 0 all year: half the
      // roots are dry the whole season, more than class 3 tolerates.
      EXPECT_EQ(got["trees"], 0) << c.name;
    }
  }
}

TEST(SoilWater, PlotOutsideTheGridIsLeftAlone) {
  WorkDir dir;
  auto got = in_child(dir, [&](Probe& p) {
    one_plot_soil({{5, 3, 1, 3.75f, 1, 1}});
    fdrt(1, 1) = fdrt(2, 1) = 0.5f;
    for (auto [i, j] : {std::pair{0, 1}, std::pair{2, 1}, std::pair{1, 0}, std::pair{1, 11}, std::pair{-7, 3}})
      step("solwat_", i, j);
    p.put("w1", sw(1, 1, 1));
    p.put("trees", fdrt(2, 1));
  });
  EXPECT_EQ(got["w1"], 1);
  EXPECT_EQ(got["trees"], 0.5);
}

}  // namespace
