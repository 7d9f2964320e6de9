// The gap model's soil water balance: twelve months of sixteen sub-steps
// through a plot's layered soil, the days of the growing season each layer
// spends at or below its wilting point, and the species' drought responses.
#pragma once

#include <cstdint>

namespace tarvo::morva {

// The year's water balance of plot (i, j), which must lie in the grid:
// updates its soil water (plots_.sw, cm) and every species' drought responses
// (spp_.fdrt).
void soil_water_balance(int i, int j);

// Drought response of drought class k to the fraction x of the growing season
// that the roots spend dry: sqrt((k/10 - min(k/10, x)) / (k/10)); class 0
// tolerates no dry day.
float drought_response(std::int32_t drought_class, float dry_fraction);

}  // namespace tarvo::morva
