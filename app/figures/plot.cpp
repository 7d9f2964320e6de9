#include "app/figures/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>

#include "app/host/catalogue.h"
#include "app/registry/registry.h"
#include "app/host/results.h"
#include "app/host/text.h"

namespace tarvo::app {

namespace {

// ---- words for titles and labels ----

// A title or subtitle as a reader sees it: the models' files join words with
// underscores where a field cannot hold a blank.
std::string display_text(std::string_view text) {
  std::string shown(trim(text));
  std::replace(shown.begin(), shown.end(), '_', ' ');
  // Runs of blanks ("Cladocera Stage  Structure") become one.
  std::string single;
  for (char c : shown)
    if (c != ' ' || single.empty() || single.back() != ' ') single += c;
  return std::string(trim(single));
}

// "(a)", "(b)", ... for the panels of a figure.
std::string panel_letter(std::size_t i) {
  std::string letter = "(";
  if (i >= 26) letter += static_cast<char>('a' + i / 26 - 1);
  letter += static_cast<char>('a' + i % 26);
  return letter + ")";
}

// The quantity and its unit, as an axis title: "dissolved nitrogen (mg/l)".
std::string axis_title(std::string_view quantity, std::string_view unit) {
  std::string title(quantity);
  if (!unit.empty() && unit != "1") title += " (" + std::string(unit) + ")";
  return title;
}

// A column name of the registry split into its family and its index:
// "basal_area[2]" is basal_area and 2; "nitrogen" has index 0.
struct ColumnName {
  std::string family;
  int index = 0;
};

ColumnName split_name(std::string_view name) {
  const auto open = name.find('[');
  if (open == std::string_view::npos) return {std::string(name), 0};
  return {std::string(name.substr(0, open)), parse_integer(name.substr(open + 1, name.find(']') - open - 1)).value_or(0)};
}

// The placeholder the registry gives a family's index ("species" for
// "basal_area[species]"), or "" when the family has none or is unknown.
std::string placeholder_of(std::string_view file_name, std::string_view family) {
  const ModelInfo* model = model_of_result_file(file_name);
  if (model == nullptr) return "";
  std::string out_file(file_name);
  if (const auto at = out_file.find("_dex.txt"); at != std::string::npos) out_file.replace(at, 8, "_out.txt");
  for (const registry::ResultSpec& spec : registry::result_specs(*model)) {
    const std::string_view name = spec.name;
    if (spec.file != out_file || !name.starts_with(family) || name.size() <= family.size() ||
        name[family.size()] != '[')
      continue;
    return std::string(name.substr(family.size() + 1, name.find(']') - family.size() - 1));
  }
  return "";
}

// What a column of a result file is called in a figure.
struct Quantity {
  std::string name;         // the registry's name ("basal_area[2]")
  std::string description;  // for one column: "basal area of birch"
  std::string general;      // for all columns of the family: "basal area of the species"
  std::string unit;
  std::string member;       // the indexed member's name ("birch", "state 2"), "" when not indexed
};

// The names of the members of an index family, when something better than
// a number is known (species named by the input file, codes of the gap model).
struct MemberNames {
  std::string placeholder;             // "species"
  std::vector<std::string> names;      // by index from 1
};

Quantity quantity_of(std::string_view file_name, const registry::ResultColumn& column,
                     const MemberNames& members = {}, std::string_view printed_title = "") {
  Quantity quantity{column.name, column.description, column.description, column.unit, ""};
  // A column the registry does not know is called what the file calls it.
  if (!printed_title.empty() && (column.description.empty() || column.description.starts_with("a column the registry")))
    quantity.description = quantity.general = std::string(printed_title);
  const ColumnName name = split_name(column.name);
  // The registry writes an indexed column's description as the family's,
  // followed by the index in brackets; a remark in parentheses at its end
  // ("(share mode)") is for the documents, not for an axis.
  if (const auto bracket = quantity.general.rfind(" ["); name.index > 0 && bracket != std::string::npos)
    quantity.general.erase(bracket);
  if (quantity.general.ends_with(")"))
    if (const auto remark = quantity.general.rfind(" ("); remark != std::string::npos) quantity.general.erase(remark);
  if (name.index == 0) quantity.description = quantity.general;
  if (name.index == 0) return quantity;
  const std::string placeholder = placeholder_of(file_name, name.family);
  const std::size_t i = static_cast<std::size_t>(name.index);
  if (!members.names.empty() && members.placeholder == placeholder && i <= members.names.size())
    quantity.member = members.names[i - 1];
  else
    quantity.member = (placeholder.empty() ? std::string("number") : placeholder) + " " + std::to_string(i);
  const std::string phrase = "the " + placeholder;
  quantity.description = quantity.general;
  if (const auto at = quantity.description.find(phrase); !placeholder.empty() && at != std::string::npos)
    quantity.description.replace(at, phrase.size(), quantity.member);
  else
    quantity.description += ": " + quantity.member;
  return quantity;
}

// ---- what the input files beside a result file say ----

// The label written before an input entry's value: the token before it in a
// label/value file, the text before its columns in a fixed-column record.
std::string label_of(const registry::InputEntry& entry, const registry::InputFiles& files) {
  const auto found = files.text.find(entry.file);
  if (found == files.text.end()) return "";
  const std::string& text = found->second;
  if (entry.fixed_columns()) {
    const auto line_start = text.rfind('\n', entry.offset == 0 ? 0 : entry.offset - 1);
    const std::size_t from = line_start == std::string::npos ? 0 : line_start + 1;
    return std::string(trim(std::string_view(text).substr(from, entry.offset - from)));
  }
  std::size_t end = std::min(entry.offset, text.size());
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (end > 0 && blank(text[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !blank(text[start - 1])) --start;
  return text.substr(start, end - start);
}

// The input files of the model beside a result file.
struct Inputs {
  const ModelInfo* model = nullptr;
  registry::InputFiles files;
  registry::Layout layout;
};

Inputs inputs_beside(const std::string& result_path) {
  Inputs inputs;
  inputs.model = model_of_result_file(base_name(result_path));
  if (inputs.model == nullptr) return inputs;
  inputs.files = registry::read_inputs(*inputs.model, directory_of(result_path));
  if (inputs.files.text.empty()) return inputs;
  inputs.layout = registry::lay_out(*inputs.model, inputs.files);
  return inputs;
}

// What distinguishes a family's labels from one another: "dbh_birch_cm",
// "dbh_oak_cm" and "dbh_beech_cm" name birch, oak and beech. Nothing when the
// labels do not differ by a word (such as "d1", "d2").
std::optional<std::vector<std::string>> distinct_parts(const std::vector<std::string>& labels) {
  if (labels.size() < 2) return std::nullopt;
  const std::string& first = labels.front();
  std::size_t prefix = first.size();  // characters all labels begin with
  std::size_t suffix = first.size();  // characters all labels end with
  for (const std::string& label : labels) {
    std::size_t p = 0;
    while (p < prefix && p < label.size() && label[p] == first[p]) ++p;
    prefix = p;
    std::size_t q = 0;
    while (q < suffix && q < label.size() && label[label.size() - 1 - q] == first[first.size() - 1 - q]) ++q;
    suffix = q;
  }
  // Cut at the separators, so that letters two names happen to share stay
  // with their names ("birch" and "beech" both end in "ch").
  const std::size_t separator = prefix == 0 ? std::string::npos : first.rfind('_', prefix - 1);
  prefix = separator == std::string::npos ? 0 : separator + 1;
  const std::size_t tail = first.find('_', first.size() - std::min(suffix, first.size()));
  suffix = suffix == 0 || tail == std::string::npos ? 0 : first.size() - tail;
  std::vector<std::string> parts;
  for (const std::string& label : labels) {
    if (prefix + suffix >= label.size()) return std::nullopt;
    std::string part = label.substr(prefix, label.size() - suffix - prefix);
    if (!std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isalpha(c) != 0; }))
      return std::nullopt;
    if (std::find(parts.begin(), parts.end(), part) != parts.end()) return std::nullopt;
    parts.push_back(part);
  }
  return parts;
}

// Species of the forest succession model as its input labels name them:
// the first family of per-species entries whose labels differ by a word.
MemberNames species_of_input(const Inputs& inputs, std::size_t count) {
  MemberNames names{"species", {}};
  std::vector<std::string> tried;
  for (const registry::InputEntry& first : inputs.layout.entries) {
    const ColumnName name = split_name(first.name);
    if (name.index != 1 || std::find(tried.begin(), tried.end(), name.family) != tried.end()) continue;
    tried.push_back(name.family);
    std::vector<std::string> labels;
    for (std::size_t s = 1; s <= count; ++s) {
      const registry::InputEntry* entry = inputs.layout.find(name.family + "[" + std::to_string(s) + "]");
      if (entry == nullptr) break;
      labels.push_back(label_of(*entry, inputs.files));
    }
    if (labels.size() != count) continue;
    if (const auto parts = distinct_parts(labels)) {
      names.names = *parts;
      return names;
    }
  }
  return names;
}

// The varied parameter of a run set as a heading: its name as the input
// writes it, and the unit the registry gives the entry the name labels.
std::string parameter_heading(const Inputs& inputs, const std::string& parameter) {
  if (parameter.empty()) return "run";
  for (const registry::InputEntry& entry : inputs.layout.entries) {
    if (entry.name.starts_with("sensitivity")) continue;
    if (lower(label_of(entry, inputs.files)) == lower(parameter)) return axis_title(parameter, entry.spec->unit);
  }
  return parameter;
}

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
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    if (v < 0) return std::nullopt;
    if (v > 0) positive.push_back(v);
  }
  if (positive.empty()) return std::nullopt;
  std::sort(positive.begin(), positive.end());
  const double largest = positive.back();
  LogFit fit;
  fit.wanted = largest >= 300 * positive[positive.size() / 4];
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

std::string joined(const std::vector<std::string>& words, std::string_view separator = "  ") {
  std::string line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += separator;
    line += words[i];
  }
  return line;
}

[[noreturn]] void nothing_to_draw(const std::string& path, const std::string& what) {
  throw ResultFileError(path + ": nothing to draw: " + what);
}

// Lines drawn over one another never hide: the first is the widest, each
// later one narrower, so that identical lines show as nested stripes.
std::string nested_width(std::size_t i, std::size_t count) {
  char width[16];
  std::snprintf(width, sizeof width, "%.1f", 1.5 + 1.3 * static_cast<double>(count - 1 - i));
  return width;
}

std::string point_size(std::size_t i, std::size_t count) {
  char size[16];
  std::snprintf(size, sizeof size, "%.1f", 0.8 + 0.4 * static_cast<double>(count - 1 - i));
  return size;
}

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
        << joined(header.column_titles) << "\n# one block per run, two empty lines between runs\n";
  for (const RunSetRun& run : file.runs) {
    table << "# run " << run.number << ": " << run.parameter << " = " << run.value_text << "\n";
    for (const NumberRow& row : run.rows) table << joined(row.text) << "\n";
    table << "\n\n";
  }
  PlotPlan plan;
  plan.data_files.emplace_back(data, table.str());
  const std::string heading = parameter_heading(inputs, file.runs.front().parameter);
  auto panel_of = [&](std::size_t column) -> std::optional<Panel> {
    const Quantity quantity = quantity_of(name, columns[column], members, header.column_titles[column]);
    std::vector<double> values;
    for (const RunSetRun& run : file.runs)
      for (const NumberRow& row : run.rows) values.push_back(row.value[column + 1]);
    if (all_unusable(values)) {
      plan.warnings.push_back(unusable_warning(file.path, header.column_titles[column], quantity));
      return std::nullopt;
    }
    Panel panel{"", axis_title(time.name, time.unit), axis_title(quantity.description, quantity.unit), {}, {}};
    panel.key = true;
    for (std::size_t r = 0; r < file.runs.size(); ++r)
      panel.series.push_back({data, static_cast<int>(r), "1:" + std::to_string(column + 2),
                              "lines lw " + nested_width(r, file.runs.size()), run_label(file.runs[r])});
    choose_axis(panel, values, options);
    return panel;
  };
  add_group_figures(plan, header, stem, "", options, panel_of);
  if (plan.figures.empty()) nothing_to_draw(file.path, "every column is NaN or infinite");
  for (Figure& figure : plan.figures) figure.key_title = heading;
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
  static const char* points[] = {"7", "5", "9", "13"};
  auto panel_of = [&](std::size_t column) -> std::optional<Panel> {
    const Quantity quantity = quantity_of(name, columns[column], members, header.column_titles[column]);
    std::vector<double> values;
    for (const RunSetRun& run : file.runs)
      for (const Shown& statistic : shown)
        if (const auto found = run.statistics.find(tags[statistic.tag]); found != run.statistics.end())
          values.push_back(found->second.value[column]);
    if (all_unusable(values)) {
      plan.warnings.push_back(unusable_warning(file.path, header.column_titles[column], quantity));
      return std::nullopt;
    }
    Panel panel{"", heading, axis_title(quantity.description, quantity.unit),
                {}, {}};
    panel.key = true;
    panel.margin_x = true;
    for (std::size_t s = 0; s < shown.size(); ++s)
      panel.series.push_back({data, -1, "1:" + std::to_string(2 + 5 * column + shown[s].tag),
                              "linespoints lw " + nested_width(s, shown.size()) + " pt " + points[s] + " ps " +
                                  point_size(s, shown.size()),
                              shown[s].name});
    choose_axis(panel, values, options);
    return panel;
  };
  add_group_figures(plan, header, stem, ", statistics of every run", options, panel_of);
  if (plan.figures.empty()) nothing_to_draw(file.path, "every column is NaN or infinite");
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
  for (const NumberRow& row : file.rows) table << joined(row.text) << "\n";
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
    panel.series.push_back({data, -1, "1:" + std::to_string(s + 1), "lines lw 2", quantity.member});
  }
  panel.series.push_back(
      {data, -1, "1:" + std::to_string(file.states + 2), "lines lw 2 dt 2 lc rgb 'black'", total.description});
  for (const NumberRow& row : file.rows) values.push_back(row.value.back());
  if (all_unusable(values)) nothing_to_draw(file.path, "every amount is NaN or infinite");
  // The sum of all states sits above every state: the axis starts at zero
  // and leaves room above it, so that its line stays clear of the border.
  choose_axis(panel, values, options);
  if (panel.axis == ValueAxis::logarithmic && options.log != LogChoice::always) panel.axis = ValueAxis::from_zero;
  plan.figures.push_back({stem + "-states", "Semi-Markov landscape model: the states over time",
                          {panel}, ""});
  return plan;
}

// ---- the gap model ----

// Species codes of the gap model, from the stand reports beside the tracer.
std::vector<std::string> species_codes(const std::string& tracer_path, std::size_t count) {
  std::vector<std::string> codes;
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
  for (const NumberRow& row : file.rows) table << joined(row.text) << "\n";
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
  auto line = [&](std::size_t column, std::string title, const char* style = "lines lw 2") {
    return Series{data, -1, "1:" + std::to_string(column + 1), style, std::move(title)};
  };
  const std::string year = quantity(0).name;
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
       {{data, -1, "1:3:4", "yerrorbars lc rgb '#9a9a9a' lw 1 pt 0", ""}, line(2, "", "lines lw 2.5 lc rgb '#7a0177'")}},
      values_of({2}), 2);
  Panel basal{quantity(4).description + " and of each species", year, axis_title(quantity(7).general, quantity(7).unit), {}, {}};
  basal.key = true;
  basal.series.push_back(line(4, quantity(4).description, "lines lw 2.5 lc rgb 'black'"));
  for (std::size_t s = 0; s < species; ++s) basal.series.push_back(line(7 + s, codes[s]));
  add(std::move(basal), values_of({4}, 7), 4);
  add({quantity(5).description, year, axis_title(quantity(5).description, quantity(5).unit), {}, {line(5, "")}},
      values_of({5}), 5);
  add({quantity(6).description, year, axis_title(quantity(6).description, quantity(6).unit), {}, {line(6, "")}},
      values_of({6}), 6);
  for (std::size_t p = 0; p < figure.panels.size(); ++p)
    figure.panels[p].title = panel_letter(p) + " " + figure.panels[p].title;
  if (figure.panels.empty()) nothing_to_draw(file.path, "every figure is NaN or infinite");
  agree_on_axes(figure, options);
  plan.figures.push_back(std::move(figure));
  return plan;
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
    char name[64];
    std::snprintf(name, sizeof name, "%s-diameters-year-%04d", stem.c_str(), report.year);
    Panel panel{"", axis_title("diameter at breast height, 10-cm classes", diameter_unit), axis_title(trees, trees_unit),
                {"set style data histograms", "set style histogram rowstacked", "set style fill solid 0.85 border -1",
                 "set boxwidth 0.8", common_scale},
                {}};
    panel.axis = ValueAxis::from_zero;
    panel.key = true;
    const bool empty = std::all_of(report.all_classes.value.begin(), report.all_classes.value.end(),
                                   [](double count) { return count == 0; });
    if (empty) panel.settings.push_back("set label 'no trees' at graph 0.5, 0.5 center");
    for (std::size_t s = 0; s < report.species.size(); ++s)
      panel.series.push_back({data, static_cast<int>(r),
                              std::to_string(s + 2) + (s == 0 ? ":xtic(1)" : ""), "histograms",
                              std::string(trim(report.species[s]))});
    plan.figures.push_back(
        {name, "Forest gap model: diameter distribution in year " + std::to_string(report.year), {panel}, ""});
  }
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

namespace {

// The value axis of a panel, and the headroom that keeps a line at the top
// of the data clear of the border.
void write_axis(std::ostringstream& script, const Panel& panel) {
  script << "unset logscale y\nset autoscale y\nset format y '% h'\n";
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

std::size_t key_entries(const Panel& panel) {
  return static_cast<std::size_t>(std::count_if(panel.series.begin(), panel.series.end(),
                                                [](const Series& series) { return !series.title.empty(); }));
}

}  // namespace

std::string gnuplot_script(const Figure& figure, ImageFormat format) {
  const std::size_t panels = std::max<std::size_t>(1, figure.panels.size());
  const bool multi = figure.panels.size() > 1;
  const std::size_t columns = panels == 1 ? 1 : panels <= 4 ? 2 : 3;
  const std::size_t rows = (panels + columns - 1) / columns;
  // One legend for the whole figure, from the first panel that carries it,
  // in a band of its own under the figure's title.
  const auto keyed = std::find_if(figure.panels.begin(), figure.panels.end(),
                                  [](const Panel& p) { return p.key && key_entries(p) > 0; });
  const std::size_t entries = keyed == figure.panels.end() ? 0 : key_entries(*keyed);
  const int width = static_cast<int>(columns == 1 ? 960 : 660 * columns);
  // As many entries to a line of the legend as fit across the figure.
  std::size_t longest = 0;
  if (keyed != figure.panels.end())
    for (const Series& series : keyed->series) longest = std::max(longest, series.title.size());
  const std::size_t fit = static_cast<std::size_t>(0.9 * width / (7.0 * static_cast<double>(longest) + 70));
  const std::size_t key_columns = std::clamp<std::size_t>(fit, 1, std::max<std::size_t>(entries, 1));
  const std::size_t key_rows =
      entries == 0 ? 0 : (entries + key_columns - 1) / key_columns + (figure.key_title.empty() ? 0 : 1);
  // Pixels around and between the panels: the figure's title and the legend
  // above, tic labels and axis titles beside and below.
  const int title_band = 40;
  const int key_band = multi && entries > 0 ? static_cast<int>(20 * key_rows) + 8 : 0;
  const int top = title_band + key_band + 50, bottom = 58, left = 100, right = 25, gap_x = 120, gap_y = 92;
  const int cell_height = 320;
  const int height = multi ? top + bottom + static_cast<int>(rows) * cell_height + static_cast<int>(rows - 1) * gap_y : 560;
  const double plot_width = (width - left - right - static_cast<double>(columns - 1) * gap_x) / static_cast<double>(columns);
  const std::string image = figure.name + (format == ImageFormat::svg ? ".svg" : ".png");
  std::ostringstream script;
  script << "# " << figure.title << "\n"
         << "# Draws " << image << " from the data beside it: run `gnuplot " << figure.name
         << ".gp` in this folder after editing.\n";
  if (format == ImageFormat::svg)
    script << "set terminal svg size " << width << "," << height
           << " dynamic noenhanced font 'Helvetica,12' background rgb 'white'\n";
  else
    script << "set terminal pngcairo size " << width << "," << height
           << " noenhanced font 'Helvetica,11' background rgb 'white'\n";
  script << "set output " << gnuplot_quote(image) << "\n"
         << "set grid\nset autoscale xfix\n";
  if (multi) script << "set multiplot title " << gnuplot_quote(figure.title) << " font ',14'\n";
  auto screen = [](double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", fraction);
    return std::string(text);
  };
  auto margins = [&](double l, double r, double b, double t) {
    script << "set lmargin at screen " << screen(l) << "; set rmargin at screen " << screen(r)
           << "\nset bmargin at screen " << screen(b) << "; set tmargin at screen " << screen(t) << "\n";
  };
  for (std::size_t p = 0; p < figure.panels.size(); ++p) {
    const Panel& panel = figure.panels[p];
    script << "\n";
    if (multi) {
      const double x = left + static_cast<double>(p % columns) * (plot_width + gap_x);
      const double y = top + static_cast<double>(p / columns) * (cell_height + gap_y);
      margins(x / width, (x + plot_width) / width, 1 - (y + cell_height) / height, 1 - y / height);
      script << "set title " << gnuplot_quote(panel.title) << "\nunset key\n";
    } else {
      script << "set title "
             << gnuplot_quote(panel.title.empty() ? figure.title : figure.title + ": " + panel.title) << "\n";
      if (panel.key && key_entries(panel) > 0)
        script << "set key outside right top vertical samplen 2"
               << (figure.key_title.empty() ? "" : " title " + gnuplot_quote(figure.key_title)) << "\n";
      else
        script << "unset key\n";
    }
    script << "set xlabel " << gnuplot_quote(panel.xlabel) << "\nset ylabel " << gnuplot_quote(panel.ylabel) << "\n";
    write_axis(script, panel);
    for (const std::string& setting : panel.settings) script << setting << "\n";
    script << "plot";
    for (std::size_t s = 0; s < panel.series.size(); ++s) {
      const Series& series = panel.series[s];
      script << (s == 0 ? " " : ", \\\n     ") << gnuplot_quote(series.data);
      if (series.index >= 0) script << " index " << series.index;
      script << " using " << series.columns << " with " << series.style;
      script << (series.title.empty() ? std::string(" notitle") : " title " + gnuplot_quote(series.title));
    }
    script << "\n";
  }
  if (multi && keyed != figure.panels.end()) {
    // The legend: the keyed panel's series once more, without data, in the
    // band under the title.
    script << "\n# The legend of every panel\n";
    margins(0.02, 0.98, 1 - static_cast<double>(title_band + key_band) / height,
            1 - static_cast<double>(title_band) / height);
    script << "unset title\nunset xlabel\nunset ylabel\nunset border\nunset tics\nunset grid\nunset logscale y\n"
           << "set xrange [0:1]\nset yrange [0:1]\n"
           << "set key inside center center horizontal maxcols " << key_columns << " samplen 2"
           << (figure.key_title.empty() ? "" : " title " + gnuplot_quote(figure.key_title)) << "\n";
    script << "plot";
    bool first = true;
    for (const Series& series : keyed->series) {
      script << (first ? " " : ", \\\n     ") << "NaN with " << series.style
             << (series.title.empty() ? std::string(" notitle") : " title " + gnuplot_quote(series.title));
      first = false;
    }
    script << "\n";
  }
  if (multi) script << "\nunset multiplot\n";
  return script.str();
}

}  // namespace tarvo::app
