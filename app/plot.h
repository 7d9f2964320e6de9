// Pictures of result files: the data and a gnuplot script for every figure,
// written beside the image so that a user can restyle it, and the image drawn
// by gnuplot when it is installed.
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
  std::string title;       // legend entry
};

struct Panel {
  std::string title;
  std::string xlabel;
  std::string ylabel;
  std::vector<std::string> settings;  // extra gnuplot commands before the plot
  std::vector<Series> series;
  bool legend = true;  // a legend beside the panel, where it hides no line
};

struct Figure {
  std::string name;   // file name without extension: name.gp, name.svg
  std::string title;
  std::vector<Panel> panels;
};

// The data files and figures made from one result file.
struct PlotPlan {
  std::vector<std::pair<std::string, std::string>> data_files;  // name, content
  std::vector<Figure> figures;
};

// Reads a result file of any model and plans its figures: for a run-set time
// series one figure per column group, every run overlaid; for run statistics
// the statistics against the sensitivity value; for the landscape model the
// state totals over time; for the gap model the tracer series and the
// diameter distribution of every stand report. Throws ResultFileError.
PlotPlan plan_plots(const std::string& path);

enum class ImageFormat { svg, png };

// The gnuplot script that draws figure into name.svg or name.png.
std::string gnuplot_script(const Figure& figure, ImageFormat format);

}  // namespace tarvo::app
