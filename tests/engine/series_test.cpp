// A run's result files as the store keeps them: series of values with their
// times, the header numbers apart, the run set's parameter with each series,
// the first NaN or infinity named, chosen columns, and the hand-over text
// read back as written.
#include <gtest/gtest.h>

#include <cmath>

#include "app/app_runner.h"
#include "app/engine/series.h"

namespace {

using tarvo::app::engine::OutputFilter;
using tarvo::app::engine::RunSeries;
using tarvo::app::engine::SeriesPiece;
using tarvo::test::WorkDir;

// Two runs of a run set, three rows each, 10 columns; run 2 prints a NaN for
// the males at day 10 and an infinity for the light at day 20.
const char* header =
    "Number_of_runs: 2 \n"
    "Number_of_states: 10 \n"
    "Number_of_data: 3 \n"
    "Title: Cladocera_Stage_Structure\n"
    "Sub_title:     Test\n"
    "Y_axis_title: Dens\n";
const char* out_rows =
    "Time__[days] Eggs      Fem_neon  Fem_adult Males     Algae1    Algae2    Total     Temp      Photoper  Light     \n"
    "Run number=  1:       Deposit_temp =4.0000e+000\n"
    "      0.00 0.000e+000 0.000e+000 1.000e+000 0.000e+000 2.000e+001 2.000e+001 1.000e+000 2.411e+000 9.168e+000 1.038e+002 \n"
    "     10.00 0.000e+000 0.000e+000 2.500e+000 0.000e+000 2.453e+001 2.046e+001 2.500e+000 2.100e+000 9.351e+000 1.127e+002 \n"
    "     20.00 0.000e+000 0.000e+000 1.250e+001 0.000e+000 3.001e+001 2.052e+001 1.250e+001 2.001e+000 9.666e+000 1.274e+002 \n"
    "Run number=  2:       Deposit_temp =5.0000e+000\n"
    "      0.00 0.000e+000 0.000e+000 1.000e+000 0.000e+000 2.000e+001 2.000e+001 1.000e+000 2.411e+000 9.168e+000 1.038e+002 \n"
    "     10.00 0.000e+000 0.000e+000 3.500e+000 nan        2.453e+001 2.046e+001 3.500e+000 2.100e+000 9.351e+000 1.127e+002 \n"
    "     20.00 0.000e+000 0.000e+000 1.500e+001 0.000e+000 3.001e+001 2.052e+001 1.500e+001 2.001e+000 9.666e+000 inf        \n";

const SeriesPiece* piece_of(const RunSeries& series, const std::string& file, int set_run,
                            const std::string& variable) {
  for (const SeriesPiece& piece : series.pieces)
    if (piece.file == file && piece.set_run == set_run && piece.variable == variable) return &piece;
  return nullptr;
}

RunSeries series_of_fixture(const OutputFilter& filter) {
  WorkDir dir;
  dir.write("cerio_out.txt", std::string(header) + out_rows);
  std::string dex = header;
  dex += "Index Eggs      Fem_neon  Fem_adult Males     Algae1    Algae2    Total     Temp      Photoper  Light     \n";
  for (int run = 1; run <= 2; ++run) {
    dex += "Run number=  " + std::to_string(run) + ":       Deposit_temp =4.0000e+000\n";
    for (const char* statistic : {"max", "min", "avg", "rms", "end"}) {
      dex += std::string(statistic) + "    ";
      for (int c = 0; c < 10; ++c) dex += "1.500e+000 ";
      dex += "\n";
    }
  }
  dir.write("cerio_dex.txt", dex);
  return tarvo::app::engine::run_series(*tarvo::app::find_model("cerio"), dir.path(), filter);
}

TEST(RunSeries, EveryColumnOfEveryRunSetRunIsASeriesWithItsTimesAndItsRunsParameter) {
  const RunSeries series = series_of_fixture({});
  const SeriesPiece* adults = piece_of(series, "cerio_out.txt", 2, "females_adult");
  ASSERT_NE(adults, nullptr);
  EXPECT_EQ(adults->values, (std::vector<std::string>{"1", "3.5", "15"}));
  EXPECT_EQ(adults->times, (std::vector<std::string>{"0", "10", "20"}));
  EXPECT_EQ(adults->first_row, 1);
  EXPECT_EQ(adults->parameter, "Deposit_temp");
  EXPECT_EQ(adults->parameter_value, "5");
  const SeriesPiece* males = piece_of(series, "cerio_out.txt", 2, "males");
  ASSERT_NE(males, nullptr);
  EXPECT_EQ(males->values, (std::vector<std::string>{"0", "null", "0"}));
  EXPECT_EQ(piece_of(series, "cerio_out.txt", 2, "light")->values.back(), "9e999");
  EXPECT_EQ(series.nonfinite, "cerio_out.txt:males first at 10.00");
  // The statistics have no times; the columns keep their file order.
  const SeriesPiece* maximum = piece_of(series, "cerio_dex.txt", 1, "eggs_max");
  ASSERT_NE(maximum, nullptr);
  EXPECT_TRUE(maximum->times.empty());
  EXPECT_LT(piece_of(series, "cerio_out.txt", 1, "eggs")->position, adults->position);
  // The header numbers are apart, each run's parameter value among them.
  std::vector<std::string> headers;
  for (const auto& number : series.headers)
    if (number.file == "cerio_out.txt") headers.push_back(number.variable + "=" + number.value);
  EXPECT_EQ(headers, (std::vector<std::string>{"runs=2", "columns=10", "rows_per_run=3", "parameter_value=4",
                                               "parameter_value=5"}));
}

TEST(RunSeries, OnlyTheChosenColumnsAndTheirSummariesAreKept) {
  struct Case {
    const char* variable;
    bool kept;
  };
  const OutputFilter filter{{"females_adult", "algae[*]", "stage_n[2]"}, false};
  for (const Case& c : {Case{"females_adult", true}, Case{"algae[1]", true}, Case{"algae[12]", true},
                        Case{"stage_n[2]", true}, Case{"stage_n[3]", false}, Case{"females_adult_max", false},
                        Case{"algae", false}, Case{"males", false}}) {
    EXPECT_EQ(filter.keeps(c.variable), c.kept) << c.variable;
  }
  EXPECT_TRUE(OutputFilter{}.keeps("anything"));

  const RunSeries summary = series_of_fixture({{"females_adult", "males"}, true});
  ASSERT_EQ(summary.pieces.size(), 4u);  // two series in two runs of the set
  EXPECT_EQ(piece_of(summary, "cerio_out.txt", 1, "females_adult")->values,
            (std::vector<std::string>{"1", "12.5", "5.333333333333333", "12.5"}));
  // A NaN is left out of the minimum, maximum and mean; the last value is the last.
  EXPECT_EQ(piece_of(summary, "cerio_out.txt", 2, "males")->values,
            (std::vector<std::string>{"0", "0", "0", "0"}));

  // A chosen column is the same piece as among all of them, in the same place
  // of its rows (the columns left out still count there), and the first NaN
  // is named only where a kept column holds it.
  const RunSeries all = series_of_fixture({});
  const RunSeries chosen = series_of_fixture({{"males", "light"}, false});
  ASSERT_EQ(chosen.pieces.size(), 4u);
  for (const SeriesPiece& piece : chosen.pieces) {
    SCOPED_TRACE(piece.variable + " of run " + std::to_string(piece.set_run));
    const SeriesPiece* whole = piece_of(all, piece.file, piece.set_run, piece.variable);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(piece.position, whole->position);
    EXPECT_EQ(piece.first_row, whole->first_row);
    EXPECT_EQ(piece.times, whole->times);
    EXPECT_EQ(piece.values, whole->values);
    EXPECT_EQ(piece.parameter_value, whole->parameter_value);
  }
  EXPECT_EQ(chosen.headers.size(), all.headers.size());
  EXPECT_EQ(chosen.nonfinite, all.nonfinite);
  EXPECT_EQ(series_of_fixture({{"females_adult"}, false}).nonfinite, "");
}

TEST(RunSeries, TheHandOverTextReadsBackAsWritten) {
  const RunSeries series = series_of_fixture({});
  const std::string text = tarvo::app::engine::handover_text(series);
  const auto handed = tarvo::app::engine::parse_handover(text);
  ASSERT_EQ(handed.pieces.size(), series.pieces.size());
  ASSERT_EQ(handed.headers.size(), series.headers.size());
  EXPECT_EQ(handed.nonfinite, series.nonfinite);
  for (std::size_t i = 0; i < series.pieces.size(); ++i) {
    const SeriesPiece& piece = series.pieces[i];
    EXPECT_EQ(handed.pieces[i].variable, piece.variable);
    EXPECT_EQ(handed.pieces[i].set_run, piece.set_run);
    EXPECT_EQ(handed.pieces[i].values, tarvo::app::engine::json_array(piece.values));
    const auto times = tarvo::app::engine::numbers_of_fixed_width(handed.pieces[i].times, handed.pieces[i].time_width);
    ASSERT_EQ(times.size(), piece.times.size());
    for (std::size_t k = 0; k < times.size(); ++k) EXPECT_EQ(times[k], std::stod(piece.times[k]));
  }
  // A line cut short is refused, not read as something else.
  EXPECT_THROW(tarvo::app::engine::parse_handover(text.substr(0, text.find('\n', 40) - 3)), std::runtime_error);
  EXPECT_EQ(tarvo::app::engine::numbers_of_json("[1,null,9e999,-9e999,0.25]")[2], HUGE_VAL);
  EXPECT_TRUE(std::isnan(tarvo::app::engine::numbers_of_json("[1,null]")[1]));
}

}  // namespace
