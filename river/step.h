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

struct Run {
  Values state{};
  RunValues values;
  PulseSchedule pulses;
};

// Forcing at time t, in days.
float water_temperature(ParameterTable table, float t);
float surface_radiation(ParameterTable table, float t);
float river_discharge(ParameterTable table, float t);

// The run's values, pulses and initial state at the start time t0.
void start_run(Run& run, ParameterTable table, float t0);

// Rates of change per day of the integrated values from one set of stage
// values and the phytoplankton's light response to them; the other columns
// get 0.
Values rates_of_change(const Values& stage, float light, ParameterTable table, const Switches& switches,
                       const RunValues& values);

// One fourth-order Runge-Kutta step of length dt from the clock t.
void step(Run& run, ParameterTable table, const Switches& switches, float t, float dt);

}  // namespace tarvo::river
