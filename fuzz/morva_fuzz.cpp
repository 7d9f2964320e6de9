// Fuzzes the gap model from its three input files to its result files. The
// fuzz input holds the control, site and species files in that order, cut at
// separator lines.
#include "core/fixed_reader.h"
#include "fuzz/harness.h"
#include "tarvo.h"

namespace {

// A year costs at most every plot times every tree; keep the years few.
constexpr std::int32_t year_limit = 40;

bool affordable(const std::string& control) {
  tarvo::RecordFile file("m_control_inp.txt", control);
  char title[72];
  std::int32_t values[10] = {};
  try {
    file.read("(a72,10(/i5))", {tarvo::Target::text(title, 72), std::span<std::int32_t>(values)});
  } catch (const tarvo::InputError&) {
    return true;  // the model refuses it at once
  }
  return values[3] <= year_limit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvo::fuzz::enter_scratch_directory();
  std::vector<std::string> files = tarvo::fuzz::split_files(data, size, 3);
  if (!affordable(files[0])) return 0;
  tarvo::fuzz::write_file("m_control_inp.txt", files[0]);
  tarvo::fuzz::write_file("m_site_inp.txt", files[1]);
  tarvo::fuzz::write_file("m_species_inp.txt", files[2]);
  tarvo::fuzz::call_model([] { morva_(); });
  return 0;
}
