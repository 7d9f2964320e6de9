// Reading an experiment's store (OUT/results.sqlite) for the pictures of it:
// read-only, with SQL, and reduced to what a picture needs. The ensemble of
// runs becomes quantiles per output and time; the per-run statistics keep a
// bounded sample of the runs; the methods' own tables come as they are.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarvo::app::report {

// A store that cannot be opened or read, or lacks what a picture needs.
struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One failure message and the runs that failed with it.
struct FailureGroup {
  std::string message;
  int count = 0;
  std::vector<int> runs;  // the first few, in order
};

struct RunTally {
  int ok = 0;
  int failed = 0;
  int pending = 0;  // planned, not stored yet (a status other than ok or failed)
  std::vector<FailureGroup> failures;  // most frequent first
  std::vector<std::string> hosts;
};

// Which output series: a result column of one file and run-set run.
struct OutputKey {
  std::string file;
  int set_run = 1;
  std::string variable;
  auto operator<=>(const OutputKey&) const = default;
};

// The ensemble of one output over time: quantiles across the ok runs at
// every printed row.
struct Band {
  OutputKey key;
  std::string unit;
  int runs = 0;               // runs that printed the output
  int thinned_every = 1;      // rows kept: every k-th, where there were too many for a page
  std::vector<double> time;
  std::vector<double> q05, q25, q50, q75, q95;
};

// One number per run for each output (the mean over the run's rows, or the
// output's single value), for the sampled runs.
struct PerRun {
  OutputKey key;
  std::string unit;
  std::string statistic;        // "mean over time" or "value"
  std::vector<double> values;   // by sampled run; NaN where the run has none
};

// The varied inputs of the sampled runs.
struct Sample {
  std::vector<int> runs;                  // run numbers
  std::vector<std::string> names;         // varied inputs (registry names)
  std::vector<std::vector<double>> values;  // [name][sampled run]
  int total_runs = 0;                     // ok runs the sample was drawn from
};

struct SensitivityRow {
  int round = 0;
  int runs = 0;
  std::string output, statistic, parameter, index_name;
  double value = 0, low = 0, high = 0;
  std::string flag;
};

struct Observation {
  std::string variable, file;
  int set_run = 1;
  double time = 0, value = 0;
};

struct Calibration {
  std::vector<std::string> parameters, metrics, objectives;
  std::vector<int> generation, run;
  std::map<std::string, std::vector<double>> columns;  // every parameter, metric and objective column
  int best_run = 0;
  std::vector<Observation> observations;
  // The best run's simulated series of every observed output.
  std::map<OutputKey, std::pair<std::vector<double>, std::vector<double>>> best;  // times, values
};

struct ExperimentData {
  std::string dir;     // the experiment's folder
  std::string method;  // sweep, sensitivity, calibration
  std::string model;
  std::map<std::string, std::string> meta;
  RunTally tally;
  Sample sample;
  std::vector<Band> bands;
  std::vector<PerRun> per_run;
  std::vector<SensitivityRow> sensitivity;
  std::optional<Calibration> calibration;
};

struct ReadLimits {
  std::vector<std::string> outputs;  // variables to read (registry names, "name[*]" for all indices); empty: all series
  std::size_t sampled_runs = 1500;   // most runs whose per-run statistics are kept
  std::size_t band_rows = 1000;      // most rows of a band
};

// The indices of one output and statistic of a sensitivity analysis, over
// its rounds, in the order the table first names them.
struct IndexGroup {
  std::string output, statistic;
  std::vector<std::string> parameters, indices;
  std::vector<int> rounds, runs;  // the rounds, ascending, and the runs each had
  // [index][parameter][round]
  std::map<std::string, std::map<std::string, std::map<int, const SensitivityRow*>>> rows;
  // The row of an index and parameter in a round; null where there is none.
  const SensitivityRow* find(const std::string& index, const std::string& parameter, int round) const;
  // The same in the last round that has one.
  const SensitivityRow* last(const std::string& index, const std::string& parameter) const;
};
std::vector<IndexGroup> index_groups(const std::vector<SensitivityRow>& rows);

// The store of dir (dir/results.sqlite).
std::string store_path(const std::string& dir);

// The store's method: meta's `method`, "sweep" for a store that names none.
// Nothing when dir holds no store.
std::optional<std::string> experiment_method(const std::string& dir);

ExperimentData read_experiment(const std::string& dir, const ReadLimits& limits = {});

// The q-quantile (0..1) of sorted finite values, interpolated linearly
// between order statistics; NaN for none.
double quantile(const std::vector<float>& sorted, double q);

// The indices of the non-dominated points when every objective is minimised.
std::vector<std::size_t> pareto_front(const std::vector<std::vector<double>>& objectives);

}  // namespace tarvo::app::report
