/*
 * Writes an HTML page about one experiment folder. The arguments settle the folder, the output
 * file and an optional choice of result columns; report_page then builds the whole page as a
 * string, which is written in one go. The path of the page is printed on success, and a store that
 * cannot be read or a file that cannot be written gives a failure status.
 */
#include <cstdio>

#include "app/commands/commands.h"
#include "app/host/text.h"
#include "app/report/page.h"

namespace tarvo::app {

namespace {

constexpr const char* report_help =
    "Usage: tarvo report OUT [-o FILE.html] [--outputs NAME,...]\n"
    "\n"
    "Writes one HTML page about the experiment in the folder OUT (a sweep, a\n"
    "sensitivity analysis or a calibration, read from OUT/results.sqlite): its\n"
    "provenance (model, version, command line, plan, seeds, checksums of the base\n"
    "inputs, times, hosts); its runs, ok and failed, the failures grouped by\n"
    "message; for every output its median and 25-75 % and 5-95 % bands over\n"
    "time (with the observations of a calibration) and its mean over each run\n"
    "against every varied input; the indices of a sensitivity analysis with\n"
    "their intervals and their convergence over the rounds; the search of a\n"
    "calibration (best objective per generation, the parameters over the\n"
    "generations, the best run against the observations, the Pareto front).\n"
    "The page opens from disk with no network: its charts (uPlot) and data are\n"
    "inside it. It holds quantiles, not every run, so it stays small.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE    write FILE (default: OUT/report.html)\n"
    "      --outputs LIST   only these result columns (registry names, comma\n"
    "                       separated; \"name[*]\" for every index); a run\n"
    "                       statistic such as nitrogen_max is shown per run\n"
    "  -h, --help           show this help\n";

}  // namespace

int command_report(const Arguments& arguments) {
  std::string out_dir;
  std::string output;
  report::PageOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (is_help(argument)) {
      std::fputs(report_help, stdout);
      return exit_ok;
    }
    if (argument == "-o" || argument == "--output" || argument == "--outputs") {
      // Checked before either branch steps to the next argument, so ++i cannot run past the end.
      if (i + 1 == arguments.size()) return usage_error("report", argument + " needs a value");
      if (argument == "--outputs") {
        // Names are added to those already there, so several --outputs options build up one list,
        // while a repeated --output replaces the earlier file.
        for (const std::string& name : comma_items(arguments[++i])) options.outputs.push_back(name);
      } else {
        output = arguments[++i];
      }
    } else if (argument.starts_with("--output=")) {
      // The "=" keeps the two prefixes apart: "--outputs=a" does not start with "--output=", so
      // the order of these tests does not matter. The lengths cut off are 9 and 10.
      output = argument.substr(9);
    } else if (argument.starts_with("--outputs=")) {
      for (const std::string& name : comma_items(argument.substr(10))) options.outputs.push_back(name);
    } else if (argument.starts_with("-")) {
      return usage_error("report", "unknown option \"" + argument + "\"");
    } else if (out_dir.empty()) {
      // An empty string as the folder leaves out_dir empty and ends in the usage error below.
      out_dir = argument;
    } else {
      return usage_error("report", "one experiment folder at a time (got " + out_dir + " and " + argument + ")");
    }
  }
  if (out_dir.empty()) return usage_error("report", "which experiment? For example: " + called_name() + " report sweep-out");
  if (!directory_exists(out_dir)) {
    complain(out_dir + ": no such folder");
    return exit_failure;
  }
  // Set after the loop, because the folder may come after the options on the command line.
  if (output.empty()) output = join_path(out_dir, "report.html");
  std::string page;
  try {
    // The page is complete before the output file is touched, so an error in reading the
    // experiment leaves an earlier report as it was.
    page = report::report_page(out_dir, options);
  } catch (const report::StoreError& error) {
    complain(error.what());
    return exit_failure;
  }
  if (!write_file(output, page)) {
    complain("cannot write " + output);
    return exit_failure;
  }
  std::printf("%s\n", output.c_str());
  return exit_ok;
}

}  // namespace tarvo::app
