// The library's check and its run agree: tarvo_check refuses exactly the
// input sets that tarvo_run refuses, over every input set the project has
// (the bundled examples, the test fixtures, the fuzz corpora, the robustness
// tests' refused values of the token models) and over the
// inputs that the command's own description once judged otherwise. The check
// writes no file.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "robustness/forest_succession_value_cases.h"
#include "robustness/river_value_cases.h"
#include "support/host.h"
#include "support/input_edits.h"
#include "tarvo/check.h"

namespace tarvo::test {
namespace {

// The texts are held in memory under the names the model reads, so that sets from many sources can
// be written to a fresh folder in the same way.
struct InputSet {
  std::string name;
  std::string model;
  std::vector<std::pair<std::string, std::string>> files;  // name, text
};

// GoogleTest finds this function through the argument's namespace and uses it to show a parameter;
// without it a failure would dump the set's raw contents.
void PrintTo(const InputSet& set, std::ostream* out) { *out << set.name; }

// The lists are static, so the returned references stay valid. A name that matches none of the
// four comparisons gets morva's three files, so a misspelt model would too.
const std::vector<std::string>& inputs_of(const std::string& model) {
  static const std::vector<std::string> semi{"semi_inp.txt"}, forsucc{"forsucc_inp.txt"}, river{"river_inp.txt"},
      cerio{"cerio_inp.txt"}, morva{"m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"};
  if (model == "semi") return semi;
  if (model == "forsucc") return forsucc;
  if (model == "river") return river;
  if (model == "cerio") return cerio;
  return morva;
}

// A folder that cannot be opened gives an empty list and no error. Names that start with a dot are
// left out, which also drops the entries "." and "..".
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  // readdir promises no order. Sorting keeps the order of the tests stable and lets two listings
  // of a folder be compared directly.
  std::sort(names.begin(), names.end());
  return names;
}

// A fuzz input holds the model's files one after the other, between separator lines.
std::vector<std::string> split_fuzz_input(std::string text, std::size_t count) {
  const std::string separator = "\n=== next file ===\n";
  std::vector<std::string> files;
  // At most count − 1 cuts are made, so a further separator stays inside the last file. A model
  // with one file gets the whole input uncut.
  while (files.size() + 1 < count) {
    const std::size_t cut = text.find(separator);
    if (cut == std::string::npos) break;
    files.push_back(text.substr(0, cut));
    text.erase(0, cut + separator.size());
  }
  files.push_back(text);
  // Files that the input does not reach become empty texts: one separator with a count of 3 gives
  // two pieces and one empty file.
  files.resize(count);
  return files;
}

// The folder is passed apart from the model because the two can differ: forsucc lies in
// forest_succession.
InputSet example(const std::string& model, const std::string& folder) {
  InputSet set{"example_" + model, model, {}};
  for (const std::string& input : inputs_of(model))
    set.files.emplace_back(input, read_source_file("examples/" + folder + "/" + input));
  return set;
}

// The example with one line of one file replaced.
InputSet edited(const std::string& name, const std::string& model, const std::string& folder, const std::string& file,
                int line, const std::string& text) {
  // The file must be one of the model's input names. A name that matches none leaves the example
  // unchanged, and the set would then test nothing new.
  InputSet set = example(model, folder);
  set.name = name;
  for (auto& [input, content] : set.files)
    if (input == file) content = with_line(content, line, text);
  return set;
}

// Called while the tests are registered, before the first of them runs. Each set becomes a test of
// its own.
std::vector<InputSet> input_sets() {
  const std::string source = TARVO_SOURCE_DIR;
  std::vector<InputSet> sets = {example("semi", "semi"), example("forsucc", "forest_succession"),
                                example("river", "river"), example("cerio", "cerio"), example("morva", "morva")};
  // Each fixture is one input set. Whatever its own name, its text goes under the model's input
  // name, since that is the file the model opens. Names ending in _out.txt or _dex.txt and the two
  // named files are passed over.
  for (const auto& [model, folder] : {std::pair<std::string, std::string>{"cerio", "cerio"},
                                      {"forsucc", "forest_succession"}})
    for (const std::string& name : names_in(source + "/tests/data/" + folder))
      if (name.ends_with(".txt") && !name.ends_with("_out.txt") && !name.ends_with("_dex.txt") &&
          name != "seasonal_year.txt" && name != "growth_case.txt")
        sets.push_back({folder + "_" + name, model, {{inputs_of(model)[0], read_test_data(folder + "/" + name)}}});
  // The morva fixtures are folders, one for each set of three files; a name with a dot in it is
  // taken for a loose file and skipped.
  for (const std::string& name : names_in(source + "/tests/data/morva")) {
    if (name.find('.') != std::string::npos) continue;
    InputSet set{"morva_" + name, "morva", {}};
    for (const std::string& input : inputs_of("morva"))
      set.files.emplace_back(input, read_test_data("morva/" + name + "/" + input));
    sets.push_back(set);
  }
  for (const auto& [model, target] : {std::pair<std::string, std::string>{"semi", "semi_fuzz"},
                                      {"forsucc", "forest_succession_fuzz"}, {"river", "river_fuzz"},
                                      {"cerio", "cerio_fuzz"}, {"morva", "morva_fuzz"}}) {
    // A corpus entry may hold fewer pieces than the model has files; split_fuzz_input fills up
    // with empty texts, so texts[i] exists for every input name.
    for (const std::string& name : names_in(source + "/fuzz/corpus/" + target)) {
      const std::vector<std::string>& inputs = inputs_of(model);
      const std::vector<std::string> texts =
          split_fuzz_input(read_source_file("fuzz/corpus/" + target + "/" + name), inputs.size());
      InputSet set{target + "_" + name, model, {}};
      for (std::size_t i = 0; i < inputs.size(); ++i) set.files.emplace_back(inputs[i], texts[i]);
      sets.push_back(set);
    }
  }
  // The robustness tests' refused values of the token models.
  for (const auto& [model, cases] :
       {std::pair{&robustness::river_model, std::span<const robustness::TokenCase>(robustness::river_value_cases)},
        std::pair{&robustness::forsucc_model,
                  std::span<const robustness::TokenCase>(robustness::forsucc_value_cases)}})
    for (const robustness::TokenCase& c : cases)
      sets.push_back({std::string("robustness_") + model->entry + "_" + c.name, model->entry,
                      {{model->input_name, robustness::changed_example(*model, c)}}});
  // Inputs that the command's description of the files once refused although
  // the model runs them, and ones it passed although the model refuses them.
  sets.push_back(edited("semi_no_states", "semi", "semi", "semi_inp.txt", 1, "      0"));
  // A count below 0 is kept apart from the count of 0 above, because a test for zero alone would
  // let it through.
  sets.push_back(edited("semi_negative_states", "semi", "semi", "semi_inp.txt", 1, "     -3"));
  sets.push_back(edited("forsucc_dbh_init_0", "forsucc", "forest_succession", "forsucc_inp.txt", 16,
                        "dbh_oak_cm          0"));
  sets.push_back(edited("forsucc_long_unit", "forsucc", "forest_succession", "forsucc_inp.txt", 10,
                        "time_unit:          " + std::string(45, 'y')));
  // An increment this small takes the number of steps past 2147483647 as soon as the time span
  // exceeds about 2.1e-21.
  sets.push_back(edited("forsucc_runs_beyond_32_bits", "forsucc", "forest_succession", "forsucc_inp.txt", 4,
                        "increment           1e-30"));
  sets.push_back(edited("river_runs_beyond_32_bits", "river", "river", "river_inp.txt", 4,
                        "increment             1e-30"));
  sets.push_back(edited("cerio_negative_print_interval", "cerio", "cerio", "cerio_inp.txt", 9,
                        cerio_record("Print_interval", "-2")));
  sets.push_back(edited("cerio_comma_ends_a_field", "cerio", "cerio", "cerio_inp.txt", 40,
                        cerio_record("Modif_mid_neon", "10,5")));
  sets.push_back(edited("cerio_runs_beyond_32_bits", "cerio", "cerio", "cerio_inp.txt", 4,
                        cerio_record("Increment", "1e-30")));
  sets.push_back(edited("morva_tracer_interval_0", "morva", "morva", "m_control_inp.txt", 7, "    0"));
  sets.push_back(edited("morva_plot_size_negative", "morva", "morva", "m_site_inp.txt", 5, "-100  30"));
  return sets;
}

using CheckFunction = int32_t(const char*, const char*, tarvo_problem_fn, void*);
using RunFunction = int32_t(const char*, const char*, char*, size_t);

// The fixture adds nothing of its own; it only ties the tests to InputSet, so that GetParam
// returns one.
class CheckAgreesWithRun : public ::testing::TestWithParam<InputSet> {};

// The check goes first, in a folder that holds only the inputs. Were the run first, its output
// files would already be there, and a file written by the check could go unseen.
TEST_P(CheckAgreesWithRun, RefusesExactlyWhatTheRunRefusesAndWritesNothing) {
  const InputSet& set = GetParam();
  WorkDir dir;
  for (const auto& [name, text] : set.files) dir.write(name, text);
  // Only names are compared, so this catches a file that is created or removed, not one whose
  // contents change.
  const std::vector<std::string> before = names_in(dir.path());
  const CallResult checked = call_in(dir, [&] {
    // The folder is given as ".", so the call depends on call_in having made the work folder the
    // current one. Without a callback the status is the whole answer.
    return Library::get().function<CheckFunction>("tarvo_check")(set.model.c_str(), ".", nullptr, nullptr);
  });
  ASSERT_TRUE(checked.returned) << checked.error_output;
  EXPECT_EQ(names_in(dir.path()), before) << "the check wrote a file";
  // This holds for refused sets too: a check may report a refusal by its status, but not print it.
  EXPECT_EQ(checked.error_output, "") << "the check wrote on standard error";
  const CallResult ran = call_in(dir, [&] {
    return Library::get().function<RunFunction>("tarvo_run")(set.model.c_str(), ".", nullptr, 0);
  });
  ASSERT_TRUE(ran.returned) << ran.error_output;
  // Any status of the check other than 0 is a refusal, but for the run only 1 is. A check of 0
  // with a run of 2 therefore agrees, while a check of 1 with a run of 2 does not.
  EXPECT_EQ(checked.return_value != 0, ran.return_value == 1)
      << "check " << checked.return_value << ", run " << ran.return_value << ": " << ran.error_output;
}

// The suffix of a test's name may hold only letters, digits and underscores, so "a.txt" becomes
// "a_txt". Names must also stay unique after this change: sets called "a.b" and "a_b" would
// collide and stop the registration.
INSTANTIATE_TEST_SUITE_P(EveryInputSet, CheckAgreesWithRun, ::testing::ValuesIn(input_sets()), [](const auto& info) {
  std::string name = info.param.name;
  // The cast matters for bytes above 127: isalnum is undefined for negative values, which a plain
  // char can hold.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
}  // namespace tarvo::test
