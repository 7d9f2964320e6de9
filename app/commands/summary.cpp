#include "app/commands/summary.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "app/host/results.h"
#include "app/host/text.h"

namespace tarvo::app {

namespace {

// The columns a run-set summary shows: the model's own state, not the
// forcing it is driven by (river: N, P, chlorophyll, zooplankton, fish;
// cerio: eggs, females, males, algae and the total). The forest succession
// files hold only stand figures, all of which are shown.
std::size_t main_columns(const ModelInfo& model, std::size_t columns) {
  if (model.name == "river") return std::min<std::size_t>(5, columns);
  if (model.name == "cerio") return std::min<std::size_t>(7, columns);
  return columns;
}

std::string padded(std::string_view text, std::size_t width) {
  std::string result(text);
  if (result.size() < width) result.append(width - result.size(), ' ');
  return result;
}

std::string right(std::string_view text, std::size_t width) {
  std::string result;
  if (text.size() < width) result.append(width - text.size(), ' ');
  result += text;
  return result;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string run_set_summary(const ModelInfo& model, const std::string& dir) {
  const std::string out_path = join_path(dir, model.results[0]);
  const std::string dex_path = join_path(dir, model.results[1]);
  const RunSetFile out = parse_run_set(out_path, read_result_file(out_path));
  const RunSetFile dex = parse_run_set(dex_path, read_result_file(dex_path));
  const RunSetHeader& header = out.header;
  std::ostringstream text;
  text << header.title;
  if (!trim(header.subtitle).empty()) text << ": " << trim(header.subtitle);
  text << "\n";
  if (dex.runs.empty()) {
    text << "No run took place: the run set is empty (Number_of_runs " << header.runs << ").\n";
    return text.str();
  }
  const RunSetRun& first = out.runs.empty() ? dex.runs.front() : out.runs.front();
  text << plural(dex.runs.size(), "run", "runs") << " varying " << (first.parameter.empty() ? "nothing" : first.parameter);
  if (!first.rows.empty())
    text << "; " << plural(first.rows.size(), "row", "rows") << " per run, " << header.first_title << " "
         << first.rows.front().text[0] << " to " << first.rows.back().text[0];
  text << ".\n";

  const auto& titles = dex.header.column_titles;
  const std::size_t shown = main_columns(model, titles.size());
  std::size_t name_width = 6;
  for (std::size_t c = 0; c < shown; ++c) name_width = std::max(name_width, titles[c].size());
  for (const RunSetRun& run : dex.runs) {
    text << "\nrun " << run.number << ": " << run.parameter << " = " << short_number(run.value) << "\n";
    const auto end = run.statistics.find("end");
    const auto avg = run.statistics.find("avg");
    if (end == run.statistics.end() || avg == run.statistics.end()) {
      text << "  (no statistics for this run)\n";
      continue;
    }
    std::size_t value_width = 7;
    for (std::size_t c = 0; c < shown; ++c)
      value_width = std::max({value_width, end->second.text[c].size(), avg->second.text[c].size()});
    text << "  " << padded("column", name_width) << "  " << right("end", value_width) << "  "
         << right("average", value_width) << "\n";
    for (std::size_t c = 0; c < shown; ++c)
      text << "  " << padded(titles[c], name_width) << "  " << right(end->second.text[c], value_width) << "  "
           << right(avg->second.text[c], value_width) << "\n";
  }
  return text.str();
}

std::string landscape_summary(const ModelInfo& model, const std::string& dir) {
  const std::string path = join_path(dir, model.results[0]);
  const LandscapeFile file = parse_landscape(path, read_result_file(path));
  std::ostringstream text;
  text << "Semi-Markov landscape model: " << plural(file.states, "state", "states") << ", time step "
       << file.time_step << " decades, end time " << file.end_time << " decades.\n";
  if (file.rows.empty()) {
    text << "No rows were written.\n";
    return text.str();
  }
  const NumberRow& last = file.rows.back();
  text << plural(file.rows.size(), "row", "rows") << "; final state totals at time " << last.text[0] << ":\n";
  std::size_t width = 6;
  for (const auto& value : last.text) width = std::max(width, value.size());
  for (int s = 1; s <= file.states; ++s)
    text << "  state " << right(std::to_string(s), 2) << "  " << right(last.text[static_cast<std::size_t>(s)], width)
         << "\n";
  text << "  total     " << right(last.text.back(), width) << "  (" << file.rows.front().text.back() << " at time "
       << file.rows.front().text[0] << ")\n";
  return text.str();
}

std::string gap_summary(const ModelInfo& model, const std::string& dir) {
  const std::string print_path = join_path(dir, model.results[0]);
  const std::string tracer_path = join_path(dir, model.results[1]);
  const StandReportFile reports = parse_stand_reports(print_path, read_result_file(print_path));
  const TracerFile tracer = parse_tracer(tracer_path, read_result_file(tracer_path));
  std::ostringstream text;
  text << "Forest gap model: " << plural(reports.reports.size(), "stand report", "stand reports");
  if (!reports.reports.empty())
    text << " (years " << reports.reports.front().year << " to " << reports.reports.back().year << ")";
  text << ", " << plural(tracer.rows.size(), "tracer line", "tracer lines") << ".\n";
  if (!tracer.rows.empty()) {
    const NumberRow& last = tracer.rows.back();
    std::vector<std::string> labels = {"stem density (stems/ha)", "woody biomass (Mg/ha)",
                                       "s.d. of biomass among plots (Mg/ha)", "basal area (m2/ha)",
                                       "leaf-area index", "canopy height (m)"};
    const std::vector<std::string>* codes = reports.reports.empty() ? nullptr : &reports.reports.back().species;
    for (std::size_t s = 0; s + 7 < last.text.size(); ++s) {
      const std::string code = codes != nullptr && s < codes->size() ? std::string(trim((*codes)[s]))
                                                                      : "species " + std::to_string(s + 1);
      labels.push_back("basal area of " + code + " (m2/ha)");
    }
    std::size_t width = 0;
    for (const auto& label : labels) width = std::max(width, label.size());
    std::size_t value_width = 0;
    for (std::size_t v = 1; v < last.text.size(); ++v) value_width = std::max(value_width, last.text[v].size());
    text << "Last tracer line, year " << last.text[0] << ":\n";
    for (std::size_t v = 1; v < last.text.size() && v - 1 < labels.size(); ++v)
      text << "  " << padded(labels[v - 1], width) << "  " << right(last.text[v], value_width) << "\n";
  }
  if (!reports.reports.empty()) {
    const StandReport& report = reports.reports.back();
    text << "Stand aggregates of the year " << report.year << " report:\n";
    for (const std::string& line : report.aggregates) text << "  " << line << "\n";
  }
  return text.str();
}

}  // namespace

std::string summarise_results(const ModelInfo& model, const std::string& dir) {
  switch (model.layout) {
    case ResultLayout::landscape: return landscape_summary(model, dir);
    case ResultLayout::run_set: return run_set_summary(model, dir);
    case ResultLayout::gap: return gap_summary(model, dir);
  }
  return {};
}

}  // namespace tarvo::app
