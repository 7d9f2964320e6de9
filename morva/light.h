// The gap model's light and stand bookkeeping, plot by plot and across the
// grid: crowns placed in the light left by last year's leaves, the monthly
// leaf-area index, woody biomass, basal area, the light profile and the
// nitrogen responses of one plot (books.cpp); light with shading among
// neighbouring plots and the end of a year over the whole grid (grid.cpp).
#pragma once

namespace tarvo::morva {

// Bookkeeping of plot (i, j), which must lie in the grid: its leaf layers
// (plots_.fla, m2 per m2), monthly leaf-area index, woody biomass (kg), basal
// area per species (m2), light profile, top layer, and the nitrogen responses
// (site_.fnit).
// With `grid_light_follows` (the year's end will shade every plot among its
// neighbours, light mode 1) the light at levels 1 to the top is left for it to
// write: nothing reads it before then.
void keep_books(int i, int j, bool grid_light_follows = false);

// Leaf-area index of a plot: the sum over its light layers.
float plot_lai(int i, int j);

// Leaf area along one diffuse-light path (see dla_): from `level` of plot
// (i, j) climbing `band` layers per plot in `direction` (0 straight up, 1 to
// 4 towards the four neighbours); 0 for a plot outside the grid.
float diffuse_path_leaf_area(int i, int j, int level, int band, int direction);

// The end of a year: light among plots in light mode 1, then the stand report
// and the tracer line when they are due. Raises OutputError when a result
// file cannot be written.
void finish_year();

}  // namespace tarvo::morva
