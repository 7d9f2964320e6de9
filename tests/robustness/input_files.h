// Shared pieces of the robustness tests of input files that are no plain
// files or are too large, and of memory running out while one is read: a
// named pipe used to block every model in open() for ever, /dev/zero through
// a link exhausted memory and the fixed-column models then returned as if
// nothing had happened.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "robustness/hostile.h"
#include "support/host.h"

namespace robustness {

// A model and the input files its entry point reads, with good contents.
struct InputModel {
  const char* entry;
  bool returns_status;  // forsucc and river return 1 on an input error; the others exit with 2
  std::vector<std::pair<std::string, std::string>> inputs;  // name, contents
};

// What stands in place of one input file, and the report it must give.
struct StandIn {
  const char* name;
  void (*make)(const tarvo::test::WorkDir& dir, const std::string& file);
  const char* reason;  // after "tarvo: <file>: "
};

inline void PrintTo(const StandIn& s, std::ostream* out) { *out << s.name; }

inline void make_fifo(const tarvo::test::WorkDir& dir, const std::string& file) {
  ASSERT_EQ(::mkfifo(dir.file(file).c_str(), 0644), 0);
}

inline void link_to_dev_zero(const tarvo::test::WorkDir& dir, const std::string& file) {
  ASSERT_EQ(::symlink("/dev/zero", dir.file(file).c_str()), 0);
}

inline void make_input_directory(const tarvo::test::WorkDir& dir, const std::string& file) { dir.make_directory(file); }

// A sparse file of zeros one byte beyond the 64 MiB bound: nothing is written
// to the disk, and the model must not read it.
inline void make_oversized(const tarvo::test::WorkDir& dir, const std::string& file) {
  ASSERT_EQ(::truncate(dir.file(file).c_str(), (off_t{64} << 20) + 1), 0);
}

inline const StandIn stand_ins[] = {
    {"fifo", make_fifo, "is a named pipe (FIFO), not a regular file: an input is read only from a regular file"},
    {"dev_zero_link", link_to_dev_zero,
     "is a character device, not a regular file: an input is read only from a regular file"},
    {"directory", make_input_directory,
     "is a directory, not a regular file: an input is read only from a regular file"},
    {"oversized", make_oversized, "is larger than 64 MiB, the most an input file may hold"},
};

// Writes the model's inputs, with `replaced` made by `make` (or replaced
// first by an empty file that make may grow).
inline void write_inputs(const tarvo::test::WorkDir& dir, const InputModel& model, const std::string& replaced,
                         void (*make)(const tarvo::test::WorkDir&, const std::string&)) {
  for (const auto& [name, text] : model.inputs)
    if (name != replaced) dir.write(name, text);
  if (make == make_oversized) dir.write(replaced, "");
  make(dir, replaced);
}

// Whatever stands in place of `replaced`, the call ends at once as after an
// input error, with one line naming the file, and writes no result.
inline void expect_stand_in_refused(const InputModel& model, const std::string& replaced, const StandIn& stand_in,
                                    const std::vector<std::string>& results) {
  tarvo::test::WorkDir dir;
  write_inputs(dir, model, replaced, stand_in.make);
  const char* entry = model.entry;
  const bool returns_status = model.returns_status;
  auto run = bounded_call(dir, [entry, returns_status] {
    if (returns_status) return tarvo::test::Library::get().function<int()>(entry)();
    tarvo::test::Library::get().function<void()>(entry)();
    return 0;
  });
  ASSERT_TRUE(run.exited) << describe(run);
  if (returns_status) {
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(run.return_value, 1);
  } else {
    EXPECT_FALSE(run.returned);
    EXPECT_EQ(run.exit_status, 2);
  }
  EXPECT_EQ(run.error_output, "tarvo: " + replaced + ": " + stand_in.reason + "\n");
  for (const std::string& result : results) EXPECT_FALSE(dir.exists(result)) << result;
}

// Memory runs out while `replaced`, a large (sparse) input within the bound,
// is read: the call fails naming that file, never as a success. The address
// space is limited to a little more than the child uses, which the
// sanitizers' shadow memory does not allow.
inline void expect_out_of_memory_named(const InputModel& model, const std::string& replaced) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address space cannot be limited under AddressSanitizer";
#endif
  tarvo::test::WorkDir dir;
  for (const auto& [name, text] : model.inputs) dir.write(name, text);
  ASSERT_EQ(::truncate(dir.file(replaced).c_str(), off_t{48} << 20), 0);
  const char* entry = model.entry;
  const bool returns_status = model.returns_status;
  auto run = bounded_call(dir, [entry, returns_status] {
    auto& library = tarvo::test::Library::get();
    void* function = library.symbol(entry);
    // The pages the child has mapped, plus 16 MiB: less than the file needs.
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    if (pages <= 0) return 99;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{16} << 20);
    const rlimit bound{limit, limit};
    if (::setrlimit(RLIMIT_AS, &bound) != 0) return 98;
    if (returns_status) return reinterpret_cast<int (*)()>(function)();
    reinterpret_cast<void (*)()>(function)();
    return 0;
  });
  ASSERT_TRUE(run.exited) << describe(run);
  if (returns_status) {
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(run.return_value, 1);
  } else {
    EXPECT_FALSE(run.returned) << describe(run);
    EXPECT_EQ(run.exit_status, 2);
  }
  EXPECT_EQ(run.error_output, "tarvo: " + replaced + ": out of memory\n");
}

}  // namespace robustness
