// The run set of the forest succession, river and cladoceran models: the
// nine-entry header that begins their input files, the match of the
// sensitivity parameter's label, and the loop over the runs.
#pragma once

#include "core/input_entries.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/fixed_reader.h"
#include "core/token_entries.h"

namespace tarvo {

// What messages call the nine header entries, entry 1 first.
inline constexpr std::string_view run_set_entry_meaning[9] = {
    "sensitivity parameter name", "end value", "start value", "increment",     "subtitle",
    "start time",                 "end time",  "time step",   "print interval",
};
namespace run_set_entry {
inline constexpr int name = 1, end_value = 2, start_value = 3, increment = 4, subtitle = 5, start_time = 6,
                     end_time = 7, time_step = 8, print_interval = 9;
}  // namespace run_set_entry

// The header as the token models read it: each entry a label and a value
// token. Texts point into the file's text.
struct TokenRunSetHeader {
  std::string_view sensitivity_name;  // label of the varied parameter
  float end_value = 0;
  float start_value = 0;
  float increment = 0;
  std::string_view subtitle;
  float start_time = 0;
  float end_time = 0;
  float time_step = 0;
  std::uint32_t print_interval = 0;  // steps between printed rows, at least 1
  ValuePlace place[9];  // where each entry's value stood, entry 1 first
};

// Reads entries 1 to 9. Every entry is required and every number must be one
// whole token, the time step and the print interval within the limits of
// token_run_set_entries; a fault raises InputError naming the entry and its
// token.
TokenRunSetHeader read_token_run_set_header(TokenEntries& entries);

// The entries of the token run-set header, as read_token_run_set_header takes
// them and holds them to its limits: the first lines of the token models'
// tables of entries (file: the model's input file).
constexpr std::array<EntryDescription, 9> token_run_set_entries(std::string_view file) {
  return {{{"sensitivity_name", file, ValueKind::text, no_limits(), token_label_limit},
           {"end_value", file, ValueKind::real},
           {"start_value", file, ValueKind::real},
           {"increment", file, ValueKind::real},
           {"subtitle", file, ValueKind::text, no_limits(), token_subtitle_limit},
           {"start_time", file, ValueKind::real},
           {"end_time", file, ValueKind::real},
           // A step of 0 or below would never carry the clock towards the end time.
           {"time_step", file, ValueKind::real, limits_above(0)},
           // Every printed row follows at least one step.
           {"print_interval", file, ValueKind::integer, limits_at_least(1)}}};
}

// The header as the fixed-column model reads it: one record per entry, a
// 17-column label and a 17-column value.
inline constexpr int fixed_header_text_length = 17;
inline constexpr int fixed_header_value_column = fixed_header_text_length + 1;
using FixedHeaderText = std::array<char, fixed_header_text_length>;

// Where a value of the fixed-column header stood: its record and the value
// field, blanks trimmed.
struct RecordPlace {
  int record = 0;
  std::string_view field;
};

struct FixedRunSetHeader {
  FixedHeaderText sensitivity_name{};
  float end_value = 0;
  float start_value = 0;
  float increment = 0;
  FixedHeaderText subtitle{};
  float start_time = 0;
  float end_time = 0;
  float time_step = 0;
  float print_interval = 0;  // read as a real; the model truncates it
  RecordPlace place[9];      // where each entry's value stood, entry 1 first
};

// Reads records 1 to 9 of `file`; the reader raises InputError for a
// malformed field or an early end of file.
FixedRunSetHeader read_fixed_run_set_header(RecordFile& file);

// Raises InputError about the header value at `place` of the fixed-column file.
[[noreturn]] void reject_header_value(const RecordFile& file, const RecordPlace& place, std::string_view reason);

// Whether a parameter's label names the sensitivity parameter: both trimmed
// of blanks, letter case ignored; a blank name names nothing.
bool label_names(std::string_view label, std::string_view sensitivity_name);

// The parameter a run set varies: the slot of the last parameter entry whose
// label names the sensitivity parameter, and the line (or record) of that
// label. No slot when no label matched: then no parameter varies.
struct Sensitivity {
  std::optional<int> slot;
  int line = 0;

  // Remembers `entry_slot` when `label` names the sensitivity parameter.
  void consider(std::string_view label, std::string_view sensitivity_name, int entry_slot, int entry_line) {
    if (label_names(label, sensitivity_name)) {
      slot = entry_slot;
      line = entry_line;
    }
  }
};

// How many runs a run set whose count is below 1 performs.
enum class RunsBelowOne { none, one };

// Calls run(number, value) for runs 1 to `runs` (at least once when
// `below_one` is one). The sensitivity parameter `*varied` (or, when no
// parameter varies and `varied` is null, a stand-in that only the run headers
// see) holds `start` in the first run and gains `increment`, in single
// precision, after every run.
template <class Run>
void for_each_run(float* varied, float start, float increment, std::int64_t runs, RunsBelowOne below_one,
                  Run&& run) {
  float stand_in = start;
  float& value = varied != nullptr ? *varied : stand_in;
  value = start;
  const std::int64_t last = below_one == RunsBelowOne::one && runs < 1 ? 1 : runs;
  for (std::int64_t number = 1; number <= last; ++number) {
    run(number, value);
    value = value + increment;
  }
}

}  // namespace tarvo
