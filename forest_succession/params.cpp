// Reading "forsucc_inp.txt": a stream of label/value entries in a fixed order.
#include "forest_succession/params.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "forest_succession/inputs.h"
#include "core/run_set.h"
#include "core/token_entries.h"

namespace tarvo::forsucc {
namespace {

// The parameter entries after the species count, in file order. Per-species
// entries hold one value per species in use, the others one value.
enum class Kind { species_real, site_real, word, ignored_word };

// One row describes one entry: kind decides how many label/value pairs are read and which
// destination applies. A word row needs a non-null word, because read_parameter_entries
// dereferences it; the real kinds use slot instead.
struct ParameterEntry {
  int number;
  const char* name;
  Kind kind;
  int slot;                       // first slot of the group, or no_table_slot
  std::string Input::*word;       // destination of a word entry, or nullptr
};

// Rows must stay in file order, as they are read from the stream in this sequence. Numbering
// starts at 15 because read_input consumes the run-set header and entries 10 to 14 beforehand.
constexpr ParameterEntry parameter_entries[] = {
    {15, "dbh_init", Kind::species_real, slot::dbh_init, nullptr},
    {16, "dbh_max", Kind::species_real, slot::dbh_max, nullptr},
    {17, "height_max", Kind::species_real, slot::height_max, nullptr},
    {18, "ba_unit", Kind::word, no_table_slot, &Input::ba_unit},
    {19, "num_init", Kind::species_real, slot::num_init, nullptr},
    {20, "num_unit", Kind::word, no_table_slot, &Input::num_unit},
    {21, "age_init", Kind::species_real, slot::age_init, nullptr},
    {22, "text", Kind::ignored_word, no_table_slot, nullptr},
    {23, "light_max", Kind::species_real, slot::light_max, nullptr},
    {24, "light_coef", Kind::species_real, slot::light_coef, nullptr},
    {25, "light_comp", Kind::species_real, slot::light_comp, nullptr},
    {26, "text", Kind::ignored_word, no_table_slot, nullptr},
    {27, "temp_min", Kind::species_real, slot::temp_min, nullptr},
    {28, "temp_max", Kind::species_real, slot::temp_max, nullptr},
    {29, "text", Kind::ignored_word, no_table_slot, nullptr},
    {30, "growth_rate", Kind::species_real, slot::growth_rate, nullptr},
    {31, "text", Kind::ignored_word, no_table_slot, nullptr},
    {32, "leaf_coef", Kind::species_real, slot::leaf_coef, nullptr},
    {33, "text", Kind::ignored_word, no_table_slot, nullptr},
    {34, "mort_prob", Kind::species_real, slot::mort_prob, nullptr},
    {35, "text", Kind::ignored_word, no_table_slot, nullptr},
    {36, "light_full", Kind::site_real, slot::light_full, nullptr},
    {37, "text", Kind::ignored_word, no_table_slot, nullptr},
    {38, "light_ext", Kind::site_real, slot::light_ext, nullptr},
    {39, "text", Kind::ignored_word, no_table_slot, nullptr},
    {40, "site_temp", Kind::site_real, slot::site_temp, nullptr},
    {41, "text", Kind::ignored_word, no_table_slot, nullptr},
    {42, "ba_max", Kind::site_real, slot::ba_max, nullptr},
    {43, "text", Kind::ignored_word, no_table_slot, nullptr},
    {44, "stress_prob", Kind::site_real, slot::stress_prob, nullptr},
    {45, "text", Kind::ignored_word, no_table_slot, nullptr},
    {46, "growth_min", Kind::site_real, slot::growth_min, nullptr},
    {47, "text", Kind::ignored_word, no_table_slot, nullptr},
    {48, "regen_interval", Kind::site_real, slot::regen_interval, nullptr},
    {49, "text", Kind::ignored_word, no_table_slot, nullptr},
    {50, "recruits", Kind::species_real, slot::recruits, nullptr},
    {51, "text", Kind::ignored_word, no_table_slot, nullptr},
};

// The reader's targets follow the model's table of entries, entry by entry.
constexpr bool targets_follow_the_table() {
  for (const ParameterEntry& entry : parameter_entries) {
    // Entry numbers count from 1, so row 15 is compared with file_order[14].
    const FileEntry& item = file_order[entry.number - 1];
    // An empty family in file_order marks a text entry whose value is dropped, so it must coincide
    // with ignored_word.
    if (item.family.empty() != (entry.kind == Kind::ignored_word)) return false;
    if (!item.family.empty() && item.family != entry.name) return false;
    if (item.per_species != (entry.kind == Kind::species_real)) return false;
  }
  // The 14 entries read before this table plus its 37 rows must account for the whole of
  // file_order, so an entry added to only one of the two stops the build.
  return std::size(file_order) == std::size(parameter_entries) + 14;
}
static_assert(targets_follow_the_table());

// The species index counts from 0 but is shown from 1, so index 0 gives "of species 1". For the
// other kinds the index has no effect.
std::string species_entry_text(const ParameterEntry& entry, int species) {
  std::string text = entry_text(entry.number, entry.name);
  if (entry.kind == Kind::species_real) text += " of species " + std::to_string(species + 1);
  return text;
}

// Needs input.species and input.sensitivity_name to be set already: the first decides how many
// pairs each per-species row takes from the stream, the second is matched up with labels on the
// way. With a count of 0, per-species rows take nothing.
void read_parameter_entries(TokenEntries& reader, Input& input) {
  for (const ParameterEntry& entry : parameter_entries) {
    switch (entry.kind) {
      case Kind::species_real:
      case Kind::site_real: {
        int values = entry.kind == Kind::species_real ? input.species : 1;
        for (int i = 0; i < values; ++i) {
          const std::string what = species_entry_text(entry, i);
          const std::string_view label = reader.label(what);
          // With two species, growth_rate fills slots 40 and 41, while 42 and 43 keep the values
          // copied from the caller's table.
          const int target = entry.slot + i;
          ValuePlace place;
          input.table[target] = reader.real(what, &place);
          // Kept because check_input runs after reading and still has to name the line and token
          // of a rejected diameter.
          if (entry.slot == slot::dbh_max) input.dbh_max_place[i] = place;
          // The resulting sensitivity.slot is what check_input compares with the dbh_max slots.
          input.sensitivity.consider(label, input.sensitivity_name, target, place.line);
        }
        break;
      }
      case Kind::word:
        reader.label(entry_text(entry.number, entry.name));
        // The member access binds tighter than the pointer-to-member operator, so this picks the
        // Input field that the row names and stores an own copy of the word there.
        input.*entry.word = std::string(reader.word(entry_text(entry.number, entry.name), word_limit));
        break;
      case Kind::ignored_word:
        reader.label(entry_text(entry.number, entry.name));
        // The value is discarded but must still be consumed, or the next row would take it for its
        // label.
        reader.word(entry_text(entry.number, entry.name), word_limit);
        break;
    }
  }
}

}  // namespace

Input read_input(std::string_view text, const float (&table)[TARVO_PARAM_SLOTS], std::vector<InputError>* faults) {
  Input input;
  // Must precede the reading, which overwrites only the slots of entries found in the file;
  // copying later would wipe those values out.
  std::copy(std::begin(table), std::end(table), std::begin(input.table));
  TokenEntries reader(input_file_name, text);
  // Set before the first read so that the header's values are covered too.
  reader.keep_value_faults(faults);
  const TokenRunSetHeader header = read_token_run_set_header(reader);
  input.sensitivity_name = std::string(header.sensitivity_name);
  input.end_value = header.end_value;
  input.start_value = header.start_value;
  // The place array is indexed from 0 while the entry constants count from 1.
  input.start_place = header.place[run_set_entry::start_value - 1];
  input.increment = header.increment;
  input.increment_place = header.place[run_set_entry::increment - 1];
  input.subtitle = std::string(header.subtitle);
  input.time_start = header.start_time;
  input.time_end = header.end_time;
  input.time_step = header.time_step;
  input.print_interval = header.print_interval;
  const auto word = [&](int number, const char* name) {
    reader.label(entry_text(number, name));
    return std::string(reader.word(entry_text(number, name), word_limit));
  };
  const auto integer = [&](int number, const char* name, ValuePlace* place = nullptr) {
    reader.label(entry_text(number, name));
    return reader.integer(entry_text(number, name), place);
  };
  input.time_unit = word(10, "time_unit");
  ValuePlace species_place;
  input.species = integer(11, "n_species", &species_place);
  // The count bounds loops over arrays and slot groups of max_species elements. A fifth species
  // would put its dbh_max in slot 12 + 4 = 16, which is the first slot of height_max.
  if (!limits_of(input_entries, "n_species").contains(input.species))
    reader.reject(species_place, entry_text(11, "n_species"),
                  "must be a whole number from 0 to " + std::to_string(max_species));
  // The two switches differ: here any nonzero number turns shares on, whereas regen_mode selects
  // proportional recruits only when it is exactly 1, so 2 means fixed numbers.
  input.shares = integer(12, "rel_output") != 0;
  input.proportional_recruits = integer(13, "regen_mode") == 1;
  input.rel_unit = word(14, "rel_unit");
  read_parameter_entries(reader, input);
  return input;
}

namespace {

std::string dbh_max_text(int species) {
  return entry_text(16, "dbh_max") + " of species " + std::to_string(species + 1);
}

// The sensitivity slot takes the start value in the first run and gains the
// increment, in single precision, before every further run.
void check_stepped_dbh_max(const Input& input, int species, std::int32_t runs) {
  float value = input.start_value;
  // The counter is wider than runs, so incrementing it past the largest 32-bit count cannot
  // overflow.
  for (std::int64_t run = 1; run <= runs; ++run) {
    if (!limits_of(input_entries, "dbh_max").contains(value)) {
      // The first run's value comes straight from the start value, later ones from stepping. A
      // start of 30 with an increment of -10 gives 30, 20, 10, 0, so run 4 is rejected and the
      // increment is blamed.
      const ValuePlace& source = run == 1 ? input.start_place : input.increment_place;
      std::string cause = run == 1 ? entry_text(3, "start value") + " sets "
                                   : entry_text(4, "increment") + " steps ";
      throw InputError(input_file_name, source.line, 0, std::string(source.token),
                       cause + dbh_max_text(species) + " to 0 in run " + std::to_string(run) +
                           ", which leaves its height curve undefined");
    }
    float next = value + input.increment;
    // Equality covers a zero increment and one too small to register, such as 16777216 + 1 in
    // single precision, and spares looping through the remaining runs. NaN needs its own test
    // because it compares unequal even to itself.
    if (next == value || std::isnan(next)) return;  // the value stays where it is for the remaining runs
    value = next;
  }
}

}  // namespace

void check_input(const Input& input, std::int32_t runs) {
  // Slots of species beyond the count are not checked, since they may hold leftovers from the
  // caller's table.
  for (int i = 0; i < input.species; ++i) {
    int target = slot::dbh_max + i;
    // The runs replace this slot's file value, so the stepped values are checked in its place.
    if (target == input.sensitivity.slot) {
      check_stepped_dbh_max(input, i, runs);
    } else if (!limits_of(input_entries, "dbh_max").contains(input.table[target])) {
      const ValuePlace& source = input.dbh_max_place[i];
      throw InputError(input_file_name, source.line, 0, std::string(source.token),
                       dbh_max_text(i) + " is 0, which leaves its height curve undefined");
    }
  }
}

// Takes a snapshot: later changes to the table do not reach the result, so it must be built again
// after a slot is stepped. The table must hold at least slot::count values.
Parameters parameters_from(const float* table, int species, bool proportional_recruits) {
  Parameters p;
  p.species = species;
  p.proportional_recruits = proportional_recruits;
  // Copies full groups regardless of the species count; the step functions stop at p.species. For
  // example, mort_prob[2] comes from slot 48 + 2 = 50.
  for (int i = 0; i < max_species; ++i) {
    p.dbh_init[i] = table[slot::dbh_init + i];
    p.num_init[i] = table[slot::num_init + i];
    p.age_init[i] = table[slot::age_init + i];
    p.dbh_max[i] = table[slot::dbh_max + i];
    p.height_max[i] = table[slot::height_max + i];
    p.light_max[i] = table[slot::light_max + i];
    p.light_coef[i] = table[slot::light_coef + i];
    p.light_comp[i] = table[slot::light_comp + i];
    p.temp_min[i] = table[slot::temp_min + i];
    p.temp_max[i] = table[slot::temp_max + i];
    p.growth_rate[i] = table[slot::growth_rate + i];
    p.leaf_coef[i] = table[slot::leaf_coef + i];
    p.mort_prob[i] = table[slot::mort_prob + i];
    p.recruits[i] = table[slot::recruits + i];
  }
  // Site values occupy a single slot each, so no species offset is added.
  p.light_full = table[slot::light_full];
  p.light_ext = table[slot::light_ext];
  p.site_temp = table[slot::site_temp];
  p.ba_max = table[slot::ba_max];
  p.stress_prob = table[slot::stress_prob];
  p.growth_min = table[slot::growth_min];
  p.regen_interval = table[slot::regen_interval];
  return p;
}

}  // namespace tarvo::forsucc
