// The gap model's demography of one plot: mortality by age and by repeated
// poor growth, diameter growth under light, nitrogen, drought and degree-day
// limits, and recruitment from sprouts and from a seedling queue that delays
// establishment by shade tolerance. Mortality draws from the mortality
// stream, recruitment from the recruitment stream (morva/random.h).
#pragma once

#include <cstdint>

namespace tarvo::morva {

// Each function below takes a plot (i, j) that lies in the grid.

// Kills the trees of the plot that die this year, counting the dead that may
// sprout in spp_.ndead, and closes the gaps in its tree list.
void kill_trees(int i, int j);

// Grows every tree of the plot by its diameter increment of the year.
void grow_trees(int i, int j);

// Adds the plot's recruits of the year: sprouts of the dead and seedlings at
// the end of their delay in the queue, in the plot's free places.
void recruit(int i, int j);

// One draw of the mortality stream each: death by age for a species of
// maximum age `agemx` (years), and death after `poor_years` years of poor growth.
bool dies_of_age(float agemx, std::int32_t& seed);
bool dies_of_poor_growth(std::int32_t poor_years, std::int32_t& seed);

}  // namespace tarvo::morva
