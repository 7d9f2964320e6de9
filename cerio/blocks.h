// The exported data blocks of the cladoceran model, pinned to the layout that
// hosts rely on, and the few limits and indices shared by the model's files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvo/cerio.h"

namespace tarvo::cerio {

// Stages the model has room for; control_.n_stages is always set to this.
inline constexpr int max_stages = 3;
inline constexpr int stage_slots = TARVO_CERIO_STAGE_SLOTS;
inline constexpr int history_rows = TARVO_CERIO_HISTORY_ROWS;
inline constexpr int output_count = TARVO_CERIO_OUTPUTS;
inline constexpr int parameter_count = TARVO_CERIO_PARAMETERS;
// Characters of the sensitivity name, the subtitle and every label.
inline constexpr int text_length = 17;

// Positions of the output vector (state_.values), from 1.
enum Output : int {
  out_eggs = 1,
  out_females_neonate,
  out_females_adult,
  out_males,
  out_algae_1,
  out_algae_2,
  out_total,
  out_temperature,
  out_photoperiod,
  out_light,
};

// Per-stage member s (from 1) of a block.
inline float& stage(float (&member)[stage_slots], int s) { return member[s - 1]; }

// Columns of the history arrays of stage s, rows from 1.
inline float& dev_history(int row, int s) { return growth_.dev_history[s - 1][row - 1]; }
inline float& dev_buffer(int row, int s) { return growth_.dev_history[4 + s - 1][row - 1]; }
inline float& mort_history(int row, int s) { return compu5_.mort_history[s - 1][row - 1]; }
inline float& mort_buffer(int row, int s) { return compu5_.mort_history[4 + s - 1][row - 1]; }
inline float& male_buffer(int row, int s) { return recru1_.inflow_history[s - 1][row - 1]; }
inline float& male_inflow_history(int row, int s) { return recru1_.inflow_history[4 + s - 1][row - 1]; }
inline float& female_buffer(int row, int s) { return recru1_.inflow_history[8 + s - 1][row - 1]; }
inline float& female_inflow_history(int row, int s) { return recru1_.inflow_history[12 + s - 1][row - 1]; }

// Number of stages the stage loops run over: control_.n_stages kept within
// the room the blocks have (0 to 3), whatever a host left there. A host that
// calls a piece before setting it (0 in a fresh process) gets empty loops, and
// the preparation then takes the adult ingestion from the slot before stage 1.
inline int stage_count() {
  int n = control_.n_stages;
  return n < 0 ? 0 : (n > max_stages ? max_stages : n);
}

// A step feeds, breeds and mates its adult stage, so it always works on at
// least stage 1.
inline int step_stage_count() {
  int n = stage_count();
  return n < 1 ? 1 : n;
}

// The history row that a lag of `steps` time steps reads: INT(steps), kept
// within rows 1 to 3000 (a lag below one step, or one that is not a number,
// reads row 1; a longer one than the history reads row 3000).
inline int lag_row(float steps) {
  if (!(steps >= 1.0f)) return 1;
  if (steps >= static_cast<float>(history_rows)) return history_rows;
  return static_cast<int>(steps);
}

// Rows of a history in use for a length of `steps` time steps: INT(steps),
// kept within 0 to 3000.
inline int history_row_count(double steps) {
  if (!(steps >= 1.0)) return 0;
  if (steps >= history_rows) return history_rows;
  return static_cast<int>(steps);
}

}  // namespace tarvo::cerio

// Every block is a sequence of 32-bit words in the order hosts read them.
static_assert(sizeof(float) == 4 && sizeof(std::int32_t) == 4);
static_assert(sizeof(tarvo_cerio_control) == 9 * 4);
static_assert(offsetof(tarvo_cerio_control, rows_every) == 1 * 4);
static_assert(offsetof(tarvo_cerio_control, time_end) == 2 * 4);
static_assert(offsetof(tarvo_cerio_control, time_now) == 3 * 4);
static_assert(offsetof(tarvo_cerio_control, steps_done) == 4 * 4);
static_assert(offsetof(tarvo_cerio_control, time_start) == 5 * 4);
static_assert(offsetof(tarvo_cerio_control, n_stages) == 6 * 4);
static_assert(offsetof(tarvo_cerio_control, env_mode) == 7 * 4);
static_assert(offsetof(tarvo_cerio_control, supply_mode) == 8 * 4);

static_assert(sizeof(tarvo_cerio_counter) == 4);

static_assert(sizeof(tarvo_cerio_state1) == 15 * 4);
static_assert(offsetof(tarvo_cerio_state1, stage_males) == 4 * 4);
static_assert(offsetof(tarvo_cerio_state1, stage_females) == 8 * 4);
static_assert(offsetof(tarvo_cerio_state1, total_count) == 12 * 4);
static_assert(offsetof(tarvo_cerio_state1, sexual_eggs) == 13 * 4);
static_assert(offsetof(tarvo_cerio_state1, resting_eggs) == 14 * 4);

static_assert(sizeof(tarvo_cerio_state2) == 5 * 4);
static_assert(offsetof(tarvo_cerio_state2, algae_prev) == 2 * 4);
static_assert(offsetof(tarvo_cerio_state2, degree_days) == 3 * 4);
static_assert(offsetof(tarvo_cerio_state2, photo_sum) == 4 * 4);

static_assert(sizeof(tarvo_cerio_compu1) == 20 * 4);
static_assert(offsetof(tarvo_cerio_compu1, gain_per_ingest) == 4 * 4);
static_assert(offsetof(tarvo_cerio_compu1, duration_steps) == 8 * 4);
static_assert(offsetof(tarvo_cerio_compu1, survival) == 12 * 4);
static_assert(offsetof(tarvo_cerio_compu1, history_len) == 16 * 4);

static_assert(sizeof(tarvo_cerio_compu2) == 16 * 4);
static_assert(offsetof(tarvo_cerio_compu2, ingestion) == 4 * 4);
static_assert(offsetof(tarvo_cerio_compu2, dev_ratio) == 8 * 4);
static_assert(offsetof(tarvo_cerio_compu2, lag_steps) == 12 * 4);

static_assert(sizeof(tarvo_cerio_compu3) == 11 * 4);
static_assert(offsetof(tarvo_cerio_compu3, starvation) == 4 * 4);
static_assert(offsetof(tarvo_cerio_compu3, temperature) == 8 * 4);
static_assert(offsetof(tarvo_cerio_compu3, photoperiod) == 9 * 4);
static_assert(offsetof(tarvo_cerio_compu3, light) == 10 * 4);

static_assert(sizeof(tarvo_cerio_compu4) == 8 * 4);
static_assert(offsetof(tarvo_cerio_compu4, extinction) == 2 * 4);
static_assert(offsetof(tarvo_cerio_compu4, light_ratio) == 3 * 4);
static_assert(offsetof(tarvo_cerio_compu4, sin_lat) == 4 * 4);
static_assert(offsetof(tarvo_cerio_compu4, cos_lat) == 5 * 4);

static_assert(sizeof(tarvo_cerio_compu5) == (12 + 8 * 3000) * 4);
static_assert(offsetof(tarvo_cerio_compu5, starve_factor) == 4 * 4);
static_assert(offsetof(tarvo_cerio_compu5, mortality) == 8 * 4);
static_assert(offsetof(tarvo_cerio_compu5, mort_history) == 12 * 4);

static_assert(sizeof(tarvo_cerio_compu6) == 16 * 4);
static_assert(offsetof(tarvo_cerio_compu6, mature_m) == 4 * 4);
static_assert(offsetof(tarvo_cerio_compu6, births_f) == 8 * 4);
static_assert(offsetof(tarvo_cerio_compu6, births_m) == 12 * 4);

static_assert(sizeof(tarvo_cerio_recru2) == 8 * 4);
static_assert(offsetof(tarvo_cerio_recru2, inflow_f) == 4 * 4);

static_assert(sizeof(tarvo_cerio_morta2) == 4 * 4);
static_assert(sizeof(tarvo_cerio_growth) == 8 * 3000 * 4);
static_assert(sizeof(tarvo_cerio_recru1) == 16 * 3000 * 4);
static_assert(sizeof(tarvo_cerio_state) == 10 * 4);

static_assert(sizeof(tarvo_cerio_index) == 50 * 4);
static_assert(offsetof(tarvo_cerio_index, idx_min) == 10 * 4);
static_assert(offsetof(tarvo_cerio_index, idx_avg) == 20 * 4);
static_assert(offsetof(tarvo_cerio_index, idx_rms) == 30 * 4);
static_assert(offsetof(tarvo_cerio_index, idx_end) == 40 * 4);
