// Reading and checking a calibration's settings.
#include "app/calibration/parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/engine/checksum.h"
#include "app/host/text.h"
#include "app/registry/registry.h"

namespace tarvo::app::calibration {

using engine::sha256_hex;

namespace {

// The shortest text that reads back as the same double.
std::string number_text(double value) {
  char text[40];
  // Most short decimals survive 15 digits, so 0.1 stays "0.1". Seventeen digits are enough for any
  // finite double, so the last format needs no check.
  for (int digits = 15; digits < 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) return text;
  }
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

// The text becomes part of fingerprint(), so a change of format or of the parameters' order
// changes the fingerprint. A log range reads like k=0.1:2(log).
std::string ranges_text(const std::vector<Parameter>& parameters) {
  std::string text;
  for (const Parameter& parameter : parameters)
    text += (text.empty() ? "" : " ") + parameter.name + "=" + number_text(parameter.low) + ":" +
            number_text(parameter.high) + (parameter.log ? "(log)" : "");
  return text;
}

std::string weights_text(const std::map<std::string, double>& weights) {
  std::string text;
  // The map iterates by name, so the order in which weights were given does not show in the text.
  for (const auto& [name, weight] : weights) text += (text.empty() ? "" : ",") + name + "=" + number_text(weight);
  return text;
}

Parameter parse_range(const std::string& text) {
  const auto equals = text.find('=');
  // The colon is searched from the equals sign on. In k=0.1:5 the two stand at 1 and 5, so LO is
  // the 3 characters between them.
  const auto colon = text.find(':', equals == std::string::npos ? 0 : equals);
  if (equals == std::string::npos || equals == 0 || colon == std::string::npos)
    throw CalibrationError("--range " + text + ": expected NAME=LO:HI");
  Parameter parameter;
  parameter.name = std::string(trim(text.substr(0, equals)));
  const auto low = parse_number(text.substr(equals + 1, colon - equals - 1));
  const auto high = parse_number(text.substr(colon + 1));
  if (!low || !high || !std::isfinite(*low) || !std::isfinite(*high))
    throw CalibrationError("--range " + text + ": LO and HI must be numbers");
  // Equal ends are refused as well: a range must have some width.
  if (!(*low < *high)) throw CalibrationError("--range " + text + ": LO must be below HI");
  parameter.low = *low;
  parameter.high = *high;
  return parameter;
}

std::map<std::string, double> parse_weights(const std::vector<std::string>& texts) {
  std::map<std::string, double> weights;
  for (const std::string& text : texts) {
    std::size_t start = 0;
    // One text may hold several items, as in a=2,b=0.5. After the last item start is size + 1 and
    // the loop ends. An empty text or a trailing comma still yields an empty item, which is
    // refused.
    while (start <= text.size()) {
      const std::size_t comma = std::min(text.find(',', start), text.size());
      const std::string item = text.substr(start, comma - start);
      const auto equals = item.find('=');
      const auto weight = equals == std::string::npos ? std::nullopt : parse_number(item.substr(equals + 1));
      if (!weight || !std::isfinite(*weight) || *weight < 0 || equals == 0)
        throw CalibrationError("--weights " + text + ": expected VARIABLE=W with W a number of 0 or more");
      // A variable named again replaces its earlier weight, also across texts.
      weights[item.substr(0, equals)] = *weight;
      start = comma + 1;
    }
  }
  return weights;
}

std::vector<std::string> parameter_problems(const ModelInfo& model, const std::string& base_dir,
                                            const std::vector<Parameter>& parameters) {
  // Problems are collected, not thrown, so the caller can show them all; an empty result means the
  // ranges are accepted.
  std::vector<std::string> problems;
  const registry::Layout layout = registry::lay_out(model, registry::read_inputs(model, base_dir));
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const Parameter& parameter = parameters[i];
    for (std::size_t j = 0; j < i; ++j)
      if (parameters[j].name == parameter.name) problems.push_back(parameter.name + ": given twice");
    const registry::InputEntry* entry = layout.find(parameter.name);
    if (entry == nullptr) {
      const auto close = registry::closest_names(layout, parameter.name);
      std::string hint;
      for (const std::string& name : close) hint += (hint.empty() ? " (did you mean " : ", ") + name;
      problems.push_back(parameter.name + ": not an input of " + std::string(model.name) + " in " + base_dir +
                         (hint.empty() ? "" : hint + "?)"));
      // The checks below read the entry, so an unknown name has to stop here.
      continue;
    }
    if (entry->kind() != registry::Kind::real) {
      problems.push_back(parameter.name + (entry->kind() == registry::Kind::integer ? ": an integer" : ": a text") +
                         " entry; calibration searches real numbers");
      continue;
    }
    // Each end is tested as the text number_text gives. limit_refusal is asked only if refusal has
    // no objection, so an end gets one reason at most.
    for (const double end : {parameter.low, parameter.high})
      if (auto why = registry::refusal(*entry, number_text(end)); why || (why = registry::limit_refusal(*entry, number_text(end))))
        problems.push_back(parameter.name + ": " + number_text(end) + " is refused: " + *why);
    // search_settings takes log10 of both ends, which is finite only above 0. Testing low is
    // enough because parse_range made sure high is larger.
    if (parameter.log && !(parameter.low > 0))
      problems.push_back(parameter.name + ": a log-scale range must lie above 0");
  }
  return problems;
}

int islands_of(const CalibrationSettings& settings) {
  // A count of 0 or less means the default for the budget. Both fingerprint() and
  // search_settings() resolve it here, so they agree on the number.
  return settings.islands > 0 ? settings.islands : default_islands(settings.budget);
}

std::string fingerprint(const CalibrationSettings& settings) {
  // settings.model must not be null. The observations enter as a hash of their text, so even an
  // edit that changes no value, such as an added blank line, gives another fingerprint.
  return "calibration model=" + std::string(settings.model->name) +
         " observations=" + sha256_hex(settings.observations_text) + " ranges=" + ranges_text(settings.parameters) +
         " metric=" + std::string(metric_name(settings.metric)) + " weights=" + weights_text(settings.weights) +
         " algorithm=" + std::string(algorithm_name(settings.algorithm)) + " seed=" + std::to_string(settings.seed) +
         " budget=" + std::to_string(settings.budget) + " population=" + std::to_string(settings.population) +
         " polish=" + (settings.polish ? "1" : "0") +
         // A calibration of one island was recorded before there were more.
         (islands_of(settings) != 1 ? " islands=" + std::to_string(islands_of(settings)) : "");
}

SearchSettings search_settings(const CalibrationSettings& settings, std::size_t objectives) {
  SearchSettings search;
  search.algorithm = settings.algorithm;
  for (const Parameter& parameter : settings.parameters) {
    // A log parameter is searched in powers of ten: the range 0.01 to 100 becomes -2 to 2. The
    // bounds follow the order of the parameters, and values_of() relies on that order and undoes
    // the logarithm.
    search.lower.push_back(parameter.log ? std::log10(parameter.low) : parameter.low);
    search.upper.push_back(parameter.log ? std::log10(parameter.high) : parameter.high);
  }
  search.objectives = objectives;
  search.budget = settings.budget;
  search.seed = settings.seed;
  search.population = settings.population;
  search.islands = islands_of(settings);
  search.polish = settings.polish;
  return search;
}

std::vector<double> values_of(const std::vector<Parameter>& parameters, const std::vector<double>& point) {
  std::vector<double> values;
  // The point needs a coordinate for every parameter, in the same order. On a log scale the
  // coordinate 0 stands for the value 1.
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const Parameter& parameter = parameters[i];
    // The search may step onto an end exactly; a log scale's power may miss it by a bit.
    const double value = parameter.log ? std::pow(10.0, point[i]) : point[i];
    // Clamping brings a rounded power back to the exact end, so a value just outside the checked
    // range is not handed on.
    values.push_back(std::clamp(value, parameter.low, parameter.high));
  }
  return values;
}

}  // namespace tarvo::app::calibration
