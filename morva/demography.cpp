// Demography of one plot: mortality by age and by repeated poor growth,
// diameter growth under light, nitrogen, drought and degree-day limits, and
// recruitment from sprouts and from a seedling queue that delays
// establishment by shade tolerance. Two random streams serve them: the
// mortality stream and the recruitment stream, each with its own state.
#include "core/boundary.h"
#include "morva/demography.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "morva/blocks.h"
#include "morva/equations.h"
#include "morva/random.h"

namespace tarvo::morva {
namespace {

// Seedling queue of recruitment: element (a, s, i, j) holds the seedlings of
// species s on plot (i, j) that entered the queue a - 1 years ago. It outlives
// a call of morva_ and is cleared in year 1.
struct SeedlingQueue {
  float seedq[max_cols][max_rows][max_species][queue_length];
  float& at(int a, int s, int i, int j) { return seedq[j - 1][i - 1][s - 1][a - 1]; }
};
SeedlingQueue seedling_queue;

// A yearly death probability of 4.605 / maximum age lets one tree in a hundred
// reach its maximum age (e^-4.605 = 0.01).
constexpr double age_mortality_constant = 4.605;
// Yearly death probability of a tree with two or more poor-growth years.
constexpr double poor_growth_mortality = 0.369;
// Growth below these limits counts as a poor-growth year.
constexpr double poor_growth_factor = 0.1;
constexpr double poor_growth_increment = 0.01;  // cm
// Dead trees thinner than this do not sprout, cm.
constexpr float smallest_sprouting_dbh = 5;
// Sprout counts are capped far above what any plot can produce (200 dead trees
// times 99 sprouts times a seedling vigour below 1.6), so that whatever a host
// leaves in the blocks cannot make the removal of surplus sprouts endless.
constexpr std::int32_t sprout_cap = 100000;

// Nitrogen response a species sees: 1 when it is not limited by nitrogen.
float nitrogen_limit(int s) {
  const std::int32_t k = spp_.initr[s - 1];
  if (k < 1 || k > nitrogen_classes) return 1.0f;
  return site_.fnit[k - 1];
}

// Years from a seedling's entry into the queue to its establishment.
int establishment_delay(int s) { return std::clamp<std::int32_t>(spp_.ilite[s - 1], 1, shade_classes) + 1; }

// ---------------------------------------------------------------------------
// Mortality.

void clear_slot(int k, int i, int j) {
  ispec(k, i, j) = 0;
  dbh(k, i, j) = 0;
  icb(k, i, j) = 0;
  nogro(k, i, j) = 0;
}

// Removes the trees marked dead (negative diameters), keeping the order of the
// living; the list ends early at an empty slot (diameter exactly 0).
void compact_tree_list(int i, int j) {
  const int n = trees_on(i, j);
  int kept = 0;
  for (int k = 1; k <= n; ++k) {
    if (dbh(k, i, j) == 0) break;
    if (dbh(k, i, j) < 0) continue;
    ++kept;
    if (kept != k) {
      ispec(kept, i, j) = ispec(k, i, j);
      dbh(kept, i, j) = dbh(k, i, j);
      icb(kept, i, j) = icb(k, i, j);
      nogro(kept, i, j) = nogro(k, i, j);
    }
  }
  ntree(i, j) = kept;
  const int last = std::clamp<std::int32_t>(run_.maxtr, 0, max_trees);
  for (int k = kept + 1; k <= last; ++k) clear_slot(k, i, j);
}

}  // namespace

void kill_trees(int i, int j) {
  for (int s = 1; s <= species_count(); ++s) ndead(1, s) = ndead(2, s) = 0;
  bool any_died = false;
  const int n = trees_on(i, j);
  for (int k = 1; k <= n; ++k) {
    const std::int32_t s = ispec(k, i, j);
    if (!known_species(s)) continue;
    const float d = dbh(k, i, j);
    const bool may_sprout = d >= smallest_sprouting_dbh && d <= spp_.sprtmx[s - 1];
    if (dies_of_poor_growth(nogro(k, i, j), run_.iseed3)) {
      dbh(k, i, j) = -2;
      if (may_sprout) count_one_more(ndead(2, s));
      any_died = true;
    } else if (dies_of_age(spp_.agemx[s - 1], run_.iseed3)) {
      dbh(k, i, j) = -1;
      if (may_sprout) count_one_more(ndead(1, s));
      any_died = true;
    }
  }
  if (any_died) compact_tree_list(i, j);
}

namespace {

// ---------------------------------------------------------------------------
// Growth.

// The light responses of one plot's layers by shade class, each worked out
// when a crown first needs it: the plot's light stays as it is while its
// trees grow, so every tree of a class meets the same response in a layer.
struct PlotLightResponses {
  float value[shade_classes + 1][light_levels + 1];
  bool known[shade_classes + 1][light_levels + 1] = {};

  // light_response(shade_class, al(level, i, j)).
  float at(int shade_class, int level, int i, int j) {
    if (shade_class < 1 || shade_class > shade_classes) return light_response(shade_class, al(level, i, j));
    if (!known[shade_class][level]) {
      value[shade_class][level] = light_response(shade_class, al(level, i, j));
      known[shade_class][level] = true;
    }
    return value[shade_class][level];
  }
};

// Mean light response of a crown over its layers cb to t, from the light
// reaching the top of each layer.
float crown_light_response(PlotLightResponses& responses, int shade_class, int cb, int t, int i, int j) {
  double sum = 0;
  int layers = 0;
  for (int h = std::max(cb, 0); h <= t; ++h) {
    sum += responses.at(shade_class, h + 1, i, j);
    ++layers;
  }
  return layers > 0 ? static_cast<float>(sum / layers) : 0.0f;
}

void grow_tree(PlotLightResponses& responses, int k, int i, int j) {
  const std::int32_t s = ispec(k, i, j);
  if (!known_species(s)) return;
  const int g = s - 1;
  const float d = dbh(k, i, j);
  const std::int32_t cb = icb(k, i, j);
  const HeightCurve curve = height_curve(d, spp_.hb2[g], spp_.hb3[g]);
  const float formula = height_formula(spp_.hb1[g], curve);
  const float h = height_above_breast_height(formula);
  const int t = top_layer(formula);
  if (static_cast<float>(cb) > h) {
    // The crown base has risen above the tree: it cannot grow.
    count_one_more(nogro(k, i, j));
    return;
  }
  const float light = crown_light_response(responses, spp_.ilite[g], cb, t, i, j);
  const float leaves = leaf_area(d, h, static_cast<float>(cb), spp_.iform[g]);
  const float water_or_nitrogen = std::min(fdrt(2, s), nitrogen_limit(s));
  const float factor = static_cast<float>(static_cast<double>(water_or_nitrogen) * light * spp_.fdd[g]);
  const float potential =
      diameter_increment(spp_.grate[g], leaves, d, h, spp_.dbhmx[g], spp_.hb1[g], spp_.hb2[g], spp_.hb3[g], curve);
  const float increment = static_cast<float>(static_cast<double>(potential) * factor);
  dbh(k, i, j) = d + increment;
  if (factor < poor_growth_factor || increment < poor_growth_increment)
    count_one_more(nogro(k, i, j));
  else
    nogro(k, i, j) = 0;
}

// ---------------------------------------------------------------------------
// Recruitment.

// The species a uniform draw u selects from cumulative probabilities c(1..n):
// the first whose c reaches u; 0 when u lies above them all.
int select_species(const float* cumulative, int n, float u) {
  for (int s = 1; s <= n; ++s)
    if (u <= cumulative[s]) return s;
  return 0;
}

// Recruitment state of one plot in one year, per species 1 to nspec.
struct Recruits {
  int species = 0;
  float sprout_expectation[max_species + 1] = {};  // e(s)
  std::int32_t added[max_species + 1] = {};         // n(s): trees to add
  std::int32_t sprouts = 0;                         // C
  float matured = 0;                                // T: seedlings at the end of their delay
};

// Seedling environment of species s on the plot: light at the forest floor,
// nitrogen, the seedlings' drought response and degree-days.
float seedling_vigour(int s, int i, int j) {
  const float light = light_response(spp_.ilite[s - 1], al(1, i, j));
  const float limit = std::min(nitrogen_limit(s), fdrt(1, s));
  return static_cast<float>(static_cast<double>(limit) * light * spp_.fdd[s - 1]);
}

// Moves species s's queue on by a year and adds this year's seedlings; a year
// without any seedling vigour empties the queue.
void advance_queue(int s, float vigour, int i, int j) {
  const int d = establishment_delay(s);
  if (vigour == 0) {
    for (int a = 2; a <= d; ++a) seedling_queue.at(a, s, i, j) = 0;
  } else {
    for (int a = d - 1; a >= 1; --a) seedling_queue.at(a + 1, s, i, j) = seedling_queue.at(a, s, i, j);
  }
  seedling_queue.at(1, s, i, j) = static_cast<float>(static_cast<double>(spp_.regw[s - 1]) * vigour);
}

// Removes `surplus` sprouts, each from a species drawn with equal probability
// among the species that sprout.
void remove_surplus_sprouts(Recruits& r, std::int32_t surplus) {
  int sprouting = 0;
  for (int s = 1; s <= r.species; ++s)
    if (r.sprout_expectation[s] > 0) ++sprouting;
  const float share = static_cast<float>(1.0 / sprouting);
  float cumulative[max_species + 1] = {};
  for (int s = 1; s <= r.species; ++s)
    cumulative[s] = cumulative[s - 1] + (r.sprout_expectation[s] > 0 ? share : 0.0f);
  std::int32_t removed = 0;
  while (removed < surplus) {
    const int s = select_species(cumulative, r.species, recruitment_uniform(run_.iseed2));
    if (s > 0 && r.added[s] > 0) {
      --r.added[s];
      ++removed;
    }
  }
}

// Draws how many matured seedlings establish in the free places and adds
// them species by species; returns how many.
std::int32_t establish_seedlings(Recruits& r, std::int32_t free_places, int i, int j) {
  const float u = recruitment_uniform(run_.iseed2);
  const std::int32_t x = std::min(free_places, integer_part(static_cast<double>(u) + r.matured));
  if (x <= 0) return x;
  float cumulative[max_species + 1] = {};
  for (int s = 1; s <= r.species; ++s) {
    const float p = static_cast<float>(seedling_queue.at(establishment_delay(s), s, i, j) / r.matured);
    cumulative[s] = cumulative[s - 1] + p;
  }
  for (std::int32_t n = 0; n < x; ++n) {
    const int s = select_species(cumulative, r.species, recruitment_uniform(run_.iseed2));
    if (s > 0) ++r.added[s];
  }
  return x;
}

// Adds the recruits in the next free slots, species by species, each 2.5 cm
// plus half a normal deviate thick; a species without seedling weight gets
// none, not even from its sprouts.
void plant(const Recruits& r, int i, int j) {
  int n = trees_on(i, j);
  for (int s = 1; s <= r.species; ++s) {
    if (spp_.regw[s - 1] == 0) continue;
    for (std::int32_t t = 0; t < r.added[s] && n < max_trees; ++t) {
      ++n;
      const float z = recruitment_normal(run_.iseed2);
      ispec(n, i, j) = s;
      dbh(n, i, j) = static_cast<float>(2.5 + 0.5 * std::fabs(static_cast<double>(z)));
      icb(n, i, j) = 1;
      nogro(n, i, j) = 0;
    }
  }
  ntree(i, j) = n;
}

}  // namespace

void recruit(int i, int j) {
  if (run_.iyear == 1) {
    for (int s = 1; s <= max_species; ++s)
      for (int a = 1; a <= queue_length; ++a) seedling_queue.at(a, s, i, j) = 0;
  }
  Recruits r;
  r.species = species_count();
  float basal_area = 0;
  for (int s = 1; s <= r.species; ++s) {
    basal_area += basp(s, i, j);
    const float vigour = seedling_vigour(s, i, j);
    advance_queue(s, vigour, i, j);
    r.matured += seedling_queue.at(establishment_delay(s), s, i, j);
    // Trees killed by age sprout fully, trees killed by poor growth as far as
    // the seedling environment allows.
    const double dead = ndead(1, s) + static_cast<double>(ndead(2, s)) * vigour;
    r.sprout_expectation[s] = static_cast<float>(spp_.nsprt[s - 1] * dead);
    const float u = recruitment_uniform(run_.iseed2);
    r.added[s] = std::clamp(integer_part(static_cast<double>(r.sprout_expectation[s]) + u), 0, sprout_cap);
    r.sprouts += r.added[s];
  }

  // One place per tree and per whole square metre of basal area.
  const std::int64_t places =
      static_cast<std::int64_t>(run_.maxtr) - trees_on(i, j) - integer_part(static_cast<double>(basal_area));
  // A plot without free places recruits nothing, not even when its trees
  // already take more places than the plot has.
  if (places <= 0) return;
  const auto free_places = static_cast<std::int32_t>(std::min<std::int64_t>(places, max_trees));
  const std::int32_t kept_sprouts = std::min(free_places, r.sprouts);
  std::int32_t seedlings = 0;
  if (free_places < r.sprouts)
    remove_surplus_sprouts(r, r.sprouts - free_places);
  else
    seedlings = establish_seedlings(r, free_places - kept_sprouts, i, j);
  if (seedlings + kept_sprouts == 0) return;
  plant(r, i, j);
}

void grow_trees(int i, int j) {
  const int n = trees_on(i, j);
  PlotLightResponses responses;
  for (int k = 1; k <= n; ++k) grow_tree(responses, k, i, j);
}

bool dies_of_age(float agemx, std::int32_t& seed) {
  const float u = mortality_uniform(seed);
  return u < age_mortality_constant / agemx;
}

bool dies_of_poor_growth(std::int32_t poor_years, std::int32_t& seed) {
  if (poor_years < 2) return false;
  const float u = mortality_uniform(seed);
  return u < poor_growth_mortality;
}

}  // namespace tarvo::morva

using namespace tarvo::morva;

extern "C" {

int32_t amort_(float* agemx, int32_t* seed) {
  return tarvo::exported_value(0, [&] { return dies_of_age(*agemx, *seed) ? 1 : 0; }, agemx, seed);
}

int32_t smort_(int32_t* nogro, int32_t* seed) {
  return tarvo::exported_value(0, [&] { return dies_of_poor_growth(*nogro, *seed) ? 1 : 0; }, nogro, seed);
}

void mortal_(int32_t* i, int32_t* j) {
  tarvo::exported([&] { if (plot_in_grid(*i, *j)) kill_trees(*i, *j); }, i, j);
}

void grow_(int32_t* i, int32_t* j) {
  tarvo::exported([&] { if (plot_in_grid(*i, *j)) grow_trees(*i, *j); }, i, j);
}

void regen_(int32_t* i, int32_t* j) {
  tarvo::exported([&] { if (plot_in_grid(*i, *j)) recruit(*i, *j); }, i, j);
}

}
