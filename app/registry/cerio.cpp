// Cladoceran stage-structure model: cerio_inp.txt, cerio_out.txt, cerio_dex.txt.
#include <vector>

#include "app/registry/tables.h"
#include "cerio/inputs.h"
#include "tarvo/cerio.h"

namespace tarvo::app::registry::detail {

namespace {

using enum Kind;

// Describes the cerio model's files to the registry: the meaning, unit and range of the input
// entries, the columns of the result files, and the record on which each input value stands. The
// texts in `lines` are joined with the model's own entry table, and lay_out walks the model's own
// layout tables, so names and record order come from there. The order of records depends on two
// mode values inside the file, which lay_out must read before it can place the rest. cerio_tables
// hands out the tables together with lay_out.
constexpr const char* input_file = "cerio_inp.txt";
// Every record: a label in columns 1-17, the value in 18-34.
constexpr int value_column = cerio::value_column;
// Taken from the model's constants, like the column above, so that the registry cuts the value out
// of the same field as the model's headers define.
constexpr int value_width = cerio::text_length;
// Also the number of consecutive records that one per-stage entry fills in lay_out, so a change
// here moves the records after it.
constexpr int stages = cerio::max_stages;

// Animals are counted per litre, algae as carbon per litre, time in days.
const UserLine lines[] = {
    {"sensitivity_name", "", any(), "label of the parameter the run set varies"},
    {"end_value", "", any(), "last value of the varied parameter"},
    {"start_value", "", any(), "value of the varied parameter in the first run"},
    {"increment", "", any(), "step of the varied parameter from run to run (0: one run)"},
    {"subtitle", "", any(), "copied into the Sub_title lines of the result files"},
    {"start_time", "d", any(), "time of the first printed row"},
    {"end_time", "d", any(), "time at which a run stops"},
    {"time_step", "d", any(), "length of one step"},
    {"print_interval", "", at_least(0), "steps between two printed rows (cut to a whole number)"},
    {"env_mode", "", any(),
     "0: seasonal waves, algae grow; 1: constant, algae supplied up to ceilings; other: constant, supplied"},
    {"supply_mode", "", any(), "outside the seasonal mode, 1: the supply is a sine wave"},
    {"stage_gain[stage]", "1", above(0), "growth over the stage at its shortest duration"},
    {"dur_min[stage]", "d", above(0), "shortest duration of the stage, also its initial duration"},
    {"dur_max[stage]", "d", above(0), "length of the history kept for the stage"},
    {"male_feed_ratio", "1", at_least(0), "ingestion of a male over that of a female"},
    {"ingest_max[stage]", "µg C/(ind d)", at_least(0), "largest ingestion of one animal"},
    {"ingest_half_sat[stage]", "µg C/l", at_least(0), "total algae of half the largest ingestion"},
    {"zoo_temp_max", "°C", any(), "upper temperature limit of feeding"},
    {"zoo_temp_min", "°C", any(), "lower temperature limit of feeding"},
    {"zoo_photo_max", "h", at_least(0), "upper photoperiod limit of feeding"},
    {"zoo_photo_min", "h", at_least(0), "lower photoperiod limit of feeding"},
    {"modifier_mid[stage]", "1", any(), "level of the feeding modifier of half-rate feeding"},
    {"modifier_width[stage]", "1", any(), "width of the feeding modifier's response"},
    {"sexual_egg_rate_max", "1/d", at_least(0), "most sexual eggs per adult female per day"},
    {"birth_rate_max", "1/d", at_least(0), "most neonates per adult female per day"},
    {"sexual_egg_mid", "1", any(), "relative adult food at the midpoint of sexual-egg production"},
    {"sexual_egg_width", "1", any(), "width of the sexual-egg response (negative: more on poorer food)"},
    {"birth_mid", "1", any(), "relative adult food at the midpoint of neonate production"},
    {"birth_width", "1", any(), "width of the neonate response"},
    {"mating_half_sat", "1", at_least(0), "ratio of males to adults of half mating success"},
    {"male_birth_ratio", "1", at_least(0), "males born per neonate not born female"},
    {"food_mid", "1", at_least(0), "relative adult food at which half the neonates are female"},
    {"food_width", "1", any(), "width of the female-birth response"},
    {"mort_base[stage]", "1/d", at_least(0), "background mortality of the stage"},
    {"egg_mort", "1/d", at_least(0), "loss rate of carried sexual eggs and of resting eggs"},
    {"starve_mort_max[stage]", "1", at_least(0), "largest relative increase of mortality by starvation"},
    {"starve_mid[stage]", "1", any(), "starvation index of half the increase"},
    {"starve_width[stage]", "1", any(), "width of the starvation response"},
    {"dd_base_temp", "°C", any(), "base temperature of the degree-day sum of hatching"},
    {"deposit_temp", "°C", any(), "at or below it the carried eggs become resting eggs"},
    {"hatch_degree_days", "°C d", at_least(0), "degree-day sum at which resting eggs hatch"},
    {"photo_base", "h", between(0, 24), "base photoperiod of the photoperiod sum"},
    {"hatch_photo_sum", "h d", at_least(0), "photoperiod sum at which resting eggs hatch"},
    {"supply[alga]", "µg C/(l d)", at_least(0), "supply rate of the alga (amplitude of a wave)"},
    {"ceiling[alga]", "µg C/l", at_least(0), "level of the alga at or above which its supply stops"},
    {"period_factor[alga]", "1", any(), "period factor of the alga's supply wave"},
    {"supply_period", "d", any(), "common period scale of both supply waves"},
    {"supply_lag_2", "d", any(), "delay of the supply wave of alga 2"},
    {"quality[alga]", "1", at_least(0), "food quality of the alga"},
    {"algae_growth_max[alga]", "1/d", at_least(0), "largest growth rate of the alga"},
    {"water_temp_mean", "°C", any(), "mean of the temperature wave, or the constant temperature"},
    {"water_temp_amp", "°C", at_least(0), "amplitude of the temperature wave"},
    {"light_mean", "W/m²", at_least(0), "mean of the surface light wave"},
    {"light_amp", "W/m²", at_least(0), "amplitude of the surface light wave"},
    {"water_temp_phase", "d", any(), "day the temperature wave rises through its mean"},
    {"light_phase", "d", any(), "day the light wave rises through its mean"},
    {"latitude", "°", between(-90, 90), "latitude of the lake, for the photoperiod"},
    {"photo_const", "h", between(0, 24), "constant photoperiod"},
    {"modifier_level", "1", any(), "level of a factor that modifies feeding"},
    {"chl_divisor", "1", above(0), "divisor converting total algae to chlorophyll"},
    {"chl_factor", "µg chl/µg C", at_least(0), "factor of that conversion"},
    {"light_sat", "W/m²", above(0), "saturating light of the algae"},
    {"ext_background", "1/m", at_least(0), "light extinction of the water without algae"},
    {"mix_depth", "m", above(0), "depth of the mixed layer"},
    {"algae_temp_max[alga]", "°C", any(), "upper temperature limit of the alga"},
    {"algae_temp_min[alga]", "°C", any(), "lower temperature limit of the alga"},
    {"algae_init[alga]", "µg C/l", at_least(0), "the alga at the start of a run"},
    {"resting_eggs_init", "1/l", at_least(0), "resting eggs in the sediment at the start of a run"},
};

// The model's own table of entries with what a person reads added.
std::span<const InputSpec> input_table() {
  // Static because the returned span only points into the vector: a plain local would be gone when
  // the caller reads it. It is built on the first call and shared by later ones, including each
  // run of lay_out.
  static const std::vector<InputSpec> specs = joined_specs(cerio::input_entries, lines);
  return specs;
}


// The four header values that both result files share, as a comma-separated list of initialisers.
// It has no comma at its end, so the place of use adds one.
#define RUN_SET_RESULTS(file)                                                                             \
  {file, "runs", "Number_of_runs", "", "number of runs of the run set (header)"},                         \
      {file, "columns", "Number_of_states", "", "number of columns after the time (header)"},            \
      {file, "rows_per_run", "Number_of_data", "", "rows per run the header announces"},                  \
      {file, "parameter_value", "Run number=  k:  name =value", "",                                       \
       "value of the varied parameter in the run (run header)"}

// The algae row stands for two columns, so the nine rows after the time describe the ten columns
// of cerio_out.txt. The COLUMN rows of cerio_dex.txt likewise stand for a statistic of whichever
// column is meant. app/plot.cpp groups these columns by position, so a change in their order
// concerns it too.
const ResultSpec results[] = {
    RUN_SET_RESULTS("cerio_out.txt"),
    {"cerio_out.txt", "time", "Time", "d", "time of the row"},
    {"cerio_out.txt", "eggs", "Eggs", "1/l", "sexual eggs carried by the females"},
    {"cerio_out.txt", "females_neonate", "Fem_neon", "1/l", "neonate females"},
    {"cerio_out.txt", "females_adult", "Fem_adult", "1/l", "adult females"},
    {"cerio_out.txt", "males", "Males", "1/l", "neonate and adult males"},
    {"cerio_out.txt", "algae[alga]", "Algae1, Algae2", "µg C/l", "biomass of the alga"},
    {"cerio_out.txt", "total", "Total", "1/l", "all animals plus three times the eggs"},
    {"cerio_out.txt", "temperature", "Temp", "°C", "water temperature"},
    {"cerio_out.txt", "photoperiod", "Photoper", "h", "photoperiod"},
    {"cerio_out.txt", "light", "Light", "W/m²", "light"},
    RUN_SET_RESULTS("cerio_dex.txt"),
    {"cerio_dex.txt", "COLUMN_max", "max", "unit of the column", "largest value of the column in the run"},
    {"cerio_dex.txt", "COLUMN_min", "min", "unit of the column", "smallest value of the column in the run"},
    {"cerio_dex.txt", "COLUMN_avg", "avg", "unit of the column", "time-weighted average of the column"},
    {"cerio_dex.txt", "COLUMN_rms", "rms", "unit of the column",
     "root mean square deviation of the column from its running average"},
    {"cerio_dex.txt", "COLUMN_end", "end", "unit of the column", "value of the column at the end of the run"},
};

#undef RUN_SET_RESULTS

// Places entries from the top down, with `record` as the running line number. It returns early
// when the separator or a mode cannot be had, because the records after it could not be placed;
// what was laid out up to there is kept.
void lay_out(const InputFiles& files, Layout& layout) {
  FixedFile file(files, input_file, input_table(), layout);
  // In file order, since the position in this array gives the record: sensitivity_name is record 1
  // and print_interval record 9. The end value stands before the start value, so sorting the names
  // would mislabel both.
  const char* header[] = {"sensitivity_name", "end_value", "start_value", "increment", "subtitle",
                          "start_time", "end_time", "time_step", "print_interval"};
  int record = 1;
  for (const char* name : header) file.add(name, name, record++, value_column, value_width);
  if (!file.need(10, "separator")) return;
  // Both modes are fetched before either is tested, so trouble with env_mode does not keep
  // supply_mode from being looked at.
  const auto env_mode = file.count("env_mode", "env_mode", 11, value_column, value_width);
  const auto supply_mode = file.count("supply_mode", "supply_mode", 12, value_column, value_width);
  if (!env_mode || !supply_mode) return;
  // Records 1 to 12 are the same in all modes: nine header values, the separator and the two
  // modes. From here on the tables decide.
  record = 13;
  // Takes `record` by reference, so successive walks continue where the last one ended. The calls
  // below must therefore follow the order of the sections in the file.
  const auto walk = [&](std::span<const cerio::LayoutEntry> records) {
    for (const cerio::LayoutEntry& entry : records) {
      switch (entry.kind) {
        case cerio::LayoutEntry::Kind::separator:
          // A separator holds no value but takes up a record, so the counter has to move on here
          // as well.
          file.need(record++, "separator");
          break;
        case cerio::LayoutEntry::Kind::stages:
          // One table entry becomes a record per stage, numbered from 1. If there were 3 stages
          // and the entry began at record 20, it would fill 20 to 22 and the next entry would
          // start at 23.
          for (int stage = 1; stage <= stages; ++stage)
            file.add(entry.entry, indexed(entry.entry, {stage}), record++, value_column, value_width);
          break;
        case cerio::LayoutEntry::Kind::value:
          // Here the table's name is the entry itself and its family is derived from it; in the
          // stage case the table's name is the family and the index is added.
          file.add(family_of(entry.entry), entry.entry, record++, value_column, value_width);
          break;
      }
    }
  };
  walk(cerio::common_layout);
  // Only the value 0 selects the seasonal records. supply_mode has been read by now but has no
  // influence on this layout.
  if (*env_mode == 0) {
    walk(cerio::seasonal_layout);
  } else if (*env_mode == 1) {
    walk(cerio::ceiling_supply_layout);
    // The wave records lie between the supply and the remaining records, and only when supply_mode
    // is 1. Leaving them out for other values moves the rest up; walking them last would put each
    // later value on the wrong record.
    if (*supply_mode == 1) walk(cerio::supply_wave_layout);
    walk(cerio::ceiling_rest_layout);
  } else {
    // Takes any env_mode other than 0 and 1, negative values included, as the description of
    // env_mode says. supply_mode does not change the records here.
    walk(cerio::constant_layout);
  }
}

}  // namespace

const ModelTables& cerio_tables() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const ModelTables tables{input_table(), results, lay_out, nullptr};
  return tables;
}

}  // namespace tarvo::app::registry::detail
