// The gap model's two result files: the stand report ("m_print_out.txt") and
// the tracer ("m_tracer_out.txt"). Each report or line opens its file, writes
// and closes it again; year 0 and before start them afresh.
#pragma once

#include <cstdint>
#include <string_view>

#include "morva/blocks.h"

namespace tarvo::morva {

// True in the years a report of the given interval is due. An interval of 0
// reports only the initial state of year 0.
inline bool report_due(std::int32_t year, std::int32_t interval) {
  if (interval == 0) return year == 0;
  return static_cast<std::int64_t>(year) % interval == 0;
}

// The stand report of this year, assembled from the blocks and written.
// Raises OutputError when the file cannot be written.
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
