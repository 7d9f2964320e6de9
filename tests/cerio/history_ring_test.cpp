// During a run the stage histories are rings whose row 1 moves instead of
// their rows. These tests hold the rings to the shift that moves every row
// through its buffer column, one step after another: after any number of
// steps, with histories of different lengths wrapping round any number of
// times, every block is the same bit for bit once the rings are put in order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cerio/blocks.h"
#include "cerio/cerio_host.h"
#include "cerio/params.h"
#include "cerio/step.h"
#include "core/fixed_reader.h"

namespace cerio_test {
namespace {

using tarvo::cerio::HistoryRings;
using tarvo::cerio::Table;
using tarvo::cerio::TableStorage;

// Every block of the model, copied.
struct Blocks {
  tarvo_cerio_control control;
  tarvo_cerio_counter counter;
  tarvo_cerio_state1 state1;
  tarvo_cerio_state2 state2;
  tarvo_cerio_state state;
  tarvo_cerio_morta2 morta2;
  tarvo_cerio_index index;
  tarvo_cerio_compu1 compu1;
  tarvo_cerio_compu2 compu2;
  tarvo_cerio_compu3 compu3;
  tarvo_cerio_compu4 compu4;
  tarvo_cerio_compu5 compu5;
  tarvo_cerio_compu6 compu6;
  tarvo_cerio_recru1 recru1;
  tarvo_cerio_recru2 recru2;
  tarvo_cerio_growth growth;

  static Blocks now() {
    return {control_, counter_, state1_, state2_, state_,  morta2_, index_,  compu1_,
            compu2_,  compu3_,  compu4_,  compu5_, compu6_, recru1_, recru2_, growth_};
  }
  void restore() const {
    control_ = control, counter_ = counter, state1_ = state1, state2_ = state2, state_ = state;
    morta2_ = morta2, index_ = index, compu1_ = compu1, compu2_ = compu2, compu3_ = compu3;
    compu4_ = compu4, compu5_ = compu5, compu6_ = compu6, recru1_ = recru1, recru2_ = recru2, growth_ = growth;
  }
};

// The first block member, by byte, where two copies differ, or "".
std::string first_difference(const Blocks& a, const Blocks& b) {
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  for (std::size_t at = 0; at < sizeof(Blocks); ++at)
    if (x[at] != y[at]) return "byte " + std::to_string(at) + " of the blocks";
  return "";
}

// Reads a lake with hatching in the first step and stage histories of 40,
// 22 and 31 rows (a step of 0.25 days), and starts its run as the driver does.
TableStorage start_lake() {
  std::string text = fixture("supplied_hatching.txt");
  text = with_value(text, record_of(text, "Dur_max_2"), "5.5");
  text = with_value(text, record_of(text, "Dur_max_3"), "7.75");
  control_.n_stages = tarvo::cerio::max_stages;
  tarvo::RecordFile file("cerio_inp.txt", text);
  tarvo::cerio::RunSet run_set;
  tarvo::cerio::read_header(file, run_set);
  TableStorage table{};
  tarvo::cerio::read_parameters(file, Table{table.data()}, {run_set.sensitivity_name.data(), run_set.sensitivity_name.size()});
  tarvo::cerio::prepare_run(Table{table.data()});
  control_.time_now = control_.time_start;
  control_.steps_done = 0;
  tarvo::cerio::initialise_run(Table{table.data()});
  return table;
}

TEST(CerioHistoryRings, BlocksMatchTheShiftRowByRowAfterAnyNumberOfSteps) {
  TableStorage table = start_lake();
  const Blocks start = Blocks::now();
  ASSERT_EQ(start.compu1.history_len[0], 40.0f);
  ASSERT_EQ(start.compu1.history_len[1], 22.0f);
  ASSERT_EQ(start.compu1.history_len[2], 31.0f);
  for (int steps : {1, 2, 21, 22, 23, 30, 31, 39, 40, 41, 62, 93, 250}) {
    start.restore();
    TableStorage working = table;
    for (int k = 0; k < steps; ++k) {
      tarvo::cerio::advance_step(Table{working.data()}, HistoryRings{});
      tarvo::cerio::shift_histories();
      control_.time_now += control_.time_step;
    }
    const Blocks row_by_row = Blocks::now();
    if (steps == 250) {
      ASSERT_GT(row_by_row.state1.stage_total[1], 0.0f) << "neonates to follow";
      ASSERT_GT(row_by_row.state1.stage_total[2], 0.0f) << "adults to follow";
    }

    start.restore();
    working = table;
    HistoryRings rings;
    rings.start();
    for (int k = 0; k < steps; ++k) {
      tarvo::cerio::advance_step(Table{working.data()}, rings);
      rings.shift();
      control_.time_now += control_.time_step;
    }
    rings.put_in_order();
    EXPECT_EQ(first_difference(Blocks::now(), row_by_row), "") << steps << " steps";
    // Putting rings in order twice changes nothing.
    rings.put_in_order();
    EXPECT_EQ(first_difference(Blocks::now(), row_by_row), "") << steps << " steps, in order again";
  }
}

// A history of one row is overwritten in place; rows past those in use
// never move, whatever they hold.
TEST(CerioHistoryRings, ShortHistoriesAndRowsPastTheirEndStayWhereTheShiftLeavesThem) {
  TableStorage table = start_lake();
  compu1_.history_len[0] = 1.5f;
  compu1_.history_len[1] = 0.25f;
  for (int row = 23; row <= 60; ++row) {
    tarvo::cerio::dev_history(row, 2) = static_cast<float>(row);
    tarvo::cerio::female_inflow_history(row, 3) = -static_cast<float>(row);
  }
  const Blocks start = Blocks::now();
  for (int k = 0; k < 45; ++k) {
    tarvo::cerio::advance_step(Table{table.data()}, HistoryRings{});
    tarvo::cerio::shift_histories();
  }
  const Blocks row_by_row = Blocks::now();
  start.restore();
  table = start_lake();
  start.restore();
  HistoryRings rings;
  rings.start();
  for (int k = 0; k < 45; ++k) {
    tarvo::cerio::advance_step(Table{table.data()}, rings);
    rings.shift();
  }
  rings.put_in_order();
  EXPECT_EQ(first_difference(Blocks::now(), row_by_row), "");
}

}  // namespace
}  // namespace cerio_test
