// Inputs of the gap model that are no regular file (a named pipe, /dev/zero through
// a link, a directory) or larger than 64 MiB are refused at once, naming the
// file; memory running out while an input is read fails naming it.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "robustness/input_files.h"

namespace {

using robustness::StandIn;

robustness::InputModel model() {
  return {"morva_", false, {
        {"m_control_inp.txt", robustness::source_file("examples/morva/m_control_inp.txt")},
        {"m_site_inp.txt", robustness::source_file("examples/morva/m_site_inp.txt")},
        {"m_species_inp.txt", robustness::source_file("examples/morva/m_species_inp.txt")}}};
}

const char* const input_files[] = {"m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"};
const std::vector<std::string> result_files = {"m_print_out.txt", "m_tracer_out.txt"};

class MorvaInputFiles : public testing::TestWithParam<std::tuple<const char*, StandIn>> {};

TEST_P(MorvaInputFiles, RefusedAtOnceNamingTheFile) {
  const auto [file, stand_in] = GetParam();
  robustness::expect_stand_in_refused(model(), file, stand_in, result_files);
}

INSTANTIATE_TEST_SUITE_P(Morva, MorvaInputFiles,
                         testing::Combine(testing::ValuesIn(input_files), testing::ValuesIn(robustness::stand_ins)),
                         [](const testing::TestParamInfo<std::tuple<const char*, StandIn>>& info) {
                           std::string file = std::get<0>(info.param);
                           return file.substr(0, file.find('.')) + "_" + std::get<1>(info.param).name;
                         });

TEST(MorvaInputFiles, OutOfMemoryWhileReadingNamesTheFile) {
  robustness::expect_out_of_memory_named(model(), "m_species_inp.txt");
}

}  // namespace
