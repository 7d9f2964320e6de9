// tarvo sensitivity: which inputs matter to which outputs. Morris screening
// or Sobol indices over named input ranges, every run made and stored by the
// experiment engine (all cores or Slurm, resumable), the indices with
// bootstrap intervals in the table `sensitivity` of OUT/results.sqlite.
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "app/commands/commands.h"
#include "app/engine/experiment.h"
#include "app/engine/named_inputs.h"
#include "app/engine/slurm.h"
#include "app/host/locations.h"
#include "app/host/text.h"
#include "app/sensitivity/experiment_rounds.h"
#include "app/sensitivity/request.h"
#include "app/sensitivity/study.h"
#include "app/sensitivity/table.h"

namespace tarvo::app {

namespace {

namespace sa = tarvo::app::sensitivity;

// The defaults quoted in this text are typed by hand: those of N, R, P and B live in
// sa::StudySettings, that of the statistic in sa::Statistic, the seed's in Options and the factor
// 16 in study_of. Changing one of them means changing its sentence here too.
constexpr const char* sensitivity_help =
    "Usage: tarvo sensitivity MODEL [BASE_DIR] -o OUT --method sobol|morris\n"
    "                         --range NAME=LO:HI ... --outputs NAME,... [OPTIONS]\n"
    "       tarvo sensitivity --show OUT\n"
    "\n"
    "Finds which of the inputs NAME (the names of `tarvo inputs MODEL`), each\n"
    "varied between LO and HI, matter to the result columns NAME,... (the\n"
    "columns of `tarvo export`; basal_area[*] for every index). Every run is\n"
    "made and stored by the experiment engine in OUT (as `tarvo sweep` makes\n"
    "them: several at once, or a Slurm array); running the same command again\n"
    "resumes it. The indices go to the table sensitivity of OUT/results.sqlite:\n"
    "round, runs, output, statistic, parameter, index_name, value, low, high\n"
    "(a 95 % bootstrap interval) and flag.\n"
    "\n"
    "Methods:\n"
    "  sobol    first-order (S1, Saltelli 2010) and total (ST, Jansen) indices on a\n"
    "           Saltelli design of N groups of k + 2 runs (k parameters) on a\n"
    "           randomly shifted Sobol sequence\n"
    "  morris   r trajectories of k + 1 runs over p levels: the elementary\n"
    "           effects' mean (mu), mean of absolute values (mu_star) and\n"
    "           standard deviation (sigma)\n"
    "\n"
    "What a run gives an output (over the printed rows of the run set's first run):\n"
    "  --statistic last|mean|max|min   (default mean)\n"
    "  --at TIME                       the value at a printed time\n"
    "\n"
    "Options:\n"
    "  --log NAME         sample NAME on a logarithmic scale (LO > 0)\n"
    "  --n N              Sobol: groups of the first round, a power of two (default 1024)\n"
    "  --trajectories R   Morris: trajectories of the first round (default 20)\n"
    "  --levels P         Morris: levels, an even number (default 4)\n"
    "  --seed S           the design's random shift or trajectories, and the\n"
    "                     bootstrap (default 1); the same seed, the same design\n"
    "  --bootstrap B      bootstrap resamples (default 1000, at least 100)\n"
    "  --until-width W    double N (or R) round after round, reusing every run,\n"
    "                     until every interval is narrower than W\n"
    "  --max-runs M       no round beyond M runs in all (default with\n"
    "                     --until-width: 16 times the first round's runs)\n"
    "  -j N               N runs at once (default: every processor)\n"
    "  --slurm            run each round as a Slurm job array and wait for it\n"
    "                     (-j N: N CPUs and runs at once per task)\n"
    "  --partition P, --time HH:MM:SS   the jobs' partition and time limit\n"
    "  --force            replace another experiment that OUT holds\n"
    "  --max-output SIZE, --max-steps N\n"
    "                     bounds of each run, as `tarvo run` has them (1 GB of\n"
    "                     results, 10^9 steps): above them nothing starts\n"
    "  --show OUT         print OUT's indices, most influential first\n"
    "\n"
    "A first-order index below 0 beyond its interval, or above its total index\n"
    "beyond both intervals, is flagged: a sign of too few runs. A failed run is\n"
    "stored as failed and its group (or trajectory) left out, with a count.\n"
    "`tarvo export OUT/results.sqlite --table sensitivity` writes the indices\n"
    "as CSV.\n"
    "\n"
    "Exit status: 0 when done, 1 on a failure, 2 for a usage error or a refused\n"
    "request, 130 when interrupted (run the same command again to go on).\n";

// The shell convention for a program ended by a signal: 128 plus the signal number, 2 for SIGINT.
constexpr int exit_interrupted = 130;

// The command line as typed, before any option is checked against another. parse_options checks
// the form of most numbers; which options go together, and what they mean for the model, is
// settled in settings_of and study_of.
struct Options {
  std::vector<std::string> positional;
  WorkBounds bounds;
  std::string out, show, method;
  std::vector<std::string> ranges, outputs;
  // A set of names rather than a mark on each range, because --log may come before the --range it
  // belongs to; study_of matches the two once every option is read.
  std::set<std::string> log_names;
  // Optional, so that an option left out differs from one given with its default value: study_of
  // refuses --statistic together with --at even when the statistic named is the default one.
  std::optional<std::string> statistic, at;
  // An empty value leaves the default of sa::StudySettings in place, and lets settings_of refuse
  // an option that belongs to the other method. They stay long long until their upper limits are
  // checked, and are narrowed to int only then.
  std::optional<long long> n, trajectories, levels, bootstrap, max_runs;
  std::uint64_t seed = 1;
  // 0 stands for "not asked for"; the parser accepts only finite widths above 0, so the two cannot
  // be confused.
  double until_width = 0;
  // 0 means that -j was not given, since the parser takes nothing below 1.
  int jobs = 0;
  bool slurm = false, force = false;
  std::string partition, time_limit;
};

// Text that is no integer and an integer below least get the same usage error, which names the
// option, so callers need only check upper limits.
long long whole_number(const std::string& option, const std::string& text, long long least) {
  const auto value = parse_integer(text);
  if (!value || *value < least)
    throw Stop{exit_usage, option + " " + text + ": expected a whole number of " + std::to_string(least) + " or more"};
  return *value;
}

// Splits the list at commas outside square brackets, so an index may hold commas of its own:
// "a[1,2],b" gives "a[1,2]" and "b". Repeated --outputs options add to the same list, in the order
// given.
void add_outputs(Options& options, const std::string& list) {
  std::string piece;
  int depth = 0;
  // The comma appended here ends the last name, so it is stored by the same branch as the others.
  // It also turns an empty list into one empty name, which is refused.
  for (char c : list + ",") {
    depth += c == '[' ? 1 : c == ']' ? -1 : 0;
    if (c == ',' && depth == 0) {
      const std::string name(trim(piece));
      // Catches "a,,b", a leading or trailing comma, and a piece of blanks only, which trim has
      // emptied.
      if (name.empty()) throw Stop{exit_usage, "--outputs " + list + ": an empty name"};
      options.outputs.push_back(name);
      piece.clear();
    } else {
      piece += c;
    }
  }
}

// Turns the arguments into Options in one pass. A single-valued option given twice keeps its last
// value, while --range, --log and --outputs accumulate.
Options parse_options(const Arguments& arguments) {
  Options options;
  OptionWalk walk(arguments);
  while (walk.next()) {
    const std::string argument = walk.name();
    // Called only in the branches that take a value, so flags such as --slurm and --force do not
    // swallow the argument after them.
    auto value = [&] { return walk.value(); };
    // The work bounds come first because they have no branch below: without this line they would
    // reach the unknown-option error.
    if (read_work_bound(walk, options.bounds)) continue;
    if (argument == "-o" || argument == "--out") {
      options.out = value();
    } else if (argument == "--show") {
      options.show = value();
    } else if (argument == "--method") {
      options.method = value();
    } else if (argument == "--range") {
      options.ranges.push_back(value());
    } else if (argument == "--log") {
      options.log_names.insert(value());
    } else if (argument == "--outputs") {
      add_outputs(options, value());
    } else if (argument == "--statistic") {
      options.statistic = value();
    } else if (argument == "--at") {
      options.at = value();
    } else if (argument == "--n" || argument == "-n") {
      options.n = whole_number(argument, value(), 1);
    } else if (argument == "--trajectories") {
      options.trajectories = whole_number(argument, value(), 1);
    } else if (argument == "--levels") {
      options.levels = whole_number(argument, value(), 2);
    } else if (argument == "--seed") {
      options.seed = static_cast<std::uint64_t>(whole_number(argument, value(), 0));
    } else if (argument == "--bootstrap") {
      options.bootstrap = whole_number(argument, value(), 1);
    } else if (argument == "--until-width") {
      const std::string text = value();
      const auto width = parse_number(text);
      // Written as !(width > 0) rather than width <= 0 so that NaN, which fails every comparison,
      // is refused as well.
      if (!width || !(*width > 0) || !std::isfinite(*width))
        throw Stop{exit_usage, "--until-width " + text + ": expected a number above 0"};
      options.until_width = *width;
    } else if (argument == "--max-runs") {
      options.max_runs = whole_number(argument, value(), 1);
    } else if (argument == "-j" || argument == "--jobs") {
      options.jobs = static_cast<int>(whole_number(argument, value(), 1));
    } else if (argument.starts_with("-j") && argument.size() > 2) {
      // The attached form, "-j8": everything after the two letters is the number. "-j" alone was
      // matched above, and a remainder that is no number, as in "-jx", is refused under the name
      // -j.
      options.jobs = static_cast<int>(whole_number("-j", argument.substr(2), 1));
    } else if (argument == "--slurm") {
      options.slurm = true;
    } else if (argument == "--partition") {
      options.partition = value();
    } else if (argument == "--time") {
      options.time_limit = value();
    } else if (argument == "--force") {
      options.force = true;
    } else if (argument.starts_with("-") && argument != "-") {
      // A lone "-" passes this test and counts as a positional argument.
      throw Stop{exit_usage, "unknown option \"" + walk.given() + "\""};
    } else {
      options.positional.push_back(argument);
    }
  }
  // Checked after the loop because --slurm may follow the options that depend on it.
  if ((!options.partition.empty() || !options.time_limit.empty()) && !options.slurm)
    throw Stop{exit_usage, "--partition and --time belong to --slurm"};
  return options;
}

// Everything the study needs, checked before anything runs.
struct Study {
  // Not null in a Study that study_of returns; an unknown name is refused there.
  const ModelInfo* model = nullptr;
  std::string base_dir;
  // settings.parameters is only the number of inputs varied; study_of sets it to the size of the
  // list below, and the two must agree.
  sa::StudySettings settings;
  std::vector<sa::Parameter> parameters;
  // Keeps its default when neither --statistic nor --at is given.
  sa::Statistic statistic;
  sa::Convergence convergence;
};

// Settles the method and its sizes. An option of the other method is refused instead of ignored,
// so nobody takes a setting to have worked when it had no effect. The number of parameters is not
// known here; study_of fills it in later.
sa::StudySettings settings_of(const Options& options) {
  sa::StudySettings settings;
  if (options.method == "sobol") {
    settings.method = sa::Method::sobol;
  } else if (options.method == "morris") {
    settings.method = sa::Method::morris;
  } else {
    throw Stop{exit_usage, options.method.empty() ? "which method? Give --method sobol or --method morris"
                                                  : "--method " + options.method + ": expected sobol or morris"};
  }
  const bool sobol = settings.method == sa::Method::sobol;
  if (sobol && (options.trajectories || options.levels))
    throw Stop{exit_usage, "--trajectories and --levels belong to --method morris"};
  if (!sobol && options.n) throw Stop{exit_usage, "--n belongs to --method sobol (Morris: --trajectories)"};
  if (options.n) {
    // The power of two is what the help promises for the Sobol design, and doubling N round after
    // round keeps it one. The limit must be tested before the cast to int below.
    if (!sa::is_power_of_two(*options.n) || *options.n > sa::most_units)
      throw Stop{exit_usage, "--n " + std::to_string(*options.n) + ": N must be a power of two (512, 1024, ...)"};
    settings.groups = static_cast<int>(*options.n);
  }
  if (options.trajectories) {
    if (*options.trajectories > sa::most_units)
      throw Stop{exit_usage, "--trajectories: at most " + std::to_string(sa::most_units)};
    settings.trajectories = static_cast<int>(*options.trajectories);
  }
  if (options.levels) {
    // The parser has already refused anything below 2, so what passes is an even number from 2 to
    // 1000.
    if (*options.levels % 2 != 0 || *options.levels > 1000)
      throw Stop{exit_usage, "--levels " + std::to_string(*options.levels) + ": P must be an even number (4, 6, ...)"};
    settings.levels = static_cast<int>(*options.levels);
  }
  // Tested on the value in force, not on the option, so a default is held to the same minimum as a
  // number the user gave.
  const int units = sobol ? settings.groups : settings.trajectories;
  if (units < sa::minimum_units)
    throw Stop{exit_usage, std::string(sobol ? "--n " : "--trajectories ") + std::to_string(units) +
                               ": too few runs for the bootstrap; give at least " +
                               std::to_string(sa::minimum_units)};
  if (options.bootstrap) {
    if (*options.bootstrap < sa::minimum_resamples)
      throw Stop{exit_usage, "--bootstrap " + std::to_string(*options.bootstrap) + ": too few resamples for a 95 % " +
                                 "interval; give at least " + std::to_string(sa::minimum_resamples)};
    // Above a million the number is cut, not refused: --bootstrap 5000000 runs with 1000000
    // resamples, and that is also the number settings_meta records.
    settings.resamples = static_cast<int>(std::min(*options.bootstrap, 1000000LL));
  }
  settings.seed = options.seed;
  return settings;
}

// Checks the whole request and throws Stop at the first problem, before the experiment is opened.
// The order matters: the model gives the example directory, model and directory give the inputs,
// the inputs are needed to read the ranges, and the number of ranges is needed to count the first
// round's runs.
Study study_of(const Options& options) {
  if (options.positional.empty()) throw Stop{exit_usage, "which model? One of " + std::string(model_names())};
  if (options.positional.size() > 2) throw Stop{exit_usage, "too many arguments"};
  if (options.out.empty()) throw Stop{exit_usage, "where do the runs and indices go? Give -o OUT"};
  Study study;
  study.model = find_model(options.positional[0]);
  if (study.model == nullptr)
    throw Stop{exit_usage,
               "unknown model \"" + options.positional[0] + "\"; the models are " + std::string(model_names())};
  study.settings = settings_of(options);
  if (options.slurm) {
    const std::string problem = engine::slurm_option_problem(options.partition, options.time_limit);
    if (!problem.empty()) throw Stop{exit_usage, problem};
  }
  // Without BASE_DIR the model's bundled example serves as the base; an empty path means that none
  // was found.
  study.base_dir = options.positional.size() == 2 ? options.positional[1] : example_directory(*study.model);
  if (study.base_dir.empty())
    throw Stop{exit_failure, "no bundled example of " + std::string(study.model->name) + " was found"};
  // Asked before the inputs are loaded, so a base whose runs would exceed the bounds stops here.
  if (const std::string refusal = each_run_work_refusal(*study.model, study.base_dir, options.bounds); !refusal.empty())
    throw Stop{exit_input_error, refusal};
  const engine::RegistryInputs inputs(*study.model, study.base_dir);
  if (!inputs.problems().empty())
    throw Stop{exit_input_error, "the base inputs in " + study.base_dir + " cannot be read: " + inputs.problems().front()};
  if (options.ranges.empty()) throw Stop{exit_usage, "which inputs? Give --range NAME=LO:HI for each"};
  std::set<std::string> named;
  for (const std::string& range : options.ranges) {
    try {
      // The full set of --log names goes in with every range, and parse_range works out whether
      // this one is logarithmic.
      study.parameters.push_back(sa::parse_range(range, options.log_names, inputs));
      // Warnings are printed and the study goes on; only a RequestError ends it.
      for (const std::string& warning : sa::range_warnings(study.parameters.back(), inputs))
        complain("warning: --range " + range + ": " + warning);
    } catch (const sa::RequestError& error) {
      throw Stop{exit_input_error, error.what()};
    }
    // insert reports false for a name already present. The parsed name is compared, not the text,
    // so two ranges with different limits for one input are caught.
    if (!named.insert(study.parameters.back().name).second)
      throw Stop{exit_usage, "--range " + range + ": " + study.parameters.back().name + " has two ranges"};
  }
  // Needs the complete set of ranged names, hence after the loop. A misspelt --log is refused here
  // instead of leaving its input on a linear scale unnoticed.
  for (const std::string& name : options.log_names)
    if (named.count(name) == 0) throw Stop{exit_usage, "--log " + name + ": give its --range too"};
  // Must come before runs_in_round below, which depends on the number of parameters.
  study.settings.parameters = static_cast<int>(study.parameters.size());
  if (options.outputs.empty()) throw Stop{exit_usage, "which outputs? Give --outputs NAME,..."};
  for (const std::string& output : options.outputs)
    if (const auto why = sa::output_refusal(*study.model, output)) throw Stop{exit_input_error, "--outputs: " + *why};
  if (options.statistic && options.at) throw Stop{exit_usage, "give either --statistic or --at, not both"};
  try {
    if (options.statistic) study.statistic = sa::parse_statistic(*options.statistic);
  } catch (const sa::RequestError& error) {
    throw Stop{exit_usage, error.what()};
  }
  if (options.at) {
    const auto time = parse_number(*options.at);
    if (!time || !std::isfinite(*time)) throw Stop{exit_usage, "--at " + *options.at + ": expected a time"};
    // A printed time may be 0 or negative as far as this check goes; only text that is no finite
    // number is refused.
    study.statistic = {sa::Statistic::Kind::at, *time};
  }
  // With the sizes in the help, Sobol with N = 1024 and 3 parameters makes 1024 * (3 + 2) = 5120
  // runs; Morris with 20 trajectories makes 20 * (3 + 1) = 80.
  const long long first_round = sa::runs_in_round(study.settings, 1);
  study.convergence.width = options.until_width;
  // Since each round doubles the design and reuses the earlier runs, 16 times the first round
  // leaves room for four doublings: 5120 runs may grow to 81920, the fifth round.
  study.convergence.max_runs = options.max_runs ? *options.max_runs : 16 * first_round;
  if (options.max_runs && !options.until_width) throw Stop{exit_usage, "--max-runs belongs to --until-width"};
  // A limit that the first round already exceeds could never give an index, so it is refused now:
  // 5000 against a first round of 5120, for example.
  if (options.max_runs && *options.max_runs < first_round)
    throw Stop{exit_usage, "--max-runs " + std::to_string(*options.max_runs) + ": the first round alone makes " +
                               std::to_string(first_round) + " runs"};
  return study;
}

// What makes a resumed study the same one: the runs it asks for.
std::string fingerprint(const Study& study, const std::vector<std::string>& outputs) {
  // Holds the method, first-round sizes, seed, ranges and outputs. The statistic, resamples, width
  // and run limit are left out: they decide how runs are evaluated or how far the study goes, not
  // what its design is, so they may change on a resume. Ranges and outputs appear in the order
  // given, so swapping two --range options gives another fingerprint, and so would any change to
  // this format.
  std::string text = study.settings.method == sa::Method::sobol
                         ? "sobol n=" + std::to_string(study.settings.groups)
                         : "morris r=" + std::to_string(study.settings.trajectories) +
                               " p=" + std::to_string(study.settings.levels);
  text += " seed=" + std::to_string(study.settings.seed);
  // exact_text, not the rounded short_number, so that limits differing only in late digits do not
  // pass for the same study.
  for (const sa::Parameter& p : study.parameters)
    text += " " + p.name + "=" + sa::exact_text(p.low) + ":" + sa::exact_text(p.high) + (p.log ? " log" : "");
  return text + " outputs=" + joined(outputs, ",");
}

// What the store records about the study, for a reader of the file. Unlike the fingerprint it
// includes the statistic and the bootstrap, and it names only the sizes that the chosen method
// uses.
std::map<std::string, std::string> settings_meta(const Study& study, const Options& options) {
  std::vector<std::string> ranges;
  for (const sa::Parameter& p : study.parameters)
    ranges.push_back(p.name + "=" + sa::exact_text(p.low) + ":" + sa::exact_text(p.high) + (p.log ? " (log)" : ""));
  const bool sobol = study.settings.method == sa::Method::sobol;
  std::map<std::string, std::string> meta = {
      {"plan", fingerprint(study, options.outputs)},
      {"sensitivity_method", sobol ? "sobol" : "morris"},
      {"sensitivity_parameters", joined(ranges, ", ")},
      {"sensitivity_outputs", joined(options.outputs, ",")},
      {"sensitivity_statistic", study.statistic.text()},
      {"sensitivity_bootstrap", std::to_string(study.settings.resamples)},
      {"sensitivity_seed", std::to_string(study.settings.seed)},
  };
  if (sobol) meta["sensitivity_n"] = std::to_string(study.settings.groups);
  if (!sobol) meta["sensitivity_trajectories"] = std::to_string(study.settings.trajectories);
  if (!sobol) meta["sensitivity_levels"] = std::to_string(study.settings.levels);
  // Written only when --until-width was given; max_runs always has a value, but without a width it
  // limits nothing worth recording.
  if (study.convergence.width > 0) {
    meta["sensitivity_until_width"] = short_number(study.convergence.width);
    meta["sensitivity_max_runs"] = std::to_string(study.convergence.max_runs);
  }
  return meta;
}

// Flushes after each line because stdout is block-buffered when it goes to a file or pipe, and
// progress would otherwise appear late. ExperimentRounds gets this function for its own messages.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Only reads the store and never opens the experiment, so it needs no model or ranges. A missing
// file counts as a usage error, an unreadable table or an empty one as a failure.
int show(const std::string& out) {
  const std::string store = join_path(out, "results.sqlite");
  if (!file_exists(store)) throw Stop{exit_usage, out + " holds no results.sqlite"};
  std::vector<sa::IndexRow> rows;
  try {
    rows = sa::read_table(store);
  } catch (const sa::RequestError& error) {
    throw Stop{exit_failure, error.what()};
  }
  if (rows.empty()) throw Stop{exit_failure, store + " holds no sensitivity indices yet"};
  std::fputs(sa::show_table(rows).c_str(), stdout);
  return exit_ok;
}

// What the user reads once the study has ended.
bool report(const sa::StudyOutcome& outcome, const sa::ExperimentRounds& rounds, const Study& study,
            const std::string& out) {
  // Failed runs are reported but do not decide the result; what counts is whether any index could
  // be computed.
  if (rounds.failed_runs() > 0)
    say(std::to_string(rounds.failed_runs()) + " runs failed and are stored as failed (" + rounds.first_failure() + ").");
  const char* unit = study.settings.method == sa::Method::sobol ? "groups" : "trajectories";
  // Counted per output, since a run may have a value for one output and none for another.
  for (const auto& [output, left_out] : outcome.left_out)
    if (left_out > 0)
      say(output + ": " + std::to_string(left_out) + " " + unit + " left out (a failed run or no value), the indices "
                                                         "computed without them.");
  if (study.convergence.width > 0)
    say(outcome.converged ? "Every interval is narrower than " + short_number(study.convergence.width) + " after " +
                                std::to_string(outcome.rounds) + " rounds."
                          : "Stopped at " + std::to_string(outcome.runs) + " runs (--max-runs " +
                                std::to_string(study.convergence.max_runs) + ") with an interval still " +
                                short_number(study.convergence.width) + " wide or more.");
  std::vector<sa::IndexRow> last;
  // outcome.rows can hold several rounds when a width was asked for; all go to the table, but only
  // the final round's are printed.
  for (const sa::IndexRow& row : outcome.rows)
    if (row.round == outcome.rounds) last.push_back(row);
  // Makes the command end with a failure, although the runs themselves are stored.
  if (last.empty()) {
    complain(std::string("no indices: fewer than two ") + unit + " with a value (" + study.statistic.text() +
             ") in every run; see the runs' status and message in " + join_path(out, "results.sqlite"));
    return false;
  }
  // shell_word quotes the path, so the suggested command can be pasted even if OUT contains
  // spaces.
  std::printf("\n%s\nStored in %s (table sensitivity); `tarvo sensitivity --show %s` shows them again.\n",
              sa::show_table(last).c_str(), join_path(out, "results.sqlite").c_str(), shell_word(out).c_str());
  return true;
}

// Opens the experiment, lets run_study drive it round by round through ExperimentRounds, then adds
// the indices to the store and reports.
int run(const Options& options, const Arguments& arguments) {
  const Study study = study_of(options);
  engine::ExperimentSetup setup;
  setup.model = study.model;
  setup.base_dir = study.base_dir;
  setup.out_dir = options.out;
  setup.method = "sensitivity";
  // The order of the names is that of study.parameters, which ExperimentRounds receives too, so a
  // column of the design means the same input on both sides.
  for (const sa::Parameter& p : study.parameters) setup.names.push_back(p.name);
  setup.outputs.columns = options.outputs;
  setup.jobs = options.jobs;
  setup.where = options.slurm ? engine::Where::slurm : engine::Where::local;
  // With --slurm, -j sets the CPUs of each task; 0 stands for no number given.
  setup.slurm.cpus = options.slurm ? options.jobs : 0;
  setup.slurm.partition = options.partition;
  setup.slurm.time_limit = options.time_limit;
  setup.force = options.force;
  setup.progress = true;
  setup.fingerprint = fingerprint(study, options.outputs);
  setup.command_line = arguments;
  // The arguments lack the program and command names; with them in front the recorded line reads
  // as the user typed it.
  setup.command_line.insert(setup.command_line.begin(), {"tarvo", "sensitivity"});
  // One --seed serves both random parts, recorded under separate names.
  setup.seeds = {{"design", std::to_string(study.settings.seed)}, {"bootstrap", std::to_string(study.settings.seed)}};
  engine::Experiment experiment = engine::Experiment::open(setup);
  // Stored before the first run, so an interrupted study already says what it is.
  experiment.set_meta(settings_meta(study, options));
  sa::ExperimentRounds rounds(experiment, study.parameters, options.outputs, study.statistic, say);
  sa::StudyOutcome outcome;
  try {
    // The convergence settings go in here and not into the setup: the engine makes the runs, while
    // run_study decides whether another round is needed.
    outcome = sa::run_study(study.settings, study.parameters, study.statistic.text(), study.convergence, rounds);
  } catch (const engine::Interrupted&) {
    say("Interrupted: every run made is stored in " + options.out + ". Run the same command again to go on.");
    // Leaves before the table is written; the indices are computed when the same command has been
    // run again to its end.
    return exit_interrupted;
  }
  std::vector<sa::IndexRow> stored;
  try {
    stored = sa::read_table(experiment.store_path());
  } catch (const sa::RequestError&) {
    // No table yet: the study's first indices.
  }
  // rows_to_add is given the rows already stored, so a resumed study can be merged with what an
  // earlier one left. Writing comes before report, so the table is up to date even when the exit
  // status is a failure.
  experiment.write_table(sa::table_name, sa::table_columns(), sa::table_cells(sa::rows_to_add(stored, outcome.rows)));
  return report(outcome, rounds, study, options.out) ? exit_ok : exit_failure;
}

}  // namespace

// The one place where exceptions become exit statuses. sa::RequestError has no handler here: the
// functions above must turn it into Stop or deal with it themselves, as show and study_of do.
int command_sensitivity(const Arguments& arguments) {
  if (help_asked(arguments)) {
    std::fputs(sensitivity_help, stdout);
    return exit_ok;
  }
  try {
    const Options options = parse_options(arguments);
    // --show takes precedence over everything else on the line, but only after parsing, so a
    // malformed option is still refused.
    if (!options.show.empty()) return show(options.show);
    return run(options, arguments);
  } catch (const MissingValue& missing) {
    return usage_error("sensitivity", missing.what());
  } catch (const Stop& stop) {
    // Only usage errors go through usage_error; a Stop with another status, such as
    // exit_input_error, prints its message alone and keeps its status.
    if (stop.status == exit_usage) return usage_error("sensitivity", stop.message);
    complain(stop.message);
    return stop.status;
  } catch (const engine::Refused& refused) {
    // Nothing ran: a request refused, as the checks before it refuse one.
    return usage_error("sensitivity", refused.what());
  } catch (const engine::EngineError& error) {
    complain(error.what());
    return exit_failure;
  }
}

}  // namespace tarvo::app
