// Run and row counts, the print interval, the stop rule and the sensitivity
// parameter of a run set.
#include <gtest/gtest.h>

#include "cerio/cerio_host.h"

namespace cerio_test {
namespace {

int count_lines_starting(const std::string& text, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : lines_of(text)) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

TEST(CerioRunSet, RunCountFollowsTheSinglePrecisionCountRuleWithAtLeastOneRun) {
  struct Case {
    const char* end;
    const char* start;
    const char* increment;
    const char* announced;  // Number_of_runs line
    int runs;               // run headers written
  };
  const Case cases[] = {
      {"7", "3", "0", "Number_of_runs: 1 ", 1},   // increment 0: one run
      {"5", "0", "2", "Number_of_runs: 4 ", 4},   // q = 2.5, halves up
      {"5", "0", "3", "Number_of_runs: 3 ", 3},   // q = 1.67
      {"5", "0", "4", "Number_of_runs: 2 ", 2},   // q = 1.25
      {"-5", "0", "2", "Number_of_runs: -1 ", 1}, // q = -2.5 rounds toward zero: -2 + 1
      {"-4", "0", "1", "Number_of_runs: -3 ", 1},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    std::string input = with_value(with_value(with_value(fixture("constant_lake.txt"), 2, c.end), 3, c.start), 4,
                                   c.increment);
    input = with_value(input, 7, "1");  // short runs
    ASSERT_EQ(run_cerio(dir, input).exit_status, 0) << c.end;
    std::string out = dir.read("cerio_out.txt");
    EXPECT_EQ(lines_of(out).at(0), c.announced) << c.end << " " << c.start << " " << c.increment;
    EXPECT_EQ(count_lines_starting(out, "Run number="), c.runs) << c.end << " " << c.start << " " << c.increment;
    EXPECT_EQ(count_lines_starting(dir.read("cerio_dex.txt"), "Run number="), c.runs);
  }
}

TEST(CerioRunSet, RowsAreWrittenEveryPrintIntervalUntilTheEndTimeAndOneBlockMoreIsSimulated) {
  struct Case {
    const char* interval;
    int rows_every;        // control_.rows_every after the call
    const char* announced; // Number_of_data line
    std::vector<std::string> row_times;
    float time_after;      // control_.time_now after the last block
  };
  // Start 0, end 10, step 1.
  const Case cases[] = {
      {"1", 1, "Number_of_data: 11 ", {"0.00", "1.00", "2.00", "3.00", "4.00", "5.00", "6.00", "7.00", "8.00",
                                        "9.00", "10.00"}, 11},
      // q = 2.5 gives 4 announced rows; rows at 0, 4 and 8, 12 steps simulated.
      {"4", 4, "Number_of_data: 4 ", {"0.00", "4.00", "8.00"}, 12},
      // 3.9 is truncated to 3: q = 3.33.
      {"3.9", 3, "Number_of_data: 4 ", {"0.00", "3.00", "6.00", "9.00"}, 12},
      // 0, and -0.5 truncated to 0: a row after every step, counted as for 1.
      {"0", 0, "Number_of_data: 11 ", {"0.00", "1.00", "2.00", "3.00", "4.00", "5.00", "6.00", "7.00", "8.00",
                                        "9.00", "10.00"}, 11},
      {"-0.5", 0, "Number_of_data: 11 ", {"0.00", "1.00", "2.00", "3.00", "4.00", "5.00", "6.00", "7.00", "8.00",
                                           "9.00", "10.00"}, 11},
      // A negative interval also writes a row after every step, but its count
      // divides as it stands: 10 / (-2 x 1) = -5, plus 1.
      {"-2", -2, "Number_of_data: -4 ", {"0.00", "1.00", "2.00", "3.00", "4.00", "5.00", "6.00", "7.00", "8.00",
                                          "9.00", "10.00"}, 11},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    dir.write("cerio_inp.txt", with_value(with_value(fixture("constant_lake.txt"), 8, "1"), 9, c.interval));
    std::vector<float> after = probe(dir, [] {
      model().cerio();
      return std::vector<float>{static_cast<float>(model().control->rows_every), model().control->time_now};
    });
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], static_cast<float>(c.rows_every)) << c.interval;
    EXPECT_EQ(after[1], c.time_after) << c.interval;
    std::vector<std::string> out = lines_of(dir.read("cerio_out.txt"));
    EXPECT_EQ(out.at(2), c.announced) << c.interval;
    std::vector<std::string> times;
    for (std::size_t i = 8; i < out.size(); ++i) {
      std::string field = out[i].substr(0, 10);
      times.push_back(field.substr(field.find_first_not_of(' ')));
    }
    EXPECT_EQ(times, c.row_times) << c.interval;
  }
}

// The algae 1 column of every row of cerio_out.txt, with the run headers.
std::vector<std::string> algae_columns(const std::string& out, int column) {
  std::vector<std::string> seen;
  std::vector<std::string> lines = lines_of(out);
  for (std::size_t i = 7; i < lines.size(); ++i) {
    if (lines[i].rfind("Run", 0) == 0) {
      seen.push_back(lines[i]);
    } else {
      seen.push_back(lines[i].substr(11 + static_cast<std::size_t>(column - 1) * 11, 10));
    }
  }
  return seen;
}

TEST(CerioRunSet, TheLastValueRecordWhoseLabelMatchesTheNameIsVaried) {
  // Constant lake without supply: the algae stay at their initial values, so
  // every row shows the initial value of its run. Two runs: 0.5 and 0.75.
  const std::string base = with_value(with_value(with_value(with_value(fixture("constant_lake.txt"), 2, "0.75"), 3,
                                                            "0.5"), 4, "0.25"), 7, "0");
  const int algae_1 = record_of(base, "Algae1_init");
  const int algae_2 = record_of(base, "Algae2_init");
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> rows;  // run header, then algae 1 and algae 2 of its row
  };
  auto rows = [](const std::string& name, const char* a1_run1, const char* a2_run1, const char* a1_run2,
                 const char* a2_run2) {
    return std::vector<std::string>{"Run number=  1:  " + name + " =5.0000e-001", a1_run1, a2_run1,
                                    "Run number=  2:  " + name + " =7.5000e-001", a1_run2, a2_run2};
  };
  const Case cases[] = {
      {"letter case and blanks ignored", with_value(base, 1, "  ALGAE1_init"),
       rows("      ALGAE1_init", "5.000e-001", "1.000e+000", "7.500e-001", "1.000e+000")},
      {"the last match wins", with_label(with_value(base, 1, "Algae1_init"), algae_2, "algae1_init"),
       rows("      Algae1_init", "4.000e+000", "5.000e-001", "4.000e+000", "7.500e-001")},
      {"a label with blanks before it", with_label(with_value(base, 1, "Algae2_init"), algae_2, "  Algae2_init"),
       rows("      Algae2_init", "4.000e+000", "5.000e-001", "4.000e+000", "7.500e-001")},
      // No label matches: every run repeats the values read; the headers still
      // step the value.
      {"no match", with_value(base, 1, "Algae9_init"),
       rows("      Algae9_init", "4.000e+000", "1.000e+000", "4.000e+000", "1.000e+000")},
      // A blank name names no parameter, even where a label is blank too.
      {"blank name", with_label(with_value(base, 1, ""), algae_1, ""),
       rows("                 ", "4.000e+000", "1.000e+000", "4.000e+000", "1.000e+000")},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    ASSERT_EQ(run_cerio(dir, c.input).exit_status, 0) << c.what;
    std::string out = dir.read("cerio_out.txt");
    std::vector<std::string> seen;
    std::vector<std::string> a1 = algae_columns(out, 5);
    std::vector<std::string> a2 = algae_columns(out, 6);
    ASSERT_EQ(a1.size(), 4u) << c.what;
    for (std::size_t i : {0u, 2u}) {
      seen.push_back(a1[i]);
      seen.push_back(a1[i + 1]);
      seen.push_back(a2[i + 1]);
    }
    EXPECT_EQ(seen, c.rows) << c.what;
  }
}

TEST(CerioRunSet, EveryRunRescalesTheThresholdsFromTheValuesAsRead) {
  // Three runs varying nothing (no label matches) must give identical rows:
  // a second rescaling of the feeding thresholds would change the animals.
  WorkDir dir;
  std::string input = with_value(with_value(with_value(fixture("supplied_lake.txt"), 2, "2"), 4, "1"), 7, "20");
  input = with_value(input, record_of(input, "Rest_eggs"), "50");  // animals hatch and feed
  input = with_value(input, record_of(input, "Hatch_DD"), "0");
  input = with_value(input, record_of(input, "Hatch_photo"), "0");
  input = with_value(input, record_of(input, "DD_base"), "0");
  ASSERT_EQ(run_cerio(dir, input).exit_status, 0);
  std::vector<std::string> lines = lines_of(dir.read("cerio_out.txt"));
  std::vector<std::vector<std::string>> runs;
  for (std::size_t i = 7; i < lines.size(); ++i) {
    if (lines[i].rfind("Run", 0) == 0) {
      runs.emplace_back();
    } else {
      runs.back().push_back(lines[i]);
    }
  }
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_NE(runs[0].back().substr(11, 44), std::string(44, ' '));
  EXPECT_EQ(runs[1], runs[0]);
  EXPECT_EQ(runs[2], runs[0]);
}

}  // namespace
}  // namespace cerio_test
