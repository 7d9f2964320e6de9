// `tarvo plot`: one image per expected figure, each with one series per run
// (or per state, species or statistic) and one legend, axis titles that give
// the quantity and its unit, the data and the gnuplot script beside it, and a
// clear word when gnuplot is missing or a file is not a model's result file.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

bool gnuplot_installed() { return std::system("command -v gnuplot >/dev/null 2>&1") == 0; }

#define REQUIRE_GNUPLOT()                                                                          \
  do {                                                                                             \
    if (!gnuplot_installed()) GTEST_SKIP() << "gnuplot is not installed (Debian package gnuplot-nox)"; \
  } while (0)

// Series of an SVG image as gnuplot draws them: one group per plotted line,
// bar set or error-bar set, named by its number and panel ("gnuplot_plot_2b";
// a legend drawn over the lines repeats the groups under the same names).
std::size_t series_in(const std::string& svg) {
  const std::string start = "<g id=\"gnuplot_plot_";
  std::set<std::string> names;
  for (auto at = svg.find(start); at != std::string::npos; at = svg.find(start, at + start.size()))
    names.insert(svg.substr(at + start.size(), svg.find('"', at + start.size()) - at - start.size()));
  return names.size();
}

std::string fixture(const std::string& name) { return std::string(TARVO_TEST_DATA) + "/app/" + name; }

void copy_fixture(const WorkDir& dir, const std::string& name) { dir.write(name, file_text(fixture(name))); }

// What a figure must show: its image name, how many series its panels draw,
// and how many entries the legend of a figure of several panels has (drawn
// once, in a plot of its own under the figure's title).
struct ExpectedFigure {
  std::string name;
  std::size_t series;  // 0: not counted
  std::size_t legend = 0;
  std::size_t panels = 0;
};

void expect_figures(const WorkDir& dir, const std::vector<ExpectedFigure>& figures, const std::string& image = ".svg") {
  for (const ExpectedFigure& figure : figures) {
    SCOPED_TRACE(figure.name);
    ASSERT_TRUE(dir.exists(figure.name + image));
    EXPECT_TRUE(dir.exists(figure.name + ".gp"));
    if (image == ".svg" && figure.series > 0) {
      EXPECT_EQ(series_in(dir.read(figure.name + ".svg")), figure.series + figure.legend);
    }
  }
}

// Figures of a run-set time series: the column groups of each model, one
// panel per column (numbered from 1 after the time), one series per run in
// each panel, or one for a column every run printed alike (rows: the runs'
// rows); the key names the runs where some panel tells them apart.
bool runs_agree_in(const std::vector<std::vector<std::vector<std::string>>>& runs, std::size_t c);

std::vector<ExpectedFigure> run_set_figures(const std::string& stem, const std::string& model, std::size_t columns,
                                            const std::vector<std::vector<std::vector<std::string>>>& rows) {
  auto range = [](std::size_t from, std::size_t to) {
    std::vector<std::size_t> c;
    for (std::size_t i = from; i <= to; ++i) c.push_back(i);
    return c;
  };
  std::vector<std::pair<std::string, std::vector<std::size_t>>> groups;  // figure, its columns
  if (model == "forsucc") groups = {{"basal-area", range(1, columns / 2)}, {"stems", range(columns / 2 + 1, columns)}};
  if (model == "river")
    groups = {{"nutrients", {1, 2}}, {"plankton-fish", {3, 4, 5}}, {"carbon", {6, 7, 8}}, {"forcing", {9, 10, 11}}};
  if (model == "cerio") groups = {{"population", {1, 2, 3, 4, 7}}, {"algae", {5, 6}}, {"environment", {8, 9, 10}}};
  const std::size_t runs = rows.size();
  std::vector<ExpectedFigure> figures;
  for (const auto& [group, panels] : groups) {
    std::size_t series = 0;
    bool keyed = false;
    for (std::size_t c : panels) {
      const bool agree = runs > 1 && runs_agree_in(rows, c);
      series += agree ? 1 : runs;
      keyed = keyed || !agree;
    }
    figures.push_back({stem + "-" + group, series, keyed ? runs : 0, panels.size()});
  }
  return figures;
}

// The rows of every run of a run-set file, each row's numbers as written.
std::vector<std::vector<std::vector<std::string>>> run_rows(const std::string& text) {
  std::vector<std::vector<std::vector<std::string>>> runs;
  for (const std::string& line : lines_of(text)) {
    if (line.find("un number=") != std::string::npos) {
      runs.emplace_back();
      continue;
    }
    if (!runs.empty() && !words_of(line).empty()) runs.back().push_back(words_of(line));
  }
  return runs;
}

// Whether every run printed the same numbers in column c (1 after the time).
bool runs_agree_in(const std::vector<std::vector<std::vector<std::string>>>& runs, std::size_t c) {
  for (const auto& run : runs) {
    if (run.size() != runs.front().size()) return false;
    for (std::size_t r = 0; r < run.size(); ++r)
      if (run[r].size() <= c || runs.front()[r].size() <= c || run[r][c] != runs.front()[r][c]) return false;
  }
  return true;
}

// The column titles of a run-set file: the line after its y-axis title.
std::size_t run_set_columns(const std::string& text) {
  const auto lines = lines_of(text);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].find("Y_axis_title") != std::string::npos) return words_of(lines[i + 1]).size() - 1;
  return 0;
}

std::size_t run_headers(const std::string& text) { return count_of(text, "un number="); }

TEST(PlotFixtures, RunSetSeriesOverlayEveryRunLabelledWithItsValue) {
  REQUIRE_GNUPLOT();
  WorkDir dir;
  copy_fixture(dir, "river_out.txt");
  copy_fixture(dir, "forsucc_out.txt");
  const AppResult result = run_tarvo({"plot", "river_out.txt", "forsucc_out.txt"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  // river_out.txt: two runs of eleven columns; forsucc_out.txt: one run of two
  // species in shares, their basal-area total, stem shares and stem total.
  expect_figures(dir, run_set_figures("river_out", "river", 11, run_rows(dir.read("river_out.txt"))));
  expect_figures(dir, run_set_figures("forsucc_out", "forsucc", 6, run_rows(dir.read("forsucc_out.txt"))));
  // One legend for the figure, headed by the varied parameter, names each run
  // by its value (1.00e+004); the axes name the quantity and its unit.
  const std::string nutrients = dir.read("river_out-nutrients.svg");
  EXPECT_EQ(count_of(nutrients, "<text>10000</text>"), 1u);
  EXPECT_EQ(count_of(nutrients, "<text>20000</text>"), 1u);
  EXPECT_EQ(count_of(nutrients, "<text>p_load</text>"), 1u);
  EXPECT_NE(nutrients.find("dissolved nitrogen (mg/l)"), std::string::npos);
  EXPECT_EQ(nutrients.find("Nitrog(mg/l)"), std::string::npos);
  EXPECT_NE(nutrients.find("fixture reach"), std::string::npos);
  const std::string stems = dir.read("forsucc_out-stems.svg");
  EXPECT_NE(stems.find("<text>45</text>"), std::string::npos);
  EXPECT_NE(stems.find("<text>dbh_max</text>"), std::string::npos);
  // Without an input file beside it the species are numbered; the shares take
  // the unit word the file prints.
  EXPECT_NE(stems.find("share of species 1 in the stand's stems (%)"), std::string::npos) << stems;
  // The data beside the images: every run a block, numbers as written.
  const auto data = lines_of(dir.read("forsucc_out.dat"));
  EXPECT_NE(std::find(data.begin(), data.end(), "10.00  0.5500  0.4500  6.50e+000  0.5800  0.4200  9.00e+002"),
            data.end());
  // Every image is named on standard output.
  EXPECT_NE(result.out.find("river_out-forcing.svg\n"), std::string::npos);
}

TEST(PlotFixtures, RunStatisticsAgainstTheSensitivityValue) {
  REQUIRE_GNUPLOT();
  WorkDir dir;
  copy_fixture(dir, "cerio_dex.txt");
  const AppResult result = run_tarvo({"plot", "cerio_dex.txt"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  // Maximum, minimum, average and end in every panel.
  expect_figures(dir,
                 {{"cerio_dex-population", 5 * 4, 4}, {"cerio_dex-algae", 2 * 4, 4}, {"cerio_dex-environment", 3 * 4, 4}});
  // One row per run: its value, then max, min, avg, rms and end of each column.
  const auto data = lines_of(dir.read("cerio_dex.dat"));
  ASSERT_FALSE(data.empty());
  const auto second_run = words_of(data.back());
  ASSERT_EQ(second_run.size(), 1u + 10 * 5);
  EXPECT_EQ(second_run[0], "2.0000e-002");
  // Eggs of run 2: max 10, min 8, avg 6, rms 4, end 2 (the fixture's values).
  EXPECT_EQ(std::vector<std::string>(second_run.begin() + 1, second_run.begin() + 6),
            (std::vector<std::string>{"1.000e+001", "8.000e+000", "6.000e+000", "4.000e+000", "2.000e+000"}));
}

TEST(PlotFixtures, LandscapeStatesWhoseNumbersTouch) {
  REQUIRE_GNUPLOT();
  WorkDir dir;
  copy_fixture(dir, "semi_out.txt");
  const AppResult result = run_tarvo({"plot", "semi_out.txt"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  // Two states and their sum.
  expect_figures(dir, {{"semi_out-states", 3}});
  // " 1.00099.37520.625120.000" holds 1.000, 99.375, 20.625 and 120.000.
  const auto data = lines_of(dir.read("semi_out.dat"));
  ASSERT_EQ(data.size(), 4u);
  EXPECT_EQ(words_of(data[1]), (std::vector<std::string>{"0.000", "112.500", "7.500", "120.000"}));
  EXPECT_EQ(words_of(data[2]), (std::vector<std::string>{"1.000", "99.375", "20.625", "120.000"}));
}

TEST(PlotFixtures, GapModelTracersAndEveryDiameterDistribution) {
  REQUIRE_GNUPLOT();
  WorkDir dir;
  copy_fixture(dir, "m_tracer_out.txt");
  copy_fixture(dir, "m_print_out.txt");
  const AppResult result = run_tarvo({"plot", "m_tracer_out.txt", "m_print_out.txt"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  // Tracers: density, biomass with its s.d., basal area in all and of the two
  // species, leaf-area index, canopy height. Reports of years 0 and 20: the
  // two species stacked.
  // Year 0 holds no tree: it draws no figure.
  expect_figures(dir, {{"m_tracer_out-tracers", 1 + 2 + 3 + 1 + 1, 3}, {"m_print_out-diameters-year-0020", 2}});
  EXPECT_FALSE(dir.exists("m_print_out-diameters-year-0000.svg"));
  // Without a species file beside them, species go by the codes of the stand reports.
  const std::string tracers = dir.read("m_tracer_out-tracers.svg");
  EXPECT_NE(tracers.find("<text>ACSA</text>"), std::string::npos);
  EXPECT_NE(tracers.find("<text>FA</text>"), std::string::npos);
  // Year 20, class 10-20 cm: 250 of ACSA and 100 of FA per ha.
  const auto data = lines_of(dir.read("m_print_out.dat"));
  EXPECT_NE(std::find(data.begin(), data.end(), "10-20  250.00  100.00"), data.end());
}

TEST(PlotFixtures, ADirectoryStandsForTheResultFilesInIt) {
  REQUIRE_GNUPLOT();
  WorkDir dir;
  ASSERT_EQ(::mkdir(dir.file("results").c_str(), 0777), 0);
  dir.write("results/semi_out.txt", file_text(fixture("semi_out.txt")));
  dir.write("results/m_tracer_out.txt", file_text(fixture("m_tracer_out.txt")));
  dir.write("results/notes.txt", "not a result file\n");
  const AppResult result = run_tarvo({"plot", "results"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(dir.exists("results/semi_out-states.svg"));
  EXPECT_TRUE(dir.exists("results/m_tracer_out-tracers.svg"));
  EXPECT_EQ(lines_of(result.out).size(), 2u) << result.out;

  ASSERT_EQ(::mkdir(dir.file("empty").c_str(), 0777), 0);
  const AppResult empty = run_tarvo({"plot", "empty"}, dir.path());
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("empty holds no result file of a model"), std::string::npos) << empty.err;
}

TEST(PlotFixtures, PngIntoAnotherDirectory) {
  REQUIRE_GNUPLOT();
  WorkDir dir;
  copy_fixture(dir, "semi_out.txt");
  const AppResult result = run_tarvo({"plot", "semi_out.txt", "--png", "-o", "pictures"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string png = dir.read("pictures/semi_out-states.png");
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_TRUE(dir.exists("pictures/semi_out-states.gp"));
  EXPECT_TRUE(dir.exists("pictures/semi_out.dat"));
  EXPECT_FALSE(dir.exists("semi_out-states.png"));
  EXPECT_FALSE(dir.exists("semi_out.dat"));
}

TEST(PlotFixtures, ImagesGoBesideTheirFileByDefault) {
  REQUIRE_GNUPLOT();
  WorkDir dir;
  ASSERT_EQ(::mkdir(dir.file("results").c_str(), 0777), 0);
  dir.write("results/semi_out.txt", file_text(fixture("semi_out.txt")));
  const AppResult result = run_tarvo({"plot", "results/semi_out.txt"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(dir.exists("results/semi_out-states.svg"));
  EXPECT_FALSE(dir.exists("semi_out-states.svg"));
  // The script redraws the image by itself, from its own folder.
  ::unlink(dir.file("results/semi_out-states.svg").c_str());
  const AppResult again = run_program("/bin/sh", {"-c", "gnuplot semi_out-states.gp"}, dir.file("results"));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(dir.exists("results/semi_out-states.svg"));
}

TEST(PlotFixtures, WithoutGnuplotTheScriptsAreWrittenAndTheInstallIsExplained) {
  WorkDir dir;
  copy_fixture(dir, "semi_out.txt");
  const AppResult result = run_tarvo({"plot", "semi_out.txt"}, dir.path(), {"PATH=/nonexistent"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("gnuplot is not installed"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("apt-get install gnuplot-nox"), std::string::npos);
  EXPECT_NE(result.err.find("semi_out-states.gp"), std::string::npos);
  EXPECT_TRUE(dir.exists("semi_out-states.gp"));
  EXPECT_TRUE(dir.exists("semi_out.dat"));
  EXPECT_FALSE(dir.exists("semi_out-states.svg"));
}

TEST(PlotFixtures, FilesThatCannotBeReadAreReportedWithTheirLine) {
  struct Case {
    const char* name;
    const char* text;  // null: no such file
    const char* message;
  };
  const Case cases[] = {
      {"river_out.txt", nullptr, "river_out.txt: cannot be read"},
      {"river_out.txt", "hello\n", "river_out.txt:1: not a line of a run-set header"},
      // A row with a value missing.
      {"river_out.txt",
       " Number_of_runs: 1\n Title: t\n Y_axis_title_(default):  c\n Time(d) A B\n Simulation run number=1:   x=1.00e+000\n"
       "   0.00  1.00e+000\n",
       "river_out.txt:6: expected the time and 2 values, found 2 numbers"},
      {"semi_out.txt",
       "Number of states  1\nDelta t   0.100\nSimulation time (decades)   1.000\nInitial condition  \n 1.000\n"
       "Transition probabilities  \n 0.000\nTime then states from 1 to 1 and total\n 0.000 1.0 1.000\n",
       "semi_out.txt:9: not a line of numbers with three decimals"},
      {"m_tracer_out.txt", "  0     0.00\n", "m_tracer_out.txt:1: not a tracer line"},
      // Files a model may leave without anything to draw: a run set whose
      // run count is below 1, a run that wrote no row.
      {"forsucc_dex.txt",
       " Number_of_runs: 0\n Number_of Variables (States+1): 2\n Number of data: 1\n Title: Forest Succession\n"
       " Sub_title: none\n Y_axis_title (numbers): BA__m2/ha%\n Index BATotalm2/ha NumTotaln/ha\n",
       "forsucc_dex.txt: nothing to draw: the file holds no run"},
      {"semi_out.txt",
       "Number of states  1\nDelta t   0.100\nSimulation time (decades)   1.000\nInitial condition  \n 1.000\n"
       "Transition probabilities  \n 0.000\nTime then states from 1 to 1 and total\n",
       "semi_out.txt: nothing to draw: the file holds no row"},
      {"m_print_out.txt", "", "m_print_out.txt: nothing to draw: the file holds no stand report"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    WorkDir dir;
    if (c.text != nullptr) dir.write(c.name, c.text);
    const AppResult result = run_tarvo({"plot", c.name}, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

class PlotEveryModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(PlotEveryModel, OneImagePerFigureWithASeriesPerRun) {
  const ModelCase& model = GetParam();
  if (!model_built(model)) GTEST_SKIP() << model.name << " is not in this build";
  if (!example_present(model)) GTEST_SKIP() << "no example of " << model.name << " yet";
  REQUIRE_GNUPLOT();
  WorkDir dir;
  const AppResult run = run_tarvo({"run", model.name}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const AppResult plot = run_tarvo([&] {
    std::vector<std::string> args = {"plot"};
    args.insert(args.end(), model.results.begin(), model.results.end());
    return args;
  }(), dir.path());
  ASSERT_EQ(plot.status, 0) << plot.err;

  const std::string name = model.name;
  if (name == "semi") {
    const int states = std::stoi(words_of(lines_of(dir.read("semi_out.txt")).front()).back());
    expect_figures(dir, {{"semi_out-states", static_cast<std::size_t>(states) + 1}});
  } else if (name == "morva") {
    const std::string print = dir.read("m_print_out.txt");
    // Species: the lines between the distribution header and "All" of the first report.
    const auto lines = lines_of(print);
    std::size_t species = 0;
    const auto header = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& line) { return line.rfind("Species Dbh", 0) == 0; });
    ASSERT_NE(header, lines.end());
    for (auto line = header + 1; line != lines.end() && line->rfind("All ", 0) != 0; ++line) ++species;
    ASSERT_GT(species, 0u);
    // Species that never grow are left out: the counts are not checked.
    std::vector<ExpectedFigure> figures = {{"m_tracer_out-tracers", 0}};
    std::string year;
    for (const std::string& line : lines) {
      if (line.rfind("Simulation year:", 0) == 0) year = words_of(line)[2];
      // A report's "All" line of the distribution: a figure only where it counts trees.
      if (line.rfind("All ", 0) != 0 || year.empty()) continue;
      const auto counts = words_of(line);
      const bool trees = std::any_of(counts.begin() + 1, counts.end(), [](const std::string& n) { return std::stod(n) > 0; });
      char figure[64];
      std::snprintf(figure, sizeof figure, "m_print_out-diameters-year-%04d", std::stoi(year));
      if (trees) figures.push_back({figure, 0});
      else EXPECT_FALSE(dir.exists(std::string(figure) + ".svg")) << figure;
      year.clear();
    }
    ASSERT_GT(figures.size(), 1u);
    expect_figures(dir, figures);
  } else {
    const std::string out = dir.read(model.results[0]);
    const std::size_t runs = run_headers(out);
    ASSERT_GT(runs, 0u);
    const std::string out_stem = model.results[0].substr(0, model.results[0].size() - 4);
    const std::string dex_stem = model.results[1].substr(0, model.results[1].size() - 4);
    const auto rows = run_rows(out);
    const auto figures = run_set_figures(out_stem, name, run_set_columns(out), rows);
    ASSERT_FALSE(figures.empty());
    expect_figures(dir, figures);
    // The statistics figures have the same panels, four series in each.
    for (const ExpectedFigure& figure : figures) {
      const std::string dex_figure = dex_stem + figure.name.substr(out_stem.size());
      SCOPED_TRACE(dex_figure);
      ASSERT_TRUE(dir.exists(dex_figure + ".svg"));
      EXPECT_EQ(series_in(dir.read(dex_figure + ".svg")), figure.panels * 4 + 4);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, PlotEveryModel, ::testing::ValuesIn(model_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
