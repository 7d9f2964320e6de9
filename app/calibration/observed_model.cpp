// The model as the observations reader sees it, from the registry: which
// result files print a variable with a time, and from the base inputs the
// times they print.
#include <algorithm>
#include <cctype>

#include "app/calibration/observations.h"
#include "app/host/text.h"

namespace tarvo::app::calibration {

namespace {

bool is_header_figure(const registry::ResultSpec& spec) {
  const std::string_view description = spec.description;
  return description.ends_with("(header)") || description.ends_with("(run header)");
}

// Whether the file prints its rows with a time (statistics files do not).
bool prints_times(const ModelInfo& model, std::string_view file) {
  for (const registry::ResultSpec& spec : registry::result_specs(model))
    if (spec.file == file && (std::string_view(spec.name) == "time" || std::string_view(spec.name) == "year"))
      return true;
  return false;
}

// Whether name ("algae[2]", "nitrogen") is of the registry's family
// ("algae[alga]", "nitrogen"): the same word, and as many whole-number
// indices, counted from 1, as the family has placeholders.
bool of_family(std::string_view name, std::string_view family) {
  const auto open = family.find('[');
  if (open == std::string_view::npos) return name == family;
  if (name.substr(0, open + 1) != family.substr(0, open + 1) || !name.ends_with(']')) return false;
  const std::size_t placeholders = static_cast<std::size_t>(std::count(family.begin(), family.end(), ',')) + 1;
  const std::string_view indices = name.substr(open + 1, name.size() - open - 2);
  std::size_t count = 0;
  std::size_t start = 0;
  while (start <= indices.size()) {
    const auto comma = std::min(indices.find(',', start), indices.size());
    const std::string_view index = indices.substr(start, comma - start);
    if (index.empty() || index[0] == '0' ||
        !std::all_of(index.begin(), index.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return false;
    ++count;
    start = comma + 1;
  }
  return count == placeholders;
}

std::optional<double> number_entry(const registry::Layout& layout, const char* name) {
  const registry::InputEntry* entry = layout.find(name);
  return entry == nullptr ? std::nullopt : parse_number(entry->value);
}

}  // namespace

RegistryObservedModel::RegistryObservedModel(const ModelInfo& model, const std::string& base_dir) : model_(model) {
  const registry::Layout layout = registry::lay_out(model, registry::read_inputs(model, base_dir));
  // The landscape model starts at time 0 and has no start entry.
  double start = 0;
  if (layout.find("start_time") != nullptr) {
    const auto given = number_entry(layout, "start_time");
    if (!given) return;
    start = *given;
  } else if (model.name != "semi") {
    return;
  }
  const auto end = number_entry(layout, "end_time");
  if (end && start <= *end) times_ = std::make_pair(start, *end);
}

std::vector<std::string> RegistryObservedModel::files_printing(const std::string& variable) const {
  std::vector<std::string> files;
  for (const registry::ResultSpec& spec : registry::result_specs(model_)) {
    const std::string_view name = spec.name;
    if (is_header_figure(spec) || name == "time" || name == "year" || !prints_times(model_, spec.file)) continue;
    if (of_family(variable, name) && std::find(files.begin(), files.end(), spec.file) == files.end())
      files.emplace_back(spec.file);
  }
  return files;
}

std::vector<std::string> RegistryObservedModel::closest(const std::string& variable) const {
  registry::Layout names;
  for (const registry::ResultSpec& spec : registry::result_specs(model_)) {
    if (is_header_figure(spec) || !prints_times(model_, spec.file)) continue;
    registry::InputEntry entry;
    entry.name = spec.name;
    names.entries.push_back(entry);
  }
  return registry::closest_names(names, variable);
}

std::optional<std::pair<double, double>> RegistryObservedModel::printed_times(const std::string& file) const {
  if (!prints_times(model_, file)) return std::nullopt;
  return times_;
}

}  // namespace tarvo::app::calibration
