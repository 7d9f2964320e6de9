// Forest succession model: forsucc_inp.txt, forsucc_out.txt, forsucc_dex.txt.
#include "app/registry/tables.h"
#include "forest_succession/inputs.h"
#include "forest_succession/params.h"

namespace tarvo::app::registry::detail {

namespace {

using enum Kind;

constexpr const char* input_file = "forsucc_inp.txt";
// Time is in the unit of time_unit: years in the bundled example.
const UserLine lines[] = {
    {"sensitivity_name", "", any(), "label of the parameter the run set varies (letter case ignored)"},
    {"end_value", "", any(), "last value of the varied parameter"},
    {"start_value", "", any(), "value of the varied parameter in the first run"},
    {"increment", "", any(), "step of the varied parameter from run to run (0: one run)"},
    {"subtitle", "", any(), "copied into the Sub_title lines of the result files"},
    {"start_time", "yr", any(), "time of the first printed row"},
    {"end_time", "yr", any(), "time at which a run stops"},
    {"time_step", "yr", any(), "length of one step"},
    {"print_interval", "", any(), "steps between two printed rows"},
    {"time_unit", "", any(), "word appended to \"Time\" in the result files"},
    {"n_species", "", at_least(1), "number of species"},
    {"rel_output", "", any(), "0: absolute species columns; other: shares of the stand total"},
    {"regen_mode", "", any(), "1: recruits proportional to stems; other: a fixed number per event"},
    {"rel_unit", "", any(), "word appended to the share columns and the y-axis title"},
    {"dbh_init[species]", "cm", above(0), "initial diameter at breast height of the mean tree"},
    {"dbh_max[species]", "cm", above(0), "largest stem diameter"},
    {"height_max[species]", "cm", above(0), "largest tree height"},
    {"ba_unit", "", any(), "word appended to the basal-area columns and the y-axis title"},
    {"num_init[species]", "1/ha", at_least(0), "initial number of stems"},
    {"num_unit", "", any(), "word appended to the stem-number columns"},
    {"age_init[species]", "yr", at_least(0), "initial age of the mean tree"},
    {"light_max[species]", "1", at_least(0), "asymptote of the light response"},
    {"light_coef[species]", "1", any(), "coefficient of the light response"},
    {"light_comp[species]", "1", fraction(), "light compensation point, relative light"},
    {"temp_min[species]", "°C", any(), "lower temperature limit of growth"},
    {"temp_max[species]", "°C", any(), "upper temperature limit of growth"},
    {"growth_rate[species]", "1", at_least(0), "growth constant of the diameter increment"},
    {"leaf_coef[species]", "1", at_least(0), "leaf area of the mean tree per squared diameter"},
    {"mort_prob[species]", "1/yr", fraction(), "intrinsic mortality probability per time unit"},
    {"light_full", "1", at_least(0), "light above the canopy"},
    {"light_ext", "1", at_least(0), "light extinction per unit of the stand's leaf area"},
    {"site_temp", "°C", any(), "temperature of the site"},
    {"ba_max", "cm²/ha", above(0), "largest basal area of the stand"},
    {"stress_prob", "1/yr", fraction(), "extra mortality probability of slow-growing trees"},
    {"growth_min", "cm/yr", at_least(0), "diameter increment below which a mean tree counts as slow-growing"},
    {"regen_interval", "yr", above(0), "time between two regeneration events"},
    {"recruits[species]", "1/ha", at_least(0),
     "recruits per regeneration event (fixed mode) or per stem (proportional mode)"},
};

// The model's own table of entries with what a person reads added.
std::span<const InputSpec> input_table() {
  // The joined table is built once, on the first call, and then lives to the end of the program,
  // so the span handed out stays valid wherever it is kept. Later calls return the same elements
  // at the same addresses.
  static const std::vector<InputSpec> specs = joined_specs(forsucc::input_entries, lines);
  return specs;
}


// A name with [species] stands for a run of columns, one per species, so the table keeps its size
// whatever n_species is. The COLUMN_ rows work the same way: each stands for one statistic of a
// column of the run, which is why their unit is given as that of the column.
const ResultSpec results[] = {
    {"forsucc_out.txt", "runs", "Number_of_runs", "", "number of runs of the run set (header)"},
    {"forsucc_out.txt", "columns", "Number_of Variables (States+1)", "", "number of columns after the time (header)"},
    {"forsucc_out.txt", "rows_per_run", "Number of data", "", "printed rows per run (header)"},
    {"forsucc_out.txt", "parameter_value", "Simulation run number=k:  name=value", "",
     "value of the varied parameter in the run (run header)"},
    {"forsucc_out.txt", "time", "Time + time_unit", "yr", "time of the row"},
    {"forsucc_out.txt", "basal_area[species]", "BA1 .. BAn + ba_unit", "cm²/ha", "basal area of the species"},
    {"forsucc_out.txt", "basal_area_share[species]", "RelBA1 .. RelBAn + rel_unit", "1",
     "share of the species in the stand's basal area (share mode)"},
    {"forsucc_out.txt", "basal_area_total", "BATotal + ba_unit", "cm²/ha", "basal area of the stand"},
    {"forsucc_out.txt", "stems[species]", "Num1 .. Numn + num_unit", "1/ha", "stems of the species"},
    {"forsucc_out.txt", "stems_share[species]", "RelNum1 .. RelNumn + rel_unit", "1",
     "share of the species in the stand's stems (share mode)"},
    {"forsucc_out.txt", "stems_total", "NumTotal + num_unit", "1/ha", "stems of the stand"},
    {"forsucc_dex.txt", "runs", "Number_of_runs", "", "number of runs of the run set (header)"},
    {"forsucc_dex.txt", "columns", "Number_of Variables (States+1)", "", "number of columns (header)"},
    {"forsucc_dex.txt", "rows_per_run", "Number of data", "", "printed rows per run of the out file (header)"},
    {"forsucc_dex.txt", "parameter_value", "Simulation run number=k:  name=value", "",
     "value of the varied parameter in the run (run header)"},
    {"forsucc_dex.txt", "COLUMN_max", "max", "unit of the column", "largest value of the column in the run"},
    {"forsucc_dex.txt", "COLUMN_min", "min", "unit of the column", "smallest value of the column in the run"},
    {"forsucc_dex.txt", "COLUMN_avg", "avg", "unit of the column", "time-weighted average of the column"},
    {"forsucc_dex.txt", "COLUMN_rms", "rms", "unit of the column",
     "root mean square deviation of the column from its running average"},
    {"forsucc_dex.txt", "COLUMN_end", "end", "unit of the column", "value of the column at the end of the run"},
};

// Entries are found by their position in the file, not by a name written there, so this walk has
// to follow forsucc::file_order step by step. One item left out or taken twice would attach each
// later value to the wrong name.
void lay_out(const InputFiles& files, Layout& layout) {
  TokenFile file(files, input_file, input_table(), layout);
  // The entry table and the layout are handed over here; the loop below only decides which name
  // the next value gets.
  std::optional<int> species;
  // The species count stays empty until the n_species item has been passed, so that item has to
  // come before the first per-species one in file_order.
  for (const forsucc::FileEntry& item : forsucc::file_order) {
    if (item.family.empty()) {
      // An item without a family has no input to its name, but it still takes up a place in the
      // file and must be stepped over to keep the items after it aligned.
      file.ignored_pair();
    } else if (!item.per_species) {
      // An input that exists once uses its family name as its full name, without an index.
      file.pair(item.family, std::string(item.family));
      // The count comes back as an optional. If the text gives no usable number, species stays
      // empty and the first per-species item ends the walk.
      if (item.family == "n_species") species = file.count_of_last();
    } else if (species) {
      // All species of one family come before the next family starts, with indices from 1. With
      // n_species 3, dbh_init takes three places in a row, dbh_init[1], dbh_init[2] and
      // dbh_init[3], and only then does the walk move to the next item. A count of 0 would add
      // nothing.
      for (int s = 1; s <= *species; ++s) file.pair(item.family, indexed(item.family, {s}));
    } else {
      return;  // without the number of species nothing after it can be found
    }
  }
}

}  // namespace

const ModelTables& forsucc_tables() {
  // The last member is null because this model has no check across several values; check() in the
  // registry tests the pointer before calling it. The entry table is completed while this object
  // is being initialized, so it is also destroyed after it.
  static const ModelTables tables{input_table(), results, lay_out, nullptr};
  return tables;
}

}  // namespace tarvo::app::registry::detail
