// Light among the plots of the torus (the direct beam through the next rows,
// diffuse light from five directions), the tracer figures over all plots,
// and the cadence of the two result files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "morva/stand_fixture.h"

namespace {

using namespace stand_test;

float dla(int32_t i, int32_t j, int32_t level, int32_t band, int32_t direction) {
  return Library::get().function<float(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*)>("dla_")(&i, &j, &level,
                                                                                                  &band, &direction);
}

int count_of(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(DiffuseLight, PathsClimbTenLayersPerPlotAndWrapAroundTheGrid) {
  // A 3 x 3 grid, seen from plot (2, 3) in the last column. Leaves, chosen as
  // powers of two so that each sum shows which of them a path met:
  //   (2, 3) layer 5: 2 and layer 15: 1   (the plot itself)
  //   (2, 1) layer 15: 8                  (next column, wrapped)
  //   (1, 3) layer 12: 16 and layer 25: 64
  //   (3, 3) layer 25: 32
  //   (2, 2) layer 11: 128 and layer 85: 256
  struct Case {
    const char* name;
    int32_t level, direction;
    float expected;
  } cases[] = {
      {"from above: the plot's own layers", 1, 0, 2 + 1},
      // Own 1-10, row 1 11-20, row 3 (wrapped) 21-30.
      {"previous row", 1, 1, 2 + 16 + 32},
      // Own 1-10, column 1 (wrapped) 11-20, column 2 21-30, ..., column 2 81-85.
      {"next column", 1, 2, 2 + 8 + 256},
      // Own 1-10, row 3 11-20, row 1 (wrapped) 21-30.
      {"next row", 1, 3, 2 + 64},
      // Own 1-10, column 2 11-20, column 1 21-30.
      {"previous column", 1, 4, 2 + 128},
      {"from above, level 12", 12, 0, 1},
      // Own 12-21, row 1 22-31.
      {"previous row, level 12", 12, 1, 1 + 64},
      {"level above the top layer", 86, 0, 0},
      {"unknown direction", 1, 5, 0},
  };
  WorkDir dir;
  auto got = in_child(dir, [&](Probe& p) {
    reset_blocks(3, 3, 1);
    fla(5, 2, 3) = 2;
    fla(15, 2, 3) = 1;
    fla(15, 2, 1) = 8;
    fla(12, 1, 3) = 16;
    fla(25, 1, 3) = 64;
    fla(25, 3, 3) = 32;
    fla(11, 2, 2) = 128;
    fla(85, 2, 2) = 256;
    int n = 0;
    for (const Case& c : cases) p.put("case" + std::to_string(n++), dla(2, 3, c.level, 10, c.direction));
    p.put("outside", dla(0, 1, 1, 10, 0) + dla(2, 4, 1, 10, 2) + dla(4, 1, 1, 10, 1));
  });
  int n = 0;
  for (const Case& c : cases) EXPECT_EQ(got["case" + std::to_string(n++)], c.expected) << c.name;
  EXPECT_EQ(got["outside"], 0);
}

TEST(GridLight, EmptyPlotsGetFullBeamAndDiffuseLightUpToTheirTop) {
  for (int32_t light_mode : {1, 0, 2}) {
    WorkDir dir;
    auto got = in_child(dir, [&](Probe& p) {
      reset_blocks(2, 2, 1);
      run().igrid = light_mode;
      site().fbeam = 0.7f;
      site().fdiff = 0.2f;
      for (int h = 1; h <= 86; ++h) al(h, 2, 1) = 0.5f;
      call("grid_");
      for (int h = 1; h <= 3; ++h) p.put("al" + std::to_string(h), al(h, 2, 1));
    });
    const double shaded = light_mode == 1 ? 0.9 : 0.5;  // fbeam + fdiff, or as it was
    EXPECT_NEAR(got["al1"], shaded, 1e-6) << "light mode " << light_mode;
    EXPECT_NEAR(got["al2"], shaded, 1e-6) << "light mode " << light_mode;
    EXPECT_EQ(got["al3"], 0.5f) << "above the plot's top";
  }
}

TEST(GridLight, DirectBeamCrossesBandsOfNriseLayersInTheNextRows) {
  // Two rows, one column; leaves of 0.5 in layers 4 to 6 of plot (2, 1). The
  // beam to level 1 of plot (1, 1) crosses layers 1-3 of its own plot and
  // then layers 4-6 of row 2: Lb = 1.5. No diffuse path from (1, 1) meets
  // those leaves (its bands of ten start with its own layers 1 to 10).
  // al(1) = 0.6 exp(-0.4 * 1.5) + 0.4 = 0.729287; al(2) meets layers 5-6:
  // 0.6 exp(-0.4) + 0.4 = 0.802192. In plot (2, 1) the beam misses its own
  // leaves (its second band is row 1) while every diffuse path meets them:
  // al(1) = 0.6 + 0.4 exp(-0.6) = 0.819525.
  struct Case {
    const char* name;
    int32_t nrise;
    double al1_row1, al2_row1, al1_row2;
  } cases[] = {
      {"three layers per plot", 3, 0.729287, 0.802192, 0.819525},
      // One layer per plot: level 1 of row 1 meets layers 4 and 6 (even bands,
      // row 2): Lb = 1; row 2 meets its own layer 5: 0.6 exp(-0.2) + 0.4 exp(-0.6).
      {"one layer per plot", 1, 0.802192, 0.6 * std::exp(-0.2) + 0.4, 0.6 * std::exp(-0.2) + 0.4 * std::exp(-0.6)},
      {"nrise 0 is taken as 1", 0, 0.802192, 0.6 * std::exp(-0.2) + 0.4,
       0.6 * std::exp(-0.2) + 0.4 * std::exp(-0.6)},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    auto got = in_child(dir, [&](Probe& p) {
      reset_blocks(2, 1, 1);
      run().igrid = 1;
      run().nrise = c.nrise;
      for (int h = 4; h <= 6; ++h) fla(h, 2, 1) = 0.5f;
      itop(2, 1) = 6;
      call("grid_");
      p.put("al1_row1", al(1, 1, 1));
      p.put("al2_row1", al(2, 1, 1));
      p.put("al1_row2", al(1, 2, 1));
    });
    EXPECT_NEAR(got["al1_row1"], c.al1_row1, 1e-6) << c.name;
    EXPECT_NEAR(got["al2_row1"], c.al2_row1, 1e-6) << c.name;
    EXPECT_NEAR(got["al1_row2"], c.al1_row2, 1e-6) << c.name;
  }
}

// The end of the year takes path sums from running sums of the layers when
// they are exact; every level must get the light of its paths summed layer by
// layer, as dla_ sums them, bit for bit.
TEST(GridLight, EveryLevelGetsTheLightOfItsPathsSummedLayerByLayer) {
  struct Case {
    const char* name;
    std::function<float(int i, int j, int h, std::mt19937& random)> leaves;  // fla(h, i, j)
  };
  auto canopy = [](int i, int j) { return 25 + 3 * i + 2 * j; };  // top leafy layer of a plot
  const Case cases[] = {
      {"ordinary leaf areas",
       [&](int i, int j, int h, std::mt19937& random) {
         return h <= canopy(i, j) ? std::uniform_real_distribution<float>(0.001f, 2.0f)(random) : 0.0f;
       }},
      {"negative values and negative zeros among them",
       [&](int i, int j, int h, std::mt19937& random) {
         if (h > canopy(i, j)) return 0.0f;
         if (h % 7 == 0) return -0.0f;
         return std::uniform_real_distribution<float>(-0.5f, 2.0f)(random);
       }},
      {"leaf areas thirty orders apart",
       [&](int i, int j, int h, std::mt19937& random) {
         if (h > canopy(i, j)) return 0.0f;
         return h % 5 == 0 ? 1e-30f : std::uniform_real_distribution<float>(0.1f, 3.0f)(random);
       }},
      // Running sums that include the huge lowest layers would lose the small
      // ones above them.
      {"huge leaf areas below small ones",
       [&](int i, int j, int h, std::mt19937& random) {
         if (h <= 5) return 1e12f;
         return h <= canopy(i, j) ? std::uniform_real_distribution<float>(0.001f, 0.01f)(random) : 0.0f;
       }},
      {"a layer that is not a number",
       [&](int i, int j, int h, std::mt19937& random) {
         if (i == 2 && j == 3 && h == 9) return std::nanf("");
         return h <= canopy(i, j) ? std::uniform_real_distribution<float>(0.01f, 1.0f)(random) : 0.0f;
       }},
      {"leaves up to the top layer",
       [&](int, int, int h, std::mt19937& random) {
         return h % 3 == 0 ? std::uniform_real_distribution<float>(0.01f, 1.0f)(random) : 0.0f;
       }},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    auto got = in_child(dir, [&](Probe& p) {
      const int rows = 5, cols = 4;
      reset_blocks(rows, cols, 1);
      run().igrid = 1;
      run().nrise = 16;
      site().xk = 0.4f;
      site().fbeam = 0.6f;
      site().fdiff = 0.4f;
      std::mt19937 random(17);
      for (int j = 1; j <= cols; ++j)
        for (int i = 1; i <= rows; ++i) {
          for (int h = 1; h <= 85; ++h) fla(h, i, j) = c.leaves(i, j, h, random);
          itop(i, j) = (i + j) % 3 == 0 ? 86 : canopy(i, j);
        }
      call("grid_");
      int differing = 0;
      for (int j = 1; j <= cols; ++j)
        for (int i = 1; i <= rows; ++i)
          for (int h = 1; h <= itop(i, j); ++h) {
            const double xk = site().xk;
            const float beam = h > 85 ? 0.0f : dla(i, j, h, run().nrise, 3);
            double diffuse = 0;
            for (int d = 0; d < 5; ++d) diffuse += std::exp(-xk * (h > 85 ? 0.0f : dla(i, j, h, 10, d)));
            const float expected = static_cast<float>(site().fbeam * std::exp(-xk * beam) + site().fdiff / 5.0 * diffuse);
            if (std::memcmp(&expected, &al(h, i, j), sizeof expected) != 0) ++differing;
          }
      p.put("differing", differing);
    });
    EXPECT_EQ(got["differing"], 0) << c.name;
  }
}

TEST(Tracer, FiguresAreMeansOverAllPlotsPerHectare) {
  // Two plots of 100 m2 (100 per hectare). Plot (1, 1): 3 trees, 2000 kg,
  // top layer 20, leaf area 1.5 + 2.5, basal areas 0.05 and 0.02 m2; plot
  // (2, 1) empty (top layer 2). Density 3/2 * 100 = 150; biomass (2 Mg)/2 *
  // 100 = 100 with s.d. sqrt((4 - 4/2)/1) * 100 = 141.42; basal areas 2.50
  // and 1.00, together 3.50; leaf area 4/2 = 2; canopy (20 + 2)/2 = 11.
  WorkDir dir;
  in_child(dir, [](Probe&) {
    reset_blocks(2, 1, 2);
    ntree(1, 1) = 3;
    for (int k = 1; k <= 3; ++k) {
      ispec(k, 1, 1) = 1;
      dbh(k, 1, 1) = 10;
    }
    bioms(1, 1) = 2000;
    itop(1, 1) = 20;
    fla(1, 1, 1) = 1.5f;
    fla(2, 1, 1) = 2.5f;
    basp(1, 1, 1) = 0.05f;
    basp(2, 1, 1) = 0.02f;
    call("grid_");
  });
  EXPECT_EQ(dir.read("m_tracer_out.txt"), "  0   150.00   100.00   141.42     3.50     2.00    11.00  2.50  1.00\n");
}

TEST(Tracer, SinglePlotHasNoSpreadOfBiomass) {
  WorkDir dir;
  in_child(dir, [](Probe&) {
    reset_blocks(1, 1, 1);
    bioms(1, 1) = 2000;
    call("grid_");
  });
  EXPECT_EQ(dir.read("m_tracer_out.txt"), "  0     0.00   200.00     0.00     0.00     0.00     2.00  0.00\n");
}

TEST(ReportCadence, ReportsAndTracerLinesFallOnTheirIntervals) {
  struct Case {
    const char* name;
    int32_t iprint, itrace, last_year;
    int reports, tracer_lines;
  } cases[] = {
      {"report every 10, tracer every year, 25 years (0, 10, 20)", 10, 1, 25, 3, 26},
      {"report every 7, tracer every 5, 14 years", 7, 5, 14, 3, 3},
      {"intervals of 0 write only year 0", 0, 0, 12, 1, 1},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    in_child(dir, [&](Probe&) {
      reset_blocks(1, 1, 1);
      run().iprint = c.iprint;
      run().itrace = c.itrace;
      for (int32_t year = 0; year <= c.last_year; ++year) {
        run().iyear = year;
        call("grid_");
      }
    });
    EXPECT_EQ(count_of(dir.read("m_print_out.txt"), "Simulation year:"), c.reports) << c.name;
    EXPECT_EQ(count_of(dir.read("m_tracer_out.txt"), "\n"), c.tracer_lines) << c.name;
  }
  // The years themselves.
  WorkDir dir;
  in_child(dir, [](Probe&) {
    reset_blocks(1, 1, 1);
    run().iprint = 10;
    for (int32_t year = 0; year <= 25; ++year) {
      run().iyear = year;
      call("grid_");
    }
  });
  const std::string report = dir.read("m_print_out.txt");
  EXPECT_EQ(count_of(report, "Simulation year: 0 \n"), 1);
  EXPECT_EQ(count_of(report, "Simulation year: 10 \n"), 1);
  EXPECT_EQ(count_of(report, "Simulation year: 20 \n"), 1);
}

}  // namespace
