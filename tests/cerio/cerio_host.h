// Driving the cladoceran model through the shared library: input fixtures
// edited record by record, calls in a child process, and values read back
// from the child's blocks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/host.h"
#include "tarvo/cerio.h"

namespace cerio_test {

using tarvo::test::CallResult;
using tarvo::test::Library;
using tarvo::test::WorkDir;

// The model's exported functions and blocks in the loaded library.
struct Model {
  void (*cerio)();
  void (*calcpar)(float*);
  void (*initial)(float*);
  void (*calcu)(float*);
  void (*update)();
  void (*assign_state)();
  void (*calc_index)(int32_t*);
  void (*f_sen)(int32_t*, float*);
  void (*readin)(char*, float*, float*, float*, char*, tarvo_text_length, tarvo_text_length);
  tarvo_cerio_control* control;
  tarvo_cerio_counter* counter;
  tarvo_cerio_state1* state1;
  tarvo_cerio_state2* state2;
  tarvo_cerio_compu1* compu1;
  tarvo_cerio_compu2* compu2;
  tarvo_cerio_compu3* compu3;
  tarvo_cerio_compu5* compu5;
  tarvo_cerio_compu6* compu6;
  tarvo_cerio_recru2* recru2;
  tarvo_cerio_growth* growth;
  tarvo_cerio_recru1* recru1;
  tarvo_cerio_state* state;
  tarvo_cerio_index* index;
};

// An input fixture of tests/data/cerio.
inline std::string fixture(const std::string& name) { return tarvo::test::read_test_data("cerio/" + name); }

namespace detail {

// Start offsets of the records of `text`.
inline std::vector<std::size_t> record_starts(const std::string& text) {
  std::vector<std::size_t> starts;
  std::size_t at = 0;
  while (at < text.size()) {
    starts.push_back(at);
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return starts;
}

inline std::string replace_columns(const std::string& text, int record, std::size_t first, const std::string& field) {
  std::vector<std::size_t> starts = detail::record_starts(text);
  std::size_t begin = starts.at(static_cast<std::size_t>(record - 1));
  std::size_t end = text.find('\n', begin);
  std::string line = text.substr(begin, end - begin);
  line.resize(std::max(line.size(), first + 17), ' ');
  line.replace(first, 17, field);
  return text.substr(0, begin) + line + (end == std::string::npos ? "" : text.substr(end));
}

}  // namespace detail

// `text` with the value field (columns 18 to 34) of record `record` (from 1)
// replaced by `value`, right-aligned.
inline std::string with_value(const std::string& text, int record, const std::string& value) {
  std::string field = std::string(17 - std::min<std::size_t>(17, value.size()), ' ') + value.substr(0, 17);
  return detail::replace_columns(text, record, 17, field);
}

// `text` with the label (columns 1 to 17) of record `record` replaced.
inline std::string with_label(const std::string& text, int record, const std::string& label) {
  std::string field = label.substr(0, 17) + std::string(17 - std::min<std::size_t>(17, label.size()), ' ');
  return detail::replace_columns(text, record, 0, field);
}

// `text` without its last record.
inline std::string without_last_record(const std::string& text) {
  std::vector<std::size_t> starts = detail::record_starts(text);
  return text.substr(0, starts.back());
}

// The number (from 1) of the first record whose label is `label`.
inline int record_of(const std::string& text, const std::string& label) {
  std::vector<std::size_t> starts = detail::record_starts(text);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    std::string head = text.substr(starts[i], 17);
    head.erase(head.find_last_not_of(' ') + 1);
    if (head == label) return static_cast<int>(i + 1);
  }
  ADD_FAILURE() << "no record labelled " << label;
  return 1;
}

inline int record_count(const std::string& text) { return static_cast<int>(detail::record_starts(text).size()); }

// Writes `input` as "cerio_inp.txt" into `dir` and calls cerio_ there.
inline CallResult run_cerio(const WorkDir& dir, const std::string& input) {
  dir.write("cerio_inp.txt", input);
  return tarvo::test::call_entry(dir, "cerio_");
}

// Runs `body` in a child process in `dir` and returns the numbers it hands back.
inline std::vector<float> probe(const WorkDir& dir, const std::function<std::vector<float>()>& body) {
  CallResult result = tarvo::test::call_in(dir, [&] {
    std::vector<float> values = body();
    std::FILE* out = std::fopen("probe.bin", "wb");
    if (out == nullptr) return 1;
    std::fwrite(values.data(), sizeof(float), values.size(), out);
    std::fclose(out);
    return 0;
  });
  EXPECT_TRUE(result.returned) << result.error_output;
  EXPECT_EQ(result.return_value, 0);
  std::string bytes = dir.read("probe.bin");
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

// The model's exported functions and blocks in the loaded library.
inline Model& model() {
  static Model m = [] {
    Library& lib = Library::get();
    Model x{};
    x.cerio = lib.function<void()>("cerio_");
    x.calcpar = lib.function<void(float*)>("calcpar_");
    x.initial = lib.function<void(float*)>("initial_");
    x.calcu = lib.function<void(float*)>("calcu_");
    x.update = lib.function<void()>("update_");
    x.assign_state = lib.function<void()>("assign_state_");
    x.calc_index = lib.function<void(int32_t*)>("calc_index_");
    x.f_sen = lib.function<void(int32_t*, float*)>("f_sen_");
    x.readin = lib.function<void(char*, float*, float*, float*, char*, tarvo_text_length, tarvo_text_length)>(
        "readin_");
    x.control = lib.data<tarvo_cerio_control>("control_");
    x.counter = lib.data<tarvo_cerio_counter>("counter_");
    x.state1 = lib.data<tarvo_cerio_state1>("state1_");
    x.state2 = lib.data<tarvo_cerio_state2>("state2_");
    x.compu1 = lib.data<tarvo_cerio_compu1>("compu1_");
    x.compu2 = lib.data<tarvo_cerio_compu2>("compu2_");
    x.compu3 = lib.data<tarvo_cerio_compu3>("compu3_");
    x.compu5 = lib.data<tarvo_cerio_compu5>("compu5_");
    x.compu6 = lib.data<tarvo_cerio_compu6>("compu6_");
    x.recru2 = lib.data<tarvo_cerio_recru2>("recru2_");
    x.growth = lib.data<tarvo_cerio_growth>("growth_");
    x.recru1 = lib.data<tarvo_cerio_recru1>("recru1_");
    x.state = lib.data<tarvo_cerio_state>("state_");
    x.index = lib.data<tarvo_cerio_index>("index_");
    return x;
  }();
  return m;
}

using tarvo::test::lines_of;

}  // namespace cerio_test
