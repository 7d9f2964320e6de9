// The entries of the river model's input files, one line per family in file
// order: its name, file and kind, and the limits outside which the reader
// refuses it. The reader holds its values to these limits; the command's
// registry takes names, kinds and limits from here and adds only units,
// descriptions and the ranges that make sense.
#pragma once

#include <array>

#include "core/input_entries.h"
#include "core/run_set.h"
#include "river/params.h"

namespace tarvo::river {

// The run-set header, then the model's own entries.
inline constexpr auto input_entries = joined_entries(
    token_run_set_entries(input_file_name),
    std::array<EntryDescription, 72>{{
        {"wt_mean", input_file_name, ValueKind::real, no_limits()},
        {"wt_amp", input_file_name, ValueKind::real, no_limits()},
        {"wt_floor", input_file_name, ValueKind::real, no_limits()},
        {"temp_unit", input_file_name, ValueKind::text, no_limits(), word_limit},
        {"wt_peak_day", input_file_name, ValueKind::real, no_limits()},
        {"rad_mean", input_file_name, ValueKind::real, no_limits()},
        {"rad_amp", input_file_name, ValueKind::real, no_limits()},
        {"rad_unit", input_file_name, ValueKind::text, no_limits(), word_limit},
        {"rad_peak_day", input_file_name, ValueKind::real, no_limits()},
        {"flow_base", input_file_name, ValueKind::real, no_limits()},
        {"flow_peak", input_file_name, ValueKind::real, no_limits()},
        {"flow_unit", input_file_name, ValueKind::text, no_limits(), word_limit},
        {"flood_start", input_file_name, ValueKind::real, no_limits()},
        {"flood_length", input_file_name, ValueKind::real, no_limits()},
        {"volume", input_file_name, ValueKind::real, limits_nonzero()},
        {"spare", input_file_name, ValueKind::real, no_limits()},
        {"depth", input_file_name, ValueKind::real, no_limits()},
        {"ext_water", input_file_name, ValueKind::real, no_limits()},
        {"n_init", input_file_name, ValueKind::real, no_limits()},
        {"p_init", input_file_name, ValueKind::real, no_limits()},
        {"n_inflow", input_file_name, ValueKind::real, no_limits()},
        {"p_inflow", input_file_name, ValueKind::real, no_limits()},
        {"n_load", input_file_name, ValueKind::real, no_limits()},
        {"p_load", input_file_name, ValueKind::real, no_limits()},
        {"n_pulse[pulse]", input_file_name, ValueKind::real, no_limits()},
        {"p_pulse[pulse]", input_file_name, ValueKind::real, no_limits()},
        {"pulse_day[pulse]", input_file_name, ValueKind::real, no_limits()},
        {"time_unit", input_file_name, ValueKind::text, no_limits(), word_limit},
        {"n_per_c", input_file_name, ValueKind::real, no_limits()},
        {"p_per_c", input_file_name, ValueKind::real, no_limits()},
        {"y_axis_title", input_file_name, ValueKind::text, no_limits(), word_limit},
        {"carbon_unit", input_file_name, ValueKind::text, no_limits(), word_limit},
        {"n_uptake", input_file_name, ValueKind::real, no_limits()},
        {"n_limit", input_file_name, ValueKind::integer, no_limits()},
        {"p_uptake", input_file_name, ValueKind::real, no_limits()},
        {"p_limit", input_file_name, ValueKind::integer, no_limits()},
        {"n_half", input_file_name, ValueKind::real, no_limits()},
        {"p_half", input_file_name, ValueKind::real, no_limits()},
        {"nutrient_unit", input_file_name, ValueKind::text, no_limits(), word_limit},
        {"smith_slope", input_file_name, ValueKind::real, no_limits()},
        {"steele_opt", input_file_name, ValueKind::real, no_limits()},
        {"light_model", input_file_name, ValueKind::integer, no_limits()},
        {"growth_max", input_file_name, ValueKind::real, no_limits()},
        {"phyto_eff", input_file_name, ValueKind::real, no_limits()},
        {"c_per_chl", input_file_name, ValueKind::real, limits_nonzero()},
        {"growth_temp", input_file_name, ValueKind::real, no_limits()},
        {"phyto_resp", input_file_name, ValueKind::real, no_limits()},
        {"phyto_mort", input_file_name, ValueKind::real, no_limits()},
        {"chl_init", input_file_name, ValueKind::real, no_limits()},
        {"chl_inflow", input_file_name, ValueKind::real, no_limits()},
        {"chl_unit", input_file_name, ValueKind::text, no_limits(), word_limit},
        {"graze_max", input_file_name, ValueKind::real, no_limits()},
        {"graze_half", input_file_name, ValueKind::real, no_limits()},
        {"zoo_assim", input_file_name, ValueKind::real, no_limits()},
        {"zoo_eff", input_file_name, ValueKind::real, no_limits()},
        {"c_per_zoo", input_file_name, ValueKind::real, limits_nonzero()},
        {"graze_temp", input_file_name, ValueKind::real, no_limits()},
        {"zoo_resp", input_file_name, ValueKind::real, no_limits()},
        {"zoo_mort", input_file_name, ValueKind::real, no_limits()},
        {"zoo_init", input_file_name, ValueKind::real, no_limits()},
        {"zoo_inflow", input_file_name, ValueKind::real, no_limits()},
        {"zoo_unit", input_file_name, ValueKind::text, no_limits(), word_limit},
        {"pred_max", input_file_name, ValueKind::real, no_limits()},
        {"pred_half", input_file_name, ValueKind::real, no_limits()},
        {"fish_assim", input_file_name, ValueKind::real, no_limits()},
        {"fish_eff", input_file_name, ValueKind::real, no_limits()},
        {"c_per_fish", input_file_name, ValueKind::real, limits_nonzero()},
        {"pred_temp", input_file_name, ValueKind::real, no_limits()},
        {"fish_resp", input_file_name, ValueKind::real, no_limits()},
        {"fish_mort", input_file_name, ValueKind::real, no_limits()},
        {"fish_init", input_file_name, ValueKind::real, no_limits()},
        {"fish_unit", input_file_name, ValueKind::text, no_limits(), word_limit},
    }});

// Entries 1 to 118 in file order: each one's family in the table above, with
// its pulse index where it has one; an empty family marks a text the model
// reads and ignores. The reader's own list of targets follows this order (a
// compile-time check in params.cpp).
struct FileEntry {
  // Names a row of input_entries without its bracketed suffix, so entries 41 to 43 say "n_pulse"
  // where the table has "n_pulse[pulse]". From entry 11 on, the check in params.cpp looks the
  // family up there and takes the expected kind from the row: a real needs a parameter target, an
  // integer a switch and a text a word. An empty family skips that lookup, but it must stand
  // exactly where the reader has an ignored text, since that entry still takes up a label and a
  // value in the file.
  std::string_view family;  // "": a text the model reads and ignores
  // Pulse number counted from 1; 0, the default when the braces leave it out, means the family has
  // a single entry. For a parameter with an index, params.cpp expects the reader's name to be the
  // family, a space and this one digit: {"n_pulse", 2} matches "n_pulse 2". The comparison looks
  // at one final character, '0' + index, so it works for 1 to 9 and would refuse an index of 10 or
  // more at compile time.
  int index = 0;
};

// The position is the entry number: entry n is file_order[n - 1], so {"n_pulse", 1} at subscript
// 40 is entry 41. Inserting or removing an item renumbers everything behind it, and model_entries
// in params.cpp has to move with it, along with parameter_names and the slots if the item is a
// parameter. Items 1 to 9 are the run-set header and item 10 is an ignored text; read_run_set
// reads these ten, and the loop comparing targets with this list starts at entry 11, so a change
// among the first ten has to be carried over to read_run_set by hand.
inline constexpr FileEntry file_order[] = {
    {"sensitivity_name"}, {"end_value"}, {"start_value"}, {"increment"}, {"subtitle"},
    {"start_time"}, {"end_time"}, {"time_step"}, {"print_interval"}, {""},
    {"wt_mean"}, {"wt_amp"}, {"wt_floor"}, {"temp_unit"}, {"wt_peak_day"}, {""},
    {"rad_mean"}, {"rad_amp"}, {"rad_unit"}, {"rad_peak_day"}, {""},
    {"flow_base"}, {"flow_peak"}, {"flow_unit"}, {"flood_start"}, {"flood_length"}, {""},
    {"volume"}, {"spare"}, {"depth"}, {"ext_water"}, {""},
    {"n_init"}, {"p_init"}, {"n_inflow"}, {"p_inflow"}, {""},
    {"n_load"}, {"p_load"}, {""},
    {"n_pulse", 1}, {"n_pulse", 2}, {"n_pulse", 3}, {"p_pulse", 1}, {"p_pulse", 2}, {"p_pulse", 3}, {""},
    {"pulse_day", 1}, {"pulse_day", 2}, {"pulse_day", 3}, {"time_unit"},
    {"n_per_c"}, {"p_per_c"}, {""},
    {"y_axis_title"}, {"carbon_unit"},
    {"n_uptake"}, {"n_limit"}, {"p_uptake"}, {"p_limit"}, {""},
    {"n_half"}, {"p_half"}, {"nutrient_unit"}, {"smith_slope"}, {""},
    {"steele_opt"}, {""}, {"light_model"}, {"growth_max"}, {""},
    {"phyto_eff"}, {""}, {"c_per_chl"}, {""}, {"growth_temp"}, {"phyto_resp"}, {""},
    {"phyto_mort"}, {""}, {"chl_init"}, {"chl_inflow"}, {"chl_unit"},
    {"graze_max"}, {""}, {"graze_half"}, {""}, {"zoo_assim"}, {""}, {"zoo_eff"}, {""},
    {"c_per_zoo"}, {""}, {"graze_temp"}, {"zoo_resp"}, {""}, {"zoo_mort"}, {""},
    {"zoo_init"}, {"zoo_inflow"}, {"zoo_unit"},
    {"pred_max"}, {""}, {"pred_half"}, {""}, {"fish_assim"}, {""}, {"fish_eff"}, {""},
    {"c_per_fish"}, {""}, {"pred_temp"}, {"fish_resp"}, {""}, {"fish_mort"}, {""},
    {"fish_init"}, {"fish_unit"},
};
// The array takes its size from its initializers, so a dropped or doubled item would otherwise
// just change the length. The total is the 10 entries of read_run_set plus the 108 of
// model_entries; those 108 are 78 values (72 families, three of which occur once for each of 3
// pulses) and 30 ignored texts. A new entry in the file means raising this number and the 108 in
// params.cpp together. Two swapped items keep the count and pass here; from entry 11 on, the
// comparison by name and kind in params.cpp is what notices a swap of differently named
// parameters.
static_assert(std::size(file_order) == 118);

}  // namespace tarvo::river
