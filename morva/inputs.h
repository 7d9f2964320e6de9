// The entries of the gap model's input files, one line per family in file
// order: its name, file and kind, and the limits outside which the reader
// refuses it. The reader holds its values to these limits; the command's
// registry takes names, kinds and limits from here and adds only units,
// descriptions and the ranges that make sense.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/input_entries.h"
#include "morva/blocks.h"
#include "morva/params.h"

namespace tarvo::morva {

inline constexpr EntryDescription input_entries[] = {
    {"title", control_file_name, ValueKind::text, no_limits()},
    {"light_mode", control_file_name, ValueKind::integer, no_limits()},
    {"plot_rows", control_file_name, ValueKind::integer, limits_between(1, max_rows), 0, true},
    {"plot_columns", control_file_name, ValueKind::integer, limits_between(1, max_cols), 0, true},
    {"years", control_file_name, ValueKind::integer, no_limits()},
    {"report_interval", control_file_name, ValueKind::integer, no_limits()},
    {"tracer_interval", control_file_name, ValueKind::integer, no_limits()},
    {"site_name", site_file_name, ValueKind::text, no_limits()},
    {"unused_1", site_file_name, ValueKind::real, no_limits()},
    {"unused_2", site_file_name, ValueKind::real, no_limits()},
    {"elevation", site_file_name, ValueKind::real, no_limits()},
    {"beam_angle", site_file_name, ValueKind::real, no_limits()},
    {"beam_weight", site_file_name, ValueKind::real, no_limits()},
    {"diffuse_weight", site_file_name, ValueKind::real, no_limits()},
    {"light_extinction", site_file_name, ValueKind::real, no_limits()},
    {"plot_size", site_file_name, ValueKind::real, limits_nonzero()},
    {"shading_height", site_file_name, ValueKind::real, no_limits()},
    {"n_soil_types", site_file_name, ValueKind::integer, limits_between(0, max_soils), 0, true},
    {"extra_water", site_file_name, ValueKind::real, no_limits()},
    {"soil_layers[soil]", site_file_name, ValueKind::integer, limits_between(0, max_layers), 0, true},
    {"soil_nitrogen[soil]", site_file_name, ValueKind::real, no_limits()},
    {"soil_name[soil]", site_file_name, ValueKind::text, no_limits()},
    {"layer_thickness[soil,layer]", site_file_name, ValueKind::real, no_limits()},
    {"field_capacity[soil,layer]", site_file_name, ValueKind::real, no_limits()},
    {"wilting_point[soil,layer]", site_file_name, ValueKind::real, no_limits()},
    {"temp_mean[month]", site_file_name, ValueKind::real, no_limits()},
    {"temp_sd[month]", site_file_name, ValueKind::real, no_limits()},
    {"precip_mean[month]", site_file_name, ValueKind::real, no_limits()},
    {"precip_sd[month]", site_file_name, ValueKind::real, no_limits()},
    {"radiation[month]", site_file_name, ValueKind::real, no_limits()},
    {"warm_month_min", site_file_name, ValueKind::real, no_limits()},
    {"warm_month_max", site_file_name, ValueKind::real, no_limits()},
    {"soil_type[row,column]", site_file_name, ValueKind::integer, limits_between(1, max_soils)},
    {"n_species", species_file_name, ValueKind::integer, limits_between(0, max_species), 0, true},
    {"species_code[species]", species_file_name, ValueKind::text, no_limits()},
    {"name_1[species]", species_file_name, ValueKind::text, no_limits()},
    {"name_2[species]", species_file_name, ValueKind::text, no_limits()},
    {"max_age[species]", species_file_name, ValueKind::real, no_limits()},
    {"dbh_max[species]", species_file_name, ValueKind::real, no_limits()},
    {"height_asymptote[species]", species_file_name, ValueKind::real, no_limits()},
    {"height_rate[species]", species_file_name, ValueKind::real, no_limits()},
    {"height_shape[species]", species_file_name, ValueKind::real, no_limits()},
    {"growth_rate[species]", species_file_name, ValueKind::real, no_limits()},
    {"leaf_form[species]", species_file_name, ValueKind::integer, limits_between(0, leaf_forms)},
    {"degree_days_min[species]", species_file_name, ValueKind::real, no_limits()},
    {"degree_days_max[species]", species_file_name, ValueKind::real, no_limits()},
    {"shade_class[species]", species_file_name, ValueKind::integer, limits_between(1, shade_classes)},
    {"drought_class[species]", species_file_name, ValueKind::integer, no_limits()},
    {"nitrogen_class[species]", species_file_name, ValueKind::integer, limits_between(0, nitrogen_classes)},
    {"seedling_weight[species]", species_file_name, ValueKind::real, no_limits()},
    {"sprouts[species]", species_file_name, ValueKind::integer, no_limits()},
    {"sprout_dbh_max[species]", species_file_name, ValueKind::real, no_limits()},
};

// A species takes two records: its code and two names, then its parameters.
// The second record's layout, field by field in file order: the entry it
// is (its name in the table above), the member of spp_ it fills, its
// descriptor, its width, and the blank columns before it.
struct SpeciesField {
  const char* entry;
  const char* name;  // the member's name
  float (tarvo_morva_spp::*real)[max_species];
  std::int32_t (tarvo_morva_spp::*integer)[max_species];
  const char* descriptor;
  int width;
  int blanks_before;
};
inline constexpr SpeciesField species_parameters[] = {
    {"max_age", "agemx", &tarvo_morva_spp::agemx, nullptr, "f5.0", 5, 0},
    {"dbh_max", "dbhmx", &tarvo_morva_spp::dbhmx, nullptr, "f4.0", 4, 0},
    {"height_asymptote", "hb1", &tarvo_morva_spp::hb1, nullptr, "f7.3", 7, 0},
    {"height_rate", "hb2", &tarvo_morva_spp::hb2, nullptr, "f8.4", 8, 0},
    {"height_shape", "hb3", &tarvo_morva_spp::hb3, nullptr, "f7.4", 7, 0},
    {"growth_rate", "grate", &tarvo_morva_spp::grate, nullptr, "f5.0", 5, 0},
    {"leaf_form", "iform", nullptr, &tarvo_morva_spp::iform, "i3", 3, 0},
    {"degree_days_min", "ddmin", &tarvo_morva_spp::ddmin, nullptr, "f5.0", 5, 1},
    {"degree_days_max", "ddmax", &tarvo_morva_spp::ddmax, nullptr, "f5.0", 5, 0},
    {"shade_class", "ilite", nullptr, &tarvo_morva_spp::ilite, "i2", 2, 1},
    {"drought_class", "idrt", nullptr, &tarvo_morva_spp::idrt, "i2", 2, 0},
    {"nitrogen_class", "initr", nullptr, &tarvo_morva_spp::initr, "i2", 2, 0},
    {"seedling_weight", "regw", &tarvo_morva_spp::regw, nullptr, "f3.0", 3, 0},
    {"sprouts", "nsprt", nullptr, &tarvo_morva_spp::nsprt, "i2", 2, 0},
    {"sprout_dbh_max", "sprtmx", &tarvo_morva_spp::sprtmx, nullptr, "f4.0", 4, 0},
};

// Every field of the species record is an entry of the table.
constexpr bool species_fields_are_entries() {
  for (const SpeciesField& field : species_parameters)
    if (!has_entry(input_entries, field.entry)) return false;
  return true;
}
static_assert(species_fields_are_entries());

// Implied decimals of a field's descriptor: the d of Fw.d, 0 for an integer.
constexpr int implied_decimals(std::string_view descriptor) {
  const std::size_t point = descriptor.find('.');
  return point == std::string_view::npos ? 0 : descriptor[point + 1] - '0';
}

}  // namespace tarvo::morva
