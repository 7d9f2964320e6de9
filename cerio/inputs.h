// The entries of the cladoceran model's input files, one line per family in file
// order: its name, file and kind, and the limits outside which the reader
// refuses it. The reader holds its values to these limits; the command's
// registry takes names, kinds and limits from here and adds only units,
// descriptions and the ranges that make sense.
#pragma once

#include <span>

#include "core/input_entries.h"
#include "cerio/params.h"

namespace tarvo::cerio {

// Every time of the run-set header must also be a finite number.
inline constexpr EntryDescription input_entries[] = {
    {"sensitivity_name", input_file_name, ValueKind::text, no_limits()},
    {"end_value", input_file_name, ValueKind::real, no_limits()},
    {"start_value", input_file_name, ValueKind::real, no_limits()},
    {"increment", input_file_name, ValueKind::real, no_limits()},
    {"subtitle", input_file_name, ValueKind::text, no_limits()},
    {"start_time", input_file_name, ValueKind::real, no_limits()},
    {"end_time", input_file_name, ValueKind::real, no_limits()},
    {"time_step", input_file_name, ValueKind::real, limits_above(0)},
    {"print_interval", input_file_name, ValueKind::real, no_limits()},
    {"env_mode", input_file_name, ValueKind::integer, no_limits(), 0, true},
    {"supply_mode", input_file_name, ValueKind::integer, no_limits(), 0, true},
    {"stage_gain[stage]", input_file_name, ValueKind::real, no_limits()},
    {"dur_min[stage]", input_file_name, ValueKind::real, no_limits()},
    {"dur_max[stage]", input_file_name, ValueKind::real, no_limits()},
    {"male_feed_ratio", input_file_name, ValueKind::real, no_limits()},
    {"ingest_max[stage]", input_file_name, ValueKind::real, no_limits()},
    {"ingest_half_sat[stage]", input_file_name, ValueKind::real, no_limits()},
    {"zoo_temp_max", input_file_name, ValueKind::real, no_limits()},
    {"zoo_temp_min", input_file_name, ValueKind::real, no_limits()},
    {"zoo_photo_max", input_file_name, ValueKind::real, no_limits()},
    {"zoo_photo_min", input_file_name, ValueKind::real, no_limits()},
    {"modifier_mid[stage]", input_file_name, ValueKind::real, no_limits()},
    {"modifier_width[stage]", input_file_name, ValueKind::real, no_limits()},
    {"sexual_egg_rate_max", input_file_name, ValueKind::real, no_limits()},
    {"birth_rate_max", input_file_name, ValueKind::real, no_limits()},
    {"sexual_egg_mid", input_file_name, ValueKind::real, no_limits()},
    {"sexual_egg_width", input_file_name, ValueKind::real, no_limits()},
    {"birth_mid", input_file_name, ValueKind::real, no_limits()},
    {"birth_width", input_file_name, ValueKind::real, no_limits()},
    {"mating_half_sat", input_file_name, ValueKind::real, no_limits()},
    {"male_birth_ratio", input_file_name, ValueKind::real, no_limits()},
    {"food_mid", input_file_name, ValueKind::real, no_limits()},
    {"food_width", input_file_name, ValueKind::real, no_limits()},
    {"mort_base[stage]", input_file_name, ValueKind::real, no_limits()},
    {"egg_mort", input_file_name, ValueKind::real, no_limits()},
    {"starve_mort_max[stage]", input_file_name, ValueKind::real, no_limits()},
    {"starve_mid[stage]", input_file_name, ValueKind::real, no_limits()},
    {"starve_width[stage]", input_file_name, ValueKind::real, no_limits()},
    {"dd_base_temp", input_file_name, ValueKind::real, no_limits()},
    {"deposit_temp", input_file_name, ValueKind::real, no_limits()},
    {"hatch_degree_days", input_file_name, ValueKind::real, no_limits()},
    {"photo_base", input_file_name, ValueKind::real, no_limits()},
    {"hatch_photo_sum", input_file_name, ValueKind::real, no_limits()},
    {"supply[alga]", input_file_name, ValueKind::real, no_limits()},
    {"ceiling[alga]", input_file_name, ValueKind::real, no_limits()},
    {"period_factor[alga]", input_file_name, ValueKind::real, no_limits()},
    {"supply_period", input_file_name, ValueKind::real, no_limits()},
    {"supply_lag_2", input_file_name, ValueKind::real, no_limits()},
    {"quality[alga]", input_file_name, ValueKind::real, no_limits()},
    {"algae_growth_max[alga]", input_file_name, ValueKind::real, no_limits()},
    {"water_temp_mean", input_file_name, ValueKind::real, no_limits()},
    {"water_temp_amp", input_file_name, ValueKind::real, no_limits()},
    {"light_mean", input_file_name, ValueKind::real, no_limits()},
    {"light_amp", input_file_name, ValueKind::real, no_limits()},
    {"water_temp_phase", input_file_name, ValueKind::real, no_limits()},
    {"light_phase", input_file_name, ValueKind::real, no_limits()},
    {"latitude", input_file_name, ValueKind::real, no_limits()},
    {"photo_const", input_file_name, ValueKind::real, no_limits()},
    {"modifier_level", input_file_name, ValueKind::real, no_limits()},
    {"chl_divisor", input_file_name, ValueKind::real, no_limits()},
    {"chl_factor", input_file_name, ValueKind::real, no_limits()},
    {"light_sat", input_file_name, ValueKind::real, no_limits()},
    {"ext_background", input_file_name, ValueKind::real, no_limits()},
    {"mix_depth", input_file_name, ValueKind::real, no_limits()},
    {"algae_temp_max[alga]", input_file_name, ValueKind::real, no_limits()},
    {"algae_temp_min[alga]", input_file_name, ValueKind::real, no_limits()},
    {"algae_init[alga]", input_file_name, ValueKind::real, no_limits()},
    {"resting_eggs_init", input_file_name, ValueKind::real, no_limits()},
};

// The parameter records after record 12, by mode: the reader fills the
// table's slots from them and the registry finds the entries by them.
// Columns 18 to 34: where the value of every record stands.
inline constexpr int value_column = 18;

// One entry of the parameter layout: a value record, a per-stage group of
// value records for the stages 1 to 4 (stage 4 is skipped by the stage guard),
// or a separator record of two ignored text fields.
// `entry` names the family in the table above.
struct LayoutEntry {
  // The kind decides which of the other members mean something. A value or stages entry uses both
  // first_slot and entry; a separator uses neither and leaves them at 0 and null, so code that
  // walks a layout has to test the kind before it touches the name or the slot.
  enum class Kind { value, stages, separator };
  // The one member without a default. Since value is the first enumerator, an entry written with
  // empty braces would become a value record for slot 0 with a null name, so entries are built
  // through value(), stages() and separator below.
  Kind kind;
  // The table slot a value record fills, or the slot of stage 1 for a stages entry. Only that
  // first slot is kept for a group, so the slots of the later stages have to be worked out from
  // it. The 0 of a separator is a filler, not a slot to write.
  int first_slot = 0;
  // Points at a string literal, so nothing owns or frees it and it outlives every table. The name
  // need not equal the table's spelling: a group is written "dur_min" where the table has
  // "dur_min[stage]", and one alga is written "quality[1]" where the table has "quality[alga]". A
  // lookup by this name therefore has to match on the family and allow for the part in brackets.
  const char* entry = nullptr;
};

// Builds the entry of a single record. It is constexpr so that the layouts are compile-time
// constants and the assertion at the end of the header can walk them. Slot and name are two
// independent arguments: value(slot::quality_2, "quality[2]") pairs them by hand, and whoever adds
// a record must keep the pair matching.
constexpr LayoutEntry value(int first_slot, const char* entry) {
  return {LayoutEntry::Kind::value, first_slot, entry};
}
// Builds one entry for a whole per-stage group, so the number of entries in a layout is not the
// number of records in the file. The stages of one family stand together: the layout that holds
// dur_min followed by dur_max expects every minimum before the first maximum, not a minimum and a
// maximum stage by stage.
constexpr LayoutEntry stages(Group group, const char* entry) {
  // Only the group's first slot survives here. The entry carries no stage count, so code that
  // expands it has to bring the stage range itself.
  return {LayoutEntry::Kind::stages, group.first, entry};
}
// A constant rather than a function, because separators do not differ; each use in a layout is a
// copy. A separator fills no slot but still accounts for a record, so it cannot be dropped as
// decoration: without the one after "period_factor[2]", the entry for supply_period would meet the
// separator's text and the entries after it would be one record off.
inline constexpr LayoutEntry separator{LayoutEntry::Kind::separator};

// Read in every mode, in file order.
inline constexpr LayoutEntry common_layout[] = {
    stages(slot::stage_gain, "stage_gain"), separator,
    stages(slot::dur_min, "dur_min"), stages(slot::dur_max, "dur_max"), separator,
    value(slot::male_feed_ratio, "male_feed_ratio"), separator,
    stages(slot::ingest_max, "ingest_max"), separator,
    stages(slot::ingest_half_sat, "ingest_half_sat"), separator,
    value(slot::zoo_temp_max, "zoo_temp_max"), value(slot::zoo_temp_min, "zoo_temp_min"), separator,
    value(slot::zoo_photo_max, "zoo_photo_max"), value(slot::zoo_photo_min, "zoo_photo_min"), separator,
    stages(slot::modifier_mid, "modifier_mid"), stages(slot::modifier_width, "modifier_width"), separator,
    value(slot::sexual_egg_rate_max, "sexual_egg_rate_max"), value(slot::birth_rate_max, "birth_rate_max"), separator,
    value(slot::sexual_egg_mid, "sexual_egg_mid"), value(slot::sexual_egg_width, "sexual_egg_width"),
    value(slot::birth_mid, "birth_mid"), value(slot::birth_width, "birth_width"),
    value(slot::mating_half_sat, "mating_half_sat"), value(slot::male_birth_ratio, "male_birth_ratio"),
    value(slot::food_mid, "food_mid"), value(slot::food_width, "food_width"), separator,
    stages(slot::mort_base, "mort_base"), value(slot::egg_mort, "egg_mort"), separator,
    stages(slot::starve_mort_max, "starve_mort_max"), separator,
    stages(slot::starve_mid, "starve_mid"), stages(slot::starve_width, "starve_width"), separator,
    value(slot::dd_base_temp, "dd_base_temp"), value(slot::deposit_temp, "deposit_temp"),
    value(slot::hatch_degree_days, "hatch_degree_days"), separator,
    value(slot::photo_base, "photo_base"), value(slot::hatch_photo_sum, "hatch_photo_sum"), separator,
};

// env_mode 0: the seasonal environment and the light climate of the algae.
inline constexpr LayoutEntry seasonal_layout[] = {
    value(slot::quality_1, "quality[1]"), value(slot::quality_2, "quality[2]"), separator,
    value(slot::algae_growth_max_1, "algae_growth_max[1]"), value(slot::algae_growth_max_2, "algae_growth_max[2]"),
    separator,
    value(slot::water_temp_mean, "water_temp_mean"), value(slot::water_temp_amp, "water_temp_amp"), separator,
    value(slot::light_mean, "light_mean"), value(slot::light_amp, "light_amp"), separator,
    value(slot::water_temp_phase, "water_temp_phase"), value(slot::light_phase, "light_phase"), separator,
    value(slot::latitude, "latitude"), separator,
    value(slot::modifier_level, "modifier_level"), separator,
    value(slot::chl_divisor, "chl_divisor"), separator,
    value(slot::chl_factor, "chl_factor"), separator,
    value(slot::light_sat, "light_sat"), separator,
    value(slot::ext_background, "ext_background"), separator,
    value(slot::mix_depth, "mix_depth"), separator,
    // upper 1, lower 1, upper 2, lower 2
    value(slot::algae_temp_max_1, "algae_temp_max[1]"), value(slot::algae_temp_min_1, "algae_temp_min[1]"),
    value(slot::algae_temp_max_2, "algae_temp_max[2]"), value(slot::algae_temp_min_2, "algae_temp_min[2]"), separator,
    value(slot::algae_init_1, "algae_init[1]"), value(slot::algae_init_2, "algae_init[2]"), separator,
    value(slot::resting_eggs_init, "resting_eggs_init"), separator,
};

// env_mode 1: supply rates and ceilings, the supply wave with supply_mode 1.
inline constexpr LayoutEntry ceiling_supply_layout[] = {
    value(slot::supply_1, "supply[1]"), value(slot::supply_2, "supply[2]"), separator,
    value(slot::ceiling_1, "ceiling[1]"), value(slot::ceiling_2, "ceiling[2]"), separator,
};
// Kept apart from its neighbours because these records are present only with supply_mode 1; they
// stand between the ceilings and the food qualities. Without them their slots stay 0. supply_wave
// divides by period_factor x period, so with a rate other than 0 neither may be 0. For example,
// factor 1, period 100 and lag 10 give a supply near 0 at day 10, near the full rate at day 60
// (sine of 3.14 x 50 / 100 = 1.57), near 0 again at day 110 and negative after that. Only the
// second alga has a lag record.
inline constexpr LayoutEntry supply_wave_layout[] = {
    value(slot::period_factor_1, "period_factor[1]"), value(slot::period_factor_2, "period_factor[2]"), separator,
    value(slot::supply_period, "supply_period"), value(slot::supply_lag_2, "supply_lag_2"), separator,
};
// Closes env_mode 1 whatever supply_mode is. It starts and ends like constant_layout but is no
// substitute for it: here water_temp_mean is followed at once by a separator, while
// constant_layout expects the amplitude next, then the light and phase records. Slots that have no
// record in this mode, such as water_temp_amp and light_mean, keep the 0 that the table starts
// with.
inline constexpr LayoutEntry ceiling_rest_layout[] = {
    value(slot::quality_1, "quality[1]"), value(slot::quality_2, "quality[2]"), separator,
    value(slot::water_temp_mean, "water_temp_mean"), separator,
    value(slot::photo_const, "photo_const"), separator,
    value(slot::modifier_level, "modifier_level"), separator,
    value(slot::algae_init_1, "algae_init[1]"), value(slot::algae_init_2, "algae_init[2]"), separator,
    value(slot::resting_eggs_init, "resting_eggs_init"), separator,
};

// Any other env_mode: constant environment; the wave slots are read but unused.
inline constexpr LayoutEntry constant_layout[] = {
    value(slot::quality_1, "quality[1]"), value(slot::quality_2, "quality[2]"), separator,
    value(slot::water_temp_mean, "water_temp_mean"), value(slot::water_temp_amp, "water_temp_amp"), separator,
    value(slot::light_mean, "light_mean"), value(slot::light_amp, "light_amp"), separator,
    value(slot::water_temp_phase, "water_temp_phase"), value(slot::light_phase, "light_phase"), separator,
    value(slot::photo_const, "photo_const"), separator,
    value(slot::modifier_level, "modifier_level"), separator,
    value(slot::algae_init_1, "algae_init[1]"), value(slot::algae_init_2, "algae_init[2]"), separator,
    value(slot::resting_eggs_init, "resting_eggs_init"), separator,
};

// Every named record of the layouts is an entry of the table above.
constexpr bool layouts_name_entries(std::span<const LayoutEntry> layout) {
  // The kind is tested first so that the null name of a separator never reaches has_entry. The
  // check runs one way only: a name in a layout must be in the table, but a table entry that no
  // layout mentions passes unnoticed, as it must, since header entries such as end_value and
  // time_step belong to no layout.
  for (const LayoutEntry& entry : layout)
    if (entry.kind != LayoutEntry::Kind::separator && !has_entry(input_entries, entry.entry)) return false;
  // Reached when no name was missing, which includes an empty layout. Repeated names and the order
  // of the records play no part in the result.
  return true;
}
// Turns a misspelled or removed family name into a build error instead of a failed lookup at run
// time. The layouts are listed by hand, so a new one is checked only once it is added here. Slots
// are not compared with names: value(slot::light_amp, "light_mean") would still compile, and the
// value would go to a slot other than the one its name suggests.
static_assert(layouts_name_entries(common_layout) && layouts_name_entries(seasonal_layout) &&
              layouts_name_entries(ceiling_supply_layout) && layouts_name_entries(supply_wave_layout) &&
              layouts_name_entries(ceiling_rest_layout) && layouts_name_entries(constant_layout));

}  // namespace tarvo::cerio
