// tarvo calibrate: searches the values of named inputs that make a model
// reproduce observations, every evaluation a run stored in
// OUT/results.sqlite; the same command after an interruption carries on.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/calibration/calibration.h"
#include "app/calibration/history.h"
#include "app/calibration/observations.h"
#include "app/commands/commands.h"
#include "app/host/locations.h"
#include "app/host/text.h"

namespace tarvo::app {

namespace {

using namespace tarvo::app::calibration;

// The defaults and limits told here are set elsewhere and must be changed together with it: the
// budget in CalibrationSettings, the population in default_population, the islands in
// default_islands and most_islands.
constexpr const char* calibrate_help =
    "Usage: tarvo calibrate MODEL [BASE_DIR] -o OUT --observations OBS.csv\n"
    "                       --range NAME=LO:HI ... [OPTIONS]\n"
    "       tarvo calibrate --show OUT\n"
    "\n"
    "Searches the values of MODEL's named inputs (`tarvo inputs MODEL`) within\n"
    "the ranges given that make its results reproduce the observations. Every\n"
    "evaluation is a run of the base inputs in BASE_DIR (default: the bundled\n"
    "example) with the values set. The search evolves islands, populations of\n"
    "points that evolve apart from seeds of their own, at once; a generation of\n"
    "an island is a batch of runs, made while the other islands' go on and\n"
    "stored in OUT/results.sqlite: tables runs, results, calibration\n"
    "(generation, island, run, the parameters, the metric, objective) and\n"
    "calibration_observations. OUT/best/ holds the base inputs with the best\n"
    "values set and the results of that run.\n"
    "\n"
    "OBS.csv has the header variable,time,value and may add the columns weight\n"
    "(of the observation in the metric), sd (its standard deviation), file (the\n"
    "result file; default the one that prints the variable) and set_run (the run\n"
    "of the run set; default 1). variable is a result column name of the model.\n"
    "A time between two printed rows is compared with their linear\n"
    "interpolation; one outside the printed times is refused before anything\n"
    "runs, as are an unknown variable, a value that is not a number and a\n"
    "variable observed twice at one time.\n"
    "\n"
    "Options:\n"
    "  --range NAME=LO:HI  an input to calibrate and its range (one per input)\n"
    "  --log NAME          search NAME's range on a log scale (LO above 0)\n"
    "  --metric M          kge (default, 2009 form), kge2012, nse, rmse, pbias,\n"
    "                      or loglik (Gaussian; needs an sd for every observation)\n"
    "  --weights V=W,...   weights of the observed variables in the sum of their\n"
    "                      metrics (default 1 each)\n"
    "  --algorithm A       pso_gen (default: particle swarm), gaco (ant colony),\n"
    "                      or nsga2 (each observed variable an objective of its\n"
    "                      own; the table holds the Pareto front)\n"
    "  --budget RUNS       the most runs (default 1000)\n"
    "  --population N      runs per generation of an island (default 10 per\n"
    "                      parameter, 20 to 50; 5, 10 to 25, with islands)\n"
    "  --islands N         islands, each with an equal share of the budget (1 to\n"
    "                      64; default one per 500 runs of the budget, at most\n"
    "                      6)\n"
    "  --seed S            seed of the search (default 1): the same seed, the same\n"
    "                      calibration\n"
    "  --polish            spend a fifth of the budget on a local search (BOBYQA)\n"
    "                      from the best point\n"
    "  -j N                N runs at once (default: the number of processors)\n"
    "  --slurm             run the generations as Slurm job arrays, each array\n"
    "                      those of every island waiting for one\n"
    "  --force             replace another calibration or sweep that OUT holds\n"
    "  --max-output SIZE, --max-steps N\n"
    "                      bounds of each run, as `tarvo run` has them (1 GB of\n"
    "                      results, 10^9 steps): above them nothing starts\n"
    "  --show OUT          print the best values, their metric and the metric per\n"
    "                      generation of the calibration in OUT\n"
    "\n"
    "Running the same command again after an interruption (Ctrl-C, a kill)\n"
    "carries on from the stored runs and ends exactly as an uninterrupted\n"
    "calibration with the same seed; other observations, ranges, metric or search\n"
    "settings in the same OUT are refused. A failed run scores as the worst value\n"
    "and is stored with its message.\n"
    "\n"
    "Exit status: 0 when done, 1 on a failure, 2 for a usage error or refused\n"
    "observations or ranges, 130 when interrupted.\n";

// The shell's convention for a program ended by Ctrl-C: 128 plus 2, the number of SIGINT.
constexpr int exit_interrupted = 130;

// The command line as parsed, before anything is looked up. Names, ranges and weights stay text
// until settings_of turns them into settings; numbers and switches go straight into given, which
// settings_of copies as its starting point.
struct Options {
  std::vector<std::string> positional;
  std::string out;
  std::string observations;
  WorkBounds bounds;
  std::vector<std::string> ranges;
  std::vector<std::string> logs;
  std::string metric = "kge";
  std::vector<std::string> weights;
  std::string algorithm = "pso_gen";
  // Not empty: command_calibrate prints the calibration in this folder and starts no search, so
  // the arguments a search requires are not asked for.
  std::string show;
  CalibrationSettings given;  // the settings the options give as they are
};

// Text that does not parse and a number below least end in the same usage error: --population 1 is
// refused because its least is 2, while --seed 0 is accepted.
int whole_number(const std::string& option, const std::string& text, int least) {
  const auto value = parse_integer(text);
  if (!value || *value < least)
    throw Stop{exit_usage, option + " " + text + ": expected a whole number of " + std::to_string(least) + " or more"};
  return *value;
}

Options parse_options(const Arguments& arguments) {
  Options options;
  OptionWalk walk(arguments);
  while (walk.next()) {
    const std::string argument = walk.name();
    // The value is taken only when a branch calls this, so switches such as --polish leave the
    // argument after them alone.
    const auto value = [&] { return walk.value(); };
    // The bounds shared with other commands are tried first. Without the continue, an option
    // already taken here would fall through the chain below and be refused as unknown.
    if (read_work_bound(walk, options.bounds)) continue;
    // Options that append (--range, --log, --weights) may be repeated and all count; for the
    // others the last one holds, so --metric nse --metric rmse uses rmse. A lone "-" is taken as a
    // positional argument, not as an unknown option.
    if (argument == "-o" || argument == "--out") options.out = value();
    else if (argument == "--observations") options.observations = value();
    else if (argument == "--range") options.ranges.push_back(value());
    else if (argument == "--log") options.logs.push_back(value());
    else if (argument == "--metric") options.metric = value();
    else if (argument == "--weights") options.weights.push_back(value());
    else if (argument == "--algorithm") options.algorithm = value();
    else if (argument == "--budget") options.given.budget = whole_number("--budget", value(), 1);
    else if (argument == "--seed") options.given.seed = static_cast<unsigned>(whole_number("--seed", value(), 0));
    else if (argument == "--population") options.given.population = whole_number("--population", value(), 2);
    else if (argument == "--islands") options.given.islands = whole_number("--islands", value(), 1);
    else if (argument == "--polish") options.given.polish = true;
    else if (argument == "-j" || argument == "--jobs") options.given.jobs = whole_number("-j", value(), 1);
    else if (argument == "--slurm") options.given.slurm = true;
    else if (argument == "--force") options.given.force = true;
    else if (argument == "--show") options.show = value();
    else if (argument.starts_with("-") && argument != "-") throw Stop{exit_usage, "unknown option \"" + walk.given() + "\""};
    else options.positional.push_back(argument);
  }
  return options;
}

std::string value_text(double value) {
  // NaN stands for a value that is not there and is shown as a dash. Other values keep six
  // significant digits: 0.123456789 becomes 0.123457.
  if (std::isnan(value)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string metrics_text(const std::vector<std::string>& names, const std::vector<double>& values) {
  std::string text;
  // Names and values are paired by position, and the shorter list ends the text. Names a and b
  // with 0.5 and NaN give "a 0.5, b -".
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
    text += (text.empty() ? "" : ", ") + names[i] + " " + value_text(values[i]);
  return text;
}

// The same sum by which the search picks its best point, here for a stored row, so the objectives
// in the table of show compare as they did in the search. Smaller is better.
double objective_sum(const HistoryRow& row) {
  double sum = 0;
  for (const double value : row.objectives) sum += value;
  return sum;
}

// Prints a calibration from its stored history alone: the best run first, then a table of the
// generations. It needs neither the model's inputs nor the observations file, and can report on a
// calibration that is not finished.
int show(const std::string& out) {
  const History history = read_history(out);
  const std::string islands = history.islands > 1 ? " of " + std::to_string(history.islands) + " islands" : "";
  std::printf("Calibration of %s in %s: %zu runs in %zu generations%s.\n", history.model.c_str(), out.c_str(),
              history.rows.size(), generation_lines(history).size(), islands.c_str());
  const HistoryRow* best = history.best();
  // A calibration stopped before its first score has no best row. That is not an error, and it
  // must be dealt with before best is used below.
  if (best == nullptr) {
    std::printf("No run has been scored yet.\n");
    return exit_ok;
  }
  std::printf("\nBest values (run %d, generation %d):\n", best->run, best->generation);
  // The values of a row stand in the order of history.parameters, so one index serves both.
  for (std::size_t i = 0; i < history.parameters.size(); ++i)
    std::printf("  %-24s %s\n", history.parameters[i].c_str(), value_text(best->values[i]).c_str());
  std::printf("Their fit: %s\n", metrics_text(history.metrics, best->metrics).c_str());
  // Per generation: the objective of its best run and of the best so far
  // (the sum of the objectives where there are several), and the metrics of
  // the best so far.
  std::printf("\n%10s %6s %12s %12s", "generation", "runs", "objective", "best so far");
  // A column per metric, 14 wide. The widths of the header must stay equal to those of the rows
  // printed below, or the table goes out of line.
  for (const std::string& metric : history.metrics) std::printf(" %14s", metric.c_str());
  std::printf("\n");
  for (const GenerationLine& line : generation_lines(history)) {
    // Generations whose best objectives are 0.4, 0.6 and 0.3 show 0.4, 0.4 and 0.3 as the best so
    // far. The metrics after them belong to that best run, not to the generation's own.
    std::printf("%10d %6d %12s %12s", line.generation, line.runs, value_text(objective_sum(*line.best)).c_str(),
                value_text(objective_sum(*line.best_so_far)).c_str());
    for (const double metric : line.best_so_far->metrics) std::printf(" %14s", value_text(metric).c_str());
    std::printf("\n");
  }
  return exit_ok;
}

// Turns the options into settings, stopping at the first that cannot be used. What is missing from
// the command line is reported before the model is looked up. The ranges are only parsed here:
// parameter_problems checks them against the model, and scoring_of checks the weights and fills in
// the observations' text.
CalibrationSettings settings_of(const Options& options, const Arguments& arguments) {
  if (options.positional.empty()) throw Stop{exit_usage, "which model? One of " + std::string(model_names())};
  if (options.positional.size() > 2) throw Stop{exit_usage, "too many arguments"};
  if (options.out.empty()) throw Stop{exit_usage, "where do the results go? Give -o OUT"};
  if (options.observations.empty()) throw Stop{exit_usage, "what was observed? Give --observations OBS.csv"};
  if (options.ranges.empty()) throw Stop{exit_usage, "what to calibrate? Give --range NAME=LO:HI for each input"};
  CalibrationSettings settings = options.given;
  settings.model = find_model(options.positional[0]);
  if (settings.model == nullptr)
    throw Stop{exit_usage, unknown_model(options.positional[0])};
  // The second positional argument is the folder of base inputs; without it the model's bundled
  // example serves, and an empty path means there is none.
  settings.base_dir = options.positional.size() == 2 ? options.positional[1] : example_directory(*settings.model);
  if (settings.base_dir.empty()) throw Stop{exit_failure, "no bundled example of " + std::string(settings.model->name)};
  // An empty text means that a run of the base inputs stays within the bounds. Otherwise the
  // command ends here, before any run is made.
  if (const std::string refusal = each_run_work_refusal(*settings.model, settings.base_dir, options.bounds);
      !refusal.empty())
    throw Stop{exit_input_error, refusal};
  settings.out_dir = options.out;
  for (const std::string& range : options.ranges) settings.parameters.push_back(parse_range(range));
  // Done once all the ranges are known, so --log may stand before the --range it belongs to.
  for (const std::string& name : options.logs) {
    bool found = false;
    // The chained assignment marks the parameter and notes that the name was found. A name without
    // a range is refused below, so a misspelt one does not leave its input on a linear scale
    // unnoticed.
    for (Parameter& parameter : settings.parameters)
      if (parameter.name == name) found = parameter.log = true;
    if (!found) throw Stop{exit_usage, "--log " + name + ": no --range gives " + name};
  }
  const auto metric = metric_named(options.metric);
  // The list in this message is written by hand and must follow what metric_named accepts; the
  // same goes for the algorithms below.
  if (!metric) throw Stop{exit_usage, "--metric " + options.metric + ": one of kge, kge2012, nse, rmse, pbias, loglik"};
  settings.metric = *metric;
  const auto algorithm = algorithm_named(options.algorithm);
  if (!algorithm) throw Stop{exit_usage, "--algorithm " + options.algorithm + ": one of pso_gen, gaco, nsga2"};
  settings.algorithm = *algorithm;
  settings.weights = parse_weights(options.weights);
  // The arguments come without the program and command names, which are put back in front so that
  // the settings hold the whole command line.
  settings.command_line = {"tarvo", "calibrate"};
  settings.command_line.insert(settings.command_line.end(), arguments.begin(), arguments.end());
  return settings;
}

// The observations, read and checked against the model and the settings.
Scoring scoring_of(CalibrationSettings& settings, const std::string& path) {
  const auto text = read_file(path);
  if (!text) throw Stop{exit_input_error, "cannot read the observations " + path};
  // The file's content goes into the settings, because the fingerprint that tells one calibration
  // from another is made with it. So this function must run before the settings are passed to
  // calibrate.
  settings.observations_text = *text;
  const RegistryObservedModel model(*settings.model, settings.base_dir);
  Observations observations = parse_observations(*text, path, model);
  // The log-likelihood divides by each observation's standard deviation, so a single line without
  // one is enough to refuse the file.
  if (settings.metric == Metric::loglik && !observations.every_row_has_sd())
    throw Stop{exit_input_error, "--metric loglik needs an sd column with a value on every line of " + path};
  // Taken before the observations are moved into the Scoring at the end.
  const std::vector<std::string> variables = observations.variables();
  // Weights can be checked only now that the observed variables are known. One for a variable that
  // is not observed is refused rather than ignored.
  for (const auto& [variable, weight] : settings.weights)
    if (std::find(variables.begin(), variables.end(), variable) == variables.end())
      throw Stop{exit_input_error, "--weights: " + variable + " is not observed in " + path};
  // With nsga2 each observed variable is an objective of its own, otherwise they are summed into
  // one. plan_search refuses nsga2 with a single objective; stopping here lets the message name
  // the observations file.
  const bool separate = is_multi_objective(settings.algorithm);
  if (separate && variables.size() < 2)
    throw Stop{exit_input_error, "--algorithm nsga2 keeps each observed variable an objective of its own: " + path +
                               " observes one"};
  return Scoring(std::move(observations), settings.metric, settings.weights, separate);
}

// A line per generation, led by the runs done of the budget in the form every
// long command reports its progress ("tarvo calibrate: 40/3000 runs"), which
// the Python and R packages show as a bar or as lines.
void print_generation(const GenerationReport& report, const std::vector<std::string>& metric_names, int done,
                      int budget, bool islands) {
  // The island is named only when there are several, as in "generation 2 of island 1".
  const std::string island = islands ? " of island " + std::to_string(report.island) : "";
  // The text of the failed runs is a temporary, which lives until the whole printf call has ended,
  // so its c_str() is valid there.
  std::printf("tarvo calibrate: %d/%d runs, generation %d%s: %d runs%s%s; best so far: %s\n", done, budget,
              report.generation, island.c_str(), report.runs,
              report.failed > 0 ? (" (" + std::to_string(report.failed) + " failed)").c_str() : "",
              report.resumed ? ", stored before" : "", metrics_text(metric_names, report.best_metrics).c_str());
  // Output to a pipe is buffered in blocks; without the flush a program reading the progress would
  // get these lines late and in bunches.
  std::fflush(stdout);
}

// Goes from the options to the printed result. The settings, the ranges and the observations are
// checked in this order, and only then is calibrate called, so a refusal from these checks comes
// before any run.
int run_calibration(const Options& options, const Arguments& arguments) {
  CalibrationSettings settings = settings_of(options, arguments);
  const std::vector<std::string> problems =
      parameter_problems(*settings.model, settings.base_dir, settings.parameters);
  // All the problems are gathered into one message, a line each, so that several wrong ranges can
  // be corrected at once.
  if (!problems.empty()) {
    std::string text = "the ranges are refused:";
    for (const std::string& problem : problems) text += "\n  " + problem;
    throw Stop{exit_input_error, text};
  }
  const Scoring scoring = scoring_of(settings, options.observations);
  const std::vector<std::string> metric_names = scoring.metric_columns();
  const CalibrationOutcome outcome = calibrate(
      settings, scoring, [&, done = 0](const GenerationReport& report) mutable {
        // The count lives in the callback from one report to the next, which is why the lambda is
        // mutable. It adds up the runs of all islands, generations stored before included.
        done += report.runs;
        // The total shown is never below the count: 1010 runs done of a budget of 1000 read
        // 1010/1010. islands_of is asked because settings.islands is 0 when the default is used,
        // and the default may be several.
        print_generation(report, metric_names, done, std::max(settings.budget, done), islands_of(settings) > 1);
      });
  std::printf("\n%d runs in %d generations", outcome.runs, outcome.generations);
  if (outcome.resumed_generations > 0) std::printf(" (%d of them stored before)", outcome.resumed_generations);
  std::printf(", stored in %s.\n", join_path(settings.out_dir, "results.sqlite").c_str());
  // No folder of best inputs means that no run was scored, so there are no best values to print.
  // The command fails, although its runs were counted and reported above.
  if (outcome.best_dir.empty()) {
    std::printf("No run could be scored: every run failed or printed what the metric cannot use.\n");
    return exit_failure;
  }
  std::printf("Best values (run %d):\n", outcome.best_run);
  // best_values holds text in the order of the parameters. It is printed as it is, not rounded to
  // six digits as show does.
  for (std::size_t i = 0; i < settings.parameters.size(); ++i)
    std::printf("  %-24s %s\n", settings.parameters[i].name.c_str(), outcome.best_values[i].c_str());
  std::printf("Their fit: %s\n", metrics_text(metric_names, outcome.best.metrics).c_str());
  std::printf("The inputs with these values and their results: %s\n", outcome.best_dir.c_str());
  return exit_ok;
}

}  // namespace

int command_calibrate(const Arguments& arguments) {
  // Help is looked for ahead of parsing, so it is printed even when other arguments are wrong or
  // missing.
  for (const std::string& argument : arguments) {
    if (is_help(argument)) {
      std::fputs(calibrate_help, stdout);
      return exit_ok;
    }
  }
  try {
    const Options options = parse_options(arguments);
    // The whole command line is parsed first, so an unknown option is refused even with --show.
    if (!options.show.empty()) return show(options.show);
    return run_calibration(options, arguments);
  } catch (const Stop& stop) {
    // Usage errors go through usage_error under the command's name; any other Stop prints its
    // message and gives the status it carries.
    if (stop.status == exit_usage) return usage_error("calibrate", stop.message);
    complain(stop.message);
    return stop.status;
  } catch (const MissingValue& missing) {
    return usage_error("calibrate", missing.what());
  } catch (const ObservationError& error) {
    complain(std::string("the observations are refused:\n") + error.what());
    return exit_input_error;
  } catch (const engine::Refused& error) {
    complain(error.what());
    return exit_usage;
  } catch (const CalibrationError& error) {
    // A --range or --weights text that cannot be parsed ends here as a usage error.
    // CalibrationError is a std::runtime_error, so this handler must stay ahead of the last one,
    // which would return exit_failure instead.
    complain(error.what());
    return exit_usage;
  } catch (const engine::Interrupted& error) {
    complain(error.what());
    // A status of its own lets a script tell an interruption, after which the same command carries
    // on, from a failure.
    return exit_interrupted;
  } catch (const std::runtime_error& error) {
    complain(error.what());
    return exit_failure;
  }
}

}  // namespace tarvo::app
