// River model: river_inp.txt, river_out.txt, river_dex.txt.
#include "app/registry/tables.h"
#include "river/inputs.h"
#include "river/params.h"

namespace tarvo::app::registry::detail {

namespace {

using enum Kind;

// Key under which the text of the river inputs stands in InputFiles::text, where texts are kept by
// file name. lay_out passes it on to choose that text, so it has to match the name the files were
// read under, or the river entries cannot be located. The result tables below spell out their own
// file names and do not depend on it.
constexpr const char* input_file = "river_inp.txt";
// Units as in the bundled example; the model takes whatever units the file is
// written in, as long as they agree.
const UserLine lines[] = {
    {"sensitivity_name", "", any(), "label of the parameter the run set varies (letter case ignored)"},
    {"end_value", "", any(), "last value of the varied parameter"},
    {"start_value", "", any(), "value of the varied parameter in the first run"},
    {"increment", "", any(), "step of the varied parameter from run to run (0: one run)"},
    {"subtitle", "", any(), "copied into the Sub_Title lines of the result files"},
    {"start_time", "d", any(), "time of the first printed row"},
    {"end_time", "d", any(), "time at which a run stops"},
    {"time_step", "d", any(), "length of one Runge-Kutta step"},
    {"print_interval", "", any(), "steps between two printed rows"},
    {"wt_mean", "°C", any(), "mean water temperature"},
    {"wt_amp", "°C", at_least(0), "amplitude of the yearly water temperature cycle"},
    {"wt_floor", "°C", any(), "lowest water temperature"},
    {"temp_unit", "", any(), "word appended to the Temp column title"},
    {"wt_peak_day", "d", between(0, 366), "day of the year of the warmest water"},
    {"rad_mean", "W/m²", at_least(0), "mean surface radiation"},
    {"rad_amp", "W/m²", at_least(0), "amplitude of the yearly radiation cycle"},
    {"rad_unit", "", any(), "word appended to the Rad column title"},
    {"rad_peak_day", "d", between(0, 366), "day of the year of the strongest radiation"},
    {"flow_base", "m³/s", at_least(0), "discharge outside the flood pulse"},
    {"flow_peak", "m³/s", at_least(0), "discharge at the top of the flood pulse"},
    {"flow_unit", "", any(), "word appended to the Flow column title"},
    {"flood_start", "d", any(), "day the flood pulse begins"},
    {"flood_length", "d", at_least(0), "duration of the flood pulse"},
    {"volume", "1000 m³", above(0), "water volume of the reach"},
    {"spare", "", any(), "read and not used"},
    {"depth", "m", above(0), "depth of the water column"},
    {"ext_water", "1/m", at_least(0), "light extinction of the water itself"},
    {"n_init", "mg/l", at_least(0), "initial dissolved nitrogen"},
    {"p_init", "mg/l", at_least(0), "initial dissolved phosphorus"},
    {"n_inflow", "mg/l", at_least(0), "nitrogen of the inflowing water"},
    {"p_inflow", "mg/l", at_least(0), "phosphorus of the inflowing water"},
    {"n_load", "g/d", at_least(0), "external nitrogen load"},
    {"p_load", "g/d", at_least(0), "external phosphorus load"},
    {"n_pulse[pulse]", "mg/l", at_least(0), "nitrogen added by the pulse event"},
    {"p_pulse[pulse]", "mg/l", at_least(0), "phosphorus added by the pulse event"},
    {"pulse_day[pulse]", "d", any(), "time of the pulse event"},
    {"time_unit", "", any(), "word appended to the Time column title"},
    {"n_per_c", "mg N/mg C", at_least(0), "first factor of nitrogen uptake per phytoplankton growth"},
    {"p_per_c", "mg P/mg C", at_least(0), "first factor of phosphorus uptake per phytoplankton growth"},
    {"y_axis_title", "", any(), "y-axis title of the result files"},
    {"carbon_unit", "", any(), "word appended to the Phyto_C, Zoop_C and Fish_C titles"},
    {"n_uptake", "1", at_least(0), "second factor of nitrogen uptake"},
    {"n_limit", "", any(), "1: nitrogen limits growth; other: it does not"},
    {"p_uptake", "1", at_least(0), "second factor of phosphorus uptake"},
    {"p_limit", "", any(), "1: phosphorus limits growth; other: it does not"},
    {"n_half", "mg/l", at_least(0), "half-saturation nitrogen of growth"},
    {"p_half", "mg/l", at_least(0), "half-saturation phosphorus of growth"},
    {"nutrient_unit", "", any(), "word appended to the Nitrog and Phosph titles"},
    {"smith_slope", "µg/l per W/m²", above(0),
     "Smith light model: chlorophyll divided by it gives the saturating light"},
    {"steele_opt", "W/m²", above(0), "Steele light model: optimal light"},
    {"light_model", "", any(), "0: Smith light model; other: Steele light model"},
    {"growth_max", "1/d", at_least(0), "multiplier of the depth-averaged light response"},
    {"phyto_eff", "1", fraction(), "fraction of gross production less respiration that becomes phytoplankton carbon"},
    {"c_per_chl", "µg C/µg chl", above(0), "phytoplankton carbon per unit of chlorophyll"},
    {"growth_temp", "1/°C", at_least(0), "phytoplankton growth per degree"},
    {"phyto_resp", "1/(d °C)", at_least(0), "phytoplankton respiration per degree"},
    {"phyto_mort", "1/d", at_least(0), "phytoplankton mortality rate"},
    {"chl_init", "µg/l", at_least(0), "initial chlorophyll"},
    {"chl_inflow", "µg/l", at_least(0), "chlorophyll of the inflowing water"},
    {"chl_unit", "", any(), "word appended to the Chlo title"},
    {"graze_max", "1/d", at_least(0), "maximum grazing rate of zooplankton"},
    {"graze_half", "µg C/l", above(0), "half-saturation phytoplankton carbon of grazing"},
    {"zoo_assim", "1", fraction(), "fraction of grazed carbon assimilated"},
    {"zoo_eff", "1", fraction(), "fraction of assimilation less respiration that becomes zooplankton carbon"},
    {"c_per_zoo", "µg C/ind", above(0), "carbon per zooplankton animal"},
    {"graze_temp", "1/°C", at_least(0), "grazing per degree"},
    {"zoo_resp", "1/(d °C)", at_least(0), "zooplankton respiration per degree"},
    {"zoo_mort", "1/d", at_least(0), "zooplankton mortality rate"},
    {"zoo_init", "ind/l", at_least(0), "initial zooplankton density"},
    {"zoo_inflow", "ind/l", at_least(0), "zooplankton density of the inflowing water"},
    {"zoo_unit", "", any(), "word appended to the Zoop title"},
    {"pred_max", "1/d", at_least(0), "maximum predation rate of fish"},
    {"pred_half", "µg C/l", above(0), "half-saturation zooplankton carbon of predation"},
    {"fish_assim", "1", fraction(), "fraction of eaten carbon assimilated"},
    {"fish_eff", "1", fraction(), "fraction of assimilation less respiration that becomes fish carbon"},
    {"c_per_fish", "µg C/g", above(0), "carbon per unit of fish"},
    {"pred_temp", "1/°C", at_least(0), "predation per degree"},
    {"fish_resp", "1/(d °C)", at_least(0), "fish respiration per degree"},
    {"fish_mort", "1/d", at_least(0), "fish mortality rate"},
    {"fish_init", "g/m³", at_least(0), "initial fish density"},
    {"fish_unit", "", any(), "word appended to the Fish title"},
};

// The model's own table of entries with what a person reads added.
std::span<const InputSpec> input_table() {
  // Built on the first call and kept for the life of the program. The static matters: the function
  // returns a span, which owns nothing, and an InputEntry refers to its InputSpec by plain
  // pointer, so a vector local to each call would leave both dangling. It is const because adding
  // a row later could move the rows and break those pointers in the same way. Each line above
  // supplies only unit, range and description; the other properties come from
  // river::input_entries.
  static const std::vector<InputSpec> specs = joined_specs(river::input_entries, lines);
  // The vector converts to a span over its own rows, so callers share this one table and copy
  // nothing.
  return specs;
}


// Rows that both result files have in common, written once so that their names and descriptions
// cannot drift apart. It is a macro because the rows must land inside the braces of the array
// below; a nested array could not be spliced in there. The argument becomes the first field of
// each row: RUN_SET_RESULTS("river_dex.txt") begins with {"river_dex.txt", "runs", ...}. The last
// row has no trailing comma, so the place of use must add one. In tidy rows these numbers carry
// row 0, which keeps them apart from the printed data rows.
#define RUN_SET_RESULTS(file)                                                                                   \
  {file, "runs", "Number_of_runs", "", "number of runs of the run set (header)"},                               \
      {file, "columns", "Number_of_states", "", "number of columns after the time (header)"},                  \
      {file, "rows_per_run", "Number_of_data", "", "printed rows per run (header)"},                            \
      {file, "parameter_value", "Simulation run number=k:   name=value", "",                                    \
       "value of the varied parameter in the run (run header)"}

// A title such as "Nitrog + nutrient_unit" is a pattern for the docs: the fixed word, then the
// text of the input entry of that name. With nutrient_unit set to "(mg/l)" the file prints
// "Nitrog(mg/l)". The unit given here is therefore the usual one, and the file's own word takes
// precedence. In the river_dex.txt rows COLUMN stands for a column name of river_out.txt, so
// nitrogen with COLUMN_max gives "nitrogen_max", and "unit of the column" is wording for the
// reader, not a unit to print.
const ResultSpec results[] = {
    RUN_SET_RESULTS("river_out.txt"),
    {"river_out.txt", "time", "Time + time_unit", "d", "time of the row"},
    {"river_out.txt", "nitrogen", "Nitrog + nutrient_unit", "mg/l", "dissolved nitrogen"},
    {"river_out.txt", "phosphorus", "Phosph + nutrient_unit", "mg/l", "dissolved phosphorus"},
    {"river_out.txt", "chlorophyll", "Chlo + chl_unit", "µg/l", "chlorophyll"},
    {"river_out.txt", "zooplankton", "Zoop + zoo_unit", "ind/l", "zooplankton density"},
    {"river_out.txt", "fish", "Fish + fish_unit", "g/m³", "fish density"},
    {"river_out.txt", "phyto_carbon", "Phyto_C + carbon_unit", "µg C/l", "carbon of the phytoplankton"},
    {"river_out.txt", "zoo_carbon", "Zoop_C + carbon_unit", "µg C/l", "carbon of the zooplankton"},
    {"river_out.txt", "fish_carbon", "Fish_C + carbon_unit", "µg C/l", "carbon of the fish"},
    {"river_out.txt", "temperature", "Temp + temp_unit", "°C", "water temperature"},
    {"river_out.txt", "radiation", "Rad + rad_unit", "W/m²", "surface radiation"},
    {"river_out.txt", "flow", "Flow + flow_unit", "m³/s", "discharge"},
    RUN_SET_RESULTS("river_dex.txt"),
    {"river_dex.txt", "COLUMN_max", "max", "unit of the column", "largest value of the column in the run"},
    {"river_dex.txt", "COLUMN_min", "min", "unit of the column", "smallest value of the column in the run"},
    {"river_dex.txt", "COLUMN_avg", "avg", "unit of the column", "time-weighted average of the column"},
    {"river_dex.txt", "COLUMN_rms", "rms", "unit of the column",
     "root mean square deviation of the column from its running average"},
    {"river_dex.txt", "COLUMN_end", "end", "unit of the column", "value of the column at the end of the run"},
};

#undef RUN_SET_RESULTS

// Locates the river entries by position: the file is a run of label/value pairs, and
// river::file_order says which entry each pair holds. The order of the lines table plays no part
// in this walk. The outcome is left in layout, which the caller owns; nothing is returned.
void lay_out(const InputFiles& files, Layout& layout) {
  // One reader serves the whole walk, because the calls below pass no position: it has to remember
  // which pair comes next.
  TokenFile file(files, input_file, input_table(), layout);
  // Exactly one call per item, in file order. Skipping or adding one would shift each later name
  // onto its neighbour's value.
  for (const river::FileEntry& item : river::file_order) {
    if (item.family.empty()) {
      // A pair without a registry name must still be stepped over. If it is the fifth pair and
      // were left out, the sixth entry would be given the fifth value.
      file.ignored_pair();
    } else {
      // Index 0 marks an entry that does not repeat, so volume keeps its bare name, while n_pulse
      // with index 2 becomes "n_pulse[2]". The family goes along without the index because
      // repeated entries share one line of the input table.
      file.pair(item.family, item.index == 0 ? std::string(item.family) : indexed(item.family, {item.index}));
    }
  }
}

}  // namespace

// The only name here visible outside the file; everything else is reached through the tables it
// returns.
const ModelTables& river_tables() {
  // Evaluating input_table() here completes the specs vector before tables exists. Statics are
  // destroyed in reverse order, so the rows outlive the tables that refer to them. lay_out is
  // handed over as a function and not called, so no input file is needed at this point. Inside
  // this namespace the name means the two-argument function above, which hides the registry's
  // public lay_out. The river model supplies nothing for the last member.
  static const ModelTables tables{input_table(), results, lay_out, nullptr};
  return tables;
}

}  // namespace tarvo::app::registry::detail
