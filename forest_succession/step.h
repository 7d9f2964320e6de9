// The stand of the forest succession model: one mean tree and a number of
// stems per species, and the stand vectors the result files show.
#pragma once

#include "forest_succession/params.h"

namespace tarvo::forsucc {

struct Stand {
  int species = 0;
  float dbh[max_species] = {};           // diameter at breast height of the mean tree, cm
  float age[max_species] = {};           // age of the mean tree, time units
  float stems[max_species] = {};         // number of stems
  float height[max_species] = {};        // height of the mean tree, cm
  float slope[max_species] = {};         // height curve coefficient b2, cm per cm
  float curvature[max_species] = {};     // height curve coefficient b3, cm per cm squared
  float size_product[max_species] = {};  // maximum diameter times maximum height, cm squared
  // State vector: basal areas of the species, then their stem numbers.
  float state[2 * max_species] = {};
  // Shares of the basal areas in their total, then of the stem numbers in theirs.
  float share[2 * max_species] = {};
  float ba_total = 0;
  float stems_total = 0;
  float regen_counter = 0;  // number of the next regeneration event
};

// Builds the stand of a new run from the parameters.
void initialise_run(Stand& stand, const Parameters& p);

// One step of length dt starting at time t: growth, ageing, mortality and
// regeneration; afterwards the stand vectors are current.
void step(Stand& stand, const Parameters& p, float t, float dt);

}  // namespace tarvo::forsucc
