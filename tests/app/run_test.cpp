// `tarvo run`: the bundled example is written when the directory holds no
// input, the summary shows the figures the result files hold, and an input
// error is passed on as the library reports it, with its exit status.
#include <pty.h>
#include <sys/wait.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

const ModelCase& model_named(const std::string& name) {
  for (const ModelCase& model : model_cases())
    if (model.name == name) return model;
  throw std::runtime_error("no model " + name);
}

// Skips a test whose model has not landed yet (or is not in this build).
#define REQUIRE_MODEL(model)                                                              \
  do {                                                                                    \
    if (!model_built(model)) GTEST_SKIP() << (model).name << " is not in this build";     \
    if (!example_present(model)) GTEST_SKIP() << "no example of " << (model).name << " yet"; \
  } while (0)

// The part of a summary from `from` up to the next `to` (or the end).
std::string section(const std::string& text, const std::string& from, const std::string& to) {
  const auto start = text.find(from);
  if (start == std::string::npos) return {};
  const auto end = text.find(to, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool has_line_with_words(const std::string& text, const std::vector<std::string>& words) {
  for (const std::string& line : lines_of(text))
    if (words_of(line) == words) return true;
  return false;
}

// Run-set statistics as the dex file holds them: per run its header value
// and the words of its "end" and "avg" lines.
struct DexRun {
  std::string parameter;
  double value = 0;
  std::vector<std::string> end, avg;
};

struct Dex {
  std::vector<std::string> titles;
  std::vector<DexRun> runs;
};

Dex read_dex(const std::string& text) {
  Dex dex;
  for (const std::string& line : lines_of(text)) {
    auto words = words_of(line);
    if (words.empty()) continue;
    if (words.front() == "Index") {
      dex.titles.assign(words.begin() + 1, words.end());
    } else if (line.find("un number=") != std::string::npos) {
      const std::string rest = line.substr(line.find(':') + 1);
      const auto equals = rest.rfind('=');
      DexRun run;
      run.parameter = words_of(rest.substr(0, equals)).empty() ? "" : words_of(rest.substr(0, equals)).front();
      run.value = std::stod(rest.substr(equals + 1));
      dex.runs.push_back(run);
    } else if (!dex.runs.empty() && (words.front() == "end" || words.front() == "avg")) {
      (words.front() == "end" ? dex.runs.back().end : dex.runs.back().avg).assign(words.begin() + 1, words.end());
    }
  }
  return dex;
}

std::string g_format(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

void expect_run_set_summary(const WorkDir& dir, const ModelCase& model, const std::string& summary,
                            std::size_t main_columns) {
  const Dex dex = read_dex(dir.read(model.results[1]));
  ASSERT_FALSE(dex.runs.empty());
  main_columns = std::min(main_columns, dex.titles.size());
  EXPECT_NE(summary.find(std::to_string(dex.runs.size()) + (dex.runs.size() == 1 ? " run " : " runs ") + "varying " +
                         dex.runs.front().parameter),
            std::string::npos);
  for (std::size_t r = 0; r < dex.runs.size(); ++r) {
    const DexRun& run = dex.runs[r];
    const std::string header = "run " + std::to_string(r + 1) + ": " + run.parameter + " = " + g_format(run.value);
    SCOPED_TRACE(header);
    const std::string block = section(summary, header + "\n", "\nrun ");
    ASSERT_FALSE(block.empty()) << summary;
    for (std::size_t c = 0; c < main_columns; ++c)
      EXPECT_TRUE(has_line_with_words(block, {dex.titles[c], run.end[c], run.avg[c]})) << dex.titles[c] << "\n"
                                                                                        << block;
  }
}

void expect_landscape_summary(const WorkDir& dir, const std::string& summary) {
  const auto lines = lines_of(dir.read("semi_out.txt"));
  ASSERT_GE(lines.size(), 2u);
  const int states = std::stoi(words_of(lines.front()).back());
  // The first row follows the "Time then states" line, the header's last.
  std::size_t first_row = 0;
  while (first_row < lines.size() && lines[first_row].rfind("Time then states", 0) != 0) ++first_row;
  ASSERT_LT(first_row + 1, lines.size());
  const auto first = fixed_numbers(lines[first_row + 1], 3);
  const auto last = fixed_numbers(lines.back(), 3);
  ASSERT_EQ(last.size(), static_cast<std::size_t>(states) + 2);
  EXPECT_NE(summary.find("final state totals at time " + last.front() + ":"), std::string::npos) << summary;
  for (int s = 1; s <= states; ++s)
    EXPECT_TRUE(has_line_with_words(summary, {"state", std::to_string(s), last[static_cast<std::size_t>(s)]}))
        << "state " << s << "\n" << summary;
  // The total at the end and, beside it, the total at time 0.
  EXPECT_TRUE(has_line_with_words(summary, {"total", last.back(), "(" + first.back(), "at", "time", first.front() + ")"}))
      << summary;
}

void expect_gap_summary(const WorkDir& dir, const std::string& summary) {
  const auto tracer = lines_of(dir.read("m_tracer_out.txt"));
  ASSERT_FALSE(tracer.empty());
  const std::string year = words_of(tracer.back()).front();
  const auto figures = fixed_numbers(tracer.back().substr(tracer.back().find(year) + year.size()), 2);
  const std::string block = section(summary, "Last tracer line, year " + year + ":", "Stand aggregates");
  ASSERT_FALSE(block.empty()) << summary;
  // Every figure of the line, in order, each on its own labelled line.
  const auto block_lines = lines_of(block);
  ASSERT_EQ(block_lines.size(), figures.size() + 1) << block;
  for (std::size_t i = 0; i < figures.size(); ++i) EXPECT_EQ(words_of(block_lines[i + 1]).back(), figures[i]);
  EXPECT_NE(block_lines[1].find("stem density"), std::string::npos);
  EXPECT_NE(block_lines[6].find("canopy height"), std::string::npos);

  // The stand aggregates of the last report, as written.
  const std::string print = dir.read("m_print_out.txt");
  const auto last_report = print.rfind("Simulation year:");
  const std::string aggregates = section(print.substr(last_report), "Stand Aggregates:\n", "\n\n");
  const auto aggregate_lines = lines_of(aggregates);
  ASSERT_EQ(aggregate_lines.size(), 7u) << aggregates;
  for (std::size_t i = 1; i < aggregate_lines.size(); ++i)
    EXPECT_NE(summary.find("  " + aggregate_lines[i] + "\n"), std::string::npos) << aggregate_lines[i];
}

class RunEveryModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(RunEveryModel, WritesTheExampleRunsItAndSummarisesTheResultFiles) {
  const ModelCase& model = GetParam();
  REQUIRE_MODEL(model);
  WorkDir dir;
  const AppResult result = run_tarvo({"run", model.name, dir.path()}, "/");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("holds no input of " + std::string(model.name) + ": wrote the bundled example"),
            std::string::npos)
      << result.out;
  for (const std::string& input : model.inputs)
    EXPECT_EQ(dir.read(input), file_text(example_folder(model.folder) + "/" + input));
  std::string files;
  for (const std::string& name : model.results) {
    EXPECT_TRUE(dir.exists(name)) << name;
    files += (files.empty() ? "" : ", ") + name;
  }
  EXPECT_TRUE(contains_match(result.out, std::string("\n") + model.entry + " took #.@@ s. "))
      << result.out;
  EXPECT_NE(result.out.find("Result files in " + dir.path() + ": " + files + "\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Draw them with: tarvo plot " + dir.path() + "\n"), std::string::npos);

  const std::string name = model.name;
  if (name == "semi") expect_landscape_summary(dir, result.out);
  if (name == "forsucc") expect_run_set_summary(dir, model, result.out, 10);
  if (name == "river") expect_run_set_summary(dir, model, result.out, 5);
  if (name == "cerio") expect_run_set_summary(dir, model, result.out, 7);
  if (name == "morva") expect_gap_summary(dir, result.out);

  // A second run uses the input that is there and writes no example.
  const AppResult again = run_tarvo({"run", model.name}, dir.path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("wrote the bundled example"), std::string::npos);
  EXPECT_NE(again.out.find("Result files in " + dir.path()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Models, RunEveryModel, ::testing::ValuesIn(model_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Input that the library rejects, written into a directory holding the
// model's example.
struct BrokenInput {
  const char* model;
  const char* file;     // input file replaced or removed
  const char* text;     // its new content; null: the file is removed
  int library_status;   // exit status (fixed-column models) or return value
  bool ends_process;    // the library ends the process itself
};

std::string damaged_cerio_input() {
  // The end value of the run set (record 2, columns 18-34) is not a number.
  auto lines = lines_of(file_text(example_folder("cerio") + "/cerio_inp.txt"));
  lines[1] = lines[1].substr(0, 17) + "      twelve     ";
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class InputErrors : public ::testing::TestWithParam<BrokenInput> {};

TEST_P(InputErrors, ArePassedOnWithTheLibrarysReportAndStatus) {
  const BrokenInput& broken = GetParam();
  const ModelCase& model = model_named(broken.model);
  REQUIRE_MODEL(model);
  const std::string cerio_text = std::string(broken.model) == "cerio" ? damaged_cerio_input() : "";
  auto prepare = [&](const WorkDir& dir) {
    for (const std::string& input : model.inputs)
      dir.write(input, file_text(example_folder(model.folder) + "/" + input));
    if (broken.text == nullptr)
      ::unlink(dir.file(broken.file).c_str());
    else
      dir.write(broken.file, cerio_text.empty() ? broken.text : cerio_text);
  };

  // What the library itself does with this input, called by a host directly.
  WorkDir direct;
  prepare(direct);
  const bool returns_status = model.name == std::string("forsucc") || model.name == std::string("river");
  const CallResult library = call_entry(direct, model.entry, returns_status);
  ASSERT_TRUE(library.exited);
  ASSERT_FALSE(library.error_output.empty());
  if (broken.ends_process) {
    EXPECT_FALSE(library.returned);
    EXPECT_EQ(library.exit_status, broken.library_status);
  } else {
    EXPECT_TRUE(library.returned);
    EXPECT_EQ(library.return_value, broken.library_status);
  }

  // The command shows that report unchanged and ends with status 2 for every
  // model, and like the library it leaves the results of an earlier run as
  // they were.
  WorkDir dir;
  prepare(dir);
  for (const std::string& result : model.results) dir.write(result, "left from an earlier run\n");
  const AppResult app = run_tarvo({"run", model.name, "--no-check"}, dir.path());
  EXPECT_EQ(app.status, 2);
  EXPECT_EQ(app.err, library.error_output);
  EXPECT_EQ(app.out.find("took"), std::string::npos) << app.out;
  for (const std::string& result : model.results)
    EXPECT_EQ(dir.read(result), "left from an earlier run\n") << result;

  // Without --no-check the command's own check finds the fault first and the
  // model is not called at all.
  const AppResult checked = run_tarvo({"run", model.name}, dir.path());
  EXPECT_EQ(checked.status, 2);
  EXPECT_NE(checked.err.find("the run did not start"), std::string::npos) << checked.err;
  EXPECT_EQ(checked.out.find("took"), std::string::npos) << checked.out;
  for (const std::string& result : model.results)
    EXPECT_EQ(dir.read(result), "left from an earlier run\n") << result;
}

INSTANTIATE_TEST_SUITE_P(
    Models, InputErrors,
    ::testing::Values(
        // Record 2 of the landscape model holds a time step that is no number.
        BrokenInput{"semi", "semi_inp.txt", "      5\n   x.10     10  30.00\n", 2, true},
        // The landscape model's input ends before its initial condition.
        BrokenInput{"semi", "semi_inp.txt", "      5\n   0.10     10  30.00\n", 2, true},
        BrokenInput{"cerio", "cerio_inp.txt", "(damaged example)", 2, true},
        // A gap model input file opened with status "old" is missing.
        BrokenInput{"morva", "m_species_inp.txt", nullptr, 2, true},
        BrokenInput{"forsucc", "forsucc_inp.txt", "Sensitivity dbh_max\nEnd 40\n", 1, false},
        BrokenInput{"river", "river_inp.txt", "Sensitivity p_load\nEnd 30000\n", 1, false}),
    [](const auto& info) { return std::string(info.param.model) + "_" + std::to_string(info.index); });

class UnwritableResults : public ::testing::TestWithParam<ModelCase> {};

// A folder in place of the first result file: the command passes on the
// library's report, which names the file, and ends with status 3.
TEST_P(UnwritableResults, EndTheRunWithStatusThree) {
  const ModelCase& model = GetParam();
  REQUIRE_MODEL(model);
  WorkDir dir;
  for (const std::string& input : model.inputs)
    dir.write(input, file_text(example_folder(model.folder) + "/" + input));
  dir.make_directory(model.results[0]);
  const AppResult app = run_tarvo({"run", model.name}, dir.path());
  EXPECT_EQ(app.status, 3) << app.err;
  EXPECT_EQ(app.err.rfind("tarvo: " + model.results[0], 0), 0u) << app.err;
  EXPECT_EQ(app.out.find("took"), std::string::npos) << app.out;
}

INSTANTIATE_TEST_SUITE_P(Models, UnwritableResults, ::testing::ValuesIn(model_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// On a terminal the progress line is drawn (here from the start of the call,
// so that it shows however quickly the run ends) and wiped before the
// summary; what it says as the years pass is held by the ProgressLine tests.
TEST(RunProgress, IsShownOnATerminalAndWipedBeforeTheSummary) {
  const ModelCase& model = model_named("morva");
  REQUIRE_MODEL(model);
  WorkDir dir;
  for (const std::string& input : model.inputs) dir.write(input, file_text(example_folder("morva") + "/" + input));

  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  if (child == 0) {
    ::setenv("TARVO_LIBRARY", TARVO_LIBRARY_PATH, 1);
    ::setenv("TARVO_PROGRESS_DELAY", "0", 1);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::execl(TARVO_APP_PATH, TARVO_APP_PATH, "run", "morva", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string shown;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(terminal, buffer, sizeof buffer)) > 0) shown.append(buffer, static_cast<std::size_t>(got));
  ::close(terminal);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << shown;
  const auto line = shown.find("\r\033[Ktarvo: running morva: ");
  const auto wiped = shown.find("\r\033[KForest gap model:");
  ASSERT_NE(line, std::string::npos) << shown;
  ASSERT_NE(wiped, std::string::npos) << shown;
  EXPECT_LT(line, wiped);
  EXPECT_NE(shown.find("Last tracer line, year 400:"), std::string::npos) << shown;
}

TEST(RunProgress, IsNotShownWhenTheOutputIsNoTerminal) {
  const ModelCase& model = model_named("morva");
  REQUIRE_MODEL(model);
  WorkDir dir;
  const AppResult result = run_tarvo({"run", "morva"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.find("running morva"), std::string::npos);
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace tarvo::test
