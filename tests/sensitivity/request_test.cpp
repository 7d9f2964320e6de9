// What a study is refused before anything runs (ranges against the
// registry's entries, outputs against the result columns), what each run
// contributes to an output, and the table of indices as stored and shown.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/app_runner.h"
#include "app/engine/named_inputs.h"
#include "app/sensitivity/experiment_rounds.h"
#include "app/sensitivity/request.h"
#include "app/sensitivity/table.h"

namespace {

using namespace tarvo::app::sensitivity;
using tarvo::app::find_model;

// Exercises the parts of a sensitivity study that work without running a model: reading ranges
// against a model's registry, accepting or refusing output names, reducing a run's series to one
// number, and printing and merging rows of indices. Refusals arrive as a RequestError or as an
// optional message, so the tests check pieces of the text as well as the outcome. Series and index
// rows are made by hand, while river's inputs are built once on first use and shared by reference.
const tarvo::app::engine::RegistryInputs& river_inputs() {
  static const tarvo::app::engine::RegistryInputs inputs(*find_model("river"), tarvo::test::example_folder("river"));
  return inputs;
}

TEST(SensitivityRequest, RangesAreCheckedAgainstTheRegistry) {
  struct Case {
    const char* text;
    // Name of the parameter to be varied on a log scale, or empty for none.
    const char* log;
    const char* refusal;  // a piece of the message; nullptr: accepted
  };
  const Case cases[] = {
      {"growth_max=0.05:0.2", "", nullptr},
      {"growth_max = 0.05 : 0.2", "", nullptr},
      {"depth=0.5:8", "depth", nullptr},
      {"growht_max=0.05:0.2", "", "unknown input \"growht_max\" (did you mean growth_max"},
      {"growth_max=0.2:0.05", "", "LO must be below HI"},
      {"growth_max=0.1:0.1", "", "LO must be below HI"},
      {"growth_max=0.1", "", "expected LO:HI with two numbers"},
      {"growth_max=a:b", "", "expected LO:HI with two numbers"},
      {"=1:2", "", "expected NAME=LO:HI"},
      {"phyto_eff=0.5:1.5", "", "phyto_eff = 1.5 is outside what the entry takes"},
      {"depth=-1:2", "", "depth = -1 is outside what the entry takes"},
      {"wt_mean=0:20", "wt_mean", "--log wt_mean needs LO above 0"},
      {"light_model=0:1", "", "light_model is not a real number"},
      {"subtitle=0:1", "", "subtitle is not a real number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::set<std::string> logs;
    // Inserting the empty string would hand parse_range a set with an empty name in it instead of
    // an empty set.
    if (*c.log != '\0') logs.insert(c.log);
    if (c.refusal == nullptr) {
      EXPECT_NO_THROW(parse_range(c.text, logs, river_inputs()));
      continue;
    }
    try {
      parse_range(c.text, logs, river_inputs());
      // Without this line a range that is wrongly accepted would pass unnoticed, since the checks
      // sit in the handler.
      ADD_FAILURE() << "accepted";
    } catch (const RequestError& error) {
      EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
      // The message has to repeat the argument as it was typed, spaces included, so that one of
      // several --range options can be identified.
      EXPECT_NE(std::string(error.what()).find(std::string("--range ") + c.text), std::string::npos);
    }
  }
  // The accepted cases above only show that nothing is thrown; here the parsed fields are checked
  // as well.
  const Parameter depth = parse_range("depth=0.5:8", {"depth"}, river_inputs());
  EXPECT_EQ(depth.name, "depth");
  EXPECT_EQ(depth.low, 0.5);
  EXPECT_EQ(depth.high, 8);
  EXPECT_TRUE(depth.log);
}

TEST(SensitivityRequest, OutputsAreResultColumnsThatRunsPrint) {
  struct Case {
    const char* model;
    const char* output;
    bool accepted;
  };
  // Whether a name is valid depends on the model: basal_area[*] is a column of forsucc but not of
  // river. An indexed column needs either [*] or a number in the brackets, and a plain column
  // takes neither.
  const Case cases[] = {
      {"river", "nitrogen", true},
      {"river", "nitrogen_max", true},      // a statistics file's column
      {"river", "nitrogen_avg", true},
      {"river", "nitrogn", false},
      {"river", "nitrogen_median", false},
      {"river", "time", false},             // the rows' key
      {"river", "runs", false},             // a header number
      {"river", "parameter_value", false},
      {"river", "basal_area[*]", false},    // another model's column
      {"forsucc", "basal_area[*]", true},
      {"forsucc", "basal_area[2]", true},
      {"forsucc", "basal_area", false},     // without its index
      {"forsucc", "basal_area[x]", false},
      {"river", "nitrogen[*]", false},      // with an index it has not
  };
  for (const Case& c : cases) {
    const auto why = output_refusal(*find_model(c.model), c.output);
    // output_refusal returns the reason for a refusal, so an empty optional means the output is
    // accepted.
    EXPECT_EQ(!why.has_value(), c.accepted) << c.model << " " << c.output << ": " << why.value_or("");
  }
  const auto why = output_refusal(*find_model("river"), "nitrogn");
  ASSERT_TRUE(why);
  EXPECT_NE(why->find("not a result column of river"), std::string::npos) << *why;
  // The misspelt name does not contain "nitrogen", so finding it shows that the message offers the
  // proper column.
  EXPECT_NE(why->find("nitrogen"), std::string::npos) << *why;
  EXPECT_TRUE(output_matches("basal_area[*]", "basal_area[3]"));
  // [*] stands for an index in brackets, not for any ending; treated as a prefix, it would take in
  // basal_area_total too.
  EXPECT_FALSE(output_matches("basal_area[*]", "basal_area_total"));
  EXPECT_FALSE(output_matches("nitrogen", "nitrogen_max"));
}

TEST(SensitivityRequest, AStatisticOfARunsRows) {
  const std::vector<double> times = {0, 10, 20, 30}, values = {4, 1, 3, 2};
  struct Case {
    Statistic statistic;
    std::optional<double> value;
  };
  // The mean is taken over rows without weighting by time: (4 + 1 + 3 + 2) / 4 = 2.5, where a
  // trapezoidal average over 0 to 30 would be about 2.33. Time 25 lies between two rows and yields
  // no value, since nothing is interpolated.
  const Case cases[] = {
      {{Statistic::Kind::mean}, 2.5},
      {{Statistic::Kind::last}, 2.0},
      {{Statistic::Kind::max}, 4.0},
      {{Statistic::Kind::min}, 1.0},
      {{Statistic::Kind::at, 20}, 3.0},
      {{Statistic::Kind::at, 20.0000001}, 3.0},  // printed times are rounded
      {{Statistic::Kind::at, 25}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(statistic_value(c.statistic, times, values), c.value) << c.statistic.text();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One NaN voids the whole statistic. Skipping it would give (1 + 2 + 3) / 3 = 2 and hide that
  // the run went wrong.
  EXPECT_EQ(statistic_value({Statistic::Kind::mean}, times, {1, nan, 2, 3}), std::nullopt);
  EXPECT_EQ(statistic_value({Statistic::Kind::mean}, {}, {}), std::nullopt);
  EXPECT_EQ(parse_statistic("max").kind, Statistic::Kind::max);
  EXPECT_THROW(parse_statistic("median"), RequestError);
  EXPECT_EQ((Statistic{Statistic::Kind::at, 120}).text(), "at 120");
  // Two times a rounded text would not tell apart.
  EXPECT_EQ((Statistic{Statistic::Kind::at, 120.00001}).text(), "at 120.00001");
  // Seventeen significant digits would print 0.10000000000000001; the short text is expected
  // instead.
  EXPECT_EQ(exact_text(0.1), "0.1");
}

TEST(SensitivityRequest, RunsGiveTheirFirstSetRunsValuesAndFailedRunsNone) {
  using tarvo::app::engine::RunOutputs;
  using tarvo::app::engine::Series;
  RunOutputs good;
  good.ok = true;
  // The number after the file name is the run within the run set, and the two lists at the end are
  // times and values.
  good.series = {Series{"forsucc_out.txt", 1, "basal_area[1]", "", {0, 1}, {2, 4}},
                 Series{"forsucc_out.txt", 1, "basal_area[2]", "", {0, 1}, {6, 8}},
                 Series{"forsucc_out.txt", 2, "basal_area[1]", "", {0, 1}, {100, 100}},  // the run set's second run
                 Series{"forsucc_out.txt", 1, "stems[1]", "", {0, 1}, {1, 1}}};
  RunOutputs failed;
  failed.ok = false;
  failed.message = "refused";
  const auto values = values_of_runs({good, failed}, {"basal_area[*]", "stems[1]"}, {Statistic::Kind::mean});
  // The pattern expands to the two basal_area columns, and stems[1] makes the third entry.
  ASSERT_EQ(values.size(), 3u);
  // In the order asked for.
  const auto reversed = values_of_runs({good}, {"stems[1]", "basal_area[*]"}, {Statistic::Kind::mean});
  ASSERT_EQ(reversed.size(), 3u);
  EXPECT_EQ(reversed[0].output, "stems[1]");
  EXPECT_EQ(reversed[1].output, "basal_area[1]");
  EXPECT_EQ(values[0].output, "basal_area[1]");
  // The first run's mean is (2 + 4) / 2 = 3; the values of 100 from the set's second run must not
  // enter. The failed run keeps its place as an empty value, so position i still belongs to run i.
  EXPECT_EQ(values[0].values, (std::vector<std::optional<double>>{3.0, std::nullopt}));
  EXPECT_EQ(values[1].output, "basal_area[2]");
  EXPECT_EQ(values[1].values[0], 7.0);
}

TEST(SensitivityTable, ShowsTheLastRoundMostInfluentialFirst) {
  auto row = [](int round, const char* parameter, const char* index, double value, const char* flag = "") {
    IndexRow r;
    r.round = round;
    r.runs = round * 40;
    r.output = "nitrogen";
    r.statistic = "mean";
    r.parameter = parameter;
    r.index_name = index;
    // The interval is the value plus or minus 0.05, which makes the bounds in the expected text
    // easy to verify.
    r.estimate = {value, value - 0.05, value + 0.05};
    r.flag = flag;
    return r;
  };
  const std::vector<IndexRow> rows = {row(1, "a", "S1", 0.9), row(1, "a", "ST", 0.95), row(1, "b", "S1", 0.0),
                                      row(1, "b", "ST", 0.02), row(2, "a", "S1", 0.1),  row(2, "a", "ST", 0.15),
                                      row(2, "b", "S1", -0.2, "negative S1"), row(2, "b", "ST", 0.8)};
  // The order follows the total index of the last round: b with 0.8 comes before a with 0.15.
  // Sorting by S1, or by the totals of round 1, would put a first.
  const std::string shown = show_table(rows);
  EXPECT_EQ(shown,
            "nitrogen (mean), round 2, 80 runs\n"
            "  parameter  S1      95 % interval       ST      95 % interval       flag\n"
            "  b          -0.200  [-0.250, -0.150]    0.800   [0.750, 0.850]      negative S1\n"
            "  a          0.100   [0.050, 0.150]      0.150   [0.100, 0.200]\n");
  // Unlike the printed table, the cells cover the rows of both rounds. Row 6 is parameter b's S1
  // in round 2.
  const auto cells = table_cells(rows);
  ASSERT_EQ(cells.size(), rows.size());
  ASSERT_EQ(cells[6].size(), table_columns().size());
  EXPECT_EQ(std::get<std::string>(*cells[6][9]), "negative S1");
  EXPECT_EQ(std::get<double>(*cells[6][6]), -0.2);
  // std::get throws if the cell holds another type, so these lines also fix the stored types: text
  // for the flag, a double for the value, a 64-bit integer for the runs.
  EXPECT_EQ(std::get<std::int64_t>(*cells[6][1]), 80);
}

TEST(SensitivityTable, AResumedStudyAddsOnlyTheRoundsItHasNotWritten) {
  // Only the fields that name a row are filled in; the estimate plays no part in this test.
  auto row = [](int round, const char* output, const char* statistic) {
    IndexRow r;
    r.round = round;
    r.output = output;
    r.statistic = statistic;
    r.parameter = "a";
    r.index_name = "ST";
    return r;
  };
  const std::vector<IndexRow> stored = {row(1, "y", "mean"), row(2, "y", "mean")};
  const std::vector<IndexRow> computed = {row(1, "y", "mean"), row(2, "y", "mean"), row(3, "y", "mean"),
                                          row(1, "z", "mean"), row(1, "y", "max")};
  // Rows are matched by output and statistic as well as by round. Skipping everything up to the
  // last stored round, 2, would lose the round 1 rows of output z and of the statistic max.
  const auto added = rows_to_add(stored, computed);
  ASSERT_EQ(added.size(), 3u);
  // The added rows keep the order in which they were computed.
  EXPECT_EQ(added[0].round, 3);
  EXPECT_EQ(added[1].output, "z");
  EXPECT_EQ(added[2].statistic, "max");
}

}  // namespace
