// The gap model's exported data blocks, its limits, 1-based accessors in the
// model's own index order, and the few internal pieces its files share: the
// random-stream machinery and the seedling queue.
#pragma once

#include <cstddef>
#include <cstdint>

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
inline constexpr int leaf_layers = 85;    // 1-m light layers
inline constexpr int light_levels = 86;   // light at the bottom of each layer, and above the top
inline constexpr int months = 12;
inline constexpr int nitrogen_classes = 3;
inline constexpr int shade_classes = 5;
inline constexpr int leaf_forms = 9;      // groups 1 to 9 have tables; group 0 its own equation
inline constexpr int queue_length = 7;    // seedling queue positions (longest delay is 6)

// Threshold of degree-days and of the growing season, deg C.
inline constexpr double season_threshold = 5.56;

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

// ---------------------------------------------------------------------------
// Random streams. One uniform algorithm (two combined multiplicative
// congruential generators with a 32-entry shuffle table) serves three
// independent streams; the seed lives in run_, the rest of each stream's state
// is private to the file that owns the stream.
struct UniformStream {
  std::int32_t second_state = 123456789;
  std::int32_t table[32] = {};
  std::int32_t last_output = 0;
};

// Next uniform in (0, 1) of `stream`; a seed <= 0 restarts the stream first.
float uniform_deviate(UniformStream& stream, std::int32_t& seed);

// A normal generator keeps the second deviate of each polar pair for the next
// call; the pending deviate lives as long as the process.
struct NormalGenerator {
  bool pending = false;
  float deviate = 0;
};

// Standard normal deviate (polar method) drawing its uniforms from `uniform`.
float normal_deviate(NormalGenerator& generator, float (*uniform)(std::int32_t*), std::int32_t& seed);

// ---------------------------------------------------------------------------
// Seedling queue of recruitment: element (a, s, i, j) holds the seedlings of
// species s on plot (i, j) that entered the queue a - 1 years ago. It outlives
// a call of morva_ and is cleared in year 1.
struct SeedlingQueue {
  float seedq[max_cols][max_rows][max_species][queue_length];
  float& at(int a, int s, int i, int j) { return seedq[j - 1][i - 1][s - 1][a - 1]; }
};
extern SeedlingQueue seedling_queue;

}  // namespace tarvo::morva
