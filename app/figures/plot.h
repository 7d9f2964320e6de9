// Plans of figures: what each figure of a result file or an experiment
// shows (its series, axes, titles, legend), independent of what draws it.
// The gnuplot renderer (gnuplot.h) turns a plan into a script; the data go
// beside it so that a user can restyle and redraw it.
//
// Every axis title is the quantity and unit that the registry of result
// columns gives for the column drawn; legends name the runs by the varied
// parameter and its unit, and species by the names the input gives them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarvo::app {

// How a series is drawn.
enum class Mark {
  line,          // columns x:y
  points,        // x:y
  line_points,   // x:y
  error_bars,    // x:y:low:high (or x:y:delta)
  stacked_bars,  // one column of a histogram whose bars stack, x labels from column 1
  bars,          // x:height[:width], boxes
  band,          // x:low:high, the area between filled
};

// One line, bar set or point set of a panel.
struct Series {
  Series() = default;
  Series(std::string data_file, int block, std::string used, Mark drawn = Mark::line)
      : data(std::move(data_file)), index(block), columns(std::move(used)), mark(drawn) {}
  std::string data;        // data file, relative to the script
  int index = -1;          // data block, -1 for the whole file
  std::string columns;     // the data columns drawn, such as "1:3"
  Mark mark = Mark::line;
  double width = 2;        // line width
  std::string colour;      // "#rrggbb", "" for the next of the renderer's cycle
  int point_type = 7;      // points: 7 disc, 5 square, 9 triangle, 13 diamond
  double point_size = 1;
  bool dashed = false;
  double opacity = 1;      // bands and bars: 1 opaque
  std::string title;       // legend entry ("" for none)
};

// The colour of the i-th member of a family (species, state), the same in
// every figure of a run (i from 0).
std::string member_colour(std::size_t i);

// How a panel's value axis is drawn.
enum class ValueAxis {
  automatic,      // from zero when nothing is negative, else as the data go
  from_zero,      // from zero (quantities that cannot go below it)
  logarithmic,    // powers of ten, for values over several orders of magnitude
};

struct Panel {
  Panel() = default;
  Panel(std::string heading, std::string x, std::string y, std::vector<std::string> extra = {},
        std::vector<Series> drawn = {})
      : title(std::move(heading)), xlabel(std::move(x)), ylabel(std::move(y)), settings(std::move(extra)),
        series(std::move(drawn)) {}
  std::string title;
  std::string xlabel;
  std::string ylabel;
  std::vector<std::string> settings;  // extra gnuplot commands before the plot
  std::vector<Series> series;
  ValueAxis axis = ValueAxis::automatic;
  double log_floor = 0;  // logarithmic axis: the lowest value shown
  bool key = false;      // its series' titles make the figure's legend
  bool margin_x = false; // room beside the first and last x (points, not lines)
  std::vector<std::string> x_labels;  // labelled x positions 0, 1, ... (bars of named things)
};

struct Figure {
  Figure() = default;
  Figure(std::string file_name, std::string heading, std::vector<Panel> drawn = {}, std::string key = "",
         std::string remark = "")
      : name(std::move(file_name)), title(std::move(heading)), panels(std::move(drawn)), key_title(std::move(key)),
        note(std::move(remark)) {}
  std::string name;   // file name without extension: name.gp, name.svg
  std::string title;
  std::vector<Panel> panels;
  std::string key_title;  // heading of the legend ("p_load (g/day)")
  std::string note;       // a remark at the foot of the figure ("" for none)
};

// The data files and figures made from one result file, and what a reader
// should be told about it (columns left out because nothing in them can be
// drawn).
struct PlotPlan {
  std::vector<std::pair<std::string, std::string>> data_files;  // name, content
  std::vector<Figure> figures;
  std::vector<std::string> warnings;
};

// Whether value axes are logarithmic.
enum class LogChoice {
  automatic,  // where the values span orders of magnitude (see plot.cpp)
  always,     // wherever the values allow (none negative, some positive)
  never,
};

struct PlotOptions {
  LogChoice log = LogChoice::automatic;
};

// Reads a result file of any model and plans its figures: for a run-set time
// series one figure per column group, a panel per column, every run overlaid;
// for run statistics the statistics against the varied parameter; for the
// landscape model the state totals over time; for the gap model the tracer
// series and the diameter distribution of every stand report. The model's
// input files beside the result file, when present, give the names of
// species and the unit of the varied parameter. Throws ResultFileError,
// also for a file that is no model's result file.
PlotPlan plan_plots(const std::string& path, const PlotOptions& options = {});

// Whether dir holds an experiment (a results.sqlite with its method in meta).
bool is_experiment_folder(const std::string& dir);

// The figures of an experiment folder: for a sensitivity analysis the
// indices of every output with their intervals and their convergence over
// the rounds; for a calibration the best run against the observations, the
// best objective over the generations and, for several objectives, the
// Pareto front; for a sweep the ensemble of every output over time. Throws
// ResultFileError when the store cannot be read.
PlotPlan plan_experiment(const std::string& dir, const PlotOptions& options = {});

}  // namespace tarvo::app
