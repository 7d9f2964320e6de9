// The example lake of examples/cerio runs through and tells the story its
// description tells, in both years: resting eggs hatch in April, the
// population peaks in summer and grazes the algae down, the hungry females lay
// sexual eggs, which sink to the bank when the water cools in December, and
// the bank hatches again the next spring into a population as large.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cerio/cerio_host.h"

namespace cerio_test {
namespace {

struct Row {
  double time;
  double eggs, animals, algae_1;  // animals: females of stages 2 and 3 and the males
};

std::vector<Row> rows_of_run_one(const std::string& out) {
  std::vector<Row> rows;
  std::vector<std::string> lines = lines_of(out);
  for (std::size_t i = 8; i < lines.size() && lines[i].rfind("Run", 0) != 0; ++i) {
    auto column = [&](int k) { return std::strtod(lines[i].c_str() + 11 + 11 * (k - 1), nullptr); };
    rows.push_back({std::strtod(lines[i].c_str(), nullptr), column(1), column(2) + column(3) + column(4), column(5)});
  }
  return rows;
}

std::string example_input() { return tarvo::test::read_source_file("examples/cerio/cerio_inp.txt"); }

// What one year of the run shows, days counted from the year's 1 January.
struct Year {
  double first_animals = -1;  // first row with more than one animal
  double peak_time = -1, peak = 0;
  double egg_peak_time = -1;
  double eggs_at_year_end = -1;  // in the last row of the year
};

Year year_of(const std::vector<Row>& rows, double start) {
  Year year;
  double egg_peak = 0;
  for (const Row& row : rows) {
    if (row.time < start || row.time >= start + 365) continue;
    const double day = row.time - start;
    if (year.first_animals < 0 && row.animals > 0.001) year.first_animals = day;
    if (row.animals > year.peak) {
      year.peak = row.animals;
      year.peak_time = day;
    }
    if (row.eggs > egg_peak) {
      egg_peak = row.eggs;
      year.egg_peak_time = day;
    }
    year.eggs_at_year_end = row.eggs;
  }
  return year;
}

TEST(CerioExample, TheExampleLakeGoesThroughTheSameYearTwice) {
  WorkDir dir;
  CallResult result = run_cerio(dir, example_input());
  ASSERT_TRUE(result.returned && result.exit_status == 0) << result.error_output;
  std::string out = dir.read("cerio_out.txt");
  std::vector<std::string> lines = lines_of(out);
  EXPECT_EQ(lines.at(0), "Number_of_runs: 2 ");
  // 730 days in rows of 20 steps of 0.25 days: 146 intervals, 147 rows.
  EXPECT_EQ(lines.at(2), "Number_of_data: 147 ");
  std::vector<Row> rows = rows_of_run_one(out);
  ASSERT_EQ(rows.size(), 147u);
  EXPECT_EQ(rows.back().time, 730);

  const Year first = year_of(rows, 0);
  const Year second = year_of(rows, 365);
  for (const Year& year : {first, second}) {
    SCOPED_TRACE(&year == &first ? "first year" : "second year");
    EXPECT_GT(year.first_animals, 90);   // the bank hatches in April
    EXPECT_LT(year.first_animals, 120);
    EXPECT_GT(year.peak_time, 170);      // the population peaks at midsummer
    EXPECT_LT(year.peak_time, 215);      // (late June to July)
    EXPECT_GT(year.peak, 10);            // animals per litre
    EXPECT_GT(year.egg_peak_time, year.peak_time);  // sexual eggs once the algae are grazed down
    EXPECT_LT(year.egg_peak_time, 250);
    EXPECT_LT(year.eggs_at_year_end, 0.001);  // and in the bank by the year's end
  }
  // The population persists: the second summer's peak is of the first's size.
  EXPECT_GT(second.peak, first.peak / 2);
  EXPECT_LT(second.peak, first.peak * 2);
}

}  // namespace
}  // namespace cerio_test
