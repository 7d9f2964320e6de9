// tarvo sweep: many runs of one model over a plan of named input values, on
// every core or as a Slurm job array, each run stored in OUT/results.sqlite
// as it ends; running the same command again finishes what is missing.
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
#include "app/engine/named_inputs.h"
#include "app/engine/plan.h"
#include "app/engine/runner.h"
#include "app/engine/slurm.h"
#include "app/engine/store.h"
#include "app/host/text.h"
#include "app/host/work_folders.h"

namespace tarvo::app {

namespace {

using namespace tarvo::app::sweep;

constexpr const char* sweep_help =
    "Usage: tarvo sweep MODEL [BASE_DIR] -o OUT PLAN [OPTIONS]\n"
    "       tarvo sweep --worker OUT --task K\n"
    "       tarvo sweep --collect OUT\n"
    "\n"
    "Runs MODEL once for every point of a plan of named input values (the names\n"
    "of `tarvo inputs MODEL`), each run in its own folder OUT/runs/<run>/ made\n"
    "from the base inputs in BASE_DIR (default: the bundled example) with the\n"
    "run's values set, several runs at once. Every run is stored in\n"
    "OUT/results.sqlite as it ends: tables runs (run, the planned inputs, status,\n"
    "message, seconds, host), results (run and the columns of `tarvo export`) and\n"
    "meta. Names and values are checked before anything runs.\n"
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
    "  --force         replace a sweep of another plan that OUT holds\n"
    "  --slurm         write OUT/sweep.sbatch, a Slurm job array over the plan, and\n"
    "                  submit it with sbatch; then `tarvo sweep --collect OUT`\n"
    "  --partition P, --time HH:MM:SS, --tasks K (default: one per 10 runs, at\n"
    "                  most 100)   the job's partition, time limit and array size;\n"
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

constexpr int exit_interrupted = 130;

// The files of a sweep's folder.
struct SweepFolder {
  std::string out;
  std::string store() const { return join_path(out, "results.sqlite"); }
  std::string base() const { return join_path(out, "base"); }
  std::string runs() const { return join_path(out, "runs"); }
  std::string parts() const { return join_path(out, "parts"); }
  std::string part(int task) const { return join_path(parts(), std::to_string(task) + ".sqlite"); }
  std::string plan() const { return join_path(out, "plan.csv"); }
  std::string settings() const { return join_path(out, "sweep.conf"); }
  std::string script() const { return join_path(out, "sweep.sbatch"); }
  std::string logs() const { return join_path(out, "logs"); }
};

// An error that ends the command with a message and a status.
struct Stop {
  int status;
  std::string message;
};

// Only one sweep works in a folder at a time. A record lock belongs to this
// process alone: the runs' child processes do not inherit it, and it goes
// when the process ends, however it ends.
class FolderLock {
 public:
  explicit FolderLock(const std::string& out) {
    const std::string path = join_path(out, ".lock");
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw Stop{exit_failure, "cannot create " + path};
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_SETLK, &whole) != 0)
      throw Stop{exit_failure, "another tarvo sweep is working in " + out + "; wait for it to end"};
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// What the sweep's folder records of its plan, for workers and for resuming:
// sweep.conf (key=value lines) and plan.csv (one row per run).
struct Recorded {
  const ModelInfo* model = nullptr;
  int replicates = 0;  // 0: no seed column
  int tasks = 0;       // Slurm array size, 0 when never sent
  int jobs = 0;        // runs at once in each Slurm task (its CPUs), 0: not given
  bool keep = true;
  std::string given;
  std::vector<std::string> names;
  std::vector<PlannedRun> runs;
};

// An absolute path of a folder that need not exist yet.
std::string absolute_folder(const std::string& path) {
  std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  return absolute;
}

// Writes a file whole or not at all (a temporary file renamed over it), so
// that a sweep killed while writing its records leaves the old ones.
bool write_whole(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  if (!write_file(temporary, text)) return false;
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string plan_table(const Recorded& recorded) {
  std::string text = "run";
  if (recorded.replicates > 0) text += ",seed";
  for (const std::string& name : recorded.names) text += "," + csv_field(name);
  text += "\n";
  for (const PlannedRun& run : recorded.runs) {
    text += std::to_string(run.run);
    if (run.seed) text += "," + std::to_string(*run.seed);
    for (const std::string& value : run.values) text += "," + csv_field(value);
    text += "\n";
  }
  return text;
}

std::string settings_text(const Recorded& recorded) {
  return "model=" + std::string(recorded.model->name) + "\nreplicates=" + std::to_string(recorded.replicates) +
         "\ntasks=" + std::to_string(recorded.tasks) + "\njobs=" + std::to_string(recorded.jobs) +
         "\nkeep=" + (recorded.keep ? "1" : "0") +
         "\ngiven=" + one_line(recorded.given) + "\n";
}

Recorded read_recorded(const SweepFolder& folder) {
  const auto settings = read_file(folder.settings());
  const auto table = read_file(folder.plan());
  if (!settings || !table)
    throw Stop{exit_failure, folder.out + " holds no sweep (" + folder.settings() + " or " + folder.plan() +
                                 " is missing)"};
  Recorded recorded;
  std::map<std::string, std::string> values;
  for (std::string_view line : split_lines(*settings)) {
    const auto equals = line.find('=');
    if (equals != std::string_view::npos) values[std::string(line.substr(0, equals))] = line.substr(equals + 1);
  }
  recorded.model = find_model(values["model"]);
  if (recorded.model == nullptr) throw Stop{exit_failure, folder.settings() + ": unknown model"};
  recorded.replicates = parse_integer(values["replicates"]).value_or(0);
  recorded.tasks = parse_integer(values["tasks"]).value_or(0);
  recorded.jobs = parse_integer(values["jobs"]).value_or(0);
  recorded.keep = values["keep"] != "0";
  recorded.given = values["given"];
  const auto cells = parse_csv(*table, folder.plan());
  if (cells.empty()) throw Stop{exit_failure, folder.plan() + " is empty"};
  const std::size_t first_name = recorded.replicates > 0 ? 2 : 1;
  for (std::size_t c = first_name; c < cells[0].size(); ++c) recorded.names.push_back(cells[0][c]);
  for (std::size_t r = 1; r < cells.size(); ++r) {
    if (cells[r].size() != cells[0].size()) throw Stop{exit_failure, folder.plan() + ": a damaged row"};
    PlannedRun run;
    run.run = parse_integer(cells[r][0]).value_or(0);
    if (recorded.replicates > 0) run.seed = parse_integer(cells[r][1]).value_or(1);
    run.values.assign(cells[r].begin() + static_cast<std::ptrdiff_t>(first_name), cells[r].end());
    recorded.runs.push_back(std::move(run));
  }
  return recorded;
}

std::map<std::string, std::string> read_base(const ModelInfo& model, const std::string& dir) {
  std::map<std::string, std::string> base;
  for (std::string_view input : model.inputs) {
    const std::string path = join_path(dir, input);
    const auto text = read_file(path);
    if (!text) throw Stop{exit_input_error, "the base inputs lack " + path};
    base[std::string(input)] = *text;
  }
  return base;
}

std::map<std::string, std::string> checksums(const std::map<std::string, std::string>& base) {
  std::map<std::string, std::string> sums;
  for (const auto& [name, text] : base) sums["checksum " + name] = sha256_hex(text);
  return sums;
}

std::vector<PlannedColumn> columns_of(const Recorded& recorded, const PlanInputs& inputs) {
  std::vector<PlannedColumn> columns;
  const std::set<std::string> taken = {"run", "seed", "status", "message", "seconds", "host"};
  for (const std::string& name : recorded.names) {
    if (taken.count(lower(name)) != 0) throw Stop{exit_usage, "an input named " + name + " cannot be planned"};
    if (const auto why = inputs.unknown(name)) throw Stop{exit_failure, "the sweep's plan names " + *why};
    PlannedColumn column{name, PlannedColumn::Type::real};
    switch (inputs.kind(name)) {
      case PlanInputs::Kind::real:
        column.type = PlannedColumn::Type::real;
        break;
      case PlanInputs::Kind::integer:
        column.type = PlannedColumn::Type::integer;
        break;
      case PlanInputs::Kind::text:
        column.type = PlannedColumn::Type::text;
        break;
    }
    columns.push_back(column);
  }
  return columns;
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

Library open_library() {
  Library library = load_library();
  if (library.handle == nullptr) {
    std::string tried;
    for (const std::string& path : library.tried) tried += "\n  " + path;
    throw Stop{exit_failure, "cannot load the tarvo library (" + library.error + "); looked at:" + tried +
                                 "\nSet TARVO_LIBRARY to the path of libtarvo.so."};
  }
  return library;
}

std::string program_path() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "tarvo";
}

// Merges the parts of Slurm tasks into the store. Returns the runs added and,
// per task whose runs are not all stored, a line saying so.
struct Collected {
  int added = 0;
  std::vector<std::string> missing;
};

Collected collect_parts(const SweepFolder& folder, const Recorded& recorded, Store& store) {
  Collected collected;
  if (recorded.tasks <= 0) return collected;
  for (int task = 1; task <= recorded.tasks; ++task) {
    const std::string part = folder.part(task);
    if (file_exists(part)) collected.added += static_cast<int>(store.merge(part).size());
  }
  const std::set<int> stored = store.stored_runs();
  for (int task = 1; task <= recorded.tasks; ++task) {
    const auto [first, last] = task_share(static_cast<int>(recorded.runs.size()), recorded.tasks, task);
    int missing = 0;
    for (int i = first; i < last; ++i)
      if (stored.count(recorded.runs[static_cast<std::size_t>(i)].run) == 0) ++missing;
    if (missing == 0) continue;
    collected.missing.push_back("task " + std::to_string(task) + ": " + std::to_string(missing) + " of " +
                                std::to_string(last - first) + " runs missing" +
                                (file_exists(folder.part(task)) ? "" : " (no part file: the task did not run)"));
  }
  return collected;
}

std::vector<PlannedRun> not_stored(const std::vector<PlannedRun>& runs, const std::set<int>& stored) {
  std::vector<PlannedRun> todo;
  for (const PlannedRun& run : runs)
    if (stored.count(run.run) == 0) todo.push_back(run);
  return todo;
}

void remove_sweep(const SweepFolder& folder) {
  std::error_code ignored;
  for (const std::string& path :
       {folder.store(), folder.store() + "-wal", folder.store() + "-shm", folder.store() + "-journal", folder.runs(),
        folder.parts(), folder.logs(), folder.base(), folder.plan(), folder.settings(), folder.script()})
    std::filesystem::remove_all(path, ignored);
}

// The runs a Slurm task makes at once: the CPUs Slurm gave it. Without a
// CPU count (no --cpus-per-task) a task has one CPU, whatever the node has.
int task_processors() {
  if (const char* cpus = std::getenv("SLURM_CPUS_PER_TASK")) {
    if (const auto count = parse_integer(cpus); count && *count > 0) return *count;
  }
  if (std::getenv("SLURM_JOB_ID") != nullptr) return 1;
  return usable_processors();
}

// ---- the options ----

struct Options {
  std::vector<std::string> positional;
  std::string out;
  PlanRequest plan;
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
};

int positive(const std::string& option, const std::string& text) {
  const auto value = parse_integer(text);
  if (!value || *value < 1) throw Stop{exit_usage, option + " " + text + ": expected a whole number of 1 or more"};
  return *value;
}

Options parse_options(const Arguments& arguments) {
  Options options;
  bool slurm_detail = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    std::optional<std::string> attached;
    if (argument.starts_with("--") && argument.find('=') != std::string::npos) {
      attached = argument.substr(argument.find('=') + 1);
      argument = argument.substr(0, argument.find('='));
    }
    auto value = [&]() -> std::string {
      if (attached) return *attached;
      if (i + 1 >= arguments.size()) throw Stop{exit_usage, argument + " needs a value"};
      return arguments[++i];
    };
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
      if (!seed || *seed < 0) throw Stop{exit_usage, "--seed " + text + ": expected a whole number of 0 or more"};
      options.plan.lhs_seed = static_cast<std::uint64_t>(*seed);
      options.plan.lhs_seed_given = true;
    } else if (argument == "--plan") {
      options.plan.plan_file = value();
    } else if (argument == "-j" || argument == "--jobs") {
      options.jobs = positive(argument, value());
    } else if (argument.starts_with("-j") && argument.size() > 2) {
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
    } else if (argument.starts_with("-") && argument != "-") {
      throw Stop{exit_usage, "unknown option \"" + arguments[i] + "\""};
    } else {
      options.positional.push_back(argument);
    }
  }
  if ((slurm_detail || options.dry_run) && !options.slurm)
    throw Stop{exit_usage, "--partition, --time, --tasks and --dry-run belong to --slurm"};
  return options;
}

// ---- the three ways to call it ----

int run_worker(const Options& options) {
  if (options.task == 0) throw Stop{exit_usage, "--worker needs --task K"};
  SweepFolder folder{absolute_folder(options.worker)};
  const Recorded recorded = read_recorded(folder);
  if (options.task > recorded.tasks)
    throw Stop{exit_usage, "--task " + std::to_string(options.task) + ": the sweep has " +
                               std::to_string(recorded.tasks) + " tasks"};
  const Library library = open_library();
  const RegistryInputs inputs(*recorded.model, folder.base());
  make_directories(folder.parts());
  Store store = Store::open(folder.part(options.task), columns_of(recorded, inputs), recorded.replicates > 0,
                            Store::Journal::rollback);
  const auto [first, last] = task_share(static_cast<int>(recorded.runs.size()), recorded.tasks, options.task);
  const std::vector<PlannedRun> share(recorded.runs.begin() + first, recorded.runs.begin() + last);
  const std::vector<PlannedRun> todo = not_stored(share, store.stored_runs());

  SweepWork work;
  work.model = recorded.model;
  work.runs_dir = folder.runs();
  work.names = recorded.names;
  work.base = read_base(*recorded.model, folder.base());
  work.inputs = &inputs;
  work.jobs = options.jobs > 0 ? options.jobs : recorded.jobs > 0 ? recorded.jobs : task_processors();
  work.keep = recorded.keep;
  work.total = static_cast<int>(share.size());
  work.already = work.total - static_cast<int>(todo.size());
  std::printf("tarvo sweep: task %d of %d on %s: %zu of its %d runs to do, %d at once\n", options.task,
              recorded.tasks, host_name().c_str(), todo.size(), work.total, work.jobs);
  std::fflush(stdout);
  const SweepTally tally = run_sweep(library, work, todo, store);
  std::printf("tarvo sweep: task %d stored %d runs (%d failed) in %s\n", options.task, tally.stored, tally.failed,
              folder.part(options.task).c_str());
  return tally.interrupted ? exit_interrupted : exit_ok;
}

int run_collect(const Options& options) {
  SweepFolder folder{absolute_folder(options.collect)};
  FolderLock lock(folder.out);
  const Recorded recorded = read_recorded(folder);
  const RegistryInputs inputs(*recorded.model, folder.base());
  Store store = Store::open(folder.store(), columns_of(recorded, inputs), recorded.replicates > 0,
                            Store::Journal::wal);
  const Collected collected = collect_parts(folder, recorded, store);
  const std::size_t stored = store.stored_runs().size();
  std::printf("Collected %d new runs from the parts of %d tasks; %s holds %zu of the %zu runs.\n", collected.added,
              recorded.tasks, folder.store().c_str(), stored, recorded.runs.size());
  for (const std::string& line : collected.missing) std::printf("  %s\n", line.c_str());
  if (stored < recorded.runs.size()) {
    std::printf("Run the sweep command again without --slurm to do the missing runs here.\n");
    return exit_failure;
  }
  return exit_ok;
}

int run_plan(const Options& options) {
  if (options.positional.empty()) throw Stop{exit_usage, "which model? One of " + std::string(model_names())};
  if (options.positional.size() > 2) throw Stop{exit_usage, "too many arguments"};
  if (options.out.empty()) throw Stop{exit_usage, "where do the results go? Give -o OUT"};
  const ModelInfo* model = find_model(options.positional[0]);
  if (model == nullptr)
    throw Stop{exit_usage, unknown_model(options.positional[0])};
  if (options.replicates > 0 && model->name != "morva")
    throw Stop{exit_usage, "--replicates is for the gap model (morva), whose runs draw random numbers"};
  const std::string base_dir = options.positional.size() == 2 ? options.positional[1] : example_directory(*model);
  if (base_dir.empty()) throw Stop{exit_failure, "no bundled example of " + std::string(model->name) + " was found"};
  const std::map<std::string, std::string> base = read_base(*model, base_dir);
  if (options.slurm) {
    const std::string problem = slurm_option_problem(options.partition, options.time_limit);
    if (!problem.empty()) throw Stop{exit_usage, problem};
  }

  // The whole plan is checked before anything is written.
  const RegistryInputs inputs(*model, base_dir);
  if (!inputs.problems().empty())
    throw Stop{exit_input_error, "the base inputs in " + base_dir + " cannot be read: " + inputs.problems().front() +
                               " (`tarvo check " + std::string(model->name) + " " + base_dir + "` lists every fault)"};
  Plan plan;
  try {
    plan = make_plan(options.plan, inputs);
  } catch (const PlanError& error) {
    throw Stop{exit_input_error, std::string("the plan is refused: ") + error.what()};
  }
  Recorded recorded;
  recorded.model = model;
  recorded.replicates = options.replicates;
  recorded.keep = options.keep;
  recorded.names = plan.names;
  recorded.given = plan.given + (options.replicates > 0 ? " --replicates " + std::to_string(options.replicates) : "");
  const int copies = std::max(options.replicates, 1);
  for (std::size_t p = 0; p < plan.points.size(); ++p) {
    for (int s = 1; s <= copies; ++s) {
      PlannedRun run;
      run.run = static_cast<int>(p) * copies + s;
      run.values = plan.points[p];
      if (options.replicates > 0) run.seed = s;
      recorded.runs.push_back(std::move(run));
    }
  }
  const std::vector<PlannedColumn> columns = columns_of(recorded, inputs);

  SweepFolder folder{absolute_folder(options.out)};
  if (!make_work_directory(folder.out)) throw Stop{exit_failure, "cannot create " + folder.out};
  FolderLock lock(folder.out);

  // The same plan on the same base inputs resumes; another one is refused.
  const std::string table = plan_table(recorded);
  std::map<std::string, std::string> identity = checksums(base);
  identity["model"] = std::string(model->name);
  identity["plan_table"] = table;
  if (file_exists(folder.store())) {
    std::map<std::string, std::string> before;
    {
      const Store existing = Store::open_existing(folder.store());
      before = existing.meta();
    }
    std::string differs;
    for (const auto& [key, value] : identity)
      if (before[key] != value) differs = key == "plan_table" ? "plan" : key == "model" ? "model" : "base inputs";
    if (!differs.empty()) {
      if (!options.force)
        throw Stop{exit_usage, folder.out + " holds a sweep of another " + differs + " (" + before["plan"] +
                                   "); use --force to replace it, or another -o"};
      remove_sweep(folder);
    }
  }
  const Recorded previous = file_exists(folder.settings()) ? read_recorded(folder) : Recorded{};
  recorded.tasks = previous.model != nullptr ? previous.tasks : 0;

  // The base inputs, the plan and its settings, as workers and later calls read them.
  make_directories(folder.base());
  for (const auto& [name, text] : base)
    if (!write_whole(join_path(folder.base(), name), text)) throw Stop{exit_failure, "cannot write in " + folder.base()};
  if (!write_whole(folder.plan(), table)) throw Stop{exit_failure, "cannot write " + folder.plan()};
  if (options.slurm) {
    recorded.jobs = options.jobs;
    const int runs = static_cast<int>(recorded.runs.size());
    recorded.tasks = options.tasks > 0 ? std::min(options.tasks, runs) : std::clamp((runs + 9) / 10, 1, 100);
  }
  if (!write_whole(folder.settings(), settings_text(recorded)))
    throw Stop{exit_failure, "cannot write " + folder.settings()};

  Store store = Store::open(folder.store(), columns, options.replicates > 0, Store::Journal::wal);
  {
    std::map<std::string, std::string> meta = store.meta();
    std::map<std::string, std::string> entries = identity;
    entries["tarvo_version"] = TARVO_VERSION;
    entries["plan"] = recorded.given;
    entries["base_dir"] = absolute_path(base_dir);
    entries["started"] = meta.count("started") != 0 ? meta["started"] : utc_now();
    store.set_meta(entries);
  }
  // Runs that Slurm tasks stored are taken in before anything is redone.
  if (previous.tasks > 0) {
    const Collected collected = collect_parts(folder, previous, store);
    if (collected.added > 0) std::printf("Took in %d runs stored by Slurm tasks.\n", collected.added);
  }
  const std::vector<PlannedRun> todo = not_stored(recorded.runs, store.stored_runs());
  const Library library = open_library();

  if (options.slurm) {
    make_directories(folder.logs());
    make_directories(folder.parts());
    SlurmJob job{program_path(), absolute_path(library.path), folder.out, recorded.tasks, options.jobs,
                 options.partition, options.time_limit};
    if (!write_whole(folder.script(), sbatch_script(job))) throw Stop{exit_failure, "cannot write " + folder.script()};
    std::printf("Wrote %s: a job array of %d tasks over %zu runs.\n", folder.script().c_str(), recorded.tasks,
                recorded.runs.size());
    if (options.dry_run) return exit_ok;
    std::string id;
    try {
      id = submit(folder.out);
    } catch (const std::runtime_error& error) {
      throw Stop{exit_failure, error.what()};
    }
    std::printf("Submitted job %s. When it has ended: %s sweep --collect %s\n", id.c_str(), called_name().c_str(),
                folder.out.c_str());
    return exit_ok;
  }

  SweepWork work;
  work.model = model;
  work.runs_dir = folder.runs();
  work.names = recorded.names;
  work.base = base;
  work.inputs = &inputs;
  work.jobs = options.jobs > 0 ? options.jobs : usable_processors();
  work.keep = options.keep;
  work.total = static_cast<int>(recorded.runs.size());
  work.already = work.total - static_cast<int>(todo.size());
  if (work.already > 0)
    std::printf("tarvo sweep: %d of %d runs already stored; %zu to do.\n", work.already, work.total, todo.size());
  std::fflush(stdout);
  make_directories(folder.runs());
  const SweepTally tally = run_sweep(library, work, todo, store);
  if (tally.interrupted) {
    std::printf("Interrupted: %d runs stored in %s, %d left. Run the same command again to finish.\n",
                work.already + tally.stored, folder.store().c_str(), work.total - work.already - tally.stored);
    return exit_interrupted;
  }
  std::printf("Stored %d runs (%d failed) in %s; it holds all %d runs of the plan.\n", tally.stored, tally.failed,
              folder.store().c_str(), work.total);
  std::fputs(run_set_note(*model, base_dir).c_str(), stdout);
  return exit_ok;
}

}  // namespace

int command_sweep(const Arguments& arguments) {
  for (const std::string& argument : arguments) {
    if (is_help(argument)) {
      std::fputs(sweep_help, stdout);
      return exit_ok;
    }
  }
  try {
    const Options options = parse_options(arguments);
    if (!options.worker.empty()) return run_worker(options);
    if (!options.collect.empty()) return run_collect(options);
    return run_plan(options);
  } catch (const Stop& stop) {
    if (stop.status == exit_usage) return usage_error("sweep", stop.message);
    complain(stop.message);
    return stop.status;
  } catch (const StoreError& error) {
    complain(error.what());
    return exit_failure;
  } catch (const PlanError& error) {
    complain(error.what());
    return exit_failure;
  }
}

}  // namespace tarvo::app
