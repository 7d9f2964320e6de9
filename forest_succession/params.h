// The input file "forsucc_inp.txt": its entries, the slots of the shared
// parameter table they fill, and the checks made before anything is written.
#pragma once

#include <vector>

#include "core/error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/run_set.h"
#include "core/token_entries.h"
#include "tarvo/core.h"

namespace tarvo::forsucc {

inline constexpr const char* input_file_name = "forsucc_inp.txt";

// Limits of the model, used by the reader's checks and by the array sizes.
inline constexpr int max_species = 4;
inline constexpr int max_columns = 2 * max_species + 2;  // time series columns besides time
inline constexpr std::size_t label_limit = token_label_limit;  // labels and the sensitivity name
inline constexpr std::size_t word_limit = token_word_limit;    // unit words and other text values
inline constexpr std::size_t subtitle_limit = token_subtitle_limit;

// Slots of the shared parameter table. A per-species group holds one slot
// per possible species, the first species in the lowest.
namespace slot {
inline constexpr int dbh_init = 0;
inline constexpr int num_init = 4;
inline constexpr int age_init = 8;
inline constexpr int dbh_max = 12;
inline constexpr int height_max = 16;
inline constexpr int light_max = 20;
inline constexpr int light_coef = 24;
inline constexpr int light_comp = 28;
inline constexpr int temp_min = 32;
inline constexpr int temp_max = 36;
inline constexpr int growth_rate = 40;
inline constexpr int leaf_coef = 44;
inline constexpr int mort_prob = 48;
inline constexpr int light_full = 52;
inline constexpr int light_ext = 53;
inline constexpr int site_temp = 54;
inline constexpr int ba_max = 55;
inline constexpr int stress_prob = 56;
inline constexpr int growth_min = 57;
inline constexpr int regen_interval = 58;
inline constexpr int recruits = 59;
inline constexpr int count = 63;  // slots 63 and above belong to no entry of this model
}  // namespace slot
static_assert(slot::recruits + max_species == slot::count && slot::count <= TARVO_PARAM_SLOTS,
              "the model's slots fit the shared parameter table");

// Slot of an entry that fills no slot of the parameter table.
inline constexpr int no_table_slot = -1;

// Everything read from the input file. The parameter table starts as a copy
// of `param`, so the slots of species beyond the count keep what they held.
struct Input {
  std::string sensitivity_name;
  float end_value = 0;
  float start_value = 0;
  float increment = 0;
  std::string subtitle;
  float time_start = 0;
  float time_end = 0;
  float time_step = 0;
  std::uint32_t print_interval = 0;  // steps between two printed rows
  std::string time_unit;
  std::int32_t species = 0;
  bool shares = false;               // species columns as shares of the stand total
  bool proportional_recruits = false;
  std::string rel_unit;
  std::string ba_unit;
  std::string num_unit;
  float table[TARVO_PARAM_SLOTS] = {};
  Sensitivity sensitivity;

  // Where values stood in the input text (which they point into).
  ValuePlace start_place, increment_place;
  ValuePlace dbh_max_place[max_species];
};

// Reads every entry of the input text in file order. Every entry must be
// there and every value wholly a number of its kind; the time step must be
// above 0, the print interval at least 1 and the species count in 0..4.
// Raises InputError naming the file, line, entry and token.
// With faults given, a value that is not a number reads as 0 and its error
// goes there instead of being raised (a check that reports every fault).
Input read_input(std::string_view text, const float (&table)[TARVO_PARAM_SLOTS],
                 std::vector<InputError>* faults = nullptr);

// Rejects a maximum diameter of 0 for a species in use in any run (its height
// curve is undefined). Raises InputError.
void check_input(const Input& input, std::int32_t runs);

// The model's parameters by name, taken from the parameter table.
struct Parameters {
  int species = 0;
  bool proportional_recruits = false;
  float dbh_init[max_species] = {};
  float num_init[max_species] = {};
  float age_init[max_species] = {};
  float dbh_max[max_species] = {};
  float height_max[max_species] = {};
  float light_max[max_species] = {};
  float light_coef[max_species] = {};
  float light_comp[max_species] = {};
  float temp_min[max_species] = {};
  float temp_max[max_species] = {};
  float growth_rate[max_species] = {};
  float leaf_coef[max_species] = {};
  float mort_prob[max_species] = {};
  float recruits[max_species] = {};
  float light_full = 0;
  float light_ext = 0;
  float site_temp = 0;
  float ba_max = 0;
  float stress_prob = 0;
  float growth_min = 0;
  float regen_interval = 0;
};

Parameters parameters_from(const float* table, int species, bool proportional_recruits);

}  // namespace tarvo::forsucc
