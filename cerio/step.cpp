// Preparation, initialisation, one step and the history shift of a run.
#include <algorithm>
#include <cmath>

#include "cerio/blocks.h"
#include "cerio/equations.h"
#include "cerio/params.h"
#include "cerio/step.h"
#include "core/boundary.h"
#include "core/single.h"

namespace tarvo::cerio {
namespace {

// Steps whose time lies this close to a year after the start time reset the
// algae to their start values, days.
constexpr double algae_reset_window = 0.1;

// Stores the environment of time t: the annual waves in the seasonal mode,
// constant values otherwise (no light, the constant photoperiod and temperature).
void set_environment(Table p, float t) {
  if (control_.env_mode == 0) {
    Environment e = seasonal_environment(t, p[slot::water_temp_mean], p[slot::water_temp_amp],
                                         p[slot::water_temp_phase], p[slot::light_mean], p[slot::light_amp],
                                         p[slot::light_phase], compu4_.sin_lat, compu4_.cos_lat);
    compu3_.temperature = e.temperature;
    compu3_.photoperiod = e.photoperiod;
    compu3_.light = e.light;
  } else {
    compu3_.light = 0;
    compu3_.photoperiod = p[slot::photo_const];
    compu3_.temperature = p[slot::water_temp_mean];
  }
}

// c_s = D_s / dt and their running sums.
void set_duration_steps(int n, float dt) {
  for (int s = 1; s <= n; ++s) {
    const float steps = single(static_cast<double>(stage(compu1_.duration, s)) / dt);
    stage(compu1_.duration_steps, s) = steps;
    stage(compu3_.cum_steps, s) =
        s == 1 ? steps : single(static_cast<double>(stage(compu3_.cum_steps, s - 1)) + steps);
  }
}

// Algae growth of this step in the seasonal mode (light- and
// temperature-limited), with the algae reset to their start values once a
// year after the start.
void seasonal_production(Table p, float t, float& g1, float& g2) {
  float temperature = compu3_.temperature;
  float ft1 = parabola(temperature, p[slot::algae_temp_min_1], p[slot::algae_temp_max_1]);
  float ft2 = parabola(temperature, p[slot::algae_temp_min_2], p[slot::algae_temp_max_2]);
  float shading = state2_.algae_prev;
  if (std::fabs(static_cast<double>(control_.time_start) + 365 - t) <= algae_reset_window) {
    state2_.algae_1 = p[slot::algae_init_1];
    state2_.algae_2 = p[slot::algae_init_2];
    shading = state2_.algae_1 + state2_.algae_2;
  }
  float chlorophyll = chlorophyll_measure(shading, p[slot::chl_factor], p[slot::chl_divisor]);
  compu4_.extinction = extinction(chlorophyll, p[slot::ext_background]);
  compu4_.light_ratio = single(static_cast<double>(compu3_.light) / p[slot::light_sat]);
  float kz = single(static_cast<double>(compu4_.extinction) * p[slot::mix_depth]);
  compu4_.light_factor = steele_depth_average(compu4_.light_ratio, kz);
  double light_factor = compu4_.light_factor;
  g1 = single(ft1 * static_cast<double>(p[slot::algae_growth_max_1]) * light_factor * state2_.algae_1);
  g2 = single(ft2 * static_cast<double>(p[slot::algae_growth_max_2]) * light_factor * state2_.algae_2);
}

// Algae supplied from outside: as waves with supply_mode 1, constant otherwise.
void supplied_production(Table p, float t, float& g1, float& g2) {
  if (control_.supply_mode == 1) {
    g1 = supply_wave(p[slot::supply_1], t, 0.0, p[slot::period_factor_1], p[slot::supply_period]);
    g2 = supply_wave(p[slot::supply_2], t, p[slot::supply_lag_2], p[slot::period_factor_2], p[slot::supply_period]);
  } else {
    g1 = p[slot::supply_1];
    g2 = p[slot::supply_2];
  }
}

float zero_if_negative(float v) { return v < 0 ? 0.0f : v; }

// Outflow of stage s: the inflow D_s ago, scaled by the development ratio and
// thinned by the survival through the stage.
float leaving(float inflow_then, int s) {
  return single(static_cast<double>(inflow_then) * stage(compu2_.dev_ratio, s) * stage(compu1_.survival, s));
}

}  // namespace

void prepare_run(Table p) {
  const int n = stage_count();
  for (int s = 2; s <= n; ++s) {
    double ingest_max = p(slot::ingest_max, s);
    float c = single(p(slot::stage_gain, s) / (static_cast<double>(p(slot::dur_min, s)) * ingest_max));
    stage(compu1_.gain_per_ingest, s) = c;
    double full_rate = c * ingest_max;  // stage_gain / dur_min
    p(slot::starve_mid, s) = single(p(slot::starve_mid, s) * full_rate);
    p(slot::starve_width, s) = single(p(slot::starve_width, s) * full_rate);
    stage(compu5_.demand, s) = single(p[slot::food_mid] * ingest_max * c);
  }
  // Adult ingestion thresholds become absolute ingestion rates.
  double adult_max = p(slot::ingest_max, n);
  double food_mid = p[slot::food_mid];
  p[slot::sexual_egg_mid] = single(p[slot::sexual_egg_mid] * (adult_max * food_mid));
  p[slot::birth_mid] = single(p[slot::birth_mid] * (adult_max * food_mid));
  p[slot::sexual_egg_width] = single(p[slot::sexual_egg_width] * adult_max);
  p[slot::birth_width] = single(p[slot::birth_width] * adult_max);
  compu4_.sin_lat = latitude_sine(p[slot::latitude]);
  compu4_.cos_lat = latitude_cosine(p[slot::latitude]);
}

void initialise_run(Table p) {
  const int n = stage_count();
  const float dt = control_.time_step;
  for (int s = 1; s <= n; ++s) {
    float dur_min = p(slot::dur_min, s);
    stage(compu1_.duration, s) = dur_min;
    stage(state1_.stage_females, s) = 0;
    stage(state1_.stage_males, s) = 0;
    stage(state1_.stage_total, s) = 0;
    stage(compu1_.duration_steps, s) = single(static_cast<double>(dur_min) / dt);
    double history_steps = static_cast<double>(p(slot::dur_max, s)) / dt;
    stage(compu1_.history_len, s) = single(history_steps);
    int rows = history_row_count(history_steps);
    float full_rate = single(static_cast<double>(p(slot::stage_gain, s)) / dur_min);
    for (int j = 1; j <= rows; ++j) {
      dev_history(j, s) = full_rate;
      mort_history(j, s) = p(slot::mort_base, s);
      female_inflow_history(j, s) = 0;
      male_inflow_history(j, s) = 0;
    }
    stage(compu3_.starvation, s) = 0;
    stage(compu2_.dev_ratio, s) = 1;
    stage(compu1_.survival, s) = std::exp(single(-static_cast<double>(p(slot::mort_base, s)) * dur_min));
  }
  set_environment(p, control_.time_now);
  state2_.degree_days = 0;
  state2_.algae_1 = p[slot::algae_init_1];
  state2_.algae_2 = p[slot::algae_init_2];
  state2_.photo_sum = 0;
  state1_.sexual_eggs = 0;
  state2_.algae_prev = state2_.algae_1 + state2_.algae_2;
  state1_.resting_eggs = p[slot::resting_eggs_init];
  set_duration_steps(n, dt);
  for (int s = 2; s <= n; ++s) stage(compu2_.lag_steps, s) = stage(compu1_.duration_steps, s);
}

namespace {

// The working values of one step, passed from phase to phase.
struct StepValues {
  int n = 0;          // stages in use
  float t = 0;        // model time, days
  double step = 0;    // time step, days
  float g1 = 0;       // production of algae 1 and 2 per day
  float g2 = 0;
  float algae = 0;    // total algae at the start of the step
  float share_1 = 0;  // shares of algae 1 and 2 in the food
  float share_2 = 1;
  float adult_ingestion = 0;
  float female_share = 0;  // share of females among the births
  float hatch = 0;         // 1 in a step in which resting eggs hatch
  float egg_rate = 0;      // sexual eggs per adult female per day
  float birth_rate = 0;    // neonates per adult female per day
  float adult_females = 0;
  float mating = 0;        // mating success
  int lag[stage_slots + 1] = {};   // history row of the animals now leaving, by stage
  float out_f[stage_slots + 1] = {};  // females and males leaving each stage, per day
  float out_m[stage_slots + 1] = {};
};

// Steps 1 and 2: the environment, the algae production and the food on offer.
void produce_algae(Table p, StepValues& v) {
  set_environment(p, v.t);
  if (control_.env_mode == 0) {
    seasonal_production(p, v.t, v.g1, v.g2);
  } else {
    supplied_production(p, v.t, v.g1, v.g2);
  }
  v.g1 = zero_if_negative(v.g1);
  v.g2 = zero_if_negative(v.g2);
  v.algae = state2_.algae_1 + state2_.algae_2;
  state2_.algae_prev = v.algae;
  if (v.algae != 0) {
    v.share_1 = single(static_cast<double>(state2_.algae_1) / v.algae);
    v.share_2 = single(1 - static_cast<double>(v.share_1));
  }
}

// Step 3: feeding and development of the feeding stages.
void feed(Table p, const StepValues& v) {
  float temp_response = parabola(compu3_.temperature, p[slot::zoo_temp_min], p[slot::zoo_temp_max]);
  float photo_response = parabola(compu3_.photoperiod, p[slot::zoo_photo_min], p[slot::zoo_photo_max]);
  float quality = single(static_cast<double>(v.share_1) * p[slot::quality_1] +
                         static_cast<double>(v.share_2) * p[slot::quality_2]);
  for (int s = 2; s <= v.n; ++s) {
    float& ing = stage(compu2_.ingestion, s);
    ing = ingestion(p(slot::ingest_max, s), v.algae, p(slot::ingest_half_sat, s), temp_response, photo_response,
                    p[slot::modifier_level], p(slot::modifier_mid, s), p(slot::modifier_width, s));
    stage(compu2_.dev_rate, s) =
        single(static_cast<double>(ing) * stage(compu1_.gain_per_ingest, s) * static_cast<double>(quality));
  }
}

// Step 4: adult food, the female share of births, mortality with starvation.
void set_mortality(Table p, StepValues& v) {
  const int n = v.n;
  v.adult_ingestion = stage(compu2_.ingestion, n);
  v.female_share = logistic(1.0, p[slot::food_mid], static_cast<double>(v.adult_ingestion) / p(slot::ingest_max, n),
                            p[slot::food_width]);
  stage(compu5_.mortality, 1) = p(slot::mort_base, 1);
  for (int s = 2; s <= n; ++s) {
    float z = logistic(p(slot::starve_mort_max, s), p(slot::starve_mid, s), stage(compu3_.starvation, s),
                       p(slot::starve_width, s));
    stage(compu5_.starve_factor, s) = z;
    stage(compu5_.mortality, s) = single((1 + static_cast<double>(z)) * p(slot::mort_base, s));
  }
}

// Steps 5 and 6: hatching once warmth and daylight have added up, and the
// rates of reproduction and mating.
void set_reproduction(Table p, StepValues& v) {
  const int n = v.n;
  v.hatch = state2_.degree_days >= p[slot::hatch_degree_days] && state2_.photo_sum >= p[slot::hatch_photo_sum]
                ? 1.0f
                : 0.0f;
  v.egg_rate = logistic(p[slot::sexual_egg_rate_max], p[slot::sexual_egg_mid], v.adult_ingestion,
                        p[slot::sexual_egg_width]);
  v.birth_rate = logistic(p[slot::birth_rate_max], p[slot::birth_mid], v.adult_ingestion, p[slot::birth_width]);
  v.adult_females = stage(state1_.stage_females, n);
  float male_ratio = 0;
  if (v.adult_females != 0) {
    male_ratio = single((static_cast<double>(stage(state1_.stage_males, n)) + stage(state1_.stage_males, 2)) /
                        stage(state1_.stage_total, n));
  }
  v.mating = single(male_ratio / (static_cast<double>(p[slot::mating_half_sat]) + male_ratio));
}

// Step 7: durations in steps and development ratios against the rate D_s ago.
void set_development_ratios(StepValues& v, const HistoryRings& rings) {
  set_duration_steps(v.n, static_cast<float>(v.step));
  v.lag[1] = lag_row(stage(compu1_.duration_steps, 1));
  stage(compu2_.dev_ratio, 1) = 1;
  for (int s = 2; s <= v.n; ++s) {
    float c = stage(compu1_.duration_steps, s);
    float& g = stage(compu2_.dev_ratio, s);
    float x = single(static_cast<double>(c) - (1 - static_cast<double>(g)));
    stage(compu2_.lag_steps, s) = x;
    v.lag[s] = x > c ? lag_row(x) : lag_row(c);
    float then = dev_history(rings.place(v.lag[s], s), s);
    g = then == 0 ? 1.0f : single(static_cast<double>(dev_history(rings.place(1, s), s)) / then);
    if (stage(state1_.stage_total, s) == 0) {
      g = 1;
    } else if (g > 2) {
      g = 2;
    }
  }
}

// Steps 8 to 10: hatchlings enter stage 1, births and the young maturing
// enter stage 2, the animals leaving each stage enter the next (the adults
// leave the population), and the mortality they met when they entered.
void set_stage_flows(Table p, StepValues& v, const HistoryRings& rings) {
  const int n = v.n;
  stage(recru2_.inflow_f, 1) = single(static_cast<double>(v.hatch) * state1_.resting_eggs);
  stage(recru2_.inflow_m, 1) = 0;
  const float born_f = single(static_cast<double>(v.female_share) * v.birth_rate * v.adult_females);
  const float born_m = single(static_cast<double>(v.birth_rate) * (1 - static_cast<double>(v.female_share)) *
                              v.adult_females * p[slot::male_birth_ratio]);
  stage(compu6_.births_f, 2) = born_f;
  stage(compu6_.births_m, 2) = born_m;
  v.out_f[1] = leaving(female_inflow_history(rings.place(v.lag[1], 1), 1), 1);
  v.out_m[1] = leaving(male_inflow_history(rings.place(v.lag[1], 1), 1), 1);
  stage(recru2_.inflow_f, 2) = single(static_cast<double>(born_f) + v.out_f[1]);
  stage(recru2_.inflow_m, 2) = single(static_cast<double>(born_m) + v.out_m[1]);
  stage(compu6_.mature_f, 2) = v.out_f[1];
  stage(compu6_.mature_m, 2) = v.out_m[1];

  for (int s = 1; s <= n; ++s) {
    stage(morta2_.mort_delayed, s) = mort_history(rings.place(lag_row(stage(compu1_.duration_steps, s)), s), s);
  }

  for (int s = 2; s <= n; ++s) {
    v.out_f[s] = leaving(female_inflow_history(rings.place(v.lag[s], s), s), s);
    v.out_m[s] = leaving(male_inflow_history(rings.place(v.lag[s], s), s), s);
    stage(recru2_.inflow_f, s + 1) = v.out_f[s];
    stage(recru2_.inflow_m, s + 1) = v.out_m[s];
    stage(compu6_.mature_f, s + 1) = v.out_f[s];
    stage(compu6_.mature_m, s + 1) = v.out_m[s];
  }
}

// Steps 11 to 14: deposition in cold water, the sums that trigger hatching,
// new sexual eggs and the resting-egg bank.
void update_eggs(Table p, const StepValues& v) {
  const double step = v.step;
  const float temperature = compu3_.temperature;
  if (temperature <= p[slot::deposit_temp]) {
    state1_.resting_eggs = single(static_cast<double>(state1_.resting_eggs) + state1_.sexual_eggs);
    state1_.sexual_eggs = 0;
  }

  // Cold resets the degree days; short days leave the photoperiod sum alone.
  if (temperature >= p[slot::dd_base_temp]) {
    state2_.degree_days = single(state2_.degree_days + (static_cast<double>(temperature) - p[slot::dd_base_temp]) * step);
  } else {
    state2_.degree_days = 0;
  }
  const float photoperiod = compu3_.photoperiod;
  if (photoperiod >= p[slot::photo_base]) {
    state2_.photo_sum = single(state2_.photo_sum + (static_cast<double>(photoperiod) - p[slot::photo_base]) * step);
  }

  const double egg_loss = static_cast<double>(p[slot::egg_mort]) * step;
  state1_.sexual_eggs =
      single((state1_.sexual_eggs + static_cast<double>(v.adult_females) * (1 - static_cast<double>(v.female_share)) *
                                        v.egg_rate * v.mating * step) *
             (1 - egg_loss));

  // The bank empties when the eggs hatch and loses eggs otherwise.
  if (state1_.resting_eggs > 0) {
    double r = state1_.resting_eggs;
    state1_.resting_eggs = zero_if_negative(single(r - v.hatch * r - egg_loss * r));
  }
}

// Steps 15 to 17: grazing of the feeding stages, the supply ceilings, and the
// algae.
void graze_algae(Table p, StepValues& v) {
  double grazing_sum = 0;
  for (int s = 2; s <= v.n; ++s) {
    grazing_sum += static_cast<double>(stage(compu2_.ingestion, s)) *
                   (stage(state1_.stage_females, s) +
                    static_cast<double>(p[slot::male_feed_ratio]) * stage(state1_.stage_males, s));
  }
  const float grazing = single(grazing_sum);

  if (control_.env_mode == 1) {
    if (state2_.algae_1 >= p[slot::ceiling_1]) v.g1 = 0;
    if (state2_.algae_2 >= p[slot::ceiling_2]) v.g2 = 0;
  }

  state2_.algae_1 = zero_if_negative(
      single(state2_.algae_1 + (v.g1 - static_cast<double>(v.share_1) * grazing) * v.step));
  state2_.algae_2 = zero_if_negative(
      single(state2_.algae_2 + (v.g2 - static_cast<double>(v.share_2) * grazing) * v.step));
}

// Steps 18 and 19: starvation grows while development falls short of the
// demand; survival, duration and densities of every stage.
void update_stages(Table p, const StepValues& v) {
  const double step = v.step;
  for (int s = 2; s <= v.n; ++s) {
    float& h = stage(compu3_.starvation, s);
    h = zero_if_negative(
        single(h + (static_cast<double>(stage(compu5_.demand, s)) - stage(compu2_.dev_rate, s)) * step));
  }

  for (int s = 1; s <= v.n; ++s) {
    const double g = stage(compu2_.dev_ratio, s);
    const double m = stage(compu5_.mortality, s);
    float& survival = stage(compu1_.survival, s);
    survival = single(survival + (stage(morta2_.mort_delayed, s) * g - m) * survival * step);
    float& duration = stage(compu1_.duration, s);
    duration = single(duration + (1 - g) * step);
    if (duration < p(slot::dur_min, s)) duration = p(slot::dur_min, s);
    float& females = stage(state1_.stage_females, s);
    float& males = stage(state1_.stage_males, s);
    females = zero_if_negative(
        single(females + (static_cast<double>(stage(recru2_.inflow_f, s)) - v.out_f[s] - m * females) * step));
    males = zero_if_negative(
        single(males + (static_cast<double>(stage(recru2_.inflow_m, s)) - v.out_m[s] - m * males) * step));
    stage(state1_.stage_total, s) = females + males;
  }
}

}  // namespace

void advance_step(Table p, const HistoryRings& rings) {
  StepValues v;
  v.n = step_stage_count();
  v.t = control_.time_now;
  v.step = control_.time_step;
  produce_algae(p, v);
  feed(p, v);
  set_mortality(p, v);
  set_reproduction(p, v);
  set_development_ratios(v, rings);
  set_stage_flows(p, v, rings);
  update_eggs(p, v);
  graze_algae(p, v);
  update_stages(p, v);
}

void shift_histories() {
  const int n = stage_count();
  for (int s = 1; s <= n; ++s) {
    const int rows = history_row_count(stage(compu1_.history_len, s));
    if (rows >= 2) {
      // Each column moves down one row through its buffer column, which
      // keeps the old rows 1 to n - 1 in its rows 2 to n.
      auto shift = [rows](float* column, float* buffer) {
        std::copy(column, column + rows - 1, buffer + 1);
        std::copy(buffer + 1, buffer + rows, column + 1);
      };
      shift(&dev_history(1, s), &dev_buffer(1, s));
      shift(&mort_history(1, s), &mort_buffer(1, s));
      shift(&male_inflow_history(1, s), &male_buffer(1, s));
      shift(&female_inflow_history(1, s), &female_buffer(1, s));
    }
    dev_history(1, s) = stage(compu2_.dev_rate, s);
    mort_history(1, s) = stage(compu5_.mortality, s);
    male_inflow_history(1, s) = stage(recru2_.inflow_m, s);
    female_inflow_history(1, s) = stage(recru2_.inflow_f, s);
  }
}

void HistoryRings::start() {
  const int n = stage_count();
  for (int s = 0; s <= stage_slots; ++s) {
    rows[s] = s >= 1 && s <= n ? history_row_count(stage(compu1_.history_len, s)) : 0;
    if (rows[s] < 2) rows[s] = 0;  // a history of one row is overwritten in place
    head[s] = 0;
    shifted[s] = false;
  }
}

void HistoryRings::shift() {
  const int n = stage_count();
  for (int s = 1; s <= n; ++s) {
    if (rows[s] >= 2) {
      head[s] = head[s] == 0 ? rows[s] - 1 : head[s] - 1;
      shifted[s] = true;
    }
    const int first = place(1, s);
    dev_history(first, s) = stage(compu2_.dev_rate, s);
    mort_history(first, s) = stage(compu5_.mortality, s);
    male_inflow_history(first, s) = stage(recru2_.inflow_m, s);
    female_inflow_history(first, s) = stage(recru2_.inflow_f, s);
  }
}

void HistoryRings::put_in_order() {
  for (int s = 1; s <= stage_slots; ++s) {
    if (!shifted[s]) continue;
    const int n = rows[s];
    // After a shift the buffer column holds the history's rows 2 to n in its
    // rows 2 to n; its row 1 the shift never writes.
    auto order = [this, s, n](float* column, float* buffer) {
      std::rotate(column, column + head[s], column + n);
      std::copy(column + 1, column + n, buffer + 1);
    };
    order(&dev_history(1, s), &dev_buffer(1, s));
    order(&mort_history(1, s), &mort_buffer(1, s));
    order(&male_inflow_history(1, s), &male_buffer(1, s));
    order(&female_inflow_history(1, s), &female_buffer(1, s));
    head[s] = 0;
    shifted[s] = false;
  }
}

}  // namespace tarvo::cerio

// ---------------------------------------------------------------------------
// Exported step functions.

void calcpar_(float* table) {
  tarvo::exported([&] { tarvo::cerio::prepare_run(tarvo::cerio::Table{table}); }, table);
}

void initial_(float* table) {
  tarvo::exported([&] { tarvo::cerio::initialise_run(tarvo::cerio::Table{table}); }, table);
}

void calcu_(float* table) {
  tarvo::exported([&] { tarvo::cerio::advance_step(tarvo::cerio::Table{table}, tarvo::cerio::HistoryRings{}); }, table);
}

void update_(void) { tarvo::exported(tarvo::cerio::shift_histories); }
