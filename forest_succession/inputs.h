// The entries of the forest succession model's input files, one line per family in file
// order: its name, file and kind, and the limits outside which the reader
// refuses it. The reader holds its values to these limits; the command's
// registry takes names, kinds and limits from here and adds only units,
// descriptions and the ranges that make sense.
#pragma once

#include <array>

#include "core/input_entries.h"
#include "core/run_set.h"
#include "forest_succession/params.h"

namespace tarvo::forsucc {

// The run-set header, then the model's own entries.
inline constexpr auto input_entries = joined_entries(
    token_run_set_entries(input_file_name),
    std::array<EntryDescription, 28>{{
        {"time_unit", input_file_name, ValueKind::text, no_limits(), word_limit},
        {"n_species", input_file_name, ValueKind::integer, limits_between(0, max_species), 0, true},
        {"rel_output", input_file_name, ValueKind::integer, no_limits()},
        {"regen_mode", input_file_name, ValueKind::integer, no_limits()},
        {"rel_unit", input_file_name, ValueKind::text, no_limits(), word_limit},
        {"dbh_init[species]", input_file_name, ValueKind::real, no_limits()},
        {"dbh_max[species]", input_file_name, ValueKind::real, limits_nonzero()},
        {"height_max[species]", input_file_name, ValueKind::real, no_limits()},
        {"ba_unit", input_file_name, ValueKind::text, no_limits(), word_limit},
        {"num_init[species]", input_file_name, ValueKind::real, no_limits()},
        {"num_unit", input_file_name, ValueKind::text, no_limits(), word_limit},
        {"age_init[species]", input_file_name, ValueKind::real, no_limits()},
        {"light_max[species]", input_file_name, ValueKind::real, no_limits()},
        {"light_coef[species]", input_file_name, ValueKind::real, no_limits()},
        {"light_comp[species]", input_file_name, ValueKind::real, no_limits()},
        {"temp_min[species]", input_file_name, ValueKind::real, no_limits()},
        {"temp_max[species]", input_file_name, ValueKind::real, no_limits()},
        {"growth_rate[species]", input_file_name, ValueKind::real, no_limits()},
        {"leaf_coef[species]", input_file_name, ValueKind::real, no_limits()},
        {"mort_prob[species]", input_file_name, ValueKind::real, no_limits()},
        {"light_full", input_file_name, ValueKind::real, no_limits()},
        {"light_ext", input_file_name, ValueKind::real, no_limits()},
        {"site_temp", input_file_name, ValueKind::real, no_limits()},
        {"ba_max", input_file_name, ValueKind::real, no_limits()},
        {"stress_prob", input_file_name, ValueKind::real, no_limits()},
        {"growth_min", input_file_name, ValueKind::real, no_limits()},
        {"regen_interval", input_file_name, ValueKind::real, no_limits()},
        {"recruits[species]", input_file_name, ValueKind::real, no_limits()},
    }});

// The entries of the file in order (entries 1 to 51): each one's family in
// the table above, and whether it holds one value per species (n_species of
// them); an empty family marks a text the model reads and ignores. The reader's own
// list of targets follows this order (a compile-time check in params.cpp).
struct FileEntry {
  std::string_view family;  // "": a text the model reads and ignores
  bool per_species = false;
};

inline constexpr FileEntry file_order[] = {
    {"sensitivity_name"}, {"end_value"}, {"start_value"}, {"increment"}, {"subtitle"},
    {"start_time"}, {"end_time"}, {"time_step"}, {"print_interval"}, {"time_unit"},
    {"n_species"}, {"rel_output"}, {"regen_mode"}, {"rel_unit"},
    {"dbh_init", true}, {"dbh_max", true}, {"height_max", true}, {"ba_unit"}, {"num_init", true}, {"num_unit"},
    {"age_init", true}, {""},
    {"light_max", true}, {"light_coef", true}, {"light_comp", true}, {""},
    {"temp_min", true}, {"temp_max", true}, {""},
    {"growth_rate", true}, {""}, {"leaf_coef", true}, {""}, {"mort_prob", true}, {""},
    {"light_full"}, {""}, {"light_ext"}, {""}, {"site_temp"}, {""}, {"ba_max"}, {""},
    {"stress_prob"}, {""}, {"growth_min"}, {""}, {"regen_interval"}, {""},
    {"recruits", true}, {""},
};
static_assert(std::size(file_order) == 51);

}  // namespace tarvo::forsucc
