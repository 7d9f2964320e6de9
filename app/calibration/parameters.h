// The settings of a calibration: the inputs it calibrates and their ranges,
// checked against the registry, the metric and the search, and what makes
// two calibrations the same one.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/calibration/metrics.h"
#include "app/calibration/search.h"
#include "app/host/catalogue.h"

namespace tarvo::app::calibration {

// A calibrated input: its registry name and the range searched.
struct Parameter {
  std::string name;
  double low = 0;
  double high = 0;
  bool log = false;  // searched on a log scale
};

// A setting of the calibration that cannot be used, with the reason.
struct CalibrationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "NAME=LO:HI" (Throws CalibrationError.)
Parameter parse_range(const std::string& text);
// "NAME=W,NAME=W" or one "NAME=W" (Throws CalibrationError.)
std::map<std::string, double> parse_weights(const std::vector<std::string>& texts);

// Why the parameters cannot be calibrated in the base inputs (an unknown
// name, an entry that is not a real number, an end its entry refuses, a log
// range that reaches 0), or nothing.
std::vector<std::string> parameter_problems(const ModelInfo& model, const std::string& base_dir,
                                            const std::vector<Parameter>& parameters);

struct CalibrationSettings {
  const ModelInfo* model = nullptr;
  std::string base_dir;
  std::string out_dir;
  std::string observations_text;  // the file's content, for the fingerprint
  std::vector<Parameter> parameters;
  Metric metric = Metric::kge;
  std::map<std::string, double> weights;
  Algorithm algorithm = Algorithm::pso_gen;
  int budget = 1000;
  unsigned seed = 1;
  int population = 0;
  int islands = 0;  // 0: default_islands(budget)
  bool polish = false;
  int jobs = 0;
  bool slurm = false;
  bool force = false;
  std::vector<std::string> command_line;
};

// The islands of the search: as given, or the budget's default.
int islands_of(const CalibrationSettings& settings);

// The settings that make two calibrations the same one: a folder that holds
// a calibration of other observations, ranges, metric, search or budget is
// refused.
std::string fingerprint(const CalibrationSettings& settings);

// The search box of the parameters (log10 of the ends of a log-scale range)
// and back to values.
SearchSettings search_settings(const CalibrationSettings& settings, std::size_t objectives);
std::vector<double> values_of(const std::vector<Parameter>& parameters, const std::vector<double>& point);

// "name=LO:HI name=LO:HI(log)" and "variable=W,variable=W", for the record.
std::string ranges_text(const std::vector<Parameter>& parameters);
std::string weights_text(const std::map<std::string, double>& weights);

}  // namespace tarvo::app::calibration
