// A host may write anything into the cladoceran model's blocks, and into the
// parameter table and the arguments it passes, between calls. Whatever they
// hold (stage counts, history lengths, durations in steps, modes, output
// counts, clocks), every exported function must stay inside the arrays (the
// sanitizer build checks that), end within a time limit and not crash; a
// later cerio_ call must run the input as if nothing had happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "robustness/hostile.h"
#include "tarvo/cerio.h"

namespace {

using robustness::bounded_call;
using robustness::describe;
using robustness::fill_reals;
using tarvo::test::Library;
using tarvo::test::WorkDir;

template <class Block>
Block& block(const char* name) {
  return *Library::get().data<Block>(name);
}
tarvo_cerio_control& control() { return block<tarvo_cerio_control>("control_"); }

// Every block that holds only reals, by name and size.
struct RealBlock {
  const char* name;
  std::size_t bytes;
};
const RealBlock real_blocks[] = {
    {"state1_", sizeof(tarvo_cerio_state1)}, {"state2_", sizeof(tarvo_cerio_state2)},
    {"compu1_", sizeof(tarvo_cerio_compu1)}, {"compu2_", sizeof(tarvo_cerio_compu2)},
    {"compu3_", sizeof(tarvo_cerio_compu3)}, {"compu4_", sizeof(tarvo_cerio_compu4)},
    {"compu5_", sizeof(tarvo_cerio_compu5)}, {"compu6_", sizeof(tarvo_cerio_compu6)},
    {"recru2_", sizeof(tarvo_cerio_recru2)}, {"morta2_", sizeof(tarvo_cerio_morta2)},
    {"growth_", sizeof(tarvo_cerio_growth)}, {"recru1_", sizeof(tarvo_cerio_recru1)},
    {"state_", sizeof(tarvo_cerio_state)},   {"index_", sizeof(tarvo_cerio_index)},
};

// The host's own values: the parameter table, the arguments it passes.
struct Host {
  float table[TARVO_CERIO_PARAMETERS] = {};
  char name[17] = {};
  char subtitle[17] = {};
  float end = 0, start = 0, increment = 0, value = 0;
  int32_t run = 1, runs = 1, n_values = TARVO_CERIO_OUTPUTS, rows = 1, count = TARVO_CERIO_OUTPUTS;
  int32_t stage = 1;
};

struct Spoil {
  std::string name;
  std::function<void(Host&)> apply;
};

void PrintTo(const Spoil& s, std::ostream* out) { *out << s.name; }

std::vector<Spoil> spoils() {
  std::vector<Spoil> out;
  for (std::size_t k = 0; k < std::size(robustness::hostile_reals); ++k) {
    const float v = robustness::hostile_reals[k];
    const std::string tag = robustness::hostile_real_names[k];
    // Every real at once: blocks, the clock and the table.
    out.push_back({"all_reals_" + tag, [v](Host& h) {
                     for (const RealBlock& b : real_blocks) fill_reals(Library::get().symbol(b.name), b.bytes, v);
                     auto& c = control();
                     c.time_step = c.time_end = c.time_now = c.time_start = v;
                     fill_reals(h.table, sizeof h.table, v);
                     h.value = v;
                   }});
    // One member at a time, the others as a run left them: the members that
    // become history rows and loop bounds.
    const std::pair<const char*, float*> members[] = {
        {"history_len", block<tarvo_cerio_compu1>("compu1_").history_len},
        {"duration_steps", block<tarvo_cerio_compu1>("compu1_").duration_steps},
        {"duration", block<tarvo_cerio_compu1>("compu1_").duration},
        {"lag_steps", block<tarvo_cerio_compu2>("compu2_").lag_steps},
        {"dev_ratio", block<tarvo_cerio_compu2>("compu2_").dev_ratio},
        {"cum_steps", block<tarvo_cerio_compu3>("compu3_").cum_steps},
    };
    for (const auto& [member, first] : members)
      out.push_back({std::string(member) + "_" + tag,
                     [first = first, v](Host&) { fill_reals(first, TARVO_CERIO_STAGE_SLOTS * sizeof(float), v); }});
    const std::pair<const char*, float tarvo_cerio_control::*> clocks[] = {
        {"time_step", &tarvo_cerio_control::time_step},
        {"time_end", &tarvo_cerio_control::time_end},
        {"time_now", &tarvo_cerio_control::time_now},
        {"time_start", &tarvo_cerio_control::time_start},
    };
    for (const auto& [member, field] : clocks)
      out.push_back({std::string(member) + "_" + tag, [field = field, v](Host&) { control().*field = v; }});
    // Table slots that size the histories: the durations (slots 16 to 21).
    out.push_back({"table_durations_" + tag, [v](Host& h) {
                     for (int slot = 16; slot <= 21; ++slot) h.table[slot - 1] = v;
                   }});
  }
  for (std::int32_t c : robustness::hostile_counts) {
    const std::string tag = robustness::count_name(c);
    out.push_back({"counts_" + tag, [c](Host& h) {
                     auto& k = control();
                     k.rows_every = k.steps_done = k.n_stages = k.env_mode = k.supply_mode = c;
                     block<tarvo_cerio_counter>("counter_").records = c;
                     h.run = h.runs = h.n_values = h.rows = h.count = h.stage = c;
                   }});
    out.push_back({"n_stages_" + tag, [c](Host&) { control().n_stages = c; }});
    out.push_back({"modes_" + tag, [c](Host&) { control().env_mode = control().supply_mode = c; }});
  }
  return out;
}

const std::string example = robustness::source_file("examples/cerio/cerio_inp.txt");

void call(const char* name) { Library::get().function<void()>(name)(); }

// The step functions and the writers, each after the spoil, in the order a
// host driving the model would call them.
void drive(Host& h, const std::function<void(Host&)>& apply) {
  using Table = void(float*);
  using Print = void(int32_t*, char*, float*, float*, float*, int32_t*, int32_t*, int32_t*, char*, float*,
                     tarvo_text_length, tarvo_text_length);
  using Index = void(int32_t*, char*, float*, float*, float*, int32_t*, int32_t*, int32_t*, char*, float*, float*,
                     float*, float*, float*, float*, tarvo_text_length, tarvo_text_length);
  auto& lib = Library::get();
  auto& c = control();
  auto& state = block<tarvo_cerio_state>("state_");
  auto& index = block<tarvo_cerio_index>("index_");
  apply(h);
  lib.function<Table>("calcpar_")(h.table);
  apply(h);
  lib.function<Table>("initial_")(h.table);
  apply(h);
  for (int step = 0; step < 3; ++step) {
    lib.function<Table>("calcu_")(h.table);
    call("update_");
    call("assign_state_");
    lib.function<void(int32_t*)>("calc_index_")(&h.count);
  }
  apply(h);
  call("update_");
  call("assign_state_");
  lib.function<void(int32_t*)>("calc_index_")(&h.count);
  lib.function<Print>("cerioprint_")(&h.run, h.name, &h.value, &c.time_now, &c.time_start, &h.runs, &h.n_values,
                                     &h.rows, h.subtitle, state.values, 17, 17);
  lib.function<Print>("cerioprint_")(&h.run, h.name, &h.value, &c.time_now, &c.time_start, &h.runs, &h.n_values,
                                     &h.rows, h.subtitle, state.values, -5, 0);
  lib.function<Index>("cerioindex_")(&h.run, h.name, &h.value, &c.time_now, &c.time_start, &h.runs, &h.n_values,
                                     &h.rows, h.subtitle, state.values, index.idx_max, index.idx_min, index.idx_avg,
                                     index.idx_rms, index.idx_end, 17, 17);
}

class CerioHostileBlocks : public testing::TestWithParam<Spoil> {};

TEST_P(CerioHostileBlocks, EveryFunctionStaysInsideItsArraysAndEnds) {
  WorkDir dir;
  dir.write("cerio_inp.txt", example);
  const auto apply = GetParam().apply;
  auto spoiled = bounded_call(dir, [apply] {
    call("cerio_");
    Host h;
    // The table and the arguments as the readers give them.
    using Readin = void(char*, float*, float*, float*, char*, tarvo_text_length, tarvo_text_length);
    Library::get().function<Readin>("readin_")(h.name, &h.end, &h.start, &h.increment, h.subtitle, 17, 17);
    Library::get().function<void(float*, char*, tarvo_text_length)>("readpar_")(h.table, h.name, 17);
    drive(h, apply);
    apply(h);
    // A run reads the history rows past a stage's history length (when its
    // duration outgrows the longest one) but never writes them: what a host
    // leaves there would reach the results, so they are cleared here.
    for (const char* name : {"growth_", "recru1_"}) {
      const RealBlock* b = std::find_if(std::begin(real_blocks), std::end(real_blocks),
                                        [name](const RealBlock& r) { return std::string(r.name) == name; });
      fill_reals(Library::get().symbol(name), b->bytes, 0.0f);
    }
    fill_reals(block<tarvo_cerio_compu5>("compu5_").mort_history, sizeof(tarvo_cerio_compu5::mort_history), 0.0f);
    // A fresh run reads everything again.
    std::remove("cerio_out.txt");
    std::remove("cerio_dex.txt");
    call("cerio_");
    return 0;
  });
  ASSERT_TRUE(spoiled.returned) << describe(spoiled);

  WorkDir clean;
  clean.write("cerio_inp.txt", example);
  auto reference = bounded_call(clean, [] {
    call("cerio_");
    return 0;
  });
  ASSERT_TRUE(reference.returned) << describe(reference);
  EXPECT_EQ(dir.read("cerio_out.txt"), clean.read("cerio_out.txt"));
  EXPECT_EQ(dir.read("cerio_dex.txt"), clean.read("cerio_dex.txt"));
}

// The readers follow the layout the modes in control_ name, and f_sen_ reads
// a record for a stage within the stage count: read against a spoiled block,
// the records no longer fit, or the file ends. Either is an input error that
// names the file and ends the process with status 2; anything else returns.
TEST_P(CerioHostileBlocks, ReadersEndInOrder) {
  WorkDir dir;
  dir.write("cerio_inp.txt", example);
  const auto apply = GetParam().apply;
  auto run = bounded_call(dir, [apply] {
    Host h;
    apply(h);
    using Readin = void(char*, float*, float*, float*, char*, tarvo_text_length, tarvo_text_length);
    Library::get().function<Readin>("readin_")(h.name, &h.end, &h.start, &h.increment, h.subtitle, 17, 17);
    apply(h);
    Library::get().function<void(float*, char*, tarvo_text_length)>("readpar_")(h.table, h.name, 17);
    for (int call = 0; call < 3; ++call) {
      apply(h);
      Library::get().function<void(int32_t*, float*)>("f_sen_")(&h.stage, &h.value);
    }
    return 0;
  });
  if (run.returned) return;
  ASSERT_TRUE(run.exited && run.exit_status == 2) << describe(run);
  EXPECT_TRUE(robustness::names_file(run.error_output, "cerio_inp.txt")) << run.error_output;
}

INSTANTIATE_TEST_SUITE_P(Cerio, CerioHostileBlocks, testing::ValuesIn(spoils()),
                         [](const testing::TestParamInfo<Spoil>& info) { return info.param.name; });

}  // namespace
