// A host may write anything into the gap model's blocks, and pass anything to
// its functions, between calls. Whatever the grid size, the tree and species
// counts, the soil types and layers, the classes, indices and seeds hold, and
// whatever reals stand where loop bounds and indices are derived, every
// exported function must stay inside the arrays (the sanitizer build checks
// that), end within a time limit and not crash; a later morva_ call must run
// the input again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "robustness/hostile.h"
#include "tarvo/morva.h"

namespace {

using robustness::bounded_call;
using robustness::describe;
using robustness::fill_reals;
using robustness::fill_words;
using tarvo::test::Library;
using tarvo::test::WorkDir;

template <class Block>
Block& block(const char* name) {
  return *Library::get().data<Block>(name);
}
tarvo_morva_run& run() { return block<tarvo_morva_run>("run_"); }
tarvo_morva_site& site() { return block<tarvo_morva_site>("site_"); }
tarvo_morva_plots& plots() { return block<tarvo_morva_plots>("plots_"); }
tarvo_morva_trees& trees() { return block<tarvo_morva_trees>("trees_"); }
tarvo_morva_spp& spp() { return block<tarvo_morva_spp>("spp_"); }

void call(const char* name) { Library::get().function<void()>(name)(); }

// The example forest, cut to twenty years so that a run takes moments.
void write_example(const WorkDir& dir) {
  std::string control = robustness::source_file("examples/morva/m_control_inp.txt");
  const std::size_t years = control.find("  400  years");
  ASSERT_NE(years, std::string::npos);
  control.replace(years, 12, "   20  years");
  dir.write("m_control_inp.txt", control);
  dir.write("m_site_inp.txt", robustness::source_file("examples/morva/m_site_inp.txt"));
  dir.write("m_species_inp.txt", robustness::source_file("examples/morva/m_species_inp.txt"));
}

// Every 32-bit integer member, by name.
struct IntMember {
  const char* name;
  std::function<void(std::int32_t)> set;
};

template <std::size_t N>
void fill_array(std::int32_t (&a)[N], std::int32_t v) {
  for (std::int32_t& x : a) x = v;
}
template <class T>
void fill_all(T& array, std::int32_t v) {
  fill_words(&array, sizeof array, v);
}

std::vector<IntMember> int_members() {
  std::vector<IntMember> out;
  const std::pair<const char*, std::int32_t tarvo_morva_run::*> run_members[] = {
      {"igrid", &tarvo_morva_run::igrid},   {"nrow", &tarvo_morva_run::nrow},     {"ncol", &tarvo_morva_run::ncol},
      {"nspec", &tarvo_morva_run::nspec},   {"nyear", &tarvo_morva_run::nyear},   {"iyear", &tarvo_morva_run::iyear},
      {"iprint", &tarvo_morva_run::iprint}, {"itrace", &tarvo_morva_run::itrace}, {"maxtr", &tarvo_morva_run::maxtr},
      {"nsoil", &tarvo_morva_run::nsoil},   {"nrise", &tarvo_morva_run::nrise},   {"iseed1", &tarvo_morva_run::iseed1},
      {"iseed2", &tarvo_morva_run::iseed2}, {"iseed3", &tarvo_morva_run::iseed3},
  };
  for (const auto& [name, member] : run_members)
    out.push_back({name, [member = member](std::int32_t v) { run().*member = v; }});
  out.push_back({"pshape", [](std::int32_t v) { fill_array(site().pshape, v); }});
  out.push_back({"nlay", [](std::int32_t v) { fill_array(site().nlay, v); }});
  out.push_back({"ntree", [](std::int32_t v) { fill_all(plots().ntree, v); }});
  out.push_back({"isoil", [](std::int32_t v) { fill_all(plots().isoil, v); }});
  out.push_back({"itop", [](std::int32_t v) { fill_all(plots().itop, v); }});
  out.push_back({"ispec", [](std::int32_t v) { fill_all(trees().ispec, v); }});
  out.push_back({"icb", [](std::int32_t v) { fill_all(trees().icb, v); }});
  out.push_back({"nogro", [](std::int32_t v) { fill_all(trees().nogro, v); }});
  out.push_back({"iform", [](std::int32_t v) { fill_array(spp().iform, v); }});
  out.push_back({"ilite", [](std::int32_t v) { fill_array(spp().ilite, v); }});
  out.push_back({"idrt", [](std::int32_t v) { fill_array(spp().idrt, v); }});
  out.push_back({"initr", [](std::int32_t v) { fill_array(spp().initr, v); }});
  out.push_back({"nsprt", [](std::int32_t v) { fill_array(spp().nsprt, v); }});
  out.push_back({"ndead", [](std::int32_t v) { fill_all(spp().ndead, v); }});
  // Trees everywhere of a valid species, with the count in every plot.
  out.push_back({"full_plots_ntree", [](std::int32_t v) {
                   fill_all(trees().ispec, 1);
                   fill_reals(trees().dbh, sizeof trees().dbh, 30.0f);
                   fill_all(plots().ntree, v);
                 }});
  return out;
}

struct Spoil {
  std::string name;
  std::function<void()> apply;
  std::int32_t index;  // what the calls with indices and classes pass
  float real;          // what the calls with reals pass
};

void PrintTo(const Spoil& s, std::ostream* out) { *out << s.name; }

std::vector<Spoil> spoils() {
  std::vector<Spoil> out;
  for (const IntMember& m : int_members())
    for (std::int32_t v : robustness::hostile_counts)
      out.push_back({std::string(m.name) + "_" + robustness::count_name(v), [set = m.set, v] { set(v); }, v, 1.0f});
  const std::pair<const char*, std::function<void(float)>> real_blocks[] = {
      {"site_reals", [](float v) {
         // Every real of the site block; its integer members keep their values.
         tarvo_morva_site& s = site();
         std::int32_t pshape[12], nlay[9];
         std::copy(std::begin(s.pshape), std::end(s.pshape), pshape);
         std::copy(std::begin(s.nlay), std::end(s.nlay), nlay);
         fill_reals(&s, sizeof s, v);
         std::copy(std::begin(pshape), std::end(pshape), s.pshape);
         std::copy(std::begin(nlay), std::end(nlay), s.nlay);
       }},
      {"plot_reals", [](float v) {
         tarvo_morva_plots& p = plots();
         fill_reals(p.bioms, sizeof p.bioms, v);
         fill_reals(p.basp, sizeof p.basp, v);
         fill_reals(p.sw, sizeof p.sw, v);
         fill_reals(p.flai, sizeof p.flai, v);
         fill_reals(p.fla, sizeof p.fla, v);
         fill_reals(p.al, sizeof p.al, v);
       }},
      {"dbh", [](float v) { fill_reals(trees().dbh, sizeof trees().dbh, v); }},
      // Every plot full of trees of valid species, all of the diameter v.
      {"full_plots_dbh", [](float v) {
         for (int j = 0; j < 10; ++j)
           for (int i = 0; i < 10; ++i)
             for (int k = 0; k < 200; ++k) trees().ispec[j][i][k] = 1 + (i + j + k) % 6;
         fill_all(plots().ntree, 200);
         fill_all(trees().icb, 1);
         fill_reals(trees().dbh, sizeof trees().dbh, v);
       }},
      {"species_reals", [](float v) {
         tarvo_morva_spp& s = spp();
         for (float* member : {s.agemx, s.dbhmx, s.hb1, s.hb2, s.hb3, s.grate, s.ddmin, s.ddmax, s.fdd, s.regw, s.sprtmx})
           fill_reals(member, 20 * sizeof(float), v);
         fill_reals(s.fdrt, sizeof s.fdrt, v);
       }},
      // The members that the light profile and the plot area become indices from.
      {"sunang", [](float v) { site().sunang = v; }},
      {"parea", [](float v) { site().parea = site().plotin = v; }},
      {"season", [](float v) { site().dstart = site().dend = site().seaslen = v; }},
  };
  for (const auto& [name, set] : real_blocks)
    for (std::size_t k = 0; k < std::size(robustness::hostile_reals); ++k) {
      const float v = robustness::hostile_reals[k];
      out.push_back({std::string(name) + "_" + robustness::hostile_real_names[k], [set = set, v] { set(v); }, 1, v});
    }
  return out;
}

// Every exported function but the readers, each after the spoil; the plot
// functions for plots inside and outside the grid.
void drive(const Spoil& s) {
  auto& lib = Library::get();
  using Plot = void(int32_t*, int32_t*);
  std::int32_t index = s.index;
  float real = s.real;
  s.apply();
  call("weathr_");
  const std::int32_t places[] = {1, 10, index};
  for (std::int32_t i : places)
    for (std::int32_t j : places)
      for (const char* name : {"solwat_", "mortal_", "grow_", "regen_", "books_"}) {
        s.apply();
        std::int32_t pi = i, pj = j;
        lib.function<Plot>(name)(&pi, &pj);
      }
  s.apply();
  call("grid_");
  s.apply();
  call("printing_");
  // The functions with arguments, given the case's index and real.
  std::int32_t seed = index, order = index, one = 1, twelve = 12;
  volatile float sink = 0;
  for (const char* name : {"ran1_", "ran2_", "ran3_", "gauss1_", "gauss2_"}) {
    seed = index;
    sink = lib.function<float(int32_t*)>(name)(&seed);
  }
  seed = index;
  sink = lib.function<float(int32_t*, int32_t*)>("gamma_")(&order, &seed);
  sink = lib.function<float(int32_t*, float*, int32_t*, float*, float*)>("tline_")(&index, &real, &twelve, &real, &real);
  sink = lib.function<float(int32_t*, float*, int32_t*, float*, float*)>("tline_")(&one, &real, &index, &real, &real);
  sink = lib.function<float(float*, float*, float*)>("degdf_")(&real, &real, &real);
  sink = lib.function<float(int32_t*, float*)>("drtf_")(&index, &real);
  sink = lib.function<float(float*, float*, float*, float*)>("height_")(&real, &real, &real, &real);
  sink = lib.function<float(float*, float*, float*, int32_t*)>("aleaf_")(&real, &real, &real, &index);
  sink = lib.function<float(float*, int32_t*)>("wood_")(&real, &index);
  sink = lib.function<float(float*, float*, float*, float*, float*, float*, float*, float*)>("dinco_")(
      &real, &real, &real, &real, &real, &real, &real, &real);
  sink = lib.function<float(int32_t*, float*)>("alf_")(&index, &real);
  sink = lib.function<float(int32_t*, float*)>("fertf_")(&index, &real);
  seed = index;
  sink = static_cast<float>(lib.function<int32_t(float*, int32_t*)>("amort_")(&real, &seed));
  seed = index;
  sink = static_cast<float>(lib.function<int32_t(int32_t*, int32_t*)>("smort_")(&index, &seed));
  for (std::int32_t layer : {index, 1, 85})
    for (std::int32_t band : {index, 1})
      for (std::int32_t direction : {index, 1, 4}) {
        std::int32_t i = 1, j = 1;
        sink = lib.function<float(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*)>("dla_")(&i, &j, &layer, &band,
                                                                                             &direction);
        sink = lib.function<float(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*)>("dla_")(&index, &index, &layer,
                                                                                             &band, &direction);
      }
  (void)sink;
  // The report writers with a species count of the case's index and room for
  // the most species the model holds.
  float per_species[20] = {}, classes[20 * 10] = {}, all_classes[10] = {};
  float figure = real;
  char labels[20 * 5 + 1] = {};
  for (int k = 0; k < 20; ++k) std::snprintf(labels + 5 * k, 6, "SP%02u,", static_cast<unsigned>(k) % 100u);
  std::int32_t year = index;
  for (std::int32_t nspec : {index, 20}) {
    lib.function<void(int32_t*, char*, int32_t*, float*, float*, float*, float*, float*, float*, float*, float*,
                      float*, float*, float*, float*, float*, float*, float*, float*, float*, tarvo_text_length)>(
        "mprint_")(&nspec, labels, &year, &figure, per_species, classes, all_classes, per_species, per_species,
                   per_species, per_species, per_species, &figure, &figure, &figure, &figure, &figure, &figure, &figure,
                   &figure, static_cast<tarvo_text_length>(nspec > 0 && nspec <= 20 ? 5 * nspec : 100));
    lib.function<void(int32_t*, int32_t*, float*, float*, float*, float*, float*, float*, float*)>("mtracer_")(
        &nspec, &year, &figure, &figure, &figure, &figure, &figure, &figure, per_species);
  }
}

class MorvaHostileBlocks : public testing::TestWithParam<Spoil> {};

TEST_P(MorvaHostileBlocks, EveryFunctionStaysInsideItsArraysAndEnds) {
  WorkDir dir;
  write_example(dir);
  const Spoil spoil = GetParam();
  auto spoiled = bounded_call(dir, [spoil] {
    call("morva_");
    drive(spoil);
    spoil.apply();
    // A fresh run reads everything again.
    std::remove("m_print_out.txt");
    std::remove("m_tracer_out.txt");
    call("morva_");
    return 0;
  });
  ASSERT_TRUE(spoiled.returned) << describe(spoiled);
  // The results themselves may differ from a first call: a normal deviate the
  // recruitment stream left pending carries over into the next call.
  EXPECT_NE(dir.read("m_print_out.txt"), "");
  EXPECT_NE(dir.read("m_tracer_out.txt"), "");
}

// initl_ reads the site and species files for the grid in run_: a grid
// outside 1 to 10 rows and columns, or files that no longer fit the counts, is
// an input error that names a file and ends the process with status 2.
TEST_P(MorvaHostileBlocks, InitialisationEndsInOrder) {
  WorkDir dir;
  write_example(dir);
  const Spoil spoil = GetParam();
  auto run = bounded_call(dir, [spoil] {
    spoil.apply();
    call("initl_");
    drive(spoil);
    return 0;
  });
  if (run.returned) return;
  ASSERT_TRUE(run.exited && run.exit_status == 2) << describe(run);
  EXPECT_NE(run.error_output.find("_inp.txt"), std::string::npos) << run.error_output;
}

INSTANTIATE_TEST_SUITE_P(Morva, MorvaHostileBlocks, testing::ValuesIn(spoils()),
                         [](const testing::TestParamInfo<Spoil>& info) { return info.param.name; });

}  // namespace
