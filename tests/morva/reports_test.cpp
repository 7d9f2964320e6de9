// The stand report and the tracer line: exact layouts, the figures of a
// small stand worked out by hand, the species codes as given, and result
// files that cannot be written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "morva/stand_fixture.h"

namespace {

using namespace stand_test;

void put_tree(int k, int i, int j, int species, float diameter) {
  ispec(k, i, j) = species;
  dbh(k, i, j) = diameter;
  if (ntree(i, j) < k) ntree(i, j) = k;
}

TEST(StandReport, YearZeroOfAnEmptyStand) {
  WorkDir dir;
  in_child(dir, [](Probe&) {
    reset_blocks(2, 2, 2);
    call("grid_");
  });
  EXPECT_EQ(dir.read("m_print_out.txt"),
            "Simulation year: 0 \n"
            "Stand Structure by Species:\n"
            "Species Dbh Distribution (#/ha, in 10-cm classes):\n"
            "SP01      0.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
            "SP02      0.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
            "All       0.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
            "\n"
            "Spp.  Dens. Rel.Dens. BA Rel.BA IV200 Freq.:\n"
            "SP01   0.0    0.0    0.0   0.00   0.00   0.00\n"
            "SP02   0.0    0.0    0.0   0.00   0.00   0.00\n"
            "\n"
            "Stand Aggregates:\n"
            "Density 1/ha: (total)   0.00 and of stems>10cm   0.00\n"
            "Basal Area (sq.m/ha)   0.00\n"
            "Mean Dbh (cm),   0.00 with s.d.   0.00\n"
            "Woody biomass (Mg/ha)   0.00\n"
            "Leaf-area index   0.00\n"
            "Average canopy height (m)   0.00\n"
            "\n");
  // Every empty plot's top layer is 2.
  EXPECT_EQ(dir.read("m_tracer_out.txt"), "  0     0.00     0.00     0.00     0.00     0.00     2.00  0.00  0.00\n");
}

TEST(StandReport, FiguresOfASmallStandWorkedOutByHand) {
  // Two plots of 100 m2: A = 0.02 ha. Plot (1, 1): species 1 at 25 cm (class
  // 3) and 5 cm (class 1), species 2 at 100 cm (class 10); plot (1, 2):
  // species 2 at 12 cm (class 2). One tree per class and species gives
  // 1 / 0.02 = 50 per hectare. Basal areas 0.05 (species 1), 0.80 + 0.01
  // (species 2): 2.5 and 40.5 m2/ha, 0.86 in all; relative 5.81 and 94.19,
  // importance (50 + 5.81)/2 = 27.91 and 72.09. Species 1 stands on one plot
  // of two. Stems of 10 cm and more: 3 (150/ha). Mean diameter 142/4 = 35.5,
  // s.d. sqrt((10794 - 142^2/4)/3) = 43.79. Biomass 0.6 Mg / 0.02 = 30;
  // leaf area (2.5 + 1.5)/2 = 2; canopy (30 + 10)/2 = 20.
  WorkDir dir;
  in_child(dir, [](Probe&) {
    reset_blocks(1, 2, 2);
    put_tree(1, 1, 1, 1, 25);
    put_tree(2, 1, 1, 1, 5);
    put_tree(3, 1, 1, 2, 100);
    put_tree(1, 1, 2, 2, 12);
    basp(1, 1, 1) = 0.05f;
    basp(2, 1, 1) = 0.80f;
    basp(2, 1, 2) = 0.01f;
    bioms(1, 1) = 500;
    bioms(1, 2) = 100;
    fla(3, 1, 1) = 2.5f;
    fla(7, 1, 2) = 1.5f;
    itop(1, 1) = 30;
    itop(1, 2) = 10;
    run().iyear = 40;
    run().iprint = 20;
    run().itrace = 7;
    call("grid_");
  });
  EXPECT_EQ(dir.read("m_print_out.txt"),
            "Simulation year: 40 \n"
            "Stand Structure by Species:\n"
            "Species Dbh Distribution (#/ha, in 10-cm classes):\n"
            "SP01     50.00      0.00     50.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
            "SP02      0.00     50.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00     50.00\n"
            "All      50.00     50.00     50.00      0.00      0.00      0.00      0.00      0.00      0.00     50.00\n"
            "\n"
            "Spp.  Dens. Rel.Dens. BA Rel.BA IV200 Freq.:\n"
            "SP01 100.0   50.0    2.5   5.81  27.91   0.50\n"
            "SP02 100.0   50.0   40.5  94.19  72.09   1.00\n"
            "\n"
            "Stand Aggregates:\n"
            "Density 1/ha: (total) 200.00 and of stems>10cm 150.00\n"
            "Basal Area (sq.m/ha)  43.00\n"
            "Mean Dbh (cm),  35.50 with s.d.  43.79\n"
            "Woody biomass (Mg/ha)  30.00\n"
            "Leaf-area index   2.00\n"
            "Average canopy height (m)  20.00\n"
            "\n");
  EXPECT_FALSE(dir.exists("m_tracer_out.txt"));  // 40 is no multiple of 7
}

TEST(StandReport, DiameterClassesAndASingleTree) {
  // A 25-cm tree is in class 3, a 100-cm tree in class 10, 9.99 cm in class
  // 1, 10 cm in class 2, 90 cm in class 10. A single tree has no spread.
  struct Case {
    float diameter;
    int expected_class;
  } cases[] = {{25, 3}, {100, 10}, {9.99f, 1}, {10, 2}, {89.9f, 9}, {90, 10}, {250, 10}};
  for (const Case& c : cases) {
    WorkDir dir;
    in_child(dir, [&](Probe&) {
      reset_blocks(1, 1, 1);
      put_tree(1, 1, 1, 1, c.diameter);
      call("grid_");
    });
    const std::string report = dir.read("m_print_out.txt");
    const std::size_t row = report.find("SP01", report.find("classes):"));
    ASSERT_NE(row, std::string::npos);
    // One tree on 0.01 ha: 100 per hectare in its class.
    const std::size_t column = 4 + 10 * (c.expected_class - 1);
    EXPECT_EQ(report.substr(row + column, 10), "    100.00") << c.diameter << " cm";
    EXPECT_NE(report.find("with s.d.   0.00\n"), std::string::npos) << c.diameter << " cm";
  }
}

TEST(StandReport, IdenticalValuesHaveNoSpreadRatherThanNoNumber) {
  // Two trees of 1.1 cm, and two plots of 1.1 Mg: in single precision the
  // sum of squares falls a little below the square of the sum over n, and a
  // square root of the difference would not be a number.
  WorkDir dir;
  in_child(dir, [](Probe&) {
    reset_blocks(2, 1, 1);
    put_tree(1, 1, 1, 1, 1.1f);
    put_tree(1, 2, 1, 1, 1.1f);
    bioms(1, 1) = bioms(2, 1) = 1100;
    call("grid_");
  });
  EXPECT_NE(dir.read("m_print_out.txt").find("Mean Dbh (cm),   1.10 with s.d.   0.00\n"), std::string::npos);
  // Density 1 tree per 100 m2; biomass 1.1 Mg per plot, 110 per hectare.
  EXPECT_EQ(dir.read("m_tracer_out.txt"), "  0   100.00   110.00     0.00     0.00     0.00     2.00  0.00\n");
}

TEST(StandReport, SpeciesCodesAreWrittenAsGivenBlanksIncluded) {
  WorkDir dir;
  in_child(dir, [](Probe&) {
    reset_blocks(1, 1, 3);
    std::memcpy(spp().scode[0], "AB  ", 4);
    std::memcpy(spp().scode[1], " C D", 4);
    std::memcpy(spp().scode[2], "    ", 4);
    call("printing_");
  });
  const std::string report = dir.read("m_print_out.txt");
  EXPECT_NE(report.find("\nAB        0.00"), std::string::npos);
  EXPECT_NE(report.find("\n C D      0.00"), std::string::npos);
  EXPECT_NE(report.find("\n          0.00"), std::string::npos);
  EXPECT_NE(report.find("\nAB     0.0    0.0"), std::string::npos);
  EXPECT_NE(report.find("\n C D   0.0    0.0"), std::string::npos);
}

TEST(StandReport, HostCallOfTheWriterSplitsTheLabelsAtTheCommas) {
  WorkDir dir;
  in_child(dir, [](Probe&) {
    using Writer = void(int32_t*, char*, int32_t*, float*, float*, float*, float*, float*, float*, float*, float*,
                        float*, float*, float*, float*, float*, float*, float*, float*, float*, int32_t);
    int32_t nspec = 2, year = 3;
    char labels[] = "QUAL,PIN ,";
    float area = 0.5f;
    float count[2] = {10, 5};
    float classes[20] = {};
    classes[0] = 10;   // species 1, class 1
    classes[19] = 5;   // species 2, class 10
    float all[10] = {10, 0, 0, 0, 0, 0, 0, 0, 0, 5};
    float rel_density[2] = {66.67f, 33.33f}, basal[2] = {1, 3}, rel_basal[2] = {25, 75}, iv[2] = {45.83f, 54.17f},
          freq[2] = {1, 0.5f};
    float density = 30, density10 = 10, basal_ha = 8, mean = 21.5f, sd = 30.1f, biomass = 70.25f, lai = 3.5f,
          canopy = 17.25f;
    Library::get().function<Writer>("mprint_")(&nspec, labels, &year, &area, count, classes, all, rel_density, basal,
                                                rel_basal, iv, freq, &density, &density10, &basal_ha, &mean, &sd,
                                                &biomass, &lai, &canopy, 10);
  });
  EXPECT_EQ(dir.read("m_print_out.txt"),
            "Simulation year: 3 \n"
            "Stand Structure by Species:\n"
            "Species Dbh Distribution (#/ha, in 10-cm classes):\n"
            "QUAL     20.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
            "PIN       0.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00     10.00\n"
            "All      20.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00      0.00     10.00\n"
            "\n"
            "Spp.  Dens. Rel.Dens. BA Rel.BA IV200 Freq.:\n"
            "QUAL  20.0   66.7    2.0  25.00  45.83   1.00\n"
            "PIN   10.0   33.3    6.0  75.00  54.17   0.50\n"
            "\n"
            "Stand Aggregates:\n"
            "Density 1/ha: (total)  30.00 and of stems>10cm  10.00\n"
            "Basal Area (sq.m/ha)   8.00\n"
            "Mean Dbh (cm),  21.50 with s.d.  30.10\n"
            "Woody biomass (Mg/ha)  70.25\n"
            "Leaf-area index   3.50\n"
            "Average canopy height (m)  17.25\n"
            "\n");
}

TEST(StandReport, PerHectareQuotientsArePrintedInDoublePrecision) {
  // One tree on 0.32 ha: 1 / 0.32f is 3.1250000698... in double (printed
  // 3.13) but exactly 3.125 once rounded to single precision (printed 3.12).
  WorkDir dir;
  in_child(dir, [](Probe&) {
    using Writer = void(int32_t*, char*, int32_t*, float*, float*, float*, float*, float*, float*, float*, float*,
                        float*, float*, float*, float*, float*, float*, float*, float*, float*, int32_t);
    int32_t nspec = 1, year = 0;
    char labels[] = "ACER,";
    float area = 0.32f, count[1] = {1}, classes[10] = {1}, all[10] = {1};
    float rel_density[1] = {100}, basal[1] = {1}, rel_basal[1] = {100}, iv[1] = {200}, freq[1] = {1};
    float density = 3.125f, density10 = 0, basal_ha = 3.125f, mean = 5, sd = 0, biomass = 1, lai = 1, canopy = 5;
    Library::get().function<Writer>("mprint_")(&nspec, labels, &year, &area, count, classes, all, rel_density, basal,
                                                rel_basal, iv, freq, &density, &density10, &basal_ha, &mean, &sd,
                                                &biomass, &lai, &canopy, 5);
  });
  const std::string report = dir.read("m_print_out.txt");
  EXPECT_NE(report.find("ACER      3.13      0.00"), std::string::npos) << report;
  EXPECT_NE(report.find("All       3.13      0.00"), std::string::npos) << report;
  EXPECT_NE(report.find("ACER   3.1  100.0    3.1 100.00 200.00   1.00\n"), std::string::npos) << report;
}

TEST(Tracer, HostCallAppendsAfterYearZero) {
  WorkDir dir;
  in_child(dir, [](Probe&) {
    auto tracer = Library::get().function<void(int32_t*, int32_t*, float*, float*, float*, float*, float*, float*,
                                               float*)>("mtracer_");
    int32_t nspec = 3;
    float density = 412.5f, biomass = 181.25f, sd = 20.5f, basal = 33, lai = 5.75f, canopy = 24.5f;
    float species[3] = {11, 0.5f, 21.5f};
    for (int32_t year : {0, 120}) tracer(&nspec, &year, &density, &biomass, &sd, &basal, &lai, &canopy, species);
  });
  EXPECT_EQ(dir.read("m_tracer_out.txt"),
            "  0   412.50   181.25    20.50    33.00     5.75    24.50 11.00  0.50 21.50\n"
            "120   412.50   181.25    20.50    33.00     5.75    24.50 11.00  0.50 21.50\n");
}

TEST(ResultFiles, AFileThatCannotBeWrittenIsReportedByName) {
  struct Case {
    const char* name;
    const char* file;
    bool directory;  // a directory of that name, or a device that is always full
  } cases[] = {
      {"report file is a directory", "m_print_out.txt", true},
      {"report file on a full device", "m_print_out.txt", false},
      {"tracer file is a directory", "m_tracer_out.txt", true},
      {"tracer file on a full device", "m_tracer_out.txt", false},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    if (c.directory)
      dir.make_directory(c.file);
    else
      dir.make_full_device(c.file);
    std::string errors;
    auto got = in_child(
        dir,
        [](Probe&) {
          reset_blocks(1, 1, 1);
          call("grid_");
        },
        &errors);
    // Lost results end the process like an input error: the body never returns.
    EXPECT_EQ(got.count("returned"), 0u) << c.name;
    EXPECT_EQ(got.count("signal"), 0u) << c.name;
    EXPECT_NE(errors.find(c.file), std::string::npos) << c.name << ": " << errors;
  }
}

}  // namespace
