// The result files of the river model. Every line is written with the
// conversions its readers expect, field by field.
#include "river/output.h"

#include <cmath>

#include "river/equations.h"
#include "tarvo/river.h"

// A function marked so is built twice, for AVX2 and for any x86-64, with
// GCC on x86-64. The sanitizer builds keep the one plain copy, which their
// tests then run.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define TARVO_WITH_AVX2_COPY __attribute__((target_clones("avx2", "default")))
#else
#define TARVO_WITH_AVX2_COPY
#endif

namespace tarvo::river {
namespace {

constexpr std::string_view title = "Aquatic Nutrient/Production";

template <std::size_t Limit>
BoundedText<Limit> joined(std::string_view prefix, std::string_view word) {
  BoundedText<Limit> text;
  text.append(prefix);
  text.append(word);
  return text;
}

// Header lines shared by both files.
void write_header_head(ResultFile& file, const HeaderCounts& counts, std::string_view subtitle,
                       const Titles& titles) {
  file.print(" Number_of_runs: %d", {counts.runs});
  file.print("\n Number_of_states: %d", {static_cast<int>(column_count)});
  file.print("\n Number_of_data: %d", {counts.rows});
  file.print("\n Title: %s", {title});
  file.print("\n Sub_Title: %s", {subtitle});
  file.print("\n Y_axis_title_(default): %s", {titles.y_axis.view()});
}

void write_column_titles(ResultFile& file, const Titles& titles) {
  for (const auto& column : titles.columns) file.print(" %s", {column.view()});
  file.print("\n", {});
}

void write_statistic(ResultFile& dex, std::string_view name, const Values& values) {
  dex.print("%s", {name});
  for (float value : values) dex.print(" %10.2e", {value});
  dex.print("\n", {});
}

}  // namespace

Titles build_titles(const RiverInput& input) {
  Titles titles;
  titles.y_axis = joined<axis_title_limit>(" ", input.word(Word::y_axis_title));
  titles.time = joined<axis_title_limit>("Time", input.word(Word::time_unit));
  struct ColumnTitle {
    Column column;
    std::string_view prefix;
    Word unit;
  };
  constexpr ColumnTitle column_titles[column_count] = {
      {nitrogen, "Nitrog", Word::nutrient_unit},       {phosphorus, "Phosph", Word::nutrient_unit},
      {chlorophyll, "Chlo", Word::chlorophyll_unit},   {zooplankton, "Zoop", Word::zooplankton_unit},
      {fish, "Fish", Word::fish_unit},                 {phyto_carbon, "Phyto_C", Word::carbon_unit},
      {zoo_carbon, "Zoop_C", Word::carbon_unit},       {fish_carbon, "Fish_C", Word::carbon_unit},
      {temperature, "Temp", Word::temperature_unit},   {radiation, "Rad", Word::radiation_unit},
      {discharge, "Flow", Word::discharge_unit},
  };
  for (const ColumnTitle& c : column_titles)
    titles.columns[c.column] = joined<column_title_limit>(c.prefix, input.word(c.unit));
  return titles;
}

void write_out_header(ResultFile& out, const HeaderCounts& counts, std::string_view subtitle, const Titles& titles) {
  write_header_head(out, counts, subtitle, titles);
  out.print("\n %s", {titles.time.view()});
  write_column_titles(out, titles);
}

void write_dex_header(ResultFile& dex, const HeaderCounts& counts, std::string_view subtitle, const Titles& titles) {
  write_header_head(dex, counts, subtitle, titles);
  dex.print("\n Index", {});
  write_column_titles(dex, titles);
}

void write_run_header(ResultFile& file, std::int64_t run, std::string_view sensitivity_name, float value) {
  file.print(" Simulation run number=%d", {run});
  file.print(":   %s=%6.2e\n", {sensitivity_name, value});
}

void write_row(ResultFile& out, double time_label, const Values& state) {
  out.print(" %6.2f", {time_label});
  for (float value : state) out.print(" %10.2e", {value});
  out.print("\n", {});
}

void RunStatistics::start(const Values& initial) {
  maximum = initial;
  minimum = initial;
  average = initial;
  mean_square.fill(0.0f);
  end = initial;
}

// The columns are independent of one another, and the compiler turns this
// loop into vector arithmetic over them (the divisions above all). Where the
// processor has AVX2 the library carries a copy that works on four columns
// at a time, and the loader picks it: both give the same bits, since IEEE
// arithmetic rounds each element alike at any vector width and nothing is
// contracted into a multiply-add. The four statistics of a column stay in
// one loop: split into a loop per statistic, GCC 12 took the mean square's
// deviation from the average before it was rounded to single precision.
TARVO_WITH_AVX2_COPY void RunStatistics::update(const Values& state, float dt, float elapsed) {
  for (int c = 0; c < column_count; ++c) {
    const float v = state[c];
    maximum[c] = EndMax(v, maximum[c]);
    minimum[c] = EndMin(v, minimum[c]);
    average[c] = EndAvg(v, average[c], dt, elapsed);
    mean_square[c] = EndRMS(v, mean_square[c], average[c], dt, elapsed);
  }
  end = state;
}

void RunStatistics::finish() {
  for (float& value : mean_square) value = static_cast<float>(std::sqrt(double{value}));
}

void RunStatistics::write(ResultFile& dex) const {
  write_statistic(dex, " max", maximum);
  write_statistic(dex, " min", minimum);
  write_statistic(dex, " avg", average);
  write_statistic(dex, " rms", mean_square);
  write_statistic(dex, " end", end);
}

}  // namespace tarvo::river
