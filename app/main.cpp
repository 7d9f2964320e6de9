// tarvo: runs, inspects and plots the models of the tarvo library from the
// shell. It loads the library like any host and makes one call at a time.
#include <cstdio>
#include <cstring>

#include "app/commands/commands.h"
#include "app/engine/provenance.h"

namespace tarvo::app {

namespace {

// Printed by dispatch on standard output when help is asked for, and by main on standard error
// when no command is given. A new command needs a line here and a branch in dispatch.
constexpr const char* main_help =
    "Usage: tarvo COMMAND [ARGUMENTS]\n"
    "\n"
    "Runs the ecological models of the tarvo library and shows their results.\n"
    "\n"
    "Commands:\n"
    "  models                         list the models, their input and result files\n"
    "  example MODEL [DIR] [--force]  write the bundled example input of MODEL\n"
    "  inputs MODEL [DIR] [--tsv]     list MODEL's named inputs and their values\n"
    "  set [DIR] NAME=VALUE...        change named input values\n"
    "  check [MODEL] [DIR]            report every problem of MODEL's input files\n"
    "  run MODEL [DIR] [--no-check]   check, run MODEL in DIR, summarise its results\n"
    "  plot FILE...|OUT [-o DIR] [--png]\n"
    "                                 draw result files or an experiment with gnuplot\n"
    "  export FILE...|DIR [-o OUT.csv] [--wide] [--comment]\n"
    "                                 result files as one tidy CSV table\n"
    "  sweep MODEL [DIR] -o OUT ...   many runs over a plan of input values, on every\n"
    "                                 core or on a Slurm cluster, stored in SQLite\n"
    "  report OUT [-o FILE.html]      one self-contained HTML page about an experiment\n"
    "  sensitivity MODEL [DIR] -o OUT --method sobol|morris --range NAME=LO:HI ...\n"
    "                                 which inputs matter: Sobol indices or Morris\n"
    "                                 screening, with intervals and convergence\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help\n"
    "      --version  print the version of tarvo\n"
    "\n"
    "MODEL is one of semi, forsucc, river, cerio, morva. `tarvo COMMAND --help`\n"
    "tells more. A first try: tarvo run morva trial && tarvo plot trial\n"
    "\n"
    "Exit status: 0 when done, 2 when an input was refused, 3 when a result file\n"
    "could not be written, 64 for a command line it cannot follow, 1 otherwise.\n";

}  // namespace

// The message is passed as an argument, not as the format, so a percent sign in it prints as it
// stands.
void complain(const std::string& message) { std::fprintf(stderr, "tarvo: %s\n", message.c_str()); }

// Returns the exit status, so a command can report and leave in one statement: return
// usage_error("run", why).
int usage_error(const std::string& command, const std::string& message) {
  complain(message);
  std::fprintf(stderr, "Try `%s %s --help`.\n", called_name().c_str(), command.c_str());
  return exit_usage;
}

bool is_help(const std::string& argument) { return argument == "--help" || argument == "-h"; }

// Looks at every position, so `run river --help` counts too, and so does a "-h" meant as the value
// of another option.
bool help_asked(const Arguments& arguments) {
  for (const std::string& argument : arguments)
    if (is_help(argument)) return true;
  return false;
}

// Names are compared exactly, and the first match returns the command's own result, which main
// hands on as the exit status of the process.
int dispatch(const std::string& command, const Arguments& arguments) {
  if (command == "models") return command_models(arguments);
  if (command == "example") return command_example(arguments);
  if (command == "run") return command_run(arguments);
  if (command == "plot") return command_plot(arguments);
  if (command == "inputs") return command_inputs(arguments);
  if (command == "set") return command_set(arguments);
  if (command == "check") return command_check(arguments);
  if (command == "export") return command_export(arguments);
  if (command == "sweep") return command_sweep(arguments);
  if (command == "report") return command_report(arguments);
  if (command == "sensitivity") return command_sensitivity(arguments);
  if (command == "help") {
    // `help run` becomes `run --help`; further arguments are dropped. The recursion ends: `help
    // help` turns into `help --help`, then into the command `--help`, which prints the main help
    // below. An unknown name ends in the usage error at the bottom.
    if (!arguments.empty()) return dispatch(arguments[0], {"--help"});
    std::fputs(main_help, stdout);
    return exit_ok;
  }
  if (is_help(command)) {
    std::fputs(main_help, stdout);
    return exit_ok;
  }
  if (command == "--version" || command == "version") {
    std::printf("tarvo %s\nbuilt from commit %s\n(`tarvo --help` lists the commands)\n", TARVO_VERSION,
                engine::build_commit().c_str());
    return exit_ok;
  }
  complain("unknown command \"" + command + "\"");
  std::fprintf(stderr, "Try `%s --help`.\n", called_name().c_str());
  return exit_usage;
}

}  // namespace tarvo::app

int main(int argc, char** argv) {
  using namespace tarvo::app;
  // Without this test argv[1] would be a null pointer. The help goes to standard error with a
  // usage status, so a script that forgot the command sees a failure and nothing on its standard
  // output.
  if (argc < 2) {
    std::fputs(main_help, stderr);
    return exit_usage;
  }
  // Everything after the command name becomes its arguments; with argc of 2 the range is empty,
  // and the command gets an empty list.
  return dispatch(argv[1], Arguments(argv + 2, argv + argc));
}
