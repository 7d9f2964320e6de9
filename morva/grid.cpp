// The end of a year over the whole grid of plots: light with shading among
// neighbouring plots (light mode 1), the stand figures of the tracer line,
// and the cadence of the stand report and the tracer.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/boundary.h"
#include "core/error.h"
#include "morva/blocks.h"
#include "morva/light.h"
#include "morva/reports.h"

namespace tarvo::morva {

namespace {

// Bands of diffuse-light paths, light layers.
constexpr int diffuse_band = 10;
// Diffuse light arrives from straight above and from the four neighbours.
constexpr int diffuse_directions = 5;

// Plot number n (any integer) wrapped onto 1..count of the torus.
int wrap(std::int64_t n, int count) {
  const std::int64_t r = (n - 1) % count;
  return static_cast<int>(r < 0 ? r + count : r) + 1;
}

// The highest layer that holds leaves on any plot of the grid, 0 when none
// does. A path sum starts at +0 and may end there: the layers above only add
// zeros, which change nothing.
int highest_leafy_layer() {
  for (int h = leaf_layers; h >= 1; --h)
    for (int j = 1; j <= grid_cols(); ++j)
      for (int i = 1; i <= grid_rows(); ++i)
        if (fla(h, i, j) != 0.0f) return h;
  return 0;
}

// One step of `by` (-1, 0 or 1) along a row or column of `count` plots of the
// torus, from plot n in 1..count.
int step_round(int n, int by, int count) {
  n += by;
  if (n > count) return n - count;
  if (n < 1) return n + count;
  return n;
}

// Leaf area on a path that climbs `band` layers in each plot it crosses,
// starting at `level` of plot (i, j) and stepping (di, dj) plots per band,
// until the band's lowest layer lies above layer `last` (the top layer, or
// one above which no plot holds leaves).
float banded_path_leaf_area(int i, int j, int level, int band, int di, int dj, int last) {
  const int rows = grid_rows();
  const int cols = grid_cols();
  double sum = 0;
  int r = wrap(i, rows);
  int c = wrap(j, cols);
  for (std::int64_t low = level; low <= last; low += band) {
    const std::int64_t high = std::min<std::int64_t>(low + band - 1, last);
    for (std::int64_t h = low; h <= high; ++h) sum += fla(static_cast<int>(h), r, c);
    r = step_round(r, di, rows);
    c = step_round(c, dj, cols);
  }
  return static_cast<float>(sum);
}

// Running sums of every plot's leaf layers up to layer `last`, from +0. When
// the grid's nonzero leaf areas are finite and span at most 2^45 from the unit
// in the last place of the smallest to the leading digit of the largest, every
// sum of up to 128 of them is a whole number of that unit below 2^53 of them,
// so it is exact in double precision, whatever the order of adding. A path's
// sum then follows from the running sums a segment per plot, and it is the
// very sum that adding its layers one by one gives.
struct RunningLeafSums {
  static constexpr int span_limit = 45;  // 53 digits, 2^7 terms, one for the carry
  bool exact = false;
  int last = 0;
  double at[max_cols][max_rows][leaf_layers + 1];

  // Layers low to high of plot (i, j), low >= 1, high <= last.
  double segment(int i, int j, std::int64_t low, std::int64_t high) const {
    return at[j - 1][i - 1][high] - at[j - 1][i - 1][low - 1];
  }
};

// Binary exponents of the leading digit and of the last place of a nonzero
// finite float.
struct FloatDigits {
  int leading;
  int last_place;
};

FloatDigits digits_of(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value) & 0x7fffffffu;
  const int biased = static_cast<int>(bits >> 23);
  if (biased == 0) return {31 - std::countl_zero(bits) - 149, -149};
  return {biased - 127, biased - 127 - 23};
}

void take_running_sums(RunningLeafSums& sums, int last) {
  sums.last = last;
  sums.exact = false;
  int leading = -1000;
  int last_place = 1000;
  for (int j = 1; j <= grid_cols(); ++j)
    for (int i = 1; i <= grid_rows(); ++i)
      for (int h = 1; h <= last; ++h) {
        const float value = fla(h, i, j);
        if (value == 0.0f) continue;
        if (!std::isfinite(value)) return;
        const FloatDigits d = digits_of(value);
        leading = std::max(leading, d.leading);
        last_place = std::min(last_place, d.last_place);
      }
  if (leading - last_place > RunningLeafSums::span_limit) return;
  for (int j = 1; j <= grid_cols(); ++j)
    for (int i = 1; i <= grid_rows(); ++i) {
      double running = 0;
      sums.at[j - 1][i - 1][0] = 0;
      for (int h = 1; h <= last; ++h) sums.at[j - 1][i - 1][h] = running += fla(h, i, j);
    }
  sums.exact = true;
}

// banded_path_leaf_area from the running sums.
float banded_path_from_sums(const RunningLeafSums& sums, int i, int j, int level, int band, int di, int dj) {
  const int rows = grid_rows();
  const int cols = grid_cols();
  double sum = 0;
  int r = i;
  int c = j;
  for (std::int64_t low = level; low <= sums.last; low += band) {
    sum += sums.segment(r, c, low, std::min<std::int64_t>(low + band - 1, sums.last));
    r = step_round(r, di, rows);
    c = step_round(c, dj, cols);
  }
  return static_cast<float>(sum);
}

float path_leaf_area(int i, int j, int level, int band, int direction, int last) {
  switch (direction) {
    case 0: return banded_path_leaf_area(i, j, level, leaf_layers, 0, 0, last);
    case 1: return banded_path_leaf_area(i, j, level, band, -1, 0, last);
    case 2: return banded_path_leaf_area(i, j, level, band, 0, 1, last);
    case 3: return banded_path_leaf_area(i, j, level, band, 1, 0, last);
    case 4: return banded_path_leaf_area(i, j, level, band, 0, -1, last);
    default: return 0;
  }
}

// The leaf area of one path (direction -1 is the direct beam), from the
// running sums when they are exact, else layer by layer.
float leaf_area_on_path(const RunningLeafSums& sums, int i, int j, int h, int rise, int direction) {
  if (h > leaf_layers) return 0.0f;
  if (!sums.exact) {
    if (direction < 0) return banded_path_leaf_area(i, j, h, rise, 1, 0, sums.last);
    return path_leaf_area(i, j, h, diffuse_band, direction, sums.last);
  }
  switch (direction) {
    case -1: return banded_path_from_sums(sums, i, j, h, rise, 1, 0);
    case 0: return banded_path_from_sums(sums, i, j, h, leaf_layers, 0, 0);
    case 1: return banded_path_from_sums(sums, i, j, h, diffuse_band, -1, 0);
    case 2: return banded_path_from_sums(sums, i, j, h, diffuse_band, 0, 1);
    case 3: return banded_path_from_sums(sums, i, j, h, diffuse_band, 1, 0);
    case 4: return banded_path_from_sums(sums, i, j, h, diffuse_band, 0, -1);
    default: return 0.0f;
  }
}

// Light at every level up to the plot's top: the direct beam climbs nrise
// layers per plot through the next rows, diffuse light comes from five
// directions.
void shade_among_plots(int i, int j, const RunningLeafSums& sums) {
  const int rise = std::max<std::int32_t>(run_.nrise, 1);
  const int top = std::clamp<std::int32_t>(itop(i, j), 0, light_levels);
  const double xk = site_.xk;
  for (int h = 1; h <= top; ++h) {
    const float beam = leaf_area_on_path(sums, i, j, h, rise, -1);
    double diffuse = 0;
    for (int d = 0; d < diffuse_directions; ++d) diffuse += std::exp(-xk * leaf_area_on_path(sums, i, j, h, rise, d));
    al(h, i, j) = static_cast<float>(site_.fbeam * std::exp(-xk * beam) + site_.fdiff / 5.0 * diffuse);
  }
}

// Sums over all plots for the tracer line.
struct GridSums {
  std::int64_t trees = 0;
  float biomass = 0;          // Mg
  float biomass_squared = 0;  // Mg^2
  float lai = 0;
  std::int64_t top = 0;       // light layers
  float basal_area[max_species] = {};  // m2
};

void add_plot(GridSums& sums, int i, int j) {
  sums.trees += ntree(i, j);
  const float b = static_cast<float>(bioms(i, j) / 1000.0);
  sums.biomass += b;
  sums.biomass_squared = static_cast<float>(sums.biomass_squared + static_cast<double>(b) * b);
  sums.lai += plot_lai(i, j);
  sums.top += itop(i, j);
  for (int s = 1; s <= species_count(); ++s) sums.basal_area[s - 1] += basp(s, i, j);
}

// Standard deviation from a sum and a sum of squares of n values; 0 for a
// single value, and never the root of a negative that rounding left.
double standard_deviation(double sum, double sum_squares, double n) {
  if (n <= 1) return 0;
  return std::sqrt(std::max(0.0, (sum_squares - sum * sum / n) / (n - 1)));
}

TracerFigures tracer_figures(const GridSums& sums) {
  const double plots = static_cast<double>(grid_rows()) * grid_cols();
  const float per_ha = static_cast<float>(10000.0 / site_.parea);
  TracerFigures f;
  f.density = static_cast<float>(sums.trees / plots * per_ha);
  f.mean_biomass = static_cast<float>(sums.biomass / plots * per_ha);
  f.sd_biomass = static_cast<float>(standard_deviation(sums.biomass, sums.biomass_squared, plots) * per_ha);
  for (int s = 1; s <= species_count(); ++s) {
    f.species_basal_area[s - 1] = static_cast<float>(sums.basal_area[s - 1] / plots * per_ha);
    f.basal_area += f.species_basal_area[s - 1];
  }
  f.lai = static_cast<float>(sums.lai / plots);
  f.canopy_height = static_cast<float>(sums.top / plots);
  return f;
}

}  // namespace

float plot_lai(int i, int j) {
  double sum = 0;
  for (int h = 1; h <= leaf_layers; ++h) sum += fla(h, i, j);
  return static_cast<float>(sum);
}

float diffuse_path_leaf_area(int i, int j, int level, int band, int direction) {
  if (!plot_in_grid(i, j) || level > leaf_layers) return 0;
  // Light does not start below the ground, and a path must climb.
  level = std::max(level, 1);
  band = std::max(band, 1);
  return path_leaf_area(i, j, level, band, direction, leaf_layers);
}

void finish_year() {
  GridSums sums;
  // Shading changes no leaves, so the highest leafy layer and the running
  // sums hold for the year.
  RunningLeafSums running;
  if (run_.igrid == 1) take_running_sums(running, highest_leafy_layer());
  for (int j = 1; j <= grid_cols(); ++j) {
    for (int i = 1; i <= grid_rows(); ++i) {
      if (run_.igrid == 1) shade_among_plots(i, j, running);
      add_plot(sums, i, j);
    }
  }
  if (report_due(run_.iyear, run_.iprint)) print_stand_report();
  if (report_due(run_.iyear, run_.itrace)) write_tracer_line(species_count(), run_.iyear, tracer_figures(sums));
}

}  // namespace tarvo::morva

using namespace tarvo::morva;

extern "C" {

void grid_(void) { tarvo::exported(finish_year); }

float dla_(int32_t* i, int32_t* j, int32_t* level, int32_t* band, int32_t* direction) {
  return tarvo::exported_value(
      0.0f, [&] { return diffuse_path_leaf_area(*i, *j, *level, *band, *direction); }, i, j, level, band, direction);
}

}
