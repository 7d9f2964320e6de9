// Reading observations: what is accepted, and every refusal naming the
// file, line and offending text. A small table of a model stands in for the
// registry; one case reads against the river model's own registry.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/calibration/observations.h"
#include "app/host/catalogue.h"

namespace tarvo::app::calibration {
namespace {

// Two result files print nitrogen; out.txt prints its rows from day 0 to 10.
class TableModel : public ObservedModel {
 public:
  // The order of the list matters: a row with an empty file field takes the first entry, so
  // nitrogen defaults to out.txt, while other.txt has to be named. An empty list marks the
  // variable as one that can't be observed, which is how nitrogn comes to be refused.
  std::vector<std::string> files_printing(const std::string& variable) const override {
    if (variable == "nitrogen") return {"out.txt", "other.txt"};
    if (variable == "algae[1]" || variable == "algae[2]") return {"out.txt"};
    return {};
  }
  // Ignores the misspelt name, so the suggestion in the unknown variable message is fixed whatever
  // the row holds.
  std::vector<std::string> closest(const std::string&) const override { return {"nitrogen"}; }
  // Only out.txt has a known range; nullopt leaves a row read from other.txt without times to be
  // checked against.
  std::optional<std::pair<double, double>> printed_times(const std::string& file) const override {
    if (file == "out.txt") return std::make_pair(0.0, 10.0);
    return std::nullopt;
  }
};

TEST(CalibrationObservations, ReadsRowsWithTheirDefaults) {
  const TableModel model;
  // The header has no sd column, and the empty trailing fields fall back to defaults. The last row
  // sits at time 10, the end of the range of out.txt, so the bounds are inclusive.
  const Observations read = parse_observations(
      "variable,time,value,weight,file,set_run\n"
      "nitrogen,0,1.5,,,\n"
      "\n"
      "nitrogen,2.5,1.25,2,other.txt,3\n"
      "\"algae[2]\",10,7e-1,,,\n",
      "obs.csv", model);
  // Fatal on a mismatch, because the checks below index the rows.
  ASSERT_EQ(read.rows.size(), 3u);
  EXPECT_EQ(read.rows[0].file, "out.txt");  // the file that prints it first
  EXPECT_EQ(read.rows[0].set_run, 1);
  EXPECT_EQ(read.rows[0].weight, 1);
  EXPECT_EQ(read.rows[1].file, "other.txt");
  EXPECT_EQ(read.rows[1].set_run, 3);
  EXPECT_EQ(read.rows[1].weight, 2);
  EXPECT_EQ(read.rows[1].line, 4);  // the blank line counts
  EXPECT_EQ(read.rows[2].variable, "algae[2]");
  EXPECT_EQ(read.rows[2].value, 0.7);
  EXPECT_FALSE(read.every_row_has_sd());
  // Each variable is listed once, in order of first appearance, although nitrogen has two rows.
  EXPECT_EQ(read.variables(), (std::vector<std::string>{"nitrogen", "algae[2]"}));
}

struct Refusal {
  const char* name;
  const char* text;
  // Compared for equality, so a change of wording in the parser has to be repeated here. Several
  // faults are joined by a newline, with none after the last.
  const char* message;  // the whole message
};

const Refusal refusals[] = {
    {"empty file", "", "obs.csv: empty: expected a header variable,time,value"},
    {"header lacks value", "variable,time\nnitrogen,1\n", "obs.csv:1: the header lacks the column value"},
    {"unknown column", "variable,time,value,colour\n",
     "obs.csv:1: not a column of observations (variable, time, value, weight, sd, file, set_run): \"colour\""},
    {"no rows", "variable,time,value\n", "obs.csv: holds no observations"},
    {"unknown variable", "variable,time,value\nnitrogn,1,2\n",
     "obs.csv:2: variable: not a result column printed with a time (did you mean nitrogen?): \"nitrogn\""},
    {"missing value", "variable,time,value\nnitrogen,1,\n", "obs.csv:2: value: missing"},
    {"non-numeric value", "variable,time,value\nnitrogen,1,high\n", "obs.csv:2: value: not a number: \"high\""},
    {"NaN value", "variable,time,value\nnitrogen,1,nan\n", "obs.csv:2: value: not a finite number: \"nan\""},
    {"non-numeric time", "variable,time,value\nnitrogen,day 3,1\n", "obs.csv:2: time: not a number: \"day 3\""},
    {"time after the last printed row", "variable,time,value\nnitrogen,10.5,1\n",
     "obs.csv:2: time: outside the times out.txt prints (0 to 10): \"10.5\""},
    {"time before the first printed row", "variable,time,value\nnitrogen,-1,1\n",
     "obs.csv:2: time: outside the times out.txt prints (0 to 10): \"-1\""},
    {"duplicated variable and time", "variable,time,value\nnitrogen,1,1\nalgae[1],1,1\nnitrogen,1.0,2\n",
     "obs.csv:4: time: nitrogen at this time is already observed on line 2: \"1.0\""},
    {"file that does not print it", "variable,time,value,file\nalgae[1],1,1,other.txt\n",
     "obs.csv:2: file: does not print algae[1] (out.txt does): \"other.txt\""},
    {"negative weight", "variable,time,value,weight\nnitrogen,1,1,-2\n",
     "obs.csv:2: weight: expected a number of 0 or more: \"-2\""},
    {"zero sd", "variable,time,value,sd\nnitrogen,1,1,0\n", "obs.csv:2: sd: expected a number above 0: \"0\""},
    {"run of the run set 0", "variable,time,value,set_run\nnitrogen,1,1,0\n",
     "obs.csv:2: set_run: expected a run of the run set, 1 or more: \"0\""},
    {"too few fields", "variable,time,value\nnitrogen,1\n",
     "obs.csv:2: 2 fields where the header has 3: \"nitrogen,1\""},
    {"unclosed quote", "variable,time,value\n\"nitrogen,1,1\n", "obs.csv:2: a quote is not closed: \"\"nitrogen,1,1\""},
    {"every fault at once", "variable,time,value\nnitrogen,1,x\nnitrogen,99,1\n",
     "obs.csv:2: value: not a number: \"x\"\nobs.csv:3: time: outside the times out.txt prints (0 to 10): \"99\""},
};

TEST(CalibrationObservations, RefusalsNameTheFileLineAndValue) {
  const TableModel model;
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    try {
      parse_observations(refusal.text, "obs.csv", model);
      // Reached only if nothing was thrown. The failure is not fatal, so the remaining cases still
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const ObservationError& error) {
      // The std::string makes this compare characters; two plain char pointers would compare
      // addresses.
      EXPECT_EQ(std::string(error.what()), refusal.message);
    }
  }
}

TEST(CalibrationObservations, TheRegistryKnowsTheRiverModelsColumnsAndTimes) {
  const ModelInfo* river = find_model("river");
  // Must be fatal, since the next line dereferences the pointer.
  ASSERT_NE(river, nullptr);
  const RegistryObservedModel model(*river, std::string(TARVO_SOURCE_DIR) + "/examples/river");
  EXPECT_EQ(model.files_printing("nitrogen"), (std::vector<std::string>{"river_out.txt"}));
  // The statistics file prints no times; the time itself is no observable.
  EXPECT_TRUE(model.files_printing("nitrogen_max").empty());
  EXPECT_TRUE(model.files_printing("time").empty());
  EXPECT_TRUE(model.files_printing("runs").empty());
  // The bundled example runs from day 0 to day 365.
  EXPECT_EQ(model.printed_times("river_out.txt"), std::make_pair(0.0, 365.0));
  // Only the best suggestion is fixed here; the list may hold more but must not be empty, as
  // front() needs an element.
  EXPECT_EQ(model.closest("nitrogn").front(), "nitrogen");

  const ModelInfo* cerio = find_model("cerio");
  ASSERT_NE(cerio, nullptr);
  const RegistryObservedModel flea(*cerio, std::string(TARVO_SOURCE_DIR) + "/examples/cerio");
  // An array column is observed one element at a time: algae[2] is found, while index 0, a pair of
  // indices and the bare name each give an empty list.
  EXPECT_EQ(flea.files_printing("algae[2]"), (std::vector<std::string>{"cerio_out.txt"}));
  EXPECT_TRUE(flea.files_printing("algae[0]").empty());
  EXPECT_TRUE(flea.files_printing("algae[1,2]").empty());
  EXPECT_TRUE(flea.files_printing("algae").empty());
}

}  // namespace
}  // namespace tarvo::app::calibration
