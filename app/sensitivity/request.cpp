/*
 * Checks the text of a study's request and reduces a run's printed rows to one number. Ranges are
 * parsed against the model's inputs and outputs are looked up in the registry's result specs. Once
 * the runs are done, one function decides which printed variables belong to an output and another
 * takes the chosen statistic of their rows. Bad ranges and statistics throw RequestError, an
 * unsuitable output comes back as a message, and rows that yield no usable number give an empty
 * optional.
 */
#include "app/sensitivity/request.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/host/text.h"
#include "app/registry/registry.h"

namespace tarvo::app::sensitivity {

namespace {

using Kind = engine::PlanInputs::Kind;

// Without a bracket the search gives npos and the whole name is kept, so both "basal_area[2]" and
// "basal_area" become "basal_area".
std::string family_of(std::string_view name) {
  const auto bracket = name.find('[');
  return std::string(name.substr(0, bracket));
}

bool indexed(std::string_view name) { return name.find('[') != std::string_view::npos; }

// A statistics file's columns stand in the registry as COLUMN_max, ...: a
// row column's name with the statistic.
constexpr std::string_view column_placeholder = "COLUMN";

// A row's key or a number of a file's header, not a value the runs print.
bool key_or_header(const registry::ResultSpec& spec) {
  // The registry is read through the wording of its descriptions: rewording one of these phrases
  // there changes which columns count as outputs.
  const std::string_view description = spec.description;
  return description.find("(header)") != std::string_view::npos ||
         description.find("(run header)") != std::string_view::npos ||
         description.find("time of the row") != std::string_view::npos ||
         description.find("the time column") != std::string_view::npos;
}

// The columns of the model's row files: what a statistics column names.
bool row_column(const ModelInfo& model, const std::string& family, bool with_index) {
  // Placeholder entries are passed over, so a statistic can only be put on a column listed under
  // its own name.
  for (const registry::ResultSpec& spec : registry::result_specs(model)) {
    if (key_or_header(spec) || std::string_view(spec.name).find(column_placeholder) != std::string_view::npos)
      continue;
    if (family_of(spec.name) == family && indexed(spec.name) == with_index) return true;
  }
  return false;
}

}  // namespace

Parameter parse_range(const std::string& text, const std::set<std::string>& log_names,
                      const engine::PlanInputs& inputs) {
  const std::string where = "--range " + text;
  const auto equals = text.find('=');
  if (equals == std::string::npos || equals == 0) throw RequestError(where + ": expected NAME=LO:HI");
  Parameter parameter;
  // The name is trimmed before any lookup, so spaces around it do not matter to the inputs or to
  // the --log names.
  parameter.name = std::string(trim(std::string_view(text).substr(0, equals)));
  if (const auto why = inputs.unknown(parameter.name)) throw RequestError(where + ": " + *why);
  if (inputs.kind(parameter.name) != Kind::real)
    throw RequestError(where + ": " + parameter.name + " is not a real number; a study varies real inputs");
  const std::string rest = text.substr(equals + 1);
  const auto colon = rest.find(':');
  const auto low = colon == std::string::npos ? std::nullopt : parse_number(trim(rest.substr(0, colon)));
  const auto high = colon == std::string::npos ? std::nullopt : parse_number(trim(rest.substr(colon + 1)));
  if (!low || !high || !std::isfinite(*low) || !std::isfinite(*high))
    throw RequestError(where + ": expected LO:HI with two numbers");
  // Equal ends are refused too, as a parameter that cannot vary has no effect to measure.
  if (!(*low < *high)) throw RequestError(where + ": LO must be below HI");
  parameter.low = *low;
  parameter.high = *high;
  parameter.log = log_names.count(parameter.name) != 0;
  // A logarithmic scale has no place for 0 or below.
  if (parameter.log && !(*low > 0)) throw RequestError(where + ": --log " + parameter.name + " needs LO above 0");
  // Both ends must be values the entry takes, so that every sample is.
  for (const double end : {*low, *high}) {
    // The end is tested in the text form that fit gives it, and the message shows that same form.
    const std::string value = inputs.fit(parameter.name, end);
    if (const auto why = inputs.refusal(parameter.name, value))
      throw RequestError(where + ": " + parameter.name + " = " + value + " is outside what the entry takes: " + *why);
  }
  return parameter;
}

std::optional<std::string> output_refusal(const ModelInfo& model, const std::string& name) {
  const std::string family = family_of(name);
  const bool with_index = indexed(name);
  if (with_index) {
    // The index is everything from the first bracket on, so text after the closing bracket makes
    // it invalid.
    const std::string index = name.substr(family.size());
    const bool every = index == "[*]";
    // More than two characters are needed, which rules out "[]". The loop then looks only between
    // the brackets, where digits and commas pass, as in "[2,3]". Whether such an index exists in
    // the model is not checked here.
    bool numbers = index.size() > 2 && index.back() == ']';
    for (std::size_t i = 1; numbers && i + 1 < index.size(); ++i)
      numbers = std::isdigit(static_cast<unsigned char>(index[i])) || index[i] == ',';
    if (!every && !numbers) return "\"" + name + "\": an index is [*] or numbers, as in basal_area[2]";
  }
  for (const registry::ResultSpec& spec : registry::result_specs(model)) {
    const std::string spec_family = family_of(spec.name);
    // The name must agree on having an index: a column listed with one is not matched by its bare
    // name, nor the other way round.
    if (spec_family == family && indexed(spec.name) == with_index) {
      if (key_or_header(spec)) return "\"" + name + "\" is a row's key or a header number, not an output of the runs";
      return std::nullopt;
    }
    if (spec_family.starts_with(column_placeholder)) {
      // For COLUMN_max the suffix is "_max": "nitrogen_max" is accepted when "nitrogen" is a row
      // column, and "basal_area_max[2]" when "basal_area" is one with an index. The size test
      // keeps the column part from being empty.
      const std::string suffix = spec_family.substr(column_placeholder.size());
      if (family.size() > suffix.size() && family.ends_with(suffix) &&
          row_column(model, family.substr(0, family.size() - suffix.size()), with_index))
        return std::nullopt;
    }
  }
  std::string columns;
  for (const registry::ResultSpec& spec : registry::result_specs(model)) {
    if (key_or_header(spec)) continue;
    const std::string_view listed = spec.name;
    if (columns.find(std::string(listed)) != std::string::npos) continue;
    columns += (columns.empty() ? "" : ", ") + std::string(listed);
  }
  return "\"" + name + "\" is not a result column of " + std::string(model.name) + " (`tarvo inputs " +
         std::string(model.name) + " --markdown` lists them: " + columns + ")";
}

// The bracket must follow the family at once, so "basal_area[*]" takes "basal_area[2]" but not
// "basal_area_max[2]".
bool output_matches(const std::string& output, const std::string& variable) {
  if (output == variable) return true;
  if (!output.ends_with("[*]")) return false;
  const std::string family = output.substr(0, output.size() - 3);
  return variable.size() > family.size() && variable.starts_with(family) && variable[family.size()] == '[';
}

std::string exact_text(double value) {
  char text[64];
  // Without a precision to_chars writes the shortest text that reads back exactly, whatever the
  // locale. It adds no terminating zero, hence the string built from the two pointers.
  const auto end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

std::string Statistic::text() const {
  switch (kind) {
    case Kind::last:
      return "last";
    case Kind::mean:
      return "mean";
    case Kind::max:
      return "max";
    case Kind::min:
      return "min";
    case Kind::at:
      return "at " + exact_text(time);
  }
  // Reached only if kind holds a value outside the enum.
  return "mean";
}

Statistic parse_statistic(const std::string& text) {
  Statistic statistic;
  if (text == "last") {
    statistic.kind = Statistic::Kind::last;
  } else if (text == "mean") {
    statistic.kind = Statistic::Kind::mean;
  } else if (text == "max") {
    statistic.kind = Statistic::Kind::max;
  } else if (text == "min") {
    statistic.kind = Statistic::Kind::min;
  } else {
    // A printed time is not accepted as text here, so the "at 120" that text() writes does not
    // read back through this function.
    throw RequestError("--statistic " + text + ": expected last, mean, max or min (or --at TIME)");
  }
  return statistic;
}

// times and values run side by side, one entry per printed row; times matters only for a statistic
// at a time.
std::optional<double> statistic_value(const Statistic& statistic, const std::vector<double>& times,
                                      const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  double result = 0;
  switch (statistic.kind) {
    case Statistic::Kind::last:
      result = values.back();
      break;
    case Statistic::Kind::mean: {
      double sum = 0;
      for (double v : values) sum += v;
      result = sum / static_cast<double>(values.size());
      break;
    }
    case Statistic::Kind::max:
      result = *std::max_element(values.begin(), values.end());
      break;
    case Statistic::Kind::min:
      result = *std::min_element(values.begin(), values.end());
      break;
    case Statistic::Kind::at: {
      // Times are printed rounded: the row whose printed time is the asked
      // one to a millionth of it.
      const double tolerance = 1e-6 * std::max(1.0, std::fabs(statistic.time));
      std::optional<double> found;
      for (std::size_t i = 0; i < times.size() && i < values.size(); ++i)
        if (std::fabs(times[i] - statistic.time) <= tolerance) {
          // The first row within the tolerance wins.
          found = values[i];
          break;
        }
      if (!found) return std::nullopt;
      result = *found;
      break;
    }
  }
  // Comparisons with NaN are false, so a maximum or minimum could pass over one unseen; a single
  // NaN row therefore voids mean, max and min. The last value and the value at a time depend on
  // one row only, so NaN elsewhere does not matter to them.
  for (double v : values)
    if (std::isnan(v) && statistic.kind != Statistic::Kind::at && statistic.kind != Statistic::Kind::last)
      return std::nullopt;
  // Catches a NaN in the one row that last or at picked, and infinite results of any kind.
  if (!std::isfinite(result)) return std::nullopt;
  return result;
}

}  // namespace tarvo::app::sensitivity
