// Shared pieces of the model fuzz targets: a private working directory, the
// input files cut from one fuzz input, and a bound on the work one input may
// ask for, so that only a slow case within the bound is a finding.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace tarvo::fuzz {

// Line that separates the input files of a multi-file model in a fuzz input.
inline constexpr std::string_view file_separator = "\n=== next file ===\n";

// The test of fuzz/run-fuzzers sets TARVO_FUZZ_FORCE_CRASH to see that a
// crash leaves its input among the findings: every input then crashes.
inline void crash_if_asked() {
  static const bool asked = std::getenv("TARVO_FUZZ_FORCE_CRASH") != nullptr;
  if (asked) std::abort();
}

// Moves the process into a fresh directory once (under $TMPDIR, else /tmp);
// result files land there. fuzz/run-fuzzers gives each target a TMPDIR of
// its own and removes it afterwards, however the target ended.
inline void enter_scratch_directory() {
  static bool entered = [] {
    const char* parent = std::getenv("TMPDIR");
    std::string pattern = std::string(parent != nullptr && *parent != '\0' ? parent : "/tmp") + "/tarvo-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) std::abort();
    return true;
  }();
  (void)entered;
  crash_if_asked();
}

// The fuzz input cut into `count` files at the separators (missing ones empty).
inline std::vector<std::string> split_files(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> files;
  while (files.size() + 1 < count) {
    std::size_t cut = text.find(file_separator);
    if (cut == std::string_view::npos) break;
    files.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut + file_separator.size());
  }
  files.emplace_back(text);
  files.resize(count);
  return files;
}

inline void write_file(const char* name, const std::string& text) {
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) std::abort();
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// Runs a model call; input and output errors are answers, not findings.
// Returns whether the call went through without one.
template <class Call>
bool call_model(Call&& call) {
  try {
    call();
    return true;
  } catch (const InputError& error) {
    (void)error.message();
  } catch (const OutputError& error) {
    (void)error.message();
  }
  return false;
}

// Steps an input may ask for before the target skips it.
inline constexpr double work_limit = 200000;

inline bool within_work_limit(double steps) { return steps == steps && steps >= 0 && steps <= work_limit; }

}  // namespace tarvo::fuzz
