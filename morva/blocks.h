// The gap model's exported data blocks: its limits, the layout pins, 1-based
// accessors in the model's own index order, and the counts and conversions
// that keep whatever a host leaves in the blocks inside the arrays.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "tarvo/morva.h"

namespace tarvo::morva {

// Limits of the data model; the array sizes of the blocks and the input checks
// both use them.
inline constexpr int max_rows = 10;
inline constexpr int max_cols = 10;
inline constexpr int max_species = 20;
inline constexpr int max_soils = 9;
inline constexpr int max_layers = 10;     // layers of one soil type
inline constexpr int max_trees = 200;     // tree slots of one plot
// A plot holds one tree per square metre of its area (run_.maxtr is the whole
// part of the area), so its area may not exceed the tree slots, m2.
inline constexpr double largest_plot_area = max_trees;
inline constexpr int leaf_layers = 85;    // 1-m light layers
inline constexpr int light_levels = 86;   // light at the bottom of each layer, and above the top
inline constexpr int months = 12;
inline constexpr int nitrogen_classes = 3;
inline constexpr int shade_classes = 5;
inline constexpr int leaf_forms = 9;      // groups 1 to 9 have tables; group 0 its own equation
inline constexpr int queue_length = 7;    // seedling queue positions (longest delay is 6)

// Storage layout is part of the interface: pin it.
static_assert(sizeof(tarvo_morva_run) == 14 * 4);
static_assert(offsetof(tarvo_morva_run, iyear) == 5 * 4);
static_assert(offsetof(tarvo_morva_run, iseed1) == 11 * 4);
static_assert(offsetof(tarvo_morva_run, iseed3) == 13 * 4);

static_assert(offsetof(tarvo_morva_site, seaslen) == 11 * 4);
static_assert(offsetof(tarvo_morva_site, tmean) == 12 * 4);
static_assert(offsetof(tarvo_morva_site, pshape) == (12 + 5 * 12) * 4);
static_assert(offsetof(tarvo_morva_site, rad) == (12 + 6 * 12) * 4);
static_assert(offsetof(tarvo_morva_site, fnit) == (12 + 10 * 12) * 4);
static_assert(offsetof(tarvo_morva_site, nlay) == (12 + 10 * 12 + 3) * 4);
static_assert(offsetof(tarvo_morva_site, avn) == (12 + 10 * 12 + 3 + 9) * 4);
static_assert(offsetof(tarvo_morva_site, thick) == (12 + 10 * 12 + 3 + 18) * 4);
static_assert(offsetof(tarvo_morva_site, rootf20) == (12 + 10 * 12 + 3 + 18 + 5 * 90) * 4);
static_assert(sizeof(tarvo_morva_site) == (12 + 10 * 12 + 3 + 18 + 6 * 90) * 4);

static_assert(offsetof(tarvo_morva_plots, isoil) == 100 * 4);
static_assert(offsetof(tarvo_morva_plots, bioms) == 300 * 4);
static_assert(offsetof(tarvo_morva_plots, basp) == 400 * 4);
static_assert(offsetof(tarvo_morva_plots, sw) == (400 + 2000) * 4);
static_assert(offsetof(tarvo_morva_plots, flai) == (400 + 2000 + 1000) * 4);
static_assert(offsetof(tarvo_morva_plots, fla) == (400 + 2000 + 1000 + 1200) * 4);
static_assert(offsetof(tarvo_morva_plots, al) == (400 + 2000 + 1000 + 1200 + 8500) * 4);
static_assert(sizeof(tarvo_morva_plots) == (400 + 2000 + 1000 + 1200 + 8500 + 8600) * 4);

static_assert(offsetof(tarvo_morva_trees, dbh) == 20000 * 4);
static_assert(offsetof(tarvo_morva_trees, nogro) == 60000 * 4);
static_assert(sizeof(tarvo_morva_trees) == 80000 * 4);

static_assert(offsetof(tarvo_morva_spp, agemx) == 80);
static_assert(offsetof(tarvo_morva_spp, iform) == 80 + 6 * 80);
static_assert(offsetof(tarvo_morva_spp, regw) == 80 + 13 * 80);
static_assert(offsetof(tarvo_morva_spp, fdrt) == 80 + 16 * 80);
static_assert(offsetof(tarvo_morva_spp, ndead) == 80 + 16 * 80 + 160);
static_assert(sizeof(tarvo_morva_spp) == 80 + 16 * 80 + 320);

// True when (i, j) names a plot of the grid. Exported step functions that are
// handed a plot outside it do nothing.
inline bool plot_in_grid(std::int32_t i, std::int32_t j) {
  return i >= 1 && i <= run_.nrow && i <= max_rows && j >= 1 && j <= run_.ncol && j <= max_cols;
}

// 1-based accessors in the model's index order (first index fastest). The
// caller keeps the indices inside the limits.
inline std::int32_t& ntree(int i, int j) { return plots_.ntree[j - 1][i - 1]; }
inline std::int32_t& isoil(int i, int j) { return plots_.isoil[j - 1][i - 1]; }
inline std::int32_t& itop(int i, int j) { return plots_.itop[j - 1][i - 1]; }
inline float& bioms(int i, int j) { return plots_.bioms[j - 1][i - 1]; }
inline float& basp(int s, int i, int j) { return plots_.basp[j - 1][i - 1][s - 1]; }
inline float& sw(int l, int i, int j) { return plots_.sw[j - 1][i - 1][l - 1]; }
inline float& flai(int m, int i, int j) { return plots_.flai[j - 1][i - 1][m - 1]; }
inline float& fla(int h, int i, int j) { return plots_.fla[j - 1][i - 1][h - 1]; }
inline float& al(int h, int i, int j) { return plots_.al[j - 1][i - 1][h - 1]; }

inline std::int32_t& ispec(int k, int i, int j) { return trees_.ispec[j - 1][i - 1][k - 1]; }
inline float& dbh(int k, int i, int j) { return trees_.dbh[j - 1][i - 1][k - 1]; }
inline std::int32_t& icb(int k, int i, int j) { return trees_.icb[j - 1][i - 1][k - 1]; }
inline std::int32_t& nogro(int k, int i, int j) { return trees_.nogro[j - 1][i - 1][k - 1]; }

inline float& thick(int l, int k) { return site_.thick[k - 1][l - 1]; }
inline float& fc(int l, int k) { return site_.fc[k - 1][l - 1]; }
inline float& wp(int l, int k) { return site_.wp[k - 1][l - 1]; }
inline float& fc75(int l, int k) { return site_.fc75[k - 1][l - 1]; }
inline float& rootf(int l, int k) { return site_.rootf[k - 1][l - 1]; }
inline float& rootf20(int l, int k) { return site_.rootf20[k - 1][l - 1]; }

inline float& fdrt(int e, int s) { return spp_.fdrt[s - 1][e - 1]; }
inline std::int32_t& ndead(int e, int s) { return spp_.ndead[s - 1][e - 1]; }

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

}  // namespace tarvo::morva
