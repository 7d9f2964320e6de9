/*
 * Turns one result file into a plan of a text table and the figures drawn from it, and turns a
 * figure into a gnuplot script. plan_plots reads the text, kind_of picks a parser, and the
 * matching plan function writes a table named after the input's stem. Panels refer to that table
 * by column number and block index, so the code that writes a table and the `using` strings beside
 * it must change together. gnuplot_script works from the Figure alone. Both entry points return
 * text and write no file. A file without runs, rows or reports ends in ResultFileError.
 */
#include "app/plot.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "app/catalogue.h"
#include "app/results.h"
#include "app/text.h"

namespace tarvo::app {

namespace {

// Columns of a run-set file drawn together in one figure, one panel each.
struct ColumnGroup {
  std::string slug;   // part of the image name
  std::string label;  // part of the figure title
  // Positions in the header's column titles, counted from 0 without the time column. Position c is
  // therefore column c + 2 of the written table, because gnuplot counts from 1 and the time comes
  // first.
  std::vector<std::size_t> columns;
  bool axis_title = true;  // the file's y-axis title suits this group
};

// The column groups of each run-set model, by column position: the layouts
// of these files are fixed (forsucc: n basal areas, their total, n stem
// numbers, their total; river and cerio: eleven and ten fixed columns).
std::vector<ColumnGroup> column_groups(std::string_view title, std::size_t columns) {
  // Half-open: range(0, 5) gives 0 to 4, so two neighbouring ranges can share their bound without
  // drawing a column twice.
  auto range = [](std::size_t from, std::size_t to) {
    std::vector<std::size_t> indices;
    for (std::size_t c = from; c < to; ++c) indices.push_back(c);
    return indices;
  };
  // Both halves end with their own total. With 10 columns, half is 5: positions 0 to 4 are four
  // basal areas and their total, 5 to 9 the stem numbers and theirs. An odd count cannot split
  // this way and falls through to the single group at the end.
  if (title == "Forest Succession" && columns >= 2 && columns % 2 == 0) {
    const std::size_t half = columns / 2;
    return {{"basal-area", "basal area", range(0, half), true},
            {"stems", "stem numbers", range(half, columns), false}};
  }
  // The exact count guards the fixed positions below: the planners use them as indices into the
  // column titles, so a file with another number of columns must not reach them.
  if (title == "Aquatic Nutrient/Production" && columns == 11) {
    return {{"nutrients", "nutrients", {0, 1}, true},
            {"plankton-fish", "plankton and fish", {2, 3, 4}, true},
            {"carbon", "carbon", {5, 6, 7}, true},
            {"forcing", "temperature, radiation and discharge", {8, 9, 10}, false}};
  }
  // Position 6 is the total of the animals, which stands after the two algae columns in the file
  // but is drawn with the population.
  if (title == "Cladocera_Stage_Structure" && columns == 10) {
    return {{"population", "population", {0, 1, 2, 3, 6}, true},
            {"algae", "algae", {4, 5}, true},
            {"environment", "temperature, photoperiod and light", {7, 8, 9}, true}};
  }
  // Catch-all for an unknown title or an unexpected column count: each column still gets a panel,
  // in one figure.
  return {{"columns", "all columns", range(0, columns), true}};
}

// Legend text of a run: the varied parameter with its value, or the run number when the run names
// no parameter.
std::string run_label(const RunSetRun& run) {
  if (run.parameter.empty()) return "run " + std::to_string(run.number);
  return run.parameter + " = " + short_number(run.value);
}

// The subtitle is tested after trimming, so one made of blanks leaves no dangling colon. Title
// "A", subtitle " b " and what "algae" give "A: b (algae)".
std::string figure_title(const RunSetHeader& header, std::string_view what) {
  std::string title = header.title;
  if (!trim(header.subtitle).empty()) title += ": " + std::string(trim(header.subtitle));
  title += " (" + std::string(what) + ")";
  return title;
}

// The separator goes between words only. Two blanks suit the table rows, since gnuplot splits
// fields at any run of white space; the comment lines pass ", " where a list is to be read by
// people.
std::string joined(const std::vector<std::string>& words, std::string_view separator = "  ") {
  std::string line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += separator;
    line += words[i];
  }
  return line;
}

// Marked noreturn because callers go on to use the first run, row or report right after their
// emptiness check.
[[noreturn]] void nothing_to_draw(const std::string& path, const std::string& what) {
  throw ResultFileError(path + ": nothing to draw: " + what);
}

// Puts all runs in one table, a block per run, and overlays them in each panel by picking the
// blocks by index.
PlotPlan plan_run_set_series(const RunSetFile& file) {
  if (file.runs.empty()) nothing_to_draw(file.path, "the file holds no run");
  const std::string stem = stem_of(file.path);
  const std::string data = stem + ".dat";
  const RunSetHeader& header = file.header;
  std::ostringstream table;
  table << "# " << header.title << ": " << trim(header.subtitle) << "\n# " << header.first_title << "  "
        << joined(header.column_titles) << "\n# one block per run, two empty lines between runs\n";
  for (const RunSetRun& run : file.runs) {
    table << "# run " << run.number << ": " << run_label(run) << "\n";
    // Numbers are copied as the text found in the file, so no digits are lost by converting and
    // printing them again.
    for (const NumberRow& row : run.rows) table << joined(row.text) << "\n";
    // The last row already ended its line, so this adds two empty lines. gnuplot needs the pair to
    // begin a new `index` block; a single empty line would only interrupt the curve.
    table << "\n\n";
  }
  PlotPlan plan;
  plan.data_files.emplace_back(data, table.str());
  for (const ColumnGroup& group : column_groups(header.title, header.column_titles.size())) {
    Figure figure{stem + "-" + group.slug, figure_title(header, group.label), {}};
    for (std::size_t column : group.columns) {
      Panel panel{header.column_titles[column], header.first_title,
                  group.axis_title && !header.y_axis_title.empty() ? header.y_axis_title : header.column_titles[column],
                  {},
                  {}};
      // The index is the run's position in the vector, not run.number, because gnuplot counts
      // blocks from 0. The first column of the second run is index 1 using 1:2.
      for (std::size_t r = 0; r < file.runs.size(); ++r)
        panel.series.push_back({data, static_cast<int>(r), "1:" + std::to_string(column + 2), "lines lw 2",
                                run_label(file.runs[r])});
      figure.panels.push_back(std::move(panel));
    }
    plan.figures.push_back(std::move(figure));
  }
  return plan;
}

// Run statistics against the sensitivity value: one row per run, then for
// every column its max, min, avg, rms and end.
PlotPlan plan_run_set_statistics(const RunSetFile& file) {
  if (file.runs.empty()) nothing_to_draw(file.path, "the file holds no run");
  // This order is the column order within each group of five in the table. The offsets in `shown`
  // and the factor 5 in the `using` string below depend on it.
  static const std::vector<std::string> tags = {"max", "min", "avg", "rms", "end"};
  const std::string stem = stem_of(file.path);
  const std::string data = stem + ".dat";
  const RunSetHeader& header = file.header;
  std::ostringstream table;
  table << "# " << header.title << ": " << trim(header.subtitle) << "\n# sensitivity value, then for every column ("
        << joined(header.column_titles, ", ") << ") its max, min, avg, rms and end\n";
  for (const RunSetRun& run : file.runs) {
    table << run.value_text;
    for (std::size_t c = 0; c < header.column_titles.size(); ++c)
      for (const std::string& tag : tags) {
        // A statistic missing for a run is written as NaN so that the later columns keep their
        // places; gnuplot leaves that point out.
        const auto found = run.statistics.find(tag);
        table << "  " << (found == run.statistics.end() ? std::string("NaN") : found->second.text[c]);
      }
    table << "\n";
  }
  PlotPlan plan;
  plan.data_files.emplace_back(data, table.str());
  const std::string parameter = file.runs.empty() ? std::string("sensitivity value") : file.runs.front().parameter;
  // Offsets into `tags`, not a running count: rms, offset 3, is written to the table but not
  // drawn, which is why end has 4.
  static const std::vector<std::pair<std::size_t, std::string>> shown = {
      {0, "maximum"}, {1, "minimum"}, {2, "average"}, {4, "end"}};
  for (const ColumnGroup& group : column_groups(header.title, header.column_titles.size())) {
    Figure figure{stem + "-" + group.slug, figure_title(header, group.label + ", statistics of every run"), {}};
    for (std::size_t column : group.columns) {
      // The script fixes the x axis to the data range, so these offsets keep the points of the
      // first and last sensitivity value off the frame.
      Panel panel{header.column_titles[column], parameter.empty() ? "sensitivity value" : parameter,
                  group.axis_title && !header.y_axis_title.empty() ? header.y_axis_title : header.column_titles[column],
                  {"set offsets graph 0.05, graph 0.05, graph 0.05, graph 0.05"},
                  {}};
      // Column 1 is the sensitivity value and column c starts at 2 + 5c. For position 2 that is
      // 12, so its average, offset 2, is read from column 14. Index -1 reads the whole table,
      // which has a single block.
      for (const auto& [tag, name] : shown)
        panel.series.push_back({data, -1, "1:" + std::to_string(2 + 5 * column + tag), "linespoints lw 2 pt 7",
                                name});
      figure.panels.push_back(std::move(panel));
    }
    plan.figures.push_back(std::move(figure));
  }
  return plan;
}

// Draws all states in one panel. With 3 states the table holds the time in column 1, the states in
// 2 to 4 and their sum in 5, which is states + 2.
PlotPlan plan_landscape(const LandscapeFile& file) {
  if (file.rows.empty()) nothing_to_draw(file.path, "the file holds no row");
  const std::string stem = stem_of(file.path);
  const std::string data = stem + ".dat";
  std::ostringstream table;
  table << "# time (decades), the total of every state 1 to " << file.states << ", then their sum\n";
  for (const NumberRow& row : file.rows) table << joined(row.text) << "\n";
  PlotPlan plan;
  plan.data_files.emplace_back(data, table.str());
  // The panel title stays empty so that gnuplot_script puts the figure title alone above the
  // picture.
  Panel panel{"", "time (decades)", "amount in the state", {}, {}};
  for (int s = 1; s <= file.states; ++s)
    panel.series.push_back({data, -1, "1:" + std::to_string(s + 1), "lines lw 2", "state " + std::to_string(s)});
  panel.series.push_back(
      {data, -1, "1:" + std::to_string(file.states + 2), "lines lw 2 dt 2 lc rgb 'black'", "all states"});
  plan.figures.push_back({stem + "-states", "Semi-Markov landscape model: state totals over time", {panel}});
  return plan;
}

// Species codes of the gap model, from the stand reports beside the tracer.
std::vector<std::string> species_codes(const std::string& tracer_path, std::size_t count) {
  // The result has exactly count names, which plan_tracer relies on when it indexes them by
  // species. The codes come from the last stand report.
  std::vector<std::string> codes;
  const std::string print_path = join_path(directory_of(tracer_path), "m_print_out.txt");
  if (const auto text = read_file(print_path)) {
    try {
      // A report file that cannot be parsed must not stop the tracer plot, since it only supplies
      // legend names; the error is caught and numbered names take over.
      const StandReportFile reports = parse_stand_reports(print_path, *text);
      if (!reports.reports.empty())
        for (const std::string& code : reports.reports.back().species) codes.emplace_back(trim(code));
    } catch (const ResultFileError&) {
      codes.clear();
    }
  }
  // Also covers an absent report file and one from a run with another number of species, whose
  // codes would label the wrong curves.
  if (codes.size() != count) {
    codes.clear();
    for (std::size_t s = 1; s <= count; ++s) codes.push_back("species " + std::to_string(s));
  }
  return codes;
}

PlotPlan plan_tracer(const TracerFile& file) {
  if (file.rows.empty()) nothing_to_draw(file.path, "the file holds no tracer line");
  const std::string stem = stem_of(file.path);
  const std::string data = stem + ".dat";
  // Seven columns come before the species: year, stems, biomass, its deviation, basal area,
  // leaf-area index and height. A row of 12 fields thus has 5 species.
  const std::size_t species = file.rows.empty() ? 0 : file.rows.front().text.size() - 7;
  const std::vector<std::string> codes = species_codes(file.path, species);
  std::ostringstream table;
  table << "# year, stems/ha, biomass Mg/ha, its s.d. among plots, basal area m2/ha, leaf-area index, canopy height "
           "m, basal area of "
        << joined(codes, ", ") << "\n";
  for (const NumberRow& row : file.rows) table << joined(row.text) << "\n";
  PlotPlan plan;
  plan.data_files.emplace_back(data, table.str());
  auto line = [&](int column, std::string title) {
    return Series{data, -1, "1:" + std::to_string(column), "lines lw 2", std::move(title)};
  };
  Figure figure{stem + "-tracers", "Forest gap model: stand over the years", {}};
  // Panels of a single line need no legend.
  figure.panels.push_back({"Stem density", "year", "stems per ha", {}, {line(2, "all species")}, false});
  // Two series from the same table: the mean as a line, and columns 1:3:4 as year, mean and
  // deviation, the order yerrorbars expects.
  figure.panels.push_back({"Woody biomass", "year", "Mg per ha", {},
                           {line(3, "mean"), {data, -1, "1:3:4", "yerrorbars pt 7 ps 0.5", "s.d. among plots"}}});
  Panel basal{"Basal area", "year", "m2 per ha", {}, {line(5, "all species")}};
  // Species basal areas follow the seven fixed columns, so species 0 is in column 8 and species 4
  // in column 12.
  for (std::size_t s = 0; s < species; ++s) basal.series.push_back(line(static_cast<int>(8 + s), codes[s]));
  figure.panels.push_back(std::move(basal));
  figure.panels.push_back({"Leaf-area index", "year", "leaf-area index", {}, {line(6, "stand")}, false});
  figure.panels.push_back({"Average canopy height", "year", "m", {}, {line(7, "stand")}, false});
  plan.figures.push_back(std::move(figure));
  return plan;
}

// Makes one figure per stand report, all reading one shared table in which the block number is the
// report's position.
PlotPlan plan_stand_reports(const StandReportFile& file) {
  if (file.reports.empty()) nothing_to_draw(file.path, "the file holds no stand report");
  if (file.reports.front().species.empty()) nothing_to_draw(file.path, "the stand reports hold no species");
  static const char* classes[10] = {"0-10", "10-20", "20-30", "30-40", "40-50",
                                    "50-60", "60-70", "70-80", "80-90", "90+"};
  const std::string stem = stem_of(file.path);
  const std::string data = stem + ".dat";
  std::ostringstream table;
  table << "# diameter class (cm), then trees per ha of every species; one block per stand report\n";
  PlotPlan plan;
  for (std::size_t r = 0; r < file.reports.size(); ++r) {
    const StandReport& report = file.reports[r];
    table << "# year " << report.year << ":";
    for (const std::string& code : report.species) table << " " << trim(code);
    table << "\n";
    for (std::size_t k = 0; k < 10; ++k) {
      // The class name must stay free of blanks: it is the first field of the row, and xtic(1)
      // prints it under the bar.
      table << classes[k];
      // Turns the report on its side: there a row is a species and a field a class, while a
      // histogram wants a row per class and a column per species.
      for (const NumberRow& row : report.diameter_classes) table << "  " << row.text[k];
      table << "\n";
    }
    table << "\n\n";
    char name[64];
    // The year is padded to four digits so that file names sort in time order: year 50 ends in
    // 0050.
    std::snprintf(name, sizeof name, "%s-diameters-year-%04d", stem.c_str(), report.year);
    Panel panel{"", "diameter at breast height (cm)", "trees per ha",
                {"set style data histograms", "set style histogram rowstacked", "set style fill solid 0.85 border -1",
                 "set boxwidth 0.8", "set yrange [0:*]"},
                {}};
    // Bars of height zero would leave a blank panel, so a report without trees gets a label saying
    // so.
    const bool empty = std::all_of(report.all_classes.value.begin(), report.all_classes.value.end(),
                                   [](double trees) { return trees == 0; });
    if (empty) panel.settings.push_back("set label 'no trees' at graph 0.5, 0.5 center");
    // Species s is column s + 2, after the class name. Only the first series carries the tick
    // labels: "2:xtic(1)", then "3", "4" and so on, stacked on the same bars.
    for (std::size_t s = 0; s < report.species.size(); ++s)
      panel.series.push_back({data, static_cast<int>(r),
                              std::to_string(s + 2) + (s == 0 ? ":xtic(1)" : ""), "histograms",
                              std::string(trim(report.species[s]))});
    plan.figures.push_back(
        {name, "Forest gap model: diameter distribution in year " + std::to_string(report.year), {panel}});
  }
  plan.data_files.emplace_back(data, table.str());
  return plan;
}

enum class Kind { landscape, run_set, tracer, stand_reports };

// Known names decide first. The three exact names must be tested before the general lookup, which
// counts any other known result file as a run set.
Kind kind_of(const std::string& path, const std::string& text) {
  const std::string name = base_name(path);
  if (name == "semi_out.txt") return Kind::landscape;
  if (name == "m_tracer_out.txt") return Kind::tracer;
  if (name == "m_print_out.txt") return Kind::stand_reports;
  if (model_of_result_file(name) != nullptr) return Kind::run_set;
  // A renamed file: tell it by its first line.
  const std::string start = lower(trim(text.substr(0, text.find('\n'))));
  if (start.starts_with("number of states")) return Kind::landscape;
  if (start.starts_with("simulation year")) return Kind::stand_reports;
  if (start.starts_with("number_of_runs")) return Kind::run_set;
  return Kind::tracer;
}

}  // namespace

PlotPlan plan_plots(const std::string& path) {
  const std::string text = read_result_file(path);
  switch (kind_of(path, text)) {
    case Kind::landscape: return plan_landscape(parse_landscape(path, text));
    case Kind::tracer: return plan_tracer(parse_tracer(path, text));
    case Kind::stand_reports: return plan_stand_reports(parse_stand_reports(path, text));
    case Kind::run_set: {
      const RunSetFile file = parse_run_set(path, text);
      // Both run-set layouts share one parser; its statistics flag tells which of the two tables
      // to build.
      return file.statistics ? plan_run_set_statistics(file) : plan_run_set_series(file);
    }
  }
  return {};
}

std::string gnuplot_script(const Figure& figure, ImageFormat format) {
  // Counting at least one panel keeps the grid at one row and one column for a figure without
  // panels.
  const std::size_t panels = std::max<std::size_t>(1, figure.panels.size());
  const std::size_t columns = panels == 1 ? 1 : panels <= 4 ? 2 : 3;
  // Rounds up so that the last panels get a row: 5 panels take 3 columns and (5 + 2) / 3 = 2 rows,
  // an image of 1980 by 840.
  const std::size_t rows = (panels + columns - 1) / columns;
  const int width = static_cast<int>(columns == 1 ? 960 : 660 * columns);
  const int height = static_cast<int>(columns == 1 ? 560 : 400 * rows + 40);
  const std::string image = figure.name + (format == ImageFormat::svg ? ".svg" : ".png");
  std::ostringstream script;
  script << "# " << figure.title << "\n"
         << "# Draws " << image << " from the data beside it: run `gnuplot " << figure.name
         << ".gp` in this folder after editing.\n";
  // noenhanced makes gnuplot print titles such as Fem_adult literally instead of turning the
  // underscore into a subscript.
  if (format == ImageFormat::svg)
    script << "set terminal svg size " << width << "," << height
           << " dynamic noenhanced font 'Helvetica,12' background rgb 'white'\n";
  else
    script << "set terminal pngcairo size " << width << "," << height
           << " noenhanced font 'Helvetica,11' background rgb 'white'\n";
  script << "set output " << gnuplot_quote(image) << "\n"
         << "set grid\nset autoscale xfix\n";
  if (figure.panels.size() > 1)
    script << "set multiplot layout " << rows << "," << columns << " title " << gnuplot_quote(figure.title)
           << " font ',14'\n";
  for (const Panel& panel : figure.panels) {
    script << "\n";
    if (figure.panels.size() == 1)
      script << "set title " << gnuplot_quote(panel.title.empty() ? figure.title : figure.title + ": " + panel.title)
             << "\n";
    else
      script << "set title " << gnuplot_quote(panel.title) << "\n";
    script << "set xlabel " << gnuplot_quote(panel.xlabel) << "\nset ylabel " << gnuplot_quote(panel.ylabel) << "\n";
    // gnuplot settings last until changed, and a figure may mix panels with and without a legend,
    // so each panel states its choice. The extra settings that follow likewise stay in force for
    // later panels.
    script << (panel.legend ? "set key outside right top vertical samplen 2\n" : "unset key\n");
    for (const std::string& setting : panel.settings) script << setting << "\n";
    script << "plot";
    for (std::size_t s = 0; s < panel.series.size(); ++s) {
      const Series& series = panel.series[s];
      // The comma and backslash carry one plot command over several lines, so all series share the
      // panel's axes; a second plot command would start another panel.
      script << (s == 0 ? " " : ", \\\n     ") << gnuplot_quote(series.data);
      if (series.index >= 0) script << " index " << series.index;
      script << " using " << series.columns << " with " << series.style << " title "
             << gnuplot_quote(series.title);
    }
    script << "\n";
  }
  if (figure.panels.size() > 1) script << "\nunset multiplot\n";
  return script.str();
}

}  // namespace tarvo::app
