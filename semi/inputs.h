// The entries of the semi-Markov landscape model's input files, one line per family in file
// order: its name, file and kind, and the limits outside which the reader
// refuses it. The reader holds its values to these limits; the command's
// registry takes names, kinds and limits from here and adds only units,
// descriptions and the ranges that make sense.
#pragma once

#include "core/input_entries.h"
#include "semi/blocks.h"
#include "semi/params.h"

namespace tarvo::semi {

inline constexpr EntryDescription input_entries[] = {
    {"n_states", input_file_name, ValueKind::integer, limits_at_most(max_states), 0, true},
    {"time_step", input_file_name, ValueKind::real, limits_above(0)},
    {"print_steps", input_file_name, ValueKind::integer, no_limits()},
    {"end_time", input_file_name, ValueKind::real, no_limits()},
    {"initial_amount[state]", input_file_name, ValueKind::real, no_limits()},
    {"probability[from,to]", input_file_name, ValueKind::real, no_limits()},
    {"stages[from,to]", input_file_name, ValueKind::integer, limits_between(0, max_stages)},
    {"holding_time[from,to]", input_file_name, ValueKind::real, no_limits()},
    {"lag_time[from,to]", input_file_name, ValueKind::real, limits_at_least(0)},
};

}  // namespace tarvo::semi
