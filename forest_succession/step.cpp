// Run initialisation and one step of the forest succession model.
#include "forest_succession/step.h"

#include <bit>
#include <cstdint>

#include "core/single.h"
#include "forest_succession/equations.h"

namespace tarvo::forsucc {
namespace {

// Basal areas, stem numbers, their totals (summed in species order) and shares.
void update_stand_vectors(Stand& stand) {
  int n = stand.species;
  float ba_total = 0.0f;
  float stems_total = 0.0f;
  for (int i = 0; i < n; ++i) {
    stand.state[i] = basal(stand.dbh[i], stand.stems[i]);
    stand.state[n + i] = stand.stems[i];
    ba_total += stand.state[i];
    stems_total += stand.stems[i];
  }
  stand.ba_total = ba_total;
  stand.stems_total = stems_total;
  for (int i = 0; i < n; ++i) {
    stand.share[i] = ba_total == 0.0f ? 0.0f : single(static_cast<double>(stand.state[i]) / ba_total);
    stand.share[n + i] = stems_total == 0.0f ? 0.0f : single(static_cast<double>(stand.stems[i]) / stems_total);
  }
}

// Leaf area of the mean trees of every species strictly taller than species i;
// a species of equal height does not shade.
float shading_leaf_area(const Stand& stand, const float* leaf, int i) {
  float shading = 0.0f;
  for (int k = 0; k < stand.species; ++k)
    if (stand.height[k] > stand.height[i]) shading += leaf[k];
  return shading;
}

// Diameter increment rate of species i under the current stand.
float diameter_rate(const Stand& stand, const Parameters& p, const float* leaf, float crowding_factor, int i) {
  float light = available_light(p.light_full, p.light_ext, shading_leaf_area(stand, leaf, i));
  float light_response = res_light(p.light_max[i], p.light_coef[i], p.light_comp[i], light);
  float temp_response = res_temp(p.site_temp, p.temp_min[i], p.temp_max[i]);
  float potential = growth_potential(light_response, p.growth_rate[i], temp_response, crowding_factor, leaf[i],
                                     stand.dbh[i]);
  float ratio = size_ratio(stand.height[i], stand.dbh[i], stand.size_product[i]);
  float denominator = dh_deno(stand.slope[i], stand.curvature[i], stand.dbh[i]);
  return increment_rate(ratio, potential, denominator);
}

// Stress mortality over an age: the stress probability is the stand's, so
// species of one age (the mean trees often age in step) share one power.
struct StressMortality {
  std::uint32_t age_bits = 0;
  float value = 0;
  bool known = false;

  float at(float stress_prob, float age) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(age);
    if (!known || bits != age_bits) {
      value = accumulated_mortality(stress_prob, age);
      age_bits = bits;
      known = true;
    }
    return value;
  }
};

// Recruits of a regeneration event, if the step starting at t holds one; the
// first species gives up the stems that all species receive.
void regenerate(Stand& stand, const Parameters& p, float t, float* recruits) {
  // Written as the event condition so that an undefined interval (NaN) holds no event.
  bool event = static_cast<double>(stand.regen_counter) * p.regen_interval <= t;
  if (!event) return;
  int n = stand.species;
  for (int i = 0; i < n; ++i)
    recruits[i] = p.proportional_recruits ? single(static_cast<double>(p.recruits[i]) * stand.stems[i])
                                          : p.recruits[i];
  stand.regen_counter = single(static_cast<double>(stand.regen_counter) + 1.0);
  float moved = 0.0f;
  for (int i = 0; i < n; ++i) moved += recruits[i];
  if (n > 0) stand.stems[0] = single(static_cast<double>(stand.stems[0]) - moved);
}

}  // namespace

void initialise_run(Stand& stand, const Parameters& p) {
  stand = Stand{};
  stand.species = p.species;
  for (int i = 0; i < p.species; ++i) {
    stand.slope[i] = height_slope(p.height_max[i], p.dbh_max[i]);
    stand.curvature[i] = height_curvature(stand.slope[i], p.dbh_max[i]);
    stand.size_product[i] = size_product(p.dbh_max[i], p.height_max[i]);
    stand.dbh[i] = p.dbh_init[i];
    stand.age[i] = p.age_init[i];
    stand.stems[i] = p.num_init[i];
  }
  update_stand_vectors(stand);
  stand.regen_counter = 1.0f;
}

void step(Stand& stand, const Parameters& p, float t, float dt) {
  int n = stand.species;

  // Sizes and the stand's basal area at the start of the step.
  float leaf[max_species] = {};
  float ba_total = 0.0f;
  for (int i = 0; i < n; ++i) {
    stand.height[i] = height_dbh(stand.slope[i], stand.curvature[i], stand.dbh[i]);
    stand.state[i] = basal(stand.dbh[i], stand.stems[i]);
    leaf[i] = leaf_area(p.leaf_coef[i], stand.dbh[i]);
    ba_total += stand.state[i];
  }
  stand.ba_total = ba_total;

  float crowding_factor = crowding(stand.ba_total, p.ba_max);
  float rate[max_species] = {};
  for (int i = 0; i < n; ++i) rate[i] = diameter_rate(stand, p, leaf, crowding_factor, i);

  // Ageing; losses are taken from the stems standing at the start of the step.
  float loss[max_species] = {};
  StressMortality stress;
  for (int i = 0; i < n; ++i) {
    stand.age[i] = single(static_cast<double>(stand.age[i]) + dt);
    float mortality = mortality_sum(accumulated_mortality(p.mort_prob[i], stand.age[i]),
                                    p.growth_min > rate[i] ? stress.at(p.stress_prob, stand.age[i]) : 0.0f);
    loss[i] = single(-static_cast<double>(mortality) * stand.stems[i]);
  }

  float recruits[max_species] = {};
  regenerate(stand, p, t, recruits);

  for (int i = 0; i < n; ++i) stand.dbh[i] = single(stand.dbh[i] + static_cast<double>(rate[i]) * dt);
  for (int i = 0; i < n; ++i) stand.stems[i] = next_stems(stand.stems[i], loss[i], dt, recruits[i]);

  update_stand_vectors(stand);
}

}  // namespace tarvo::forsucc
