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

// The integrated values, whose rates of change a stage computes, in the
// order of their rates.
enum RateOf : int { n_rate, p_rate, pc_rate, zc_rate, fc_rate, rate_count };
constexpr Column integrated[rate_count] = {nitrogen, phosphorus, phyto_carbon, zoo_carbon, fish_carbon};
using Rates = std::array<float, rate_count>;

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

// The terms of a stage that depend only on its light response, temperature
// and discharge. The later stages take these inputs from the state as the
// first stage does (unless negative), so a step computes the terms once, and
// again only for inputs that differ. Each is the same product or quotient,
// in the same order, that the rates' formulas name.
struct ForcingTerms {
  double growth_per_light;  // L x growth_max
  double growth_temp;       // growth_temp x T
  double graze_temp;        // graze_temp x T
  double pred_temp;         // pred_temp x T
  double phyto_resp;        // phyto_resp x T
  double zoo_resp;          // zoo_resp x T
  double fish_resp;         // fish_resp x T
  double dilution;          // Q x 86400 / V, per day
};

ForcingTerms forcing_terms(const Values& s, float light, const RateParameters& k) {
  const double temp = s[temperature];
  return {double{light} * k.growth_max, k.growth_temp * temp, k.graze_temp * temp,
          k.pred_temp * temp,           k.phyto_resp * temp,  k.zoo_resp * temp,
          k.fish_resp * temp,           s[discharge] * seconds_per_day / k.volume};
}

bool same_forcing(const Values& a, const Values& b) {
  for (Column c : {chlorophyll, temperature, radiation, discharge})
    if (!same_bits(a[c], b[c])) return false;
  return true;
}

// Rates of change per day of the integrated values from one set of stage
// values. Growth, grazing and predation per unit of carbon are intermediate
// values and stay in double precision. Inlined into every stage, so that the
// compiler keeps the stage's values in registers.
[[gnu::always_inline]] inline Rates rates_of_change(const Values& s, const ForcingTerms& f,
                                                    const RateParameters& k, const Switches& switches) {
  double growth = f.growth_per_light;
  if (switches.n_limit == 1) growth *= monod(s[nitrogen], k.n_half);
  if (switches.p_limit == 1) growth *= monod(s[phosphorus], k.p_half);
  growth *= f.growth_temp;
  const double grazing = double{monod(s[phyto_carbon], k.graze_half)} * k.graze_max * f.graze_temp;
  const double predation = double{monod(s[zoo_carbon], k.pred_half)} * k.pred_max * f.pred_temp;

  const double n = s[nitrogen];
  const double p = s[phosphorus];
  const double pc = s[phyto_carbon];
  const double zc = s[zoo_carbon];
  const double fc = s[fish_carbon];
  const double d = f.dilution;

  Rates rate{};
  rate[n_rate] =
      static_cast<float>(-k.n_uptake * growth * pc * k.n_per_c + k.n_load_per_volume + (k.n_inflow - n) * d);
  rate[p_rate] =
      static_cast<float>(-k.p_uptake * growth * pc * k.p_per_c + k.p_load_per_volume + (k.p_inflow - p) * d);
  rate[pc_rate] = static_cast<float>((growth - f.phyto_resp) * k.phyto_eff * pc - k.phyto_mort * pc -
                                     grazing * zc + (k.phyto_carbon_inflow - pc) * d);
  rate[zc_rate] = static_cast<float>((k.zoo_carbon_inflow - zc) * d +
                                     (grazing * k.zoo_assim - f.zoo_resp) * k.zoo_eff * zc - k.zoo_mort * zc -
                                     predation * fc);
  rate[fc_rate] =
      static_cast<float>((predation * k.fish_assim - f.fish_resp) * k.fish_eff * fc - k.fish_mort * fc);
  return rate;
}

// The integrated values of a later stage: each moved on from the current
// value x with the previous stage's rate r over h, x + r h, never below 0.
void move_on(Values& stage, const Values& state, const Rates& rate, double h) {
  for (int i = 0; i < rate_count; ++i) {
    const Column c = integrated[i];
    stage[c] = non_negative(static_cast<float>(state[c] + rate[i] * h));
  }
}

// A stage's rates times dt and its weight, added to the sums.
void add_weighted(Rates& sum, const Rates& rate, float dt, double weight) {
  for (int i = 0; i < rate_count; ++i) sum[i] = static_cast<float>(sum[i] + rate[i] * double{dt} * weight);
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

  RateParameters& k = run.rates;
  k.volume = run.values.volume;
  k.n_uptake = table[n_uptake];
  k.n_per_c = table[n_per_c];
  k.n_inflow = table[n_inflow];
  k.p_uptake = table[p_uptake];
  k.p_per_c = table[p_per_c];
  k.p_inflow = table[p_inflow];
  k.n_load_per_volume = table[n_load] / k.volume;
  k.p_load_per_volume = table[p_load] / k.volume;
  k.growth_max = table[growth_max];
  k.growth_temp = table[growth_temp];
  k.phyto_resp = table[phyto_resp];
  k.phyto_eff = table[phyto_eff];
  k.phyto_mort = table[phyto_mort];
  k.phyto_carbon_inflow = run.values.phyto_carbon_inflow;
  k.graze_max = table[graze_max];
  k.graze_temp = table[graze_temp];
  k.zoo_assim = table[zoo_assim];
  k.zoo_resp = table[zoo_resp];
  k.zoo_eff = table[zoo_eff];
  k.zoo_mort = table[zoo_mort];
  k.zoo_carbon_inflow = run.values.zoo_carbon_inflow;
  k.pred_max = table[pred_max];
  k.pred_temp = table[pred_temp];
  k.fish_assim = table[fish_assim];
  k.fish_resp = table[fish_resp];
  k.fish_eff = table[fish_eff];
  k.fish_mort = table[fish_mort];
  k.n_half = table[n_half];
  k.p_half = table[p_half];
  k.graze_half = table[graze_half];
  k.pred_half = table[pred_half];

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

void step(Run& run, ParameterTable table, const Switches& switches, float t, float dt) {
  Values& state = run.state;
  const RateParameters& k = run.rates;
  // Stage 1 takes the current values. Stages 2 to 4 move the integrated
  // values on from them and take the others as they are, unless negative:
  // those are the same in all three, and so are the terms that depend on
  // them, which differ from stage 1's only for inputs that differ.
  //
  // The light response comes first: every stage waits for it, and it is the
  // longest chain of the step (a power, an exponential, a logarithm). The
  // forcing for the end of the step, which depends on the clock alone, comes
  // after it, so that the processor computes the two side by side.
  Values stage = state;
  for (Column c : {chlorophyll, temperature, radiation, discharge}) stage[c] = non_negative(state[c]);
  const ForcingTerms first_terms = forcing_terms(state, light_response(state, table, switches), k);
  const ForcingTerms later_terms =
      same_forcing(stage, state) ? first_terms : forcing_terms(stage, light_response(stage, table, switches), k);
  // The forcing at the clock before the step: the step ends with it, so
  // that it lags the state by one time step.
  Values forcing{};
  set_forcing(forcing, table, t);

  Rates rate = rates_of_change(state, first_terms, k, switches);
  Rates sum{};  // rate x dt x weight, summed over the stages
  add_weighted(sum, rate, dt, 1);
  // Stages 2, 3 and 4 with their weights: each moves dt / weight on with
  // the previous stage's rates.
  for (double weight : {2.0, 2.0, 1.0}) {
    move_on(stage, state, rate, dt / weight);
    rate = rates_of_change(stage, later_terms, k, switches);
    add_weighted(sum, rate, dt, weight);
  }

  float add_nitrogen = 0;
  float add_phosphorus = 0;
  take_pulse(run.pulses, t, add_nitrogen, add_phosphorus);
  state[nitrogen] = within_limits(static_cast<float>((sum[n_rate] / 6.0 + add_nitrogen) + state[nitrogen]));
  state[phosphorus] = within_limits(static_cast<float>((sum[p_rate] / 6.0 + add_phosphorus) + state[phosphorus]));
  for (RateOf i : {pc_rate, zc_rate, fc_rate}) {
    float& x = state[integrated[i]];
    x = within_limits(static_cast<float>(sum[i] / 6.0 + x));
  }

  for (Column c : {temperature, radiation, discharge}) state[c] = forcing[c];
  set_derived(state, table);
}

}  // namespace tarvo::river
