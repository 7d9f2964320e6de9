// tarvo export: every printed number of every result file once, exactly as
// printed, named by the registry; and the wide and commented forms.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

using Record = std::vector<std::string>;

// RFC 4180 records: fields split at commas, quoted fields with doubled quotes.
std::vector<Record> parse_csv(const std::string& text) {
  // Reads one character at a time, with field, record and quoted carrying the state. The quoted
  // branch comes first, so commas and line breaks inside quotes stay part of the field. For
  // example a,"b,""c""" gives the two fields a and b,"c".
  std::vector<Record> records;
  Record record;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // The doubled quote has to be tested before the single one, or its first half would end the
      // field. The extra ++i steps over the second half.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(field);
      field.clear();
    } else if (c == '\r' || c == '\n') {
      // CR LF counts as one line end. Without the skip the LF would add a record holding a single
      // empty field after every line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      record.push_back(field);
      field.clear();
      records.push_back(record);
      record.clear();
    } else {
      field += c;
    }
  }
  // Keeps a last record that has no line end. After a final line end both are empty and nothing is
  // added.
  if (!field.empty() || !record.empty()) {
    record.push_back(field);
    records.push_back(record);
  }
  return records;
}

// compare clips the length to the text, so a text shorter than the prefix is simply unequal and
// nothing is thrown.
bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string without_leading_blanks(const std::string& line) {
  const auto first = line.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : line.substr(first);
}

// The text of a result file with its words taken out, numbers left where
// they stand: titles, labels, run headers up to their value, species codes.
// What is left must be exactly the exported numbers, in order.
std::string numbers_only(const std::string& file, const std::string& text) {
  // Each line is recognised by bare, its form without leading blanks, while line holds what will
  // be kept. The file name picks the rules; m_tracer_out.txt has no words and passes unchanged.
  // titles_next and section carry over from one line to the next.
  std::string kept;
  bool titles_next = false;
  enum class Section { none, codes } section = Section::none;
  for (std::string line : lines_of(text)) {
    const std::string bare = without_leading_blanks(line);
    if (file == "semi_out.txt") {
      for (const char* label : {"Number of states", "Delta t", "Simulation time (decades)", "Initial condition",
                                "Transition probabilities"})
        if (starts_with(bare, label)) line = bare.substr(std::string(label).size());
      if (starts_with(bare, "Time then states")) line.clear();
    } else if (file == "m_print_out.txt") {
      if (starts_with(bare, "Simulation year:")) line = bare.substr(16);
      if (starts_with(bare, "Stand Structure") || starts_with(bare, "Stand Aggregates")) line.clear();
      // The order of these steps matters. An empty line, or a heading just cleared above, ends the
      // table before the code column is cut. The table header is tested after the cut, so cutting
      // starts with the line below it.
      if (line.empty()) section = Section::none;
      // The species code fills the first four columns. The min keeps the start within a shorter
      // line, where substr would otherwise throw; such a line becomes empty.
      if (section == Section::codes) line = line.substr(std::min<std::size_t>(4, line.size()));
      if (starts_with(bare, "Species Dbh") || starts_with(bare, "Spp.")) {
        line.clear();
        section = Section::codes;
      }
      // One line can hold several of these labels, so all are tried. Each is replaced by a blank,
      // not removed, to keep the numbers on its two sides apart.
      for (const char* label : {"Density 1/ha: (total)", "and of stems>10cm", "Basal Area (sq.m/ha)",
                                "Mean Dbh (cm),", "with s.d.", "Woody biomass (Mg/ha)", "Leaf-area index",
                                "Average canopy height (m)"})
        if (const auto at = line.find(label); at != std::string::npos) line.replace(at, std::string(label).size(), " ");
    } else if (file != "m_tracer_out.txt") {
      // Tested before the other rules, so the line after Y_axis is dropped whatever word it begins
      // with.
      if (titles_next) {
        line.clear();
        titles_next = false;
      } else if (starts_with(bare, "Number")) {
        // Without a colon find gives npos, and npos + 1 wraps to 0, so the whole line is kept and
        // its words make the comparison fail.
        line = line.substr(line.find(':') + 1);
      } else if (starts_with(bare, "Title") || starts_with(bare, "Sub_")) {
        line.clear();
      } else if (starts_with(bare, "Y_axis")) {
        line.clear();
        titles_next = true;
      } else if (starts_with(bare, "Simulation run number=") || starts_with(bare, "Run number=")) {
        line = line.substr(line.rfind('=') + 1);
      } else {
        // All the tags are three letters long, hence the 3. The test is on bare, which does not
        // change, so at most one tag is taken off.
        for (const char* tag : {"max", "min", "avg", "rms", "end"})
          if (starts_with(bare, tag)) line = bare.substr(3);
      }
    }
    kept += line + "\n";
  }
  return kept;
}

// Whether the exported numbers of one file, in order (the row's time before
// its values), are the whole of its numbers: each found at the next place,
// with nothing but blanks skipped on the way.
::testing::AssertionResult holds_every_number_once(const std::string& file, const std::string& text,
                                                   const std::vector<Record>& rows) {
  // at is a position in numbers that only moves forward. Each exported number must stand exactly
  // there, so a missing, repeated, reordered or reformatted number stops the walk.
  const std::string numbers = numbers_only(file, text);
  std::size_t at = 0;
  // On a mismatch at stays on the first character that did not fit, which the failure messages
  // then quote. A number that matches only the start of a longer one, such as 1.2 in 1.25, leaves
  // the 5 behind for the next call or the final check to trip over.
  const auto take = [&](const std::string& number) -> bool {
    while (at < numbers.size() && (numbers[at] == ' ' || numbers[at] == '\n')) ++at;
    if (numbers.compare(at, number.size(), number) == 0) {
      at += number.size();
      return true;
    }
    return false;
  };
  // The file prints a time once per row, but the export repeats it in each record of that row. So
  // the time is taken only when run and row change, which needs the records of a row to be
  // adjacent. A key contains a slash and never equals the empty start value, so the first record
  // opens a group too.
  std::string group;
  for (const Record& row : rows) {
    const std::string key = row[2] + "/" + row[3];
    if (key != group) {
      group = key;
      if (!row[4].empty() && !take(row[4]))
        return ::testing::AssertionFailure() << "time " << row[4] << " of row " << key << " is not next in " << file
                                             << " at: \"" << numbers.substr(at, 40) << "\"";
    }
    if (!take(row[6]))
      return ::testing::AssertionFailure() << row[5] << "=" << row[6] << " (run " << row[2] << ", row " << row[3]
                                           << ") is not next in " << file << " at: \"" << numbers.substr(at, 40)
                                           << "\"";
  }
  while (at < numbers.size() && (numbers[at] == ' ' || numbers[at] == '\n')) ++at;
  // Catches numbers at the end of the file that the export left out; those missing earlier already
  // fail in take.
  if (at != numbers.size())
    return ::testing::AssertionFailure() << "numbers of " << file << " left out of the export: \""
                                         << numbers.substr(at, 60) << "\"";
  return ::testing::AssertionSuccess();
}

// Runs every example briefly once for all tests of this file.
class ExportEveryModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ExportEveryModel, HoldsEveryPrintedNumberOnceByItsRegistryName) {
  const ModelCase& model = GetParam();
  if (!model_built(model) || !example_present(model)) GTEST_SKIP() << model.name << " is not built";
  WorkDir dir;
  // A shorter run than the example's keeps the test quick; every kind of line
  // of the files is still there.
  ASSERT_EQ(run_tarvo({"example", model.name, "."}, dir.path()).status, 0);
  // The morva model is shortened by years, the others by an end time. The set command below has to
  // come after example, which puts the inputs in place, and before run, which reads them.
  const std::string shorter = std::string(model.name) == "morva" ? "years=100"
                              : std::string(model.name) == "semi" ? "end_time=5"
                                                                  : "end_time=50";
  ASSERT_EQ(run_tarvo({"set", ".", shorter}, dir.path()).status, 0);
  const AppResult run = run_tarvo({"run", model.name}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;

  const AppResult exported = run_tarvo({"export", ".", "-o", "r.csv"}, dir.path());
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::vector<Record> records = parse_csv(dir.read("r.csv"));
  ASSERT_GT(records.size(), 1u);
  EXPECT_EQ(records[0], (Record{"model", "file", "set_run", "row", "time", "variable", "value", "unit"}));
  // Appending keeps the records of each file in export order, as holds_every_number_once compares
  // them in order.
  std::map<std::string, std::vector<Record>> by_file;
  for (std::size_t i = 1; i < records.size(); ++i) {
    ASSERT_EQ(records[i].size(), 8u);
    EXPECT_EQ(records[i][0], model.name);
    by_file[records[i][1]].push_back(records[i]);
  }
  for (const std::string& result : model.results) {
    SCOPED_TRACE(result);
    ASSERT_TRUE(by_file.count(result)) << "nothing exported from " << result;
    EXPECT_TRUE(holds_every_number_once(result, dir.read(result), by_file[result]));
    // Every row of numbers is named, and within a run and row each name is used once.
    std::set<std::string> seen;
    // A name may come back in another run or row, so the key joins run, row and name; insert
    // reports false when that key was already there.
    for (const Record& row : by_file[result]) {
      EXPECT_FALSE(row[5].empty());
      EXPECT_EQ(row[5].find_first_of(" \t"), std::string::npos) << row[5];
      EXPECT_TRUE(seen.insert(row[2] + "/" + row[3] + "/" + row[5]).second) << "twice: " << row[5];
    }
  }

  // One file given by name exports what the directory gave for it.
  const AppResult single = run_tarvo({"export", model.results[0]}, dir.path());
  ASSERT_EQ(single.status, 0) << single.err;
  const auto single_records = parse_csv(single.out);
  // The one record more is the header, which by_file does not hold.
  EXPECT_EQ(single_records.size(), by_file[model.results[0]].size() + 1);
}

// The model's name becomes the test's name, so it must be unique and hold only characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Models, ExportEveryModel, ::testing::ValuesIn(model_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportCommand, WideTableHasOneLinePerRowAndTheCommentOnlyWhenAsked) {
  WorkDir dir;
  dir.write("river_out.txt", file_text(std::string(TARVO_TEST_DATA) + "/app/river_out.txt"));
  const AppResult wide = run_tarvo({"export", "river_out.txt", "--wide"}, dir.path());
  ASSERT_EQ(wide.status, 0) << wide.err;
  const auto records = parse_csv(wide.out);
  ASSERT_FALSE(records.empty());
  // Header numbers, then per run its parameter value and three rows.
  const Record header = records[0];
  EXPECT_EQ(Record(header.begin(), header.begin() + 5), (Record{"model", "file", "set_run", "row", "time"}));
  for (const char* name : {"runs", "parameter_value", "nitrogen", "phosphorus", "flow"})
    EXPECT_NE(std::find(header.begin(), header.end(), name), header.end()) << name;
  // One header line, one row of header numbers, and for each of the 2 runs 1 parameter row and 3
  // time rows: 1 + 1 + 2 * 4 = 10.
  EXPECT_EQ(records.size(), 1u + 1u + 2u * 4u);
  // The column is looked up by name, as only the first five columns have a place fixed by this
  // test.
  const auto nitrogen = std::find(header.begin(), header.end(), "nitrogen") - header.begin();
  // Run 2, row 3 of the fixture: time 20.00, nitrogen 2.40e+000.
  EXPECT_EQ(records.back()[2], "2");
  EXPECT_EQ(records.back()[3], "3");
  EXPECT_EQ(records.back()[4], "20.00");
  EXPECT_EQ(records.back()[static_cast<std::size_t>(nitrogen)], "2.40e+000");

  const AppResult plain = run_tarvo({"export", "river_out.txt"}, dir.path());
  EXPECT_EQ(plain.out.rfind("model,file,set_run,row,time,variable,value,unit\r\n", 0), 0u);
  EXPECT_NE(plain.out.find("river,river_out.txt,1,1,0.00,nitrogen,1.00e+000,mg/l\r\n"), std::string::npos)
      << plain.out;
  const AppResult commented = run_tarvo({"export", "river_out.txt", "--comment"}, dir.path());
  EXPECT_EQ(commented.out.rfind(std::string("# tarvo ") + TARVO_VERSION + "\r\n", 0), 0u) << commented.out;
  // With its first line cut off, the commented form must equal the plain one byte for byte, so the
  // option adds that line and changes nothing else.
  EXPECT_EQ(commented.out.substr(commented.out.find('\n') + 1), plain.out);
}

TEST(ExportCommand, NonFiniteNumbersByNameAndRefusedSources) {
  WorkDir dir;
  // One row with both nan and -nan, which must come out alike as NaN, and an inf in the last
  // column, which becomes Inf.
  dir.write("m_tracer_out.txt", "  0     0.00     nan     -nan     0.00     0.00     2.00   inf\n");
  const AppResult exported = run_tarvo({"export", "m_tracer_out.txt"}, dir.path());
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find(",biomass,NaN,"), std::string::npos) << exported.out;
  EXPECT_NE(exported.out.find(",biomass_sd,NaN,"), std::string::npos);
  EXPECT_NE(exported.out.find(",basal_area[1],Inf,"), std::string::npos);

  dir.write("notes.txt", "1 2 3\n");
  // A file name that is not a known result file, or a file that is not there, is a usage error
  // with status 2. The known name with unreadable content further down gives 1 and a message with
  // file and line.
  EXPECT_EQ(run_tarvo({"export", "notes.txt"}, dir.path()).status, 2);
  EXPECT_EQ(run_tarvo({"export", "missing_out.txt"}, dir.path()).status, 2);
  dir.write("river_out.txt", "not a result file\n");
  const AppResult broken = run_tarvo({"export", "river_out.txt"}, dir.path());
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("river_out.txt:1"), std::string::npos) << broken.err;
}

}  // namespace
}  // namespace tarvo::test
