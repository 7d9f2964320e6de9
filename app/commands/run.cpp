#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/host/catalogue.h"
#include "app/commands/commands.h"
#include "app/host/locations.h"
#include "app/host/model_call.h"
#include "app/host/results.h"
#include "app/host/run_lock.h"
#include "app/commands/summary.h"
#include "app/host/text.h"
#include "app/host/work_folders.h"

namespace tarvo::app {

namespace {

constexpr const char* run_help =
    "Usage: tarvo run MODEL [DIR] [--no-check]\n"
    "\n"
    "Runs MODEL in DIR (default: the current directory; at the top of a source\n"
    "checkout, runs/MODEL, so that the sources stay clean): the model reads its\n"
    "input file(s) there and writes its result files there. When DIR holds no\n"
    "input file of MODEL, the bundled example is written first. Afterwards a\n"
    "short summary of the results is printed; `tarvo plot` draws them.\n"
    "Before the run the input is checked as `tarvo check` does: the run does\n"
    "not start when the model refuses it, and warnings are shown but do not\n"
    "stop it; --no-check skips the check.\n"
    "MODEL is one of semi, forsucc, river, cerio, morva (or a folder name).\n"
    "\n"
    "Exit status: 0 when the model ran, 2 when the check or the model refused\n"
    "the input (the model's report is shown as the library wrote it), 3 when a\n"
    "result file could not be written, 64 for a command line it cannot follow,\n"
    "1 for any other failure (another run working in DIR: one run at a time\n"
    "may work in a folder).\n"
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

int command_run(const Arguments& arguments) {
  std::vector<std::string> positional;
  bool checked = true;
  for (const std::string& argument : arguments) {
    if (is_help(argument)) {
      std::fputs(run_help, stdout);
      return exit_ok;
    }
    if (argument == "--no-check") {
      checked = false;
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
  const ModelInfo* model = find_model(positional[0]);
  if (model == nullptr)
    return usage_error("run", unknown_model(positional[0]));
  const std::string dir = positional.size() == 2 ? positional[1] : default_folder(*model);
  if (positional.size() == 1 && dir != ".")
    std::printf("Running in %s (the checkout's top folder is kept for the sources; give DIR for another).\n",
                dir.c_str());

  // One run at a time in a folder: two would mix their result files.
  make_work_directory(dir);
  RunLock lock(dir, model->name);
  if (!lock.held()) {
    complain(lock.refusal());
    return exit_failure;
  }

  if (!holds_any_input(*model, dir) && !write_example(*model, dir)) return exit_failure;

  if (checked && registry::library_can_check()) {
    const auto problems = check_inputs(*model, dir);
    std::size_t errors = 0;
    for (const registry::Problem& problem : problems) {
      std::fprintf(stderr, "%s\n", problem.message().c_str());
      if (!problem.warning) ++errors;
    }
    // Warnings never stop a run; what the model refuses does.
    if (errors > 0) {
      complain("the model refuses the input: " + std::to_string(errors) + (errors == 1 ? " error" : " errors") +
               "; the run did not start");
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
    std::fputs(summarise_results(*model, dir).c_str(), stdout);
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
