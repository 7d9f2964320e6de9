/*
 * Turns result files and experiment folders into figures. The arguments are sorted into the two
 * kinds, and each source is paired with the folder for its figures, planned, and written out as
 * data files and gnuplot scripts, which a child process then draws. A source that cannot be
 * planned or an image that cannot be drawn is reported and the others go on, whereas a folder or
 * file that cannot be written ends the command. Without gnuplot the scripts are still written and
 * are listed at the end.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/host/catalogue.h"
#include "app/commands/commands.h"
#include "app/figures/gnuplot.h"
#include "app/figures/plot.h"
#include "app/host/results.h"
#include "app/host/run_lock.h"
#include "app/host/text.h"
#include "app/host/work_folders.h"

namespace tarvo::app {

namespace {

constexpr const char* plot_help =
    "Usage: tarvo plot FILE... [-o DIR] [--png] [--log | --linear]\n"
    "       tarvo plot OUT [-o DIR] [--png]\n"
    "\n"
    "Draws result files with gnuplot; a FILE that is a directory stands for\n"
    "every result file of the models in it, and an experiment folder OUT (one\n"
    "with results.sqlite) for the figures of its experiment, into OUT/figures:\n"
    "  a sensitivity analysis  the indices of every output as bars with their\n"
    "      intervals, and how each converged over the rounds\n"
    "  a calibration     the least objective per generation, the parameters of\n"
    "      every run over the generations, the best run against the\n"
    "      observations, the Pareto front of two objectives\n"
    "  a sweep           the median and 25-75 %, 5-95 % bands of every output\n"
    "Result files:\n"
    "  forsucc_out.txt, river_out.txt, cerio_out.txt  one figure per group of\n"
    "      columns, a panel per column, every run of the set overlaid and\n"
    "      labelled with its sensitivity value\n"
    "  forsucc_dex.txt, river_dex.txt, cerio_dex.txt  the run statistics\n"
    "      (maximum, minimum, average, end) against the sensitivity value\n"
    "  semi_out.txt      the state totals over time\n"
    "  m_tracer_out.txt  the stand's tracer series over the years\n"
    "  m_print_out.txt   the diameter distribution of every stand report\n"
    "Axis titles give each quantity and its unit; the legend names the runs by\n"
    "the varied parameter and its unit (from the input file beside the result\n"
    "file), and the species by their names. Beside every image go its data\n"
    "(.dat) and its gnuplot script (.gp), so that it can be restyled and\n"
    "redrawn with `gnuplot NAME.gp`. A column that is NaN or infinite in every\n"
    "row is named in a warning and not drawn.\n"
    "\n"
    "Options:\n"
    "  -o, --output DIR  write into DIR (default: the folder of each FILE)\n"
    "      --png         draw PNG images instead of SVG\n"
    "      --svg         draw SVG images (the default)\n"
    "      --log         logarithmic value axes wherever the values allow\n"
    "      --linear      linear value axes throughout\n"
    "                    (by default an axis is logarithmic where most values\n"
    "                    would sit squashed at the bottom of a linear one: the\n"
    "                    largest is 100 times their median or more)\n"
    "  -h, --help        show this help\n"
    "\n"
    "gnuplot comes with the Debian/Ubuntu package gnuplot-nox.\n";

// Searches the PATH folder by folder for an executable gnuplot, without starting it. An empty
// entry, as in "/usr/bin::/bin", stands for the current directory, and an unset PATH counts as not
// installed.
bool gnuplot_installed() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest(path);
  while (true) {
    const auto colon = rest.find(':');
    // When no colon is left, substr takes the whole rest, so the last folder is still tried before
    // the loop gives up.
    const std::string dir(rest.substr(0, colon));
    if (::access(join_path(dir.empty() ? "." : dir, "gnuplot").c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// Runs `gnuplot script` in dir; its complaints are returned on failure.
bool run_gnuplot(const std::string& dir, const std::string& script, std::string& complaints) {
  // The pipe carries the child's standard error; its standard output stays that of this command.
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) {
    complaints = std::strerror(errno);
    return false;
  }
  // Sends out what is still buffered, such as the paths of images already drawn, so that it comes
  // before anything gnuplot prints to the same output.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    complaints = std::strerror(errno);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return false;
  }
  if (child == 0) {
    ::dup2(pipe_ends[1], STDERR_FILENO);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    // The child changes folder, not this process, whose relative paths to the remaining sources
    // must stay valid. For the same reason script is a bare file name: a path relative to the old
    // folder would no longer fit. The child leaves by _exit, so it does not run the parent's exit
    // handlers.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execlp("gnuplot", "gnuplot", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  // Reads to the end before waiting: a child with more complaints than the pipe can hold would
  // block on writing while the parent waited for it. The end is reached because the parent has
  // closed its own copy of the writing end.
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) complaints.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal has no exit status, so it counts as a failure, as do the 126 and 127
  // given above when the folder or the program could not be used.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The result files of every model that a directory holds.
std::vector<std::string> result_files_in(const std::string& dir) {
  // Looks for the names the catalogue knows, in its order, so other files in the folder are passed
  // over.
  std::vector<std::string> files;
  for (const ModelInfo& model : all_models())
    for (std::string_view result : model.results)
      if (file_exists(join_path(dir, result))) files.push_back(join_path(dir, result));
  return files;
}

// Warns, once per folder and model, when a result file comes from a run that
// did not finish (or is under way): its figures may show partial results.
void warn_if_unfinished(const std::string& file, std::vector<std::string>& warned) {
  const std::string dir = directory_of(file);
  // The part after the last slash: "runs/river_out.txt" gives "river_out.txt", and a name without
  // a slash is taken whole.
  const std::string name = file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
  for (const ModelInfo& model : all_models()) {
    for (std::string_view result : model.results) {
      if (result != name) continue;
      // Two result files of one model in one folder come from the same run and share this key, so
      // the second brings no second warning.
      const std::string key = dir + "/" + std::string(model.name);
      if (std::find(warned.begin(), warned.end(), key) != warned.end()) return;
      // Noted before the run's state is looked up, so a run that did finish is not looked up again
      // either.
      warned.push_back(key);
      if (const auto why = unfinished_run(dir, model.name))
        complain("warning: " + *why + "; the figures of its result files may show partial results");
      return;
    }
  }
}

// Writes a plan's data and scripts into dir and draws its images; false
// when a file cannot be written.
bool write_plan(const PlotPlan& plan, const std::string& dir, ImageFormat format, bool can_draw,
                std::vector<std::string>& scripts_only, int& status) {
  // The data files come first, so that they are in place when gnuplot runs a script that reads
  // them.
  for (const auto& [name, text] : plan.data_files)
    if (!write_file(join_path(dir, name), text)) {
      complain("cannot write " + join_path(dir, name));
      return false;
    }
  for (const Figure& figure : plan.figures) {
    const std::string script = figure.name + ".gp";
    if (!write_file(join_path(dir, script), gnuplot_script(figure, format))) {
      complain("cannot write " + join_path(dir, script));
      return false;
    }
    const std::string image = join_path(dir, figure.name + (format == ImageFormat::svg ? ".svg" : ".png"));
    if (!can_draw) {
      // The script is kept for the list at the end of the command, and the remaining figures are
      // still written.
      scripts_only.push_back(join_path(dir, script));
      continue;
    }
    std::string complaints;
    if (run_gnuplot(dir, script, complaints)) {
      std::printf("%s\n", image.c_str());
    } else {
      std::fputs(complaints.c_str(), stderr);
      complain("gnuplot could not draw " + image + " from " + join_path(dir, script));
      // The failure goes out through status while the function still returns true, so the next
      // figures and sources are drawn; false is kept for files that cannot be written.
      status = exit_failure;
    }
  }
  return true;
}

}  // namespace

int command_plot(const Arguments& arguments) {
  std::vector<std::string> files;
  std::vector<std::string> experiments;
  std::string output;
  ImageFormat format = ImageFormat::svg;
  PlotOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (is_help(argument)) {
      std::fputs(plot_help, stdout);
      return exit_ok;
    }
    if (argument == "-o" || argument == "--output") {
      if (i + 1 == arguments.size()) return usage_error("plot", argument + " needs a directory");
      // Steps over the directory as well, so that the loop does not take it for a file to draw.
      output = arguments[++i];
    } else if (argument.starts_with("--output=")) {
      // "--output=" is nine characters long, so "--output=figs" leaves "figs". An empty rest acts
      // as if no directory had been given.
      output = argument.substr(9);
    } else if (argument == "--png") {
      format = ImageFormat::png;
    } else if (argument == "--svg") {
      format = ImageFormat::svg;
    } else if (argument == "--log") {
      options.log = LogChoice::always;
    } else if (argument == "--linear") {
      options.log = LogChoice::never;
    } else if (argument.starts_with("-") && argument != "-") {
      return usage_error("plot", "unknown option \"" + argument + "\"");
    } else if (directory_exists(argument) && is_experiment_folder(argument)) {
      // Tested before the plain directory, so an experiment folder that also holds result files is
      // drawn as an experiment.
      experiments.push_back(argument);
    } else if (directory_exists(argument)) {
      const auto found = result_files_in(argument);
      if (found.empty()) {
        complain(argument + " holds no result file of a model");
        return exit_failure;
      }
      files.insert(files.end(), found.begin(), found.end());
    } else {
      // Whatever is neither an option nor a directory is taken as a file without a look at whether
      // it exists.
      files.push_back(argument);
    }
  }
  if (files.empty() && experiments.empty())
    return usage_error("plot", "which result files? For example: " + called_name() + " plot river_out.txt");

  // Looked up once for all figures; the answer decides whether write_plan draws or just collects
  // scripts.
  const bool can_draw = gnuplot_installed();
  int status = exit_ok;
  std::vector<std::string> scripts_only;
  std::vector<std::string> warned;
  std::vector<std::pair<std::string, std::string>> sources;  // path, folder of its figures
  for (const std::string& file : files) sources.emplace_back(file, output.empty() ? directory_of(file) : output);
  for (const std::string& dir : experiments) sources.emplace_back(dir, output.empty() ? join_path(dir, "figures") : output);
  for (const auto& [source, dir] : sources) {
    // The list of sources holds paths alone, so the kind is found again by searching the
    // experiments. The run warning applies to plain result files.
    const bool experiment = std::find(experiments.begin(), experiments.end(), source) != experiments.end();
    if (!experiment) warn_if_unfinished(source, warned);
    PlotPlan plan;
    try {
      plan = experiment ? plan_experiment(source, options) : plan_plots(source, options);
    } catch (const ResultFileError& error) {
      complain(error.what());
      // status is never set back to success, so one failed source shows in the exit status even
      // when all later ones are drawn.
      status = exit_failure;
      continue;
    }
    for (const std::string& warning : plan.warnings) complain("warning: " + warning);
    if (!make_work_directory(dir)) {
      complain("cannot create the directory " + dir);
      return exit_failure;
    }
    if (!write_plan(plan, dir, format, can_draw, scripts_only, status)) return exit_failure;
  }
  // Filled just when gnuplot was not found. The command counts as failed, since the images asked
  // for do not exist, though the scripts are ready to run.
  if (!scripts_only.empty()) {
    complain("gnuplot is not installed, so no images were drawn. Install it, for example with\n"
             "  sudo apt-get install gnuplot-nox\n"
             "then run this command again, or run `gnuplot NAME.gp` in the folder of each script:");
    for (const std::string& script : scripts_only) std::fprintf(stderr, "  %s\n", script.c_str());
    status = exit_failure;
  }
  return status;
}

}  // namespace tarvo::app
