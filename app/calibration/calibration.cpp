// A calibration as a client of the experiment engine.
#include "app/calibration/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <set>

#include "app/calibration/history.h"
#include "app/engine/checksum.h"
#include "app/host/locations.h"
#include "app/host/model_call.h"
#include "app/host/text.h"
#include "app/registry/registry.h"

namespace tarvo::app::calibration {

using engine::sha256_hex;

namespace {

using engine::Experiment;

// What a calibration stores with each batch: which generation it is and its
// points exactly, one line each.
std::string batch_state(const Generation& generation) {
  std::string state = "calibration generation=" + std::to_string(generation.id.number) +
                      " island=" + std::to_string(generation.id.island) +
                      " polish=" + (generation.polish ? "1" : "0") + "\n";
  for (const std::vector<double>& point : generation.points) state += exact_text(point) + "\n";
  return state;
}

bool is_calibration_state(const std::string& state) { return state.starts_with("calibration generation="); }

// The number after "name=" in the first line of a state; 0 where it has none
// (a calibration of one island stored before islands were numbered).
int state_number(std::string_view state, std::string_view name) {
  const std::string_view first = state.substr(0, state.find('\n'));
  const std::size_t at = first.find(" " + std::string(name) + "=");
  if (at == std::string_view::npos) return 0;
  const std::string_view rest = first.substr(at + name.size() + 2);
  return parse_integer(std::string(rest.substr(0, rest.find(' ')))).value_or(0);
}

GenerationId id_of_state(const std::string& state) {
  return {state_number(state, "island"), state_number(state, "generation")};
}

std::vector<std::vector<double>> points_of_state(const std::string& state) {
  std::vector<std::vector<double>> points;
  const std::vector<std::string_view> lines = split_lines(state);
  for (std::size_t i = 1; i < lines.size(); ++i) points.push_back(from_exact_text(lines[i]));
  return points;
}

std::vector<SimulatedSeries> simulated_of(const engine::RunOutputs& run) {
  std::vector<SimulatedSeries> series;
  for (const engine::Series& one : run.series) series.push_back({one.file, one.set_run, one.variable, one.times, one.values});
  return series;
}

engine::Experiment::Cell real_cell(double value) {
  if (std::isnan(value)) return std::nullopt;
  return value;
}

// The engine's batches as the search's generations, scored as they end.
// The islands' threads use it at once: what they share is guarded by one
// lock, and the runs and their scores are taken outside it.
class EngineGenerations : public GenerationStore {
 public:
  EngineGenerations(Experiment& experiment, const CalibrationSettings& settings, const SearchPlan& plan,
                    const Scoring& scoring, const std::function<void(const GenerationReport&)>& report)
      : experiment_(experiment), settings_(settings), plan_(plan), scoring_(scoring), report_(report) {
    for (const engine::BatchInfo& batch : experiment_.batches()) {
      if (!is_calibration_state(batch.state)) continue;
      const GenerationId id = id_of_state(batch.state);
      batches_[id] = batch.batch;
      points_[id] = points_of_state(batch.state);
    }
    written_ = stored_generations(experiment_.store_path());
    columns_ = {"generation", "island", "run"};
    for (const Parameter& parameter : settings_.parameters) columns_.push_back(parameter.name);
    for (const std::string& column : scoring_.metric_columns()) columns_.push_back(column);
    for (const std::string& column : scoring_.objective_columns()) columns_.push_back(column);
    // Made (or given the columns it lacks) before the islands' threads
    // share the store, which then changes only its rows.
    experiment_.write_table("calibration", columns_, {});
  }

  std::map<GenerationId, Points> stored() const override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return points_;
  }

  void append(const Generation& generation) override {
    std::vector<std::vector<double>> values;
    for (const std::vector<double>& point : generation.points) values.push_back(values_of(settings_.parameters, point));
    const int batch = experiment_.append(values, batch_state(generation), first_run(generation));
    const std::lock_guard<std::mutex> lock(mutex_);
    batches_[generation.id] = batch;
    points_[generation.id] = generation.points;
  }

  std::vector<std::vector<double>> evaluate(const GenerationId& id) override {
    int batch = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      batch = batches_.at(id);
    }
    const std::vector<engine::RunOutputs> runs = experiment_.await(batch);
    std::vector<Score> scores;
    std::vector<std::vector<double>> answers;
    std::vector<std::vector<engine::Experiment::Cell>> rows;
    for (const engine::RunOutputs& run : runs) {
      scores.push_back(score_of(run));
      answers.push_back(scores.back().objectives);
      rows.push_back(row_of(id, run, scores.back()));
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    GenerationReport line;
    line.generation = id.number;
    line.island = id.island;
    line.resumed = written_.count(id) != 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      remember(runs[i], scores[i]);
      ++line.runs;
      if (!runs[i].ok) ++line.failed;
    }
    if (!line.resumed) {
      experiment_.write_table("calibration", columns_, rows, {{"calibration_best_run", std::to_string(best_.run)}});
      written_.insert(id);
    }
    line.best_objective = best_rank_;
    line.best_metrics = best_.score.metrics;
    if (report_) report_(line);
    return answers;
  }

  struct Best {
    int run = 0;
    std::vector<std::string> values;
    Score score;
  };
  const Best& best() const { return best_; }
  int runs() const { return runs_; }

 private:
  // The runs of an island's generation are numbered by the generation and
  // the island, so that islands appending in any order number them alike;
  // the polish's follow the last run planned.
  int first_run(const Generation& generation) const {
    if (generation.polish) return 0;
    return 1 + (generation.id.number * plan_.islands + generation.id.island) * plan_.population;
  }

  Score score_of(const engine::RunOutputs& run) const {
    if (!run.ok) return scoring_.failed();
    Score score = scoring_.score(simulated_of(run));
    // An observation that a run which ended well cannot be compared with
    // will not be in any other run either: the observations are at fault.
    if (!score.problem.empty()) {
      registry::Problem problem;
      problem.reason = score.problem;
      throw ObservationError({problem});
    }
    return score;
  }

  std::vector<engine::Experiment::Cell> row_of(const GenerationId& id, const engine::RunOutputs& run,
                                               const Score& score) const {
    std::vector<engine::Experiment::Cell> row = {std::int64_t{id.number}, std::int64_t{id.island},
                                                 std::int64_t{run.run}};
    for (const std::string& value : run.values) row.push_back(real_cell(parse_number(value).value_or(std::nan(""))));
    for (const double metric : score.metrics) row.push_back(real_cell(metric));
    for (const double objective : score.objectives) row.push_back(real_cell(objective));
    return row;
  }

  // The best run: the smallest combined objective, of equals the first
  // (the lowest number), whichever island's generation ends first.
  void remember(const engine::RunOutputs& run, const Score& score) {
    ++runs_;
    const double rank = scoring_.combined(score);
    if (best_.run != 0 && !(rank < best_rank_ || (rank == best_rank_ && run.run < best_.run))) return;
    best_ = {run.run, run.values, score};
    best_rank_ = rank;
  }

  Experiment& experiment_;
  const CalibrationSettings& settings_;
  const SearchPlan plan_;
  const Scoring& scoring_;
  const std::function<void(const GenerationReport&)>& report_;
  mutable std::mutex mutex_;
  std::map<GenerationId, int> batches_;
  std::map<GenerationId, Points> points_;
  std::set<GenerationId> written_;  // whose rows the table calibration holds
  std::vector<std::string> columns_;
  Best best_;
  double best_rank_ = std::numeric_limits<double>::max();
  int runs_ = 0;
};

std::map<std::string, std::string> settings_meta(const CalibrationSettings& settings, const Scoring& scoring) {
  std::vector<std::string> names;
  for (const Parameter& parameter : settings.parameters) names.push_back(parameter.name);
  return {{"calibration_parameters", joined(names, ",")},
          {"calibration_metrics", joined(scoring.metric_columns(), ",")},
          {"calibration_objectives", joined(scoring.objective_columns(), ",")},
          {"calibration_metric", std::string(metric_name(settings.metric))},
          {"calibration_ranges", ranges_text(settings.parameters)},
          {"calibration_weights", weights_text(settings.weights)},
          {"calibration_algorithm", std::string(algorithm_name(settings.algorithm))},
          {"calibration_budget", std::to_string(settings.budget)},
          {"calibration_polish", settings.polish ? "1" : "0"},
          {"calibration_islands", std::to_string(islands_of(settings))},
          {"calibration_observations_file", scoring.observations().path},
          {"calibration_observations_checksum", sha256_hex(settings.observations_text)}};
}

void store_observations(Experiment& experiment, const Observations& observations) {
  std::vector<std::vector<Experiment::Cell>> rows;
  for (const Observation& row : observations.rows)
    rows.push_back({row.variable, row.time, row.value, row.weight,
                    row.sd ? Experiment::Cell(*row.sd) : Experiment::Cell(std::nullopt), row.file,
                    std::int64_t{row.set_run}});
  experiment.write_table("calibration_observations", {"variable", "time", "value", "weight", "sd", "file", "set_run"},
                         rows);
  experiment.set_meta({{"calibration_observations_stored", "1"}});
}

// OUT/best: the base inputs with the best values set, as `tarvo set` sets
// them, and the results of a run of them.
std::string lay_out_best(const CalibrationSettings& settings, const std::vector<std::string>& values) {
  const std::string dir = join_path(absolute_path(settings.out_dir), "best");
  if (!make_directories(dir)) throw std::runtime_error("cannot create " + dir);
  for (std::string_view input : settings.model->inputs) {
    const auto text = read_file(join_path(settings.base_dir, input));
    if (!text || !write_file(join_path(dir, input), *text)) throw std::runtime_error("cannot copy " + std::string(input) + " to " + dir);
  }
  std::vector<registry::Assignment> assignments;
  for (std::size_t i = 0; i < settings.parameters.size(); ++i) assignments.push_back({settings.parameters[i].name, values[i]});
  const registry::ApplyResult applied = registry::apply(*settings.model, dir, assignments);
  if (!applied.refused.empty()) throw std::runtime_error("cannot set the best values in " + dir + ": " + applied.refused.front().message());
  const Library library = load_library();
  if (library.handle == nullptr) throw std::runtime_error("cannot load the tarvo library to run the best values: " + library.error);
  const CallOutcome outcome = call_model(library, *settings.model, dir, false);
  if (!outcome.returned || outcome.status != 0)
    throw std::runtime_error("the run of the best values in " + dir + " failed: " + outcome.error_output);
  return dir;
}

}  // namespace

CalibrationOutcome calibrate(const CalibrationSettings& settings, const Scoring& scoring,
                             const std::function<void(const GenerationReport&)>& report) {
  const SearchSettings search_box = search_settings(settings, scoring.objective_count());
  SearchPlan plan;
  try {
    plan = plan_search(search_box);
    find_search();
  } catch (const SearchError& error) {
    throw CalibrationError(error.what());
  }
  engine::ExperimentSetup setup;
  setup.model = settings.model;
  setup.base_dir = settings.base_dir;
  setup.out_dir = settings.out_dir;
  setup.method = "calibration";
  for (const Parameter& parameter : settings.parameters) setup.names.push_back(parameter.name);
  setup.outputs.columns = scoring.variables();
  setup.jobs = settings.jobs;
  // Thousands of runs: their folders go once stored; OUT/best keeps the best.
  setup.keep = false;
  setup.where = settings.slurm ? engine::Where::slurm : engine::Where::local;
  // On Slurm, -j is the CPUs of each task of a generation's job array.
  setup.slurm.cpus = settings.slurm ? settings.jobs : 0;
  setup.force = settings.force;
  setup.fingerprint = fingerprint(settings);
  setup.command_line = settings.command_line;
  setup.seeds = {{"calibration", std::to_string(settings.seed)}};
  Experiment experiment = Experiment::open(setup);
  experiment.set_meta(settings_meta(settings, scoring));
  if (experiment.meta().count("calibration_observations_stored") == 0) store_observations(experiment, scoring.observations());

  EngineGenerations generations(experiment, settings, plan, scoring, report);
  // The launchers of runs start while the search module loads.
  experiment.prepare();
  ResumingEvaluator resuming(generations);
  SearchOutcome searched;
  // Islands evolve at once, their runs in one sweep of the processors.
  const RunTogether together = [&experiment](const std::vector<std::function<void()>>& islands) {
    if (islands.size() == 1)
      one_after_another(islands);
    else
      experiment.serve(islands);
  };
  try {
    searched = search(search_box, resuming, together);
  } catch (const SearchError& error) {
    throw CalibrationError(error.what());
  }
  CalibrationOutcome outcome;
  outcome.best_run = generations.best().run;
  outcome.best_values = generations.best().values;
  outcome.best = generations.best().score;
  outcome.runs = generations.runs();
  outcome.generations = searched.generations;
  outcome.resumed_generations = resuming.resumed();
  if (outcome.best_run != 0 && scoring.combined(outcome.best) < worst_objective) outcome.best_dir = lay_out_best(settings, outcome.best_values);
  experiment.set_meta({{"calibration_best_run", std::to_string(outcome.best_run)}});
  return outcome;
}

}  // namespace tarvo::app::calibration
