// The forest succession model's refused values: its example with one value
// changed or the file cut short, and the one line of standard error the call
// writes. The values tests hold the call to them; the check's agreement test
// holds tarvo_check to the same refusals.
#pragma once

#include "robustness/token_inputs.h"

namespace robustness {

inline const TokenModel forsucc_model{"forsucc", "forsucc_inp.txt", "examples/forest_succession/forsucc_inp.txt",
                                   "forsucc_out.txt", "forsucc_dex.txt"};

inline const TokenCase forsucc_value_cases[] = {
    {"typed_letter_in_a_diameter", "dbh_oak_cm", "3.O",
     "tarvo: forsucc_inp.txt:16: entry 15 (dbh_init) of species 2 is not a number: \"3.O\"\n"},
    {"comma_for_a_point", "light_ext", "0,0002",
     "tarvo: forsucc_inp.txt:64: entry 38 (light_ext) is not a number: \"0,0002\"\n"},
    {"trailing_unit", "site_temp", "8.0C",
     "tarvo: forsucc_inp.txt:66: entry 40 (site_temp) is not a number: \"8.0C\"\n"},
    {"nan_time_step", "time_step_yr:", "nan",
     "tarvo: forsucc_inp.txt:8: entry 8 (time step) is not a number: \"nan\"\n"},
    {"inf_end_time", "end_time_yr:", "inf",
     "tarvo: forsucc_inp.txt:7: entry 7 (end time) is not a number: \"inf\"\n"},
    {"infinity_increment", "vary_step:", "-infinity",
     "tarvo: forsucc_inp.txt:4: entry 4 (increment) is not a number: \"-infinity\"\n"},
    {"nan_parameter", "mort_prob_oak", "NaN",
     "tarvo: forsucc_inp.txt:59: entry 34 (mort_prob) of species 2 is not a number: \"NaN\"\n"},
    {"beyond_single_precision", "stems_beech_per_ha", "1e39",
     "tarvo: forsucc_inp.txt:27: entry 19 (num_init) of species 3 is beyond the range of a single-precision real: "
     "\"1e39\"\n"},
    {"fraction_for_a_whole_number", "species:", "3.0",
     "tarvo: forsucc_inp.txt:11: entry 11 (n_species) is not a whole number: \"3.0\"\n"},
    {"time_step_0", "time_step_yr:", "0",
     "tarvo: forsucc_inp.txt:8: entry 8 (time step) must be above 0: \"0\"\n"},
    {"time_step_below_0", "time_step_yr:", "-1",
     "tarvo: forsucc_inp.txt:8: entry 8 (time step) must be above 0: \"-1\"\n"},
    {"print_interval_0", "steps_per_row:", "0",
     "tarvo: forsucc_inp.txt:9: entry 9 (print interval) must be at least 1: \"0\"\n"},
    {"print_interval_below_0", "steps_per_row:", "-10",
     "tarvo: forsucc_inp.txt:9: entry 9 (print interval) must be at least 1: \"-10\"\n"},
    {"rows_beyond_32_bits", "start_time_yr:", "-1e38",
     "tarvo: forsucc_inp.txt: the number of rows per run from end time 3.000000e+002, start time -1.000000e+038 "
     "and print interval x time step 1.000000e+001 is not a whole number that fits 32 bits\n"},
    {"runs_beyond_32_bits", "vary_step:", "1e-30",
     "tarvo: forsucc_inp.txt: the number of runs from end value 1.000000e+001, start value 6.000000e+000 and "
     "increment 1.000000e-030 is not a whole number that fits 32 bits\n"},
    {"file_ends_before_an_entry", "regen_interval_yr", nullptr,
     "tarvo: forsucc_inp.txt:74: entry 48 (regen_interval) is missing: the file ends before it\n"},
    {"file_ends_before_a_species_value", "recruits_beech", nullptr,
     "tarvo: forsucc_inp.txt:78: entry 50 (recruits) of species 3 is missing: the file ends before it\n"},
};

}  // namespace robustness
