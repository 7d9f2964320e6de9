#include "core/boundary.h"
#include "semi/inputs.h"
#include "semi/params.h"

#include <cmath>
#include <string>
#include <string_view>

#include "core/error.h"
#include "semi/blocks.h"
#include "tarvo/semi.h"

namespace tarvo::semi {

namespace {

// The input file that semi_ holds open while it reads; null at other times.
RecordFile* held_input = nullptr;

constexpr int values_per_record = 16;
constexpr int field_width = 7;

// Where the index-th (0-based) numeric field of a record stands, counted as
// the reader counts: fields of `field_width` columns, a comma ending a field
// early.
struct FieldPlace {
  int column;
  std::string_view text;
};

FieldPlace place_of_field(std::string_view record, int index) {
  std::size_t start = 0;
  for (int field = 0;; ++field) {
    std::string_view rest = start < record.size() ? record.substr(start) : std::string_view{};
    std::string_view text = rest.substr(0, std::min<std::size_t>(rest.size(), field_width));
    std::size_t advance = field_width;
    if (std::size_t comma = text.find(','); comma != std::string_view::npos) {
      text = text.substr(0, comma);
      advance = comma + 1;
    }
    if (field == index) return {static_cast<int>(start) + 1, text};
    start += advance;
  }
}

// An error about the value that the last read took from field `index` of the
// current record.
InputError value_error(const RecordFile& file, int index, const std::string& reason) {
  FieldPlace place = place_of_field(file.current_record(), index);
  return InputError(file.name(), file.record_number(), place.column, std::string(place.text), reason);
}

// Reads a group of `count` values, element c (1-based) at first[(c - 1) *
// stride], 16 to a record. Each record is one read with the group's descriptor
// list, so that a check can name the record and column of a value:
// check(file, c, index of the value in its record) runs after each record.
// A group of no values still takes one record.
template <class Value, class Check>
void read_group(RecordFile& file, std::string_view format, Value* first, int stride, int count, Check check) {
  int done = 0;
  do {
    const int chunk = std::min(count - done, values_per_record);
    const int taken = std::max(chunk, 0);
    file.read(format, {Target::strided(first + static_cast<std::ptrdiff_t>(done) * stride, taken, stride)});
    for (int index = 0; index < taken; ++index) check(file, done + index + 1, index);
    done += taken;
  } while (done < count);
}

template <class Value>
void read_group(RecordFile& file, std::string_view format, Value* first, int stride, int count) {
  read_group(file, format, first, stride, count, [](const RecordFile&, int, int) {});
}

// Row r of a matrix stored first index fastest: elements (r, 1 .. n).
template <class Value>
Value* row_start(Value (&matrix)[max_states][max_states], int r) {
  return &matrix[0][r - 1];
}

void check_stage_count(const RecordFile& file, int r, int c, int index) {
  const std::int32_t stages = nstage(r, c);
  constexpr const Limits& limits = limits_of(input_entries, "stages");
  if (stages < limits.min) file.refuse(value_error(file, index, "number of stages is negative"));
  if (stages > limits.max) file.refuse(value_error(file, index, "more than " + std::to_string(max_stages) + " stages"));
}

void derive_rates(int n) {
  for (int s = 1; s <= n; ++s)
    for (int d = 1; d <= n; ++d) rate(d, s) = stage_rate(nstage(d, s), tmean(d, s));
}

// Lag length in whole steps of the lag time read for (r, c), checked against
// the delay lines; `lagged` counts the transitions with a lag so far, in the
// order in which select_ numbers them.
void derive_lag(const RecordFile& file, int r, int c, int index, double steps, int& lagged) {
  const float lag_time = tlag(r, c);
  // A check reads on past a refused lag, as if the transition had none.
  const auto refused = [&](const std::string& reason) {
    file.refuse(value_error(file, index, reason));
    nlag(r, c) = 0;
  };
  if (!limits_of(input_entries, "lag_time").contains(lag_time)) return refused("lag time is negative");
  // The single-precision lag time times a whole number is exact in double.
  const double lag_steps = std::trunc(static_cast<double>(lag_time) * steps);
  if (!(lag_steps <= max_lag_steps))
    return refused("lag longer than " + std::to_string(max_lag_steps) + " steps of the time step");
  nlag(r, c) = static_cast<std::int32_t>(lag_steps);
  if (nlag(r, c) != 0 && ++lagged > max_lag_lines)
    file.refuse(value_error(file, index, "more than " + std::to_string(max_lag_lines) + " transitions with a lag"));
}

}  // namespace

HeldInput::HeldInput(RecordFile& file) { held_input = &file; }
HeldInput::~HeldInput() { held_input = nullptr; }

double steps_per_decade(float dt) {
  const double per_decade = 1.0 / static_cast<double>(dt);
  const double whole = std::trunc(per_decade);
  return per_decade - whole > 0.5 ? whole + 1.0 : whole;
}

float stage_rate(std::int32_t stages, float mean_time) {
  if (mean_time == 0.0f) return 0.0f;
  return static_cast<float>(static_cast<double>(stages) / static_cast<double>(mean_time));
}

void read_control(RecordFile& file) {
  file.read("(I7)", {contro_.nstate});
  if (!limits_of(input_entries, "n_states").contains(contro_.nstate))
    throw value_error(file, 0, "more than " + std::to_string(max_states) + " states");
  file.read("(F7.2,I7,F7.2)", {contro_.dt, contro_.nprint, contro_.tsim});
  if (!limits_of(input_entries, "time_step").contains(contro_.dt))
    throw value_error(file, 0, "time step is not " + describe(limits_of(input_entries, "time_step")));
}

void read_transitions(RecordFile& file) {
  const int n = state_count();
  read_group(file, "(16F7.3)", states_.xin, 1, n);
  for (int r = 1; r <= n; ++r) read_group(file, "(16F7.3)", row_start(parame_.prob, r), max_states, n);
  for (int r = 1; r <= n; ++r)
    read_group(file, "(16I7)", row_start(parame_.nstage, r), max_states, n,
               [r](const RecordFile& f, int c, int index) { check_stage_count(f, r, c, index); });
  for (int r = 1; r <= n; ++r) read_group(file, "(16F7.2)", row_start(parame_.tmean, r), max_states, n);
  derive_rates(n);

  const double steps = steps_per_decade(contro_.dt);
  int lagged = 0;
  for (int r = 1; r <= n; ++r)
    read_group(file, "(16F7.2)", row_start(parame_.tlag, r), max_states, n,
               [r, steps, &lagged](const RecordFile& f, int c, int index) { derive_lag(f, r, c, index, steps, lagged); });
}

void read_held_control() {
  if (held_input != nullptr) read_control(*held_input);
}

void read_held_transitions() {
  if (held_input != nullptr) read_transitions(*held_input);
}

void number_delay_lines() {
  const int n = state_count();
  std::int32_t counter = 1;
  for (int d = 1; d <= n; ++d)
    for (int s = 1; s <= n; ++s)
      if (nlag(d, s) != 0) lagno(s, d) = counter++;
}

}  // namespace tarvo::semi

void readind_(void) { tarvo::exported(tarvo::semi::read_held_control); }

void readparam_(void) { tarvo::exported(tarvo::semi::read_held_transitions); }

void select_(void) { tarvo::exported(tarvo::semi::number_delay_lines); }
