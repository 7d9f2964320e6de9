// The run set shared by the forest succession, river and cladoceran models:
// the header in both input syntaxes, the match of the sensitivity label, and
// the two forms of the loop over the runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/run_set.h"

namespace {

using namespace tarvo;

// Case and surrounding blanks are ignored, but the rest must match in full: "dbh_max2" does not
// name "dbh_max", and neither does a shorter beginning.
TEST(RunSetLabel, NamesTheSensitivityParameterIgnoringCaseAndBlanks) {
  struct Case {
    const char* label;
    const char* name;
    bool names;
  };
  const Case cases[] = {
      {"dbh_max", "dbh_max", true},
      {"DBH_Max", "dbh_MAX", true},
      {"Deposit_temp     ", "deposit_temp     ", true},  // fixed-column fields padded with blanks
      {"  dur_max", "dur_max  ", true},
      {"dbh_max", "dbh_ma", false},
      {"dbh_max2", "dbh_max", false},
      {"", "", false},  // a blank name names nothing, not even a blank label
      {"     ", "     ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(label_names(c.label, c.name), c.names) << c.label << " / " << c.name;
}

// A match replaces both the slot and the line, and a label that does not match leaves them alone:
// 3 and 10 are stored first, 4 and 11 are passed over, and 7 and 12 remain.
TEST(RunSetLabel, TheLastMatchingEntryIsTheOneVaried) {
  Sensitivity sensitivity;
  EXPECT_FALSE(sensitivity.slot);
  sensitivity.consider("growth", "GROWTH", 3, 10);
  sensitivity.consider("other", "GROWTH", 4, 11);
  sensitivity.consider("Growth", "GROWTH", 7, 12);
  // The slot is empty until a label matches, so the test must stop here before the next line
  // dereferences it.
  ASSERT_TRUE(sensitivity.slot);
  EXPECT_EQ(*sensitivity.slot, 7);
  EXPECT_EQ(sensitivity.line, 12);
}

// What the loop body was handed on one run: the run number and the value of the varied parameter.
struct Visit {
  std::int64_t run;
  float value;
};

// Runs the loop and records its calls in order. A null varied pointer means there is no slot to
// write to, yet the body still receives the stepped values.
std::vector<Visit> visits(float* varied, float start, float increment, std::int64_t runs, RunsBelowOne below) {
  std::vector<Visit> seen;
  for_each_run(varied, start, increment, runs, below, [&](std::int64_t run, float value) {
    seen.push_back({run, value});
  });
  return seen;
}

TEST(RunSetLoop, ZeroOrMoreRunsAndAtLeastOneRun) {
  struct Case {
    const char* name;
    std::int64_t runs;
    RunsBelowOne below;
    std::size_t visited;
  };
  // The RunsBelowOne choice matters only for counts under 1: a count of 3 gives three runs either
  // way, while -4 gives none or a single run.
  const Case cases[] = {
      {"three runs", 3, RunsBelowOne::none, 3},
      {"three runs, at least one", 3, RunsBelowOne::one, 3},
      {"count 0", 0, RunsBelowOne::none, 0},
      {"count 0, at least one", 0, RunsBelowOne::one, 1},
      {"negative count", -4, RunsBelowOne::none, 0},
      {"negative count, at least one", -4, RunsBelowOne::one, 1},
  };
  for (const Case& c : cases) {
    const std::vector<Visit> seen = visits(nullptr, 1.0f, 0.5f, c.runs, c.below);
    ASSERT_EQ(seen.size(), c.visited) << c.name;
    for (std::size_t k = 0; k < seen.size(); ++k) {
      EXPECT_EQ(seen[k].run, static_cast<std::int64_t>(k) + 1) << c.name;
      // Run numbers start at 1, but the first run uses the start value unchanged: 1, 1.5, 2. These
      // are exact in binary, so the comparison holds whether the step is added or multiplied. A
      // single forced run gets the start value too.
      EXPECT_EQ(seen[k].value, 1.0f + 0.5f * static_cast<float>(k)) << c.name;
    }
  }
}

TEST(RunSetLoop, TheVariedSlotHoldsEachRunsValueAndIsSteppedInSinglePrecision) {
  // The 99 shows that the slot is overwritten with the start value before the first run, and it is
  // not put back after the loop.
  float slot = 99;
  std::vector<float> in_slot;
  for_each_run(&slot, 1.0f, 1e-8f, 3, RunsBelowOne::none, [&](std::int64_t, float value) {
    // The value passed to the body and the one in the slot must agree during the run, since a body
    // may read either.
    EXPECT_EQ(value, slot);
    in_slot.push_back(slot);
  });
  // 1 + 1e-8 rounds back to 1 in single precision: the value never moves.
  EXPECT_EQ(in_slot, (std::vector<float>{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(slot, 1.0f);
}

// One label and value per line, so entry numbers equal line numbers. The fault cases cut this text
// at the first "dt" and the first "interval", so neither string may appear earlier in it.
constexpr const char* token_header =
    "sens_name dbh_max\n"
    "end 3\n"
    "start 1\n"
    "increment 0.5\n"
    "subtitle A mixed stand\n"
    "t_start 0\n"
    "t_end 10\n"
    "dt 0.5\n"
    "interval 4\n";

TEST(TokenRunSetHeader, ReadsTheNineEntriesAndWhereTheirValuesStand) {
  TokenEntries entries("model_inp.txt", token_header);
  const TokenRunSetHeader header = read_token_run_set_header(entries);
  EXPECT_EQ(header.sensitivity_name, "dbh_max");
  EXPECT_EQ(header.end_value, 3.0f);
  EXPECT_EQ(header.start_value, 1.0f);
  EXPECT_EQ(header.increment, 0.5f);
  EXPECT_EQ(header.subtitle, "A mixed stand");
  EXPECT_EQ(header.start_time, 0.0f);
  EXPECT_EQ(header.end_time, 10.0f);
  EXPECT_EQ(header.time_step, 0.5f);
  EXPECT_EQ(header.print_interval, 4u);
  // Entries are numbered from 1 and the places are stored from 0, hence the - 1. A place keeps the
  // line and the token as typed, which lets a later message quote the input and not a converted
  // number.
  EXPECT_EQ(header.place[run_set_entry::increment - 1].line, 4);
  EXPECT_EQ(header.place[run_set_entry::increment - 1].token, "0.5");
}

TEST(TokenRunSetHeader, FaultsAreWordedOnceForEveryEntry) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  // Cutting after "dt" keeps that label but drops its value, so entry 8 is reported as missing.
  // Cutting before the label and adding "dt 0" puts a bad value in the same position.
  const std::string full = token_header;
  const Case cases[] = {
      {"empty file", "", "model_inp.txt:1: entry 1 (sensitivity parameter name) is missing: the file ends before it"},
      {"ends after a label", full.substr(0, full.find("dt") + 2),
       "model_inp.txt:8: entry 8 (time step) is missing: the file ends before it"},
      {"subtitle missing", "sens x\nend 3\nstart 1\nincrement 1\n",
       "model_inp.txt:5: entry 5 (subtitle) is missing: the file ends before it"},
      {"number with trailing text", "sens x\nend 3abc\n", "model_inp.txt:2: entry 2 (end value) is not a number: \"3abc\""},
      {"time step 0", full.substr(0, full.find("dt")) + "dt 0\n",
       "model_inp.txt:8: entry 8 (time step) must be above 0: \"0\""},
      {"interval 0", full.substr(0, full.find("interval")) + "interval 0\n",
       "model_inp.txt:9: entry 9 (print interval) must be at least 1: \"0\""},
      {"interval not whole", full.substr(0, full.find("interval")) + "interval 4.5\n",
       "model_inp.txt:9: entry 9 (print interval) is not a whole number: \"4.5\""},
  };
  for (const Case& c : cases) {
    TokenEntries entries("model_inp.txt", c.text);
    try {
      // The returned header is of no interest; each text must make the call throw, and ADD_FAILURE
      // catches one that is accepted.
      read_token_run_set_header(entries);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const InputError& error) {
      EXPECT_EQ(error.message(), c.message) << c.name;
    }
  }
}

TEST(FixedRunSetHeader, ReadsOneRecordPerEntryAndKeepsTheValueFields) {
  // Labels fill columns 1 to 17 and values start in column 18. The numbers are right-aligned to
  // column 29 and still read correctly, because blanks in a numeric field are ignored.
  RecordFile file("model_inp.txt",
                  "Sens_name        Deposit_temp\n"
                  "End_value                   7\n"
                  "Start_value                 3\n"
                  "Increment                 0.5\n"
                  "Subtitle         Test_lake\n"
                  "Start_time                  0\n"
                  "End_time                  100\n"
                  "Time_step                 0.1\n"
                  "Print_interval            3.9\n");
  const FixedRunSetHeader header = read_fixed_run_set_header(file);
  // The text fields are 17 characters, padded with blanks and compared by size. The padding does
  // no harm later, as label_names ignores it.
  EXPECT_EQ(std::string(header.sensitivity_name.data(), header.sensitivity_name.size()), "Deposit_temp     ");
  EXPECT_EQ(std::string(header.subtitle.data(), header.subtitle.size()), "Test_lake        ");
  EXPECT_EQ(header.end_value, 7.0f);
  EXPECT_EQ(header.start_value, 3.0f);
  EXPECT_EQ(header.increment, 0.5f);
  EXPECT_EQ(header.end_time, 100.0f);
  EXPECT_EQ(header.time_step, 0.1f);
  EXPECT_EQ(header.print_interval, 3.9f);  // the model truncates it
  const RecordPlace& step = header.place[run_set_entry::time_step - 1];
  EXPECT_EQ(step.record, 8);
  EXPECT_EQ(step.field, "0.1");
  try {
    // The call throws whatever the value is: 0.1 would be a valid time step, so deciding that a
    // value is bad is left to the caller. Column 18 in the message is where the value field
    // starts, not where the digits stand.
    reject_header_value(file, step, "time step must be above 0");
    ADD_FAILURE() << "not rejected";
  } catch (const InputError& error) {
    EXPECT_EQ(error.message(), "model_inp.txt:8:18: time step must be above 0: \"0.1\"");
  }
}

}  // namespace
