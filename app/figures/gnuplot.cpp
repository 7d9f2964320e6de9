#include "app/figures/gnuplot.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "app/host/text.h"

namespace tarvo::app {

namespace {

// The value axis of a panel, and the headroom that keeps a line at the top
// of the data clear of the border.
void write_axis(std::ostringstream& script, const Panel& panel) {
  // What a panel's settings changed (an x range for bars) does not carry over.
  script << "set xrange [*:*]\nset autoscale xfix\nunset logscale y\nset autoscale y\nset format y '% h'\n";
  switch (panel.axis) {
    case ValueAxis::automatic: script << "set yrange [*:*]\n"; break;
    case ValueAxis::from_zero: script << "set yrange [0:*]\n"; break;
    case ValueAxis::logarithmic: {
      char floor[40];
      std::snprintf(floor, sizeof floor, "%.3g", panel.log_floor);
      script << "set logscale y 10\nset yrange [" << floor << ":*]\nset autoscale yfixmax\nset format y '%g'\n";
      break;
    }
  }
  // Points at the first and last value of x keep clear of the sides; a value
  // axis that starts at zero does not go below it.
  const char* sides = panel.margin_x ? "graph 0.05, graph 0.05" : "0, 0";
  const char* bottom = panel.axis == ValueAxis::automatic ? "graph 0.06" : "0";
  script << "set offsets " << sides << ", graph 0.06, " << bottom << "\n";
}

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

// The `with` part of a series: its mark, width, colour and points.
std::string style_of(const Series& series) {
  std::string style;
  switch (series.mark) {
    case Mark::line: style = "lines lw " + number_text(series.width); break;
    case Mark::points:
      style = "points pt " + std::to_string(series.point_type) + " ps " + number_text(series.point_size);
      break;
    case Mark::line_points:
      style = "linespoints lw " + number_text(series.width) + " pt " + std::to_string(series.point_type) + " ps " +
              number_text(series.point_size);
      break;
    case Mark::error_bars: style = "yerrorbars lw " + number_text(series.width) + " pt 0"; break;
    case Mark::stacked_bars: style = "histograms"; break;
    case Mark::bars: style = "boxes fs solid " + number_text(series.opacity) + " border -1"; break;
    case Mark::band: style = "filledcurves fs transparent solid " + number_text(series.opacity) + " noborder"; break;
  }
  if (series.dashed) style += " dt 2";
  if (!series.colour.empty()) style += " lc rgb '" + series.colour + "'";
  return style;
}

// Labelled x positions: "set xtics ('birch' 0, 'oak' 1)".
std::string x_tics(const std::vector<std::string>& labels) {
  std::string tics = "set xtics (";
  for (std::size_t i = 0; i < labels.size(); ++i)
    tics += (i == 0 ? "" : ", ") + gnuplot_quote(labels[i]) + " " + std::to_string(i);
  return tics + ")";
}

// Text broken into lines of at most `most` characters (counted as UTF-8
// code points), at blanks; explicit line ends are kept.
std::vector<std::string> wrapped(const std::string& text, std::size_t most) {
  auto length = [](const std::string& line) {
    return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from <= text.size()) {
    const auto end = text.find('\n', from);
    const std::string paragraph = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    std::string line;
    std::size_t at = 0;
    while (at <= paragraph.size()) {
      const auto blank = paragraph.find(' ', at);
      const std::string word = paragraph.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
      if (!line.empty() && length(line) + 1 + length(word) > most) {
        lines.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
      if (blank == std::string::npos) break;
      at = blank + 1;
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

// Lines as one gnuplot string (double quotes, which read \n as a line end).
std::string gnuplot_lines(const std::vector<std::string>& lines) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) quoted += "\\n";
    for (char c : lines[i]) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
  }
  return quoted + "\"";
}

// The series once more without data: a plot that draws only their key.
void write_legend_plot(std::ostringstream& script, const std::vector<Series>& series) {
  script << "plot";
  for (std::size_t s = 0; s < series.size(); ++s)
    script << (s == 0 ? " " : ", \\\n     ") << "NaN with " << style_of(series[s])
           << (series[s].title.empty() ? std::string(" notitle") : " title " + gnuplot_quote(series[s].title));
  script << "\n";
}

std::size_t key_entries(const Panel& panel) {
  return static_cast<std::size_t>(std::count_if(panel.series.begin(), panel.series.end(),
                                                [](const Series& series) { return !series.title.empty(); }));
}

}  // namespace

namespace {

// Where everything of a figure goes: its size, the bands of its title, key
// and note, and the grid of its panels.
struct FigureLayout {
  bool multi = false;
  std::size_t columns = 1;
  const Panel* keyed = nullptr;  // the panel whose key is the figure's
  std::size_t key_columns = 1;
  std::vector<std::string> title_lines, note_lines;
  int width = 960, height = 560;
  int title_band = 40, key_band = 0, top = 0;
  double plot_width = 0;
  static constexpr int left = 100, right = 25, gap_x = 120, gap_y = 92, cell_height = 320;
};

FigureLayout layout_of(const Figure& figure) {
  FigureLayout layout;
  const std::size_t panels = std::max<std::size_t>(1, figure.panels.size());
  layout.multi = figure.panels.size() > 1;
  layout.columns = panels == 1 ? 1 : panels <= 4 ? 2 : 3;
  const std::size_t rows = (panels + layout.columns - 1) / layout.columns;
  // One legend for the whole figure, from the first panel that carries it,
  // in a band of its own under the figure's title.
  const auto keyed = std::find_if(figure.panels.begin(), figure.panels.end(),
                                  [](const Panel& p) { return p.key && key_entries(p) > 0; });
  layout.keyed = keyed == figure.panels.end() ? nullptr : &*keyed;
  const std::size_t entries = layout.keyed == nullptr ? 0 : key_entries(*layout.keyed);
  layout.width = static_cast<int>(layout.columns == 1 ? 960 : 660 * layout.columns);
  // As many entries to a line of the legend as fit across the figure.
  std::size_t longest = 0;
  if (layout.keyed != nullptr)
    for (const Series& series : layout.keyed->series) longest = std::max(longest, series.title.size());
  const std::size_t fit = static_cast<std::size_t>(0.9 * layout.width / (7.0 * static_cast<double>(longest) + 70));
  layout.key_columns = std::clamp<std::size_t>(fit, 1, std::max<std::size_t>(entries, 1));
  const std::size_t key_rows =
      entries == 0 ? 0 : (entries + layout.key_columns - 1) / layout.key_columns + (figure.key_title.empty() ? 0 : 1);
  // A title or note too long for the width goes on several lines.
  layout.title_lines = wrapped(figure.title, static_cast<std::size_t>(layout.width / 11));
  if (!figure.note.empty()) layout.note_lines = wrapped(figure.note, static_cast<std::size_t>(layout.width / 7.5));
  // Pixels around and between the panels: the figure's title and the legend
  // above, tic labels and axis titles beside and below.
  layout.title_band = 40 + 22 * static_cast<int>(layout.title_lines.size() - 1);
  layout.key_band = layout.multi && entries > 0 ? static_cast<int>(20 * key_rows) + 8 : 0;
  layout.top = layout.title_band + layout.key_band + 50;
  const int bottom = 58 + 16 * static_cast<int>(layout.note_lines.size()) + (layout.note_lines.empty() ? 0 : 6);
  layout.height = layout.multi ? layout.top + bottom + static_cast<int>(rows) * FigureLayout::cell_height +
                                     static_cast<int>(rows - 1) * FigureLayout::gap_y
                               : 560;
  layout.plot_width = (layout.width - FigureLayout::left - FigureLayout::right -
                       static_cast<double>(layout.columns - 1) * FigureLayout::gap_x) /
                      static_cast<double>(layout.columns);
  return layout;
}

std::string screen(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", fraction);
  return text;
}

void write_margins(std::ostringstream& script, double l, double r, double b, double t) {
  script << "set lmargin at screen " << screen(l) << "; set rmargin at screen " << screen(r)
         << "\nset bmargin at screen " << screen(b) << "; set tmargin at screen " << screen(t) << "\n";
}

void write_terminal(std::ostringstream& script, const Figure& figure, const FigureLayout& layout,
                    ImageFormat format) {
  const std::string image = figure.name + (format == ImageFormat::svg ? ".svg" : ".png");
  script << "# " << figure.title << "\n"
         << "# Draws " << image << " from the data beside it: run `gnuplot " << figure.name
         << ".gp` in this folder after editing.\n";
  if (format == ImageFormat::svg)
    script << "set terminal svg size " << layout.width << "," << layout.height
           << " dynamic noenhanced font 'Helvetica,12' background rgb 'white'\n";
  else
    script << "set terminal pngcairo size " << layout.width << "," << layout.height
           << " noenhanced font 'Helvetica,11' background rgb 'white'\n";
  script << "set output " << gnuplot_quote(image) << "\n"
         << "set grid\nset autoscale xfix\n";
  if (!layout.multi && !layout.note_lines.empty()) script << "set bmargin " << 4 + layout.note_lines.size() << "\n";
  if (layout.multi) script << "set multiplot title " << gnuplot_lines(layout.title_lines) << " font ',14'\n";
}

// The p-th panel: its place (in a grid of several), titles, axes and series.
void write_panel(std::ostringstream& script, const Figure& figure, const FigureLayout& layout, std::size_t p) {
  const Panel& panel = figure.panels[p];
  script << "\n";
  if (layout.multi) {
    const double x = FigureLayout::left + static_cast<double>(p % layout.columns) *
                                              (layout.plot_width + FigureLayout::gap_x);
    const double y = layout.top + static_cast<double>(p / layout.columns) *
                                      (FigureLayout::cell_height + FigureLayout::gap_y);
    write_margins(script, x / layout.width, (x + layout.plot_width) / layout.width,
                  1 - (y + FigureLayout::cell_height) / layout.height, 1 - y / layout.height);
    script << "set title " << gnuplot_quote(panel.title) << "\nunset key\n";
  } else {
    script << "set title "
           << gnuplot_lines(wrapped(panel.title.empty() ? figure.title : figure.title + ": " + panel.title,
                                    static_cast<std::size_t>(layout.width / 10)))
           << "\n";
    if (panel.key && key_entries(panel) > 0)
      script << "set key outside right top vertical reverse Left samplen 2"
             << (figure.key_title.empty() ? "" : " title " + gnuplot_quote(figure.key_title)) << "\n";
    else
      script << "unset key\n";
  }
  script << "set xlabel " << gnuplot_quote(panel.xlabel) << "\nset ylabel " << gnuplot_quote(panel.ylabel) << "\n";
  write_axis(script, panel);
  // The figure's note at its foot, set with the first panel only.
  if (p == 0 && !figure.note.empty())
    script << "set label 1 " << gnuplot_lines(layout.note_lines) << " at screen 0.01, screen "
           << screen((8.0 + 16.0 * static_cast<double>(layout.note_lines.size() - 1)) / layout.height)
           << " left font ',10' tc rgb '#444444'\n";
  if (p == 1) script << "unset label 1\n";
  script << (panel.x_labels.empty() ? "set xtics autofreq\n" : x_tics(panel.x_labels) + "\n");
  for (const std::string& setting : panel.settings) script << setting << "\n";
  script << "plot";
  for (std::size_t s = 0; s < panel.series.size(); ++s) {
    const Series& series = panel.series[s];
    script << (s == 0 ? " " : ", \\\n     ") << gnuplot_quote(series.data);
    if (series.index >= 0) script << " index " << series.index;
    script << " using " << series.columns << " with " << style_of(series);
    script << (series.title.empty() ? std::string(" notitle") : " title " + gnuplot_quote(series.title));
  }
  script << "\n";
}

// The legend of a figure of several panels: the keyed panel's series once
// more, without data, in the band under the title.
void write_figure_legend(std::ostringstream& script, const Figure& figure, const FigureLayout& layout) {
  script << "\n# The legend of every panel\n";
  write_margins(script, 0.02, 0.98, 1 - static_cast<double>(layout.title_band + layout.key_band) / layout.height,
                1 - static_cast<double>(layout.title_band) / layout.height);
  script << "unset title\nunset xlabel\nunset ylabel\nunset border\nunset tics\nunset grid\nunset logscale y\n"
         << "set xrange [0:1]\nset yrange [0:1]\n"
         << "set key inside center center horizontal reverse Left maxcols " << layout.key_columns << " samplen 2"
         << (figure.key_title.empty() ? "" : " title " + gnuplot_quote(figure.key_title)) << "\n";
  write_legend_plot(script, layout.keyed->series);
}

}  // namespace

std::string gnuplot_script(const Figure& figure, ImageFormat format) {
  const FigureLayout layout = layout_of(figure);
  std::ostringstream script;
  write_terminal(script, figure, layout, format);
  for (std::size_t p = 0; p < figure.panels.size(); ++p) write_panel(script, figure, layout, p);
  if (layout.multi && layout.keyed != nullptr) write_figure_legend(script, figure, layout);
  if (layout.multi) script << "\nunset multiplot\n";
  return script.str();
}

}  // namespace tarvo::app
