// Soil water balance of one plot: twelve months of sixteen sub-steps through
// the plot's layered soil, the days of the growing season each layer spends
// at or below its wilting point, and the species' drought responses.
#include "core/boundary.h"
#include "morva/soil_water.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "morva/blocks.h"

namespace tarvo::morva {

namespace {

constexpr int days_in_month[months] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int sub_steps = 16;
// The month's water change is laid over an interval starting at mid-January.
constexpr float first_interval_start = 15;

// Potential evapotranspiration of one sub-step of month m after Jensen and
// Haise, cm; none in a month at or below 0 deg C.
float potential_evapotranspiration(int m) {
  const double t = site_.tmon[m - 1];
  if (!(t > 0)) return 0;
  const double latent_heat = 597.391 - 0.568 * t;
  const double e = site_.ct * (t - site_.tx) * site_.rad[m - 1] / latent_heat * days_in_month[m - 1] * 0.0625;
  return static_cast<float>(std::max(0.0, e));
}

// Water the roots take from a layer holding `water` when they ask for
// `demand`: the demand, scaled down in proportion below three quarters of
// field capacity. A layer without water-holding capacity gives nothing.
float uptake(float demand, float water, float fc75) {
  if (fc75 == 0) return 0;
  if (water < fc75) return static_cast<float>(static_cast<double>(demand) * water / fc75);
  return demand;
}

// The soil profile of one plot during one call.
struct Profile {
  int soil = 0;                      // soil type
  int layers = 0;                    // its layer count
  float water[max_layers + 1] = {};  // W(l), cm
  float dry_days[max_layers + 1] = {};
};

// One sub-step of water moving through the profile: infiltration from the
// surface store, soil evaporation from the top layer, transpiration from every
// layer by its root share, and drainage of what exceeds field capacity.
void drain_and_draw(Profile& p, float& store, float soil_evaporation, float transpiration) {
  const int k = p.soil;
  double deficit = 0;
  for (int l = 1; l <= p.layers; ++l) deficit += static_cast<double>(fc(l, k)) - p.water[l];
  const float room = static_cast<float>(deficit);
  const float infiltration = room > 0 ? std::min(store, room) : 0.0f;
  store -= infiltration;
  p.water[1] += infiltration;

  float excess = 0;
  for (int l = 1; l <= p.layers; ++l) {
    float x = static_cast<float>(static_cast<double>(p.water[l]) + excess);
    double demand = static_cast<double>(rootf(l, k)) * transpiration;
    if (l == 1) demand += soil_evaporation;
    const float u = uptake(static_cast<float>(demand), x, fc75(l, k));
    x = std::max(0.0f, x - u);
    if (x > fc(l, k)) {
      excess = x - fc(l, k);
      p.water[l] = fc(l, k);
    } else {
      excess = 0;
      p.water[l] = x;
    }
  }
  // What drains below the last layer leaves the profile.
}

// Dry days that the interval from d0 to d1 adds to a layer whose water went
// from `start` to `end` across the month, with wilting point `wp`.
float interval_dry_days(float start, float end, float wilting, int days, float d0, float d1) {
  const float dstart = site_.dstart;
  const float dend = site_.dend;
  const bool late = d1 > dend;
  const bool dry_at_start = !(start > wilting);
  const bool dry_at_end = !(end > wilting);
  float dd = 0;
  if (!dry_at_start && !dry_at_end) return 0;
  if (!dry_at_start) {
    // The layer dries past the wilting point during the month.
    dd = static_cast<float>(days * (static_cast<double>(wilting) - end) / (static_cast<double>(start) - end));
    if (d0 < dstart) dd = std::min(dd, d1 - dstart);
    if (late) dd = static_cast<float>(dd + (static_cast<double>(dend) - d1));
    dd = std::max(0.0f, dd);
  } else if (dry_at_end) {
    // Dry throughout.
    dd = static_cast<float>(days);
    if (d0 < dstart) dd = d1 - dstart;
    if (late) dd = dend - d0;
  } else {
    // The layer is rewetted during the month.
    dd = static_cast<float>(days * (static_cast<double>(wilting) - start) / (static_cast<double>(end) - start));
    if (d0 < dstart) dd = static_cast<float>(static_cast<double>(dd) + d0 - dstart);
    dd = std::max(0.0f, dd);
    if (late) dd = std::min(dd, dend - d0);
  }
  return dd;
}

// Dry fraction of the season weighted by the given root distribution.
float weighted_dry_fraction(const Profile& p, float (*roots)(int, int)) {
  double sum = 0;
  for (int l = 1; l <= p.layers; ++l) sum += static_cast<double>(roots(l, p.soil)) * p.dry_days[l] / site_.seaslen;
  return static_cast<float>(sum);
}

float tree_roots(int l, int k) { return rootf(l, k); }
float seedling_roots(int l, int k) { return rootf20(l, k); }

}  // namespace

void soil_water_balance(int i, int j) {
  Profile p;
  p.soil = isoil(i, j);
  p.layers = soil_layers(p.soil);
  for (int l = 1; l <= p.layers; ++l) p.water[l] = sw(l, i, j);
  float store = 0;  // surface store waiting to infiltrate, cm
  const float floor_light = al(1, i, j);

  float d0 = first_interval_start;
  for (int m = 1; m <= months; ++m) {
    float month_start[max_layers + 1];
    std::copy(std::begin(p.water), std::end(p.water), std::begin(month_start));
    const float precipitation = site_.pmon[m - 1] / static_cast<float>(sub_steps);
    const float extra = site_.pxtra[m - 1] / static_cast<float>(sub_steps);
    const float interception = static_cast<float>(0.05 * flai(m, i, j) * precipitation);
    const float e = potential_evapotranspiration(m);
    for (int step = 0; step < sub_steps; ++step) {
      store += extra;
      const float intercepted = std::min(interception, e);
      const float remaining = e - intercepted;
      const float soil_evaporation = static_cast<float>(static_cast<double>(floor_light) * remaining);
      const float transpiration = static_cast<float>((1.0 - floor_light) * remaining);
      store = static_cast<float>(std::max(0.0, static_cast<double>(store) + precipitation - intercepted));
      if (p.layers >= 1) drain_and_draw(p, store, soil_evaporation, transpiration);
    }

    const int days = days_in_month[m - 1];
    const float d1 = d0 + static_cast<float>(days);
    if (site_.dstart < d1 && d0 < site_.dend) {
      for (int l = 1; l <= p.layers; ++l)
        p.dry_days[l] += interval_dry_days(month_start[l], p.water[l], wp(l, p.soil), days, d0, d1);
    }
    d0 = d1;
  }

  for (int l = 1; l <= p.layers; ++l) sw(l, i, j) = p.water[l];

  const float dry_trees = weighted_dry_fraction(p, tree_roots);
  const float dry_seedlings = weighted_dry_fraction(p, seedling_roots);
  for (int s = 1; s <= species_count(); ++s) {
    fdrt(1, s) = drought_response(spp_.idrt[s - 1], dry_seedlings);
    fdrt(2, s) = drought_response(spp_.idrt[s - 1], dry_trees);
  }
}

float drought_response(std::int32_t drought_class, float dry_fraction) {
  // A class of 0 tolerates no dry days at all.
  if (drought_class == 0) return dry_fraction <= 0 ? 1.0f : 0.0f;
  const double b = drought_class / 10.0;
  const double x = dry_fraction;
  return static_cast<float>(std::sqrt((b - std::min(b, x)) / b));
}

}  // namespace tarvo::morva

using namespace tarvo::morva;

extern "C" {

void solwat_(int32_t* i, int32_t* j) {
  tarvo::exported([&] { if (plot_in_grid(*i, *j)) soil_water_balance(*i, *j); }, i, j);
}

float drtf_(int32_t* drought_class, float* dry_fraction) {
  return tarvo::exported_value(
      0.0f, [&] { return drought_response(*drought_class, *dry_fraction); }, drought_class, dry_fraction);
}

}
