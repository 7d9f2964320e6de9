// The subcommands of the tarvo command. Each takes the arguments after its
// name and returns the exit status of the program.
#pragma once

#include <string>
#include <vector>

#include "app/host/catalogue.h"
#include "app/registry/registry.h"

namespace tarvo::app {

// Exit statuses: the same meaning as the library's (2 for an input error
// that ended a model call).
inline constexpr int exit_ok = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;
inline constexpr int exit_input_error = 2;   // a model refused its input
inline constexpr int exit_output_error = 3;  // a result file could not be written

using Arguments = std::vector<std::string>;

int command_models(const Arguments& arguments);
int command_example(const Arguments& arguments);
int command_run(const Arguments& arguments);
int command_plot(const Arguments& arguments);
int command_sweep(const Arguments& arguments);
int command_calibrate(const Arguments& arguments);
int command_inputs(const Arguments& arguments);
int command_set(const Arguments& arguments);
int command_check(const Arguments& arguments);
int command_export(const Arguments& arguments);

// "tarvo: <message>" on standard error.
void complain(const std::string& message);
// A usage error: the message, a pointer to --help, exit status 2.
int usage_error(const std::string& command, const std::string& message);
bool is_help(const std::string& argument);

// Writes the bundled example input of model into dir. Existing input files
// are kept (and the call fails) unless force is set. Returns the files written.
struct ExampleCopy {
  bool ok = false;
  std::string error;
  std::string source;  // the bundled example's folder
  std::vector<std::string> written;
};
ExampleCopy copy_example(const ModelInfo& model, const std::string& dir, bool force);

// The models some of whose input files are in dir, in catalogue order.
std::vector<const ModelInfo*> models_with_inputs_in(const std::string& dir);

// Every fault of model's input files in dir, each naming its file as dir/file.
std::vector<registry::Problem> check_inputs(const ModelInfo& model, const std::string& dir);

}  // namespace tarvo::app
