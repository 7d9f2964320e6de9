// One time step of the river reach: the forcing, the growth, grazing and
// predation terms, the rates of change and the Runge-Kutta step.
#include "river/step.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "river/equations.h"

namespace tarvo::river {
namespace {

using namespace slot;

constexpr Column integrated[] = {nitrogen, phosphorus, phyto_carbon, zoo_carbon, fish_carbon};

// Highest value an integrated quantity may take, 1e12 in single precision.
constexpr float ceiling = 1e12f;
static_assert(ceiling == 999999995904.0f);

// Stage values are never negative. A value that is not a number stays so.
float non_negative(float value) { return value < 0 ? 0.0f : value; }

float within_limits(float value) {
  if (value < 0) return 0.0f;
  if (value > ceiling) return ceiling;
  return value;
}

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Depth-averaged light response of the phytoplankton to the stage's light.
float light_response(const Values& s, ParameterTable table, const Switches& switches) {
  const float extinction = rad_ext(s[chlorophyll], table[ext_water]);
  if (switches.light_model == 0)
    return smith(s[radiation], table[smith_slope], extinction, table[depth], s[chlorophyll]);
  return steele(s[radiation], table[steele_opt], extinction, table[depth]);
}

// The terms below are intermediate values of the rates: they stay in double
// precision; only the light response and the saturation fractions, results
// of the model's equation functions, come in single precision.

// Gross growth per unit of phytoplankton carbon under the stage's light
// response.
double phyto_growth(const Values& s, float light, ParameterTable table, const Switches& switches) {
  double rate = double{light} * table[growth_max];
  if (switches.n_limit == 1) rate *= monod(s[nitrogen], table[n_half]);
  if (switches.p_limit == 1) rate *= monod(s[phosphorus], table[p_half]);
  return rate * (double{table[growth_temp]} * s[temperature]);
}

// Grazing per unit of zooplankton carbon.
double zoo_grazing(const Values& s, ParameterTable table) {
  return double{monod(s[phyto_carbon], table[graze_half])} * table[graze_max] *
         (double{table[graze_temp]} * s[temperature]);
}

// Predation per unit of fish carbon.
double fish_predation(const Values& s, ParameterTable table) {
  return double{monod(s[zoo_carbon], table[pred_half])} * table[pred_max] *
         (double{table[pred_temp]} * s[temperature]);
}

// Which pulse additions fire in a step at the clock t: at most one event, and
// only after all events before it.
void take_pulse(PulseSchedule& pulses, float t, float& add_nitrogen, float& add_phosphorus) {
  add_nitrogen = 0;
  add_phosphorus = 0;
  if (pulses.next >= pulse_count || !(pulses.day[pulses.next] <= t)) return;
  add_nitrogen = pulses.nitrogen[pulses.next];
  add_phosphorus = pulses.phosphorus[pulses.next];
  ++pulses.next;
}

void set_forcing(Values& state, ParameterTable table, float t) {
  state[temperature] = water_temperature(table, t);
  state[radiation] = surface_radiation(table, t);
  state[discharge] = river_discharge(table, t);
}

void set_derived(Values& state, ParameterTable table) {
  state[chlorophyll] = static_cast<float>(double{state[phyto_carbon]} / table[c_per_chl]);
  state[zooplankton] = static_cast<float>(double{state[zoo_carbon]} / table[c_per_zoo]);
  state[fish] = static_cast<float>(double{state[fish_carbon]} / table[c_per_fish]);
}

}  // namespace

float water_temperature(ParameterTable table, float t) {
  return per_year(table[wt_mean], table[wt_amp], table[wt_floor], table[wt_peak_day], t);
}

float surface_radiation(ParameterTable table, float t) {
  const float light = static_cast<float>(
      table[rad_mean] + table[rad_amp] * std::cos(radians_per_day * (double{t} - table[rad_peak_day])));
  return light > 0 ? light : 0.0f;
}

float river_discharge(ParameterTable table, float t) {
  return triang(table[flow_base], table[flow_peak], table[flood_start], table[flood_length], t);
}

void start_run(Run& run, ParameterTable table, float t0) {
  run.values.volume = static_cast<float>(1000.0 * table[volume]);
  run.values.phyto_carbon_inflow = static_cast<float>(double{table[chl_inflow]} * table[c_per_chl]);
  run.values.zoo_carbon_inflow = static_cast<float>(double{table[zoo_inflow]} * table[c_per_zoo]);

  run.pulses.day = {table[pulse_day_1], table[pulse_day_2], table[pulse_day_3]};
  run.pulses.nitrogen = {table[n_pulse_1], table[n_pulse_2], table[n_pulse_3]};
  run.pulses.phosphorus = {table[p_pulse_1], table[p_pulse_2], table[p_pulse_3]};
  run.pulses.next = 0;

  Values& state = run.state;
  state[nitrogen] = table[n_init];
  state[phosphorus] = table[p_init];
  state[chlorophyll] = table[chl_init];
  state[zooplankton] = table[zoo_init];
  state[fish] = table[fish_init];
  state[phyto_carbon] = static_cast<float>(double{table[chl_init]} * table[c_per_chl]);
  state[zoo_carbon] = static_cast<float>(double{table[zoo_init]} * table[c_per_zoo]);
  state[fish_carbon] = static_cast<float>(double{table[fish_init]} * table[c_per_fish]);
  set_forcing(state, table, t0);
}

Values rates_of_change(const Values& s, float light, ParameterTable table, const Switches& switches,
                       const RunValues& values) {
  const double growth = phyto_growth(s, light, table, switches);
  const double grazing = zoo_grazing(s, table);
  const double predation = fish_predation(s, table);
  const double water_volume = values.volume;
  const double dilution = s[discharge] * seconds_per_day / water_volume;  // per day

  const double n = s[nitrogen];
  const double p = s[phosphorus];
  const double pc = s[phyto_carbon];
  const double zc = s[zoo_carbon];
  const double fc = s[fish_carbon];
  const double temp = s[temperature];
  auto par = [&](Slot which) { return double{table[which]}; };

  Values rate{};
  rate[nitrogen] = static_cast<float>(-par(n_uptake) * growth * pc * par(n_per_c) + par(n_load) / water_volume +
                                      (par(n_inflow) - n) * dilution);
  rate[phosphorus] = static_cast<float>(-par(p_uptake) * growth * pc * par(p_per_c) + par(p_load) / water_volume +
                                        (par(p_inflow) - p) * dilution);
  rate[phyto_carbon] =
      static_cast<float>((growth - par(phyto_resp) * temp) * par(phyto_eff) * pc - par(phyto_mort) * pc -
                         grazing * zc + (values.phyto_carbon_inflow - pc) * dilution);
  rate[zoo_carbon] = static_cast<float>((values.zoo_carbon_inflow - zc) * dilution +
                                        (grazing * par(zoo_assim) - par(zoo_resp) * temp) * par(zoo_eff) * zc -
                                        par(zoo_mort) * zc - predation * fc);
  rate[fish_carbon] = static_cast<float>((predation * par(fish_assim) - par(fish_resp) * temp) * par(fish_eff) * fc -
                                         par(fish_mort) * fc);
  return rate;
}

void step(Run& run, ParameterTable table, const Switches& switches, float t, float dt) {
  constexpr double weights[4] = {1, 2, 2, 1};
  Values& state = run.state;
  Values sum{};   // rate x dt x weight, summed over the stages
  Values rate{};  // rates of the previous stage
  Values stage = state;
  // The light response depends only on the radiation and the chlorophyll,
  // which the later stages take from the state as the first stage does
  // (unless negative): it is computed once, and again only for inputs that
  // differ.
  float light = light_response(stage, table, switches);
  for (int s = 0; s < 4; ++s) {
    const double w = weights[s];
    if (s > 0) {
      const double h = dt / w;
      for (Column c : integrated) stage[c] = non_negative(static_cast<float>(state[c] + rate[c] * h));
      for (Column c : {chlorophyll, temperature, radiation, discharge}) stage[c] = non_negative(state[c]);
    }
    if (s == 1 && !(same_bits(stage[chlorophyll], state[chlorophyll]) && same_bits(stage[radiation], state[radiation])))
      light = light_response(stage, table, switches);
    rate = rates_of_change(stage, light, table, switches, run.values);
    for (Column c : integrated) sum[c] = static_cast<float>(sum[c] + rate[c] * double{dt} * w);
  }

  float add_nitrogen = 0;
  float add_phosphorus = 0;
  take_pulse(run.pulses, t, add_nitrogen, add_phosphorus);
  state[nitrogen] = within_limits(static_cast<float>((sum[nitrogen] / 6.0 + add_nitrogen) + state[nitrogen]));
  state[phosphorus] =
      within_limits(static_cast<float>((sum[phosphorus] / 6.0 + add_phosphorus) + state[phosphorus]));
  for (Column c : {phyto_carbon, zoo_carbon, fish_carbon})
    state[c] = within_limits(static_cast<float>(sum[c] / 6.0 + state[c]));

  // The forcing is taken at the clock before the step, so that it lags the
  // state by one time step.
  set_forcing(state, table, t);
  set_derived(state, table);
}

}  // namespace tarvo::river
