// Reading "semi_inp.txt": the run control, the initial amounts and the
// transitions, and the lag lengths derived from them.
#pragma once

#include <cstdint>

#include "core/fixed_reader.h"

namespace tarvo::semi {

inline constexpr const char* input_file_name = "semi_inp.txt";

// Makes `file` the input that readind_ and readparam_ read while it is held;
// without one held they read nothing.
class HeldInput {
 public:
  explicit HeldInput(RecordFile& file);
  ~HeldInput();
  HeldInput(const HeldInput&) = delete;
  HeldInput& operator=(const HeldInput&) = delete;
};

// Reads the state count and the run control (records 1 and 2).
void read_control(RecordFile& file);
// Reads the initial amounts and the transition groups, derives rate and nlag.
void read_transitions(RecordFile& file);

// The two reads from the held input (what readind_ and readparam_ do); they
// read nothing when no input is held.
void read_held_control();
void read_held_transitions();

// Numbers the delay lines of the lagged transitions in the order of their
// destinations and, within one, of their sources (what select_ does).
void number_delay_lines();

// Steps per decade: 1 / dt rounded to the nearest whole number, an exact half
// going down.
double steps_per_decade(float dt);
// Rate of each of `stages` exponential stages whose mean holding time
// together is `mean_time`; 0 when the mean is 0.
float stage_rate(std::int32_t stages, float mean_time);

}  // namespace tarvo::semi
