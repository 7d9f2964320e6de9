// Figures of an experiment folder, planned from its store.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "app/figures/names.h"
#include "app/figures/plot.h"
#include "app/host/catalogue.h"
#include "app/host/results.h"
#include "app/host/text.h"
#include "app/report/store_reader.h"

namespace tarvo::app {

namespace {

using report::ExperimentData;

// Seven significant digits, so 1234567.89 is written as 1234568. NaN and both infinities come out
// as the one word NaN, which gnuplot takes as an undefined point; the row keeps its number of
// columns, on which the `using` specifications below rely.
std::string number(double value) {
  if (!std::isfinite(value)) return "NaN";
  char text[40];
  std::snprintf(text, sizeof text, "%.7g", value);
  return text;
}

// "nitrogen_max[2]" as a part of a file name: "nitrogen_max-2".
std::string slug(std::string_view text) {
  // A dash is added only after a kept character, so a run of other characters gives one dash and
  // none can lead; the loop at the end takes off a trailing one. "a.(b)" becomes "a-b", and a text
  // without a plain character gives an empty string.
  std::string out;
  for (char c : text) {
    // The cast is needed because isalnum is undefined for a negative char, which the bytes of
    // UTF-8 text can be.
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    if (plain) out += c;
    else if (!out.empty() && out.back() != '-') out += '-';
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

// Index 0 gives "(a) " and 25 gives "(z) "; 26 starts again at "(a) ".
std::string letter(std::size_t i) { return "(" + std::string(1, static_cast<char>('a' + i % 26)) + ") "; }

// Call this once, after the last panel is in: it decides by the panel count, leaves a lone panel
// unlettered, and would put a second letter before the first if called again.
void letter_panels(Figure& figure) {
  if (figure.panels.size() < 2) return;
  for (std::size_t p = 0; p < figure.panels.size(); ++p) figure.panels[p].title = letter(p) + figure.panels[p].title;
}

// Falls back to the model's name as stored when the catalogue does not know it, so a figure still
// gets a title.
std::string model_title(const ExperimentData& data) {
  const ModelInfo* model = find_model(data.model);
  return model == nullptr ? data.model : std::string(model->title);
}

// ---- a sweep: the ensemble of every output ----

void ensemble_figures(const ExperimentData& data, PlotPlan& plan) {
  const ModelInfo* model = find_model(data.model);
  // Member names are looked up in the experiment's "base" folder; with an unknown model the set
  // stays empty.
  const MemberNames members = model == nullptr ? MemberNames{} : member_names_in(*model, join_path(data.dir, "base"));
  // One figure per result file and run-set run, a panel per output.
  std::map<std::pair<std::string, int>, std::vector<const report::Band*>> by_file;
  // The map holds pointers into data.bands, so that vector must not change while the figures are
  // built. Groups come out by file, then by run; within a group the bands keep their stored order,
  // which fixes both the block and the panel order.
  for (const report::Band& band : data.bands) by_file[{band.key.file, band.key.set_run}].push_back(&band);
  for (const auto& [where, bands] : by_file) {
    const std::string name = "ensemble-" + slug(stem_of(where.first)) + "-" + std::to_string(where.second);
    const std::string file = name + ".dat";
    std::ostringstream table;
    table << "# " << where.first << ", run " << where.second
          << " of the model's run set: time, then the 5, 25, 50, 75 and 95 % quantiles over the runs; one block per output\n";
    // The run of the set is named only if there is more than one group to tell apart.
    Figure figure{name, model_title(data) + ": the ensemble of " + std::to_string(data.tally.ok) + " runs (" +
                            where.first + (by_file.size() > 1 ? ", run " + std::to_string(where.second) + " of the set" : "") + ")"};
    for (std::size_t b = 0; b < bands.size(); ++b) {
      const report::Band& band = *bands[b];
      const OutputTitle title = output_title(band.key.file, band.key.variable, band.unit, members);
      table << "# " << band.key.variable << "\n";
      // Columns are 1 for time and 2 to 6 for the quantiles in rising order. The scale that goes
      // with the output's title is applied to the values, not to the time.
      for (std::size_t r = 0; r < band.time.size(); ++r)
        table << number(band.time[r]) << ' ' << number(band.q05[r] * title.scale) << ' ' << number(band.q25[r] * title.scale)
              << ' ' << number(band.q50[r] * title.scale) << ' ' << number(band.q75[r] * title.scale) << ' '
              << number(band.q95[r] * title.scale) << '\n';
      // Two blank lines end a gnuplot data block, so output b can be addressed as index b by the
      // series below.
      table << "\n\n";
      Panel panel{title.quantity, time_axis_title(band.key.file), title.title};
      // A band takes x and two bounding curves: 1:2:6 fills between the 5 and 95 % columns, 1:3:5
      // between 25 and 75 %.
      Series outer{file, static_cast<int>(b), "1:2:6", Mark::band};
      outer.colour = "#0072b2";
      outer.opacity = 0.18;
      outer.title = "5–95 %";
      Series inner{file, static_cast<int>(b), "1:3:5", Mark::band};
      inner.colour = "#0072b2";
      inner.opacity = 0.4;
      inner.title = "25–75 %";
      Series median{file, static_cast<int>(b), "1:4"};
      median.colour = "#0b3d66";
      median.width = 2.5;
      median.title = "median";
      // Series are drawn in this order, so the narrower band lies over the wide one and the median
      // on top of both.
      panel.series = {outer, inner, median};
      panel.key = true;
      // Testing the 5 % quantile is enough, since the other quantiles are not below it. A NaN
      // compares false and does not count as negative.
      const bool negative = std::any_of(band.q05.begin(), band.q05.end(), [](double v) { return v < 0; });
      panel.axis = negative ? ValueAxis::automatic : ValueAxis::from_zero;
      figure.panels.push_back(std::move(panel));
    }
    letter_panels(figure);
    plan.data_files.emplace_back(file, table.str());
    plan.figures.push_back(std::move(figure));
  }
}

// ---- a sensitivity analysis ----

constexpr const char* index_colours[] = {"#0072b2", "#e69f00", "#009e73"};

// An index without a case here is shown under its own name.
std::string index_name(const std::string& index) {
  if (index == "S1") return "first-order index S1";
  if (index == "ST") return "total index ST";
  if (index == "mu_star") return "μ*";
  if (index == "sigma") return "σ";
  if (index == "mu") return "μ";
  return index;
}

// The indices drawn as bars: S1 and ST, or μ* and σ (μ, which can cancel
// out, only in the convergence).
std::vector<std::string> bar_indices(const report::IndexGroup& group) {
  // The order comes from the fixed list, not from the group. The table writer and index_bars both
  // call this function, and that shared order is what makes the column numbers agree.
  std::vector<std::string> shown;
  for (const char* index : {"S1", "ST", "mu_star", "sigma"})
    if (std::find(group.indices.begin(), group.indices.end(), index) != group.indices.end()) shown.emplace_back(index);
  return shown;
}

// Reads block 0 of the table that sensitivity_figures writes. The group needs at least one entry
// in `runs`, because back() is taken from it.
Panel index_bars(const report::IndexGroup& group, const std::vector<std::string>& titles, const std::string& file) {
  const std::vector<std::string> shown = bar_indices(group);
  Panel panel{"the indices after " + std::to_string(group.runs.back()) + " runs, with their intervals", "", "index"};
  panel.x_labels = titles;
  panel.key = true;
  // Parameters sit at x = 0, 1, 2 and so on, so three of them give the range -0.6 to 2.6, with
  // room for the outer bars.
  panel.settings = {"set xrange [-0.6:" + number(static_cast<double>(titles.size()) - 0.4) + "]"};
  // The bars of one parameter share 0.8 of the unit between two parameters, leaving a gap of 0.2.
  // The max keeps the division defined when no index is shown.
  const double width = 0.8 / static_cast<double>(std::max<std::size_t>(1, shown.size()));
  for (std::size_t k = 0; k < shown.size(); ++k) {
    // Centres the group on the parameter's number: two indices have width 0.4 and offsets -0.2 and
    // 0.2, a single one has offset 0.
    const double offset = (static_cast<double>(k) - (static_cast<double>(shown.size()) - 1) / 2) * width;
    const std::string x = "($1+" + number(offset) + ")";
    // Each index takes three columns after the parameter number: value, low, high. Index 0 uses
    // columns 2 to 4, index 1 columns 5 to 7.
    const std::size_t value = 2 + 3 * k;
    // The parentheses make gnuplot read the bar width as a constant rather than as a column
    // number.
    Series bars{file, 0, x + ":" + std::to_string(value) + ":(" + number(width * 0.95) + ")", Mark::bars};
    // Up to four indices can be shown but there are three colours, hence the remainder.
    bars.colour = index_colours[k % 3];
    bars.opacity = 0.85;
    bars.title = index_name(shown[k]);
    // The whiskers get no title, so the key lists each index once, by its bars.
    Series whiskers{file, 0, x + ":" + std::to_string(value) + ":" + std::to_string(value + 1) + ":" + std::to_string(value + 2),
                    Mark::error_bars};
    whiskers.colour = "#222222";
    whiskers.width = 1.5;
    // Bars go in before their whiskers; the other way round the bar would cover the lower half of
    // the interval.
    panel.series.push_back(std::move(bars));
    panel.series.push_back(std::move(whiskers));
  }
  return panel;
}

Panel index_convergence(const report::IndexGroup& group, const std::vector<std::string>& titles, const std::string& file) {
  Panel panel{"the indices as the rounds added runs", "runs", "index"};
  panel.margin_x = true;
  for (std::size_t i = 0; i < group.indices.size(); ++i)
    for (std::size_t p = 0; p < group.parameters.size(); ++p) {
      // Column 1 holds the runs, then come all parameters of the first index, then those of the
      // second. With three parameters, index 1 and parameter 2 give column 2 + 3 + 2 = 7. The
      // nesting of the loops that write block 1 must stay the same.
      Series series{file, 1, "1:" + std::to_string(2 + i * group.parameters.size() + p), Mark::line_points};
      // Colour tells the parameters apart, while point type and dashes tell the indices apart.
      series.colour = member_colour(p);
      series.point_type = i == 0 ? 7 : 5;
      series.dashed = i % 2 == 1;
      series.title = group.indices[i] + ", " + titles[p];
      panel.series.push_back(std::move(series));
    }
  return panel;
}

void sensitivity_figures(const ExperimentData& data, PlotPlan& plan) {
  const ModelInfo* model = find_model(data.model);
  for (const report::IndexGroup& group : report::index_groups(data.sensitivity)) {
    std::vector<std::string> titles;
    // Titles run parallel to group.parameters; the bars' labels and the convergence's key both
    // pick them by position.
    for (const std::string& parameter : group.parameters) titles.push_back(parameter_title(model, parameter));
    // The statistic is part of the name so that groups of one output under different statistics
    // write different files.
    const std::string name = "sensitivity-" + slug(group.output) + (group.statistic.empty() ? "" : "-" + slug(group.statistic));
    const std::string file = name + ".dat";
    const std::vector<std::string> shown = bar_indices(group);
    std::ostringstream table;
    table << "# the last round: parameter number, then value, low and high of";
    for (const std::string& index : shown) table << ' ' << index;
    table << "\n";
    for (std::size_t p = 0; p < group.parameters.size(); ++p) {
      // This number is the bar's x position, and the label with the same position in `titles` is
      // set at that x.
      table << p;
      for (const std::string& index : shown) {
        // An index with no row for this parameter still fills its three columns with NaN, so the
        // columns after it do not shift.
        const report::SensitivityRow* row = group.last(index, group.parameters[p]);
        table << ' ' << number(row ? row->value : NAN) << ' ' << number(row ? row->low : NAN) << ' ' << number(row ? row->high : NAN);
      }
      table << "  # " << group.parameters[p] << "\n";
    }
    // The blank lines start block 1, the one index_convergence reads.
    table << "\n\n# every round: runs, then each index of each parameter\n";
    for (std::size_t r = 0; r < group.rounds.size(); ++r) {
      // `runs` and `rounds` are read as parallel lists: entry r of one belongs to entry r of the
      // other.
      table << group.runs[r];
      for (const std::string& index : group.indices)
        for (const std::string& parameter : group.parameters) {
          const report::SensitivityRow* row = group.find(index, parameter, group.rounds[r]);
          table << ' ' << number(row ? row->value : NAN);
        }
      table << "\n";
    }
    plan.data_files.emplace_back(file, table.str());
    const OutputTitle output = variable_title(model, group.output);
    // Two figures, each with its own key: the bars' colours are the
    // indices, the convergence's the parameters.
    const std::string what = "Sensitivity of " + output.quantity +
                             (group.statistic.empty() ? "" : " (" + group.statistic + ")");
    // A group that has none of the bar indices, for instance only mu, gets the convergence figure
    // alone.
    if (!shown.empty()) plan.figures.push_back(Figure{name, what, {index_bars(group, titles, file)}});
    Panel convergence = index_convergence(group, titles, file);
    convergence.key = true;
    plan.figures.push_back(Figure{name + "-convergence", what, {convergence}});
  }
}

// ---- a calibration ----

Figure search_figure(const report::Calibration& calibration, const ModelInfo* model, PlotPlan& plan) {
  const std::string file = "calibration-search.dat";
  std::ostringstream table;
  table << "# generation, then the least of each objective in it\n";
  // The map puts the generations in rising order, whatever the order of the runs.
  std::map<int, std::vector<double>> least;
  for (std::size_t i = 0; i < calibration.generation.size(); ++i) {
    // The first run of a generation creates its row filled with infinity; later runs find that row
    // and leave it in place. Any finite objective then replaces the infinity.
    auto& values = least.try_emplace(calibration.generation[i], calibration.objectives.size(),
                                     std::numeric_limits<double>::infinity()).first->second;
    // With a NaN as second argument std::min keeps the first, so a run without a usable objective
    // is passed over: 4, NaN, 3.5 gives 3.5. If no run of the generation has a finite value, the
    // infinity stays and is written as NaN. Each column must have an entry for every run.
    for (std::size_t k = 0; k < calibration.objectives.size(); ++k)
      values[k] = std::min(values[k], calibration.columns.at(calibration.objectives[k])[i]);
  }
  for (const auto& [generation, values] : least) {
    table << generation;
    for (double value : values) table << ' ' << number(value);
    table << "\n";
  }
  table << "\n\n# generation, then every parameter of every run\n";
  for (std::size_t i = 0; i < calibration.generation.size(); ++i) {
    table << calibration.generation[i];
    for (const std::string& parameter : calibration.parameters) table << ' ' << number(calibration.columns.at(parameter)[i]);
    table << "  # run " << calibration.run[i] << "\n";
  }
  plan.data_files.emplace_back(file, table.str());
  Figure figure{"calibration-search", "Calibration: the search over the generations"};
  Panel objectives{"the least objective of each generation", "generation", "objective"};
  objectives.margin_x = true;
  // One tic per generation, as fractions of a generation mean nothing.
  objectives.settings = {"set xtics 1"};
  objectives.key = calibration.objectives.size() > 1;
  for (std::size_t k = 0; k < calibration.objectives.size(); ++k) {
    Series series{file, 0, "1:" + std::to_string(2 + k), Mark::line_points};
    series.colour = member_colour(k);
    series.title = calibration.objectives[k];
    objectives.series.push_back(std::move(series));
  }
  figure.panels.push_back(std::move(objectives));
  // Parameter p is column 2 + p of block 1, in the order in which the rows above were written.
  for (std::size_t p = 0; p < calibration.parameters.size(); ++p) {
    const std::string title = parameter_title(model, calibration.parameters[p]);
    Panel panel{title + " of every run", "generation", title, {"set xtics 1"}};
    panel.margin_x = true;
    Series series{file, 1, "1:" + std::to_string(2 + p), Mark::points};
    series.colour = "#333333";
    panel.series.push_back(std::move(series));
    figure.panels.push_back(std::move(panel));
  }
  letter_panels(figure);
  return figure;
}

Figure fit_figure(const report::Calibration& calibration, PlotPlan& plan) {
  const std::string file = "calibration-best.dat";
  std::ostringstream table;
  table << "# the best run (" << calibration.best_run << ") and the observations: per observed output a block of "
        << "time and simulated value, then one of time and observed value\n";
  Figure figure{"calibration-best", "Calibration: the best run (" + std::to_string(calibration.best_run) +
                                        ") against the observations"};
  // Every output takes two blocks, simulated then observed: 0 and 1 for the first, 2 and 3 for the
  // second.
  int block = 0;
  for (const auto& [key, series] : calibration.best) {
    const OutputTitle title = output_title(key.file, key.variable, "");
    table << "# simulated " << key.variable << "\n";
    for (std::size_t i = 0; i < series.first.size(); ++i)
      table << number(series.first[i]) << ' ' << number(series.second[i] * title.scale) << "\n";
    table << "\n\n# observed " << key.variable << "\n";
    // An observation that names no file matches its variable in every file, so it can appear in
    // several panels; the run of the set must match in any case.
    for (const report::Observation& o : calibration.observations)
      if (o.variable == key.variable && (o.file.empty() || o.file == key.file) && o.set_run == key.set_run)
        table << number(o.time) << ' ' << number(o.value * title.scale) << "\n";
    table << "\n\n";
    Panel panel{title.quantity, time_axis_title(key.file), title.title};
    panel.key = true;
    Series simulated{file, block, "1:2"};
    simulated.colour = "#0b3d66";
    simulated.width = 2.5;
    simulated.title = "simulated (best run)";
    Series observed{file, block + 1, "1:2", Mark::points};
    observed.colour = "#d55e00";
    observed.point_size = 1.4;
    observed.title = "observed";
    panel.series = {simulated, observed};
    figure.panels.push_back(std::move(panel));
    block += 2;
  }
  plan.data_files.emplace_back(file, table.str());
  letter_panels(figure);
  return figure;
}

// Needs at least two objectives, which calibration_figures checks. The first two are the axes.
Figure pareto_figure(const report::Calibration& calibration, PlotPlan& plan) {
  const std::string file = "calibration-pareto.dat";
  const auto& x = calibration.columns.at(calibration.objectives[0]);
  const auto& y = calibration.columns.at(calibration.objectives[1]);
  // The front is sought over all objectives, not just the two drawn. With three or more, a run on
  // the front can look beaten in the plane of the first two.
  std::vector<std::vector<double>> points;
  for (std::size_t i = 0; i < x.size(); ++i) {
    std::vector<double> point;
    for (const std::string& objective : calibration.objectives) point.push_back(calibration.columns.at(objective)[i]);
    points.push_back(std::move(point));
  }
  std::vector<std::size_t> front = report::pareto_front(points);
  // Sorted by the first objective so that the line joining the front runs from left to right
  // instead of back and forth.
  std::sort(front.begin(), front.end(), [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
  std::ostringstream table;
  table << "# " << calibration.objectives[0] << ' ' << calibration.objectives[1] << " of every run, then of the front\n";
  for (std::size_t i = 0; i < x.size(); ++i) table << number(x[i]) << ' ' << number(y[i]) << "  # run " << calibration.run[i] << "\n";
  table << "\n\n";
  for (std::size_t i : front) table << number(x[i]) << ' ' << number(y[i]) << "  # run " << calibration.run[i] << "\n";
  plan.data_files.emplace_back(file, table.str());
  Panel panel{"", calibration.objectives[0], calibration.objectives[1]};
  panel.key = true;
  panel.margin_x = true;
  Series all{file, 0, "1:2", Mark::points};
  all.colour = "#7f7f7f";
  all.title = "every run";
  Series line{file, 1, "1:2", Mark::line_points};
  line.colour = "#d55e00";
  line.title = "Pareto front";
  panel.series = {all, line};
  return Figure{"calibration-pareto", "Calibration: the Pareto front of " + calibration.objectives[0] + " and " +
                                          calibration.objectives[1], {panel}};
}

// The caller must have checked that data.calibration is set. Each helper adds its own data file to
// the plan and returns the figure, which is added here.
void calibration_figures(const ExperimentData& data, PlotPlan& plan) {
  const report::Calibration& calibration = *data.calibration;
  plan.figures.push_back(search_figure(calibration, find_model(data.model), plan));
  if (!calibration.best.empty()) plan.figures.push_back(fit_figure(calibration, plan));
  if (calibration.objectives.size() >= 2) plan.figures.push_back(pareto_figure(calibration, plan));
}

}  // namespace

bool is_experiment_folder(const std::string& dir) { return report::experiment_method(dir).has_value(); }

PlotPlan plan_experiment(const std::string& dir, const PlotOptions&) {
  ExperimentData data;
  try {
    data = report::read_experiment(dir);
  } catch (const report::StoreError& error) {
    // Store errors are passed on as ResultFileError, the same type as the "nothing to draw" case
    // below, so a caller handles one kind.
    throw ResultFileError(error.what());
  }
  PlotPlan plan;
  // Sensitivity rows take precedence over a calibration; the ensemble is what remains when there
  // is neither.
  if (!data.sensitivity.empty()) sensitivity_figures(data, plan);
  else if (data.calibration) calibration_figures(data, plan);
  else ensemble_figures(data, plan);
  // A calibration adds its search figure in any case, but an ensemble without bands adds nothing
  // and ends here.
  if (plan.figures.empty())
    throw ResultFileError(report::store_path(dir) + ": nothing to draw: no run has stored an output over time");
  return plan;
}

}  // namespace tarvo::app
