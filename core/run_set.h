// The loop of a run set over its sensitivity parameter.
#pragma once

#include <cstdint>

namespace tarvo {

// Calls run(number, value) for runs 1 to `runs`. The sensitivity slot (or,
// when no parameter label matched, a stand-in that only the run headers see)
// holds `start` in the first run and gains `increment`, in single precision,
// after every run.
template <class Run>
void for_each_run(float* slot, float start, float increment, std::int64_t runs, Run&& run) {
  float stand_in = start;
  float& value = slot != nullptr ? *slot : stand_in;
  value = start;
  for (std::int64_t number = 1; number <= runs; ++number) {
    run(number, value);
    value = value + increment;
  }
}

}  // namespace tarvo
