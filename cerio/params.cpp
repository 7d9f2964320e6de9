// Reading "cerio_inp.txt": records 1 to 12, then the parameter records, whose
// layout depends on the environment and supply modes.
#include "cerio/params.h"
#include "cerio/inputs.h"

#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "core/boundary.h"
#include "core/error.h"
#include "core/format.h"

namespace tarvo::cerio {
namespace {

// The value field of the record just read, blanks trimmed, for messages.
std::string value_field(const RecordFile& file) {
  std::string_view record = file.current_record();
  std::string_view field = record.size() >= value_column ? record.substr(value_column - 1, text_length) : "";
  std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = field.find_last_not_of(' ');
  return std::string(field.substr(first, last - first + 1));
}

// Refuses the value of the record just read: raised, or kept by a check that reads on.
void refuse_value(const RecordFile& file, const std::string& reason) {
  file.refuse(InputError(file.name(), file.record_number(), value_column, value_field(file), reason));
}

float finite_time(const RecordFile& file, float time, const RecordPlace& place, const char* what) {
  if (!std::isfinite(time)) reject_header_value(file, place, std::string(what) + " is not a finite number");
  return time;
}

void read_text_record(RecordFile& file, Text17& text) {
  Text17 label;
  file.read("(a17, a17)", {Target::text(label.data(), text_length), Target::text(text.data(), text_length)});
}

void read_separator(RecordFile& file) {
  Text17 ignored;
  read_text_record(file, ignored);
}

std::int32_t read_integer_record(RecordFile& file) {
  Text17 label;
  std::int32_t number = 0;
  file.read("(a17, i17)", {Target::text(label.data(), text_length), number});
  return number;
}

// The print interval is read as a real and truncated toward zero.
std::int32_t whole_print_interval(const RecordFile& file, float interval, const RecordPlace& place) {
  if (!(std::fabs(interval) < 2147483648.0f))
    reject_header_value(file, place, "print interval does not fit a 32-bit integer");
  return static_cast<std::int32_t>(interval);
}

// Whether a history of `dur_max` days fits the 3000 rows at the current step.
bool history_fits(float dur_max) {
  float steps = static_cast<float>(static_cast<double>(dur_max) / static_cast<double>(control_.time_step));
  return !(steps > static_cast<float>(history_rows));
}

std::string history_too_long(int s) {
  return "history of stage " + std::to_string(s) + " (dur_max / time step) is longer than " +
         std::to_string(history_rows) + " time steps";
}

// A history longer than its 3000 rows would be cut short; refuse it (a check
// reads on past it).
void check_history_length(const RecordFile& file, int s, float dur_max) {
  if (!history_fits(dur_max)) refuse_value(file, history_too_long(s));
}

// Reads the entries of one layout, remembering the last label that names the
// sensitivity parameter.
void read_layout(RecordFile& file, std::span<const LayoutEntry> layout, Table table, std::string_view name,
                 Sensitivity& sensitivity) {
  Text17 label;
  for (const LayoutEntry& entry : layout) {
    switch (entry.kind) {
      case LayoutEntry::Kind::separator:
        read_separator(file);
        break;
      case LayoutEntry::Kind::value:
        if (read_value_record(file, 1, table[entry.first_slot], label))
          sensitivity.consider({label.data(), label.size()}, name, entry.first_slot, file.record_number());
        break;
      case LayoutEntry::Kind::stages:
        for (int s = 1; s <= stage_slots; ++s) {
          int k = entry.first_slot + s - 1;
          if (!read_value_record(file, s, table[k], label)) continue;
          sensitivity.consider({label.data(), label.size()}, name, k, file.record_number());
          if (entry.first_slot == slot::dur_max.first) check_history_length(file, s, table[k]);
        }
        break;
    }
  }
}


// Whether adding `step` moves a single-precision clock both at `start` and
// 0.001 past `end`; float spacing grows with magnitude, so it then moves at
// every time in between.
bool step_moves_clock(float start, float end, float step) {
  const float finish = static_cast<float>(static_cast<double>(end) + 0.001);
  return start + step != start && finish + step != finish;
}

}  // namespace

bool read_value_record(RecordFile& file, int stage, float& value, Text17& label) {
  bool read = stage <= control_.n_stages;
  if (read) file.read("(a17,f17.0)", {Target::text(label.data(), text_length), value});
  // Counted without overflow however often a host calls it.
  counter_.records = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter_.records) + 1u);
  return read;
}

void read_header(RecordFile& file, RunSet& run_set) {
  using namespace run_set_entry;
  run_set = read_fixed_run_set_header(file);
  const auto place = [&](int entry) { return run_set.place[entry - 1]; };
  control_.time_start = finite_time(file, run_set.start_time, place(start_time), "start time");
  control_.time_end = finite_time(file, run_set.end_time, place(end_time), "end time");
  control_.time_step = finite_time(file, run_set.time_step, place(time_step), "time step");
  // A step of 0 or below never reaches the end time, nor does one too small
  // to move the single-precision clock where the run must go: from the start
  // time to 0.001 past the end time.
  if (!limits_of(input_entries, "time_step").contains(control_.time_step))
    reject_header_value(file, place(time_step),
                        "time step must be " + describe(limits_of(input_entries, "time_step")));
  if (!step_moves_clock(control_.time_start, control_.time_end, control_.time_step))
    reject_header_value(file, place(time_step), "time step is too small for the model time to reach the end time");
  control_.rows_every = whole_print_interval(file, run_set.print_interval, place(print_interval));
  read_separator(file);
  control_.env_mode = read_integer_record(file);
  control_.supply_mode = read_integer_record(file);
}

Sensitivity read_parameters(RecordFile& file, Table table, std::string_view name) {
  counter_.records = 1;
  Sensitivity sensitivity;
  read_layout(file, common_layout, table, name, sensitivity);
  switch (control_.env_mode) {
    case 0:
      read_layout(file, seasonal_layout, table, name, sensitivity);
      break;
    case 1:
      read_layout(file, ceiling_supply_layout, table, name, sensitivity);
      if (control_.supply_mode == 1) read_layout(file, supply_wave_layout, table, name, sensitivity);
      read_layout(file, ceiling_rest_layout, table, name, sensitivity);
      break;
    default:
      read_layout(file, constant_layout, table, name, sensitivity);
      break;
  }
  return sensitivity;
}

void check_run_set_histories(const std::string& file_name, const Sensitivity& sensitivity, const RunSet& run_set,
                             int runs) {
  if (!sensitivity.slot) return;
  const int s = *sensitivity.slot - slot::dur_max.first + 1;
  if (s < 1 || s > max_stages) return;
  for_each_run(nullptr, run_set.start_value, run_set.increment, runs, RunsBelowOne::one,
               [&](std::int64_t run, float value) {
                 if (history_fits(value)) return;
                 throw InputError(file_name, sensitivity.line, value_column, format("%1.4e", {value}),
                                  history_too_long(s) + " in run " + std::to_string(run) + " of the run set");
               });
}

}  // namespace tarvo::cerio

// ---------------------------------------------------------------------------
// The exported readers, for a host reading the file piece by piece: they share
// one open input file, opened (or created empty) by the first of them.

namespace {

std::optional<tarvo::RecordFile> host_input;

tarvo::RecordFile& host_input_file() {
  if (!host_input) host_input.emplace(tarvo::RecordFile::open(tarvo::cerio::input_file_name, tarvo::OpenStatus::none));
  return *host_input;
}

// Copies a 17-character text into a host's text argument of `length`
// characters as an A17 field would fill it.
void copy_text(const tarvo::cerio::Text17& text, char* target, tarvo_text_length length) {
  if (target == nullptr || length <= 0) return;
  int n = length < tarvo::cerio::text_length ? length : tarvo::cerio::text_length;
  const char* source = text.data() + (tarvo::cerio::text_length - n);  // the rightmost n
  for (int i = 0; i < length; ++i) target[i] = i < n ? source[i] : ' ';
}

}  // namespace

void readin_(char* name, float* end, float* start, float* increment, char* subtitle, tarvo_text_length name_length,
             tarvo_text_length subtitle_length) {
  // Every argument is optional: a missing one does not receive its value.
  tarvo::exported([&] {
    tarvo::cerio::RunSet run_set;
    tarvo::cerio::read_header(host_input_file(), run_set);
    copy_text(run_set.sensitivity_name, name, name_length);
    copy_text(run_set.subtitle, subtitle, subtitle_length);
    if (end != nullptr) *end = run_set.end_value;
    if (start != nullptr) *start = run_set.start_value;
    if (increment != nullptr) *increment = run_set.increment;
  });
}

void readpar_(float* table, char* name, tarvo_text_length name_length) {
  (void)name;
  (void)name_length;
  tarvo::exported([&] { tarvo::cerio::read_parameters(host_input_file(), tarvo::cerio::Table{table}, {}); }, table);
}

void f_sen_(int32_t* stage, float* value) {
  tarvo::exported(
      [&] {
        tarvo::cerio::Text17 label;
        tarvo::cerio::read_value_record(host_input_file(), *stage, *value, label);
      },
      stage, value);
}
