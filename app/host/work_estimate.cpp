/*
 * Turns a run's inputs into an estimate of result bytes and model steps, and weighs it against
 * bounds given on the command line. estimate_work reads the inputs and hands them to one of three
 * helpers, picked by the model's result layout; repeated scales such an estimate, and work_refusal
 * words the objection. Amounts are held as double, so a huge request becomes a large or infinite
 * number where an integer would overflow. The bounds suggested in a refusal are written in a form
 * that parse_size and parse_count read back.
 */
#include "app/host/work_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/host/text.h"
#include "app/registry/registry.h"

namespace tarvo::app {

namespace {

// Bytes a number takes in a row, its separator included, as the models
// print them: "1.234e+002 " in the run-set files, " 12.345" in the
// landscape table, "  1780.56" in the tracer lines.
constexpr double run_set_number_bytes = 11;
constexpr double landscape_number_bytes = 7;
constexpr double tracer_number_bytes = 9;
// A stand report: its fixed lines, and the lines of each species.
constexpr double report_bytes = 150;
constexpr double report_bytes_per_species = 210;
// A run-set statistics file holds a header line and five lines per run.
constexpr double statistics_lines_per_run = 6;

// The count rule of the run sets: count(end, start, step); the number of
// runs of a run set.
double count(double end, double start, double step) {
  // A zero step would divide by zero below; it counts as a single run.
  if (step == 0) return 1;
  const double q = (end - start) / step;
  if (!std::isfinite(q)) return HUGE_VAL;
  // Rounds to the nearest whole number, so a quotient of 3.9999999 still counts as 4: 0 to 1 by
  // 0.25 gives 5 runs. A step pointing away from the end can give a negative count (-3 for a step
  // of -0.25), which run_set_work raises to 0.
  return std::floor(q + 0.5) + 1;
}

std::string count_text(double value) {
  char text[32];
  // From 1e15 on, infinity included, the short form keeps the text within the buffer.
  std::snprintf(text, sizeof text, value < 1e15 ? "%.0f" : "%.3g", value);
  return text;
}

std::string plural(double value, std::string_view one, std::string_view many) {
  return count_text(value) + " " + std::string(value == 1 ? one : many);
}

// Looks up inputs by name and remembers in complete whether one was absent. An absent value reads
// as 0, so a helper can fetch all it needs and test complete once before giving an estimate. The
// layout is held by reference and must outlive this object.
struct Numbers {
  const registry::Layout& layout;
  bool complete = true;
  double operator()(std::string_view name) {
    const auto value = registry::number_in(layout, name);
    if (!value) complete = false;
    return value.value_or(0);
  }
};

std::optional<WorkEstimate> run_set_work(const ModelInfo& model, Numbers& number) {
  const double runs = std::max(0.0, count(number("end_value"), number("start_value"), number("increment")));
  const double start = number("start_time"), end = number("end_time"), step = number("time_step");
  double interval = number("print_interval");
  // Cut to a whole number of at least 1, so 2.7 counts as 2. For the other models an interval
  // below 1 yields no estimate.
  if (model.name == "cerio") interval = std::max(1.0, std::trunc(interval));
  double columns = model.name == "river" ? 11 : 10;
  if (model.name == "forsucc") columns = 2 * number("n_species") + 2;
  if (!number.complete || step <= 0 || interval < 1) return std::nullopt;
  // A run writes its first row, then a block of `interval` steps before
  // each further row until the end time: one block at least, however far
  // the end lies (a print interval of 10^9 computes 10^9 steps).
  const double blocks = std::max(1.0, std::ceil((end - start) / (interval * step)));
  // Times 0 to 10 with a step of 0.5 and an interval of 4: a block spans 2 time units, which makes
  // 5 blocks, 6 rows and 20 steps per run.
  const double rows = blocks + 1;
  const double row_bytes = (columns + 1) * run_set_number_bytes;
  const double steps_per_run = blocks * interval;
  WorkEstimate estimate;
  // Statistics lines are charged at the full width of a row; output_basis names the rows alone.
  estimate.result_bytes = runs * (rows + statistics_lines_per_run) * row_bytes;
  estimate.steps = runs * steps_per_run;
  estimate.output_basis = plural(runs, "run", "runs") + " × " + plural(rows, "row", "rows") + " × " +
                          count_text(row_bytes) + " bytes";
  estimate.steps_basis = plural(runs, "run", "runs") + " × " + plural(steps_per_run, "step", "steps");
  return estimate;
}

std::optional<WorkEstimate> landscape_work(Numbers& number) {
  const double states = std::max(0.0, number("n_states"));
  const double step = number("time_step"), end = number("end_time");
  const double interval = std::max(1.0, number("print_steps"));
  if (!number.complete || step <= 0) return std::nullopt;
  // Blocks of `interval` steps, one row after each, and one block more that
  // the model computes and does not write.
  const double blocks = std::max(0.0, std::ceil(end / (interval * step))) + 1;
  const double rows = blocks;
  // End time 10, step 0.5 and interval 4 give 5 + 1 = 6 blocks and so 24 steps; an end time of 0
  // still gives one block.
  const double steps = blocks * interval;
  const double row_bytes = (states + 2) * landscape_number_bytes;
  WorkEstimate estimate;
  // The states × states part is added once, whatever the number of rows: 5 states and 6 rows give
  // 6 × 49 + 25 × 7 = 469 bytes.
  estimate.result_bytes = rows * row_bytes + states * states * landscape_number_bytes;
  estimate.steps = steps;
  estimate.output_basis = plural(rows, "row", "rows") + " × " + count_text(row_bytes) + " bytes";
  estimate.steps_basis = plural(steps, "step", "steps");
  return estimate;
}

std::optional<WorkEstimate> gap_work(Numbers& number) {
  const double years = std::max(0.0, number("years"));
  const double species = std::max(0.0, number("n_species"));
  const double plots = std::max(0.0, number("plot_rows")) * std::max(0.0, number("plot_columns"));
  // A divisor of at least 1 keeps this defined when the interval is absent and reads as 0, since
  // complete is tested only afterwards. 100 years with an interval of 20 give 6 reports.
  const double reports = std::floor(years / std::max(1.0, number("report_interval"))) + 1;
  const double tracer_lines = std::floor(years / std::max(1.0, number("tracer_interval"))) + 1;
  if (!number.complete) return std::nullopt;
  const double report_size = report_bytes + species * report_bytes_per_species;
  const double tracer_size = (7 + species) * tracer_number_bytes;
  WorkEstimate estimate;
  estimate.result_bytes = reports * report_size + tracer_lines * tracer_size;
  // One step is one plot in one year.
  estimate.steps = years * plots;
  estimate.output_basis = plural(reports, "stand report", "stand reports") + " × " + count_text(report_size) +
                          " bytes and " + plural(tracer_lines, "tracer line", "tracer lines") + " × " +
                          count_text(tracer_size) + " bytes";
  estimate.steps_basis = plural(years, "year", "years") + " × " + plural(plots, "plot", "plots");
  return estimate;
}

// The bound an option would need to let the work through: the estimate
// rounded up to two significant digits.
std::string bound_allowing(double value, bool size) {
  double unit = 1;
  const char* suffix = "";
  if (size) {
    // Largest unit first, so the first match leaves the smallest number in front of the suffix.
    for (auto [scale, name] : {std::pair{1e12, "T"}, {1e9, "G"}, {1e6, "M"}, {1e3, "k"}})
      if (value >= scale) {
        unit = scale;
        suffix = name;
        break;
      }
  }
  double scaled = value / unit;
  // The place of the second leading digit: 1.234 gives 0.1, and rounding up to it gives 1.3, so
  // 1234000000 bytes become "1.3G". The minimum of 1 keeps log10 away from zero.
  const double magnitude = std::pow(10.0, std::floor(std::log10(std::max(scaled, 1.0))) - 1);
  scaled = std::ceil(scaled / magnitude - 1e-9) * magnitude;  // a bound equal to the estimate allows it
  if (!size) return count_text(scaled);
  char text[32];
  // Four digits, because rounding up can reach 1000: 995 GB becomes "1000G", which three digits
  // would print as "1e+03G".
  std::snprintf(text, sizeof text, "%.4g%s", scaled, suffix);
  return text;
}

std::optional<double> number_with_rest(std::string_view text, std::string& rest) {
  // strtod needs a terminated string, which a string_view does not promise.
  const std::string copy(trim(text));
  if (copy.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || !std::isfinite(value) || value < 0) return std::nullopt;
  // end points into copy, so the rest is turned into a string of its own before copy goes away.
  // Lower case lets "20 G" and "20g" mean the same.
  rest = lower(trim(std::string_view(end)));
  return value;
}

}  // namespace

std::optional<WorkEstimate> estimate_work(const ModelInfo& model, const std::string& dir) {
  const registry::InputFiles files = registry::read_inputs(model, dir);
  const registry::Layout layout = registry::lay_out(model, files);
  Numbers number{layout};
  switch (model.layout) {
    case ResultLayout::run_set: return run_set_work(model, number);
    case ResultLayout::landscape: return landscape_work(number);
    case ResultLayout::gap: return gap_work(number);
  }
  return std::nullopt;
}

WorkEstimate repeated(const WorkEstimate& each, double runs) {
  WorkEstimate all;
  all.result_bytes = each.result_bytes * runs;
  all.steps = each.steps * runs;
  // The texts nest: "5 planned runs of 3 runs × 6 rows × 132 bytes".
  all.output_basis = plural(runs, "planned run", "planned runs") + " of " + each.output_basis;
  all.steps_basis = plural(runs, "planned run", "planned runs") + " of " + each.steps_basis;
  return all;
}

std::optional<double> parse_size(std::string_view text) {
  std::string unit;
  const auto value = number_with_rest(text, unit);
  if (!value) return std::nullopt;
  // "KiB" arrives as "kib" and becomes "ki", so 1024 applies; a lone "b" stays as it is.
  if (!unit.empty() && unit != "b" && unit.back() == 'b' && unit.size() >= 2) unit.pop_back();  // "GB" is "G"
  static const std::pair<const char*, double> units[] = {
      {"", 1},      {"b", 1},          {"k", 1e3},        {"m", 1e6},        {"g", 1e9},
      {"t", 1e12},  {"ki", 1024.0},    {"mi", 1048576.0}, {"gi", 1073741824.0}, {"ti", 1099511627776.0},
  };
  for (const auto& [name, scale] : units)
    if (unit == name) return *value * scale;
  return std::nullopt;
}

std::optional<double> parse_count(std::string_view text) {
  std::string rest;
  const auto value = number_with_rest(text, rest);
  // A count takes no unit, so "5M" is refused while "5e9" passes.
  if (!value || !rest.empty()) return std::nullopt;
  return value;
}

// The caller must tell three results apart: nothing (another option, i unmoved), an empty string
// (bound stored) and a message (bound left as it was).
std::optional<std::string> read_bound_option(const std::vector<std::string>& arguments, std::size_t& i,
                                             WorkBounds& bounds) {
  const std::string& argument = arguments[i];
  for (const std::string option : {"--max-output", "--max-steps"}) {
    std::string value;
    if (argument == option) {
      if (i + 1 == arguments.size()) return option + " needs a value";
      // Only this form moves i; with "=" the value sits in the same argument.
      value = arguments[++i];
    } else if (argument.starts_with(option + "=")) {
      value = argument.substr(option.size() + 1);
    } else {
      continue;
    }
    const bool size = option == "--max-output";
    const auto bound = size ? parse_size(value) : parse_count(value);
    if (!bound)
      return option + " takes " + (size ? "a size such as 500M or 20G" : "a count of steps such as 5e9") +
             ", not \"" + value + "\"";
    (size ? bounds.max_output : bounds.max_steps) = *bound;
    return std::string();
  }
  return std::nullopt;
}

std::string size_text(double bytes) {
  char text[32] = "";
  if (bytes < 1000) {
    std::snprintf(text, sizeof text, "%.0f bytes", bytes);
    return text;
  }
  for (auto [scale, name] : {std::pair{1e12, "TB"}, {1e9, "GB"}, {1e6, "MB"}, {1e3, "kB"}})
    if (bytes >= scale) {
      // Only TB can reach 1e4, as smaller units stop below 1000: 2e16 bytes read "2.000e+04 TB".
      std::snprintf(text, sizeof text, bytes / scale < 1e4 ? "%.3g %s" : "%.3e %s", bytes / scale, name);
      return text;
    }
  // Only a value that is not a number gets here, failing every comparison above; the text is then
  // empty.
  return text;
}

std::string work_refusal(const WorkEstimate& estimate, const WorkBounds& bounds) {
  std::string why;
  if (estimate.result_bytes > bounds.max_output)
    why = "the run would write about " + size_text(estimate.result_bytes) + " of results (" + estimate.output_basis +
          "), more than the bound of " + size_text(bounds.max_output) + "; --max-output " +
          bound_allowing(estimate.result_bytes, true) + " allows it";
  // Both bounds are tested, so one message can name both options. An estimate equal to its bound
  // passes.
  if (estimate.steps > bounds.max_steps)
    why += (why.empty() ? "" : "; and ") + std::string("the run would compute about ") + count_text(estimate.steps) +
           " model steps (" + estimate.steps_basis + "), more than the bound of " + count_text(bounds.max_steps) +
           "; --max-steps " + bound_allowing(estimate.steps, false) + " allows it";
  return why;
}

}  // namespace tarvo::app
