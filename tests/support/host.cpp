/*
 * Runs test bodies in forked children and turns each child's wait status and standard error into a
 * result the test can check. The fork gives the child its own copy of memory, so what a body
 * changes there is gone when the child ends; only the exit status and files come back. call_in
 * does this work, and run_in_child and call_entry wrap it. The directory object has to outlive the
 * call, since its destructor deletes the files.
 */
#include "support/host.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarvo::test {

Library::Library() {
  // RTLD_NOW resolves function references here, so an unresolved one fails at load and not in the
  // middle of a test.
  handle_ = dlopen(TARVO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", TARVO_LIBRARY_PATH, dlerror());
    std::abort();
  }
}

Library& Library::get() {
  static Library library;
  return library;
}

void* Library::symbol(const char* name) {
  void* address = dlsym(handle_, name);
  if (address == nullptr) {
    ADD_FAILURE() << "libtarvo.so does not export " << name;
    std::abort();
  }
  return address;
}

WorkDir::WorkDir() {
  // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and path_ is
  // set only afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = pattern;
}

WorkDir::~WorkDir() {
  // The error_code overload reports failure without throwing, which matters because an exception
  // leaving a destructor would terminate the process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string WorkDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

void WorkDir::write(std::string_view name, std::string_view text) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string WorkDir::read(std::string_view name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WorkDir::exists(std::string_view name) const { return std::filesystem::exists(file(name)); }

void WorkDir::make_full_device(std::string_view name) const {
  std::filesystem::create_symlink("/dev/full", file(name));
}

void WorkDir::make_directory(std::string_view name) const { std::filesystem::create_directory(file(name)); }

void WorkDir::make_fifo(std::string_view name) const {
  if (::mkfifo(file(name).c_str(), 0644) != 0) ADD_FAILURE() << "cannot make the named pipe " << name;
}

CallResult call_in(const WorkDir& dir, const std::function<int()>& body) {
  CallResult result;
  std::string error_path = dir.path() + "/.stderr";
  // Text still buffered at the fork would be copied into the child and printed twice, once by each
  // process.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "fork failed";
    return result;
  }
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    if (std::freopen(error_path.c_str(), "w", stderr) == nullptr) _exit(121);
    int value = body();
    // _exit skips the flushing that exit does, so buffered output would be lost without this.
    std::fflush(nullptr);
    // Status 100 + value marks a normal return; exit statuses of the library
    // (2 for input errors) stay below it.
    _exit(100 + (value & 0x7f));
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) {
    result.exited = true;
    int code = WEXITSTATUS(status);
    if (code >= 100 && code < 228) {
      result.returned = true;
      result.exit_status = 0;
      result.return_value = code - 100;
      // Undoes the 7-bit mask for negative values: -1 is sent as 100 + 127 = 227, read as 127 and
      // turned back into -1. Values from -64 to 63 survive the trip.
      if (result.return_value >= 64) result.return_value -= 128;
    } else {
      result.exit_status = code;
    }
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  std::ifstream in(error_path);
  std::ostringstream text;
  text << in.rdbuf();
  result.error_output = text.str();
  std::remove(error_path.c_str());
  return result;
}

void run_in_child(const std::function<void()>& body) {
  WorkDir dir;
  // Failures recorded in the child stay in its memory, so the return value carries them to the
  // parent.
  const CallResult result = call_in(dir, [&] {
    body();
    return ::testing::Test::HasFailure() ? 1 : 0;
  });
  ASSERT_TRUE(result.returned) << "the child did not return: " << result.error_output;
  EXPECT_EQ(result.return_value, 0) << "the child process failed (its failures are printed above)";
}

CallResult call_entry(const WorkDir& dir, const char* name, bool returns_int) {
  // Looked up before the fork, so a missing export is reported in the test process itself.
  void* entry = Library::get().symbol(name);
  return call_in(dir, [entry, returns_int] {
    if (returns_int) return reinterpret_cast<int (*)()>(entry)();
    reinterpret_cast<void (*)()>(entry)();
    return 0;
  });
}

namespace {

std::string whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "missing " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string read_test_data(std::string_view relative_path) {
  return whole_file(std::string(TARVO_TEST_DATA) + "/" + std::string(relative_path));
}

std::string read_source_file(std::string_view relative_path) {
  return whole_file(std::string(TARVO_SOURCE_DIR) + "/" + std::string(relative_path));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
  // and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tarvo::test
