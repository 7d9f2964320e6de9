// Shared pieces of the robustness tests: values a careless or hostile host may
// leave in the exported blocks, calls bounded in time, and what an orderly end
// of a call looks like.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <functional>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "support/host.h"
#include "tarvo/core.h"

namespace robustness {

// Counts and indices out of every range an array of the library has.
inline constexpr std::int32_t hostile_counts[] = {
    -1, 0, 101, 3001, 100000, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
};

// Reals that, put where a loop bound, an index or a clock is derived, would
// break a careless conversion or comparison.
inline const float hostile_reals[] = {
    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
    -1.0e9f, 1.0e-45f /* smallest subnormal */, 0.0f,
};
// Names of the values above, for test names.
inline const char* const hostile_real_names[] = {"nan", "inf", "minus_inf", "max", "minus_max",
                                                 "minus_1e9", "subnormal", "zero"};
static_assert(std::size(hostile_reals) == std::size(hostile_real_names));

// A name for a count, for test names.
inline std::string count_name(std::int32_t v) {
  return v < 0 ? "minus_" + std::to_string(-static_cast<std::int64_t>(v)) : std::to_string(v);
}

// The reserved zero-filled objects that no entry point reads or writes.
inline const char* const reserved_objects[] = {"yd", "x_avg", "x_end", "x_min", "x_rms", "x_max", "freq",
                                               "rsd", "dc", "ba", "rba", "riv", "sd", "p",
                                               "xf", "x", "sdc", "cp1", "xba"};

// Seconds one body in a child may take before SIGALRM ends it: a call that
// runs into an endless (or practically endless) loop shows up as signal 14.
inline constexpr unsigned call_time_limit = 20;

// Runs body in a child in dir with an alarm set, so that a hang ends the child
// with SIGALRM instead of blocking the test run.
template <class Body>
tarvo::test::CallResult bounded_call(const tarvo::test::WorkDir& dir, Body body) {
  return tarvo::test::call_in(dir, [body]() -> int {
    alarm(call_time_limit);
    return body();
  });
}

// What went wrong with a call, for a failure message.
inline std::string describe(const tarvo::test::CallResult& r) {
  std::string text;
  if (r.signal == SIGALRM) {
    text = "still running after " + std::to_string(call_time_limit) + " s (SIGALRM)";
  } else if (r.signal != 0) {
    text = "ended by signal " + std::to_string(r.signal);
  } else if (!r.returned) {
    text = "exited with status " + std::to_string(r.exit_status);
  } else {
    text = "returned " + std::to_string(r.return_value);
  }
  return text + "; stderr:\n" + r.error_output;
}

// A file of the source tree, such as an example input.
inline std::string source_file(std::string_view relative_path) { return tarvo::test::read_source_file(relative_path); }

// Sets every float of a block (viewed as `count` floats) to v.
inline void fill_reals(void* block, std::size_t bytes, float v) {
  auto* f = static_cast<float*>(block);
  for (std::size_t i = 0; i < bytes / sizeof(float); ++i) f[i] = v;
}

// Sets every 32-bit word of a block to the integer v.
inline void fill_words(void* block, std::size_t bytes, std::int32_t v) {
  auto* w = static_cast<std::int32_t*>(block);
  for (std::size_t i = 0; i < bytes / sizeof(std::int32_t); ++i) w[i] = v;
}

// True when the error output has a line that names `file`.
inline bool names_file(const std::string& error_output, std::string_view file) {
  std::istringstream lines(error_output);
  for (std::string line; std::getline(lines, line);)
    if (line.find(file) != std::string::npos) return true;
  return false;
}

// What a host leaves in the shared parameter table and the reserved objects:
// one hostile value everywhere, or the hostile values in turn slot by slot.
struct Filling {
  std::string name;
  int value;  // index into hostile_reals, or -1 for all of them in turn
};

inline void PrintTo(const Filling& f, std::ostream* out) { *out << f.name; }

inline float filling_at(const Filling& f, std::size_t slot) {
  return hostile_reals[f.value >= 0 ? static_cast<std::size_t>(f.value) : slot % std::size(hostile_reals)];
}

inline void spoil(const Filling& f) {
  float* param = tarvo::test::Library::get().data<float>("param");
  for (std::size_t s = 0; s < TARVO_PARAM_SLOTS; ++s) param[s] = filling_at(f, s);
  for (const char* name : reserved_objects) {
    float* reserved = tarvo::test::Library::get().data<float>(name);
    for (std::size_t s = 0; s < TARVO_RESERVED_SIZE; ++s) reserved[s] = filling_at(f, s + 3);
  }
}

inline std::vector<Filling> fillings() {
  std::vector<Filling> out;
  for (std::size_t k = 0; k < std::size(hostile_reals); ++k) out.push_back({hostile_real_names[k], static_cast<int>(k)});
  out.push_back({"mixed", -1});
  return out;
}

// A status-returning entry point called twice on `input`, with the shared
// table spoiled before each call: it ends, returning 0 or the input error 1.
inline void expect_run_ends_with_status(const char* entry_name, const char* input_name, const std::string& input,
                                        const Filling& filling) {
  tarvo::test::WorkDir dir;
  dir.write(input_name, input);
  auto run = bounded_call(dir, [entry_name, filling] {
    auto* entry = tarvo::test::Library::get().function<int()>(entry_name);
    spoil(filling);
    const int first = entry();
    spoil(filling);
    const int second = entry();
    return first * 10 + second;
  });
  ASSERT_TRUE(run.returned) << describe(run);
  EXPECT_TRUE(run.return_value == 0 || run.return_value == 11) << describe(run);
}

// Ways to make a result file unwritable for anyone, root included (the tests
// run as root, so permission bits would not stop a write), or a wait for ever
// (a named pipe that no process reads).
struct Blocker {
  const char* name;
  void (tarvo::test::WorkDir::*make)(std::string_view) const;
};

inline void PrintTo(const Blocker& b, std::ostream* out) { *out << b.name; }

inline const Blocker blockers[] = {{"FullDevice", &tarvo::test::WorkDir::make_full_device},
                                   {"Directory", &tarvo::test::WorkDir::make_directory},
                                   {"UnreadPipe", &tarvo::test::WorkDir::make_fifo}};

// A model whose entry point returns a status, run on its bundled example.
struct StatusModel {
  const char* entry;
  const char* input_name;
  const char* example;  // the example input, relative to the source tree
  const char* out_name;
  const char* dex_name;
};

inline std::string partial_name(const char* file) { return std::string(file) + ".partial"; }

// With `blocked` made unwritable and earlier results in the other file, the
// call names the blocked file and returns 1, twice over; the other file keeps
// its earlier results and no partial file is left behind.
inline void expect_unwritable_refused(const StatusModel& model, const Blocker& blocker, const char* blocked) {
  tarvo::test::WorkDir dir;
  dir.write(model.input_name, source_file(model.example));
  const char* other = std::string_view(blocked) == model.out_name ? model.dex_name : model.out_name;
  dir.write(other, "earlier results\n");
  (dir.*blocker.make)(blocked);
  auto run = bounded_call(dir, [&model] {
    auto* entry = tarvo::test::Library::get().function<int()>(model.entry);
    return entry() * 10 + entry();
  });
  ASSERT_TRUE(run.returned) << describe(run);
  EXPECT_EQ(run.return_value, 11) << run.error_output;
  EXPECT_TRUE(names_file(run.error_output, blocked)) << run.error_output;
  EXPECT_EQ(run.error_output.rfind("tarvo: ", 0), 0u) << run.error_output;
  EXPECT_EQ(dir.read(other), "earlier results\n");
  EXPECT_FALSE(dir.exists(partial_name(model.out_name)));
  EXPECT_FALSE(dir.exists(partial_name(model.dex_name)));
}

// A disk that fills up while the results are written (a limit on the size of
// the files the process writes): the call names the file and returns 1, and
// both files keep the earlier results of a good call.
inline void expect_full_disk_keeps_earlier_results(const StatusModel& model) {
  tarvo::test::WorkDir dir;
  dir.write(model.input_name, source_file(model.example));
  dir.write(model.out_name, "earlier results\n");
  dir.write(model.dex_name, "earlier statistics\n");
  auto run = bounded_call(dir, [&model] {
    auto* entry = tarvo::test::Library::get().function<int()>(model.entry);
    std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 99;
    return entry();
  });
  ASSERT_TRUE(run.returned) << describe(run);
  EXPECT_EQ(run.return_value, 1) << run.error_output;
  EXPECT_EQ(run.error_output.rfind("tarvo: ", 0), 0u) << run.error_output;
  EXPECT_TRUE(names_file(run.error_output, model.out_name) || names_file(run.error_output, model.dex_name))
      << run.error_output;
  EXPECT_EQ(dir.read(model.out_name), "earlier results\n");
  EXPECT_EQ(dir.read(model.dex_name), "earlier statistics\n");
  EXPECT_FALSE(dir.exists(partial_name(model.out_name)));
  EXPECT_FALSE(dir.exists(partial_name(model.dex_name)));
}

// Result files that are links to files elsewhere: the call writes where they
// point, the links stay links, and the results are those of a plain run.
inline void expect_links_kept(const StatusModel& model) {
  tarvo::test::WorkDir plain;
  plain.write(model.input_name, source_file(model.example));
  ASSERT_EQ(tarvo::test::call_entry(plain, model.entry, true).return_value, 0);

  tarvo::test::WorkDir dir;
  dir.write(model.input_name, source_file(model.example));
  dir.make_directory("kept");
  for (const char* name : {model.out_name, model.dex_name}) {
    dir.write("kept/" + std::string(name), "earlier results\n");
    ASSERT_EQ(::symlink(("kept/" + std::string(name)).c_str(), dir.file(name).c_str()), 0);
  }
  const auto run = tarvo::test::call_entry(dir, model.entry, true);
  ASSERT_TRUE(run.returned) << describe(run);
  EXPECT_EQ(run.return_value, 0) << run.error_output;
  for (const char* name : {model.out_name, model.dex_name}) {
    struct stat status {};
    ASSERT_EQ(::lstat(dir.file(name).c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << name;
    EXPECT_EQ(dir.read("kept/" + std::string(name)), plain.read(name)) << name;
    EXPECT_FALSE(dir.exists("kept/" + partial_name(name))) << name;
  }
}

// Loads a model with result files that can be written, then blocks `file` and
// calls a writer: it names the file and ends the process with exit status 2,
// as an input error does, so that no host takes the lost results for a
// success; the loading run reported nothing.
inline void expect_writer_refused(const tarvo::test::WorkDir& dir, const Blocker& blocker, const char* file,
                                  const std::function<void()>& load, const std::function<void()>& write) {
  auto run = bounded_call(dir, [&] {
    load();
    std::remove(file);
    (dir.*blocker.make)(file);
    std::fflush(stderr);
    if (std::ftell(stderr) != 0) return 1;
    write();
    return 0;
  });
  ASSERT_TRUE(run.exited) << describe(run);
  EXPECT_FALSE(run.returned) << describe(run);
  EXPECT_EQ(run.exit_status, 2) << run.error_output;
  EXPECT_TRUE(names_file(run.error_output, file)) << run.error_output;
  EXPECT_EQ(run.error_output.rfind("tarvo: ", 0), 0u) << run.error_output;
  EXPECT_EQ(run.error_output.find('\n'), run.error_output.size() - 1) << "one line: " << run.error_output;
}

// Test names "FullDevice_out" and the like, for (blocker, result file) pairs.
inline std::string blocked_file_name(const testing::TestParamInfo<std::tuple<Blocker, const char*>>& info) {
  std::string file = std::get<1>(info.param);
  return std::string(std::get<0>(info.param).name) + "_" + file.substr(file.size() - 7, 3);
}

}  // namespace robustness
