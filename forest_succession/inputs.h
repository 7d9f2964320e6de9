// The entries of the forest succession model's input files, one line per family in file
// order: its name, file and kind, and the limits outside which the reader
// refuses it. The reader holds its values to these limits; the command's
// registry takes names, kinds and limits from here and adds only units,
// descriptions and the ranges that make sense.
#pragma once

#include "core/input_entries.h"
#include "forest_succession/params.h"

namespace tarvo::forsucc {

inline constexpr EntryDescription input_entries[] = {
    {"sensitivity_name", input_file_name, ValueKind::text, no_limits(), label_limit},
    {"end_value", input_file_name, ValueKind::real, no_limits()},
    {"start_value", input_file_name, ValueKind::real, no_limits()},
    {"increment", input_file_name, ValueKind::real, no_limits()},
    {"subtitle", input_file_name, ValueKind::text, no_limits(), subtitle_limit},
    {"start_time", input_file_name, ValueKind::real, no_limits()},
    {"end_time", input_file_name, ValueKind::real, no_limits()},
    {"time_step", input_file_name, ValueKind::real, limits_above(0)},
    {"print_interval", input_file_name, ValueKind::integer, limits_at_least(1)},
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
};

}  // namespace tarvo::forsucc
