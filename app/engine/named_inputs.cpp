/*
 * Answers a sweep's questions about named inputs by passing them to the registry. The constructor
 * reads the base input files and lays them out once, and later calls look names up in that layout.
 * Planning uses the checks of names, kinds and values; each run then uses changed_texts to get its
 * edited files. The base state is not changed after construction, so every run starts from the
 * same inputs.
 */
#include "app/engine/named_inputs.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <set>

#include "app/registry/registry.h"
#include "app/host/text.h"

namespace tarvo::app::engine {

namespace reg = tarvo::app::registry;

struct RegistryInputs::State {
  // Not owned: the model must outlive this object.
  const ModelInfo* model;
  reg::InputFiles files;
  reg::Layout layout;
  std::vector<std::string> problems;
  std::set<std::string> known_problems;  // of the whole check, which a run's values may keep
};

RegistryInputs::RegistryInputs(const ModelInfo& model, const std::string& base_dir) : state_(new State) {
  state_->model = &model;
  state_->files = reg::read_inputs(model, base_dir);
  state_->layout = reg::lay_out(model, state_->files);
  for (const reg::Problem& problem : state_->layout.problems) state_->problems.push_back(problem.message());
  // Checked only when the layout has no problems. What the base inputs already get wrong is
  // remembered, so that a run is not refused for it.
  if (state_->problems.empty()) state_->known_problems = reg::problem_messages(model, state_->files);
}

// Defined here, where State is complete, as unique_ptr needs to delete it.
RegistryInputs::~RegistryInputs() = default;

const std::vector<std::string>& RegistryInputs::problems() const { return state_->problems; }

std::optional<std::string> RegistryInputs::unknown(const std::string& name) const {
  if (state_->layout.find(name) != nullptr) return std::nullopt;
  std::string message = "unknown input \"" + name + "\"";
  const auto close = reg::closest_names(state_->layout, name);
  // Three close names read "(did you mean a, b or c?)": the last is joined by "or", those between
  // by commas.
  for (std::size_t i = 0; i < close.size(); ++i)
    message += (i == 0 ? " (did you mean " : i + 1 == close.size() ? " or " : ", ") + close[i];
  if (!close.empty()) message += "?)";
  return message;
}

PlanInputs::Kind RegistryInputs::kind(const std::string& name) const {
  const reg::InputEntry* entry = state_->layout.find(name);
  if (entry == nullptr) return Kind::text;
  switch (entry->kind()) {
    case reg::Kind::real:
      return Kind::real;
    case reg::Kind::integer:
      return Kind::integer;
    case reg::Kind::text:
      return Kind::text;
  }
  return Kind::text;
}

// The first objection wins: the name, then the value itself, then whether it can be rendered in
// its field, and last its limits.
std::optional<std::string> RegistryInputs::refusal(const std::string& name, const std::string& value) const {
  const reg::InputEntry* entry = state_->layout.find(name);
  if (entry == nullptr) return unknown(name);
  if (auto why = reg::refusal(*entry, value)) return why;
  const reg::Rendering rendering = reg::render(*entry, value);
  if (!rendering.refusal.empty()) return rendering.refusal;
  return reg::limit_refusal(*entry, value);
}

std::optional<std::string> RegistryInputs::warning(const std::string& name, const std::string& value) const {
  const reg::InputEntry* entry = state_->layout.find(name);
  if (entry == nullptr) return std::nullopt;
  return reg::range_warning(*entry, value);
}

std::string RegistryInputs::fit(const std::string& name, double value) const {
  const reg::InputEntry* entry = state_->layout.find(name);
  // The shortest text that reads back as the value in single precision; when
  // the field is narrower, the value rounded to fewer significant digits.
  for (int digits = 9; digits >= 1; --digits) {
    char rounded[64];
    std::snprintf(rounded, sizeof rounded, "%.*g", digits, value);
    const float stored = static_cast<float>(std::strtod(rounded, nullptr));
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, stored);
    const std::string candidate(text, end.ptr);
    if (entry == nullptr || reg::render(*entry, candidate).refusal.empty()) return candidate;
  }
  char text[64];
  // Reached when even one digit is refused. The text returned does not fit the field, so refusal
  // will still object to it.
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

std::string RegistryInputs::changed_texts(const std::vector<std::string>& names, const std::vector<std::string>& values,
                                          std::map<std::string, std::string>& texts) const {
  // Cleared first, so that texts is empty whenever a reason is returned, and also when there are
  // no names to set.
  texts.clear();
  if (names.empty()) return {};
  std::vector<reg::Assignment> assignments;
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) assignments.push_back({names[i], values[i]});
  reg::ChangedTexts changes =
      reg::changed_texts(*state_->model, state_->files, state_->layout, state_->known_problems, assignments);
  std::string why;
  // All refusals are gathered into one reason, and a single one holds back every changed text.
  for (const reg::Problem& problem : changes.refused) why += (why.empty() ? "" : "; ") + problem.message();
  if (why.empty()) texts = std::move(changes.texts);
  return why;
}

}  // namespace tarvo::app::engine
