#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>

#include "app/host/catalogue.h"
#include "app/commands/commands.h"
#include "app/host/locations.h"
#include "app/host/model_call.h"
#include "app/host/results.h"
#include "app/host/run_lock.h"
#include "app/commands/summary.h"
#include "app/host/text.h"
#include "app/host/work_folders.h"
#include "app/host/work_estimate.h"

namespace tarvo::app {

namespace {

constexpr const char* run_help =
    "Usage: tarvo run MODEL [DIR] [--no-check] [--max-output SIZE] [--max-steps N]\n"
    "\n"
    "Runs MODEL in DIR (default: the current directory; at the top of a source\n"
    "checkout, runs/MODEL, so that the sources stay clean): the model reads its\n"
    "input file(s) there and writes its result files there. When DIR holds no\n"
    "input file of MODEL, the bundled example is written first. Afterwards a\n"
    "short summary of the results is printed; `tarvo plot` draws them.\n"
    "Before the run the input is checked as `tarvo check` does, and the run\n"
    "does not start when a problem is found; --no-check skips the check.\n"
    "\n"
    "Before the run starts, the size of its result files and the model steps\n"
    "it will compute are estimated from the input; a run above 1 GB of results\n"
    "or 10^9 steps does not start, and the message gives the estimate.\n"
    "  --max-output SIZE  the bound of the results (500M, 20G, 1.5T, bytes)\n"
    "  --max-steps N      the bound of the model steps (5e9)\n"
    "MODEL is one of semi, forsucc, river, cerio, morva (or a folder name).\n"
    "\n"
    "Exit status: 0 when the model ran, 2 when it stopped on an input error\n"
    "(its report is shown as the library wrote it) or did not start (a problem\n"
    "the check found, work above the bounds), 3 when a result file could not\n"
    "be written, 64 for a command line it cannot follow, 1 for any other\n"
    "failure (another run working in DIR: one run at a time may work in a\n"
    "folder; a run stopped by Ctrl-C or a signal, which says which result\n"
    "files are partial).\n"
    "\n"
    "On a terminal a progress line shows how far the model has got once the run\n"
    "has lasted 0.4 s.\n"
    "\n"
    "Environment: TARVO_LIBRARY, the path of the libtarvo.so to load;\n"
    "TARVO_PROGRESS_DELAY, the seconds before the progress line appears (0: at\n"
    "once).\n";

// Anything of an input's name counts, a named pipe or a directory too: the
// model then says what is wrong with it, and no example is written over it.
bool holds_any_input(const ModelInfo& model, const std::string& dir) {
  for (std::string_view input : model.inputs) {
    struct stat status {};
    if (::lstat(join_path(dir, input).c_str(), &status) == 0) return true;
  }
  return false;
}

std::string joined(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::string_view name : names) text += (text.empty() ? "" : ", ") + std::string(name);
  return text;
}

// The bundled example, for a folder that holds no input of the model.
bool write_example(const ModelInfo& model, const std::string& dir) {
  const ExampleCopy copy = copy_example(model, dir, false);
  if (!copy.ok) {
    complain(copy.error);
    return false;
  }
  std::printf("%s holds no input of %s: wrote the bundled example (%s).\n",
              dir == "." ? "The current directory" : dir.c_str(), std::string(model.name).c_str(),
              joined(model.inputs).c_str());
  return true;
}

int report_outcome(const ModelInfo& model, const CallOutcome& outcome) {
  // What the library wrote goes out unchanged: its input error reports name
  // the file, record, column and field.
  std::fputs(outcome.error_output.c_str(), stderr);
  const std::string name(model.entry);
  if (!outcome.started) {
    complain(outcome.failure);
    return exit_failure;
  }
  if (outcome.signal != 0) {
    complain(name + " was ended by signal " + std::to_string(outcome.signal) + " (" + strsignal(outcome.signal) +
             ")");
    return exit_failure;
  }
  if (!outcome.returned) {
    // The library ended the process itself: pass its status on.
    return outcome.exit_status != 0 ? outcome.exit_status : exit_failure;
  }
  if (outcome.returning) {
    // The library reported the failure already.
    if (outcome.status == 1) return exit_input_error;
    if (outcome.status == 2) return exit_output_error;
  }
  if (outcome.status != 0) {
    complain(name + " returned status " + std::to_string(outcome.status));
    return exit_failure;
  }
  return exit_ok;
}

}  // namespace

// How the run ended for the folder's record: a refused input leaves the
// results as they were, and so does any failure of a model that puts its
// results in place only when both files are complete.
RunEnd run_end(const ModelInfo& model, const CallOutcome& outcome, int status) {
  if (status == exit_ok) return RunEnd::finished;
  if (!outcome.started || status == exit_input_error || model.returns_status) return RunEnd::unchanged;
  return RunEnd::unfinished;
}

// Says what an interrupted run left behind. A model that writes its results
// beside the earlier ones leaves those unchanged; its partial files go.
void report_interruption(const ModelInfo& model, const CallOutcome& outcome, const std::string& dir) {
  if (outcome.signal == 0) return;
  if (model.returns_status) {
    for (std::string_view result : model.results) std::remove(join_path(dir, std::string(result) + ".partial").c_str());
    complain("the run was interrupted before its results were complete; the result files in " + absolute_path(dir) +
             " (" +
             joined(model.results) + ") are those of the run before");
    return;
  }
  complain("the run was interrupted: its result files in " + absolute_path(dir) + " (" + joined(model.results) +
           ") are partial");
}

// A shell starts a background command with SIGINT ignored; a user who sends
// it to a run means it to stop, whenever it comes. A hangup ignored (nohup)
// stays ignored.
void heed_stop_signals() {
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) std::signal(signal, SIG_DFL);
  }
}

namespace {

// What `tarvo run` was asked to do.
struct RunRequest {
  const ModelInfo* model = nullptr;
  std::string dir = ".";
  bool checked = true;
  WorkBounds bounds;
};

// Reads the arguments into request; an exit status when the command ends
// there (help, a usage error).
std::optional<int> read_run_arguments(const Arguments& arguments, RunRequest& request) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (const auto bound = read_bound_option(arguments, i, request.bounds)) {
      if (!bound->empty()) return usage_error("run", *bound);
      continue;
    }
    if (is_help(argument)) {
      std::fputs(run_help, stdout);
      return exit_ok;
    }
    if (argument == "--no-check") {
      request.checked = false;
      continue;
    }
    if (argument.starts_with("-") && argument != "-") return usage_error("run", "unknown option \"" + argument + "\"");
    positional.push_back(argument);
  }
  if (positional.empty()) {
    // The one model whose input the current directory holds.
    const auto present = models_with_inputs_in(".");
    if (present.size() != 1) return usage_error("run", "which model? One of " + std::string(model_names()));
    positional.emplace_back(present.front()->name);
  }
  if (positional.size() > 2) return usage_error("run", "too many arguments");
  request.model = find_model(positional[0]);
  if (request.model == nullptr) return usage_error("run", unknown_model(positional[0]));
  request.dir = positional.size() == 2 ? positional[1] : default_folder(*request.model);
  if (positional.size() == 1 && request.dir != ".")
    std::printf("Running in %s (the checkout's top folder is kept for the sources; give DIR for another).\n",
                request.dir.c_str());
  return std::nullopt;
}

}  // namespace

int command_run(const Arguments& arguments) {
  heed_stop_signals();
  RunRequest request;
  if (const auto status = read_run_arguments(arguments, request)) return *status;
  const ModelInfo* model = request.model;
  const std::string& dir = request.dir;
  const bool checked = request.checked;
  const WorkBounds& bounds = request.bounds;

  // One run at a time in a folder: two would mix their result files.
  make_work_directory(dir);
  RunLock lock(dir, model->name);
  if (!lock.held()) {
    complain(lock.refusal());
    return exit_failure;
  }

  if (!holds_any_input(*model, dir) && !write_example(*model, dir)) return exit_failure;

  if (checked) {
    const auto problems = check_inputs(*model, dir);
    for (const registry::Problem& problem : problems) std::fprintf(stderr, "%s\n", problem.message().c_str());
    if (!problems.empty()) {
      complain("the input has " + std::to_string(problems.size()) + (problems.size() == 1 ? " problem" : " problems") +
               "; the run did not start (--no-check runs it anyway)");
      lock.record_end(RunEnd::unchanged, "");
      return exit_input_error;
    }
  }

  // Work without bound is not started blindly: the library runs what its
  // input asks, however large.
  if (const auto work = estimate_work(*model, dir)) {
    const std::string refusal = work_refusal(*work, bounds);
    if (!refusal.empty()) {
      complain(refusal + "; the run did not start");
      lock.record_end(RunEnd::unchanged, "");
      return exit_input_error;
    }
  }

  const Library library = load_library();
  if (library.handle == nullptr) {
    std::string tried;
    for (const std::string& path : library.tried) tried += "\n  " + path;
    complain("cannot load the tarvo library (" + library.error + "); looked at:" + tried +
             "\nSet TARVO_LIBRARY to the path of libtarvo.so.");
    return exit_failure;
  }
  const CallOutcome outcome = call_model(library, *model, absolute_path(dir), ::isatty(STDOUT_FILENO) != 0);
  const int status = report_outcome(*model, outcome);
  report_interruption(*model, outcome, dir);
  lock.record_end(run_end(*model, outcome, status),
                  outcome.signal != 0 ? "interrupted by signal " + std::to_string(outcome.signal) + ", " +
                                            strsignal(outcome.signal)
                                      : "ended with exit status " + std::to_string(status));
  if (status != exit_ok) return status;

  try {
    std::ostringstream summary;
    summarise_results(*model, dir, summary);
    std::fputs(summary.str().c_str(), stdout);
    for (const std::string& warning : non_finite_warnings(*model, dir)) complain("warning: " + warning);
  } catch (const ResultFileError& error) {
    complain(std::string("the results cannot be summarised: ") + error.what());
    return exit_failure;
  }
  std::printf("\n%s took %.2f s. Result files in %s: %s\n", std::string(model->entry).c_str(), outcome.seconds,
              absolute_path(dir).c_str(), joined(model->results).c_str());
  std::printf("Draw them with: %s plot %s\n", called_name().c_str(), shell_word(dir).c_str());
  return exit_ok;
}

}  // namespace tarvo::app
