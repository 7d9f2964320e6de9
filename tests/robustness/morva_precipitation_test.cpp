// Monthly precipitation of the gap model's site file: a mean of 0 with a
// standard deviation that is not 0 would divide the month's gamma deviate by
// a rate of 0 and give it an infinite rainfall, silently. It is refused naming
// the record, column and field of the mean, with exit status 2 like every
// other site limit; a month that does not vary may have a mean of 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "robustness/hostile.h"

namespace {

struct Case {
  const char* name;
  int month;         // 1 to 12
  const char* mean;  // five-column fields of records 16 (means) and 17 (deviations)
  const char* sd;
  const char* message;  // nullptr: the run goes through
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case cases[] = {
    {"january_mean_0", 1, "  0.0", "  3.1",
     "tarvo: m_site_inp.txt:16:1: precipitation mean of month 1 is 0 while its standard deviation 3.1 is not, which "
     "gives an infinite rainfall: \"0\"\n"},
    {"december_mean_0", 12, "    0", "  3.2",
     "tarvo: m_site_inp.txt:16:56: precipitation mean of month 12 is 0 while its standard deviation 3.2 is not, "
     "which gives an infinite rainfall: \"0\"\n"},
    {"negative_zero_mean", 6, " -0.0", "  4.1",
     "tarvo: m_site_inp.txt:16:26: precipitation mean of month 6 is 0 while its standard deviation 4.1 is not, "
     "which gives an infinite rainfall: \"-0\"\n"},
    {"negative_deviation", 7, "  0.0", " -1.0",
     "tarvo: m_site_inp.txt:16:31: precipitation mean of month 7 is 0 while its standard deviation -1 is not, "
     "which gives an infinite rainfall: \"0\"\n"},
    {"dry_month_that_does_not_vary", 8, "  0.0", "  0.0", nullptr},
};

// Replaces the field of `month` in record `record` (from 1) of the text.
std::string with_month(std::string text, int record, int month, const char* field) {
  std::size_t at = 0;
  for (int k = 1; k < record; ++k) at = text.find('\n', at) + 1;
  return text.replace(at + 5 * (month - 1), 5, field);
}

class MorvaPrecipitation : public testing::TestWithParam<Case> {};

TEST_P(MorvaPrecipitation, AMeanOf0ThatVariesIsRefused) {
  const Case& c = GetParam();
  std::string control = robustness::source_file("examples/morva/m_control_inp.txt");
  const std::size_t years = control.find("  400  years");
  ASSERT_NE(years, std::string::npos);
  control.replace(years, 12, "   10  years");
  std::string site = robustness::source_file("examples/morva/m_site_inp.txt");
  site = with_month(with_month(site, 16, c.month, c.mean), 17, c.month, c.sd);
  tarvo::test::WorkDir dir;
  dir.write("m_control_inp.txt", control);
  dir.write("m_site_inp.txt", site);
  dir.write("m_species_inp.txt", robustness::source_file("examples/morva/m_species_inp.txt"));
  const auto run = robustness::bounded_call(dir, [] {
    tarvo::test::Library::get().function<void()>("morva_")();
    return 0;
  });
  ASSERT_TRUE(run.exited) << robustness::describe(run);
  if (c.message == nullptr) {
    EXPECT_TRUE(run.returned) << robustness::describe(run);
    EXPECT_EQ(run.error_output, "");
    EXPECT_EQ(dir.read("m_tracer_out.txt").find("inf"), std::string::npos);
    return;
  }
  EXPECT_FALSE(run.returned);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.error_output, c.message);
  EXPECT_FALSE(dir.exists("m_print_out.txt"));
  EXPECT_FALSE(dir.exists("m_tracer_out.txt"));
}

INSTANTIATE_TEST_SUITE_P(Morva, MorvaPrecipitation, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
