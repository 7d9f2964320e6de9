// tarvo_check: each refusal handed to the callback with its file, line,
// column, entry, field and message; every malformed number of a file at
// once; nothing written, no missing input created, and the working
// directory, the data blocks and `param` as they were.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "support/host.h"
#include "support/input_edits.h"
#include "tarvo.h"

namespace tarvo::test {
namespace {

// The texts are copied into strings, so the tests can read them after the call without relying on
// how long the library keeps its own. The order of the members matters, because collect fills them
// by position.
struct Reported {
  std::string file, entry, field, reason, message;
  int line, column;
};

// The context is the vector that check_in passes with the callback. Each call appends one entry,
// so the vector keeps the order of the reports. All five texts must be non-null, since a
// std::string cannot be built from a null pointer.
void collect(void* context, const tarvo_problem* problem) {
  static_cast<std::vector<Reported>*>(context)->push_back({problem->file, problem->entry, problem->field,
                                                          problem->reason, problem->message, problem->line,
                                                          problem->column});
}

using CheckFunction = int32_t(const char*, const char*, tarvo_problem_fn, void*);

// The vector is local to this function, so the callback must not be called after tarvo_check has
// returned. The status is optional: callers interested only in the reports leave it out.
std::vector<Reported> check_in(const std::string& model, const std::string& dir, int32_t* status = nullptr) {
  std::vector<Reported> reported;
  const int32_t result =
      Library::get().function<CheckFunction>("tarvo_check")(model.c_str(), dir.c_str(), collect, &reported);
  if (status != nullptr) *status = result;
  return reported;
}

TEST(CheckCall, ReportsEveryMalformedNumberOfAFixedColumnFileWithItsPlace) {
  run_in_child([] {
    WorkDir dir;
    std::string text = read_source_file("examples/cerio/cerio_inp.txt");
    // Two records far apart are damaged, so a check that stopped at the first malformed number
    // would report one problem instead of two.
    text = with_line(text, 3, cerio_record("Start_value", "1.x"));
    text = with_line(text, 40, cerio_record("Modif_mid_neon", "ten"));
    dir.write("cerio_inp.txt", text);
    int32_t status = 0;
    const std::vector<Reported> reported = check_in("cerio", dir.path(), &status);
    EXPECT_EQ(status, TARVO_INPUT_ERROR);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].file, "cerio_inp.txt");
    EXPECT_EQ(reported[0].line, 3);
    // The column is where the field starts, not where the bad text stands. The field is 17
    // characters wide, 14 blanks and "1.x", and so covers columns 18 to 34.
    EXPECT_EQ(reported[0].column, 18);
    EXPECT_EQ(reported[0].field, std::string(14, ' ') + "1.x");
    EXPECT_EQ(reported[0].reason, "Bad value during floating point read");
    // The message joins the other members: file, line and column parted by colons, then the
    // reason, then the field in quotes with its blanks kept.
    EXPECT_EQ(reported[0].message,
              "tarvo: cerio_inp.txt:3:18: Bad value during floating point read: \"" + std::string(14, ' ') + "1.x\"");
    EXPECT_EQ(reported[1].line, 40);
    EXPECT_NE(reported[1].message.find("Bad value during floating point read"), std::string::npos);
  });
}

TEST(CheckCall, ReadsOnPastValueTokensThatAreNoNumbersAndNamesTheirEntries) {
  run_in_child([] {
    WorkDir dir;
    std::string text = read_source_file("examples/river/river_inp.txt");
    text = with_line(text, 11, "wt_mean               twelve");
    // 1.5 is a number, yet it is refused for this entry too. The line's label goes on after the
    // name with "_1=on"; the report gives the entry as n_limit.
    text = with_line(text, 58, "n_limit_1=on          1.5");
    dir.write("river_inp.txt", text);
    const std::vector<Reported> reported = check_in("river", dir.path());
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].line, 11);
    // This file is read by tokens, not by columns, and the report says so with column 0.
    EXPECT_EQ(reported[0].column, 0);
    // The entry's number and the line's number are the same in these two reports, 11 and 58.
    EXPECT_EQ(reported[0].entry, "entry 11 (wt_mean)");
    EXPECT_EQ(reported[0].field, "twelve");
    EXPECT_EQ(reported[0].reason, "entry 11 (wt_mean) is not a number");
    EXPECT_EQ(reported[1].line, 58);
    EXPECT_EQ(reported[1].entry, "entry 58 (n_limit)");
  });
}

// Columns first .. first + value.size() - 1 of a line replaced by value.
std::string with_columns(const std::string& text, int line, int first, const std::string& value) {
  std::vector<std::string> lines = lines_of(text);
  lines.at(static_cast<std::size_t>(line - 1)).replace(static_cast<std::size_t>(first - 1), value.size(), value);
  return joined_lines(lines);
}

TEST(CheckCall, ReadsOnPastValuesBeyondTheModelsTablesWhereTheFileStaysReadable) {
  run_in_child([] {
    WorkDir dir;
    // The model reads all three files, so the control file is written too, although it stays
    // unchanged.
    for (const char* file : {"m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"})
      dir.write(file, read_source_file(std::string("examples/morva/") + file));
    // The first species' shade class 7 (columns 52-53), the second's
    // nitrogen class 9 (56-57), and a soil type 3 of a site with 2.
    std::string species = with_columns(dir.read("m_species_inp.txt"), 3, 52, " 7");
    // The second edit is made on the result of the first, so both reach the file in one write.
    dir.write("m_species_inp.txt", with_columns(species, 5, 56, " 9"));
    // The 3 is the third character of the line, which is why column 3 is expected below.
    dir.write("m_site_inp.txt", with_line(dir.read("m_site_inp.txt"), 20, "113122"));
    const std::vector<Reported> reported = check_in("morva", dir.path());
    // The reports follow the order site, species, and within a file the order of the lines. The
    // bad value in the site file does not keep the species file from being checked.
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0].file, "m_site_inp.txt");
    EXPECT_EQ(reported[0].line, 20);
    EXPECT_EQ(reported[0].column, 3);
    EXPECT_EQ(reported[0].reason, "soil type must be one of the 2 soil types of the site");
    EXPECT_EQ(reported[1].file, "m_species_inp.txt");
    EXPECT_EQ(reported[1].line, 3);
    // The class is two columns wide. The report names its first column, 52, although the digit 7
    // stands in 53.
    EXPECT_EQ(reported[1].column, 52);
    EXPECT_EQ(reported[1].reason, "shade-tolerance class must be 1 to 5");
    EXPECT_EQ(reported[2].line, 5);
    EXPECT_EQ(reported[2].column, 56);
    EXPECT_EQ(reported[2].reason, "nitrogen class must be 0 to 3");
  });
}

TEST(CheckCall, AcceptsTheExamplesAndRefusesUnknownModelsAndFolders) {
  run_in_child([] {
    // Each entry pairs a model with its single input file; morva, which needs three, does not fit
    // this shape and is not in the list.
    for (const auto& [model, folder, file] :
         {std::tuple<const char*, const char*, const char*>{"semi", "semi", "semi_inp.txt"},
          {"forsucc", "forest_succession", "forsucc_inp.txt"}, {"river", "river", "river_inp.txt"},
          {"cerio", "cerio", "cerio_inp.txt"}}) {
      WorkDir dir;
      dir.write(file, read_source_file(std::string("examples/") + folder + "/" + file));
      int32_t status = -1;
      EXPECT_TRUE(check_in(model, dir.path(), &status).empty()) << model;
      EXPECT_EQ(status, TARVO_OK) << model;
    }
    int32_t status = 0;
    std::vector<Reported> reported = check_in("forest", ".", &status);
    EXPECT_EQ(status, TARVO_INPUT_ERROR);
    ASSERT_EQ(reported.size(), 1u);
    // The whole list of models is part of the expected text, so a model added or moved in the list
    // means a change here.
    EXPECT_NE(reported[0].message.find("unknown model \"forest\"; the models are semi, forsucc, river, cerio, morva"),
              std::string::npos);
    // This name is refused for a reason of its own, not as an unknown model, so the two messages
    // must stay distinct.
    reported = check_in("simula_", ".", &status);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].message.find("continues a loaded model"), std::string::npos) << reported[0].message;
    // A folder that cannot be entered is reported through the callback like any other refusal, not
    // by the status alone.
    reported = check_in("semi", "/nonexistent/folder", &status);
    EXPECT_EQ(status, TARVO_INPUT_ERROR);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].message.find("cannot be entered"), std::string::npos);
    // No callback: the status alone.
    EXPECT_EQ(Library::get().function<CheckFunction>("tarvo_check")("semi", "/nonexistent", nullptr, nullptr),
              TARVO_INPUT_ERROR);
  });
}

// The order of the steps is the test: real runs fill the shared data, copies are taken, other
// inputs are checked, and then the live data is compared with the copies. Without the runs first,
// a check that cleared the data could pass unnoticed.
TEST(CheckCall, LeavesTheFolderTheWorkingDirectoryTheBlocksAndParamAsTheyWere) {
  run_in_child([] {
    // A run of the river leaves its parameters in param, one of semi its blocks.
    WorkDir ran;
    ran.write("river_inp.txt", read_source_file("examples/river/river_inp.txt"));
    ran.write("semi_inp.txt", read_source_file("examples/semi/semi_inp.txt"));
    ASSERT_EQ(Library::get().function<int32_t(const char*, const char*, char*, size_t)>("tarvo_run")(
                  "river", ran.path().c_str(), nullptr, 0),
              TARVO_OK);
    ASSERT_EQ(Library::get().function<int32_t(const char*, const char*, char*, size_t)>("tarvo_run")(
                  "semi", ran.path().c_str(), nullptr, 0),
              TARVO_OK);
    // The library's own blocks, as a host that loaded it sees them.
    const float* shared = Library::get().data<float>("param");
    // These are references to the library's live blocks, not copies, so the comparisons at the end
    // see whatever the checks did to them.
    const auto& control = *Library::get().data<tarvo_semi_contro>("contro_");
    const auto& states = *Library::get().data<tarvo_semi_states>("states_");
    // The copies must be taken here, after both runs and before the first check. They hold the
    // state that has to survive.
    const std::vector<float> param_before(shared, shared + TARVO_PARAM_SLOTS);
    const tarvo_semi_contro control_before = control;
    // The copy is held on the heap, which keeps the size of the block from mattering to the stack.
    const auto states_before = std::make_unique<tarvo_semi_states>(states);
    // Five states show that the run of semi really filled the block. The model checked below has
    // two, so a check that wrote into the block would be seen.
    ASSERT_EQ(control_before.nstate, 5);
    char cwd_before[PATH_MAX];
    ASSERT_NE(::getcwd(cwd_before, sizeof cwd_before), nullptr);

    // Other inputs, checked: a river with another mean temperature, a
    // semi-Markov model of two states, a cladoceran folder without its input.
    WorkDir other;
    // The temperature differs from the one that was run, so that a parameter leaking into param
    // would change it.
    other.write("river_inp.txt",
                with_line(read_source_file("examples/river/river_inp.txt"), 11, "wt_mean               3.5"));
    other.write("semi_inp.txt", "      2\n   0.10     10   5.00\n  1.000  2.000\n  0.500  0.000\n  0.500  0.000\n"
                                "      1      1\n      1      1\n   1.00   1.00\n   1.00   1.00\n   0.00   0.00\n"
                                "   0.00   0.00\n");
    // Both inputs must be accepted. A check that refused them early might never reach the code
    // that stores values, and the comparisons below would show little.
    EXPECT_TRUE(check_in("river", other.path()).empty());
    EXPECT_TRUE(check_in("semi", other.path()).empty());
    WorkDir empty;
    int32_t status = 0;
    // A missing input is reported as the end of a file, the same text that reading past the last
    // record gives.
    const std::vector<Reported> missing = check_in("cerio", empty.path(), &status);
    EXPECT_EQ(status, TARVO_INPUT_ERROR);
    ASSERT_FALSE(missing.empty());
    EXPECT_NE(missing[0].message.find("End of file"), std::string::npos) << missing[0].message;
    EXPECT_FALSE(empty.exists("cerio_inp.txt")) << "the check created the missing input";
    // The accepted inputs could have been run, so the absence of output files shows that the check
    // stopped short of a run.
    EXPECT_FALSE(other.exists("river_out.txt"));
    EXPECT_FALSE(other.exists("semi_out.txt"));

    // The vectors are compared as numbers, so a NaN in param would fail here even if nothing had
    // touched it. The two blocks below are compared byte by byte and have no such limit.
    EXPECT_EQ(std::vector<float>(shared, shared + TARVO_PARAM_SLOTS), param_before);
    EXPECT_EQ(std::memcmp(&control, &control_before, sizeof control), 0);
    EXPECT_EQ(std::memcmp(&states, states_before.get(), sizeof states), 0);
    char cwd_after[PATH_MAX];
    ASSERT_NE(::getcwd(cwd_after, sizeof cwd_after), nullptr);
    // The texts are compared, not the two arrays' addresses, which always differ.
    EXPECT_STREQ(cwd_after, cwd_before);
  });
}

}  // namespace
}  // namespace tarvo::test
