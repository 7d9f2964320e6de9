// The input file of the cladoceran model: the run-set header, the control
// records and the parameter table they fill.
#pragma once

#include <array>
#include <string_view>

#include "cerio/blocks.h"
#include "core/fixed_reader.h"
#include "core/run_set.h"

namespace tarvo::cerio {

inline constexpr std::string_view input_file_name = "cerio_inp.txt";

// A per-stage group of the parameter table: the slot of stage s is first + s - 1.
struct Group {
  int first;
};

// Slots of the parameter table (from 1). Units are days, per day, degrees C
// and hours of daylight unless said otherwise.
namespace slot {
inline constexpr Group stage_gain{1};         // growth over the stage at its minimum duration
inline constexpr Group dur_min{5};            // minimum (and initial) duration, days
inline constexpr Group dur_max{9};            // history kept, days
inline constexpr int male_feed_ratio = 13;    // ingestion of a male over a female
inline constexpr Group ingest_max{14};        // maximum ingestion of one animal
inline constexpr Group ingest_half_sat{18};   // total algae of half-maximal ingestion
inline constexpr int zoo_temp_max = 22;
inline constexpr int zoo_temp_min = 23;
inline constexpr int zoo_photo_max = 24;
inline constexpr int zoo_photo_min = 25;
inline constexpr Group modifier_mid{26};      // modifier level of half-rate feeding
inline constexpr Group modifier_width{30};
inline constexpr int sexual_egg_rate_max = 34;  // sexual eggs per adult female per day
inline constexpr int birth_rate_max = 35;       // neonates per adult female per day
inline constexpr int sexual_egg_mid = 36;       // rescaled each run
inline constexpr int sexual_egg_width = 37;     // rescaled each run
inline constexpr int birth_mid = 38;            // rescaled each run
inline constexpr int birth_width = 39;          // rescaled each run
inline constexpr int mating_half_sat = 40;      // male ratio of half mating success
inline constexpr int male_birth_ratio = 41;
inline constexpr int food_mid = 42;             // relative adult ingestion of half female births
inline constexpr int food_width = 43;
inline constexpr Group mort_base{44};           // background mortality, per day
inline constexpr int egg_mort = 48;             // loss of sexual and resting eggs, per day
inline constexpr Group starve_mort_max{49};
inline constexpr Group starve_mid{53};          // rescaled each run (stages 2, 3)
inline constexpr Group starve_width{57};        // rescaled each run (stages 2, 3)
inline constexpr int dd_base_temp = 61;
inline constexpr int deposit_temp = 62;
inline constexpr int hatch_degree_days = 63;
inline constexpr int photo_base = 64;
inline constexpr int hatch_photo_sum = 65;
inline constexpr int supply_1 = 66;
inline constexpr int supply_2 = 67;
inline constexpr int ceiling_1 = 68;
inline constexpr int ceiling_2 = 69;
inline constexpr int period_factor_1 = 70;
inline constexpr int period_factor_2 = 71;
inline constexpr int supply_period = 72;
inline constexpr int supply_lag_2 = 73;
inline constexpr int quality_1 = 74;
inline constexpr int quality_2 = 75;
inline constexpr int algae_growth_max_1 = 76;
inline constexpr int algae_growth_max_2 = 77;
inline constexpr int water_temp_mean = 78;
inline constexpr int water_temp_amp = 79;
inline constexpr int light_mean = 80;         // surface light, unit of light_sat
inline constexpr int light_amp = 81;
inline constexpr int water_temp_phase = 82;   // day of the year
inline constexpr int light_phase = 83;        // day of the year
inline constexpr int latitude = 84;           // degrees
inline constexpr int photo_const = 85;        // hours
inline constexpr int modifier_level = 86;
inline constexpr int chl_divisor = 87;
inline constexpr int chl_factor = 88;
inline constexpr int light_sat = 89;          // saturating light, unit of light_mean
inline constexpr int ext_background = 90;     // extinction per unit of mix_depth
inline constexpr int mix_depth = 91;          // depth of the mixed layer (m for extinctions per m)
inline constexpr int algae_temp_max_1 = 92;
inline constexpr int algae_temp_max_2 = 93;
inline constexpr int algae_temp_min_1 = 94;
inline constexpr int algae_temp_min_2 = 95;
inline constexpr int algae_init_1 = 96;
inline constexpr int algae_init_2 = 97;
inline constexpr int resting_eggs_init = 98;
}  // namespace slot

// The parameter table as the step functions see it: slot k at values[k - 1].
struct Table {
  float* values;
  float& operator[](int k) const { return values[k - 1]; }
  float& operator()(Group group, int s) const { return values[group.first + s - 2]; }
};

using TableStorage = std::array<float, parameter_count>;

// A 17-character text as read (blank padded, not terminated).
using Text17 = FixedHeaderText;
static_assert(fixed_header_text_length == text_length);

// The run-set header of the input file (records 1 to 9).
using RunSet = FixedRunSetHeader;

// Records 1 to 12: the run-set header into `run_set`, the control values into
// control_. A start or end time that is no finite number, a time step of 0 or
// below, or a print interval beyond the 32-bit range is an input error.
void read_header(RecordFile& file, RunSet& run_set);

// The parameter records in the layout of control_.env_mode and supply_mode,
// into `table` (slots the layout does not name are left as they are). Returns
// the slot of the last value record whose label names the sensitivity
// parameter `name` and that record. A stage history longer than 3000 time steps is an input error.
Sensitivity read_parameters(RecordFile& file, Table table, std::string_view name);

// When the run set varies a history length, the value of every run must fit
// the 3000 rows as well; an input error names the record and the run.
void check_run_set_histories(const std::string& file_name, const Sensitivity& sensitivity, const RunSet& run_set,
                             int runs);

// One value record into `value` when `stage` is at most control_.n_stages, its
// label into `label`; counts the call in counter_ either way. Returns whether
// a record was read.
bool read_value_record(RecordFile& file, int stage, float& value, Text17& label);

}  // namespace tarvo::cerio
