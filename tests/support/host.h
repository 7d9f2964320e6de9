// Driving the shared library the way a host does: load libtarvo.so, write
// input files into a fresh directory, call an entry point there and read the
// result files. Every call runs in a child process, so an entry point that
// ends the process on bad input can be observed, and each call starts from a
// freshly loaded library.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::test {

// The loaded shared library (loaded once per process).
class Library {
 public:
  static Library& get();
  // Address of an exported function or data object; fails the test when absent.
  void* symbol(const char* name);
  template <class T>
  T* data(const char* name) { return static_cast<T*>(symbol(name)); }
  template <class F>
  F* function(const char* name) { return reinterpret_cast<F*>(symbol(name)); }

 private:
  Library();
  void* handle_;
};

// A temporary working directory, removed with its files at the end of scope.
class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const;  // full path of a file in it
  void write(std::string_view name, std::string_view text) const;
  std::string read(std::string_view name) const;  // empty when missing
  bool exists(std::string_view name) const;
  // Makes `name` unwritable for anyone, root included: a link to a device that
  // is always full (writes fail), or a directory of that name (opening fails).
  void make_full_device(std::string_view name) const;
  void make_directory(std::string_view name) const;
  // A named pipe that no process reads: opening it to write would wait for
  // a reader for ever.
  void make_fifo(std::string_view name) const;

 private:
  std::string path_;
};

// What a call in a child process did.
struct CallResult {
  bool exited = false;     // ended by exit() or returning (not by a signal)
  int exit_status = -1;    // exit status of the child
  int signal = 0;          // signal that ended the child, if any
  bool returned = false;   // the body returned normally (not exit()ed by the library)
  int return_value = 0;    // what the body returned
  std::string error_output;  // what was written on standard error
};

// Runs `body` in a child process whose working directory is `dir`. The body
// returns an int that is passed back as `return_value`. Its standard error
// output is captured.
CallResult call_in(const WorkDir& dir, const std::function<int()>& body);

// Runs a test body in a child process, so that what it leaves in the model
// blocks and random streams of the statically linked library reaches no other
// test. The child prints the body's failures; the test fails when it raised
// any.
void run_in_child(const std::function<void()>& body);

// Convenience: calls an exported entry point `name` taking no arguments and
// returning nothing (returns_int false) or an int (returns_int true).
CallResult call_entry(const WorkDir& dir, const char* name, bool returns_int = false);

// A file under tests/data, byte for byte.
std::string read_test_data(std::string_view relative_path);

// A file of the source tree (such as an example input), byte for byte.
std::string read_source_file(std::string_view relative_path);

// The lines of a text, each without its line end.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace tarvo::test
