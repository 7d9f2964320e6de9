// The example lake of examples/cerio runs through and tells its story: resting
// eggs hatch in spring, sexual eggs pile up in autumn and sink to the bank in
// the cold, and the bank hatches again in the second spring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cerio/cerio_host.h"

namespace cerio_test {
namespace {

struct Row {
  double time;
  double eggs, females_neonate, total;
};

std::vector<Row> rows_of_run_one(const std::string& out) {
  std::vector<Row> rows;
  std::vector<std::string> lines = lines_of(out);
  for (std::size_t i = 8; i < lines.size() && lines[i].rfind("Run", 0) != 0; ++i) {
    auto column = [&](int k) { return std::strtod(lines[i].c_str() + 11 + 11 * (k - 1), nullptr); };
    rows.push_back({std::strtod(lines[i].c_str(), nullptr), column(1), column(2), column(7)});
  }
  return rows;
}

std::string example_input() {
  std::ifstream in(std::string(TARVO_SOURCE_DIR) + "/examples/cerio/cerio_inp.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CerioExample, TheExampleLakeHatchesInSpringAndLaysSexualEggsInAutumn) {
  WorkDir dir;
  CallResult result = run_cerio(dir, example_input());
  ASSERT_TRUE(result.returned && result.exit_status == 0) << result.error_output;
  std::string out = dir.read("cerio_out.txt");
  std::vector<std::string> lines = lines_of(out);
  EXPECT_EQ(lines.at(0), "Number_of_runs: 2 ");
  // 730 days in rows of 20 steps of 0.25 days: 146 intervals, 147 rows.
  EXPECT_EQ(lines.at(2), "Number_of_data: 147 ");
  std::vector<Row> rows = rows_of_run_one(out);
  ASSERT_EQ(rows.size(), 147u);
  EXPECT_EQ(rows.back().time, 730);

  double first_animals = -1, egg_peak_time = -1, egg_peak = 0;
  bool second_spring = false;
  for (const Row& row : rows) {
    if (first_animals < 0 && row.total > 0) first_animals = row.time;
    if (row.time < 365 && row.eggs > egg_peak) {
      egg_peak = row.eggs;
      egg_peak_time = row.time;
    }
    if (row.time > 365 + 60 && row.time < 365 + 150 && row.females_neonate > 1) second_spring = true;
  }
  EXPECT_GT(first_animals, 60);   // not before March
  EXPECT_LT(first_animals, 120);  // by the end of April
  EXPECT_GT(egg_peak_time, 260);  // autumn
  EXPECT_LT(egg_peak_time, 355);
  EXPECT_TRUE(second_spring);
}

}  // namespace
}  // namespace cerio_test
