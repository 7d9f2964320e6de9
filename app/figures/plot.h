// Pictures of result files: the data and a gnuplot script for every figure,
// written beside the image so that a user can restyle it, and the image drawn
// by gnuplot when it is installed.
//
// Every axis title is the quantity and unit that the registry of result
// columns gives for the column drawn; legends name the runs by the varied
// parameter and its unit, and species by the names the input gives them.
#pragma once

#include <string>
#include <vector>

namespace tarvo::app {

// One line, bar set or point set of a panel.
struct Series {
  std::string data;        // data file, relative to the script
  int index = -1;          // data block (gnuplot `index`), -1 for the whole file
  std::string columns;     // gnuplot `using` columns, such as "1:3"
  std::string style;       // gnuplot `with` style and line options
  std::string title;       // legend entry ("" for none)
};

// How a panel's value axis is drawn.
enum class ValueAxis {
  automatic,      // from zero when nothing is negative, else as the data go
  from_zero,      // from zero (quantities that cannot go below it)
  logarithmic,    // powers of ten, for values over several orders of magnitude
};

struct Panel {
  std::string title;
  std::string xlabel;
  std::string ylabel;
  std::vector<std::string> settings;  // extra gnuplot commands before the plot
  std::vector<Series> series;
  ValueAxis axis = ValueAxis::automatic;
  double log_floor = 0;  // logarithmic axis: the lowest value shown
  bool key = false;      // its series' titles make the figure's legend
  bool margin_x = false; // room beside the first and last x (points, not lines)
};

struct Figure {
  std::string name;   // file name without extension: name.gp, name.svg
  std::string title;
  std::vector<Panel> panels;
  std::string key_title;  // heading of the legend ("p_load (g/day)")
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

enum class ImageFormat { svg, png };

// The gnuplot script that draws figure into name.svg or name.png.
std::string gnuplot_script(const Figure& figure, ImageFormat format);

}  // namespace tarvo::app
