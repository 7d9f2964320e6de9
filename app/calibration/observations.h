// What was measured, to calibrate a model against: a CSV file with the
// header variable,time,value and the optional columns weight, sd, file and
// set_run. Every row is checked before anything runs; a refused file names
// each offending line and value.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/host/catalogue.h"
#include "app/registry/registry.h"

namespace tarvo::app::calibration {

struct Observation {
  std::string variable;       // a result column of the registry: "nitrogen", "algae[2]"
  double time = 0;            // in the unit the result file prints its times in
  double value = 0;
  double weight = 1;          // its share in the metric (column weight; 1 without it)
  std::optional<double> sd;   // its standard deviation (column sd), for the log-likelihood
  std::string file;           // the result file that prints the variable (base name)
  int set_run = 1;            // the run of the run set it is compared with
  int line = 0;               // where it stands in the observations file
};

struct Observations {
  std::string path;           // the file they were read from, for messages
  std::vector<Observation> rows;
  bool every_row_has_sd() const;
  // The observed variables, in the order they first appear.
  std::vector<std::string> variables() const;
};

// Observations that cannot be used, every fault at once, each with the file,
// line, column and the offending text.
struct ObservationError : std::runtime_error {
  explicit ObservationError(std::vector<registry::Problem> problems);
  std::vector<registry::Problem> problems;
};

// What the reader has to know of the model. The command answers from the
// registry and the base inputs; tests may answer from a small table.
class ObservedModel {
 public:
  virtual ~ObservedModel() = default;
  // The result files (base names) that print the variable in rows with a
  // time, the default first; empty when it is not such a result column.
  virtual std::vector<std::string> files_printing(const std::string& variable) const = 0;
  // The result columns closest to a name that is not one, for the message.
  virtual std::vector<std::string> closest(const std::string& variable) const = 0;
  // The first and last time the file prints, where the inputs tell.
  virtual std::optional<std::pair<double, double>> printed_times(const std::string& file) const = 0;
};

// The observations of a CSV text read from path. Throws ObservationError.
Observations parse_observations(const std::string& text, const std::string& path, const ObservedModel& model);
// Reads and parses the file at path. Throws ObservationError.
Observations read_observations(const std::string& path, const ObservedModel& model);

// The model's result columns and printed times as the registry and the base
// inputs in base_dir give them.
class RegistryObservedModel : public ObservedModel {
 public:
  RegistryObservedModel(const ModelInfo& model, const std::string& base_dir);
  std::vector<std::string> files_printing(const std::string& variable) const override;
  std::vector<std::string> closest(const std::string& variable) const override;
  std::optional<std::pair<double, double>> printed_times(const std::string& file) const override;

 private:
  const ModelInfo& model_;
  std::optional<std::pair<double, double>> times_;
};

// A number as the messages show it (nine significant digits at most).
std::string message_number(double value);

// The fields of one CSV line (RFC 4180 quoting within the line; a quoted
// field may not span lines). Nothing when a quote is not closed.
std::optional<std::vector<std::string>> csv_line_fields(std::string_view line);

}  // namespace tarvo::app::calibration
