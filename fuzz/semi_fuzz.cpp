// Fuzzes the semi-Markov model from its input file to its result file.
#include <cmath>

#include "core/fixed_reader.h"
#include "fuzz/harness.h"
#include "tarvo.h"

namespace {

// Steps the run would take: blocks of at least one step each until the end.
bool affordable(const std::string& text) {
  tarvo::RecordFile file("semi_inp.txt", text);
  std::int32_t n = 0, nprint = 0;
  float dt = 0, tsim = 0;
  try {
    file.read("(I7)", {n});
    file.read("(F7.2,I7,F7.2)", {dt, nprint, tsim});
  } catch (const tarvo::InputError&) {
    return true;  // the model refuses it at once
  }
  if (!(dt > 0)) return true;  // refused by the model
  // The run goes on until the clock is 0.001 past the end time.
  double blocks = (std::fabs(static_cast<double>(tsim)) + 0.001) / dt / std::max(nprint, 1) + 2;
  return tarvo::fuzz::within_work_limit(blocks * std::max(nprint, 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvo::fuzz::enter_scratch_directory();
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!affordable(text)) return 0;
  tarvo::fuzz::write_file("semi_inp.txt", text);
  // A refused input leaves a half-read model (a process would have ended
  // there), so only a loaded model is continued.
  if (tarvo::fuzz::call_model([] { semi_(); })) tarvo::fuzz::call_model([] { simula_(); });
  return 0;
}
