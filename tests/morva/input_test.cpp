// Reading the gap model's three input files and initialising the blocks:
// plot area by light mode, nitrogen per plot, precipitation distribution,
// root fractions, potential evapotranspiration coefficients, random streams,
// empty plots and seedling weights; and the input that is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gap_input.h"

namespace {

using gap_test::Input;
using gap_test::Probe;
using gap_test::run_and_probe;
using tarvo::test::WorkDir;

// Runs the initialisation of `input` (no simulated years unless it asks for
// them) and reports the values `look` picks from the blocks.
gap_test::ProbeResult initialise(const Input& input, const std::function<void(Probe&)>& look) {
  WorkDir dir;
  input.write(dir);
  auto result = run_and_probe(dir, look);
  EXPECT_TRUE(result.call.returned) << result.call.error_output;
  return result;
}

void look_at_plot_area(Probe& p) {
  p.put("parea", gap_test::site_block().parea);
  p.put("maxtr", gap_test::run_block().maxtr);
  p.put("nrise", gap_test::run_block().nrise);
  p.put("avn", gap_test::site_block().avn[0]);
}

TEST(GapInput, PlotAreaFollowsTheLightMode) {
  // t = tan(1.2) = 2.5721516. Mode 0 enlarges by n = int(shadeh / (t sqrt(plotin)) + 0.5)
  // plots: 10 / 25.72 + 0.5 = 0.889 gives n = 0; 40 / (t sqrt 50) + 0.5 = 2.699
  // gives n = 2. Other modes keep plotin and rise int(t sqrt(plotin) + 0.5) layers
  // per plot: 25.72 + 0.5 gives 26. Nitrogen 5 per soil becomes 5 parea / 10.
  struct Case {
    const char* name;
    int igrid;
    double plotin, shadeh;
    double parea;
    int nrise;  // -1: not computed
  };
  const Case cases[] = {
      {"independent plot, short shade", 0, 100, 10, 100, -1},
      {"independent plot enlarged twice", 0, 50, 40, 150, -1},
      {"negative size is taken as the area", 0, -150, 40, 150, -1},
      {"shading among plots", 1, 100, 40, 100, 26},
      {"any other mode: as read", 2, 100, 40, 100, 26},
  };
  for (const Case& c : cases) {
    Input input;
    input.igrid = c.igrid;
    input.plotin = c.plotin;
    input.shadeh = c.shadeh;
    const auto result = initialise(input, look_at_plot_area);
    EXPECT_EQ(result.values.at("parea"), c.parea) << c.name;
    EXPECT_EQ(result.values.at("maxtr"), std::trunc(c.parea)) << c.name;
    EXPECT_EQ(result.values.at("avn"), 5.0 * c.parea / 10.0) << c.name;
    if (c.nrise >= 0) {
      EXPECT_EQ(result.values.at("nrise"), c.nrise) << c.name;
    }
  }
}

TEST(GapInput, PrecipitationDistributionFromMeanAndSpread) {
  // rate = mean / sd^2, order = int(mean^2 / sd^2 + 0.5) and at least 1:
  // 5 and 2: rate 1.25, order int(6.75) = 6; 9 and 2: rate 2.25, order 20;
  // sd equal to the mean: order 1, rate 1 / mean; 1 and 3: 1/9 + 0.5 rounds to
  // order 0, which becomes 1; a mean that does not vary gets rate 0 and order 1.
  Input input;
  const double means[12] = {5, 9, 5, 1, 4, 9, 9, 8, 7, 6, 6, 5};
  const double spreads[12] = {2, 2, 5, 3, 0, 2, 2, 2, 2, 2, 2, 2};
  for (int m = 0; m < 12; ++m) {
    input.pmean[m] = means[m];
    input.psd[m] = spreads[m];
  }
  const auto result = initialise(input, [](Probe& p) {
    for (int m = 0; m < 5; ++m) {
      p.put("prate" + std::to_string(m + 1), gap_test::site_block().prate[m]);
      p.put("pshape" + std::to_string(m + 1), gap_test::site_block().pshape[m]);
    }
  });
  const double rates[] = {1.25, 2.25, 0.2, 1.0 / 9.0, 0.0};
  const int orders[] = {6, 20, 1, 1, 1};
  for (int m = 0; m < 5; ++m) {
    EXPECT_EQ(result.values.at("prate" + std::to_string(m + 1)), static_cast<float>(rates[m])) << "month " << m + 1;
    EXPECT_EQ(result.values.at("pshape" + std::to_string(m + 1)), orders[m]) << "month " << m + 1;
  }
}

TEST(GapInput, RootFractionsOfAProfile) {
  // Layers 10, 10 and 20 cm deep (S = 40), F(z) = (2z/S)(1 - z/2S):
  // F(10) = 0.4375, F(20) = 0.75, F(40) = 1, so 0.4375, 0.3125, 0.25.
  // Seedlings with G(z) = (2z/20)(1 - z/40): G(10) = 0.75, G(20) = 1, and the
  // third layer reaches below 20 cm: 0.75, 0.25, 0. A second soil whose middle
  // layer straddles 20 cm (10, 15, 5): its seedling fractions are 0.75, 0, 0.
  Input input;
  gap_test::SoilType straddling;
  straddling.thick = {10, 15, 5};
  input.soils.push_back(straddling);
  const auto result = initialise(input, [](Probe& p) {
    const auto& site = gap_test::site_block();
    for (int k = 0; k < 2; ++k)
      for (int l = 0; l < 3; ++l) {
        const std::string at = std::to_string(l + 1) + "_" + std::to_string(k + 1);
        p.put("rootf" + at, site.rootf[k][l]);
        p.put("rootf20" + at, site.rootf20[k][l]);
        p.put("fc75" + at, site.fc75[k][l]);
      }
  });
  const double tree[] = {0.4375, 0.3125, 0.25}, seedling[] = {0.75, 0.25, 0.0};
  const double fc75[] = {2.25, 2.25, 3.75};
  for (int l = 0; l < 3; ++l) {
    const std::string at = std::to_string(l + 1) + "_1";
    EXPECT_EQ(result.values.at("rootf" + at), tree[l]) << at;
    EXPECT_EQ(result.values.at("rootf20" + at), seedling[l]) << at;
    EXPECT_EQ(result.values.at("fc75" + at), fc75[l]) << at;
  }
  // Second soil, S = 30: F(10) = 0.5556, F(25) = 0.9722, F(30) = 1.
  EXPECT_NEAR(result.values.at("rootf1_2"), 5.0 / 9.0, 1e-6);
  EXPECT_NEAR(result.values.at("rootf2_2"), 0.9722222 - 5.0 / 9.0, 1e-6);
  EXPECT_NEAR(result.values.at("rootf3_2"), 1.0 - 0.9722222, 1e-6);
  EXPECT_EQ(result.values.at("rootf201_2"), 0.75);
  EXPECT_EQ(result.values.at("rootf202_2"), 0.0);
  EXPECT_EQ(result.values.at("rootf203_2"), 0.0);
}

TEST(GapInput, SiteCoefficientsStreamsAndEmptyPlots) {
  // Bosen's saturation vapour pressure at 28 and 15 deg C differs by 20.72024
  // mbar; with elevation 300 m: ct = 1 / (38 - 600/305 + 380/20.72024) = 0.0183917,
  // tx = -2.5 - 0.14 (20.72024) - 300/550 = -5.946288 (computed independently).
  Input input;
  input.nrow = 2;
  input.ncol = 3;
  input.soil_map = {"111", "111"};
  const auto result = initialise(input, [](Probe& p) {
    const auto& site = gap_test::site_block();
    const auto& run = gap_test::run_block();
    const auto& plots = gap_test::plots_block();
    const auto& spp = gap_test::spp_block();
    p.put("ct", site.ct);
    p.put("tx", site.tx);
    p.put("iseed1", run.iseed1);
    p.put("iseed2", run.iseed2);
    p.put("iseed3", run.iseed3);
    p.put("iyear", run.iyear);
    p.put("tmon12", site.tmon[11]);
    p.put("fnit1", site.fnit[0]);
    p.put("fnit3", site.fnit[2]);
    p.put("fdd", spp.fdd[0]);
    p.put("fdrt1", spp.fdrt[0][0]);
    p.put("fdrt2", spp.fdrt[0][1]);
    p.put("ndead", spp.ndead[0][0] + spp.ndead[0][1]);
    // Plot (2, 3) is the last of the grid.
    p.put("itop", plots.itop[2][1]);
    p.put("ntree", plots.ntree[2][1]);
    p.put("al1", plots.al[2][1][0]);
    p.put("al86", plots.al[2][1][85]);
    p.put("sw1", plots.sw[2][1][0]);
    p.put("sw3", plots.sw[2][1][2]);
    p.put("isoil", plots.isoil[2][1]);
  });
  const auto& v = result.values;
  EXPECT_NEAR(v.at("ct"), 0.0183917, 1e-7);
  EXPECT_NEAR(v.at("tx"), -5.946288, 1e-5);
  EXPECT_EQ(v.at("iseed1"), 1454538876) << "one discarded draw after a restart with -1";
  EXPECT_EQ(v.at("iseed2"), -1);
  EXPECT_EQ(v.at("iseed3"), -1);
  EXPECT_EQ(v.at("iyear"), 1) << "the year counter is set to 1 even when no year runs";
  EXPECT_EQ(v.at("tmon12"), -2) << "December starts at its mean";
  EXPECT_EQ(v.at("fnit1"), 1);
  EXPECT_EQ(v.at("fnit3"), 1);
  EXPECT_EQ(v.at("fdd"), 1);
  EXPECT_EQ(v.at("fdrt1"), 1);
  EXPECT_EQ(v.at("fdrt2"), 1);
  EXPECT_EQ(v.at("ndead"), 0);
  EXPECT_EQ(v.at("itop"), 2);
  EXPECT_EQ(v.at("ntree"), 0);
  EXPECT_EQ(v.at("al1"), 1);
  EXPECT_EQ(v.at("al86"), 1);
  EXPECT_EQ(v.at("sw1"), 3) << "soil water starts at field capacity";
  EXPECT_EQ(v.at("sw3"), 5);
  EXPECT_EQ(v.at("isoil"), 1);
}

TEST(GapInput, SeedlingWeightsAddUpToOneSeedlingPerTenSquareMetres) {
  // parea 100: weights 2, 0, 6 sum to 8 and become 2 (10/8), 0, 6 (10/8) =
  // 2.5, 0, 7.5; a negative first weight gives every non-zero weight 1, so
  // -1, 0, 3 become 5, 0, 5.
  struct Case {
    const char* name;
    double weights[3];
    double expected[3];
  };
  const Case cases[] = {
      {"weights as read", {2, 0, 6}, {2.5, 0, 7.5}},
      {"equal weights", {-1, 0, 3}, {5, 0, 5}},
      {"none recruits", {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Input input;
    input.species.assign(3, gap_test::Species{});
    for (int s = 0; s < 3; ++s) input.species[s].regw = c.weights[s];
    const auto result = initialise(input, [](Probe& p) {
      for (int s = 0; s < 3; ++s) p.put("regw" + std::to_string(s + 1), gap_test::spp_block().regw[s]);
    });
    for (int s = 0; s < 3; ++s)
      EXPECT_EQ(result.values.at("regw" + std::to_string(s + 1)), c.expected[s]) << c.name << " species " << s + 1;
  }
}

TEST(GapInput, SpeciesRecordsLandInTheirFields) {
  Input input;
  gap_test::Species oak;
  oak.code = "QURU";
  oak.agemx = 250, oak.dbhmx = 90, oak.hb1 = 30.5, oak.hb2 = -0.0412, oak.hb3 = 1.3456, oak.grate = 120;
  oak.iform = 7, oak.ddmin = 1100, oak.ddmax = 4200, oak.ilite = 2, oak.idrt = 4, oak.initr = 0;
  oak.regw = 3, oak.nsprt = 3, oak.sprtmx = 45;
  input.species.push_back(oak);
  const auto result = initialise(input, [](Probe& p) {
    const auto& spp = gap_test::spp_block();
    p.put("nspec", gap_test::run_block().nspec);
    p.put("code_matches", std::string(spp.scode[1], 4) == "QURU");
    p.put("agemx", spp.agemx[1]);
    p.put("dbhmx", spp.dbhmx[1]);
    p.put("hb1", spp.hb1[1]);
    p.put("hb2", spp.hb2[1]);
    p.put("hb3", spp.hb3[1]);
    p.put("grate", spp.grate[1]);
    p.put("iform", spp.iform[1]);
    p.put("ddmin", spp.ddmin[1]);
    p.put("ddmax", spp.ddmax[1]);
    p.put("ilite", spp.ilite[1]);
    p.put("idrt", spp.idrt[1]);
    p.put("initr", spp.initr[1]);
    p.put("nsprt", spp.nsprt[1]);
    p.put("sprtmx", spp.sprtmx[1]);
  });
  const auto& v = result.values;
  EXPECT_EQ(v.at("nspec"), 2);
  EXPECT_EQ(v.at("code_matches"), 1);
  EXPECT_EQ(v.at("agemx"), 250);
  EXPECT_EQ(v.at("dbhmx"), 90);
  EXPECT_EQ(v.at("hb1"), 30.5f);
  EXPECT_EQ(v.at("hb2"), -0.0412f);
  EXPECT_EQ(v.at("hb3"), 1.3456f);
  EXPECT_EQ(v.at("grate"), 120);
  EXPECT_EQ(v.at("iform"), 7);
  EXPECT_EQ(v.at("ddmin"), 1100);
  EXPECT_EQ(v.at("ddmax"), 4200);
  EXPECT_EQ(v.at("ilite"), 2);
  EXPECT_EQ(v.at("idrt"), 4);
  EXPECT_EQ(v.at("initr"), 0);
  EXPECT_EQ(v.at("nsprt"), 3);
  EXPECT_EQ(v.at("sprtmx"), 45);
}

TEST(GapInput, RefusedInputNamesTheFileAndTheValue) {
  // Each input lies beyond what the model's arrays and tables hold; the run
  // stops with status 2 before the year-0 reports are written.
  struct Case {
    const char* name;
    std::function<void(Input&)> change;
    const char* file;
    const char* value;
  };
  const Case cases[] = {
      {"no plot rows", [](Input& in) { in.nrow = 0; }, "m_control_inp.txt", "\"0\""},
      {"eleven plot rows", [](Input& in) { in.nrow = 11; }, "m_control_inp.txt", "\"11\""},
      {"no plot columns", [](Input& in) { in.ncol = 0; }, "m_control_inp.txt", "\"0\""},
      {"eleven plot columns", [](Input& in) { in.ncol = 11; }, "m_control_inp.txt", "\"11\""},
      {"21 species", [](Input& in) { in.nspec_declared = 21; }, "m_species_inp.txt", "\"21\""},
      {"ten soil types", [](Input& in) { in.nsoil_declared = 10; }, "m_site_inp.txt", "\"10\""},
      {"eleven layers", [](Input& in) { in.soils[0].layers_declared = 11; }, "m_site_inp.txt", "\"11\""},
      {"soil digit 0", [](Input& in) { in.soil_map = {"111", "101"}; }, "m_site_inp.txt", "m_site_inp.txt:18:2:"},
      {"soil digit beyond the soil types", [](Input& in) { in.soil_map = {"112", "111"}; }, "m_site_inp.txt",
       "\"2\""},
      {"plot size 0", [](Input& in) { in.plotin = 0; }, "m_site_inp.txt", "\"0\""},
      {"enlarged plot of 300 m2", [](Input& in) { in.shadeh = 40; }, "m_site_inp.txt", "300"},
      {"shaded plot of 250 m2", [](Input& in) { in.igrid = 1, in.plotin = 250; }, "m_site_inp.txt", "250"},
      {"negative size with shading", [](Input& in) { in.igrid = 1, in.plotin = -50; }, "m_site_inp.txt",
       "\"-50\""},
      // tan(0) = 0: the shade of an independent plot would reach without end.
      {"sun at the horizon", [](Input& in) { in.sunang = 0; }, "m_site_inp.txt", "inf"},
      // 999.9^2 / 0.001^2 is far beyond any gamma order a 32-bit integer holds.
      {"precipitation that hardly varies",
       [](Input& in) {
         in.pmean[4] = 999.9;
         in.psd[4] = 0.001;
       },
       "m_site_inp.txt", "\"0.001\""},
      {"negative weight on the second species",
       [](Input& in) {
         in.species.assign(2, gap_test::Species{});
         in.species[1].regw = -2;
       },
       "m_species_inp.txt", "\"-2\""},
      {"leaf form 10", [](Input& in) { in.species[0].iform = 10; }, "m_species_inp.txt", "\"10\""},
      {"shade class 6", [](Input& in) { in.species[0].ilite = 6; }, "m_species_inp.txt", "\"6\""},
      {"shade class 0", [](Input& in) { in.species[0].ilite = 0; }, "m_species_inp.txt", "\"0\""},
      {"nitrogen class 4", [](Input& in) { in.species[0].initr = 4; }, "m_species_inp.txt", "\"4\""},
  };
  for (const Case& c : cases) {
    Input input;
    input.nyear = 1;
    c.change(input);
    WorkDir dir;
    input.write(dir);
    const auto result = tarvo::test::call_entry(dir, "morva_");
    EXPECT_TRUE(result.exited && !result.returned) << c.name;
    EXPECT_EQ(result.exit_status, 2) << c.name;
    EXPECT_NE(result.error_output.find(c.file), std::string::npos) << c.name << ": " << result.error_output;
    EXPECT_NE(result.error_output.find(c.value), std::string::npos) << c.name << ": " << result.error_output;
    EXPECT_FALSE(dir.exists("m_print_out.txt")) << c.name;
    EXPECT_FALSE(dir.exists("m_tracer_out.txt")) << c.name;
  }
}

TEST(GapInput, NegativeCountsAreRefused) {
  // Counts below 0 are written by hand: the builder writes the count of what it holds.
  struct Case {
    const char* name;
    const char* file;
    std::string (*edit)(std::string);
    const char* value;
  };
  const Case cases[] = {
      {"negative species count", "m_species_inp.txt", [](std::string) { return std::string("  -1\n"); }, "\"-1\""},
      {"negative soil types", "m_site_inp.txt",
       [](std::string text) {
         const auto at = text.find("    1  0.10");
         return text.replace(at, 5, "   -1");
       },
       "\"-1\""},
      {"negative layer count", "m_site_inp.txt",
       [](std::string text) {
         const auto at = text.find("    3  5.00");
         return text.replace(at, 5, "   -3");
       },
       "\"-3\""},
  };
  for (const Case& c : cases) {
    Input input;
    WorkDir dir;
    input.write(dir);
    dir.write(c.file, c.edit(dir.read(c.file)));
    const auto result = tarvo::test::call_entry(dir, "morva_");
    EXPECT_EQ(result.exit_status, 2) << c.name;
    EXPECT_NE(result.error_output.find(c.file), std::string::npos) << c.name << ": " << result.error_output;
    EXPECT_NE(result.error_output.find(c.value), std::string::npos) << c.name << ": " << result.error_output;
    EXPECT_FALSE(dir.exists("m_print_out.txt")) << c.name;
  }
}

TEST(GapInput, MissingFileIsReportedInOpeningOrder) {
  for (const char* missing : {"m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"}) {
    Input input;
    WorkDir dir;
    input.write(dir);
    std::remove(dir.file(missing).c_str());
    const auto result = tarvo::test::call_entry(dir, "morva_");
    EXPECT_EQ(result.exit_status, 2) << missing;
    EXPECT_NE(result.error_output.find(std::string("File '") + missing + "' does not exist"), std::string::npos)
        << result.error_output;
  }
}

TEST(GapInput, SoilWithoutLayersStillTakesItsRecord) {
  // The first soil has no layers; its empty layer record is consumed, so the
  // second soil type and everything after it read from their own records.
  Input input;
  gap_test::SoilType bare;
  bare.thick.clear();
  bare.fc.clear();
  bare.wp.clear();
  bare.avn = 1;
  gap_test::SoilType deep;
  deep.avn = 8;
  input.soils = {bare, deep};
  input.soil_map = {"222", "222"};
  const auto result = initialise(input, [](Probe& p) {
    p.put("nlay1", gap_test::site_block().nlay[0]);
    p.put("nlay2", gap_test::site_block().nlay[1]);
    p.put("avn2", gap_test::site_block().avn[1]);
    p.put("tmean1", gap_test::site_block().tmean[0]);
  });
  EXPECT_EQ(result.values.at("nlay1"), 0);
  EXPECT_EQ(result.values.at("nlay2"), 3);
  EXPECT_EQ(result.values.at("avn2"), 80);  // 8 x 100 / 10
  EXPECT_EQ(result.values.at("tmean1"), -5);
}

TEST(GapInput, RunWithoutSpeciesIsValid) {
  Input input;
  input.species.clear();
  input.nyear = 2;
  WorkDir dir;
  input.write(dir);
  const auto result = tarvo::test::call_entry(dir, "morva_");
  EXPECT_TRUE(result.returned) << result.error_output;
}

}  // namespace
