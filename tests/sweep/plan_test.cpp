// The plan of a sweep: evenly spaced values, factorials in their order, Latin
// hypercubes (one point per stratum, the same plan for the same seed), plan
// files, and plans refused whole at their first bad cell.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "app/engine/plan.h"
#include "app/host/text.h"
#include "support/host.h"

namespace {

using tarvo::app::engine::PlanError;
using tarvo::app::engine::PlanInputs;
using tarvo::app::engine::PlanRequest;
using tarvo::app::engine::evenly_spaced;
using tarvo::app::engine::latin_hypercube;
using tarvo::app::engine::make_plan;
using tarvo::app::engine::parse_csv;

// A few named inputs with kinds and ranges, standing in for a model's.
class TableInputs : public PlanInputs {
 public:
  // For a number both bounds are allowed values; for a text they are never read, so the zeros of
  // label mean nothing.
  struct Entry {
    Kind kind;
    double low, high;
  };
  std::map<std::string, Entry> entries = {
      {"depth", {Kind::real, 0.5, 10}},
      {"rate", {Kind::real, 0, 1}},
      {"count", {Kind::integer, 1, 20}},
      {"label", {Kind::text, 0, 0}},
  };
  // Has to be asked before kind and refusal: those two look the name up with at(), which throws
  // std::out_of_range for a name that is not in the table.
  std::optional<std::string> unknown(const std::string& name) const override {
    if (entries.count(name) != 0) return std::nullopt;
    return "unknown input \"" + name + "\"";
  }
  Kind kind(const std::string& name) const override { return entries.at(name).kind; }
  // Gives the reason for the first check that fails, or nullopt for an acceptable value. The cases
  // of bad plans below look for pieces of these texts in the final message, so rewording one here
  // breaks them.
  std::optional<std::string> refusal(const std::string& name, const std::string& value) const override {
    const Entry& entry = entries.at(name);
    if (entry.kind == Kind::text) return value.size() > 8 ? std::optional<std::string>("too long") : std::nullopt;
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // The first half catches text with no number at its start, the empty string included; the
    // second catches leftovers, such as the x of "1.5x".
    if (end == value.c_str() || *end != '\0') return "not a number";
    // Comes before the range check, so "2.5" for count is refused for its fraction although it
    // lies between 1 and 20.
    if (entry.kind == Kind::integer && std::floor(number) != number) return "not a whole number";
    if (number < entry.low || number > entry.high) return "outside the range";
    return std::nullopt;
  }
  // Seventeen significant digits bring any double back unchanged, and trailing zeros are dropped:
  // 0.5 gives "0.5" and 4.0 gives "4". The name is ignored and nothing is rounded, so a value for
  // an integer entry must already be whole when it gets here.
  std::string fit(const std::string&, double value) const override {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
  }
};

TEST(SweepPlan, EvenlySpacedValuesIncludeBothEnds) {
  struct Case {
    double from, to;
    int count;
    std::vector<double> expected;
  };
  // The count includes both ends, so the step is (to - from) / (count - 1): 10 to 4 in 3 values
  // steps by -3, which also covers a falling range. Steps of 0.1 have no exact binary form, hence
  // the tolerance on the values in between.
  const Case cases[] = {
      {0, 1, 5, {0, 0.25, 0.5, 0.75, 1}},
      {10, 4, 3, {10, 7, 4}},
      {0.1, 0.7, 7, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}},
  };
  for (const Case& c : cases) {
    const auto values = evenly_spaced(c.from, c.to, c.count);
    ASSERT_EQ(values.size(), c.expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.expected[i], 1e-12) << i;
    // The last value is the end itself, not a sum that missed it.
    EXPECT_EQ(values.back(), c.to);
  }
}

TEST(SweepPlan, SeveralSetsGiveTheirFactorialWithTheFirstVaryingSlowest) {
  TableInputs inputs;
  PlanRequest request;
  // The middle set means 3 values from 2 to 6, that is 2, 4 and 6, so the factorial has 2 * 3 * 2
  // = 12 points.
  request.sets = {"depth=1,2", "count=2:6:3", "label=a,b"};
  const auto plan = make_plan(request, inputs);
  EXPECT_EQ(plan.names, (std::vector<std::string>{"depth", "count", "label"}));
  const auto points = plan.points();
  ASSERT_EQ(points.size(), 12u);
  EXPECT_EQ(plan.size(), 12u);
  // The seventh row is the first at which depth moves on, after the 3 * 2 = 6 combinations of the
  // other two inputs.
  const std::vector<std::vector<std::string>> first = {
      {"1", "2", "a"}, {"1", "2", "b"}, {"1", "4", "a"}, {"1", "4", "b"}, {"1", "6", "a"}, {"1", "6", "b"},
      {"2", "2", "a"}};
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(points[i], first[i]) << "point " << i + 1;
  EXPECT_EQ(points.back(), (std::vector<std::string>{"2", "6", "b"}));
  EXPECT_EQ(plan.given, "--set depth=1,2 --set count=2:6:3 --set label=a,b");
  // Computed values of a real entry come from the entry's own rendering.
  request.sets = {"rate=0:1:3"};
  EXPECT_EQ(make_plan(request, inputs).points(),
            (std::vector<std::vector<std::string>>{{"0"}, {"0.5"}, {"1"}}));
}

TEST(SweepPlan, NoPlanOptionsGiveOneRunOfTheBaseInputs) {
  TableInputs inputs;
  const auto plan = make_plan(PlanRequest{}, inputs);
  EXPECT_TRUE(plan.names.empty());
  // A product over no sets is one empty point, not zero points; a size of 0 here would mean that
  // the base inputs never run.
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_TRUE(plan.point(0).empty());
}

TEST(SweepPlan, HypercubeHoldsOnePointInEveryStratumOfEveryDimension) {
  for (int runs : {1, 7, 50}) {
    const auto points = latin_hypercube(runs, 3, 42);
    // The points come as one flat array, row after row, so coordinate d of run i sits at i * 3 +
    // d.
    ASSERT_EQ(points.size(), static_cast<std::size_t>(runs) * 3);
    for (int d = 0; d < 3; ++d) {
      std::set<int> strata;
      for (int i = 0; i < runs; ++i) {
        const double x = points[static_cast<std::size_t>(i * 3 + d)];
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
        // Numbers the stratum of x: with 7 runs, 0.45 * 7 = 3.15 falls in stratum 3. As x is in
        // [0, 1) there are only as many strata as runs, so a set of that size means none was hit
        // twice and none was left empty.
        strata.insert(static_cast<int>(std::floor(x * runs)));
      }
      EXPECT_EQ(strata.size(), static_cast<std::size_t>(runs)) << runs << " runs, dimension " << d;
    }
  }
  EXPECT_EQ(latin_hypercube(20, 2, 7), latin_hypercube(20, 2, 7));
  EXPECT_NE(latin_hypercube(20, 2, 7), latin_hypercube(20, 2, 8));
  // The dimensions are not copies of one another.
  const auto points = latin_hypercube(20, 2, 7);
  int same_stratum = 0;
  // Compares the strata of the two coordinates of each row, adding 1 where they agree. A few
  // agreements are normal in a random plan; 20 of 20 would mean that both dimensions used the same
  // permutation.
  for (std::size_t i = 0; i < 20; ++i) same_stratum += std::floor(points[2 * i] * 20) == std::floor(points[2 * i + 1] * 20);
  EXPECT_LT(same_stratum, 20);
}

TEST(SweepPlan, HypercubeOfNamedInputsScalesToTheirRangesAndIsCrossedWithSets) {
  TableInputs inputs;
  PlanRequest request;
  request.lhs_runs = 10;
  request.ranges = {"depth=2:4", "count=1:10"};
  request.lhs_seed = 3;
  request.lhs_seed_given = true;
  const auto plan = make_plan(request, inputs);
  EXPECT_EQ(plan.names, (std::vector<std::string>{"depth", "count"}));
  const auto points = plan.points();
  ASSERT_EQ(points.size(), 10u);
  std::set<int> depth_strata;
  std::set<std::string> counts;
  for (const auto& point : points) {
    const double depth = std::stod(point[0]);
    EXPECT_GE(depth, 2.0);
    EXPECT_LT(depth, 4.0);
    // Undoes the scaling to 2..4 to find the stratum again: a depth of 2.5 gives 0.5 / 2 * 10 =
    // 2.5, stratum 2.
    depth_strata.insert(static_cast<int>(std::floor((depth - 2) / 2 * 10)));
    counts.insert(point[1]);
  }
  EXPECT_EQ(depth_strata.size(), 10u);
  // Ten whole numbers 1..10 over ten strata: each once.
  EXPECT_EQ(counts, (std::set<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(make_plan(request, inputs).points(), points);
  EXPECT_EQ(plan.given, "--lhs 10 --range depth=2:4 --range count=1:10 --seed 3");

  // The request keeps its hypercube options and seed, so the rows being crossed are those already
  // in points.
  request.sets = {"label=x,y,z"};
  const auto crossed = make_plan(request, inputs);
  // Each set value takes every hypercube row, the row varying fastest.
  ASSERT_EQ(crossed.size(), 30u);
  EXPECT_EQ(crossed.names.front(), "label");
  // With 10 rows to a label, points 0 to 9 hold x, 10 to 19 hold y and 20 to 29 hold z.
  EXPECT_EQ(crossed.point(9)[0], "x");
  EXPECT_EQ(crossed.point(10)[0], "y");
  for (std::size_t i = 0; i < 10; ++i) {
    const std::vector<std::string> point = crossed.point(20 + i);
    EXPECT_EQ(point.front(), "z");
    // Without its leading label the point must equal the row of the plan without sets, so adding a
    // set does not redraw the hypercube.
    EXPECT_EQ(std::vector<std::string>(point.begin() + 1, point.end()), points[i]) << "row " << i;
  }
}

TEST(SweepPlan, PlanFileGivesOneRunPerRow) {
  // As written by hand, and as a spreadsheet saves it: with a byte-order mark.
  for (const char* start : {"", "\xEF\xBB\xBF"}) {
    tarvo::test::WorkDir dir;
    // Covers CRLF line ends, a comma inside quotes, doubled quotes and a blank line, which gives
    // no run. If the byte-order mark stayed on the first header cell, the name would no longer be
    // "depth" and the plan would be refused as having an unknown input.
    dir.write("plan.csv", std::string(start) + "depth,label\r\n1.5,\"a,b\"\r\n\r\n2,\"say \"\"hi\"\"\"\r\n");
    TableInputs inputs;
    PlanRequest request;
    request.plan_file = dir.file("plan.csv");
    const auto plan = make_plan(request, inputs);
    EXPECT_EQ(plan.names, (std::vector<std::string>{"depth", "label"}));
    EXPECT_EQ(plan.points(), (std::vector<std::vector<std::string>>{{"1.5", "a,b"}, {"2", "say \"hi\""}}));
  }
}

// A bad plan is refused whole, naming the first offending option or cell.
TEST(SweepPlan, BadPlansAreRefusedAtTheirFirstOffendingCell) {
  struct Case {
    const char* name;
    std::vector<std::string> sets;
    // 0 stands for no hypercube, which is what the case of a range without one relies on.
    int lhs_runs;
    std::vector<std::string> ranges;
    const char* plan_file;  // text of a plan file, or null
    const char* expected;   // a piece of the message
  };
  const Case cases[] = {
      {"unknown name", {"depth=1", "deep=2"}, 0, {}, nullptr, "--set deep=2: unknown input \"deep\""},
      {"value out of range", {"depth=1,11,20"}, 0, {}, nullptr, "--set depth=1,11,20: depth = \"11\": outside"},
      {"not a number", {"count=two"}, 0, {}, nullptr, "count = \"two\": not a number"},
      {"empty value in a list", {"depth=1,,2"}, 0, {}, nullptr, "an empty value"},
      {"a range of one value", {"depth=1:2:1"}, 0, {}, nullptr, "N must be at least 2"},
      {"a range past the limit", {"rate=0.5:1.5:3"}, 0, {}, nullptr, "rate = \"1.5\": outside"},
      {"no name", {"=1,2"}, 0, {}, nullptr, "expected NAME=VALUES"},
      {"planned twice", {"depth=1", "depth=2"}, 0, {}, nullptr, "depth is planned twice"},
      {"range without hypercube", {}, 0, {"depth=1:2"}, nullptr, "--range needs --lhs N"},
      {"hypercube without range", {}, 5, {}, nullptr, "--lhs needs at least one --range"},
      {"reversed range", {}, 5, {"depth=3:2"}, nullptr, "LO must be below HI"},
      {"range beyond the entry", {}, 5, {"rate=0:2"}, nullptr, "rate = \"2\": outside"},
      {"range of a text", {}, 5, {"label=1:2"}, nullptr, "label is a text"},
      {"fractional integer range", {}, 5, {"count=1.5:4"}, nullptr, "must be whole numbers"},
      {"file: unknown header", {}, 0, {}, "depth,deep\n1,2\n", "line 1, column 2: unknown input \"deep\""},
      {"file: first bad cell", {}, 0, {}, "depth,count\n1,2\n2,30\n40,3\n", "line 3, column 2: count = \"30\""},
      {"file: bad cell after a blank line", {}, 0, {}, "depth\n1\n\n99\n", "line 4, column 1: depth = \"99\""},
      {"file: short row", {}, 0, {}, "depth,count\n1\n", "line 2: 1 cells, the header names 2"},
      {"file: open quote", {}, 0, {}, "depth,label\n1,\"ab\n", "line 2: a quote that is never closed"},
      {"file: header only", {}, 0, {}, "depth\n", "holds no runs"},
      {"file: named twice", {}, 0, {}, "depth,depth\n1,2\n", "depth is named twice"},
  };
  TableInputs inputs;
  for (const Case& c : cases) {
    tarvo::test::WorkDir dir;
    PlanRequest request;
    request.sets = c.sets;
    request.lhs_runs = c.lhs_runs;
    request.ranges = c.ranges;
    if (c.plan_file != nullptr) {
      dir.write("plan.csv", c.plan_file);
      request.plan_file = dir.file("plan.csv");
    }
    // ADD_FAILURE records the failure and goes on, so one wrongly accepted plan does not hide the
    // cases after it. Only PlanError counts as a refusal; another exception leaves the loop and
    // fails the test.
    try {
      make_plan(request, inputs);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const PlanError& error) {
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
}

TEST(SweepPlan, CsvCellsFollowTheUsualQuoting) {
  // The empty line and the line of two spaces give no row, while the line break inside quotes
  // stays in its cell, so five line breaks make only two rows. The empty cell after f is kept, or
  // the later cells would shift to the wrong column.
  const auto rows = parse_csv("a,\"b,c\",\"d\"\"e\"\r\n\n  \nf,,\"g\nh\"\n", "t.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"a", "b,c", "d\"e"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"f", "", "g\nh"}));
  // The way back from parse_csv: a field is quoted only when it needs to be, and a quote inside it
  // is doubled.
  EXPECT_EQ(tarvo::app::csv_field("x,y"), "\"x,y\"");
  EXPECT_EQ(tarvo::app::csv_field("q\""), "\"q\"\"\"");
  EXPECT_EQ(tarvo::app::csv_field("plain"), "plain");
}

}  // namespace
