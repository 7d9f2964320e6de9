// State of one run of the river model and its integration step.
#pragma once

#include <array>
#include <cstdint>

#include "river/params.h"

namespace tarvo::river {

// The eleven state values, in the column order of the result files.
enum Column : int {
  nitrogen,       // N, integrated
  phosphorus,     // P, integrated
  chlorophyll,    // CHL = PC / c_per_chl
  zooplankton,    // ZOO = ZC / c_per_zoo
  fish,           // FISH = FC / c_per_fish
  phyto_carbon,   // PC, integrated
  zoo_carbon,     // ZC, integrated
  fish_carbon,    // FC, integrated
  temperature,    // T, forcing
  radiation,      // I, forcing
  discharge,      // Q, forcing, volume per second
  column_count
};

using Values = std::array<float, column_count>;

// Values converted from the parameter table at the start of every run.
struct RunValues {
  float volume = 0;              // 1000 x volume, the discharge's volume unit
  float phyto_carbon_inflow = 0;  // chl_inflow x c_per_chl
  float zoo_carbon_inflow = 0;    // zoo_inflow x c_per_zoo
};

inline constexpr int pulse_count = 3;

// The nutrient pulse events in file order, and the next one to fire.
struct PulseSchedule {
  std::array<float, pulse_count> day{};
  std::array<float, pulse_count> nitrogen{};
  std::array<float, pulse_count> phosphorus{};
  int next = 0;  // index of the pending event; pulse_count when all have fired
};

// The parameters of the rates of change, widened once per run to the double
// precision their formulas are evaluated in. Widening a float is exact, so
// the rates see the table's values without converting them in every stage.
struct RateParameters {
  double n_uptake = 0, n_per_c = 0, n_inflow = 0;
  double p_uptake = 0, p_per_c = 0, p_inflow = 0;
  double n_load_per_volume = 0, p_load_per_volume = 0;  // load / V, per day
  double volume = 0;                                     // V
  double growth_max = 0, growth_temp = 0, phyto_resp = 0, phyto_eff = 0, phyto_mort = 0;
  double phyto_carbon_inflow = 0;
  double graze_max = 0, graze_temp = 0, zoo_assim = 0, zoo_resp = 0, zoo_eff = 0, zoo_mort = 0;
  double zoo_carbon_inflow = 0;
  double pred_max = 0, pred_temp = 0, fish_assim = 0, fish_resp = 0, fish_eff = 0, fish_mort = 0;
  // Half-saturation values, which monod takes as they are.
  float n_half = 0, p_half = 0, graze_half = 0, pred_half = 0;
};

struct Run {
  Values state{};
  RunValues values;
  RateParameters rates;
  PulseSchedule pulses;
};

// Forcing at time t, in days.
float water_temperature(ParameterTable table, float t);
float surface_radiation(ParameterTable table, float t);
float river_discharge(ParameterTable table, float t);

// The run's values, pulses and initial state at the start time t0.
void start_run(Run& run, ParameterTable table, float t0);

// One fourth-order Runge-Kutta step of length dt from the clock t.
void step(Run& run, ParameterTable table, const Switches& switches, float t, float dt);

}  // namespace tarvo::river
