// The river model's refused values: its example with one value
// changed or the file cut short, and the one line of standard error the call
// writes. The values tests hold the call to them; the check's agreement test
// holds tarvo_check to the same refusals.
#pragma once

#include "robustness/token_inputs.h"

namespace robustness {

// Names the exported function to call, the input it reads and the two result files that must
// survive a refusal. expect_token_input_refused writes the changed example under the input name,
// puts earlier text in both result files and compares them after the call. Being inline, the model
// and the cases can be included by several tests without clashing definitions.
inline const TokenModel river_model{"river", "river_inp.txt", "examples/river/river_inp.txt", "river_out.txt",
                                   "river_dex.txt"};

inline const TokenCase river_value_cases[] = {
    {"typed_letter_on_line_11", "wt_mean", "1O.0",
     "tarvo: river_inp.txt:11: entry 11 (wt_mean) is not a number: \"1O.0\"\n"},
    {"two_points", "depth_m", "3.0.1", "tarvo: river_inp.txt:30: entry 30 (depth) is not a number: \"3.0.1\"\n"},
    {"exponent_without_digits", "n_load", "2e", "tarvo: river_inp.txt:38: entry 38 (n_load) is not a number: \"2e\"\n"},
    {"nan_time_step", "time_step_day", "nan",
     "tarvo: river_inp.txt:8: entry 8 (time step) is not a number: \"nan\"\n"},
    {"inf_end_time", "end_time_day", "inf",
     "tarvo: river_inp.txt:7: entry 7 (end time) is not a number: \"inf\"\n"},
    {"infinity_parameter", "graze_max", "Infinity",
     "tarvo: river_inp.txt:84: entry 84 (graze_max) is not a number: \"Infinity\"\n"},
    {"beyond_single_precision", "flow_base", "-5e38",
     "tarvo: river_inp.txt:22: entry 22 (flow_base) is beyond the range of a single-precision real: \"-5e38\"\n"},
    {"fraction_for_a_switch", "light_0=Smith", "0.5",
     "tarvo: river_inp.txt:69: entry 69 (light_model) is not a whole number: \"0.5\"\n"},
    {"time_step_0", "time_step_day", "0.0",
     "tarvo: river_inp.txt:8: entry 8 (time step) must be above 0: \"0.0\"\n"},
    {"time_step_below_0", "time_step_day", "-1",
     "tarvo: river_inp.txt:8: entry 8 (time step) must be above 0: \"-1\"\n"},
    {"print_interval_0", "steps_per_row", "0",
     "tarvo: river_inp.txt:9: entry 9 (print interval) must be at least 1: \"0\"\n"},
    {"print_interval_below_0", "steps_per_row", "-4",
     "tarvo: river_inp.txt:9: entry 9 (print interval) must be at least 1: \"-4\"\n"},
    {"rows_beyond_32_bits", "start_time_day", "-1e38",
     "tarvo: river_inp.txt: the number of rows per run from end time 3.650000e+002, start time -1.000000e+038 "
     "and print interval x time step 1.000000e+000 is not a whole number that fits 32 bits\n"},
    {"runs_beyond_32_bits", "increment", "-1e-30",
     "tarvo: river_inp.txt: the number of runs from end value 3.000000e+004, start value 1.000000e+004 and "
     "increment -1.000000e-030 is not a whole number that fits 32 bits\n"},
    {"file_ends_before_a_parameter", "zoo_init", nullptr,
     "tarvo: river_inp.txt:99: entry 99 (zoo_init) is missing: the file ends before it\n"},
    {"file_ends_before_the_last_word", "fish_unit", nullptr,
     "tarvo: river_inp.txt:118: entry 118 (word) is missing: the file ends before it\n"},
};

}  // namespace robustness
