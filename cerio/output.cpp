/*
 * Gathers the model state into one output vector, keeps running statistics of it and writes both
 * to text files. The vector in state_ must be collected before the statistics are updated, because
 * the update reads it from there and keeps its results in index_. The two writers touch neither
 * block: they print the arrays they are handed and reopen their file on each call, so run number
 * and time decide whether it is created or extended. The exported functions at the end turn host
 * pointers and text lengths into these calls.
 */
#include "cerio/output.h"

#include <cmath>

#include "core/boundary.h"
#include "core/float_environment.h"
#include "core/error.h"
#include "core/format.h"
#include "core/single.h"

namespace tarvo::cerio {
namespace {

// Column titles of the output vector, ten characters each.
constexpr std::string_view column_titles[output_count] = {
    "Eggs      ", "Fem_neon  ", "Fem_adult ", "Males     ", "Algae1    ",
    "Algae2    ", "Total     ", "Temp      ", "Photoper  ", "Light     ",
};

// A negative count becomes 0 and one above output_count becomes output_count, which keeps the
// loops within the column titles and the output vector.
int bounded_outputs(int count) { return count < 0 ? 0 : (count > output_count ? output_count : count); }

// The seven header lines; the last one starts with `first_column`.
void write_file_header(ResultFile& file, const RunLabel& label, std::string_view first_column) {
  file.print("Number_of_runs: %d \n", {label.runs});
  file.print("Number_of_states: %d \n", {label.outputs});
  file.print("Number_of_data: %d \n", {label.rows});
  file.print("Title: Cladocera_Stage_Structure\n", {});
  file.print("Sub_title: %s\n", {label.subtitle});
  file.print("Y_axis_title: Dens_or_Temp_or_Phper_or_Light\n", {});
  file.put(first_column);
  for (int i = 0; i < bounded_outputs(label.outputs); ++i) file.put(column_titles[i]);
  file.put("\n");
}

void write_run_header(ResultFile& file, const RunLabel& label) {
  file.print("Run number=%3d:  %s =%10.4e\n", {label.run, label.name, label.value});
}

// A negative value such as -1.234e-05 fills the ten characters exactly, so the trailing blank in
// the format is what keeps neighbours apart.
void write_values(ResultFile& file, std::string_view lead, const float* values, int count) {
  file.put(lead);
  for (int i = 0; i < count; ++i) file.print("%10.3e ", {values[i]});
  file.put("\n");
}

}  // namespace

void collect_outputs() {
  const int n = stage_count();
  // The egg count enters once per stage.
  state1_.total_count = 0;
  for (int s = 1; s <= n; ++s) {
    // Added in double but rounded to single after every stage, so summing in another order could
    // change the last digits.
    state1_.total_count = single(static_cast<double>(state1_.total_count) + stage(state1_.stage_total, s) +
                                 state1_.sexual_eggs);
  }
  float* v = state_.values;
  // The out_ positions count from 1, hence the - 1 on each index.
  v[out_eggs - 1] = state1_.sexual_eggs;
  v[out_females_neonate - 1] = stage(state1_.stage_females, 2);
  v[out_females_adult - 1] = stage(state1_.stage_females, 3);
  v[out_males - 1] = stage(state1_.stage_males, 2) + stage(state1_.stage_males, 3);
  v[out_algae_1 - 1] = state2_.algae_1;
  v[out_algae_2 - 1] = state2_.algae_2;
  v[out_total - 1] = state1_.total_count;
  v[out_temperature - 1] = compu3_.temperature;
  v[out_photoperiod - 1] = compu3_.photoperiod;
  v[out_light - 1] = compu3_.light;
}

// The weights come from the clock, not from a call counter, so the running means hold only with
// one call per time step, starting exactly at the start time. Until write_statistics takes the
// root, idx_rms holds a mean square.
void update_statistics(int count) {
  count = bounded_outputs(count);
  const float t = control_.time_now;
  const float t0 = control_.time_start;
  const float dt = control_.time_step;
  const float* v = state_.values;
  if (t == t0) {
    for (int i = 0; i < count; ++i) {
      index_.idx_max[i] = index_.idx_min[i] = index_.idx_avg[i] = index_.idx_end[i] = v[i];
      index_.idx_rms[i] = 0;
    }
    return;
  }
  // Weights of the running means: k values so far, the new one by w.
  const float k = single((static_cast<double>(t) - t0) / dt);
  // This equals 1 / (k + 1). With start 0, step 0.5 and time 1, k is 2 and w is 1/3; an old mean
  // of 3 and a new value of 6 give (3 x 2 + 6) / 3 = 4.
  const float w = single(dt / (static_cast<double>(t) + dt - t0));
  for (int i = 0; i < count; ++i) {
    // A NaN fails both comparisons, so it leaves max and min alone, yet it turns the mean below
    // into NaN for the rest of the run.
    if (v[i] >= index_.idx_max[i]) index_.idx_max[i] = v[i];
    if (index_.idx_min[i] >= v[i]) index_.idx_min[i] = v[i];
    float& avg = index_.idx_avg[i];
    avg = single((static_cast<double>(avg) * k + v[i]) * w);
    // Taken from the mean that already includes the new value, so avg must be updated first. In
    // the example above the deviation is 6 - 4 = 2.
    double deviation = static_cast<double>(v[i]) - avg;
    float& rms = index_.idx_rms[i];
    rms = single((deviation * deviation + static_cast<double>(rms) * k) * w);
    index_.idx_end[i] = v[i];
  }
}

void write_row(const RunLabel& label, float time, float time_start, const float* values) {
  // An exact comparison: the caller must pass the very same float at the start, or neither a new
  // file nor a run header is written.
  const bool run_start = time == time_start;
  const bool new_file = label.run <= 1 && run_start;
  ResultFile file(series_file_name, new_file ? ResultFile::Mode::truncate : ResultFile::Mode::append);
  if (new_file) write_file_header(file, label, "Time__[days] ");
  if (run_start) write_run_header(file, label);
  file.print("%10.2f ", {time});
  write_values(file, "", values, bounded_outputs(label.outputs));
  file.close();
}

// Meant for one call per run, after its last update: the roots overwrite the caller's rms array,
// so a second call on the same array would take them again.
void write_statistics(const RunLabel& label, const float* max, const float* min, const float* avg, float* rms,
                      const float* end) {
  const bool new_file = label.run <= 1;
  ResultFile file(statistics_file_name, new_file ? ResultFile::Mode::truncate : ResultFile::Mode::append);
  if (new_file) write_file_header(file, label, "Index ");
  write_run_header(file, label);
  const int count = bounded_outputs(label.outputs);
  write_values(file, "max    ", max, count);
  write_values(file, "min    ", min, count);
  write_values(file, "avg    ", avg, count);
  for (int i = 0; i < count; ++i) rms[i] = single(std::sqrt(static_cast<double>(rms[i])));
  write_values(file, "rms    ", rms, count);
  write_values(file, "end    ", end, count);
  file.close();
}

}  // namespace tarvo::cerio

// ---------------------------------------------------------------------------
// Exported output functions.

namespace {

// The host's text carries a length instead of a terminator. The view does not copy it, so the
// host's buffer must outlive the label.
std::string_view host_text(const char* text, tarvo_text_length length) {
  if (text == nullptr || length <= 0) return {};
  return {text, static_cast<std::size_t>(length)};
}

// The numbers are read through their pointers with no test here, so those must not be null; the
// two texts may be.
tarvo::cerio::RunLabel host_label(const int32_t* run, const char* name, const float* value, const int32_t* runs,
                                  const int32_t* n_values, const int32_t* rows, const char* subtitle,
                                  tarvo_text_length name_length, tarvo_text_length subtitle_length) {
  return {*run, host_text(name, name_length), *value, *runs, *n_values, *rows,
          host_text(subtitle, subtitle_length)};
}

}  // namespace

void assign_state_(void) { tarvo::exported(tarvo::cerio::collect_outputs); }

void calc_index_(int32_t* n) {
  tarvo::exported([&] { tarvo::cerio::update_statistics(*n); }, n);
}

// The name and subtitle are left out of the pointer list after the lambda, since host_text turns a
// null text into an empty one.
void cerioprint_(int32_t* run, char* name, float* value, float* time_now, float* time_start, int32_t* runs,
                 int32_t* n_values, int32_t* rows, char* subtitle, float* values, tarvo_text_length name_length,
                 tarvo_text_length subtitle_length) {
  tarvo::exported(
      [&] {
        tarvo::cerio::write_row(
            host_label(run, name, value, runs, n_values, rows, subtitle, name_length, subtitle_length), *time_now,
            *time_start, values);
      },
      run, value, time_now, time_start, runs, n_values, rows, values);
}

// The times and the output values are accepted but ignored. On return the caller's idx_rms holds
// roots instead of mean squares.
void cerioindex_(int32_t* run, char* name, float* value, float* time_now, float* time_start, int32_t* runs,
                 int32_t* n_values, int32_t* rows, char* subtitle, float* values, float* idx_max, float* idx_min,
                 float* idx_avg, float* idx_rms, float* idx_end, tarvo_text_length name_length,
                 tarvo_text_length subtitle_length) {
  (void)time_now;
  (void)time_start;
  (void)values;
  tarvo::exported(
      [&] {
        tarvo::cerio::write_statistics(
            host_label(run, name, value, runs, n_values, rows, subtitle, name_length, subtitle_length), idx_max,
            idx_min, idx_avg, idx_rms, idx_end);
      },
      run, value, runs, n_values, rows, idx_max, idx_min, idx_avg, idx_rms, idx_end);
}
