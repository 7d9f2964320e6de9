#include "app/figures/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>

#include "app/figures/names.h"
#include "app/host/catalogue.h"
#include "app/host/results.h"
#include "app/host/text.h"
#include "app/registry/registry.h"

namespace tarvo::app {

std::string member_colour(std::size_t i) {
  // Colours that stay apart for readers with the common colour-vision
  // deficiencies, and on paper in grey.
  static const char* palette[] = {"#0072b2", "#e69f00", "#009e73", "#cc79a7", "#56b4e9", "#d55e00",
                                  "#f0e442", "#000000", "#8c564b", "#7f7f7f", "#17becf", "#bcbd22"};
  return palette[i % (sizeof palette / sizeof palette[0])];
}

namespace {

// "(a)", "(b)", ... for the panels of a figure.
std::string panel_letter(std::size_t i) {
  std::string letter = "(";
  if (i >= 26) letter += static_cast<char>('a' + i / 26 - 1);
  letter += static_cast<char>('a' + i % 26);
  return letter + ")";
}

// The quantity and its unit, as an axis title: "dissolved nitrogen (mg/l)".
// ---- how a value axis is drawn ----

// Whether a panel's values call for a logarithmic axis, and the lowest value
// it shows: on a linear axis most of them would sit squashed at its bottom
// (the largest is 300 times the lower quartile of the positive values or
// more), as a population that grows from a few animals does. Nothing for
// values that cannot be drawn on one (a negative value, no positive one).
struct LogFit {
  bool wanted = false;
  double floor = 0;
};

std::optional<LogFit> log_fit(const std::vector<double>& values) {
  std::vector<double> positive;
  bool zero = false;
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    if (v < 0) return std::nullopt;
    if (v > 0) positive.push_back(v);
    zero = zero || v == 0;
  }
  if (positive.empty()) return std::nullopt;
  std::sort(positive.begin(), positive.end());
  const double largest = positive.back();
  LogFit fit;
  // A logarithmic axis drops zeros (a population that dies out, a stage not
  // yet reached): it is chosen only for data without them.
  fit.wanted = !zero && largest >= 300 * positive[positive.size() / 4];
  // Tails that fade towards nothing would stretch the axis over dozens of
  // decades: four below the largest value are shown.
  fit.floor = std::max(positive.front(), largest * 1e-4);
  if (fit.floor >= largest) fit.floor = largest / 10;
  return fit;
}

// The value axis of a panel from the values it draws: from zero where
// nothing is negative; logarithmic where asked, or (automatic) where the
// figure's panels call for it.
void choose_axis(Panel& panel, const std::vector<double>& values, const PlotOptions& options) {
  const auto fit = log_fit(values);
  const bool negative = std::any_of(values.begin(), values.end(), [](double v) { return std::isfinite(v) && v < 0; });
  panel.axis = negative ? ValueAxis::automatic : ValueAxis::from_zero;
  if (!fit || options.log == LogChoice::never) return;
  panel.log_floor = fit->floor;
  if (options.log == LogChoice::always || fit->wanted) panel.axis = ValueAxis::logarithmic;
}

// One kind of axis through a figure: in automatic mode its panels are all
// logarithmic when most of them call for it, else all linear.
void agree_on_axes(Figure& figure, const PlotOptions& options) {
  if (options.log != LogChoice::automatic) return;
  std::size_t logarithmic = 0, possible = 0;
  for (const Panel& panel : figure.panels) {
    if (panel.axis == ValueAxis::automatic) continue;
    ++possible;
    if (panel.axis == ValueAxis::logarithmic) ++logarithmic;
  }
  const bool all_log = 2 * logarithmic > possible;
  for (Panel& panel : figure.panels)
    if (panel.axis != ValueAxis::automatic && panel.log_floor > 0)
      panel.axis = all_log ? ValueAxis::logarithmic : ValueAxis::from_zero;
}

bool all_unusable(const std::vector<double>& values) {
  return std::none_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The columns of a data file as its first comment line names them: every
// column's registry name and unit, "time (decade), amount[1] (km²), ...".
std::string column_list(const std::vector<registry::ResultColumn>& columns) {
  std::string list;
  for (const registry::ResultColumn& column : columns)
    list += (list.empty() ? "" : ", ") + axis_title(column.name, column.unit);
  return list;
}

// ---- run-set files ----

// Columns of a run-set file drawn together in one figure, one panel each.
struct ColumnGroup {
  std::string slug;   // part of the image name
  std::string label;  // part of the figure title
  std::vector<std::size_t> columns;
};

// The column groups of each run-set model, by column position: the layouts
// of these files are fixed (forsucc: n basal areas, their total, n stem
// numbers, their total; river and cerio: eleven and ten fixed columns).
std::vector<ColumnGroup> column_groups(std::string_view title, std::size_t columns) {
  auto range = [](std::size_t from, std::size_t to) {
    std::vector<std::size_t> indices;
    for (std::size_t c = from; c < to; ++c) indices.push_back(c);
    return indices;
  };
  if (title == "Forest Succession" && columns >= 2 && columns % 2 == 0) {
    const std::size_t half = columns / 2;
    return {{"basal-area", "basal area", range(0, half)}, {"stems", "stem numbers", range(half, columns)}};
  }
  if (title == "Aquatic Nutrient/Production" && columns == 11) {
    return {{"nutrients", "nutrients", {0, 1}},
            {"plankton-fish", "plankton and fish", {2, 3, 4}},
            {"carbon", "carbon", {5, 6, 7}},
            {"forcing", "temperature, radiation and discharge", {8, 9, 10}}};
  }
  if (title == "Cladocera_Stage_Structure" && columns == 10) {
    return {{"population", "population", {0, 1, 2, 3, 6}},
            {"algae", "algae", {4, 5}},
            {"environment", "temperature, photoperiod and light", {7, 8, 9}}};
  }
  return {{"columns", "all columns", range(0, columns)}};
}

std::string run_label(const RunSetRun& run) {
  if (run.parameter.empty()) return "run " + std::to_string(run.number);
  return short_number(run.value);
}

std::string figure_title(const RunSetHeader& header, std::string_view what) {
  std::string title = display_text(header.title);
  if (!display_text(header.subtitle).empty()) title += ": " + display_text(header.subtitle);
  return title + " — " + std::string(what);
}

[[noreturn]] void nothing_to_draw(const std::string& path, const std::string& what) {
  throw ResultFileError(path + ": nothing to draw: " + what);
}

// Lines drawn over one another never hide: the first is the widest, each
// later one narrower, so that identical lines show as nested stripes.
double nested_width(std::size_t i, std::size_t count) { return 1.5 + 1.3 * static_cast<double>(count - 1 - i); }

double point_size(std::size_t i, std::size_t count) { return 0.8 + 0.4 * static_cast<double>(count - 1 - i); }

std::string unusable_warning(const std::string& path, const std::string& column, const Quantity& quantity) {
  return path + ": " + column + " (" + quantity.description + ") is NaN or infinite throughout; it is not drawn";
}

// The figures of one file's column groups, the panels of columns that hold
// nothing but NaN or infinities left out with a warning.
void add_group_figures(PlotPlan& plan, const RunSetHeader& header, const std::string& stem, const std::string& what,
                       const PlotOptions& options, const std::function<std::optional<Panel>(std::size_t)>& panel_of) {
  for (const ColumnGroup& group : column_groups(header.title, header.column_titles.size())) {
    Figure figure{stem + "-" + group.slug, figure_title(header, group.label + what), {}, ""};
    for (std::size_t column : group.columns)
      if (auto panel = panel_of(column)) figure.panels.push_back(std::move(*panel));
    if (figure.panels.empty()) continue;
    for (std::size_t p = 0; p < figure.panels.size() && figure.panels.size() > 1; ++p)
      figure.panels[p].title = panel_letter(p) + (figure.panels[p].title.empty() ? "" : " " + figure.panels[p].title);
    agree_on_axes(figure, options);
    plan.figures.push_back(std::move(figure));
  }
}

MemberNames members_of(const Inputs& inputs, const RunSetHeader& header) {
  if (inputs.model == nullptr || inputs.model->name != "forsucc") return {};
  const std::size_t species = header.column_titles.size() >= 2 ? (header.column_titles.size() - 2) / 2 : 0;
  return species_of_input(inputs, species);
}

// Whether every run of the set printed the same numbers in a column (the
// river's forcing does not depend on the varied parameter).
bool runs_agree(const RunSetFile& file, std::size_t column) {
  const RunSetRun& first = file.runs.front();
  for (const RunSetRun& run : file.runs) {
    if (run.rows.size() != first.rows.size()) return false;
    for (std::size_t r = 0; r < run.rows.size(); ++r)
      if (run.rows[r].text[column + 1] != first.rows[r].text[column + 1]) return false;
  }
  return true;
}

// The note of a figure whose model prints a row every k-th step: the curve
// joins samples, and the run statistics of the model, taken at every step,
// can lie beyond every plotted point.
std::string sampling_note(const Inputs& inputs, bool with_statistics) {
  for (const char* name : {"print_interval", "print_steps", "tracer_interval"}) {
    const registry::InputEntry* entry = inputs.layout.find(name);
    if (entry == nullptr) continue;
    const auto every = parse_number(trim(entry->value));
    if (!every || *every <= 1) return "";
    const registry::InputEntry* step = inputs.layout.find("time_step");
    std::string length;
    if (step != nullptr && !trim(step->value).empty())
      length = " of " + std::string(trim(step->value)) + (step->spec->unit[0] != 0 ? " " + std::string(step->spec->unit) : "");
    return "Sampled: the model prints a row every " + short_number(std::floor(*every)) + " steps" + length +
           (with_statistics ? "; the curves join those rows, and the run statistics (taken at every step) can exceed every "
                              "plotted point."
                            : "; the curves join those rows, and what happens between them is not shown.");
  }
  return "";
}

std::string joined_notes(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "\n" + b;
}

// The using-column of a printed column drawn at a scale: "3" or "($3*0.0001)".
std::string scaled_column(std::size_t column, double scale) {
  if (scale == 1) return std::to_string(column);
  char text[48];
  std::snprintf(text, sizeof text, "($%zu*%g)", column, scale);
  return text;
}

constexpr const char* converted_title = " in m²/ha (the model prints cm²/ha)";

bool has_key(const Figure& figure) {
  return std::any_of(figure.panels.begin(), figure.panels.end(), [](const Panel& panel) {
    return std::any_of(panel.series.begin(), panel.series.end(), [](const Series& s) { return !s.title.empty(); });
  });
}

PlotPlan plan_run_set_series(const RunSetFile& file, const PlotOptions& options) {
  if (file.runs.empty()) nothing_to_draw(file.path, "the file holds no run");
  const std::string stem = stem_of(file.path);
  const std::string name = base_name(file.path);
  const std::string data = stem + ".dat";
  const RunSetHeader& header = file.header;
  const Inputs inputs = inputs_beside(file.path);
  const MemberNames members = members_of(inputs, header);
  const std::vector<registry::ResultColumn> columns = registry::titled_columns(name, header.column_titles);
  const registry::ResultColumn time = registry::time_column(name, header.first_title);
  std::ostringstream table;
  table << "# " << header.title << ": " << trim(header.subtitle) << "\n# " << header.first_title << "  "
        << joined(header.column_titles, "  ") << "\n# one block per run, two empty lines between runs\n";
  for (const RunSetRun& run : file.runs) {
    table << "# run " << run.number << ": " << run.parameter << " = " << run.value_text << "\n";
    for (const NumberRow& row : run.rows) table << joined(row.text, "  ") << "\n";
    table << "\n\n";
  }
  PlotPlan plan;
  plan.data_files.emplace_back(data, table.str());
  const std::string heading = parameter_heading(inputs, file.runs.front().parameter);
  std::vector<bool> converted(columns.size(), false);
  auto panel_of = [&](std::size_t column) -> std::optional<Panel> {
    Quantity quantity = quantity_of(name, columns[column], members, header.column_titles[column]);
    const double scale = drawn_scale(quantity);
    converted[column] = scale != 1;
    std::vector<double> values;
    for (const RunSetRun& run : file.runs)
      for (const NumberRow& row : run.rows) values.push_back(row.value[column + 1] * scale);
    if (all_unusable(values)) {
      plan.warnings.push_back(unusable_warning(file.path, header.column_titles[column], quantity));
      return std::nullopt;
    }
    Panel panel{"", axis_title(time.name, time.unit), axis_title(quantity.description, quantity.unit), {}, {}};
    panel.key = true;
    const std::string y = scaled_column(column + 2, scale);
    // A panel of one line among keyed ones says why it has one.
    if (file.runs.size() > 1 && runs_agree(file, column)) panel.title = "every run alike";
    // Runs that agree throughout are one line, and need no key; a set of
    // one run keeps its key, which says what value it ran with.
    const bool agree = file.runs.size() > 1 && runs_agree(file, column);
    const std::size_t drawn = agree ? 1 : file.runs.size();
    for (std::size_t r = 0; r < drawn; ++r) {
      Series series{data, static_cast<int>(r), "1:" + y};
      series.width = nested_width(r, drawn);
      if (!agree) series.title = run_label(file.runs[r]);
      if (agree) series.colour = "#333333";  // not the colour of one run in the key
      panel.series.push_back(std::move(series));
    }
    choose_axis(panel, values, options);
    return panel;
  };
  add_group_figures(plan, header, stem, "", options, panel_of);
  if (plan.figures.empty()) nothing_to_draw(file.path, "every column is NaN or infinite");
  const std::string sampled = sampling_note(inputs, true);
  for (Figure& figure : plan.figures) {
    figure.key_title = heading;
    std::string agree;
    if (!has_key(figure) && file.runs.size() > 1)
      agree = "All " + std::to_string(file.runs.size()) + " runs of the set print the same values here: one line shows them.";
    figure.note = joined_notes(agree, sampled);
    if (figure.name.ends_with("-basal-area") && std::find(converted.begin(), converted.end(), true) != converted.end())
      figure.title += converted_title;
  }
  return plan;
}

// Run statistics against the varied parameter: one row per run, then for
// every column its max, min, avg, rms and end.
PlotPlan plan_run_set_statistics(const RunSetFile& file, const PlotOptions& options) {
  if (file.runs.empty()) nothing_to_draw(file.path, "the file holds no run");
  static const std::vector<std::string> tags = {"max", "min", "avg", "rms", "end"};
  const std::string stem = stem_of(file.path);
  const std::string name = base_name(file.path);
  const std::string data = stem + ".dat";
  const RunSetHeader& header = file.header;
  const Inputs inputs = inputs_beside(file.path);
  const MemberNames members = members_of(inputs, header);
  const std::vector<registry::ResultColumn> columns = registry::titled_columns(name, header.column_titles);
  std::ostringstream table;
  table << "# " << header.title << ": " << trim(header.subtitle) << "\n# value of the varied parameter, then for every column ("
        << joined(header.column_titles, ", ") << ") its max, min, avg, rms and end\n";
  for (const RunSetRun& run : file.runs) {
    table << run.value_text;
    for (std::size_t c = 0; c < header.column_titles.size(); ++c)
      for (const std::string& tag : tags) {
        const auto found = run.statistics.find(tag);
        table << "  " << (found == run.statistics.end() ? std::string("NaN") : found->second.text[c]);
      }
    table << "\n";
  }
  PlotPlan plan;
  plan.data_files.emplace_back(data, table.str());
  const std::string heading = parameter_heading(inputs, file.runs.front().parameter);
  // The statistics drawn, named by the registry's description of each
  // ("largest value of the column in the run"), said of the panel's column.
  struct Shown {
    std::size_t tag;
    std::string name;
  };
  std::vector<Shown> shown;
  const ModelInfo* model = model_of_result_file(name);
  for (std::size_t tag : {0u, 1u, 2u, 4u}) {
    std::string description = tags[tag];
    if (model != nullptr)
      for (const registry::ResultSpec& spec : registry::result_specs(*model))
        if (spec.file == name && std::string_view(spec.name) == "COLUMN_" + tags[tag]) description = spec.description;
    if (const auto at = description.find(" of the column"); at != std::string::npos) description.erase(at, 14);
    shown.push_back({tag, description});
  }
  static const int points[] = {7, 5, 9, 13};
  auto panel_of = [&](std::size_t column) -> std::optional<Panel> {
    Quantity quantity = quantity_of(name, columns[column], members, header.column_titles[column]);
    const double scale = drawn_scale(quantity);
    std::vector<double> values;
    for (const RunSetRun& run : file.runs)
      for (const Shown& statistic : shown)
        if (const auto found = run.statistics.find(tags[statistic.tag]); found != run.statistics.end())
          values.push_back(found->second.value[column] * scale);
    if (all_unusable(values)) {
      plan.warnings.push_back(unusable_warning(file.path, header.column_titles[column], quantity));
      return std::nullopt;
    }
    Panel panel{"", heading, axis_title(quantity.description, quantity.unit),
                {}, {}};
    panel.key = true;
    panel.margin_x = true;
    for (std::size_t s = 0; s < shown.size(); ++s) {
      Series series{data, -1, "1:" + scaled_column(2 + 5 * column + shown[s].tag, scale), Mark::line_points};
      series.width = nested_width(s, shown.size());
      series.point_type = points[s];
      series.point_size = point_size(s, shown.size());
      series.title = shown[s].name;
      panel.series.push_back(std::move(series));
    }
    choose_axis(panel, values, options);
    return panel;
  };
  add_group_figures(plan, header, stem, ", statistics of every run", options, panel_of);
  if (plan.figures.empty()) nothing_to_draw(file.path, "every column is NaN or infinite");
  for (Figure& figure : plan.figures)
    if (figure.name.ends_with("-basal-area") && header.column_titles.size() >= 2 &&
        registry::titled_columns(name, header.column_titles).front().unit == "cm²/ha")
      figure.title += converted_title;
  return plan;
}

// ---- the landscape model ----

PlotPlan plan_landscape(const LandscapeFile& file, const PlotOptions& options) {
  if (file.rows.empty()) nothing_to_draw(file.path, "the file holds no row");
  const std::string stem = stem_of(file.path);
  const std::string name = base_name(file.path);
  const std::string data = stem + ".dat";
  const std::vector<registry::ResultColumn> columns = registry::untitled_columns("semi_out.txt", file.states);
  std::ostringstream table;
  table << "# " << column_list(columns) << "\n";
  for (const NumberRow& row : file.rows) table << joined(row.text, "  ") << "\n";
  PlotPlan plan;
  plan.data_files.emplace_back(data, table.str());
  const Quantity time = quantity_of(name, columns.front());
  const Quantity first_state = quantity_of(name, columns[std::min<std::size_t>(1, columns.size() - 1)]);
  const Quantity total = quantity_of(name, columns.back());
  Panel panel{"", axis_title(time.name, time.unit), axis_title(first_state.general, first_state.unit), {}, {}};
  panel.key = true;
  std::vector<double> values;
  for (int s = 1; s <= file.states; ++s) {
    std::vector<double> state;
    for (const NumberRow& row : file.rows) state.push_back(row.value[static_cast<std::size_t>(s)]);
    const Quantity quantity = quantity_of(name, columns[static_cast<std::size_t>(s)]);
    if (all_unusable(state)) {
      plan.warnings.push_back(unusable_warning(file.path, "state " + std::to_string(s), quantity));
      continue;
    }
    values.insert(values.end(), state.begin(), state.end());
    Series series{data, -1, "1:" + std::to_string(s + 1)};
    series.colour = member_colour(static_cast<std::size_t>(s - 1));
    series.title = quantity.member;
    panel.series.push_back(std::move(series));
  }
  Series sum{data, -1, "1:" + std::to_string(file.states + 2)};
  sum.colour = "#000000";
  sum.dashed = true;
  sum.title = total.description;
  panel.series.push_back(std::move(sum));
  for (const NumberRow& row : file.rows) values.push_back(row.value.back());
  if (all_unusable(values)) nothing_to_draw(file.path, "every amount is NaN or infinite");
  // The sum of all states sits above every state: the axis starts at zero
  // and leaves room above it, so that its line stays clear of the border.
  choose_axis(panel, values, options);
  if (panel.axis == ValueAxis::logarithmic && options.log != LogChoice::always) panel.axis = ValueAxis::from_zero;
  plan.figures.push_back({stem + "-states", "Semi-Markov landscape model: the states over time", {panel}, "",
                          sampling_note(inputs_beside(file.path), false)});
  return plan;
}

// ---- the gap model ----

// Species of the gap model by the names its species file gives them, else
// by the codes of the stand reports beside the tracer.
std::vector<std::string> species_codes(const std::string& tracer_path, std::size_t count) {
  std::vector<std::string> codes = gap_species_codes(inputs_beside(tracer_path));
  if (codes.size() >= count) {
    codes.resize(count);
    return codes;
  }
  codes.clear();
  const std::string print_path = join_path(directory_of(tracer_path), "m_print_out.txt");
  if (const auto text = read_file(print_path)) {
    try {
      const StandReportFile reports = parse_stand_reports(print_path, *text);
      if (!reports.reports.empty())
        for (const std::string& code : reports.reports.back().species) codes.emplace_back(trim(code));
    } catch (const ResultFileError&) {
      codes.clear();
    }
  }
  if (codes.size() != count) {
    codes.clear();
    for (std::size_t s = 1; s <= count; ++s) codes.push_back("species " + std::to_string(s));
  }
  return codes;
}

PlotPlan plan_tracer(const TracerFile& file, const PlotOptions& options) {
  if (file.rows.empty()) nothing_to_draw(file.path, "the file holds no tracer line");
  const std::string stem = stem_of(file.path);
  const std::string name = "m_tracer_out.txt";
  const std::string data = stem + ".dat";
  const std::size_t species = file.rows.front().text.size() - 7;
  const std::vector<std::string> codes = species_codes(file.path, species);
  const std::vector<registry::ResultColumn> columns = registry::untitled_columns(name, static_cast<int>(species));
  const MemberNames members{"species", codes};
  auto quantity = [&](std::size_t column) { return quantity_of(name, columns[column], members); };
  std::ostringstream table;
  table << "# " << column_list(columns) << "; species " << joined(codes, ", ") << "\n";
  for (const NumberRow& row : file.rows) table << joined(row.text, "  ") << "\n";
  PlotPlan plan;
  plan.data_files.emplace_back(data, table.str());
  auto values_of = [&](std::initializer_list<std::size_t> picked, std::size_t from = 0) {
    std::vector<double> values;
    for (const NumberRow& row : file.rows) {
      for (std::size_t c : picked) values.push_back(row.value[c]);
      for (std::size_t c = from; from > 0 && c < row.value.size(); ++c) values.push_back(row.value[c]);
    }
    return values;
  };
  auto line = [&](std::size_t column, std::string title, std::string colour = "", double width = 2) {
    Series series{data, -1, "1:" + std::to_string(column + 1)};
    series.title = std::move(title);
    series.colour = std::move(colour);
    series.width = width;
    return series;
  };
  const std::string year = quantity(0).name;
  Series deviation_bars{data, -1, "1:3:4", Mark::error_bars};
  deviation_bars.width = 1;
  deviation_bars.colour = "#9a9a9a";
  Figure figure{stem + "-tracers", "Forest gap model: the stand over the years", {}, ""};
  auto add = [&](Panel panel, std::vector<double> values, std::size_t column) {
    if (all_unusable(values)) {
      plan.warnings.push_back(unusable_warning(file.path, "column " + std::to_string(column + 1), quantity(column)));
      return;
    }
    choose_axis(panel, values, options);
    figure.panels.push_back(std::move(panel));
  };
  add({quantity(1).description, year, axis_title(quantity(1).description, quantity(1).unit), {}, {line(1, "")}},
      values_of({1}), 1);
  // The bars of the standard deviation go first and in grey, so that the
  // line of the mean is drawn over them.
  add({quantity(2).description + " (line) ± " + quantity(3).description + " (bars)", year,
       axis_title(quantity(2).description, quantity(2).unit),
       {},
       {deviation_bars, line(2, "", "#7a0177", 2.5)}},
      values_of({2}), 2);
  Panel basal{quantity(4).description + " and of each species", year, axis_title(quantity(7).general, quantity(7).unit), {}, {}};
  basal.key = true;
  basal.series.push_back(line(4, quantity(4).description, "#000000", 2.5));
  // Each species in its own colour, as in the diameter distributions; one
  // that never grows on the stand is neither drawn nor in the key.
  for (std::size_t s = 0; s < species; ++s) {
    const bool present = std::any_of(file.rows.begin(), file.rows.end(), [&](const NumberRow& row) {
      return std::isfinite(row.value[7 + s]) && row.value[7 + s] != 0;
    });
    if (present) basal.series.push_back(line(7 + s, codes[s], member_colour(s)));
  }
  add(std::move(basal), values_of({4}, 7), 4);
  add({quantity(5).description, year, axis_title(quantity(5).description, quantity(5).unit), {}, {line(5, "")}},
      values_of({5}), 5);
  add({quantity(6).description, year, axis_title(quantity(6).description, quantity(6).unit), {}, {line(6, "")}},
      values_of({6}), 6);
  for (std::size_t p = 0; p < figure.panels.size(); ++p)
    figure.panels[p].title = panel_letter(p) + " " + figure.panels[p].title;
  if (figure.panels.empty()) nothing_to_draw(file.path, "every figure is NaN or infinite");
  agree_on_axes(figure, options);
  figure.note = sampling_note(inputs_beside(file.path), false);
  plan.figures.push_back(std::move(figure));
  return plan;
}

// Each species of the gap model by its name and in the colour it has in
// every figure of the run: the species file gives both, by the species'
// place in it; without the file, the report's own code and order.
struct GapSpecies {
  std::vector<std::string> codes, names;  // by place in the species file
  std::size_t place_of(const std::string& code, std::size_t fallback) const {
    const auto found = std::find(codes.begin(), codes.end(), code);
    return found == codes.end() || names.size() != codes.size() ? fallback : static_cast<std::size_t>(found - codes.begin());
  }
  std::string name_of(const std::string& code, std::size_t place) const {
    return place < names.size() && names.size() == codes.size() && codes[place] == code ? names[place] : code;
  }
};

GapSpecies gap_species_beside(const std::string& path) {
  const Inputs inputs = inputs_beside(path);
  GapSpecies species;
  species.names = gap_species_codes(inputs);
  for (int s = 1; const registry::InputEntry* entry = inputs.layout.find("species_code[" + std::to_string(s) + "]"); ++s)
    species.codes.emplace_back(trim(entry->value));
  return species;
}

PlotPlan plan_stand_reports(const StandReportFile& file) {
  if (file.reports.empty()) nothing_to_draw(file.path, "the file holds no stand report");
  if (file.reports.front().species.empty()) nothing_to_draw(file.path, "the stand reports hold no species");
  static const char* classes[10] = {"0-10", "10-20", "20-30", "30-40", "40-50",
                                    "50-60", "60-70", "70-80", "80-90", "90+"};
  const std::string stem = stem_of(file.path);
  const std::string data = stem + ".dat";
  // The registry's trees of a species in a diameter class, and the unit of a diameter.
  std::string trees = "trees";
  std::string trees_unit;
  std::string diameter_unit;
  if (const ModelInfo* model = find_model("morva"))
    for (const registry::ResultSpec& spec : registry::result_specs(*model)) {
      if (std::string_view(spec.name) == "trees_per_ha[species,class]") {
        trees = spec.description;
        trees_unit = spec.unit;
        if (const auto at = trees.find(" ("); at != std::string::npos) trees.erase(at);
      }
      if (std::string_view(spec.name) == "mean_dbh") diameter_unit = spec.unit;
    }
  // One scale for every report, so that the years can be compared: up to the
  // largest class of all of them, with room above it.
  double largest = 0;
  for (const StandReport& report : file.reports)
    for (double trees : report.all_classes.value)
      if (std::isfinite(trees)) largest = std::max(largest, trees);
  char common_scale[64];
  std::snprintf(common_scale, sizeof common_scale, "set yrange [0:%.6g]", largest > 0 ? largest * 1.06 : 1.0);
  std::ostringstream table;
  table << "# diameter class (" << diameter_unit << "), then " << axis_title(trees, trees_unit)
        << " of every species; one block per stand report\n";
  const GapSpecies species_key = gap_species_beside(file.path);
  PlotPlan plan;
  for (std::size_t r = 0; r < file.reports.size(); ++r) {
    const StandReport& report = file.reports[r];
    table << "# year " << report.year << ":";
    for (const std::string& code : report.species) table << " " << trim(code);
    table << "\n";
    for (std::size_t k = 0; k < 10; ++k) {
      table << classes[k];
      for (const NumberRow& row : report.diameter_classes) table << "  " << row.text[k];
      table << "\n";
    }
    table << "\n\n";
    // A year without trees has no distribution to draw.
    const bool empty = std::none_of(report.all_classes.value.begin(), report.all_classes.value.end(),
                                    [](double count) { return std::isfinite(count) && count > 0; });
    if (empty) continue;
    char name[64];
    std::snprintf(name, sizeof name, "%s-diameters-year-%04d", stem.c_str(), report.year);
    Panel panel{"", axis_title("diameter at breast height, 10-cm classes", diameter_unit), axis_title(trees, trees_unit),
                {"set style data histograms", "set style histogram rowstacked", "set style fill solid 0.85 border -1",
                 "set boxwidth 0.8", common_scale},
                {}};
    panel.axis = ValueAxis::from_zero;
    panel.key = true;
    // Only the species with trees this year stack up and enter the key; the
    // first drawn carries the class labels.
    for (std::size_t s = 0; s < report.species.size() && s < report.diameter_classes.size(); ++s) {
      const auto& counts = report.diameter_classes[s].value;
      if (std::none_of(counts.begin(), counts.end(), [](double count) { return std::isfinite(count) && count > 0; }))
        continue;
      const std::string code(trim(report.species[s]));
      const std::size_t place = species_key.place_of(code, s);
      Series series{data, static_cast<int>(r), std::to_string(s + 2) + (panel.series.empty() ? ":xtic(1)" : ""),
                    Mark::stacked_bars};
      series.colour = member_colour(place);
      series.title = species_key.name_of(code, place);
      panel.series.push_back(std::move(series));
    }
    plan.figures.push_back(
        {name, "Forest gap model: diameter distribution in year " + std::to_string(report.year), {panel}, ""});
  }
  if (plan.figures.empty()) plan.warnings.push_back(file.path + ": no stand report holds a tree: no diameter figure");
  plan.data_files.emplace_back(data, table.str());
  return plan;
}

// ---- which file is which ----

enum class Kind { landscape, run_set, tracer, stand_reports };

// A model's input file given where a result file is wanted.
const ModelInfo* model_of_input_file(std::string_view name) {
  for (const ModelInfo& model : all_models())
    for (std::string_view input : model.inputs)
      if (input == name) return &model;
  return nullptr;
}

std::string known_result_files() {
  std::string names;
  for (const ModelInfo& model : all_models())
    for (std::string_view result : model.results) names += (names.empty() ? "" : ", ") + std::string(result);
  return names;
}

[[noreturn]] void unknown_file(const std::string& path) {
  const std::string name = base_name(path);
  if (const ModelInfo* model = model_of_input_file(name)) {
    std::string results;
    for (std::string_view result : model->results) results += (results.empty() ? "" : " and ") + std::string(result);
    throw ResultFileError(path + ": an input file of the " + std::string(model->name) +
                          " model, not a result file; a run of it writes " + results);
  }
  throw ResultFileError(path + ": not a result file of a tarvo model (those are " + known_result_files() + ")");
}

Kind kind_of(const std::string& path, const std::string& text) {
  const std::string name = base_name(path);
  if (name == "semi_out.txt") return Kind::landscape;
  if (name == "m_tracer_out.txt") return Kind::tracer;
  if (name == "m_print_out.txt") return Kind::stand_reports;
  if (model_of_result_file(name) != nullptr) return Kind::run_set;
  if (model_of_input_file(name) != nullptr) unknown_file(path);
  // A renamed file: tell it by its first line.
  const std::string start = lower(trim(text.substr(0, text.find('\n'))));
  if (start.starts_with("number of states")) return Kind::landscape;
  if (start.starts_with("simulation year")) return Kind::stand_reports;
  if (start.starts_with("number_of_runs")) return Kind::run_set;
  // A tracer line: the year, then figures with two decimals.
  const auto blank = start.find(' ');
  if (blank != std::string::npos && parse_integer(start.substr(0, blank))) {
    const auto figures = split_fixed_decimals(std::string_view(start).substr(blank), 2);
    if (figures && figures->size() >= 6) return Kind::tracer;
  }
  unknown_file(path);
}

}  // namespace

PlotPlan plan_plots(const std::string& path, const PlotOptions& options) {
  const std::string text = read_result_file(path);
  switch (kind_of(path, text)) {
    case Kind::landscape: return plan_landscape(parse_landscape(path, text), options);
    case Kind::tracer: return plan_tracer(parse_tracer(path, text), options);
    case Kind::stand_reports: return plan_stand_reports(parse_stand_reports(path, text));
    case Kind::run_set: {
      const RunSetFile file = parse_run_set(path, text);
      return file.statistics ? plan_run_set_statistics(file, options) : plan_run_set_series(file, options);
    }
  }
  return {};
}


}  // namespace tarvo::app
