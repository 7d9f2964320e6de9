/*
 * Turns a model's result files into a short text report, and separately into warnings about NaN or
 * infinite values. The model's layout picks one of three reporters, which read their files through
 * callbacks and keep counts, first and last rows or the current run rather than whole files. A run
 * set takes three passes: the out file for its header and times, the dex file for the number of
 * runs, and the dex file again for the blocks, because the headline with the count is printed
 * before them. Table values are copied as the file's own text, so no digits are lost or added.
 */
#include "app/commands/summary.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>

#include "app/host/results.h"
#include "app/registry/registry.h"
#include "app/host/text.h"

namespace tarvo::app {

namespace {

// The columns a run-set summary shows: the model's own state, not the
// forcing it is driven by (river: N, P, chlorophyll, zooplankton, fish;
// cerio: eggs, females, males, algae and the total). The forest succession
// files hold only stand figures, all of which are shown.
std::size_t main_columns(const ModelInfo& model, std::size_t columns) {
  // The minimum protects a file with fewer columns than the model normally has: three columns in a
  // river file give 3, not 5, and the loops over the titles stay in range.
  if (model.name == "river") return std::min<std::size_t>(5, columns);
  if (model.name == "cerio") return std::min<std::size_t>(7, columns);
  return columns;
}

// Left-aligns text by adding blanks after it. Text longer than width comes back whole, so callers
// work out the widest entry first. Widths count bytes.
std::string padded(std::string_view text, std::size_t width) {
  std::string result(text);
  if (result.size() < width) result.append(width - result.size(), ' ');
  return result;
}

// The counterpart of padded for numbers: the blanks go in front, and text that is too long is
// again kept whole.
std::string right(std::string_view text, std::size_t width) {
  std::string result;
  if (text.size() < width) result.append(width - text.size(), ' ');
  result += text;
  return result;
}

// Exactly 1 takes the singular, so 0 gives "0 runs".
std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// A run set of many runs lists the first ones; `tarvo export` gives all.
constexpr std::size_t runs_listed = 50;

// What the summary shows of an out file: its header, the first run's
// parameter and its rows' count and first and last times.
struct OutFacts {
  RunSetHeader header;
  int runs = 0;
  std::string parameter;
  // Rows of the first run alone; the headline quotes it as the number of rows per run.
  std::size_t first_run_rows = 0;
  std::string first_time, last_time;
};

// Reads the out file once, with callbacks that write straight into facts. A file without runs
// leaves the counts at 0 and the texts empty, which run_set_summary tests for.
OutFacts out_facts(const std::string& path) {
  OutFacts facts;
  // A reference, so the count the callbacks raise is the one returned inside facts.
  int& runs = facts.runs;
  ResultLines lines(path);
  RunSetVisitor visitor;
  visitor.header = [&](const RunSetHeader& header, bool) { facts.header = header; };
  visitor.run = [&](const RunSetRun& run) {
    if (++runs == 1) facts.parameter = run.parameter;
  };
  visitor.row = [&](const RunSetRun&, const NumberRow& row) {
    // Rows of later runs are skipped. This relies on the run callback coming before the rows of
    // that run, so that runs is already 1 when the first row arrives.
    if (runs != 1) return;
    // The test sees the count before it is raised, so the first row alone sets first_time, while
    // last_time is overwritten until the run ends.
    if (facts.first_run_rows++ == 0) facts.first_time = row.text[0];
    facts.last_time = row.text[0];
  };
  read_run_set(lines, visitor);
  return facts;
}

// Counts the runs in a pass of its own, since the headline needs the total before the first block
// is written. The other callbacks stay unset, so read_run_set has to cope with empty ones.
std::size_t runs_in(const std::string& dex_path) {
  std::size_t runs = 0;
  ResultLines lines(dex_path);
  RunSetVisitor visitor;
  visitor.run = [&](const RunSetRun&) { ++runs; };
  read_run_set(lines, visitor);
  return runs;
}

// One run's block: its end and average of every shown column.
void describe_run(const RunSetRun& run, const std::vector<std::string>& titles, std::size_t shown,
                  std::size_t name_width, std::ostream& text) {
  text << "\nrun " << run.number << ": " << run.parameter << " = " << short_number(run.value) << "\n";
  const auto end = run.statistics.find("end");
  const auto avg = run.statistics.find("avg");
  // Both rows are needed for the table; with either one missing the block says so instead of
  // reading through an end iterator.
  if (end == run.statistics.end() || avg == run.statistics.end()) {
    text << "  (no statistics for this run)\n";
    return;
  }
  // 7 is the length of "average", so the heading fits even above short numbers. Both columns share
  // the width of the longest value in either: an entry of 11 characters makes both 11 wide.
  std::size_t value_width = 7;
  for (std::size_t c = 0; c < shown; ++c)
    value_width = std::max({value_width, end->second.text[c].size(), avg->second.text[c].size()});
  text << "  " << padded("column", name_width) << "  " << right("end", value_width) << "  "
       << right("average", value_width) << "\n";
  for (std::size_t c = 0; c < shown; ++c)
    text << "  " << padded(titles[c], name_width) << "  " << right(end->second.text[c], value_width) << "  "
         << right(avg->second.text[c], value_width) << "\n";
}

// Prints the title, a headline from the first run, then a block for each of the first runs_listed
// runs. It needs results[0] to be the out file and results[1] the dex file.
void run_set_summary(const ModelInfo& model, const std::string& dir, std::ostream& text) {
  const std::string out_path = join_path(dir, model.results[0]);
  const std::string dex_path = join_path(dir, model.results[1]);
  const OutFacts out = out_facts(out_path);
  const std::size_t runs = runs_in(dex_path);
  const RunSetHeader& header = out.header;
  text << header.title;
  // A subtitle of blanks counts as none, so no colon is left dangling after the title.
  if (!trim(header.subtitle).empty()) text << ": " << trim(header.subtitle);
  text << "\n";
  if (runs == 0) {
    text << "No run took place: the run set is empty (Number_of_runs " << header.runs << ").\n";
    return;
  }

  // The dex file, run by run: each run's block once its statistics are read.
  ResultLines lines(dex_path);
  std::vector<std::string> titles;
  // name_width starts at 6, the length of the heading "column", and grows with the titles. These
  // variables carry state between the callbacks below: the header sets the widths, and the runs
  // raise listed.
  std::size_t shown = 0, name_width = 6, listed = 0;
  std::optional<RunSetRun> run;
  auto finish_run = [&] {
    // Before the first run there is nothing to describe, and the && keeps listed unchanged. After
    // that listed goes up for unprinted runs too, so it ends as the total: run 50 is tested with
    // 49 and printed, run 51 with 50 and not.
    if (run && listed++ < runs_listed) describe_run(*run, titles, shown, name_width, text);
  };
  RunSetVisitor visitor;
  visitor.header = [&](const RunSetHeader& dex_header, bool) {
    titles = dex_header.column_titles;
    shown = main_columns(model, titles.size());
    for (std::size_t c = 0; c < shown; ++c) name_width = std::max(name_width, titles[c].size());
  };
  visitor.run = [&](const RunSetRun& next) {
    // An empty run marks the first call, the moment for the headline. The parameter comes from the
    // out file, or from the dex file when the out file holds no run.
    if (!run) {
      const std::string& parameter = out.runs == 0 ? next.parameter : out.parameter;
      text << plural(runs, "run", "runs") << " varying " << (parameter.empty() ? "nothing" : parameter);
      if (out.first_run_rows > 0)
        text << "; " << plural(out.first_run_rows, "row", "rows") << " per run, " << header.first_title << " "
             << out.first_time << " to " << out.last_time;
      text << ".\n";
    }
    // The previous run is complete once the next one begins, so it has to be printed before run is
    // overwritten.
    finish_run();
    run = next;
  };
  visitor.statistic = [&](const RunSetRun&, const std::string& tag, const NumberRow& row) {
    // Statistics arrive after the run callback, so they are put into the kept copy; run must
    // already be set here. Other tags are dropped, as describe_run prints these two.
    if (tag == "end" || tag == "avg") run->statistics[tag] = row;
  };
  read_run_set(lines, visitor);
  // No further run follows the last one to trigger its block, so it is finished by hand.
  finish_run();
  // With 60 runs listed is 60, and the line reads "10 more runs".
  if (listed > runs_listed)
    text << "\n... and " << plural(listed - runs_listed, "more run", "more runs")
         << " (tarvo export lists every one).\n";
}

// Reads the file once, keeping the first and the last row. The last gives the table and the first
// the total to compare with.
void landscape_summary(const ModelInfo& model, const std::string& dir, std::ostream& text) {
  const std::string path = join_path(dir, model.results[0]);
  LandscapeFile file;
  std::optional<NumberRow> first, last;
  std::size_t rows = 0;
  ResultLines lines(path);
  read_landscape(
      lines, [&](const LandscapeFile& header) { file = header; },
      [&](const NumberRow& row) {
        ++rows;
        if (!first) first = row;
        last = row;
      });
  // A negative count becomes 0 before the cast; cast directly it would turn into a huge unsigned
  // number and the loop below would run off the row.
  const std::size_t states = static_cast<std::size_t>(std::max(file.states, 0));
  text << "Semi-Markov landscape model: " << file.states_text << (file.states == 1 ? " state" : " states")
       << ", time step " << file.time_step << " decades, end time " << file.end_time << " decades.\n";
  if (!last) {
    text << "No rows were written.\n";
    return;
  }
  text << plural(rows, "row", "rows") << "; final state totals at time " << last->text[0] << ":\n";
  std::size_t width = 6;
  for (const auto& value : last->text) width = std::max(width, value.size());
  // Entry 0 of a row is the time, so state s sits at index s and the total is the last entry. A
  // row must hold at least states + 1 entries.
  for (std::size_t s = 1; s <= states; ++s)
    text << "  state " << right(std::to_string(s), 2) << "  " << right(last->text[s], width) << "\n";
  text << "  total     " << right(last->text.back(), width) << "  (" << first->text.back() << " at time "
       << first->text[0] << ")\n";
}

// Combines two files: the stand reports give the years, species codes and aggregates, and the
// tracer gives the table of values. Either may turn out to hold no records, and the parts that
// need it are then left out.
void gap_summary(const ModelInfo& model, const std::string& dir, std::ostream& text) {
  const std::string print_path = join_path(dir, model.results[0]);
  const std::string tracer_path = join_path(dir, model.results[1]);
  std::size_t reports = 0, tracer_lines = 0;
  int first_year = 0;
  std::optional<StandReport> report;
  {
    ResultLines lines(print_path);
    read_stand_reports(lines, [&](const StandReport& next) {
      // The first report gives the starting year. Every report then replaces the one before, so
      // memory holds a single report however many there are.
      if (reports++ == 0) first_year = next.year;
      report = next;
    });
  }
  std::optional<NumberRow> last;
  {
    ResultLines lines(tracer_path);
    read_tracer(lines, [&](const NumberRow& row) {
      ++tracer_lines;
      last = row;
    });
  }
  text << "Forest gap model: " << plural(reports, "stand report", "stand reports");
  if (report) text << " (years " << first_year << " to " << report->year << ")";
  text << ", " << plural(tracer_lines, "tracer line", "tracer lines") << ".\n";
  if (last) {
    // The order matters: label i belongs to entry i + 1 of the tracer line, because entry 0 is the
    // year. These six cover entries 1 to 6, and the species follow from entry 7.
    std::vector<std::string> labels = {"stem density (stems/ha)", "woody biomass (Mg/ha)",
                                       "s.d. of biomass among plots (Mg/ha)", "basal area (m2/ha)",
                                       "leaf-area index", "canopy height (m)"};
    const std::vector<std::string>* codes = report ? &report->species : nullptr;
    // Written as a sum so that a short line cannot make an unsigned subtraction wrap round. A line
    // of 10 entries gives s = 0, 1 and 2, thus three species.
    for (std::size_t s = 0; s + 7 < last->text.size(); ++s) {
      // Codes come from the last stand report. Without a report, or with more tracer columns than
      // codes, a number such as "species 3" stands in.
      const std::string code = codes != nullptr && s < codes->size() ? std::string(trim((*codes)[s]))
                                                                      : "species " + std::to_string(s + 1);
      labels.push_back("basal area of " + code + " (m2/ha)");
    }
    std::size_t width = 0;
    for (const auto& label : labels) width = std::max(width, label.size());
    std::size_t value_width = 0;
    for (std::size_t v = 1; v < last->text.size(); ++v) value_width = std::max(value_width, last->text[v].size());
    text << "Last tracer line, year " << last->text[0] << ":\n";
    // Both limits are needed: a line with fewer entries than labels prints the entries it has.
    for (std::size_t v = 1; v < last->text.size() && v - 1 < labels.size(); ++v)
      text << "  " << padded(labels[v - 1], width) << "  " << right(last->text[v], value_width) << "\n";
  }
  if (report) {
    text << "Stand aggregates of the year " << report->year << " report:\n";
    for (const std::string& line : report->aggregates) text << "  " << line << "\n";
  }
}

}  // namespace

void summarise_results(const ModelInfo& model, const std::string& dir, std::ostream& text) {
  // With no default branch, a compiler that checks enum switches can point here when a new layout
  // is added.
  switch (model.layout) {
    case ResultLayout::landscape: return landscape_summary(model, dir, text);
    case ResultLayout::run_set: return run_set_summary(model, dir, text);
    case ResultLayout::gap: return gap_summary(model, dir, text);
  }
}

std::string summarise_results(const ModelInfo& model, const std::string& dir) {
  std::ostringstream text;
  summarise_results(model, dir, text);
  return text.str();
}

// Leaves the scanning to the registry and words one warning for each column it lists. An empty
// result means that no such value was found, which the closing line keeps true by being added last
// and on condition.
std::vector<std::string> non_finite_warnings(const ModelInfo& model, const std::string& dir) {
  std::vector<std::string> warnings;
  const std::string time_word = model.layout == ResultLayout::gap ? "year " : "time ";
  for (std::string_view result : model.results) {
    const std::string path = join_path(dir, result);
    if (!file_exists(path)) continue;
    const registry::NonFiniteColumns found = registry::non_finite_columns(path);
    // An entry without a time was found in the statistics rather than in a row of the series. In a
    // run set the text reads like "N holds nan, first at time 12 of run 3 (row 40)"; other layouts
    // leave out the run.
    for (const registry::NonFinite& value : found.first)
      warnings.push_back(
          path + ": " + value.variable + " holds " + value.value + ", first " +
          (value.time.empty() ? std::string("in the statistics") : "at " + time_word + value.time) +
          (model.layout == ResultLayout::run_set ? " of run " + std::to_string(value.set_run) : std::string()) +
          " (row " + std::to_string(value.row) + ")");
    // The registry lists some columns and merely counts the rest; the count gets one line for the
    // file.
    if (found.more > 0)
      warnings.push_back(path + ": " + plural(found.more, "more column holds", "more columns hold") +
                         " NaN or infinite values");
  }
  if (!warnings.empty())
    warnings.push_back("the results hold NaN or infinite values: an input drives an equation of the model where it "
                       "is undefined");
  return warnings;
}

}  // namespace tarvo::app
