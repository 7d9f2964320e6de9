// The run set and the result files: headers, titles, run headers, row
// labels, the number of runs and rows, and the sensitivity parameter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forest_succession/input_file.h"
#include "forest_succession/run_forsucc.h"

namespace {

using tarvo::test::forsucc::InputFile;
using tarvo::test::forsucc::lines_of;
using tarvo::test::forsucc::Outcome;
using tarvo::test::forsucc::param_slot_after;
using tarvo::test::forsucc::run;

// Lines of a result file that start with `prefix`.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines_of(text))
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

// The whitespace-separated fields of a line.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t begin = line.find_first_not_of(' ', at);
    if (begin == std::string::npos) break;
    std::size_t end = line.find(' ', begin);
    if (end == std::string::npos) end = line.size();
    fields.push_back(line.substr(begin, end - begin));
    at = end;
  }
  return fields;
}

// Rows of the out file: the lines after the column titles that are not run headers.
std::vector<std::string> rows_of(const std::string& out) {
  std::vector<std::string> rows;
  std::vector<std::string> lines = lines_of(out);
  for (std::size_t i = 7; i < lines.size(); ++i)
    if (lines[i].rfind(" Simulation", 0) != 0) rows.push_back(lines[i]);
  return rows;
}

void expect_returned_zero(const Outcome& outcome) {
  ASSERT_TRUE(outcome.call.returned) << outcome.call.error_output;
  EXPECT_EQ(outcome.call.return_value, 0) << outcome.call.error_output;
  EXPECT_EQ(outcome.call.error_output, "");
}

// The still stand (input_file.h): two species, three rows of the same
// values. Basal areas 7854 and 15708, total 23562; stems 100, 50, total 150.
TEST(ForsuccResultFiles, StillStandByteForByte) {
  Outcome outcome = run(InputFile());
  expect_returned_zero(outcome);
  const std::string row = "  7.85e+003  1.57e+004  2.36e+004  1.00e+002  5.00e+001  1.50e+002\n";
  EXPECT_EQ(outcome.out,
            " Number_of_runs: 1\n"
            " Number_of Variables (States+1): 6\n"
            " Number of data: 3\n"
            " Title: Forest Succession\n"
            " Sub_title: still stand\n"
            " Y_axis_title (depends on absolute or propor: BA___cm2_frac\n"
            " Time_yr BA1_cm2 BA2_cm2 BATotal_cm2 Num1_n Num2_n NumTotal_n\n"
            " Simulation run number=1:  none=0.00e+000\n"
            "   0.00" + row +
            "   1.00" + row +
            "   2.00" + row);
  // Constant series: maximum, minimum, average and end are the value, rms 0.
  EXPECT_EQ(outcome.dex,
            " Number_of_runs: 1\n"
            " Number_of Variables (States+1): 6\n"
            " Number of data: 3\n"
            " Title: Forest Succession\n"
            " Sub_title: still stand\n"
            " Y_axis_title (numbers): BA___cm2_frac\n"
            " Index BA1_cm2 BA2_cm2 BATotal_cm2 Num1_n Num2_n NumTotal_n\n"
            " Simulation run number=1:  none=0.00e+000\n"
            " max" + row +
            " min" + row +
            " avg" + row +
            " rms  0.00e+000  0.00e+000  0.00e+000  0.00e+000  0.00e+000  0.00e+000\n"
            " end" + row);
}

// Share mode: species columns hold shares (7854 / 23562 = 1/3 of the basal
// area, 100 / 150 = 2/3 of the stems) in "%10.4f" in the out file and
// " %10.4f" in the dex file; the totals stay absolute.
TEST(ForsuccResultFiles, ShareModeColumns) {
  Outcome outcome = run(InputFile().set("rel_output", "1"));
  expect_returned_zero(outcome);
  std::vector<std::string> out = lines_of(outcome.out);
  ASSERT_EQ(out.size(), 11u);
  EXPECT_EQ(out[6], " Time_yr RelBA1_frac RelBA2_frac BATotal_cm2 RelNum1_frac RelNum2_frac NumTotal_n");
  EXPECT_EQ(out[8], "   0.00    0.3333    0.6667  2.36e+004    0.6667    0.3333  1.50e+002");
  EXPECT_EQ(out[10], "   2.00    0.3333    0.6667  2.36e+004    0.6667    0.3333  1.50e+002");
  std::vector<std::string> dex = lines_of(outcome.dex);
  ASSERT_EQ(dex.size(), 13u);
  EXPECT_EQ(dex[6], " Index RelBA1_frac RelBA2_frac BATotal_cm2 RelNum1_frac RelNum2_frac NumTotal_n");
  EXPECT_EQ(dex[8], " max     0.3333     0.6667  2.36e+004     0.6667     0.3333  1.50e+002");
  EXPECT_EQ(dex[11], " rms     0.0000     0.0000  0.00e+000     0.0000     0.0000  0.00e+000");
}

// With no basal area and no stems every share is 0 (not a division by zero)
// and the totals print 0 in exponent form.
TEST(ForsuccResultFiles, ShareModeWithZeroTotals) {
  Outcome outcome =
      run(InputFile().set("rel_output", "7").set_species("dbh_init", {"0", "0"}).set_species("num_init", {"0", "0"}));
  expect_returned_zero(outcome);
  std::vector<std::string> out = lines_of(outcome.out);
  ASSERT_EQ(out.size(), 11u);
  for (int row = 8; row <= 10; ++row)
    EXPECT_EQ(out[row].substr(7), "    0.0000    0.0000  0.00e+000    0.0000    0.0000  0.00e+000");
  std::vector<std::string> dex = lines_of(outcome.dex);
  ASSERT_EQ(dex.size(), 13u);
  EXPECT_EQ(dex[8], " max     0.0000     0.0000  0.00e+000     0.0000     0.0000  0.00e+000");
  EXPECT_EQ(dex[12], " end     0.0000     0.0000  0.00e+000     0.0000     0.0000  0.00e+000");
}

// Without species only the two totals remain, with their unit words; the text
// entries are still read, so the file is understood to its end.
TEST(ForsuccResultFiles, NoSpecies) {
  Outcome outcome = run(InputFile().no_species());
  expect_returned_zero(outcome);
  EXPECT_EQ(outcome.out,
            " Number_of_runs: 1\n"
            " Number_of Variables (States+1): 2\n"
            " Number of data: 3\n"
            " Title: Forest Succession\n"
            " Sub_title: still stand\n"
            " Y_axis_title (depends on absolute or propor: BA___cm2_frac\n"
            " Time_yr BATotal_cm2 NumTotal_n\n"
            " Simulation run number=1:  none=0.00e+000\n"
            "   0.00  0.00e+000  0.00e+000\n"
            "   1.00  0.00e+000  0.00e+000\n"
            "   2.00  0.00e+000  0.00e+000\n");
  std::vector<std::string> dex = lines_of(outcome.dex);
  ASSERT_EQ(dex.size(), 13u);
  EXPECT_EQ(dex[6], " Index BATotal_cm2 NumTotal_n");
  EXPECT_EQ(dex[8], " max  0.00e+000  0.00e+000");
  EXPECT_EQ(dex[11], " rms  0.00e+000  0.00e+000");
}

// Runs of a set: count(end, start, increment), halves going up. The name
// matches no label, so every run is the same simulation and the headers show
// start + (run - 1) * increment.
TEST(ForsuccRunSet, RunCountsAndRunHeaders) {
  struct Case {
    const char* end;
    const char* start;
    const char* increment;
    int runs;
    std::vector<std::string> values;  // value in each run header
  };
  const Case cases[] = {
      {"5", "0", "2", 4, {"0.00e+000", "2.00e+000", "4.00e+000", "6.00e+000"}},  // q = 2.5
      {"5", "0", "3", 3, {"0.00e+000", "3.00e+000", "6.00e+000"}},               // q = 1.67
      {"5", "0", "4", 2, {"0.00e+000", "4.00e+000"}},                            // q = 1.25
      {"5", "1", "0", 1, {"1.00e+000"}},                                         // increment 0
      {"0", "5", "2", -1, {}},                                                   // q = -2.5: no run
      {"0.5", "1", "1", 1, {"1.00e+000"}},                                       // q = -0.5 rounds to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.end) + " " + c.start + " " + c.increment);
    Outcome outcome = run(InputFile().set("end_value", c.end).set("start_value", c.start).set("increment", c.increment));
    expect_returned_zero(outcome);
    for (const std::string* file : {&outcome.out, &outcome.dex}) {
      std::vector<std::string> lines = lines_of(*file);
      ASSERT_GE(lines.size(), 7u);
      EXPECT_EQ(lines[0], " Number_of_runs: " + std::to_string(c.runs));
      std::vector<std::string> headers = lines_starting(*file, " Simulation run number=");
      ASSERT_EQ(headers.size(), c.values.size());
      for (std::size_t r = 0; r < headers.size(); ++r)
        EXPECT_EQ(headers[r], " Simulation run number=" + std::to_string(r + 1) + ":  none=" + c.values[r]);
    }
    // Each run adds its header and three rows, or its header and five statistics lines.
    std::size_t runs = c.values.size();
    EXPECT_EQ(lines_of(outcome.out).size(), 7 + 4 * runs);
    EXPECT_EQ(lines_of(outcome.dex).size(), 7 + 6 * runs);
  }
}

// Rows per run: count(end time, start time, print interval * time step);
// each row is labelled start + r * interval * step. A regeneration event at
// every step (interval 0 from time 0) moves one stem from species 1 to
// species 2, so the stem numbers count the steps done.
TEST(ForsuccRunSet, RowsLabelsAndSteps) {
  struct Case {
    const char* name;
    const char* start;
    const char* end;
    const char* step;
    const char* interval;
    int announced;                     // "Number of data"
    std::vector<std::string> labels;   // time label of every row
    std::vector<std::string> stems_2;  // stems of species 2 in every row
  };
  const Case cases[] = {
      {"step 0.5, 4 steps a row", "0", "10", "0.5", "4", 6,
       {"0.00", "2.00", "4.00", "6.00", "8.00", "10.00"},
       {"5.00e+001", "5.40e+001", "5.80e+001", "6.20e+001", "6.60e+001", "7.00e+001"}},
      {"last row before the end time", "0", "9", "1", "4", 3,  // q = 2.25
       {"0.00", "4.00", "8.00"},
       {"5.00e+001", "5.40e+001", "5.80e+001"}},
      // End time more than half a print period before the start: the run
      // writes its initial row and ends.
      {"row count below 1", "10", "0", "1", "1", -9, {"10.00"}, {"5.00e+001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = run(InputFile()
                              .set("start_time", c.start)
                              .set("end_time", c.end)
                              .set("time_step", c.step)
                              .set("print_interval", c.interval)
                              .set("regen_interval", "0")
                              .set_species("recruits", {"0", "1"}));
    expect_returned_zero(outcome);
    EXPECT_EQ(lines_of(outcome.out)[2], " Number of data: " + std::to_string(c.announced));
    EXPECT_EQ(lines_of(outcome.dex)[2], " Number of data: " + std::to_string(c.announced));
    std::vector<std::string> rows = rows_of(outcome.out);
    ASSERT_EQ(rows.size(), c.labels.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::vector<std::string> fields = fields_of(rows[r]);
      ASSERT_EQ(fields.size(), 7u) << rows[r];
      EXPECT_EQ(fields[0], c.labels[r]);
      EXPECT_EQ(fields[5], c.stems_2[r]);
    }
    // A single row: its statistics are the initial values, with rms 0.
    if (rows.size() == 1) {
      std::vector<std::string> dex = lines_of(outcome.dex);
      ASSERT_EQ(dex.size(), 13u);
      const std::string initial = "  7.85e+003  1.57e+004  2.36e+004  1.00e+002  5.00e+001  1.50e+002";
      EXPECT_EQ(dex[8], " max" + initial);
      EXPECT_EQ(dex[9], " min" + initial);
      EXPECT_EQ(dex[10], " avg" + initial);
      EXPECT_EQ(dex[11], " rms  0.00e+000  0.00e+000  0.00e+000  0.00e+000  0.00e+000  0.00e+000");
      EXPECT_EQ(dex[12], " end" + initial);
    }
  }
}

// The row label is start + r * interval * step, not the clock: 10000
// single-precision additions of 0.1 bring the clock to 999.90289, but the
// row is labelled 10000 * 0.1 = 1000.00. A fractional start shows too.
TEST(ForsuccRunSet, RowLabelsComeFromTheRowNumber) {
  Outcome outcome = run(InputFile().set("end_time", "1000").set("time_step", "0.1").set("print_interval", "10000"));
  expect_returned_zero(outcome);
  std::vector<std::string> rows = rows_of(outcome.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 7), "   0.00");
  EXPECT_EQ(rows[1].substr(0, 8), " 1000.00");

  outcome = run(
      InputFile().set("start_time", "1.25").set("end_time", "4.25").set("time_step", "0.1").set("print_interval", "10"));
  expect_returned_zero(outcome);
  rows = rows_of(outcome.out);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].substr(0, 7), "   1.25");
  EXPECT_EQ(rows[1].substr(0, 7), "   2.25");
  EXPECT_EQ(rows[3].substr(0, 7), "   4.25");
}

// A name that matches a parameter label, in any letter case, steps that
// parameter from run to run; the run takes effect in the run it was set for
// and param ends at start + runs * increment.
TEST(ForsuccRunSet, SensitivityParameter) {
  // dbh_init of species 1 at 10 then 20 cm: basal area 7854, then
  // 20 * 20 * 0.7854 * 100 = 31416.
  InputFile diameter = InputFile()
                           .set("sensitivity", "DBH_INIT_1")
                           .set("start_value", "10")
                           .set("end_value", "20")
                           .set("increment", "10");
  Outcome outcome = run(diameter);
  expect_returned_zero(outcome);
  std::vector<std::string> headers = lines_starting(outcome.dex, " Simulation");
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0], " Simulation run number=1:  DBH_INIT_1=1.00e+001");
  EXPECT_EQ(headers[1], " Simulation run number=2:  DBH_INIT_1=2.00e+001");
  std::vector<std::string> rows = rows_of(outcome.out);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(fields_of(rows[0])[1], "7.85e+003");
  EXPECT_EQ(fields_of(rows[3])[1], "3.14e+004");
  EXPECT_EQ(param_slot_after(diameter, 0), 30);

  // The second species' maximum diameter (slot 13), stepped 20, 30, 40: 50 after the call.
  InputFile second_max = InputFile()
                             .set("sensitivity", "dbh_max_2")
                             .set("start_value", "20")
                             .set("end_value", "40")
                             .set("increment", "10");
  outcome = run(second_max);
  expect_returned_zero(outcome);
  headers = lines_starting(outcome.out, " Simulation");
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(headers[2], " Simulation run number=3:  dbh_max_2=4.00e+001");
  EXPECT_EQ(param_slot_after(second_max, 13), 50);
  EXPECT_EQ(param_slot_after(second_max, 12), 50);  // the first species keeps its value
}

// A name matching two labels varies the later entry: here num_init of
// species 1 (entry 19) rather than dbh_init (entry 15). Stems 10 then 20 of
// dbh 10: basal area 785.4 then 1570.8.
TEST(ForsuccRunSet, LaterOfTwoMatchingLabelsIsVaried) {
  InputFile input = InputFile()
                        .label("dbh_init", 0, "Twice")
                        .label("num_init", 0, "twice")
                        .set("sensitivity", "twice")
                        .set("start_value", "10")
                        .set("end_value", "20")
                        .set("increment", "10");
  Outcome outcome = run(input);
  expect_returned_zero(outcome);
  std::vector<std::string> rows = rows_of(outcome.out);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(fields_of(rows[0])[1], "7.85e+002");
  EXPECT_EQ(fields_of(rows[0])[4], "1.00e+001");
  EXPECT_EQ(fields_of(rows[3])[1], "1.57e+003");
  EXPECT_EQ(fields_of(rows[3])[4], "2.00e+001");
  EXPECT_EQ(param_slot_after(input, 0), 10);  // dbh_init as read
  EXPECT_EQ(param_slot_after(input, 4), 30);
}

// Labels of the driver's own entries and of text entries are never compared:
// the runs repeat the same simulation.
TEST(ForsuccRunSet, OnlyParameterLabelsAreCompared) {
  for (const char* name : {"n_species", "time_step", "text_22", "ba_unit"}) {
    SCOPED_TRACE(name);
    Outcome outcome = run(
        InputFile().set("sensitivity", name).set("start_value", "1").set("end_value", "2").set("increment", "1"));
    expect_returned_zero(outcome);
    std::vector<std::string> rows = rows_of(outcome.out);
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(rows[r], rows[r + 3]);
    std::vector<std::string> headers = lines_starting(outcome.out, " Simulation");
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[1], std::string(" Simulation run number=2:  ") + name + "=2.00e+000");
  }
}

// Over-long texts are cut: names and labels to 19 characters, words to 39,
// the subtitle to 99, column titles to 19.
TEST(ForsuccResultFiles, LongTextsAreCut) {
  const std::string subtitle(120, 's');
  const std::string long_unit = "_abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH";  // 45 characters
  Outcome outcome = run(InputFile()
                            .set("sensitivity", "a_very_long_parameter_name")
                            .label("dbh_init", 0, "a_very_long_paramet_other")  // same first 19 characters
                            .set("start_value", "30")
                            .set("subtitle", subtitle)
                            .set("time_unit", long_unit)
                            .set("ba_unit", "_square_centimetres")    // 19 characters
                            .set("num_unit", "_stems_per_hectare"));  // 18 characters
  expect_returned_zero(outcome);
  std::vector<std::string> out = lines_of(outcome.out);
  ASSERT_EQ(out.size(), 11u);
  EXPECT_EQ(out[4], " Sub_title: " + std::string(99, 's'));
  EXPECT_EQ(out[5], " Y_axis_title (depends on absolute or propor: BA___square_centimetres_frac");
  EXPECT_EQ(out[6], " Time" + long_unit.substr(0, 39) +
                        " BA1_square_centimet BA2_square_centimet BATotal_square_cent Num1_stems_per_hect"
                        " Num2_stems_per_hect NumTotal_stems_per_");
  EXPECT_EQ(out[7], " Simulation run number=1:  a_very_long_paramet=3.00e+001");
  // dbh_init of species 1 is 30: basal area 30 * 30 * 0.7854 * 100 = 70686.
  EXPECT_EQ(fields_of(out[8])[1], "7.07e+004");
}

// Line structure matters only for the subtitle: CR LF line ends, tabs and
// several entries on a line read as the plain layout does; the subtitle may
// start on the line after its label and keeps its inner and trailing blanks.
TEST(ForsuccResultFiles, InputLayout) {
  const std::string plain = run(InputFile().set("subtitle", "still_stand")).out;
  std::string crlf;
  for (char c : InputFile().set("subtitle", "still_stand").text()) {
    if (c == '\n') crlf += '\r';
    crlf += c == ' ' ? '\t' : c;
  }
  Outcome outcome = tarvo::test::forsucc::run_text(crlf);
  expect_returned_zero(outcome);
  EXPECT_EQ(outcome.out, plain);

  std::string text = InputFile().text();
  text.replace(text.find("subtitle still stand"), 20, "subtitle\n\n   two  blank  stand  ");
  text.replace(text.find("start_time 0\n"), 13, "start_time 0 ");  // two entries on one line
  outcome = tarvo::test::forsucc::run_text(text);
  expect_returned_zero(outcome);
  EXPECT_EQ(lines_of(outcome.out).at(4), " Sub_title: two  blank  stand  ");
}

}  // namespace
