// tarvo check reports as errors exactly what the model refuses, and all else
// as warnings that never stop a run: inputs that the command once judged
// otherwise than the library, each a case here.
#include <gtest/gtest.h>

#include <map>

#include "app/app_runner.h"
#include "support/input_edits.h"

namespace tarvo::test {
namespace {

// Where each entry of the model's files in dir stands, as `tarvo inputs --tsv` lists it.
std::map<std::string, std::string> places(const std::string& model, const WorkDir& dir) {
  const AppResult listed = run_tarvo({"inputs", model, ".", "--tsv"}, dir.path());
  std::map<std::string, std::string> where;
  for (const std::string& line : lines_of(listed.out)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    if (fields.size() > 6) where[fields[0]] = fields[1] + "\t" + fields[6];
  }
  return where;
}

// The text with the value written where the entry stands: right-aligned in
// its columns, or as the token after the label on its line.
std::string with_value(const std::string& text, const std::string& where, const std::string& value) {
  std::vector<std::string> lines = lines_of(text);
  int line = 0, first = 0, last = 0, entry = 0;
  if (std::sscanf(where.c_str(), "line %d, columns %d-%d", &line, &first, &last) == 3 ||
      std::sscanf(where.c_str(), "line %d, column %d", &line, &first) == 2) {
    if (last == 0) last = first;
    std::string& record = lines.at(static_cast<std::size_t>(line - 1));
    const std::size_t width = static_cast<std::size_t>(last - first + 1);
    if (record.size() < static_cast<std::size_t>(last)) record.resize(static_cast<std::size_t>(last), ' ');
    record.replace(static_cast<std::size_t>(first - 1), width, std::string(width - value.size(), ' ') + value);
  } else if (std::sscanf(where.c_str(), "entry %d (line %d)", &entry, &line) == 2) {
    std::string& record = lines.at(static_cast<std::size_t>(line - 1));
    const std::size_t label_end = record.find_first_of(" \t", record.find_first_not_of(" \t"));
    const std::size_t value_begin = record.find_first_not_of(" \t", label_end);
    const std::size_t value_end = std::min(record.find_first_of(" \t", value_begin), record.size());
    record.replace(value_begin, value_end - value_begin, value);
  } else {
    ADD_FAILURE() << "cannot read the place " << where;
  }
  return joined_lines(lines);
}

struct Case {
  const char* name;
  const char* model;
  std::vector<std::pair<std::string, std::string>> values;  // entry name, value as written
  bool refused;                                             // by the model
  const char* warning = "";                                 // a warning check must give, if any
  const char* cut_file = "";                                // a file losing one line afterwards
  int cut_line = 0;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case cases[] = {
    // Inputs that the model runs as its files are defined.
    {"comma_ends_a_fixed_field", "cerio", {{"modifier_mid[1]", "10,5"}}, false, "a comma ends the number early"},
    {"comma_ends_a_gap_model_field", "morva", {{"years", "0"}, {"beam_weight", "0.6,"}}, false, "a comma"},
    {"no_states", "semi", {{"n_states", "0"}}, false},
    {"negative_states", "semi", {{"n_states", "-3"}}, false},
    {"no_species_in_the_gap_model", "morva", {{"years", "1"}, {"n_species", "0"}}, false},
    // With no species the entries per species are not read, so the values
    // after them move up a place: the model runs them as they fall.
    {"no_species_in_forest_succession", "forsucc", {{"n_species", "0"}}, false},
    // The second soil type's two layers become none, which still takes one
    // line: its second layer's line goes.
    {"no_soil_layers", "morva", {{"years", "1"}, {"soil_layers[2]", "0"}}, false, "", "m_site_inp.txt", 13},
    {"basal_area_limit_0", "forsucc", {{"ba_max", "0"}}, false},
    {"initial_diameter_0", "forsucc", {{"dbh_init[1]", "0"}}, false},
    {"regeneration_interval_0", "forsucc", {{"regen_interval", "0"}}, false},
    {"depth_0", "river", {{"depth", "0"}}, false},
    {"smith_slope_0", "river", {{"smith_slope", "0"}, {"light_model", "0"}}, false},
    {"negative_print_interval", "cerio", {{"print_interval", "-2"}}, false},
    {"negative_plot_size_in_light_mode_0", "morva", {{"years", "1"}, {"light_mode", "0"}, {"plot_size", "-50"}},
     false},
    {"precipitation_deviation_0", "morva", {{"years", "1"}, {"precip_sd[3]", "0"}}, false},
    {"tracer_interval_0", "morva", {{"years", "1"}, {"tracer_interval", "0"}}, false},
    {"report_interval_0", "morva", {{"years", "1"}, {"report_interval", "0"}}, false},
    {"word_the_model_cuts", "forsucc", {{"time_unit", std::string(45, 'y')}}, false, "the model keeps the first 39"},
    {"river_word_the_model_cuts", "river", {{"temp_unit", std::string(41, 'c')}}, false, "the model keeps the first"},
    {"height_rate_0", "morva", {{"years", "0"}, {"height_rate[2]", "0"}}, false, "height_rate[2]: is 0"},
    // Inputs that the model refuses.
    {"forsucc_runs_beyond_32_bits", "forsucc", {{"increment", "1e-30"}}, true},
    {"river_runs_beyond_32_bits", "river", {{"increment", "1e-30"}}, true},
    {"cerio_runs_beyond_32_bits", "cerio", {{"increment", "1e-30"}}, true},
    {"cerio_history_that_does_not_fit", "cerio", {{"dur_max[1]", "9e9"}}, true},
};

class CheckAgreesWithTheModel : public ::testing::TestWithParam<Case> {};

TEST_P(CheckAgreesWithTheModel, ErrorsExactlyWhereTheModelRefuses) {
  const Case& c = GetParam();
  WorkDir dir;
  ASSERT_EQ(run_tarvo({"example", c.model, "."}, dir.path()).status, 0);
  const std::map<std::string, std::string> where = places(c.model, dir);
  for (const auto& [name, value] : c.values) {
    ASSERT_TRUE(where.contains(name)) << name;
    const std::string& place = where.at(name);
    const std::string file = place.substr(0, place.find('\t'));
    dir.write(file, with_value(dir.read(file), place.substr(place.find('\t') + 1), value));
  }
  if (c.cut_line > 0) {
    std::vector<std::string> lines = lines_of(dir.read(c.cut_file));
    lines.erase(lines.begin() + (c.cut_line - 1));
    dir.write(c.cut_file, joined_lines(lines));
  }
  const AppResult checked = run_tarvo({"check", c.model, "."}, dir.path());
  const AppResult ran = run_tarvo({"run", c.model, ".", "--no-check"}, dir.path());
  EXPECT_EQ(ran.status, c.refused ? 2 : 0) << ran.err;
  EXPECT_EQ(checked.status, c.refused ? 2 : 0) << checked.err;
  for (const std::string& line : lines_of(checked.err))
    if (!c.refused && line.find(": warning: ") == std::string::npos && line.rfind("tarvo:", 0) != 0)
      ADD_FAILURE() << "an error the model does not make: " << line;
  if (*c.warning != '\0') {
    EXPECT_NE(checked.err.find(c.warning), std::string::npos) << checked.err;
    EXPECT_NE(checked.out.find("runs, with"), std::string::npos) << checked.out;
    // A warning never stops a run; --strict makes it an error.
    EXPECT_EQ(run_tarvo({"run", c.model, "."}, dir.path()).status, 0);
    EXPECT_EQ(run_tarvo({"check", c.model, ".", "--strict"}, dir.path()).status, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, CheckAgreesWithTheModel, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// `tarvo set` writes a value outside the range that makes sense with a
// warning, and refuses one the model would refuse: in files it accepts, any;
// in files it refuses already, one in the entries set (a fix elsewhere goes on).
TEST(SetWarnsOutsideTheRange, ButRefusesWhatTheModelRefuses) {
  WorkDir dir;
  ASSERT_EQ(run_tarvo({"example", "cerio", "."}, dir.path()).status, 0);
  const AppResult warned = run_tarvo({"set", ".", "egg_mort=-0.01"}, dir.path());
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_NE(warned.err.find("warning: egg_mort: is -0.00999999978, outside the range that makes sense (>= 0)"),
            std::string::npos)
      << warned.err;
  EXPECT_NE(dir.read("cerio_inp.txt").find("-0.01"), std::string::npos);

  const std::string accepted = dir.read("cerio_inp.txt");
  const AppResult refused = run_tarvo({"set", ".", "time_step=0"}, dir.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("time_step: time step must be above 0"), std::string::npos) << refused.err;
  EXPECT_EQ(dir.read("cerio_inp.txt"), accepted);

  // A malformed number the model refuses, then a change elsewhere and one of the refused value.
  dir.write("cerio_inp.txt", with_line(accepted, 40, cerio_record("Modif_mid_neon", "ten")));
  const AppResult elsewhere = run_tarvo({"set", ".", "egg_mort=0.02"}, dir.path());
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  const AppResult again = run_tarvo({"set", ".", "time_step=-1"}, dir.path());
  EXPECT_EQ(again.status, 2) << again.err;
}

}  // namespace
}  // namespace tarvo::test
