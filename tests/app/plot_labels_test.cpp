// What the figures of `tarvo plot` say, read from the gnuplot scripts it
// writes (no gnuplot needed): axis titles that give the quantity and its unit
// as the registry of result columns names them, never a file's raw column
// title; one legend per figure, headed by the varied parameter and its unit;
// species by the names the input gives them; value axes from zero or
// logarithmic as the values call for; and what happens to columns that hold
// nothing drawable and to files that are no model's result.
#include <dirent.h>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

// Runs a model's bundled example in dir and writes the scripts of its result
// files without drawing them (no gnuplot on PATH), with extra plot options.
void scripts_of_example(const WorkDir& dir, const ModelCase& model, const std::vector<std::string>& options = {}) {
  const AppResult run = run_tarvo({"run", model.name}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> args = {"plot"};
  args.insert(args.end(), model.results.begin(), model.results.end());
  args.insert(args.end(), options.begin(), options.end());
  const AppResult plot = run_tarvo(args, dir.path(), {"PATH=/nonexistent"});
  ASSERT_NE(plot.err.find("gnuplot is not installed"), std::string::npos) << plot.err;
}

std::vector<std::string> scripts_in(const WorkDir& dir) {
  std::vector<std::string> names;
  if (DIR* folder = ::opendir(dir.path().c_str())) {
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name.size() > 3 && name.ends_with(".gp")) names.push_back(name);
    }
    ::closedir(folder);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The quoted text of a script line such as "set ylabel 'x (mg/l)'".
std::string quoted(const std::string& line) {
  const auto open = line.find('\'');
  const auto close = line.rfind('\'');
  return open == std::string::npos || close <= open ? "" : line.substr(open + 1, close - open - 1);
}

std::vector<std::string> labels_of(const std::string& script, const std::string& command) {
  std::vector<std::string> labels;
  for (const std::string& line : lines_of(script))
    if (line.rfind(command + " '", 0) == 0) labels.push_back(quoted(line));
  return labels;
}

// The column titles a run-set result file prints: the line after its y-axis
// title, and the y-axis title itself.
std::vector<std::string> raw_titles(const std::string& text) {
  const auto lines = lines_of(text);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].find("Y_axis_title") != std::string::npos) {
      std::vector<std::string> titles = words_of(lines[i + 1]);
      titles.push_back(words_of(lines[i]).back());
      return titles;
    }
  return {};
}

TEST(PlotLabels, EveryExampleNamesItsQuantitiesWithTheirUnits) {
  struct Case {
    const char* model;
    const char* script;
    std::vector<std::string> lines;  // lines the script holds
  };
  const Case cases[] = {
      {"semi",
       "semi_out-states.gp",
       {"set xlabel 'time (decade)'", "set ylabel 'amount in the state (km²)'", "title 'state 1'",
        "title 'sum of the amounts of all states'"}},
      {"forsucc",
       "forsucc_out-basal-area.gp",
       {"set xlabel 'time (yr)'", "set ylabel 'basal area of birch (m²/ha)'", "set ylabel 'basal area of beech (m²/ha)'",
        "using 1:($2*0.0001)",
        "set ylabel 'basal area of the stand (m²/ha)'", "title 'temperature of the site (°C)'",
        // The model prints cm²/ha; the figure says it draws m²/ha.
        "in m²/ha (the model prints cm²/ha)"}},
      {"forsucc",
       "forsucc_dex-stems.gp",
       {"set xlabel 'temperature of the site (°C)'", "set ylabel 'stems of oak (n/ha)'", "title 'largest value in the run'"}},
      {"river",
       "river_out-nutrients.gp",
       {"set xlabel 'time (d)'", "set ylabel 'dissolved nitrogen (mg/l)'", "set ylabel 'dissolved phosphorus (mg/l)'",
        "title 'external phosphorus load (g/d)'", "Sampled: the model prints a row every 4 steps of 0.25 d"}},
      {"river", "river_dex-forcing.gp", {"set xlabel 'external phosphorus load (g/d)'", "set ylabel 'discharge (m³/s)'"}},
      // The forcing does not depend on the varied load: every run draws one
      // line, and the figure says so instead of keying identical runs.
      {"river", "river_out-forcing.gp", {"All 3 runs of the set print the same values here"}},
      // Birch dies out alike at every site temperature: its panel says so.
      {"forsucc", "forsucc_out-stems.gp", {"set title '(a) every run alike'"}},
      {"cerio",
       "cerio_out-population.gp",
       {"set xlabel 'time (days)'", "set ylabel 'adult females (1/l)'", "set ylabel 'neonate and adult males (1/l)'",
        "title 'loss rate of carried sexual eggs and of resting eggs (1/d)'"}},
      {"cerio", "cerio_out-algae.gp", {"set ylabel 'biomass of alga 1 (µg C/l)'"}},
      // Temperature, photoperiod and light each on an axis of its own.
      {"cerio",
       "cerio_out-environment.gp",
       {"set ylabel 'water temperature (°C)'", "set ylabel 'photoperiod (h)'", "set ylabel 'light (W/m²)'"}},
      {"morva",
       "m_tracer_out-tracers.gp",
       {"set xlabel 'year'", "set ylabel 'stem density (1/ha)'", "set ylabel 'woody biomass (Mg/ha)'",
        "set ylabel 'leaf-area index (m²/m²)'", "title 'sugar maple'", "lc rgb '#0072b2' title 'sugar maple'"}},
      {"morva",
       "m_print_out-diameters-year-0400.gp",
       {"set xlabel 'diameter at breast height, 10-cm classes (cm)'",
        "set ylabel 'trees of the species in the 10-cm diameter class (1/ha)'", "title 'eastern hemlock'",
        // The colour of a species is the same as in the tracers.
        "lc rgb '#0072b2' title 'sugar maple'"}},
  };
  for (const ModelCase& model : model_cases()) {
    SCOPED_TRACE(model.name);
    if (!model_built(model) || !example_present(model)) continue;
    WorkDir dir;
    scripts_of_example(dir, model);
    const std::vector<std::string> scripts = scripts_in(dir);
    ASSERT_FALSE(scripts.empty());
    for (const Case& c : cases) {
      if (c.model != std::string(model.name)) continue;
      SCOPED_TRACE(c.script);
      const auto lines = lines_of(dir.read(c.script));
      for (const std::string& expected : c.lines)
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(expected) != std::string::npos; }))
            << expected;
    }
    // Every value axis of every figure names a unit, and no axis or legend
    // repeats a title as the result file prints it ("Fem_adult", "Nitrog(mg/l)").
    std::vector<std::string> raw;
    for (const std::string& result : model.results)
      for (const std::string& title : raw_titles(dir.read(result))) raw.push_back(title);
    for (const std::string& script : scripts) {
      SCOPED_TRACE(script);
      const std::string text = dir.read(script);
      for (const std::string& ylabel : labels_of(text, "set ylabel")) {
        EXPECT_TRUE(ylabel.ends_with(")")) << ylabel;
      }
      std::vector<std::string> shown = labels_of(text, "set ylabel");
      for (const std::string& xlabel : labels_of(text, "set xlabel")) shown.push_back(xlabel);
      // Legend entries and headings (the figure's own title, which quotes the
      // subtitle as the user wrote it, aside).
      for (const std::string& line : lines_of(text))
        if (const auto at = line.find(" title '"); at != std::string::npos && line.rfind("set multiplot", 0) != 0)
          shown.push_back(quoted(line.substr(at)));
      for (const std::string& label : shown)
        for (const std::string& title : raw) EXPECT_EQ(label.find(title), std::string::npos) << label << " holds " << title;
      // One legend: a figure of several panels sets its key once.
      if (text.find("set multiplot") != std::string::npos) {
        EXPECT_LE(count_of(text, "\nset key "), 1u);
        EXPECT_EQ(count_of(text, "\nset key "), count_of(text, "# The legend of every panel"));
      }
    }
  }
}

TEST(PlotLabels, SpeciesTakeTheirNamesFromTheInputLabelsWhereTheLabelsGiveThem) {
  const ModelCase& forsucc = model_cases()[1];
  if (!model_built(forsucc) || !example_present(forsucc)) GTEST_SKIP() << "no forest succession model";
  WorkDir dir;
  scripts_of_example(dir, forsucc);
  EXPECT_NE(dir.read("forsucc_out-stems.gp").find("set ylabel 'stems of beech (n/ha)'"), std::string::npos);

  // Labels that differ only by a number name no species: the species are numbered.
  std::string input = dir.read("forsucc_inp.txt");
  for (const auto& [name, number] : {std::pair{"birch", "1"}, std::pair{"oak", "2"}, std::pair{"beech", "3"}})
    for (auto at = input.find(name); at != std::string::npos; at = input.find(name, at)) input.replace(at, std::string(name).size(), number);
  dir.write("forsucc_inp.txt", input);
  scripts_of_example(dir, forsucc);
  const std::string stems = dir.read("forsucc_out-stems.gp");
  EXPECT_NE(stems.find("set ylabel 'stems of species 2 (n/ha)'"), std::string::npos) << stems;
}

TEST(PlotLabels, ValueAxesStartAtZeroOrGoLogarithmicAsTheValuesCallFor) {
  const ModelCase& cerio = model_cases()[3];
  if (!model_built(cerio) || !example_present(cerio)) GTEST_SKIP() << "no cladoceran model";
  struct Case {
    std::vector<std::string> options;
    bool population_log, environment_log;
  };
  // By default the population, which grows over four orders of magnitude
  // but is zero before it hatches, is drawn on linear axes (a logarithmic one
  // would drop its zeros), as are the temperature, photoperiod and light;
  // --log forces logarithmic axes.
  const Case cases[] = {{{}, false, false}, {{"--log"}, true, true}, {{"--linear"}, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "automatic" : c.options.front());
    WorkDir dir;
    scripts_of_example(dir, cerio, c.options);
    const std::string population = dir.read("cerio_out-population.gp");
    const std::string environment = dir.read("cerio_out-environment.gp");
    EXPECT_EQ(count_of(population, "\nset logscale y"), c.population_log ? 5u : 0u);
    EXPECT_EQ(count_of(environment, "\nset logscale y"), c.environment_log ? 3u : 0u);
    if (!c.environment_log) {
      EXPECT_EQ(count_of(environment, "\nset yrange [0:*]"), 3u);
    }
  }
}

// A river result file of one run of two rows, every row holding the eleven
// values given.
std::string river_fixture(const std::vector<std::string>& values) {
  std::string text =
      " Number_of_runs: 1\n Number_of_states: 11\n Number_of_data: 2\n Title: Aquatic Nutrient/Production\n"
      " Sub_Title: odd columns\n Y_axis_title_(default):  concentration\n"
      " Time(d) Nitrog(mg/l) Phosph(mg/l) Chlo(ug/l) Zoop(ind/l) Fish(g/m3) Phyto_C(mg/l) Zoop_C(mg/l)"
      " Fish_C(mg/l) Temp(C) Rad(W/m2) Flow(m3/s)\n Simulation run number=1:   p_load=1.00e+004\n";
  for (const char* time : {"0.00", "1.00"}) {
    text += std::string("   ") + time;
    for (const std::string& value : values) text += "  " + value;
    text += "\n";
  }
  return text;
}

TEST(PlotLabels, ColumnsOfNothingButNaNAreNamedInAWarningAndLeftOut) {
  WorkDir dir;
  // Nitrogen NaN in every row, a temperature below zero.
  dir.write("river_out.txt", river_fixture({"nan", "2.00e+000", "3.00e+000", "4.00e+000", "5.00e+000", "6.00e+000",
                                            "7.00e+000", "8.00e+000", "-2.00e+000", "1.00e+001", "1.10e+001"}));
  const AppResult result = run_tarvo({"plot", "river_out.txt"}, dir.path(), {"PATH=/nonexistent"});
  EXPECT_NE(result.err.find("warning: river_out.txt: Nitrog(mg/l) (dissolved nitrogen) is NaN or infinite throughout; "
                            "it is not drawn"),
            std::string::npos)
      << result.err;
  // The nutrients figure keeps its phosphorus panel alone.
  const std::string nutrients = dir.read("river_out-nutrients.gp");
  EXPECT_EQ(nutrients.find("dissolved nitrogen"), std::string::npos);
  EXPECT_NE(nutrients.find("set ylabel 'dissolved phosphorus (mg/l)'"), std::string::npos);
  EXPECT_EQ(nutrients.find("set multiplot"), std::string::npos);
  // A temperature below zero keeps an axis that goes below zero; the flow does not.
  const std::string forcing = dir.read("river_out-forcing.gp");
  const auto temperature = forcing.find("set ylabel 'water temperature (C)'");
  const auto flow = forcing.find("set ylabel 'discharge (m3/s)'");
  ASSERT_NE(temperature, std::string::npos);
  ASSERT_NE(flow, std::string::npos);
  EXPECT_NE(forcing.find("set yrange [*:*]", temperature), std::string::npos);
  EXPECT_LT(forcing.find("set yrange [*:*]", temperature), forcing.find("set ylabel", temperature + 1));
  EXPECT_NE(forcing.find("set yrange [0:*]", flow), std::string::npos);

  // A file with nothing drawable in any column draws nothing and says so.
  WorkDir empty;
  std::vector<std::string> undrawable(11, "nan");
  undrawable[3] = "inf";
  undrawable[9] = "-inf";
  const std::string all_nan = river_fixture(undrawable);
  empty.write("river_out.txt", all_nan);
  const AppResult nothing = run_tarvo({"plot", "river_out.txt"}, empty.path(), {"PATH=/nonexistent"});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_NE(nothing.err.find("river_out.txt: nothing to draw: every column is NaN or infinite"), std::string::npos)
      << nothing.err;
}

TEST(PlotLabels, LinesStayClearOfBordersAndBars) {
  const ModelCase& semi = model_cases()[0];
  const ModelCase& morva = model_cases()[4];
  if (model_built(semi) && example_present(semi)) {
    WorkDir dir;
    scripts_of_example(dir, semi);
    // The sum of the states is the largest line: the axis leaves room above it.
    const std::string states = dir.read("semi_out-states.gp");
    EXPECT_NE(states.find("set yrange [0:*]"), std::string::npos);
    EXPECT_NE(states.find("set offsets 0, 0, graph 0.06, 0"), std::string::npos);
  }
  if (model_built(morva) && example_present(morva)) {
    WorkDir dir;
    scripts_of_example(dir, morva);
    // The bars of the standard deviation are drawn first, the mean over them.
    const std::string tracers = dir.read("m_tracer_out-tracers.gp");
    const auto bars = tracers.find("using 1:3:4 with yerrorbars");
    const auto mean = tracers.find("using 1:3 with lines");
    ASSERT_NE(bars, std::string::npos);
    ASSERT_NE(mean, std::string::npos);
    EXPECT_LT(bars, mean);
    // Every year's diameter distribution on one scale, that of the fullest class.
    auto scale_of = [&](const char* script) {
      const std::string text = dir.read(script);
      const auto at = text.rfind("set yrange [0:");
      return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_NE(scale_of("m_print_out-diameters-year-0050.gp"), "set yrange [0:*]");
    EXPECT_EQ(scale_of("m_print_out-diameters-year-0050.gp"), scale_of("m_print_out-diameters-year-0400.gp"));
    // Year 0 has no trees yet: no empty figure of it.
    EXPECT_FALSE(dir.exists("m_print_out-diameters-year-0000.gp"));
  }
}

TEST(PlotLabels, FilesOfNoModelAreNamedForWhatTheyAre) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"cerio_inp.txt", "Sensitivity_par           Egg_mort\n",
       "cerio_inp.txt: an input file of the cerio model, not a result file; a run of it writes cerio_out.txt and "
       "cerio_dex.txt"},
      {"m_site_inp.txt", "A site\n", "m_site_inp.txt: an input file of the morva model, not a result file"},
      {"notes.txt", "what I tried today\n", "notes.txt: not a result file of a tarvo model (those are semi_out.txt, "},
      // A renamed result file is still told by what it holds.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    dir.write(c.name, c.text);
    const AppResult result = run_tarvo({"plot", c.name}, dir.path(), {"PATH=/nonexistent"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("not a tracer line"), std::string::npos) << result.err;
  }
  WorkDir renamed;
  renamed.write("year-400.txt", file_text(std::string(TARVO_TEST_DATA) + "/app/m_tracer_out.txt"));
  const AppResult tracer = run_tarvo({"plot", "year-400.txt"}, renamed.path(), {"PATH=/nonexistent"});
  EXPECT_TRUE(renamed.exists("year-400-tracers.gp")) << tracer.err;
}

TEST(PlotLabels, HintsQuoteAFolderWithBlanks) {
  const ModelCase& semi = model_cases()[0];
  if (!model_built(semi) || !example_present(semi)) GTEST_SKIP() << "no semi-Markov model";
  WorkDir dir;
  const AppResult run = run_tarvo({"run", "semi", "my runs"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Draw them with: tarvo plot 'my runs'\n"), std::string::npos) << run.out;
  const AppResult example = run_tarvo({"example", "semi", "it's here"}, dir.path());
  ASSERT_EQ(example.status, 0) << example.err;
  EXPECT_NE(example.out.find("tarvo run semi 'it'\\''s here'"), std::string::npos) << example.out;
  const AppResult plain = run_tarvo({"run", "semi", "plain-dir_1"}, dir.path());
  EXPECT_NE(plain.out.find("Draw them with: tarvo plot plain-dir_1\n"), std::string::npos) << plain.out;
}

}  // namespace
}  // namespace tarvo::test
