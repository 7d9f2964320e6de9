// Result files of the forest succession model.
#include "forest_succession/output.h"

#include <cmath>

#include "forest_succession/equations.h"
#include "tarvo/forsucc.h"

namespace tarvo::forsucc {
namespace {

// Formats the headers, time rows and per-run statistics of both result files from the stand
// vectors. A Header only points at its Input and Titles, so both have to outlive the header calls,
// and build_titles comes first. For the statistics of a run, start_statistics takes the first
// stand, update_statistics folds in later ones, finish_statistics turns mean squares into roots
// and write_statistics prints them. Titles, rows and statistic lines share one column order (basal
// areas, their total, stem numbers, their total), so a change to one has to be made in all three.
constexpr const char* title = "Forest Succession";

// The size test matters because resize on a shorter text would pad it with null characters.
std::string cut(std::string text, std::size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// The unit sits at the end, so it is what gets cut: "RelNum", species 2 and a 15-character unit
// make 22 characters, of which the last 3 are dropped.
std::string column_title(const char* name, int species, const std::string& unit) {
  return cut(name + std::to_string(species) + unit, column_title_limit);
}

// Header items common to both files.
void write_counts_and_titles(ResultFile& file, const Header& header) {
  file.print(" Number_of_runs: %d", {header.runs});
  file.print("\n Number_of Variables (States+1): %d", {header.titles->column_count});
  file.print("\n Number of data: %d", {header.rows});
  file.print("\n Title: %s", {title});
  file.print("\n Sub_title: %s", {header.input->subtitle});
}

void write_column_titles(ResultFile& file, const Titles& titles) {
  for (int c = 0; c < titles.column_count; ++c) file.print(" %s", {titles.columns[c]});
  file.print("\n", {});
}

void start_series(Series& series, float value) {
  series.max = value;
  series.min = value;
  series.avg = value;
  // Starts at zero, unlike the average, because a single value does not deviate from its own
  // average.
  series.mean_square = 0.0f;
  series.end = value;
}

void update_series(Series& series, float value, float elapsed, float dt) {
  series.max = end_max(value, series.max);
  series.min = end_min(value, series.min);
  series.avg = end_avg(value, series.avg, dt, elapsed);
  // Has to follow the average update, since end_rms is given the new average and not the previous
  // one.
  series.mean_square = end_rms(value, series.mean_square, series.avg, dt, elapsed);
  series.end = value;
}

// Every series of the run, in one order, so that starting and updating
// cannot miss one.
template <class Visit>
void for_each_series(RunStatistics& stats, const Stand& stand, Visit visit) {
  // The first half of each vector belongs to basal areas and the second to stem numbers. State and
  // shares are both accumulated, whichever of them is printed later.
  for (int k = 0; k < 2 * stats.species; ++k) {
    visit(stats.state[k], stand.state[k]);
    visit(stats.share[k], stand.share[k]);
  }
  visit(stats.ba_total, stand.ba_total);
  visit(stats.stems_total, stand.stems_total);
}

using Statistic = float Series::*;

// The member pointer picks one accumulator, so one routine serves all five lines. Totals stay
// absolute even when shares are printed.
void write_statistic_line(ResultFile& dex, const char* tag, const RunStatistics& stats, Statistic statistic,
                          bool shares) {
  int n = stats.species;
  dex.put(tag);
  auto species_columns = [&](int first) {
    for (int i = first; i < first + n; ++i) {
      if (shares)
        dex.print(" %10.4f", {stats.share[i].*statistic});
      else
        dex.print(" %10.2e", {stats.state[i].*statistic});
    }
  };
  species_columns(0);
  dex.print(" %10.2e", {stats.ba_total.*statistic});
  species_columns(n);
  dex.print(" %10.2e", {stats.stems_total.*statistic});
  dex.print("\n", {});
}

}  // namespace

Titles build_titles(const Input& input) {
  Titles titles;
  titles.y_axis = cut("BA__" + input.ba_unit + input.rel_unit, axis_title_limit);
  titles.time = cut("Time" + input.time_unit, axis_title_limit);
  int n = input.species;
  int c = 0;
  // Species are numbered from 1 in titles but from 0 in the vectors. With 4 species the two loops
  // and two totals fill 2 * 4 + 2 = 10 titles, exactly max_columns.
  for (int i = 1; i <= n; ++i)
    titles.columns[c++] = input.shares ? column_title("RelBA", i, input.rel_unit) : column_title("BA", i, input.ba_unit);
  titles.columns[c++] = cut("BATotal" + input.ba_unit, column_title_limit);
  for (int i = 1; i <= n; ++i)
    titles.columns[c++] =
        input.shares ? column_title("RelNum", i, input.rel_unit) : column_title("Num", i, input.num_unit);
  titles.columns[c++] = cut("NumTotal" + input.num_unit, column_title_limit);
  titles.column_count = c;
  return titles;
}

void write_out_header(ResultFile& out, const Header& header) {
  write_counts_and_titles(out, header);
  out.print("\n Y_axis_title (depends on absolute or propor: %s", {header.titles->y_axis});
  // No line break follows, so the time title becomes the heading of the first column and the
  // species titles continue on its line.
  out.print("\n %s", {header.titles->time});
  write_column_titles(out, *header.titles);
}

void write_dex_header(ResultFile& dex, const Header& header) {
  write_counts_and_titles(dex, header);
  dex.print("\n Y_axis_title (numbers): %s", {header.titles->y_axis});
  dex.put("\n Index");
  write_column_titles(dex, *header.titles);
}

void write_run_header(ResultFile& file, std::int64_t run, const std::string& name, float value) {
  file.print(" Simulation run number=%d", {static_cast<long long>(run)});
  file.print(":  %s=%6.2e\n", {name, static_cast<double>(value)});
}

void write_row(ResultFile& out, float time, const Stand& stand, bool shares) {
  int n = stand.species;
  out.print(" %6.2f", {time});
  auto species_columns = [&](int first) {
    for (int i = first; i < first + n; ++i) {
      // The share format has no leading blank; the gap comes from the field width, as 0.2500 takes
      // six of the ten places.
      if (shares)
        out.print("%10.4f", {stand.share[i]});
      else
        out.print(" %10.2e", {stand.state[i]});
    }
  };
  species_columns(0);
  out.print(" %10.2e", {stand.ba_total});
  species_columns(n);
  out.print(" %10.2e", {stand.stems_total});
  out.print("\n", {});
}

// Sets the species count that the later statistics calls loop over, so it has to run before them
// for each run.
void start_statistics(RunStatistics& stats, const Stand& stand) {
  stats.species = stand.species;
  for_each_series(stats, stand, [](Series& series, float value) { start_series(series, value); });
}

void update_statistics(RunStatistics& stats, const Stand& stand, float elapsed, float dt) {
  for_each_series(stats, stand,
                  [&](Series& series, float value) { update_series(series, value, elapsed, dt); });
}

// To be called once per run, after the last update: a second call would take the root of a root,
// and a further update would treat the root as a mean square.
void finish_statistics(RunStatistics& stats) {
  auto finish = [](Series& series) { series.mean_square = static_cast<float>(std::sqrt(static_cast<double>(series.mean_square))); };
  for (int k = 0; k < 2 * stats.species; ++k) {
    finish(stats.state[k]);
    finish(stats.share[k]);
  }
  finish(stats.ba_total);
  finish(stats.stems_total);
}

void write_statistics(ResultFile& dex, const RunStatistics& stats, bool shares) {
  write_statistic_line(dex, " max", stats, &Series::max, shares);
  write_statistic_line(dex, " min", stats, &Series::min, shares);
  write_statistic_line(dex, " avg", stats, &Series::avg, shares);
  write_statistic_line(dex, " rms", stats, &Series::mean_square, shares);
  write_statistic_line(dex, " end", stats, &Series::end, shares);
}

}  // namespace tarvo::forsucc
