// The registry of named inputs through the commands that use it: `tarvo
// inputs --tsv` lists every entry of every bundled example, `tarvo set`
// changes exactly one field or refuses and leaves every byte alone, and the
// model still reads what `set` wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

struct Entry {
  std::string name, file, value, unit, kind, where, min, max, range;
  bool changes_shape = false;
  int line = 0;                  // where the value stands
  int first_column = 0, width = 0;  // fixed-column files; 0 for token files
};

std::vector<std::string> tab_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const auto tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// "line 3, columns 8-14", "line 20, column 4", "entry 12 (line 14)".
void parse_where(Entry& entry) {
  int a = 0, b = 0, c = 0;
  if (std::sscanf(entry.where.c_str(), "line %d, columns %d-%d", &a, &b, &c) == 3) {
    entry.line = a;
    entry.first_column = b;
    entry.width = c - b + 1;
  } else if (std::sscanf(entry.where.c_str(), "line %d, column %d", &a, &b) == 2) {
    entry.line = a;
    entry.first_column = b;
    entry.width = 1;
  } else if (std::sscanf(entry.where.c_str(), "entry %d (line %d)", &a, &b) == 2) {
    entry.line = b;
  }
}

// The entries `tarvo inputs MODEL DIR --tsv` lists, by name, in order.
std::vector<Entry> listed_entries(const std::string& model, const WorkDir& dir) {
  const AppResult listing = run_tarvo({"inputs", model, ".", "--tsv"}, dir.path());
  EXPECT_EQ(listing.status, 0) << listing.err;
  const auto lines = lines_of(listing.out);
  EXPECT_FALSE(lines.empty());
  std::vector<Entry> entries;
  if (lines.empty()) return entries;
  EXPECT_EQ(lines[0], "name\tfile\tvalue\tunit\tdescription\tkind\twhere\tmin\tmax\trange\tchanges_shape");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto f = tab_fields(lines[i]);
    EXPECT_EQ(f.size(), 11u) << lines[i];
    if (f.size() != 11) continue;
    Entry entry{f[0], f[1], f[2], f[3], f[5], f[6], f[7], f[8], f[9], f[10] == "yes"};
    EXPECT_FALSE(f[4].empty()) << "no description of " << f[0];
    parse_where(entry);
    EXPECT_GT(entry.line, 0) << entry.where;
    entries.push_back(entry);
  }
  return entries;
}

std::map<std::string, std::string> read_inputs(const ModelCase& model, const WorkDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& input : model.inputs) files[input] = dir.read(input);
  return files;
}

void write_inputs(const WorkDir& dir, const std::map<std::string, std::string>& files) {
  for (const auto& [name, text] : files) dir.write(name, text);
}

std::string number_text(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

bool in_range(const Entry& entry, double value) {
  const bool open_min = entry.range.rfind("> ", 0) == 0;
  if (!entry.min.empty() && (open_min ? value <= std::atof(entry.min.c_str()) : value < std::atof(entry.min.c_str())))
    return false;
  return entry.max.empty() || value <= std::atof(entry.max.c_str());
}

// New values to try for an entry, in order of preference: each a valid value
// by the entry's kind and range (set may still refuse one that clashes with
// another entry, such as a probability that makes a state's sum exceed 1).
std::vector<std::string> new_values(const Entry& entry) {
  std::vector<std::string> values;
  if (entry.kind == "text") {
    if (entry.width > 0) {
      values.push_back(std::string("New").substr(0, static_cast<std::size_t>(entry.width)));
    } else {
      values.push_back(entry.name == "subtitle" ? "a new subtitle" : "new_word");
    }
    return values;
  }
  const double now = std::atof(entry.value.c_str());
  std::vector<double> candidates;
  if (entry.kind == "integer") {
    candidates = {now - 1, now + 1, now + 2};
  } else if (now == 0) {
    candidates = {0.5, 0.01, -0.5};
  } else {
    candidates = {now * 1.1, now * 0.9, now * 0.5};
  }
  for (double candidate : candidates)
    if (in_range(entry, candidate)) values.push_back(number_text(candidate));
  return values;
}

// Values the entry must refuse.
std::vector<std::string> refused_values(const Entry& entry) {
  if (entry.kind == "text") {
    if (entry.width > 0) return {std::string(static_cast<std::size_t>(entry.width) + 1, 'x')};
    return {entry.name == "subtitle" ? std::string(100, 's') : "two words"};
  }
  // Something that is no number of the kind, and a value beyond one bound.
  std::vector<std::string> values = {entry.kind == "integer" ? "1.5" : "1.2e"};
  if (!entry.min.empty()) {
    const double min = std::atof(entry.min.c_str());
    values.push_back(number_text(entry.range.rfind("> ", 0) == 0 ? min : min - 1));
  } else if (!entry.max.empty()) {
    values.push_back(number_text(std::atof(entry.max.c_str()) + 1));
  }
  return values;
}

bool same_number(const std::string& listed, const std::string& wanted, const std::string& kind) {
  if (kind == "text") return listed == wanted;
  return static_cast<float>(std::atof(listed.c_str())) == static_cast<float>(std::atof(wanted.c_str()));
}

// Whether the new text of the file differs from the old one only inside the
// entry's field: the columns of a fixed-column field (a short record may grow
// up to them), or the value token of a label/value line.
::testing::AssertionResult only_field_changed(const Entry& entry, const std::string& before, const std::string& after,
                                              const std::string& value) {
  const auto old_lines = lines_of(before);
  const auto new_lines = lines_of(after);
  if (old_lines.size() != new_lines.size()) return ::testing::AssertionFailure() << "the number of lines changed";
  for (std::size_t i = 0; i < old_lines.size(); ++i) {
    if (static_cast<int>(i + 1) == entry.line) continue;
    if (old_lines[i] != new_lines[i]) return ::testing::AssertionFailure() << "line " << i + 1 << " changed";
  }
  const std::string& old_line = old_lines[static_cast<std::size_t>(entry.line - 1)];
  const std::string& new_line = new_lines[static_cast<std::size_t>(entry.line - 1)];
  if (entry.width > 0) {
    const std::size_t first = static_cast<std::size_t>(entry.first_column - 1);
    const std::size_t end = first + static_cast<std::size_t>(entry.width);
    std::string old_padded = old_line, new_padded = new_line;
    old_padded.resize(std::max(old_padded.size(), end), ' ');
    new_padded.resize(std::max(new_padded.size(), end), ' ');
    if (old_padded.substr(0, first) != new_padded.substr(0, first) || old_padded.substr(end) != new_padded.substr(end))
      return ::testing::AssertionFailure() << "outside columns " << entry.where << ": \"" << old_line << "\" became \""
                                           << new_line << "\"";
    if (std::string(new_padded.substr(first, end - first)).find(value) == std::string::npos &&
        entry.kind == "text")
      return ::testing::AssertionFailure() << "the text is not in its field: \"" << new_line << "\"";
    return ::testing::AssertionSuccess();
  }
  // The value token stands after the label; the rest of the line is kept.
  const auto label_end = old_line.find_first_of(" \t", old_line.find_first_not_of(" \t"));
  const auto at = old_line.find(entry.value, label_end == std::string::npos ? 0 : label_end);
  if (at == std::string::npos) return ::testing::AssertionFailure() << "old value not on line " << entry.line;
  std::string expected = old_line;
  expected.replace(at, entry.value.size(), value);
  if (expected != new_line)
    return ::testing::AssertionFailure() << "\"" << new_line << "\" is not \"" << expected << "\"";
  return ::testing::AssertionSuccess();
}

// Assignments that keep a run of the example short, for the many runs below.
std::vector<std::string> short_run(const std::string& model) {
  if (model == "morva") return {"years=0"};  // the model reads every file and reports year 0
  if (model == "cerio") return {"end_time=10"};
  if (model == "forsucc") return {"end_time=20"};
  if (model == "river") return {"end_time=10"};
  return {"end_time=1"};
}

// One input file of a model: the entries of each file are a test of their own.
struct InputFile {
  ModelCase model;
  std::string file;
};

void PrintTo(const InputFile& input, std::ostream* out) { *out << input.file; }

std::vector<InputFile> input_files() {
  std::vector<InputFile> files;
  for (const ModelCase& model : model_cases())
    for (const std::string& file : model.inputs) files.push_back({model, file});
  return files;
}

class SetEveryEntry : public ::testing::TestWithParam<InputFile> {};

TEST_P(SetEveryEntry, ChangesExactlyItsFieldOrRefusesAndLeavesEveryByte) {
  const ModelCase& model = GetParam().model;
  if (!model_built(model) || !example_present(model)) GTEST_SKIP() << model.name << " is not built";
  WorkDir dir;
  ASSERT_EQ(run_tarvo({"example", model.name, "."}, dir.path()).status, 0);
  std::vector<std::string> shorten = {"set", "."};
  for (const std::string& assignment : short_run(model.name)) shorten.push_back(assignment);
  const AppResult shortened = run_tarvo(shorten, dir.path());
  ASSERT_EQ(shortened.status, 0) << shortened.err;
  const auto original = read_inputs(model, dir);
  const std::vector<Entry> entries = listed_entries(model.name, dir);
  ASSERT_FALSE(entries.empty());

  for (const Entry& entry : entries) {
    if (entry.file != GetParam().file) continue;
    SCOPED_TRACE(entry.name + " (" + entry.where + ") = " + entry.value);
    for (const std::string& value : refused_values(entry)) {
      const AppResult refused = run_tarvo({"set", ".", entry.name + "=" + value}, dir.path());
      EXPECT_EQ(refused.status, 2) << entry.name << "=" << value;
      EXPECT_NE(refused.err.find(entry.name), std::string::npos) << refused.err;
      EXPECT_EQ(read_inputs(model, dir), original) << entry.name << "=" << value << " changed a file";
    }
    if (entry.changes_shape) {
      const AppResult refused = run_tarvo({"set", ".", entry.name + "=" + entry.value}, dir.path());
      EXPECT_EQ(refused.status, 2);
      EXPECT_NE(refused.err.find("how many entries"), std::string::npos) << refused.err;
      EXPECT_EQ(read_inputs(model, dir), original);
      continue;
    }
    std::optional<std::string> accepted;
    for (const std::string& value : new_values(entry)) {
      const AppResult set = run_tarvo({"set", ".", entry.name + "=" + value}, dir.path());
      if (set.status == 0) {
        accepted = value;
        break;
      }
      EXPECT_EQ(set.status, 2) << set.err;
      EXPECT_EQ(read_inputs(model, dir), original) << "a refused set changed a file: " << set.err;
    }
    ASSERT_TRUE(accepted) << "no new value of " << entry.name << " was accepted";

    const auto changed = read_inputs(model, dir);
    for (const auto& [file, text] : changed) {
      if (file == entry.file)
        EXPECT_TRUE(only_field_changed(entry, original.at(file), text, *accepted));
      else
        EXPECT_EQ(text, original.at(file)) << file << " changed";
    }
    // Read back: this entry holds the new value, every other one its old value.
    const std::vector<Entry> after = listed_entries(model.name, dir);
    ASSERT_EQ(after.size(), entries.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      ASSERT_EQ(after[i].name, entries[i].name);
      if (after[i].name == entry.name)
        EXPECT_TRUE(same_number(after[i].value, *accepted, entry.kind)) << after[i].value << " for " << *accepted;
      else
        EXPECT_EQ(after[i].value, entries[i].value) << after[i].name;
    }
    // The model reads the file (the command checks it first, then runs it).
    const AppResult run = run_tarvo({"run", model.name, "."}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    write_inputs(dir, original);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SetEveryEntry, ::testing::ValuesIn(input_files()), [](const auto& info) {
  std::string name = info.param.file.substr(0, info.param.file.find('.'));
  return name;
});

TEST(SetCommand, RefusesEveryAssignmentWhenOneIsWrongAndSuggestsNames) {
  WorkDir dir;
  ASSERT_EQ(run_tarvo({"example", "cerio", "."}, dir.path()).status, 0);
  const std::string before = dir.read("cerio_inp.txt");
  // A good value beside a misspelt name: neither is written.
  const AppResult refused = run_tarvo({"set", "time_step=0.05", "egg_mrot=0.02"}, dir.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("egg_mrot: no such input of cerio; the closest names are egg_mort"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("nothing was changed"), std::string::npos);
  EXPECT_EQ(dir.read("cerio_inp.txt"), before);
  // Both good: both written, the rest of the file as it was.
  const AppResult set = run_tarvo({"set", ".", "time_step=0.05", "egg_mort=0.02"}, dir.path());
  ASSERT_EQ(set.status, 0) << set.err;
  const AppResult listing = run_tarvo({"inputs", "cerio", "--tsv"}, dir.path());
  EXPECT_NE(listing.out.find("\ntime_step\tcerio_inp.txt\t0.0500000000\td\t"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("\negg_mort\tcerio_inp.txt\t0.0200000000\t"), std::string::npos);
}

TEST(SetCommand, WritesFixedColumnNumbersThatTheFieldCanHold) {
  struct Case {
    const char* assignment;
    const char* field;    // the field's text after the set; null: refused
    const char* refusal;  // part of the message when refused
  };
  // semi_inp.txt, line 2: time step in columns 1-7 (F7.2), steps per row in
  // 8-14 (I7), end time in 15-21 (F7.2).
  const Case cases[] = {
      {"time_step=0.1", " 0.1000", nullptr},         // as many decimals as fit, one blank kept
      {"time_step=0.125", " 0.1250", nullptr},
      {"end_time=123.25", " 123.25", nullptr},
      {"end_time=1234.5", " 1234.5", nullptr},
      {"end_time=123456", "123456.", nullptr},       // the point keeps the implied decimals away
      {"end_time=1e20", " 1.E+20", nullptr},         // too long in fixed notation
      {"end_time=123456.7", nullptr, "7 columns"},   // would lose digits
      {"print_steps=1234567", "1234567", nullptr},
      {"print_steps=12345678", nullptr, "needs 8 columns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    WorkDir dir;
    ASSERT_EQ(run_tarvo({"example", "semi", "."}, dir.path()).status, 0);
    const std::string before = dir.read("semi_inp.txt");
    const AppResult set = run_tarvo({"set", ".", c.assignment}, dir.path());
    if (c.field == nullptr) {
      EXPECT_EQ(set.status, 2);
      EXPECT_NE(set.err.find(c.refusal), std::string::npos) << set.err;
      EXPECT_EQ(dir.read("semi_inp.txt"), before);
      continue;
    }
    ASSERT_EQ(set.status, 0) << set.err;
    const std::string line = lines_of(dir.read("semi_inp.txt"))[1];
    const std::string name = std::string(c.assignment).substr(0, std::string(c.assignment).find('='));
    const std::size_t first = name == "time_step" ? 0 : name == "print_steps" ? 7 : 14;
    EXPECT_EQ(line.substr(first, 7), c.field) << line;
  }
}

TEST(SetCommand, NeedsToKnowTheModelWhenTheDirectoryHoldsSeveral) {
  WorkDir dir;
  ASSERT_EQ(run_tarvo({"example", "cerio", "."}, dir.path()).status, 0);
  ASSERT_EQ(run_tarvo({"example", "forsucc", "."}, dir.path()).status, 0);
  const AppResult unsure = run_tarvo({"set", "time_step=0.5"}, dir.path());
  EXPECT_EQ(unsure.status, 64);
  EXPECT_NE(unsure.err.find("--model"), std::string::npos) << unsure.err;
  const AppResult sure = run_tarvo({"set", "--model", "forsucc", "time_step=0.5"}, dir.path());
  EXPECT_EQ(sure.status, 0) << sure.err;
  EXPECT_NE(dir.read("forsucc_inp.txt").find("time_step_yr:       0.5\n"), std::string::npos);
  // Each change as the file held it before and holds it now.
  EXPECT_EQ(sure.out, "forsucc_inp.txt: time_step 1.0 \u2192 0.5\n");
  const AppResult same = run_tarvo({"set", "--model", "forsucc", "time_step=0.5"}, dir.path());
  EXPECT_EQ(same.out, "forsucc_inp.txt: time_step 0.5 (unchanged)\n");
}

}  // namespace
}  // namespace tarvo::test
