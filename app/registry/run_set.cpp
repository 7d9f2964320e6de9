// How many runs the run-set header of a model's inputs asks for, counted as
// the model counts them.
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/host/text.h"
#include "app/registry/registry.h"
#include "core/count_rule.h"

namespace tarvo::app::registry {

RunSet run_set_of(const ModelInfo& model, const Layout& layout) {
  RunSet set;
  if (model.layout != ResultLayout::run_set) return set;
  const auto value = [&](const char* name) -> std::optional<float> {
    const InputEntry* entry = layout.find(name);
    if (entry == nullptr) return std::nullopt;
    const auto number = parse_number(entry->value);
    if (!number) return std::nullopt;
    // A fixed-column number written without a point has implied decimals.
    const bool implied = entry->fixed_columns() && entry->value.find('.') == std::string::npos;
    return static_cast<float>(implied ? *number * std::pow(10.0, -entry->implied_decimals) : *number);
  };
  const auto end = value("end_value"), start = value("start_value"), increment = value("increment");
  if (!end || !start || !increment) return set;
  // The cladoceran model counts in single precision and always makes a run.
  const bool single = model.name == "cerio";
  const Quotient quotient = single ? Quotient::single_precision : Quotient::double_precision;
  if (!count_fits(*end, *start, *increment, quotient)) return set;
  const int runs = single ? count_of_single(*end, *start, *increment) : count_of(*end, *start, *increment);
  set.runs = single ? std::max(runs, 1) : runs;
  if (const InputEntry* name = layout.find("sensitivity_name")) set.varied = std::string(trim(name->value));
  return set;
}

}  // namespace tarvo::app::registry
