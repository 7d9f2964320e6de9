// tarvo sweep: many runs of one model over a plan of named input values, on
// every core or as a Slurm job array, each run stored in OUT/results.sqlite
// as it ends; running the same command again finishes what is missing.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>

#include "app/host/catalogue.h"
#include "app/commands/commands.h"
#include "app/host/locations.h"
#include "app/engine/checksum.h"
#include "app/engine/experiment.h"
#include "app/engine/named_inputs.h"
#include "app/engine/plan.h"
#include "app/engine/slurm.h"
#include "app/host/text.h"
#include "app/host/work_folders.h"

namespace tarvo::app {

namespace {

using namespace tarvo::app::engine;

constexpr const char* sweep_help =
    "Usage: tarvo sweep MODEL [BASE_DIR] -o OUT PLAN [OPTIONS]\n"
    "       tarvo sweep --worker OUT --task K\n"
    "       tarvo sweep --collect OUT\n"
    "\n"
    "Runs MODEL once for every point of a plan of named input values (the names\n"
    "of `tarvo inputs MODEL`), each run in its own folder OUT/runs/<run>/ made\n"
    "from the base inputs in BASE_DIR (default: the bundled example) with the\n"
    "run's values set, several runs at once. Every run is stored in\n"
    "OUT/results.sqlite as it ends: tables plan (every run, its batch and state),\n"
    "runs (run, the planned inputs, status, message, seconds, host, batch, and\n"
    "nonfinite: where its results first hold a NaN or an infinity), the view\n"
    "results (run, the columns of `tarvo export`, the run set's parameter and\n"
    "parameter_value), file_headers and meta (the plan, seeds, version, commit,\n"
    "compiler, system, host, command line). Names and values are checked before\n"
    "anything runs.\n"
    "\n"
    "PLAN, one of:\n"
    "  --set NAME=V1,V2,...      listed values\n"
    "  --set NAME=FROM:TO:N      N evenly spaced values, both ends included\n"
    "                            (several --set: their full factorial, the first\n"
    "                            varying slowest)\n"
    "  --lhs N --range NAME=LO:HI ... [--seed S]\n"
    "                            a Latin hypercube of N runs (seed 1 by default;\n"
    "                            the same seed gives the same plan); crossed with\n"
    "                            any --set\n"
    "  --plan FILE.csv           one row per run, a header of input names\n"
    "  (none)                    one run of the base inputs\n"
    "\n"
    "Options:\n"
    "  -j N            N runs at once (default: the number of processors)\n"
    "  --replicates K  gap model: K copies of each plan point with seeds 1..K\n"
    "  --no-keep       remove each run's folder once its results are stored\n"
    "  --outputs NAME,...  store only these result columns (names of `tarvo\n"
    "                  inputs --markdown`; NAME[*] takes every index)\n"
    "  --summary       store the minimum, maximum, mean and last value of each\n"
    "                  series instead of its rows (table summaries, view summary)\n"
    "  --force         replace a sweep of another plan that OUT holds\n"
    "  --max-output SIZE, --max-steps N\n"
    "                  bounds of each run, as `tarvo run` has them (1 GB of\n"
    "                  results, 10^9 steps): above them nothing starts\n"
    "  --slurm         write OUT/sweep.sbatch, a Slurm job array over the plan, and\n"
    "                  submit it with sbatch; then `tarvo sweep --collect OUT`\n"
    "  --partition P, --time HH:MM:SS, --tasks K (default: one per 100 runs, at\n"
    "                  most 1000)  the job's partition, time limit and array size;\n"
    "                  -j N gives each task N CPUs and N runs at once (default 1)\n"
    "  --dry-run       with --slurm: write the script, do not submit it\n"
    "\n"
    "Running the same command again skips the runs already stored and redoes\n"
    "runs that were cut off (Ctrl-C, a kill, a failed Slurm task). A failed run\n"
    "(an input the model refuses) is stored with status failed and its message.\n"
    "`tarvo export OUT/results.sqlite` writes the results as one CSV.\n"
    "\n"
    "Exit status: 0 when every run is stored, 1 on a failure, 2 for a usage\n"
    "error or a refused plan, 130 when interrupted.\n";

// The shell convention for a program ended by Ctrl-C: 128 plus 2, the number of SIGINT.
constexpr int exit_interrupted = 130;

// The whole command line, for the provenance.
std::vector<std::string> command_line_of(const Arguments& arguments) {
  // The arguments start after the subcommand, so the first two words are put back to make the
  // record a command that can be typed again.
  std::vector<std::string> words = {"tarvo", "sweep"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

// Splits at commas, trims the pieces and drops empty ones: "a, b,,c" gives a, b and c. The pieces
// are views into text, so the caller has to keep that text alive while using them.
std::vector<std::string_view> split_list(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // The <= allows start to equal the size after a trailing comma; substr is valid there and gives
  // an empty piece, which is dropped. The loop then leaves through the break.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece = trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    if (!piece.empty()) pieces.push_back(piece);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return pieces;
}

// The checksum of the plan as a table (its names, then a row of values a
// point), which tells one plan from another; summed a row at a time, since a
// plan may hold a million rows.
std::string plan_fingerprint(const Plan& plan, int replicates) {
  // The sum depends on the order of names and rows as well as on the values. Two names a and b
  // with one point 1 and 2 are summed as "a,b," and "1,2,", each with a line end.
  Sha256 sum;
  // Replicates come first and only when asked for, so the same points with 5 replicates and with
  // none have different checksums.
  if (replicates > 0) sum.add("replicates " + std::to_string(replicates) + "\n");
  std::string row;
  for (const std::string& name : plan.names) row += csv_field(name) + ",";
  sum.add(row + "\n");
  for (std::size_t i = 0; i < plan.size(); ++i) {
    row.clear();
    // Quoting through csv_field keeps a value that contains a comma from looking like two values.
    // The same string is reused for every row, which saves an allocation a point.
    for (const std::string& value : plan.point(i)) row.append(csv_field(value)).push_back(',');
    row.push_back('\n');
    sum.add(row);
  }
  return sum.hex();
}

// ---- the options ----

struct Options {
  std::vector<std::string> positional;
  WorkBounds bounds;
  std::string out;
  PlanRequest plan;
  // In this struct 0 or an empty string means that the option was not given. That works for the
  // counts because positive() refuses anything below 1.
  int jobs = 0;
  int replicates = 0;
  bool keep = true;
  bool force = false;
  bool slurm = false;
  bool dry_run = false;
  std::string partition;
  std::string time_limit;
  int tasks = 0;
  std::string worker;
  int task = 0;
  std::string collect;
  std::vector<std::string> outputs;
  bool summary = false;
};

// Turns an option's text into a count, or throws a Stop that names both the option and the text.
// Since 0 is refused, the callers can keep 0 for "not given".
int positive(const std::string& option, const std::string& text) {
  const auto value = parse_integer(text);
  if (!value || *value < 1) throw Stop{exit_usage, option + " " + text + ": expected a whole number of 1 or more"};
  return *value;
}

Options parse_options(const Arguments& arguments) {
  Options options;
  // Remembers that an option belonging to --slurm was seen, wherever it stood, for the test after
  // the loop.
  bool slurm_detail = false;
  OptionWalk walk(arguments);
  while (walk.next()) {
    const std::string argument = walk.name();
    // A function rather than a value, because asking the walk for a value is right only for
    // options that take one. Calling it outside those branches would ask flags such as --force for
    // a value too.
    auto value = [&] { return walk.value(); };
    // The bounds shared with other commands are tried first; when this returns true the option has
    // been dealt with and the chain below is skipped.
    if (read_work_bound(walk, options.bounds)) continue;
    if (argument == "-o" || argument == "--out") {
      options.out = value();
    } else if (argument == "--set") {
      options.plan.sets.push_back(value());
    } else if (argument == "--lhs") {
      options.plan.lhs_runs = positive(argument, value());
    } else if (argument == "--range") {
      options.plan.ranges.push_back(value());
    } else if (argument == "--seed") {
      const std::string text = value();
      const auto seed = parse_integer(text);
      // Unlike the counts, a seed may be 0, so positive() does not fit here.
      if (!seed || *seed < 0) throw Stop{exit_usage, "--seed " + text + ": expected a whole number of 0 or more"};
      options.plan.lhs_seed = static_cast<std::uint64_t>(*seed);
      // Kept apart from the seed itself, since a typed seed may equal the default and could not be
      // told from it by value.
      options.plan.lhs_seed_given = true;
    } else if (argument == "--plan") {
      options.plan.plan_file = value();
    } else if (argument == "-j" || argument == "--jobs") {
      options.jobs = positive(argument, value());
    } else if (argument.starts_with("-j") && argument.size() > 2) {
      // The joined form: "-j8" passes "8" to positive(). The long form --jobs does not match this
      // test, as its second character is a dash.
      options.jobs = positive("-j", argument.substr(2));
    } else if (argument == "--replicates") {
      options.replicates = positive(argument, value());
    } else if (argument == "--no-keep") {
      options.keep = false;
    } else if (argument == "--force") {
      options.force = true;
    } else if (argument == "--slurm") {
      options.slurm = true;
    } else if (argument == "--dry-run") {
      options.dry_run = true;
    } else if (argument == "--partition") {
      options.partition = value();
      slurm_detail = true;
    } else if (argument == "--time") {
      options.time_limit = value();
      slurm_detail = true;
    } else if (argument == "--tasks") {
      options.tasks = positive(argument, value());
      slurm_detail = true;
    } else if (argument == "--worker") {
      options.worker = value();
    } else if (argument == "--task") {
      options.task = positive(argument, value());
    } else if (argument == "--collect") {
      options.collect = value();
    } else if (argument == "--outputs") {
      // The list needs a name of its own: split_list returns views into it, and they must stay
      // valid until emplace_back has copied them into strings.
      const std::string list = value();
      for (std::string_view name : split_list(list)) options.outputs.emplace_back(name);
    } else if (argument == "--summary") {
      options.summary = true;
    } else if (argument.starts_with("-") && argument != "-") {
      throw Stop{exit_usage, "unknown option \"" + walk.given() + "\""};
    } else {
      options.positional.push_back(argument);
    }
  }
  // Tested after the loop so that --slurm may stand before or after the options that depend on it.
  if ((slurm_detail || options.dry_run) && !options.slurm)
    throw Stop{exit_usage, "--partition, --time, --tasks and --dry-run belong to --slurm"};
  return options;
}

// ---- the three ways to call it ----

int run_worker(const Options& options) {
  // Carries out one task of a job array in the folder given to --worker. Task numbers start at 1,
  // so 0 means that --task is missing.
  if (options.task == 0) throw Stop{exit_usage, "--worker needs --task K"};
  try {
    Experiment::run_task(options.worker, options.task, options.jobs);
  } catch (const Interrupted& stopped) {
    complain(stopped.what());
    return exit_interrupted;
  }
  return exit_ok;
}

// Takes in what the tasks stored and reports how far the sweep has come. The exit status is a
// failure while runs are missing, so a script can tell an unfinished sweep from a complete one.
int run_collect(const Options& options, const Arguments& arguments) {
  Experiment experiment = Experiment::reopen(options.collect, command_line_of(arguments));
  // Has to come before the two counts below, otherwise stored would leave out the runs just taken
  // in.
  const Experiment::Collected collected = experiment.collect();
  const long long stored = experiment.stored();
  const long long planned = experiment.planned();
  std::printf("Collected %lld new runs from the parts of the Slurm tasks; %s holds %lld of the %lld runs.\n",
              collected.added, experiment.store_path().c_str(), stored, planned);
  for (const std::string& line : collected.missing) std::printf("  %s\n", line.c_str());
  if (stored < planned) {
    std::printf("Run the sweep command again (without --slurm, or with it) to do the missing runs.\n");
    return exit_failure;
  }
  return exit_ok;
}

// Checks what a new or continued sweep needs from the command line: one or two positional words,
// an output folder and a known model. --worker and --collect do not come through here.
const ModelInfo& chosen_model(const Options& options) {
  if (options.positional.empty()) throw Stop{exit_usage, "which model? One of " + std::string(model_names())};
  if (options.positional.size() > 2) throw Stop{exit_usage, "too many arguments"};
  if (options.out.empty()) throw Stop{exit_usage, "where do the results go? Give -o OUT"};
  const ModelInfo* model = find_model(options.positional[0]);
  if (model == nullptr)
    throw Stop{exit_usage, unknown_model(options.positional[0])};
  // An empty seed_function marks a model without random numbers, whose replicates would all be the
  // same run.
  if (options.replicates > 0 && model->seed_function.empty())
    throw Stop{exit_usage, "--replicates is for a model whose runs draw random numbers (the gap model, morva)"};
  return *model;
}

// The plan, checked whole before anything is written.
// The plan refers to the inputs it was made with (see Plan::cube_text).
Plan checked_plan(const Options& options, const ModelInfo& model, const std::string& base_dir,
                  const RegistryInputs& inputs) {
  // The plan's names and values are checked against these inputs, so unreadable base inputs are
  // reported first. The message quotes the first problem and points to tarvo check for the rest.
  if (!inputs.problems().empty())
    throw Stop{exit_input_error, "the base inputs in " + base_dir + " cannot be read: " + inputs.problems().front() +
                               " (`tarvo check " + std::string(model.name) + " " + base_dir + "` lists every fault)"};
  try {
    return make_plan(options.plan, inputs);
  } catch (const PlanError& error) {
    // Turned into a Stop so that a refused plan ends with exit_input_error; a PlanError that
    // reached command_sweep itself would end with exit_failure.
    throw Stop{exit_input_error, std::string("the plan is refused: ") + error.what()};
  }
}

ExperimentSetup setup_of(const Options& options, const ModelInfo& model, const std::string& base_dir,
                         const Plan& plan, const Arguments& arguments) {
  ExperimentSetup setup;
  // A pointer, not a copy: the model has to outlive the setup and whatever is opened with it.
  setup.model = &model;
  setup.base_dir = base_dir;
  setup.out_dir = options.out;
  setup.method = "sweep";
  setup.names = plan.names;
  setup.outputs = {options.outputs, options.summary};
  setup.jobs = options.jobs;
  setup.keep = options.keep;
  setup.where = options.slurm ? Where::slurm : Where::local;
  setup.force = options.force;
  // Made from the plan and the replicates alone, so other choices such as the number of jobs leave
  // the fingerprint as it is.
  setup.fingerprint = plan_fingerprint(plan, options.replicates);
  setup.command_line = command_line_of(arguments);
  // A seed is recorded only when a hypercube was drawn with it. With 4 replicates the other entry
  // reads "1..4".
  if (options.plan.lhs_runs > 0) setup.seeds["hypercube"] = std::to_string(options.plan.lhs_seed);
  if (options.replicates > 0) setup.seeds["replicates"] = "1.." + std::to_string(options.replicates);
  setup.replicates = options.replicates > 0;
  // Filled by position, so the order must match the members of the slurm struct. The jobs value is
  // passed here as well as in setup.jobs.
  setup.slurm = {options.tasks, options.jobs, options.partition, options.time_limit, options.dry_run};
  setup.progress = true;
  return setup;
}

// Runs a new sweep or continues an old one. The model, base inputs, work bounds, Slurm options and
// plan are checked before Experiment::open, so a refusal by these checks comes before the
// experiment is opened.
int run_plan(const Options& options, const Arguments& arguments) {
  const ModelInfo& model = chosen_model(options);
  const std::string base_dir = options.positional.size() == 2 ? options.positional[1] : example_directory(model);
  if (base_dir.empty()) throw Stop{exit_failure, "no bundled example of " + std::string(model.name) + " was found"};
  if (const std::string refusal = each_run_work_refusal(model, base_dir, options.bounds); !refusal.empty())
    throw Stop{exit_input_error, refusal};
  if (options.slurm) {
    const std::string problem = slurm_option_problem(options.partition, options.time_limit);
    if (!problem.empty()) throw Stop{exit_usage, problem};
  }
  // The plan is stored, and not kept here while the runs go on.
  const RegistryInputs inputs(model, base_dir);
  // An optional, so that the plan can be dropped before the runs start. It refers to inputs, which
  // is declared first and therefore outlives it.
  std::optional<Plan> plan = checked_plan(options, model, base_dir, inputs);
  Experiment experiment = Experiment::open(setup_of(options, model, base_dir, *plan, arguments));
  const std::string given =
      plan->given + (options.replicates > 0 ? " --replicates " + std::to_string(options.replicates) : "");
  experiment.set_meta({{"plan", given}});
  // A planned count of 0 means a fresh store. A continued sweep already holds its runs, and
  // appending again would enter the plan twice. Points are fetched one at a time through the
  // function, which uses plan by reference and so has to be done before the reset below.
  if (experiment.planned() == 0)
    experiment.append_replicated(
        plan->size(), [&plan](std::size_t i) { return plan->point(i); }, options.replicates);
  plan.reset();
  // Its memory goes back to the system (it is scattered through the heap,
  // and would stay with this process for the whole sweep otherwise).
  ::malloc_trim(0);
  // Runs that Slurm tasks stored are taken in before anything is redone.
  const Experiment::Collected collected = experiment.collect();
  if (collected.added > 0) std::printf("Took in %lld runs stored by Slurm tasks.\n", collected.added);
  // The Slurm path ends once the job is handed over; the runs are done by the tasks, and a later
  // --collect gathers them. An empty id means there is no job to announce.
  if (options.slurm) {
    const std::string id = experiment.submit(0);
    if (!id.empty())
      std::printf("Submitted job %s. When it has ended: %s sweep --collect %s\n", id.c_str(),
                  called_name().c_str(), experiment.out_dir().c_str());
    return exit_ok;
  }
  const long long total = experiment.planned();
  const long long already = experiment.stored();
  if (already > 0)
    std::printf("tarvo sweep: %lld of %lld runs already stored; %lld to do.\n", already, total, total - already);
  // Output to a pipe or file is buffered, and without the flush these lines could stay unseen
  // while the runs go on.
  std::fflush(stdout);
  try {
    // The tally covers this call alone, while total is the whole plan. A failed run counts as
    // stored with its message, so failures do not change the exit status.
    const BatchTally tally = experiment.run(0);
    std::printf("Stored %d runs (%d failed) in %s; it holds all %lld runs of the plan.\n", tally.stored,
                tally.failed, experiment.store_path().c_str(), total);
    std::fputs(run_set_note(model, base_dir).c_str(), stdout);
  } catch (const Interrupted& stopped) {
    std::printf("%s\n", stopped.what());
    return exit_interrupted;
  }
  return exit_ok;
}

}  // namespace

// Picks one of three ways of working and turns the exceptions named below into a message and an
// exit status. The functions above can therefore throw from any depth instead of passing statuses
// back.
int command_sweep(const Arguments& arguments) {
  // Help is looked for in a pass of its own, so it is printed even when other arguments are
  // faulty.
  for (const std::string& argument : arguments) {
    if (is_help(argument)) {
      std::fputs(sweep_help, stdout);
      return exit_ok;
    }
  }
  try {
    const Options options = parse_options(arguments);
    // --worker is tested first and --collect second, so either one takes the place of a plan given
    // beside it.
    if (!options.worker.empty()) return run_worker(options);
    if (!options.collect.empty()) return run_collect(options, arguments);
    return run_plan(options, arguments);
  } catch (const MissingValue& missing) {
    return usage_error("sweep", missing.what());
  } catch (const Stop& stop) {
    // A Stop carries its own status. One for the command line goes through usage_error, like the
    // other usage faults; the rest print their message and return the status as it stands.
    if (stop.status == exit_usage) return usage_error("sweep", stop.message);
    complain(stop.message);
    return stop.status;
  } catch (const Interrupted& error) {
    complain(error.what());
    return exit_interrupted;
  } catch (const Refused& error) {
    return usage_error("sweep", error.what());
  } catch (const EngineError& error) {
    complain(error.what());
    return exit_failure;
  } catch (const PlanError& error) {
    complain(error.what());
    return exit_failure;
  }
}

}  // namespace tarvo::app
