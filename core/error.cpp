/*
 * Builds the text for input, output and out-of-memory failures, writes it to stderr and, where
 * asked, ends the process. The error types only carry the parts; message() joins them when a
 * report is due. current_exception_message and report_current_exception rethrow the exception
 * being handled to learn its type, so calling them with none active ends in std::terminate.
 */
#include "core/error.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace tarvo {

InputError::InputError(std::string file_name, std::string why)
    : file(std::move(file_name)), reason(std::move(why)) {}

InputError::InputError(std::string file_name, int record_number, int column_number, std::string why)
    : file(std::move(file_name)), record(record_number), column(column_number), reason(std::move(why)) {}

InputError::InputError(std::string file_name, int record_number, int column_number, std::string text,
                       std::string why)
    : file(std::move(file_name)),
      record(record_number),
      column(column_number),
      field(std::move(text)),
      reason(std::move(why)),
      has_field(true) {}

std::string InputError::message() const {
  std::string text = file;
  // A column is shown only together with a record: record 3 with column 0 gives "name:3: reason",
  // and record 0 drops both numbers.
  if (record > 0) {
    text += ':' + std::to_string(record);
    if (column > 0) text += ':' + std::to_string(column);
  }
  text += ": " + reason;
  // The flag decides, not a test for empty text, so an offending field of no characters still
  // shows as "".
  if (has_field) text += ": \"" + field + '"';
  return text;
}

OutOfMemory::OutOfMemory(std::string_view file_name) noexcept {
  // At most 127 characters are kept, leaving the last byte for the terminator that %s relies on.
  const std::size_t length = std::min(file_name.size(), sizeof file - 1);
  std::memcpy(file, file_name.data(), length);
  file[length] = '\0';
}

OutputError::OutputError(std::string file_name, std::string why)
    : file(std::move(file_name)), reason(std::move(why)) {}

std::string OutputError::message() const { return file + ": " + reason; }

namespace {
constexpr std::string_view report_prefix = "tarvo: ";
}

std::string report_line(std::string_view message) {
  std::string line(report_prefix);
  line += message;
  return line;
}

void report_error(std::string_view message) noexcept {
  // Written in pieces so that reporting needs no memory (it may report that
  // memory ran out).
  std::fflush(stdout);
  std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(report_prefix.size()), report_prefix.data(),
               static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

std::string current_exception_message() {
  try {
    throw;
  } catch (const InputError& error) {
    return error.message();
  } catch (const OutputError& error) {
    return error.message();
  } catch (const OutOfMemory& error) {
    // Caught ahead of std::bad_alloc, its base, which would otherwise take it and lose the file
    // name.
    return std::string(error.file) + ": out of memory";
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unexpected failure";
  }
}

void report_current_exception() noexcept {
  try {
    throw;
  } catch (const OutOfMemory& error) {
    // Printed straight from the fixed array, since current_exception_message would build a string
    // just when memory has run out.
    std::fflush(stdout);
    std::fprintf(stderr, "%.*s%s: out of memory\n", static_cast<int>(report_prefix.size()), report_prefix.data(),
                 error.file);
    std::fflush(stderr);
  } catch (const std::bad_alloc&) {
    report_error("out of memory");
  } catch (...) {
    try {
      // Joining the message can itself throw; the inner catch then prints a literal, so nothing
      // escapes this noexcept function.
      report_error(current_exception_message());
    } catch (...) {
      report_error("unexpected failure");
    }
  }
}

void exit_after_current_exception() noexcept {
  report_current_exception();
  std::exit(input_error_exit_status);
}

void exit_after_input_error(const InputError& error) noexcept {
  report_error(error.message());
  // Result files written so far are flushed by the normal process exit.
  std::exit(input_error_exit_status);
}

}  // namespace tarvo
