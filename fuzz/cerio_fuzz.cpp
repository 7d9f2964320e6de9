// Fuzzes the cladoceran model from its input file to its result files.
#include <cmath>

#include "core/count_rule.h"
#include "core/fixed_reader.h"
#include "fuzz/harness.h"
#include "tarvo.h"

namespace {

// Runs x steps per run, from the run-set and time records.
bool affordable(const std::string& text) {
  tarvo::RecordFile file("cerio_inp.txt", text);
  char label[17], name[17];
  float end = 0, start = 0, increment = 0, start_time = 0, end_time = 0, step = 0, interval = 0;
  try {
    file.read("(a17, a17)", {tarvo::Target::text(label, 17), tarvo::Target::text(name, 17)});
    for (float* value : {&end, &start, &increment})
      file.read("(a17, f17.0)", {tarvo::Target::text(label, 17), *value});
    file.read("(a17, a17)", {tarvo::Target::text(label, 17), tarvo::Target::text(name, 17)});
    for (float* value : {&start_time, &end_time, &step, &interval})
      file.read("(a17, f17.0)", {tarvo::Target::text(label, 17), *value});
  } catch (const tarvo::InputError&) {
    return true;  // the model refuses it at once
  }
  if (!(step > 0)) return true;  // refused by the model
  double runs = std::max(tarvo::count_of_single(end, start, increment), 1);
  // The run goes on until the model time is 0.001 past the end time.
  double steps = (std::fabs(static_cast<double>(end_time) - start_time) + 0.001) / step + std::fabs(interval) + 2;
  return tarvo::fuzz::within_work_limit(runs * steps);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvo::fuzz::enter_scratch_directory();
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!affordable(text)) return 0;
  tarvo::fuzz::write_file("cerio_inp.txt", text);
  tarvo::fuzz::call_model([] { cerio_(); });
  return 0;
}
