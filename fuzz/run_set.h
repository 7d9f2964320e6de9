// The work a run-set input asks for, read from its header as the token
// models read it: runs x rows x steps per row.
#pragma once

#include <cstdint>
#include <string>

#include "core/count_rule.h"
#include "core/tokens.h"
#include "fuzz/harness.h"

namespace tarvo::fuzz {

inline bool token_run_set_affordable(const std::string& text) {
  TokenReader in(text);
  float end = 0, start = 0, increment = 0, start_time = 0, end_time = 0, step = 0;
  std::int32_t interval = 0;
  in.word(19);
  in.word(39);
  bool read = true;
  in.word(19);
  read = read && in.real(end) == NumberRead::number;
  in.word(19);
  read = read && in.real(start) == NumberRead::number;
  in.word(19);
  read = read && in.real(increment) == NumberRead::number;
  in.word(19);
  in.rest_of_line(99);
  in.word(19);
  read = read && in.real(start_time) == NumberRead::number;
  in.word(19);
  read = read && in.real(end_time) == NumberRead::number;
  in.word(19);
  read = read && in.real(step) == NumberRead::number;
  in.word(19);
  read = read && in.integer(interval) == NumberRead::number;
  if (!read) return true;  // the model refuses it at once
  double runs = count_of(end, start, increment);
  auto steps_per_row = static_cast<std::uint32_t>(interval);
  double rows = count_of(end_time, start_time, static_cast<float>(steps_per_row) * step);
  return within_work_limit(std::max(runs, 1.0) * std::max(rows, 1.0) * std::max<double>(steps_per_row, 1));
}

}  // namespace tarvo::fuzz
