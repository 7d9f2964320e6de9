// Stand bookkeeping of one plot: crowns placed layer by layer in the light
// left by last year's leaves, the monthly leaf-area index, woody biomass,
// basal area, the light profile, and the nitrogen responses.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/boundary.h"
#include "morva/blocks.h"
#include "morva/equations.h"
#include "morva/light.h"

namespace tarvo::morva {
namespace {

// Months in which deciduous groups carry their full leaf area: mstart + 1 to
// mlast, from the season's first and last days.
struct LeafMonths {
  int first, last;
  bool contains(int m) const { return m >= first && m <= last; }
};

LeafMonths leaf_months() {
  const int mstart = static_cast<int>(std::clamp(site_.dstart / 30.0, -1.0, 13.0));
  const int mlast = std::min(12, static_cast<int>(std::clamp(site_.dend / 30.0, -1.0, 13.0)) + 1);
  return {mstart + 1, mlast};
}

// Groups above 5 shed their leaves outside the growing season, keeping a tenth.
constexpr int last_evergreen_form = 5;
constexpr double leafless_fraction = 0.1;

void clear_plot_sums(int i, int j, int species) {
  bioms(i, j) = 0.0f;
  for (int h = 1; h <= leaf_layers; ++h) fla(h, i, j) = 0.0f;
  for (int m = 1; m <= months; ++m) flai(m, i, j) = 0.0f;
  for (int s = 1; s <= species; ++s) basp(s, i, j) = 0.0f;
}

// Places the crown of tree k from its top layer down while the light above
// each layer reaches the species' compensation light, and raises its crown
// base to the lowest layer that received leaves (top + 1 when none did).
// Returns the number of layers that received leaves.
int place_crown(int k, int i, int j, int top, float leaves_per_layer, float area) {
  const int s = ispec(k, i, j);
  const int crown_base = icb(k, i, j);
  const double compensation = compensation_light(spp_.ilite[s - 1]);
  int layers = 0;
  for (int h = top; h >= std::max(crown_base, 1); --h) {
    if (!(al(h + 1, i, j) >= compensation)) break;
    fla(h, i, j) = static_cast<float>(fla(h, i, j) + double(leaves_per_layer) / area);
    ++layers;
  }
  icb(k, i, j) = top - layers + 1;
  return layers;
}

// Adds a tree's displayed leaf area to the plot's monthly leaf-area index.
void add_monthly_leaves(int i, int j, float displayed, int leaf_form, LeafMonths season, float area) {
  for (int m = 1; m <= months; ++m) {
    double add = double(displayed) / area;
    if (leaf_form > last_evergreen_form && !season.contains(m)) add *= leafless_fraction;
    flai(m, i, j) = static_cast<float>(flai(m, i, j) + add);
  }
}

// Light at the bottom of each layer up to the highest occupied one, under the
// leaves of all layers from there up.
void light_profile(int i, int j, int highest) {
  al(highest + 1, i, j) = 1.0f;
  double above = 0.0;
  for (int h = highest; h >= 1; --h) {
    above += fla(h, i, j);
    al(h, i, j) = static_cast<float>(std::exp(-double(site_.xk) * above));
  }
}

// The three nitrogen responses from the plot's demand and its soil's supply.
void nitrogen_responses(int i, int j, float demand) {
  const int soil = isoil(i, j);
  const float supply = soil >= 1 && soil <= max_soils ? site_.avn[soil - 1] : 0.0f;
  const float ratio = demand > supply ? static_cast<float>(double(supply) / demand) : 1.0f;
  for (int k = 1; k <= nitrogen_classes; ++k) site_.fnit[k - 1] = nitrogen_response(k, ratio);
}

}  // namespace

void keep_books(int i, int j, bool grid_light_follows) {
  const int species = std::clamp(run_.nspec, 0, max_species);
  clear_plot_sums(i, j, species);
  const float area = site_.parea;
  const LeafMonths season = leaf_months();
  int highest = 2;
  float demand = 0.0f;  // nitrogen demand of the plot's potential wood growth

  const int trees = std::clamp(ntree(i, j), 0, max_trees);
  for (int k = 1; k <= trees; ++k) {
    const int s = ispec(k, i, j);
    if (s < 1 || s > species) continue;
    const float d = dbh(k, i, j);
    // One exponential and one power serve the height and the increment.
    const HeightCurve curve = height_curve(d, spp_.hb2[s - 1], spp_.hb3[s - 1]);
    const float formula = height_formula(spp_.hb1[s - 1], curve);
    const float h = height_above_breast_height(formula);
    const int top = top_layer(formula);
    highest = std::max(highest, top);
    const float crown_base = static_cast<float>(icb(k, i, j));
    if (crown_base >= h) continue;  // no crown below the top: nothing to add

    const int form = spp_.iform[s - 1];
    const float leaves = leaf_area(d, h, crown_base, form);
    // A crown base above the top layer (a tree taller than the layers reach)
    // leaves no crown layers: nothing is placed and the base stays above the top.
    const std::int64_t crown_layers = std::int64_t{top} - icb(k, i, j) + 1;  // any crown base a host left
    const float per_layer = crown_layers > 0 ? static_cast<float>(double(leaves) / crown_layers) : 0.0f;
    const int layers = place_crown(k, i, j, top, per_layer, area);
    const float displayed = layers > 0 ? static_cast<float>(double(per_layer) * layers) : 0.0f;
    add_monthly_leaves(i, j, displayed, form, season, area);

    const float wood = woody_biomass(d, form);
    bioms(i, j) = static_cast<float>(double(bioms(i, j)) + wood);
    const float potential =
        static_cast<float>(d + double(diameter_increment(spp_.grate[s - 1], displayed, d, h, spp_.dbhmx[s - 1],
                                                         spp_.hb1[s - 1], spp_.hb2[s - 1], spp_.hb3[s - 1], curve)));
    demand = static_cast<float>(double(demand) + woody_biomass(potential, form) - wood);
    const double radius = d / 200.0;  // m
    basp(s, i, j) = static_cast<float>(basp(s, i, j) + model_pi * radius * radius);
  }

  if (grid_light_follows)
    al(highest + 1, i, j) = 1.0f;
  else
    light_profile(i, j, highest);
  itop(i, j) = highest;
  nitrogen_responses(i, j, demand);
}

}  // namespace tarvo::morva

extern "C" void books_(int32_t* row, int32_t* column) {
  using namespace tarvo::morva;
  tarvo::exported([&] { if (plot_in_grid(*row, *column)) keep_books(*row, *column); }, row, column);
}
