// A host may write anything into the semi-Markov model's blocks between calls.
// Whatever a member holds, every exported function must stay inside the
// arrays (the sanitizer build checks that), end within a time limit and not
// crash; a later semi_ call must run the input as if nothing had happened.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "robustness/hostile.h"
#include "tarvo/semi.h"

namespace {

using robustness::bounded_call;
using robustness::describe;
using tarvo::test::Library;
using tarvo::test::WorkDir;

tarvo_semi_contro& contro() { return *Library::get().data<tarvo_semi_contro>("contro_"); }
tarvo_semi_parame& parame() { return *Library::get().data<tarvo_semi_parame>("parame_"); }
tarvo_semi_states& states() { return *Library::get().data<tarvo_semi_states>("states_"); }
void call(const char* name) { Library::get().function<void()>(name)(); }

struct Spoil {
  std::string name;
  std::function<void()> apply;
};

void PrintTo(const Spoil& s, std::ostream* out) { *out << s.name; }

// One case per member and hostile value; a whole matrix gets the value in
// every element.
std::vector<Spoil> spoils() {
  std::vector<Spoil> out;
  auto ints = [&](const char* member, std::function<void(std::int32_t)> set) {
    for (std::int32_t v : robustness::hostile_counts)
      out.push_back({std::string(member) + "_" + robustness::count_name(v), [set, v] { set(v); }});
  };
  auto reals = [&](const char* member, std::function<void(float)> set) {
    for (std::size_t k = 0; k < std::size(robustness::hostile_reals); ++k) {
      const float v = robustness::hostile_reals[k];
      out.push_back({std::string(member) + "_" + robustness::hostile_real_names[k], [set, v] { set(v); }});
    }
  };
  ints("nstate", [](std::int32_t v) { contro().nstate = v; });
  // Any nprint the arrays allow is a request the loop can keep: the largest one
  // asks for 2^31 steps in a block, which end, but only after many minutes.
  for (std::int32_t v : robustness::hostile_counts)
    if (v != std::numeric_limits<std::int32_t>::max())
      out.push_back({"nprint_" + robustness::count_name(v), [v] { contro().nprint = v; }});
  ints("istep", [](std::int32_t v) { contro().istep = v; });
  reals("dt", [](float v) { contro().dt = v; });
  reals("tsim", [](float v) { contro().tsim = v; });
  reals("tnow", [](float v) { contro().tnow = v; });
  ints("nstage", [](std::int32_t v) { robustness::fill_words(parame().nstage, sizeof parame().nstage, v); });
  ints("nlag", [](std::int32_t v) { robustness::fill_words(parame().nlag, sizeof parame().nlag, v); });
  ints("lagno", [](std::int32_t v) { robustness::fill_words(parame().lagno, sizeof parame().lagno, v); });
  // Lags everywhere with line numbers out of range: the lines and lags meet.
  ints("lagno_with_lags", [](std::int32_t v) {
    robustness::fill_words(parame().nlag, sizeof parame().nlag, 300);
    robustness::fill_words(parame().nstage, sizeof parame().nstage, 11);
    robustness::fill_words(parame().lagno, sizeof parame().lagno, v);
  });
  reals("prob", [](float v) { robustness::fill_reals(parame().prob, sizeof parame().prob, v); });
  reals("rate", [](float v) { robustness::fill_reals(parame().rate, sizeof parame().rate, v); });
  reals("tmean", [](float v) { robustness::fill_reals(parame().tmean, sizeof parame().tmean, v); });
  reals("tlag", [](float v) { robustness::fill_reals(parame().tlag, sizeof parame().tlag, v); });
  reals("states", [](float v) { robustness::fill_reals(&states(), sizeof(tarvo_semi_states), v); });
  // Everything at once: the most states, the most stages and lags, nonsense reals.
  out.push_back({"all_at_their_limits", [] {
                   contro().nstate = 20;
                   contro().nprint = -3;
                   contro().istep = 0;
                   robustness::fill_words(parame().nstage, sizeof parame().nstage, 11);
                   robustness::fill_words(parame().nlag, sizeof parame().nlag, 300);
                   robustness::fill_reals(parame().prob, sizeof parame().prob, 1.0e30f);
                   robustness::fill_reals(parame().rate, sizeof parame().rate, -1.0e30f);
                 }});
  return out;
}

class SemiHostileBlocks : public testing::TestWithParam<Spoil> {};

// The example is loaded first, so that the blocks describe a model; the
// spoiled value is then written before each group of calls, since the calls
// themselves may repair it.
TEST_P(SemiHostileBlocks, EveryFunctionStaysInsideItsArraysAndEnds) {
  WorkDir dir;
  dir.write("semi_inp.txt", robustness::source_file("examples/semi/semi_inp.txt"));
  const auto apply = GetParam().apply;
  auto spoiled = bounded_call(dir, [apply] {
    call("semi_");
    apply();
    call("simula_");
    apply();
    call("readind_");
    call("readparam_");
    call("calcul_");
    call("agrega_");
    apply();
    call("select_");
    apply();
    call("initialize_");
    apply();
    for (int step = 0; step < 3; ++step) call("calcul_");
    call("agrega_");
    call("simula_");
    apply();
    // A fresh run reads everything again.
    std::remove("semi_out.txt");
    call("semi_");
    return 0;
  });
  ASSERT_TRUE(spoiled.returned) << describe(spoiled);

  // A row of more states than a row holds cannot be written: that ends the
  // process like an input error, naming the file; any other row is written.
  auto printed = bounded_call(dir, [apply] {
    call("semi_");
    apply();
    auto& c = contro();
    Library::get().function<void(int32_t*, float*, float*, float*, float*, float*, float*)>("semiprint_")(
        &c.nstate, &c.dt, &c.tsim, states().xin, &parame().prob[0][0], &c.tnow, states().xtot);
    return 0;
  });
  ASSERT_TRUE(printed.exited) << describe(printed);
  if (!printed.returned) {
    EXPECT_EQ(printed.exit_status, 2);
    EXPECT_TRUE(robustness::names_file(printed.error_output, "semi_out.txt")) << printed.error_output;
  }
  std::remove(dir.file("semi_out.txt").c_str());
  auto rerun = bounded_call(dir, [] {
    call("semi_");
    return 0;
  });
  ASSERT_TRUE(rerun.returned) << describe(rerun);

  WorkDir clean;
  clean.write("semi_inp.txt", robustness::source_file("examples/semi/semi_inp.txt"));
  auto reference = bounded_call(clean, [] {
    call("semi_");
    return 0;
  });
  ASSERT_TRUE(reference.returned) << describe(reference);
  EXPECT_EQ(dir.read("semi_out.txt"), clean.read("semi_out.txt"));
}

INSTANTIATE_TEST_SUITE_P(Semi, SemiHostileBlocks, testing::ValuesIn(spoils()),
                         [](const testing::TestParamInfo<Spoil>& info) { return info.param.name; });

}  // namespace
