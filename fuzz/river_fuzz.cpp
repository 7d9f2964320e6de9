// Fuzzes the river model from its input file to its result files.
#include "fuzz/harness.h"
#include "fuzz/run_set.h"
#include "tarvo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvo::fuzz::enter_scratch_directory();
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!tarvo::fuzz::token_run_set_affordable(text)) return 0;
  tarvo::fuzz::write_file("river_inp.txt", text);
  (void)river();
  return 0;
}
