// The settings of a calibration: ranges and weights as given on the command
// line, ranges checked against the river model's registry, the search box
// of log-scale ranges, and what tells two calibrations apart.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/calibration/parameters.h"
#include "app/host/catalogue.h"

namespace tarvo::app::calibration {
namespace {

// Every number here has an exact double (1.5, 3, 2, 0.5, 0), so plain equality is enough. The
// exponent form 3e0 must read as 3.
TEST(CalibrationParameters, ReadsRangesAndWeights) {
  const Parameter range = parse_range("growth_max=1.5:3e0");
  EXPECT_EQ(range.name, "growth_max");
  EXPECT_EQ(range.low, 1.5);
  EXPECT_EQ(range.high, 3);
  // One argument may hold several pairs parted by commas, and further arguments add to the same
  // map. A name with an index, algae[1], stays whole, and a weight of 0 is accepted.
  const auto weights = parse_weights({"nitrogen=2,algae[1]=0.5", "fish=0"});
  EXPECT_EQ(weights, (std::map<std::string, double>{{"nitrogen", 2}, {"algae[1]", 0.5}, {"fish", 0}}));

  struct Refusal {
    const char* text;
    const char* message;
  };
  // Each message quotes the argument as given. An empty name is refused like a missing "=", and
  // 2:2 shows that equal ends count as inverted.
  const Refusal ranges[] = {
      {"growth_max", "--range growth_max: expected NAME=LO:HI"},
      {"=1:2", "--range =1:2: expected NAME=LO:HI"},
      {"growth_max=1", "--range growth_max=1: expected NAME=LO:HI"},
      {"growth_max=a:2", "--range growth_max=a:2: LO and HI must be numbers"},
      {"growth_max=3:2", "--range growth_max=3:2: LO must be below HI"},
      {"growth_max=2:2", "--range growth_max=2:2: LO must be below HI"},
  };
  for (const Refusal& refusal : ranges) {
    SCOPED_TRACE(refusal.text);
    try {
      parse_range(refusal.text);
      // Reached only when parse_range returns normally; without it an accepted text would pass
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const CalibrationError& error) {
      EXPECT_EQ(std::string(error.what()), refusal.message);
    }
  }
  EXPECT_THROW(parse_weights({"nitrogen"}), CalibrationError);
  EXPECT_THROW(parse_weights({"nitrogen=-1"}), CalibrationError);
}

TEST(CalibrationParameters, RangesAreCheckedAgainstTheRegistry) {
  const ModelInfo* river = find_model("river");
  ASSERT_NE(river, nullptr);
  const std::string base = std::string(TARVO_SOURCE_DIR) + "/examples/river";
  // The fourth member of a Parameter marks a log-scale range. When it is left out, the range is
  // linear.
  EXPECT_TRUE(parameter_problems(*river, base, {{"growth_max", 1, 3}, {"n_half", 0.01, 0.1, true}}).empty());
  struct Case {
    const char* name;
    Parameter parameter;
    const char* starts;  // the start of the problem
  };
  const Case cases[] = {
      {"unknown name", {"growth_mx", 1, 3}, "growth_mx: not an input of river in "},
      {"integer entry", {"print_interval", 1, 3}, "print_interval: an integer entry; calibration searches real numbers"},
      {"end the model refuses", {"c_per_chl", 0, 40}, "c_per_chl: 0 is refused: the model refuses 0"},
      {"log range from 0", {"n_half", 0, 0.1, true}, "n_half: a log-scale range must lie above 0"},
  };
  // The cases run one parameter at a time, so exactly one problem must come back; the ASSERT on
  // the size guards the index after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto problems = parameter_problems(*river, base, {c.parameter});
    ASSERT_EQ(problems.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so the result is 0 for a
    // prefix and npos otherwise.
    EXPECT_EQ(problems[0].rfind(c.starts, 0), 0u) << problems[0];
  }
  EXPECT_NE(parameter_problems(*river, base, {{"growth_mx", 1, 3}})[0].find("did you mean growth_max"),
            std::string::npos);
  EXPECT_EQ(parameter_problems(*river, base, {{"depth", 1, 3}, {"depth", 2, 4}}).front(), "depth: given twice");
}

TEST(CalibrationParameters, LogScaleRangesAreSearchedInPowersOfTen) {
  CalibrationSettings settings;
  settings.parameters = {{"a", 0.01, 100, true}, {"b", -1, 1}};
  const SearchSettings box = search_settings(settings, 1);
  EXPECT_EQ(box.lower, (std::vector<double>{-2, -1}));
  EXPECT_EQ(box.upper, (std::vector<double>{2, 1}));
  // A search point goes back to model values: 0.5 on the log axis becomes 10^0.5, about 3.162,
  // while 0.25 on the linear axis passes through unchanged.
  const std::vector<double> values = values_of(settings.parameters, {0.5, 0.25});
  EXPECT_DOUBLE_EQ(values[0], std::sqrt(10.0));
  EXPECT_EQ(values[1], 0.25);
  // The power of an end stays inside the range.
  EXPECT_EQ(values_of(settings.parameters, {2, 1}), (std::vector<double>{100, 1}));
}

TEST(CalibrationParameters, TheFingerprintTellsCalibrationsApart) {
  const ModelInfo* river = find_model("river");
  CalibrationSettings base;
  base.model = river;
  base.observations_text = "variable,time,value\nnitrogen,1,2\n";
  base.parameters = {{"growth_max", 1, 3}};
  const std::string same = fingerprint(base);
  CalibrationSettings other_jobs = base;
  // The value 7 must differ from the default number of jobs, or the comparison would prove
  // nothing.
  other_jobs.jobs = 7;  // where and how fast it runs is not what it is
  EXPECT_EQ(fingerprint(other_jobs), same);
  // Each copy departs from the base in one setting, so a setting left out of the fingerprint fails
  // its own comparison. The copies are compared with the base, not with each other.
  std::vector<CalibrationSettings> others(6, base);
  others[0].observations_text += "nitrogen,2,2\n";
  others[1].parameters[0].high = 4;
  others[2].metric = Metric::nse;
  others[3].seed = 2;
  others[4].parameters[0].log = true;
  others[5].weights = {{"nitrogen", 2}};
  for (const CalibrationSettings& other : others) EXPECT_NE(fingerprint(other), same);
}

}  // namespace
}  // namespace tarvo::app::calibration
