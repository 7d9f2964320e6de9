/*
 * Turns an ExperimentSetup into a working State and ties it to its folder OUT. open checks the
 * setup, reads the base inputs, takes the folder's lock and only then opens the store, which is
 * resumed when its recorded identity matches and replaced only under force. reopen rebuilds a
 * setup from what the store recorded and goes through the same open, so the text that identity_of
 * writes must stay readable there. The State owns the library, launchers, scratch folder and
 * store; the first three are made on first need, and its destructor gives them up in a fixed
 * order.
 */
#include "app/engine/experiment.h"

#include "app/host/work_folders.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>

#include "app/engine/checksum.h"
#include "app/engine/experiment_state.h"
#include "app/engine/provenance.h"
#include "app/engine/run_steps.h"
#include "app/registry/registry.h"
#include "app/registry/tables.h"
#include "app/host/text.h"

namespace tarvo::app::engine {

namespace {

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  // gmtime_r fills this local struct, where gmtime would use one shared between threads.
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// The names of the model's result columns, without indices; for a run-set
// model also those of its statistics ("nitrogen_max").
std::vector<std::string> result_families(const ModelInfo& model) {
  // The set merges the indexed columns of one family into a single name and sorts them, which also
  // settles the order of equally close suggestions in output_refusal.
  std::set<std::string> families;
  for (const registry::ResultSpec& spec : registry::result_specs(model)) {
    const std::string family = registry::detail::family_of(spec.name);
    families.insert(family);
    if (model.layout == ResultLayout::run_set)
      for (const char* statistic : {"_max", "_min", "_avg", "_rms", "_end"}) families.insert(family + statistic);
  }
  return {families.begin(), families.end()};
}

// Whether the model's result column family carries an index ("algae[alga]").
bool indexed_family(const ModelInfo& model, const std::string& family) {
  for (const registry::ResultSpec& spec : registry::result_specs(model)) {
    const std::string name = spec.name;
    if (name.find('[') == std::string::npos) continue;
    const std::string indexed = registry::detail::family_of(name);
    // The suffixed forms are tried whatever the model's layout; output_refusal asks only after it
    // has found the name among result_families.
    for (const char* statistic : {"", "_max", "_min", "_avg", "_rms", "_end"})
      if (family == indexed + statistic) return true;
  }
  return false;
}

// Why name is not a result column of the model (with the closest names), or empty.
std::string output_refusal(const ModelInfo& model, const std::string& name) {
  const std::vector<std::string> families = result_families(model);
  // Without a '[' find gives npos and substr keeps the whole name; "algae[2]" gives "algae". Only
  // this family is looked up.
  const std::string family = name.substr(0, name.find('['));
  if (std::find(families.begin(), families.end(), family) != families.end()) {
    if (name.find('[') == std::string::npos && indexed_family(model, family))
      return "--outputs " + name + ": the column has an index; give " + name + "[*] for every index, or one (" +
             name + "[1])";
    return {};
  }
  std::vector<std::string> close = families;
  // Names that begin with what was typed first, then the fewest edits away.
  auto rank = [&](const std::string& candidate) {
    // false sorts before true, so a shared beginning outweighs distance: for "nitro", "nitrogen"
    // and "nitrate" are both three edits away, but "nitrogen" comes first.
    return std::make_pair(!candidate.starts_with(family), edit_distance(candidate, family));
  };
  std::stable_sort(close.begin(), close.end(),
                   [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
  close.resize(std::min<std::size_t>(close.size(), 3));
  std::string message = "--outputs " + name + ": not a result column of " + std::string(model.name);
  for (std::size_t i = 0; i < close.size(); ++i)
    message += (i == 0 ? " (did you mean " : i + 1 == close.size() ? " or " : ", ") + close[i];
  return message + (close.empty() ? "" : "?)");
}

// Reads each input once, by name. These same texts are hashed by identity_of and written to OUT's
// base folder by open, so the recorded checksums describe the copy that runs use.
std::map<std::string, std::string> read_base(const ModelInfo& model, const std::string& dir) {
  std::map<std::string, std::string> base;
  for (std::string_view input : model.inputs) {
    const std::string path = join_path(dir, input);
    const auto text = read_file(path);
    if (!text) throw EngineError("the base inputs lack " + path);
    base[std::string(input)] = *text;
  }
  return base;
}

std::vector<PlannedColumn> planned_columns(const std::vector<std::string>& names, const PlanInputs& inputs) {
  std::vector<PlannedColumn> columns;
  // Reserved names, in lower case because the check lowers what it is given: "Seed" is refused
  // like "seed". SQLite does not tell column names apart by case either.
  const std::set<std::string> taken = {"run", "seed", "status", "message", "seconds", "host", "batch", "nonfinite",
                                       "state"};
  for (const std::string& name : names) {
    if (taken.count(lower(name)) != 0) throw EngineError("an input named " + name + " cannot be planned");
    if (const auto why = inputs.unknown(name)) throw EngineError("the plan names " + *why);
    const PlanInputs::Kind kind = inputs.kind(name);
    columns.push_back({name, kind == PlanInputs::Kind::real      ? PlannedColumn::Type::real
                             : kind == PlanInputs::Kind::integer ? PlannedColumn::Type::integer
                                                                 : PlannedColumn::Type::text});
  }
  return columns;
}

// What makes two experiments in one folder the same one.
std::map<std::string, std::string> identity_of(const ExperimentSetup& setup,
                                               const std::map<std::string, std::string>& base) {
  std::map<std::string, std::string> identity;
  // The prefix keeps file names apart from the other keys and lets difference pick out the
  // checksums.
  for (const auto& [name, text] : base) identity["checksum " + name] = sha256_hex(text);
  identity["model"] = std::string(setup.model->name);
  identity["method"] = setup.method;
  identity["fingerprint"] = setup.fingerprint;
  // A comma follows each name, the last one too, because reopen splits on them: a summary of a and
  // b is stored as "summary:a,b,". No columns and no summary give an empty text. Order counts, so
  // "b,a," is a different choice.
  std::string outputs = setup.outputs.summary ? "summary:" : "";
  for (const std::string& name : setup.outputs.columns) outputs += name + ",";
  identity["outputs"] = outputs;
  return identity;
}

// The first difference between an experiment's identity and the one stored, in words.
std::string difference(const std::map<std::string, std::string>& identity,
                       std::map<std::string, std::string> stored) {
  // stored is a copy because operator[] adds missing keys; a key that was never recorded reads as
  // empty and so differs from any value that is not empty.
  for (const char* key : {"model", "method", "outputs"})
    if (stored[key] != identity.at(key)) return std::string(key == std::string("outputs") ? "choice of outputs" : key);
  for (const auto& [key, value] : identity)
    if (key.starts_with("checksum ") && stored[key] != value) return "base inputs";
  // Compared last, so "plan" is the answer only when model, method, outputs and base inputs all
  // agree.
  if (stored["fingerprint"] != identity.at("fingerprint")) return "plan";
  return {};
}

// Called before open touches the disk, so a refusal here leaves OUT as it was.
void check_setup(const ExperimentSetup& setup) {
  if (setup.model == nullptr) throw EngineError("an experiment needs a model");
  if (setup.out_dir.empty()) throw EngineError("an experiment needs a folder OUT");
  if (setup.replicates && setup.model->seed_function.empty())
    throw Refused("replicates are for a model whose runs draw random numbers (" + std::string(setup.model->name) +
                      "'s do not)");
  for (const std::string& name : setup.outputs.columns)
    if (const std::string why = output_refusal(*setup.model, name); !why.empty()) throw Refused(why);
}

// Opens the store of OUT, replacing another experiment there when forced.
void open_store(Experiment::State& state, const std::map<std::string, std::string>& identity) {
  const ExperimentSetup& setup = state.setup;
  if (file_exists(state.folder.store())) {
    std::map<std::string, std::string> stored;
    std::string why;
    try {
      // Looks at the store read-only first, so that an experiment about to be refused is not
      // changed by the look.
      stored = Store::open_read_only(state.folder.store()).meta();
      why = difference(identity, stored);
    } catch (const StoreError& error) {
      // A store that cannot be read counts as another experiment: it too is replaced only under
      // force. If opening failed, stored is still empty and the message falls back to "sweep".
      why = std::string("kind (") + error.what() + ")";
    }
    if (!why.empty()) {
      if (!setup.force)
        throw Refused(state.folder.out + " holds a " + (stored["method"].empty() ? "sweep" : stored["method"]) +
                          " of another " + why + " (" + stored["plan"] + "); use --force to replace it, or another -o");
      remove_experiment(state.folder);
    }
  }
  state.store.emplace(Store::open(state.folder.store(), state.layout, Store::Journal::wal));
  state.store->copy_log_in_background();
  std::map<std::string, std::string> entries = identity;
  for (const auto& [key, value] : provenance(setup.command_line)) entries[key] = value;
  for (const auto& [key, value] : setup.seeds) entries["seed " + key] = value;
  // Read before set_meta so that base_dir and started keep their first values on resuming. This
  // matters after reopen, whose base_dir is OUT's own copy: writing it would lose where the inputs
  // came from.
  const std::map<std::string, std::string> before = state.store->meta();
  if (before.count("base_dir") == 0) entries["base_dir"] = absolute_path(setup.base_dir);
  entries["started"] = before.count("started") != 0 ? before.at("started") : utc_now();
  state.store->set_meta(entries);
}

}  // namespace

Library open_library() {
  Library library = load_library();
  if (library.handle == nullptr) {
    std::string tried;
    for (const std::string& path : library.tried) tried += "\n  " + path;
    throw EngineError("cannot load the tarvo library (" + library.error + "); looked at:" + tried +
                      "\nSet TARVO_LIBRARY to the path of libtarvo.so.");
  }
  return library;
}

std::string Experiment::State::scratch_folder() {
  if (!scratch_made) {
    // Set before the attempt, so a failure is not tried again; scratch then stays empty and each
    // call returns the runs folder in OUT.
    scratch_made = true;
    scratch = scratch_runs_folder();
    if (!scratch.empty() && !make_run_subfolders(scratch)) {
      // The error_code overload reports a failed removal instead of throwing, so the fallback
      // still happens.
      std::error_code ignored;
      std::filesystem::remove_all(scratch, ignored);
      scratch.clear();
    }
  }
  return scratch.empty() ? folder.runs() : scratch;
}

Experiment::State::~State() {
  // The launchers go first: their runs' folders are in the scratch folder.
  launchers.reset();
  if (!scratch.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  }
  // There is no store when open threw before open_store got that far; then there is nothing to
  // finish.
  if (!store) return;
  try {
    // A StoreError must not leave a destructor, as that would end the program. Members such as
    // lock are destroyed only after this body, so the store is finished first.
    store->set_meta({{"ended", utc_now()}});
    store->finish();
  } catch (const StoreError&) {
    // A store that cannot be written now keeps what it had; the next writer finishes it.
  }
}

// Loaded on first use: open itself does not load it, so a missing library shows up only when
// something needs it.
const Library& Experiment::State::loaded_library() {
  if (!library) library.emplace(open_library());
  return *library;
}

RunLaunchers& Experiment::State::run_launchers() {
  // Does nothing if prepare has already started them, so callers need not know whether it ran.
  start_launchers();
  launchers->ready();
  return *launchers;
}

void Experiment::State::start_launchers() {
  if (launchers) return;
  // Both totals are 0 because no batch is known yet. The work is kept in a member so that it
  // outlives this call, and has to exist before the launchers that are built from it.
  launch_work = std::make_unique<SweepWork>(work(0, 0, setup.jobs));
  launchers = std::make_unique<RunLaunchers>(loaded_library(), *launch_work, false);
}

SweepWork Experiment::State::work(long long total, long long already, int jobs) const {
  SweepWork work;
  work.model = setup.model;
  work.runs_dir = folder.runs();
  for (const PlannedColumn& column : layout.columns) work.names.push_back(column.name);
  work.base = base;
  // The copy inside OUT, not setup.base_dir, so later edits to the original folder do not reach
  // the runs.
  work.base_dir = folder.base();
  // A plain pointer to what the State owns: the SweepWork must not be used after the State is
  // gone.
  work.inputs = inputs.get();
  work.jobs = jobs > 0 ? jobs : usable_processors();
  work.keep = setup.keep;
  work.outputs = filter;
  work.seed_function = std::string(setup.model->seed_function);
  work.total = total;
  work.already = already;
  work.quiet = !setup.progress;
  // With an empty method, SweepWork keeps its own default.
  if (!setup.method.empty()) work.method = setup.method;
  return work;
}

Experiment Experiment::open(const ExperimentSetup& setup) {
  check_setup(setup);
  auto state = std::make_unique<State>();
  state->setup = setup;
  // An empty base_dir means the model's bundled example; the next check catches a model for which
  // none is found.
  if (state->setup.base_dir.empty()) state->setup.base_dir = example_directory(*setup.model);
  if (state->setup.base_dir.empty())
    throw EngineError("no bundled example of " + std::string(setup.model->name) + " was found");
  state->base = read_base(*setup.model, state->setup.base_dir);
  state->inputs = std::make_unique<RegistryInputs>(*setup.model, state->setup.base_dir);
  if (!state->inputs->problems().empty())
    throw EngineError("the base inputs in " + state->setup.base_dir + " cannot be read: " +
                      state->inputs->problems().front() + " (`tarvo check " + std::string(setup.model->name) + " " +
                      state->setup.base_dir + "` lists every fault)");
  state->layout = {std::string(setup.model->name), planned_columns(setup.names, *state->inputs), setup.replicates};
  state->filter = {setup.outputs.columns, setup.outputs.summary};
  state->folder.out = absolute_folder(setup.out_dir);
  if (!make_work_directory(state->folder.out)) {
    // OUT could not be made, so the reason is looked for in the folder that would hold it.
    const std::string why = write_refusal(directory_of(state->folder.out));
    throw EngineError("cannot create " + state->folder.out + (why.empty() ? "" : ": " + why));
  }
  if (const std::string why = write_refusal(state->folder.out); !why.empty())
    throw EngineError("cannot write the experiment into " + state->folder.out + ": " + why);
  // Taken before open_store, which compares what OUT holds and may delete it; that decision has to
  // be made under the lock.
  state->lock = std::make_unique<FolderLock>(state->folder.out);
  state->signals = std::make_unique<StopSignals>();
  open_store(*state, identity_of(state->setup, state->base));
  // Written only after open_store has accepted OUT, so a refused experiment keeps its base files.
  // After reopen this is also the folder the texts were read from.
  make_directories(state->folder.base());
  for (const auto& [name, text] : state->base)
    if (!write_whole(join_path(state->folder.base(), name), text))
      throw EngineError("cannot write in " + state->folder.base());
  return Experiment(std::move(state));
}

Experiment Experiment::reopen(const std::string& out, const std::vector<std::string>& command_line) {
  const Folder folder{absolute_folder(out)};
  if (!file_exists(folder.store())) throw EngineError(folder.out + " holds no experiment (no results.sqlite)");
  ExperimentSetup setup;
  StoreLayout layout;
  std::map<std::string, std::string> meta;
  {
    // The block closes this read-only store before open opens the same file for writing.
    const Store store = Store::open_read_only(folder.store());
    meta = store.meta();
    layout = store.stored_layout();
  }
  setup.model = find_model(meta["model"]);
  if (setup.model == nullptr) throw EngineError(folder.store() + ": no model recorded");
  // Uses OUT's own copy, so the original folder may be gone, while the checksums still show
  // whether the copy was changed.
  setup.base_dir = folder.base();
  setup.out_dir = folder.out;
  setup.method = meta["method"];
  setup.fingerprint = meta["fingerprint"];
  for (const PlannedColumn& column : layout.columns) setup.names.push_back(column.name);
  setup.replicates = layout.with_seed;
  std::string outputs = meta["outputs"];
  if (outputs.starts_with("summary:")) {
    setup.outputs.summary = true;
    // Drops the 8 characters of "summary:", leaving the names.
    outputs = outputs.substr(8);
  }
  // For "a,b," the commas at 1 and 3 give "a" and "b", then the search from 4 finds none and ends.
  // An empty text gives no names, which means every column.
  for (std::size_t start = 0, comma; (comma = outputs.find(',', start)) != std::string::npos; start = comma + 1)
    setup.outputs.columns.push_back(outputs.substr(start, comma - start));
  setup.command_line = command_line;
  // Fields not set here keep their defaults. force stays false, so open refuses a store that does
  // not match instead of replacing it.
  return open(setup);
}

Experiment::Experiment(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here because the header only declares State, and destroying a unique_ptr to it needs
// the full type. A moved-from Experiment has no state_, so its other methods must not be called.
Experiment::Experiment(Experiment&&) noexcept = default;
Experiment& Experiment::operator=(Experiment&&) noexcept = default;
Experiment::~Experiment() = default;

const std::string& Experiment::out_dir() const { return state_->folder.out; }
std::string Experiment::store_path() const { return state_->folder.store(); }

void Experiment::prepare() {
  // Nothing is started for Slurm. Locally this loads the library, so a failure to load it is
  // thrown from here.
  if (state_->setup.where == Where::local) state_->start_launchers();
}

}  // namespace tarvo::app::engine
