// Input and output errors, and the one place where they become what a user sees.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace tarvo {

// Something wrong with an input file: where it is and what is wrong. Readers
// and model checks raise it; only an entry point turns it into a report.
struct InputError : std::exception {
  std::string file;    // input file name as opened
  int record = 0;      // 1-based record (line) number, 0 when not tied to one
  int column = 0;      // 1-based column, 0 when not tied to one
  std::string field;   // the offending text, as it stands in the file
  std::string reason;  // what is wrong, for example "End of file"
  std::string entry;   // the entry as the reader names it ("entry 8 (time step)"), where it knows one
  bool has_field = false;

  InputError(std::string file, std::string reason);
  InputError(std::string file, int record, int column, std::string reason);
  InputError(std::string file, int record, int column, std::string field, std::string reason);

  // "file:record:column: reason: "field"", leaving out the parts that are unknown.
  std::string message() const;
  const char* what() const noexcept override { return reason.c_str(); }
};

// A result file that could not be created or written.
struct OutputError : std::exception {
  std::string file;
  std::string reason;
  OutputError(std::string file, std::string reason);
  std::string message() const;  // "file: reason"
  const char* what() const noexcept override { return reason.c_str(); }
};

// Memory ran out while a call worked on `file`. Raising and reporting it
// allocates nothing: the name is kept in place, cut to fit.
struct OutOfMemory : std::bad_alloc {
  char file[128] = {};
  explicit OutOfMemory(std::string_view file_name) noexcept;
  const char* what() const noexcept override { return "out of memory"; }
};

// Runs body and returns what it returns; memory running out inside it is
// raised as OutOfMemory naming `file`, the file the body works on.
template <class Body>
decltype(auto) working_on(std::string_view file, Body&& body) {
  try {
    return body();
  } catch (const OutOfMemory&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(file);
  }
}

// Fuzz builds hand input errors back to the fuzz target, which must go on
// with the next input, instead of ending the process.
#if defined(TARVO_FUZZING)
inline constexpr bool input_errors_return_to_caller = true;
#else
inline constexpr bool input_errors_return_to_caller = false;
#endif

// Exit status of the process after a fixed-column model's call failed: an
// input error, a result file that cannot be written, memory running out.
inline constexpr int input_error_exit_status = 2;

// What the entry points that return a status (forsucc, river) return after
// any input or output error; 0 means every result file was written and closed.
inline constexpr int failed_call_status = 1;

// The line a user sees for an error: "tarvo: <message>".
std::string report_line(std::string_view message);

// Writes the report line of message, and a newline, on the standard error
// stream.
void report_error(std::string_view message) noexcept;

// Both guards run the body in the IEEE default floating-point environment
// (core/float_environment.h).
//
// Entry-point guard of the models whose input errors end the process: runs
// body; an input error, an output error or any other failure (memory running
// out) is reported and ends the process with exit status 2, so that a host
// never takes lost results for a success.
template <class Body>
void run_or_exit(Body&& body) noexcept(!input_errors_return_to_caller);

// Entry-point guard of the models that return a status: runs body and returns
// its status; any input or output error or other failure is reported and
// gives status 1.
template <class Body>
int run_or_status(Body&& body) noexcept;

[[noreturn]] void exit_after_input_error(const InputError& error) noexcept;
// Reports the exception being handled and ends the process with exit status 2.
[[noreturn]] void exit_after_current_exception() noexcept;

// What the exception being handled (inside a catch block) says: input and
// output errors their message, anything else what it says.
std::string current_exception_message();

// Reports the exception being handled (inside a catch block) on the standard
// error stream.
void report_current_exception() noexcept;

}  // namespace tarvo

#include "core/error_impl.h"
