#include "app/engine/run_steps.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/host/locations.h"
#include "app/host/text.h"

namespace tarvo::app::engine {
namespace {

void restore_defaults_in_child() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, SIG_DFL);
}

// A new, empty folder for the run, with as few steps in the directory it is
// made in as can be (see run_folder): a folder left by a run that was cut
// off is emptied first.
bool make_run_folder_itself(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) == 0) return true;
  if (errno == ENOENT) {
    std::error_code ignored;
    std::filesystem::create_directories(directory_of(dir), ignored);
  } else if (errno == EEXIST) {
    remove_run_folder(dir);
  } else {
    return false;
  }
  return ::mkdir(dir.c_str(), 0777) == 0;
}

// The folder is new and the run's own: its files are written directly, not
// beside their place and renamed into it.
bool write_new_file(const std::string& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = write_all(fd, text);
  return ::close(fd) == 0 && written;
}

// Make the run's folder from the base inputs and the run's values, set the
// seed.
std::string make_run_folder(const Library& library, const SweepWork& work, const PlannedRun& run,
                            const std::string& dir) {
  restore_defaults_in_child();
  // (The run's process is tied to the sweep's life as it starts: a run
  // must not outlive its sweep, since a sweep started again would redo it
  // in the same folder.)
  // A run is a batch job: when this process wakes to start the next run
  // it goes first, and no core waits while it would queue behind runs.
  const sched_param batch{};
  ::sched_setscheduler(0, SCHED_BATCH, &batch);
  if (!make_run_folder_itself(dir)) return "cannot create the run folder " + dir + ": " + std::strerror(errno);
  std::map<std::string, std::string> changed;
  const std::string refused = work.inputs->changed_texts(work.names, run.values, changed);
  if (!refused.empty()) return "the run's values cannot be set: " + refused;
  for (const auto& [name, base_text] : work.base) {
    const auto found = changed.find(name);
    const std::string& text = found != changed.end() ? found->second : base_text;
    if (!write_new_file(join_path(dir, name), text)) return "cannot write " + join_path(dir, name) + ": " + std::strerror(errno);
  }
  if (run.seed) {
    auto* seed = reinterpret_cast<void (*)(std::int32_t)>(::dlsym(library.handle, work.seed_function.c_str()));
    if (seed == nullptr) return "the library " + library.path + " has no " + work.seed_function;
    seed(*run.seed);
  }
  return {};
}

// Hand over the tidy rows of the results (and remove the folder unless the
// folders are kept).
std::string hand_over_results(const SweepWork& work, const std::string& dir, std::string& handover) {
  try {
    handover = handover_text(run_series(*work.model, dir, work.outputs));
  } catch (const std::exception& error) {
    return std::string("the results cannot be read: ") + error.what();
  }
  // Unless the folders are kept, this run's process removes its own, so
  // that the one storing process has less to do; should its results not
  // be stored, the run is redone from scratch.
  if (!work.keep) remove_run_folder(dir);
  return {};
}

PlannedRun run_of_request(std::string_view text) {
  std::vector<std::string> fields;
  while (!text.empty()) {
    const std::size_t end = text.find('\0');
    fields.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  PlannedRun run;
  if (fields.size() < 3) return run;
  run.run = std::stoi(fields[0]);
  run.batch = std::stoi(fields[1]);
  if (!fields[2].empty()) run.seed = std::stoi(fields[2]);
  run.values.assign(fields.begin() + 3, fields.end());
  return run;
}

// The launcher program is installed in <prefix>/libexec/tarvo, and lies
// beside the command in a build tree.
constexpr std::string_view program_name = "tarvo-launcher";

// The launcher program's arguments: BASE_DIR KEEP SUMMARY SEED_FUNCTION
// NAMES NAME... COLUMN... (the planned input names, then the kept columns).
std::vector<std::string> program_arguments(const SweepWork& work) {
  std::vector<std::string> arguments = {work.base_dir, work.keep ? "1" : "0", work.outputs.summary ? "1" : "0",
                                        work.seed_function, std::to_string(work.names.size())};
  arguments.insert(arguments.end(), work.names.begin(), work.names.end());
  arguments.insert(arguments.end(), work.outputs.columns.begin(), work.outputs.columns.end());
  return arguments;
}

// The launcher program's work, read back from its arguments, with the base
// inputs read from their folder.
struct ProgramWork {
  SweepWork work;
  std::unique_ptr<RegistryInputs> inputs;
};

std::string read_program_work(const ModelInfo& model, const std::vector<std::string>& arguments, ProgramWork& read) {
  if (arguments.size() < 5) return "too few arguments";
  SweepWork& work = read.work;
  work.model = &model;
  work.base_dir = arguments[0];
  work.keep = arguments[1] == "1";
  work.outputs.summary = arguments[2] == "1";
  work.seed_function = arguments[3];
  std::size_t names = 0;
  try {
    names = std::stoul(arguments[4]);
  } catch (const std::exception&) {
    return "no count of names";
  }
  if (arguments.size() < 5 + names) return "too few names";
  work.names.assign(arguments.begin() + 5, arguments.begin() + 5 + static_cast<std::ptrdiff_t>(names));
  work.outputs.columns.assign(arguments.begin() + 5 + static_cast<std::ptrdiff_t>(names), arguments.end());
  for (std::string_view input : model.inputs) {
    const auto text = read_file(join_path(work.base_dir, input));
    if (!text) return "no " + join_path(work.base_dir, input);
    work.base[std::string(input)] = *text;
  }
  read.inputs = std::make_unique<RegistryInputs>(model, work.base_dir);
  if (!read.inputs->problems().empty()) return read.inputs->problems().front();
  work.inputs = read.inputs.get();
  return {};
}

}  // namespace

// Folders not kept are spread over this many subfolders.
constexpr int run_subfolders = 64;

std::string run_folder(const SweepWork& work, int run) {
  if (work.keep) return join_path(work.runs_dir, std::to_string(run));
  return join_path(join_path(work.runs_dir, std::to_string(run % run_subfolders)), std::to_string(run));
}

bool make_run_subfolders(const std::string& runs_dir) {
  for (int i = 0; i < run_subfolders; ++i) {
    const std::string dir = join_path(runs_dir, std::to_string(i));
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

void remove_run_folder(const std::string& dir) {
  // The files one by one, then the folder: what removes a whole tree first
  // tries the folder as a file, one more step in the directory it is in.
  if (DIR* folder = ::opendir(dir.c_str())) {
    const int at = ::dirfd(folder);
    bool nested = false;
    while (const dirent* entry = ::readdir(folder)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (::unlinkat(at, entry->d_name, 0) != 0) nested = true;
    }
    ::closedir(folder);
    if (nested) {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
      return;
    }
  }
  ::rmdir(dir.c_str());
}

std::string request_of(const PlannedRun& run) {
  // Fields ended by NUL (a planned value is text of a file, never holding one).
  std::string text;
  for (const std::string& field : {std::to_string(run.run), std::to_string(run.batch),
                                   run.seed ? std::to_string(*run.seed) : std::string()})
    text.append(field).push_back('\0');
  for (const std::string& value : run.values) text.append(value).push_back('\0');
  return text;
}

CallLauncher::Prepare run_preparation(const Library& library, const SweepWork& work) {
  return [&library, &work](const std::string& dir, std::string_view request) {
    auto run = std::make_shared<const PlannedRun>(run_of_request(request));
    ChildSteps steps;
    steps.before = [&library, &work, run, dir] { return make_run_folder(library, work, *run, dir); };
    steps.after = [&work, dir](std::string& handover) { return hand_over_results(work, dir, handover); };
    return steps;
  };
}

CallLauncher::Program launcher_program(const SweepWork& work) {
  if (work.base_dir.empty()) return {};
  return {helper_program(program_name), program_arguments(work)};
}

// Jobs a launcher keeps busy with runs of a millisecond or two.
constexpr int jobs_per_launcher = 5;

RunLaunchers::RunLaunchers(const Library& library, const SweepWork& work, bool wait) {
  const int count = std::max(1, (work.jobs + jobs_per_launcher - 1) / jobs_per_launcher);
  const CallLauncher::Program program = launcher_program(work);
  for (int i = 0; i < count; ++i)
    launchers_.push_back(
        std::make_unique<CallLauncher>(library, *work.model, run_preparation(library, work), program, false));
  if (wait) ready();
}

void RunLaunchers::ready() {
  for (const auto& launcher : launchers_) launcher->ready();
}

void serve_runs(int argc, char** argv) {
  // Lives as long as the program: serve_program never returns.
  ProgramWork read;
  CallLauncher::serve_program(
      std::vector<std::string>(argv + 1, argv + argc),
      [&read](const Library& library, const ModelInfo& model, const std::vector<std::string>& arguments,
              CallLauncher::Prepare& prepare) {
        const std::string why = read_program_work(model, arguments, read);
        if (why.empty()) prepare = run_preparation(library, read.work);
        return why;
      });
}

}  // namespace tarvo::app::engine
