// Forest gap model: m_control_inp.txt, m_site_inp.txt, m_species_inp.txt,
// m_print_out.txt, m_tracer_out.txt.
#include <cmath>

#include "app/registry/tables.h"
#include "morva/inputs.h"
#include "morva/blocks.h"

namespace tarvo::app::registry::detail {

namespace {

using enum Kind;

constexpr const char* control_file = "m_control_inp.txt";
constexpr const char* site_file = "m_site_inp.txt";
constexpr const char* species_file = "m_species_inp.txt";
// Taken from the model itself, so the monthly loop below runs over as many fields as the model has
// months.
constexpr int months = morva::months;

// The indices in a name stand in the order in which lay_out_site passes them: soil before layer,
// row before column. The range given here is tested both when a file is checked and when a new
// value is assigned. height_rate accepts any number at that point; its sign is judged separately
// in cross_check.
const UserLine lines[] = {
    {"title", "", any(), "title of the run; read and not used"},
    {"light_mode", "", any(),
     "1: shading among neighbouring plots; 0: independent enlarged plots; other: independent plots"},
    {"plot_rows", "", any(), "rows of the plot grid"},
    {"plot_columns", "", any(), "columns of the plot grid"},
    {"years", "", at_least(0), "years to simulate"},
    {"report_interval", "yr", at_least(1), "years between two stand reports"},
    {"tracer_interval", "yr", at_least(1), "years between two tracer lines"},
    {"site_name", "", any(), "name of the site; read and not used"},
    {"unused_1", "", any(), "read and not used (latitude in the bundled example)"},
    {"unused_2", "", any(), "read and not used (longitude in the bundled example)"},
    {"elevation", "m", any(), "elevation of the site, for the evaporation coefficients"},
    {"beam_angle", "rad", above(0), "elevation angle of the direct beam"},
    {"beam_weight", "1", fraction(), "weight of the direct beam in the light"},
    {"diffuse_weight", "1", fraction(), "weight of diffuse light"},
    {"light_extinction", "1", at_least(0), "light extinction per unit of leaf-area index"},
    {"plot_size", "m²", between(1, morva::largest_plot_area), "area of one plot (one tree slot per square metre)"},
    {"shading_height", "m", at_least(0), "height that enlarges the plot in light mode 0"},
    {"n_soil_types", "", at_least(1), "number of soil types"},
    {"extra_water", "1", fraction(), "share of the precipitation the soil receives again"},
    {"soil_layers[soil]", "", at_least(1), "layers of the soil type"},
    {"soil_nitrogen[soil]", "1", at_least(0), "nitrogen availability of the soil type"},
    {"soil_name[soil]", "", any(), "name of the soil type; read and not used"},
    {"layer_thickness[soil,layer]", "cm", above(0), "thickness of the soil layer"},
    {"field_capacity[soil,layer]", "cm", at_least(0), "water the layer holds at field capacity"},
    {"wilting_point[soil,layer]", "cm", at_least(0), "water of the layer at the wilting point"},
    {"temp_mean[month]", "°C", any(), "mean temperature of the month"},
    {"temp_sd[month]", "°C", at_least(0), "standard deviation of the month's temperature"},
    {"precip_mean[month]", "cm", above(0), "mean precipitation of the month"},
    {"precip_sd[month]", "cm", above(0), "standard deviation of the month's precipitation"},
    {"radiation[month]", "ly/d", at_least(0), "mean daily solar radiation of the month"},
    {"warm_month_min", "°C", any(), "mean minimum temperature of the warmest month"},
    {"warm_month_max", "°C", any(), "mean maximum temperature of the warmest month"},
    {"soil_type[row,column]", "", any(), "soil type of the plot"},
    {"n_species", "", at_least(1), "number of species"},
    {"species_code[species]", "", any(), "four-character code, the species' label in the reports"},
    {"name_1[species]", "", any(), "first name of the species; read and not used"},
    {"name_2[species]", "", any(), "second name of the species; read and not used"},
    {"max_age[species]", "yr", above(0), "largest age"},
    {"dbh_max[species]", "cm", above(0), "largest diameter at breast height"},
    {"height_asymptote[species]", "m", above(0), "asymptote of the height equation"},
    {"height_rate[species]", "1/cm", any(),
     "rate coefficient of the height equation (negative: tarvo check warns about 0 or above)"},
    {"height_shape[species]", "1", any(), "shape exponent of the height equation"},
    {"growth_rate[species]", "1", at_least(0), "growth-rate constant of the diameter increment"},
    {"leaf_form[species]", "", any(), "leaf-form group 0 to 9 (6 to 9 keep some leaves in winter)"},
    {"degree_days_min[species]", "°C d", at_least(0), "fewest yearly degree-days"},
    {"degree_days_max[species]", "°C d", at_least(0), "most yearly degree-days"},
    {"shade_class[species]", "", any(), "shade tolerance, 1 least to 5 most tolerant"},
    {"drought_class[species]", "", between(0, 10),
     "drought tolerance: dry days tolerated, in tenths of the growing season"},
    {"nitrogen_class[species]", "", any(), "nitrogen class 1 to 3; 0: not limited"},
    {"seedling_weight[species]", "1", any(),
     "seedling input weight (0: never recruits; negative for the first species: equal weights)"},
    {"sprouts[species]", "", at_least(0), "sprouts per dead tree"},
    {"sprout_dbh_max[species]", "cm", at_least(0), "largest diameter that sprouts"},
};

// The model's own table of entries with what a person reads added.
std::span<const InputSpec> input_table() {
  // Built on the first call and kept to the end of the program, so spans into it do not go stale.
  static const std::vector<InputSpec> specs = joined_specs(morva::input_entries, lines);
  return specs;
}


constexpr const char* report = "m_print_out.txt";
constexpr const char* tracer = "m_tracer_out.txt";

// Some names, such as biomass, lai and year, occur under both files, so a result is identified by
// its file together with its name. The tracer file has no headings of its own to quote, hence the
// column numbers; the species columns come last there because their number varies.
const ResultSpec results[] = {
    {report, "year", "Simulation year: Y", "yr", "year of the stand report (the time column)"},
    {report, "trees_per_ha[species,class]", "Species Dbh Distribution", "1/ha",
     "trees of the species in the 10-cm diameter class (class 10: 90 cm and more)"},
    {report, "all_trees_per_ha[class]", "All", "1/ha", "trees of all species in the diameter class"},
    {report, "density[species]", "Dens.", "1/ha", "trees of the species"},
    {report, "relative_density[species]", "Rel.Dens.", "%", "share of the species in the trees"},
    {report, "basal_area[species]", "BA", "m²/ha", "basal area of the species"},
    {report, "relative_basal_area[species]", "Rel.BA", "%", "share of the species in the basal area"},
    {report, "importance_value[species]", "IV200", "%", "mean of relative density and relative basal area"},
    {report, "frequency[species]", "Freq.", "1", "share of the plots where the species grows"},
    {report, "density_total", "Density 1/ha: (total)", "1/ha", "trees of all species"},
    {report, "density_10cm", "and of stems>10cm", "1/ha", "trees of 10 cm diameter and more"},
    {report, "basal_area_total", "Basal Area (sq.m/ha)", "m²/ha", "basal area of the stand"},
    {report, "mean_dbh", "Mean Dbh (cm)", "cm", "mean diameter at breast height"},
    {report, "dbh_sd", "with s.d.", "cm", "standard deviation of the diameter"},
    {report, "biomass", "Woody biomass (Mg/ha)", "Mg/ha", "woody biomass"},
    {report, "lai", "Leaf-area index", "m²/m²", "leaf-area index"},
    {report, "canopy_height", "Average canopy height (m)", "m", "average height of the canopy top"},
    {tracer, "year", "column 1", "yr", "year of the line (the time column)"},
    {tracer, "density", "column 2", "1/ha", "stem density"},
    {tracer, "biomass", "column 3", "Mg/ha", "woody biomass"},
    {tracer, "biomass_sd", "column 4", "Mg/ha", "its standard deviation among the plots"},
    {tracer, "basal_area_total", "column 5", "m²/ha", "basal area of the stand"},
    {tracer, "lai", "column 6", "m²/m²", "leaf-area index"},
    {tracer, "canopy_height", "column 7", "m", "average height of the canopy top"},
    {tracer, "basal_area[species]", "columns 8 ..", "m²/ha", "basal area of the species"},
};

// The arguments after the two names are record, first column, width and, for reals, the implied
// decimals. The grid size is handed back through rows and columns because the soil map in the site
// file cannot be laid out without it. Either one stays empty if its field holds no usable count.
void lay_out_control(const InputFiles& files, Layout& layout, std::optional<int>& rows, std::optional<int>& columns) {
  FixedFile control(files, control_file, input_table(), layout);
  control.add("title", "title", 1, 1, 72);
  control.add("light_mode", "light_mode", 2, 1, 5);
  rows = control.count("plot_rows", "plot_rows", 3, 1, 5);
  columns = control.count("plot_columns", "plot_columns", 4, 1, 5);
  control.add("years", "years", 5, 1, 5);
  control.add("report_interval", "report_interval", 6, 1, 5);
  control.add("tracer_interval", "tracer_interval", 7, 1, 5);
}

// Records 1 to 6 have fixed places; from record 7 on each position depends on the counts read
// before it. With two soil types of 3 and 2 layers, soil 1 is on record 7 with layers on 8 to 10,
// soil 2 on 11 with layers on 12 and 13, the monthly lists take 14 to 18, the warmest month 19,
// and the soil map starts on 20.
void lay_out_site(const InputFiles& files, Layout& layout, std::optional<int> rows, std::optional<int> columns) {
  FixedFile site(files, site_file, input_table(), layout);
  site.add("site_name", "site_name", 1, 1, 24);
  // The three fields of this record lie side by side: columns 1-6, 7-12 and 13-19. The last
  // argument counts implied decimals, which apply to a field written without a point: with 1, the
  // digits 123 are read as 12.3.
  site.add("unused_1", "unused_1", 2, 1, 6, 1);
  site.add("unused_2", "unused_2", 2, 7, 6, 1);
  site.add("elevation", "elevation", 2, 13, 7, 1);
  site.add("beam_angle", "beam_angle", 3, 1, 6, 2);
  site.add("beam_weight", "beam_weight", 3, 7, 6, 2);
  site.add("diffuse_weight", "diffuse_weight", 3, 13, 6, 2);
  site.add("light_extinction", "light_extinction", 4, 1, 6, 3);
  site.add("plot_size", "plot_size", 5, 1, 4, 0);
  site.add("shading_height", "shading_height", 5, 5, 4, 0);
  const auto soils = site.count("n_soil_types", "n_soil_types", 6, 1, 5);
  // Added before the count is tested, so the rest of record 6 is laid out even when the number of
  // soil types is unusable.
  site.add("extra_water", "extra_water", 6, 6, 6, 2);
  // Without the number of soil types there is no telling where the monthly lists begin, so nothing
  // after this record is laid out.
  if (!soils) return;
  // From here on record is the next record not yet laid out; each block below has to leave it just
  // past its own last one.
  int record = 7;
  for (int k = 1; k <= *soils; ++k) {
    const auto layers = site.count("soil_layers", indexed("soil_layers", {k}), record, 1, 5);
    // A missing layer count hides the start of the next soil type and of everything behind it, so
    // the walk ends here rather than guess.
    if (!layers) return;
    site.add("soil_nitrogen", indexed("soil_nitrogen", {k}), record, 6, 6, 2);
    // The nitrogen field ends at column 11 and the name starts at 14; columns 12 and 13 belong to
    // no field.
    site.add("soil_name", indexed("soil_name", {k}), record, 14, 20);
    ++record;
    // The record advances together with the layer, so after the loop it already points at the next
    // soil type, or at the first monthly list after the last soil type. A soil type with no layers
    // would take just its own record.
    for (int l = 1; l <= *layers; ++l, ++record) {
      site.add("layer_thickness", indexed("layer_thickness", {k, l}), record, 1, 6, 2);
      site.add("field_capacity", indexed("field_capacity", {k, l}), record, 7, 6, 2);
      site.add("wilting_point", indexed("wilting_point", {k, l}), record, 13, 6, 2);
    }
  }
  // The lists differ only in their field width, so one loop can serve them all.
  struct Monthly {
    const char* family;
    int width;
  };
  // The order of this list is the order of the records in the file; swapping two elements would
  // swap their values without any error in the layout.
  for (const Monthly list : {Monthly{"temp_mean", 5}, Monthly{"temp_sd", 5}, Monthly{"precip_mean", 5},
                             Monthly{"precip_sd", 5}, Monthly{"radiation", 6}}) {
    // The fields follow each other without gaps. For month 3 a list of width 5 starts at (3 - 1) *
    // 5 + 1 = 11 and fills columns 11-15, while radiation with width 6 fills 13-18.
    for (int m = 1; m <= months; ++m)
      site.add(list.family, indexed(list.family, {m}), record, (m - 1) * list.width + 1, list.width, 1);
    ++record;
  }
  site.add("warm_month_min", "warm_month_min", record, 1, 6, 2);
  site.add("warm_month_max", "warm_month_max", record, 7, 6, 2);
  ++record;
  // The grid size comes from the control file. If either number is missing only the soil map is
  // left out; the entries above stay in the layout.
  if (!rows || !columns) return;
  // Each grid row is one record and each plot a single character: the plot in row 2, column 7 is
  // column 7 of the second map record. A soil type therefore has room for one digit.
  for (int i = 1; i <= *rows; ++i, ++record)
    for (int j = 1; j <= *columns; ++j) site.add("soil_type", indexed("soil_type", {i, j}), record, j, 1);
}

// After the count each species takes two records, names first and parameters second. Species s is
// on records 2s and 2s + 1, so species 3 is on 6 and 7.
void lay_out_species(const InputFiles& files, Layout& layout) {
  FixedFile species(files, species_file, input_table(), layout);
  const auto n = species.count("n_species", "n_species", 1, 1, 4);
  // The number of species decides how many pairs of records follow, so without it nothing more can
  // be placed.
  if (!n) return;
  int record = 2;
  for (int s = 1; s <= *n; ++s) {
    // The code fills columns 1-4 and the two names 7-30 and 31-54; columns 5 and 6 are skipped.
    species.add("species_code", indexed("species_code", {s}), record, 1, 4);
    species.add("name_1", indexed("name_1", {s}), record, 7, 24);
    species.add("name_2", indexed("name_2", {s}), record, 31, 24);
    ++record;
    int column = 1;
    // The fields of the second record come from the model's own list, so widths and order are not
    // repeated here. An entry in that list also needs a line in the table above under the same
    // name.
    for (const morva::SpeciesField& field : morva::species_parameters) {
      // Skipped blanks move the start of this field, the width below moves the start of the next.
      // A first field of width 5 after 2 blanks starts at column 3, and the following one is
      // counted from column 8.
      column += field.blanks_before;
      species.add(field.entry, indexed(field.entry, {s}), record, column, field.width,
                  morva::implied_decimals(field.descriptor));
      column += field.width;
    }
    ++record;
  }
}

void lay_out(const InputFiles& files, Layout& layout) {
  std::optional<int> rows, columns;
  // The control file has to come first because it fills rows and columns, which the site file
  // needs for its soil map. The species file depends on neither.
  lay_out_control(files, layout, rows, columns);
  lay_out_site(files, layout, rows, columns);
  lay_out_species(files, layout);
}

// The height equation, height_asymptote × (1 − exp(height_rate × dbh))^height_shape,
// needs a negative rate: with a rate of 0 the bracket is 0 for every
// diameter, so the height is 0 (or undefined for a negative shape) and the
// diameter increment divides by 0; above 0 the bracket is negative, which
// has no real power.
void cross_check(const Layout& layout, std::vector<Problem>& problems) {
  for (const InputEntry& entry : layout.entries) {
    // Names carry an index, such as height_rate[2], so the family is compared and the rate of each
    // species is looked at.
    if (family_of(entry.name) != "height_rate") continue;
    // An entry without a readable number is passed over here; text that is no number is the
    // business of value_fault in the registry.
    const auto rate = number_of(&entry);
    // The sign is tested in single precision. A rate as small as -1e-50 is negative as a double
    // but rounds to zero as a float, and so is not let through as negative.
    if (!rate || static_cast<float>(*rate) < 0.0f) continue;
    // The position and text of the entry go along, so the problem sorts and prints like those
    // found by value_fault. The closing true sets it apart from them: the table describes this
    // case as a warning.
    problems.push_back({entry.file, entry.record, entry.first_column, entry.name, entry.value,
                        *rate == 0 ? "is 0: the height equation's 1 - exp(height_rate x dbh) is then 0 for every "
                                     "diameter, which leaves no height to grow and a diameter increment divided by 0"
                                   : "is above 0: the height equation's 1 - exp(height_rate x dbh) is then negative, "
                                     "which has no real power (the height is undefined)",
                        true});
  }
}

}  // namespace

const ModelTables& morva_tables() {
  // Here cross_check is supplied, so check() runs it after the tests of the single values.
  static const ModelTables tables{input_table(), results, lay_out, cross_check};
  return tables;
}

}  // namespace tarvo::app::registry::detail
