// What a user asks of a sensitivity study, checked before anything runs:
// the parameters' ranges against the registry's entries, the outputs against
// the model's result columns, and what each run contributes to an output.
#pragma once

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/engine/plan.h"
#include "app/host/catalogue.h"
#include "app/sensitivity/study.h"

namespace tarvo::app::sensitivity {

// A request that cannot be met, with the offending option.
struct RequestError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "NAME=LO:HI": a real input of the model, LO < HI, both ends values the
// entry accepts (so every value between them is), and LO > 0 when the name
// is in log_names. Throws RequestError.
Parameter parse_range(const std::string& text, const std::set<std::string>& log_names,
                      const engine::PlanInputs& inputs);

// Why name ("nitrogen", "nitrogen_max", "basal_area[*]", "basal_area[2]") is
// not a result column of the model that a run prints values of, or nothing
// when it is. The time column and the numbers of a file's header are no
// outputs.
std::optional<std::string> output_refusal(const ModelInfo& model, const std::string& name);

// Whether a series' variable ("basal_area[2]") is what an output asks for
// ("basal_area[2]" or "basal_area[*]").
bool output_matches(const std::string& output, const std::string& variable);

// What one run contributes to an output: a statistic over the printed rows
// of the run set's first run, or the value at a printed time.
struct Statistic {
  enum class Kind { last, mean, max, min, at } kind = Kind::mean;
  double time = 0;          // for at
  std::string text() const;  // "mean", "at 120"
};

// The shortest text that reads back as the number: what tells two studies or
// two times apart ("0.1", "1234.5678").
std::string exact_text(double value);

// "last", "mean", "max", "min"; throws RequestError.
Statistic parse_statistic(const std::string& text);

// The statistic of a run's rows; nothing when there is no row (or no row at
// the time), or a value is not a number.
std::optional<double> statistic_value(const Statistic& statistic, const std::vector<double>& times,
                                      const std::vector<double>& values);

}  // namespace tarvo::app::sensitivity
