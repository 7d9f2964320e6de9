// The subcommands of the tarvo command. Each takes the arguments after its
// name and returns the exit status of the program.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/host/catalogue.h"
#include "app/host/work_estimate.h"
#include "app/registry/registry.h"

namespace tarvo::app {

// Exit statuses: an input error has the library's status 2, whether a model
// or the command's own check refused the input; a command line the command
// cannot make sense of has a status of its own (64, as BSD's EX_USAGE), so
// that a caller tells "fix the files" from "fix the call".
inline constexpr int exit_ok = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 64;
inline constexpr int exit_input_error = 2;   // an input file (or a value for it) was refused
inline constexpr int exit_output_error = 3;  // a result file could not be written

using Arguments = std::vector<std::string>;

int command_models(const Arguments& arguments);
int command_example(const Arguments& arguments);
int command_run(const Arguments& arguments);
int command_plot(const Arguments& arguments);
int command_sweep(const Arguments& arguments);
int command_sensitivity(const Arguments& arguments);
int command_calibrate(const Arguments& arguments);
int command_inputs(const Arguments& arguments);
int command_set(const Arguments& arguments);
int command_check(const Arguments& arguments);
int command_export(const Arguments& arguments);
int command_report(const Arguments& arguments);

// An option given without its value: "--range needs a value".
struct MissingValue : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Walks a subcommand's arguments one at a time: an option's name, with its
// value split off "--name=value" or taken from the next argument.
class OptionWalk {
 public:
  explicit OptionWalk(const Arguments& arguments) : arguments_(arguments) {}
  // Moves to the next argument; false after the last.
  bool next();
  // The option's name ("--range" of "--range=a=1:2"), or the argument as given.
  const std::string& name() const { return name_; }
  const std::string& given() const { return arguments_[at_]; }
  // The option's value; throws MissingValue when the arguments end before it.
  std::string value();

 private:
  const Arguments& arguments_;
  std::size_t at_ = 0;
  bool started_ = false;
  std::string name_;
  std::optional<std::string> attached_;
};

// What ends a subcommand early: its exit status and why (shown with a
// pointer to --help when the status is exit_usage).
struct Stop {
  int status;
  std::string message;
};

// --max-output SIZE and --max-steps N of the commands that run a model:
// reads the option where the walk stands into bounds; false when it stands
// on another option. Throws Stop (exit_usage) for a value that is no bound.
bool read_work_bound(OptionWalk& walk, WorkBounds& bounds);

// Why every run of an experiment on the base inputs in base_dir is refused
// before anything starts: each would write or compute more than the bounds
// allow. Empty when each stays within them.
std::string each_run_work_refusal(const ModelInfo& model, const std::string& base_dir, const WorkBounds& bounds);

// "tarvo: <message>" on standard error.
void complain(const std::string& message);
// A usage error: the message, a pointer to --help, exit status exit_usage.
int usage_error(const std::string& command, const std::string& message);
// "unknown model "rivr" (did you mean river?); the models are ...".
std::string unknown_model(const std::string& name);
// The command as the user called it, for the commands a hint suggests:
// "tarvo" from the PATH, "./tarvo" in a checkout, build/app/tarvo.
std::string called_name();
// Where a command given no folder works: the current directory, except at
// the top of a source checkout of tarvo, which is kept for the sources: there
// each model has a folder of its own, runs/MODEL.
std::string default_folder(const ModelInfo& model);

// For a sweep's summary: a line saying that every run of a sweep on the base
// inputs in dir is a run set of several of the model's runs; empty when it
// is one run.
std::string run_set_note(const ModelInfo& model, const std::string& dir);
bool is_help(const std::string& argument);
// Whether any argument asks for help (-h, --help).
bool help_asked(const Arguments& arguments);

// Writes the bundled example input of model into dir. An input file that dir
// holds already and that is the example's own is left as it is, so writing
// the example twice succeeds; one that differs is kept (and the call fails)
// unless force is set. Returns the files written and those already there.
struct ExampleCopy {
  bool ok = false;
  std::string error;
  std::string source;  // the bundled example's folder
  std::vector<std::string> written;
  std::vector<std::string> unchanged;  // held the example's text already
};
ExampleCopy copy_example(const ModelInfo& model, const std::string& dir, bool force);

// The models some of whose input files are in dir, in catalogue order.
std::vector<const ModelInfo*> models_with_inputs_in(const std::string& dir);

// Every fault of model's input files in dir, each naming its file as dir/file.
std::vector<registry::Problem> check_inputs(const ModelInfo& model, const std::string& dir);

}  // namespace tarvo::app
