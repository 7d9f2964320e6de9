// The river model's input file: entries, parameter slots, limits and checks.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.h"

#include "core/run_set.h"
#include "core/token_entries.h"

namespace tarvo::river {

inline constexpr std::string_view input_file_name = "river_inp.txt";

// Longest label and sensitivity name, word, and subtitle, in characters.
inline constexpr std::size_t label_limit = token_label_limit;
inline constexpr std::size_t word_limit = token_word_limit;
inline constexpr std::size_t subtitle_limit = token_subtitle_limit;

// The 65 real parameters, in file order, by their slot in `param`.
namespace slot {
enum Slot : int {
  wt_mean,       // mean water temperature
  wt_amp,        // amplitude of the yearly temperature cycle
  wt_floor,      // lower bound of the water temperature
  wt_peak_day,   // day of the temperature maximum
  rad_mean,      // mean surface radiation
  rad_amp,       // amplitude of the yearly radiation cycle
  rad_peak_day,  // day of the radiation maximum
  flow_base,     // discharge outside the flood pulse, volume per second
  flow_peak,     // discharge at the top of the flood pulse
  flood_start,   // day the flood pulse begins
  flood_length,  // duration of the flood pulse, days
  volume,        // water volume, thousands of the discharge's volume unit
  spare,         // read, not used
  depth,         // depth of the water column, in the length unit of the extinctions (m for per m)
  ext_water,     // light extinction of the water itself, per unit of depth
  n_init,        // initial nitrogen concentration
  p_init,        // initial phosphorus concentration
  n_inflow,      // nitrogen concentration of the inflow
  p_inflow,      // phosphorus concentration of the inflow
  n_load,        // external nitrogen load, mass per day
  p_load,        // external phosphorus load, mass per day
  n_pulse_1,     // nitrogen added by pulse events 1 to 3
  n_pulse_2,
  n_pulse_3,
  p_pulse_1,  // phosphorus added by pulse events 1 to 3
  p_pulse_2,
  p_pulse_3,
  pulse_day_1,  // days of pulse events 1 to 3
  pulse_day_2,
  pulse_day_3,
  n_per_c,      // first factor of nitrogen uptake per unit of growth
  p_per_c,      // first factor of phosphorus uptake
  n_uptake,     // second factor of nitrogen uptake
  p_uptake,     // second factor of phosphorus uptake
  n_half,       // half-saturation nitrogen concentration of growth
  p_half,       // half-saturation phosphorus concentration of growth
  smith_slope,  // Smith light model: initial slope
  steele_opt,   // Steele light model: optimal light
  growth_max,   // multiplier of the light response
  phyto_eff,    // share of net production that becomes phytoplankton carbon
  c_per_chl,    // phytoplankton carbon per unit of chlorophyll
  growth_temp,  // growth per degree
  phyto_resp,   // phytoplankton respiration per degree
  phyto_mort,   // phytoplankton mortality, per day
  chl_init,     // initial chlorophyll concentration
  chl_inflow,   // chlorophyll concentration of the inflow
  graze_max,    // maximum grazing rate
  graze_half,   // half-saturation phytoplankton carbon of grazing
  zoo_assim,    // share of grazed carbon assimilated
  zoo_eff,      // share of net assimilation that becomes zooplankton carbon
  c_per_zoo,    // carbon per unit of zooplankton
  graze_temp,   // grazing per degree
  zoo_resp,     // zooplankton respiration per degree
  zoo_mort,     // zooplankton mortality, per day
  zoo_init,     // initial zooplankton concentration
  zoo_inflow,   // zooplankton concentration of the inflow
  pred_max,     // maximum predation rate of fish
  pred_half,    // half-saturation zooplankton carbon of predation
  fish_assim,   // share of eaten carbon assimilated
  fish_eff,     // share of net assimilation that becomes fish carbon
  c_per_fish,   // carbon per unit of fish
  pred_temp,    // predation per degree
  fish_resp,    // fish respiration per degree
  fish_mort,    // fish mortality, per day
  fish_init,    // initial fish concentration
  count
};
}  // namespace slot

inline constexpr int parameter_count = slot::count;
static_assert(parameter_count == 65);

// The parameter table a run reads: slots 0 to 64 of `param`.
using ParameterTable = std::span<const float, parameter_count>;

// Name of a parameter slot, for messages.
std::string_view parameter_name(int slot);

// The words of the file that name units and the y-axis.
enum class Word {
  temperature_unit,
  radiation_unit,
  discharge_unit,
  time_unit,
  y_axis_title,
  carbon_unit,
  nutrient_unit,
  chlorophyll_unit,
  zooplankton_unit,
  fish_unit,
  count
};
inline constexpr int word_count = static_cast<int>(Word::count);

// The switches read as integers.
struct Switches {
  std::int32_t n_limit = 0;      // 1: nitrogen limits growth
  std::int32_t p_limit = 0;      // 1: phosphorus limits growth
  std::int32_t light_model = 0;  // 0: Smith, otherwise Steele
};

// The run-set entries at the head of the file.
struct RunSetEntries {
  std::string_view sensitivity_name;  // label of the varied parameter
  float end_value = 0;
  float start_value = 0;
  float increment = 0;
  std::string_view subtitle;
  float start_time = 0;      // days
  float end_time = 0;        // days
  float time_step = 0;       // days
  std::uint32_t print_interval = 0;  // steps between printed rows
};

// Everything read from the input file. Texts point into the file's text.
struct RiverInput {
  RunSetEntries run_set;
  std::array<std::string_view, word_count> words{};
  Switches switches;
  std::array<float, parameter_count> parameters{};
  Sensitivity sensitivity;  // slot of the last label that names the sensitivity parameter

  std::string_view word(Word which) const { return words[static_cast<int>(which)]; }
};

// Reads and checks the whole input text, starting from the table `previous`.
// Every entry must be there and every value wholly a number of its kind; the
// time step must be above 0 and the print interval at least 1. Raises
// InputError naming the line, entry and token, also for a zero divisor.
// With faults given, a value that is not a number reads as 0 and its error
// goes there instead of being raised (a check that reports every fault).
RiverInput read_river_input(std::string_view text, ParameterTable previous,
                            std::vector<InputError>* faults = nullptr);

}  // namespace tarvo::river
