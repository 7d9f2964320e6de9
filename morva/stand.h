// Internal pieces shared by the soil water balance, the demography, the plot
// grid and the reports: safe counts and conversions for values a host may
// leave anywhere in the blocks, and the throwing forms of the year's end that
// the driver calls (the exported functions guard them).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "morva/blocks.h"

namespace tarvo::morva {

// Integer part (truncation toward zero) of x, saturated to the 32-bit range; a
// value that is not a number gives 0.
inline std::int32_t integer_part(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);
}

// Adds one to a year counter without overflowing it.
inline void count_one_more(std::int32_t& counter) {
  if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

// Species, rows, columns and trees the loops may visit: the block's count,
// kept within the array sizes.
inline int species_count() { return std::clamp<std::int32_t>(run_.nspec, 0, max_species); }
inline int grid_rows() { return std::clamp<std::int32_t>(run_.nrow, 0, max_rows); }
inline int grid_cols() { return std::clamp<std::int32_t>(run_.ncol, 0, max_cols); }
inline int trees_on(int i, int j) { return std::clamp<std::int32_t>(ntree(i, j), 0, max_trees); }

// Layers of the plot's soil type; 0 for a soil type outside the table.
inline int soil_layers(int soil_type) {
  if (soil_type < 1 || soil_type > max_soils) return 0;
  return std::clamp<std::int32_t>(site_.nlay[soil_type - 1], 0, max_layers);
}

// True for a species number that indexes the species arrays.
inline bool known_species(std::int32_t s) { return s >= 1 && s <= max_species; }

// True in the years a report of the given interval is due. An interval of 0
// reports only the initial state of year 0.
inline bool report_due(std::int32_t year, std::int32_t interval) {
  if (interval == 0) return year == 0;
  return static_cast<std::int64_t>(year) % interval == 0;
}

// Drought response of drought class k to the fraction x of the growing season
// that the roots spend dry.
float drought_response(std::int32_t drought_class, float dry_fraction);

// Leaf-area index of a plot: the sum over its light layers.
float plot_lai(int i, int j);

// Leaf area along one diffuse-light path (see dla_).
float diffuse_path_leaf_area(int i, int j, int level, int band, int direction);

// The end of a year: light among plots in light mode 1, then the stand report
// and the tracer line when they are due. Raises OutputError when a result
// file cannot be written.
void finish_year();

// The stand report of this year, assembled from the blocks and written.
void print_stand_report();

// The figures of one stand report, per species in species order.
struct StandFigures {
  float area_ha = 0;                        // area of all plots, ha
  float count[max_species] = {};            // trees of each species
  float classes[max_species][10] = {};      // trees of each species by 10-cm diameter class
  float all_classes[10] = {};               // trees of all species by class
  float relative_density[max_species] = {}; // percent of all trees
  float basal_area[max_species] = {};       // m2 over all plots
  float relative_basal_area[max_species] = {};  // percent of all basal area
  float importance[max_species] = {};       // mean of the two relative figures
  float frequency[max_species] = {};        // share of plots holding the species
  float density = 0;                        // trees per ha
  float density10 = 0;                      // trees of 10 cm and more per ha
  float basal_area_ha = 0;                  // m2 per ha
  float mean_dbh = 0;                       // cm
  float sd_dbh = 0;                         // cm
  float biomass = 0;                        // Mg per ha
  float lai = 0;                            // leaf-area index
  float canopy_height = 0;                  // m
};

// Writes one stand report to m_print_out.txt (a new file in year 0 and
// before, appended afterwards). `labels` holds the species codes, each ended
// by a comma. Raises OutputError when the file cannot be written.
void write_stand_report(int nspec, std::string_view labels, std::int32_t year, const StandFigures& f);

// The figures of one tracer line.
struct TracerFigures {
  float density = 0;        // trees per ha
  float mean_biomass = 0;   // Mg per ha
  float sd_biomass = 0;     // among plots, Mg per ha
  float basal_area = 0;     // m2 per ha, all species
  float lai = 0;            // leaf-area index
  float canopy_height = 0;  // m
  float species_basal_area[max_species] = {};  // m2 per ha
};

// Appends one tracer line to m_tracer_out.txt (a new file in year 0 and
// before). Raises OutputError when the file cannot be written.
void write_tracer_line(int nspec, std::int32_t year, const TracerFigures& f);

}  // namespace tarvo::morva
