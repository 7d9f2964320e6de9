// Reading "river_inp.txt": 118 label/value entries in file order.
//
// Every entry must be there and every value wholly a number of its kind: a
// value that is not would shift the rest of the file and give results that
// look valid, so it is an error naming the entry and its token.
#include "river/params.h"

#include <cstddef>
#include <string>

#include "core/error.h"
#include "river/inputs.h"
#include "core/run_set.h"
#include "core/token_entries.h"

namespace tarvo::river {
namespace {

// Indexed by slot number, so the order must follow slot::Slot: wt_mean is slot 0 and volume slot
// 11. A name left out would not stop the build; it would shift the later names and leave the last
// one empty. The names only describe entries in messages. The sensitivity parameter is matched by
// the label in the file instead.
constexpr std::string_view parameter_names[parameter_count] = {
    "wt_mean",     "wt_amp",      "wt_floor",    "wt_peak_day", "rad_mean",    "rad_amp",     "rad_peak_day",
    "flow_base",   "flow_peak",   "flood_start", "flood_length", "volume",     "spare",       "depth",
    "ext_water",   "n_init",      "p_init",      "n_inflow",    "p_inflow",    "n_load",      "p_load",
    "n_pulse 1",   "n_pulse 2",   "n_pulse 3",   "p_pulse 1",   "p_pulse 2",   "p_pulse 3",   "pulse_day 1",
    "pulse_day 2", "pulse_day 3", "n_per_c",     "p_per_c",     "n_uptake",    "p_uptake",    "n_half",
    "p_half",      "smith_slope", "steele_opt",  "growth_max",  "phyto_eff",   "c_per_chl",   "growth_temp",
    "phyto_resp",  "phyto_mort",  "chl_init",    "chl_inflow",  "graze_max",   "graze_half",  "zoo_assim",
    "zoo_eff",     "c_per_zoo",   "graze_temp",  "zoo_resp",    "zoo_mort",    "zoo_init",    "zoo_inflow",
    "pred_max",    "pred_half",   "fish_assim",  "fish_eff",    "c_per_fish",  "pred_temp",   "fish_resp",
    "fish_mort",   "fish_init",
};

// What follows the label of an entry after the run-set head.
enum class Kind { text, parameter, word, integer };

// Entry::target holds these values as plain integers; switch_of and switch_name cast them back.
enum class SwitchId { n_limit, p_limit, light_model };

// One step of the reading loop in read_river_input: kind selects how the value is read, and target
// where it goes. For a text entry target is 0 and is not looked at.
struct Entry {
  int number;  // position in the file, from 1
  Kind kind;
  int target;  // parameter slot, Word or SwitchId
};

// Short builders keep the entry table close to the file's layout: a text
// that is read and ignored, a parameter, a word, an integer switch.
constexpr Entry T(int n) { return {n, Kind::text, 0}; }
constexpr Entry P(int n, slot::Slot s) { return {n, Kind::parameter, s}; }
constexpr Entry W(int n, Word w) { return {n, Kind::word, static_cast<int>(w)}; }
constexpr Entry I(int n, SwitchId s) { return {n, Kind::integer, static_cast<int>(s)}; }

using namespace slot;

// Entries 11 to 118, in file order.
constexpr Entry model_entries[] = {
    P(11, wt_mean), P(12, wt_amp), P(13, wt_floor), W(14, Word::temperature_unit), P(15, wt_peak_day), T(16),
    P(17, rad_mean), P(18, rad_amp), W(19, Word::radiation_unit), P(20, rad_peak_day), T(21),
    P(22, flow_base), P(23, flow_peak), W(24, Word::discharge_unit), P(25, flood_start), P(26, flood_length),
    T(27),
    P(28, volume), P(29, spare), P(30, depth), P(31, ext_water), T(32),
    P(33, n_init), P(34, p_init), P(35, n_inflow), P(36, p_inflow), T(37),
    P(38, n_load), P(39, p_load), T(40),
    P(41, n_pulse_1), P(42, n_pulse_2), P(43, n_pulse_3),
    P(44, p_pulse_1), P(45, p_pulse_2), P(46, p_pulse_3), T(47),
    P(48, pulse_day_1), P(49, pulse_day_2), P(50, pulse_day_3), W(51, Word::time_unit),
    P(52, n_per_c), P(53, p_per_c), T(54),
    W(55, Word::y_axis_title), W(56, Word::carbon_unit),
    P(57, n_uptake), I(58, SwitchId::n_limit), P(59, p_uptake), I(60, SwitchId::p_limit), T(61),
    P(62, n_half), P(63, p_half), W(64, Word::nutrient_unit), P(65, smith_slope), T(66),
    P(67, steele_opt), T(68), I(69, SwitchId::light_model), P(70, growth_max), T(71),
    P(72, phyto_eff), T(73), P(74, c_per_chl), T(75), P(76, growth_temp), P(77, phyto_resp), T(78),
    P(79, phyto_mort), T(80), P(81, chl_init), P(82, chl_inflow), W(83, Word::chlorophyll_unit),
    P(84, graze_max), T(85), P(86, graze_half), T(87), P(88, zoo_assim), T(89), P(90, zoo_eff), T(91),
    P(92, c_per_zoo), T(93), P(94, graze_temp), P(95, zoo_resp), T(96), P(97, zoo_mort), T(98),
    P(99, zoo_init), P(100, zoo_inflow), W(101, Word::zooplankton_unit),
    P(102, pred_max), T(103), P(104, pred_half), T(105), P(106, fish_assim), T(107), P(108, fish_eff), T(109),
    P(110, c_per_fish), T(111), P(112, pred_temp), P(113, fish_resp), T(114), P(115, fish_mort), T(116),
    P(117, fish_init), W(118, Word::fish_unit),
};

// The table runs from entry 11 to 118 without gaps and holds every parameter
// once, in slot order.
constexpr bool entries_in_file_order() {
  // Advances only on parameter entries, because && skips the increment for other kinds. Entries 11
  // to 13 take slots 0 to 2, the word at 14 leaves the count at 3, and entry 15 must then be slot
  // 3, wt_peak_day.
  int expected_slot = 0;
  for (std::size_t i = 0; i < std::size(model_entries); ++i) {
    if (model_entries[i].number != static_cast<int>(i) + 11) return false;
    if (model_entries[i].kind == Kind::parameter && model_entries[i].target != expected_slot++) return false;
  }
  // Catches parameters missing at the end of the table, which the loop alone would not notice.
  return expected_slot == parameter_count;
}
// 118 - 11 + 1 entries; a new entry changes this number and the numbering of all that follow it.
static_assert(std::size(model_entries) == 108);
static_assert(entries_in_file_order());

// The reader's targets follow the model's table of entries, entry by entry:
// a text where it has none, a parameter where it has a real of the same
// name, a word where a text, a switch where an integer.
constexpr bool targets_follow_the_table() {
  for (const Entry& entry : model_entries) {
    const FileEntry& item = file_order[entry.number - 1];
    if (item.family.empty() != (entry.kind == Kind::text)) return false;
    if (item.family.empty()) continue;
    if (!has_entry(input_entries, item.family)) return false;
    const EntryDescription& described = entry_named(input_entries, item.family);
    const ValueKind wanted = entry.kind == Kind::parameter ? ValueKind::real
                             : entry.kind == Kind::integer ? ValueKind::integer
                                                           : ValueKind::text;
    if (described.kind != wanted) return false;
    if (entry.kind != Kind::parameter) continue;
    const std::string_view name = parameter_names[entry.target], family = item.family;
    const bool same = item.index == 0 ? name == family
                                      : name.size() == family.size() + 2 && name.starts_with(family) &&
                                            name[family.size()] == ' ' && name.back() == '0' + item.index;
    if (!same) return false;
  }
  return std::size(file_order) == std::size(model_entries) + 10;
}
static_assert(targets_follow_the_table());

// Entry number of a parameter slot.
int entry_of_slot(int parameter) {
  // A linear search is enough, since only the error path of reject_zero asks. Slot 11, volume,
  // gives entry 28; 0 means that no entry holds the slot.
  for (const Entry& entry : model_entries)
    if (entry.kind == Kind::parameter && entry.target == parameter) return entry.number;
  return 0;
}

// Entries 1 to 10: the run-set header and a text.
RunSetEntries read_run_set(TokenEntries& in) {
  // Consumes entries 1 to 9, so the reader then stands at the label of entry 10.
  const TokenRunSetHeader header = read_token_run_set_header(in);
  RunSetEntries run_set;
  run_set.sensitivity_name = header.sensitivity_name;
  run_set.end_value = header.end_value;
  run_set.start_value = header.start_value;
  run_set.increment = header.increment;
  run_set.subtitle = header.subtitle;
  run_set.start_time = header.start_time;
  run_set.end_time = header.end_time;
  run_set.time_step = header.time_step;
  run_set.print_interval = header.print_interval;
  in.label(entry_text(10, "text"));
  // The word is dropped, but it has to be consumed, or entry 11 would start one token early.
  in.word(entry_text(10, "text"), word_limit);
  return run_set;
}

// Returns a reference so that the reading loop can assign the integer straight into the right
// field. The light_model case leaves the switch and shares the final return, which gives every
// path a result.
std::int32_t& switch_of(Switches& switches, int id) {
  switch (static_cast<SwitchId>(id)) {
    case SwitchId::n_limit: return switches.n_limit;
    case SwitchId::p_limit: return switches.p_limit;
    case SwitchId::light_model: break;
  }
  return switches.light_model;
}

std::string_view switch_name(int id) {
  switch (static_cast<SwitchId>(id)) {
    case SwitchId::n_limit: return "n_limit";
    case SwitchId::p_limit: return "p_limit";
    case SwitchId::light_model: break;
  }
  return "light_model";
}

// A divisor of the model that is 0 in the file.
void reject_zero(const RiverInput& input, const std::array<ValuePlace, parameter_count>& spots, int parameter,
                 std::string_view why) {
  if (input.parameters[parameter] != 0) return;
  // Only the Steele optimum's limit depends on another entry (the light model
  // that divides by it); the others are the model's table's.
  if (parameter != steele_opt && limits_of(input_entries, parameter_name(parameter)).contains(0)) return;
  const ValuePlace& place = spots[parameter];
  throw InputError(std::string(input_file_name), place.line, 0, std::string(place.token),
                   entry_text(entry_of_slot(parameter), parameter_name(parameter)) + " must not be 0" +
                       std::string(why));
}

// Has to run after the last entry is read: whether steele_opt may be 0 depends on light_model,
// which stands at entry 69, after steele_opt at entry 67. The first zero found throws, so one
// error names one entry.
void check_divisors(const RiverInput& input, const std::array<ValuePlace, parameter_count>& spots) {
  reject_zero(input, spots, volume, ": it divides the discharge into a dilution rate");
  if (input.switches.light_model != 0)
    reject_zero(input, spots, steele_opt, ": the Steele light model divides by it");
  reject_zero(input, spots, c_per_chl, ": chlorophyll is phytoplankton carbon divided by it");
  reject_zero(input, spots, c_per_zoo, ": zooplankton is its carbon divided by it");
  reject_zero(input, spots, c_per_fish, ": fish is its carbon divided by it");
}

}  // namespace

std::string_view parameter_name(int parameter) {
  // A slot outside 0 to 64 gives an empty name instead of reading past the table.
  return parameter >= 0 && parameter < parameter_count ? parameter_names[parameter] : std::string_view{};
}

RiverInput read_river_input(std::string_view text, ParameterTable previous, std::vector<InputError>* faults) {
  RiverInput input;
  std::copy(previous.begin(), previous.end(), input.parameters.begin());
  std::array<ValuePlace, parameter_count> spots{};

  TokenEntries in(input_file_name, text);
  in.keep_value_faults(faults);
  input.run_set = read_run_set(in);
  for (const Entry& entry : model_entries) {
    switch (entry.kind) {
      case Kind::text: {
        const std::string what = entry_text(entry.number, "text");
        in.label(what);
        in.word(what, word_limit);
        break;
      }
      case Kind::word: {
        const std::string what = entry_text(entry.number, "word");
        in.label(what);
        input.words[entry.target] = in.word(what, word_limit);
        break;
      }
      case Kind::integer: {
        const std::string what = entry_text(entry.number, switch_name(entry.target));
        in.label(what);
        switch_of(input.switches, entry.target) = in.integer(what);
        break;
      }
      case Kind::parameter: {
        const std::string what = entry_text(entry.number, parameter_name(entry.target));
        const std::string_view label = in.label(what);
        input.parameters[entry.target] = in.real(what, &spots[entry.target]);
        input.sensitivity.consider(label, input.run_set.sensitivity_name, entry.target, spots[entry.target].line);
        break;
      }
    }
  }
  check_divisors(input, spots);
  return input;
}

}  // namespace tarvo::river
