#include "core/error.h"

#include <cstdio>
#include <cstdlib>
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
  if (record > 0) {
    text += ':' + std::to_string(record);
    if (column > 0) text += ':' + std::to_string(column);
  }
  text += ": " + reason;
  if (has_field) text += ": \"" + field + '"';
  return text;
}

OutputError::OutputError(std::string file_name, std::string why)
    : file(std::move(file_name)), reason(std::move(why)) {}

std::string OutputError::message() const { return file + ": " + reason; }

void report_error(std::string_view message) noexcept {
  std::fflush(stdout);
  std::fprintf(stderr, "tarvo: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

void report_current_exception() noexcept {
  try {
    throw;
  } catch (const InputError& error) {
    report_error(error.message());
  } catch (const OutputError& error) {
    report_error(error.message());
  } catch (const std::bad_alloc&) {
    report_error("out of memory");
  } catch (const std::exception& error) {
    report_error(error.what());
  } catch (...) {
    report_error("unexpected failure");
  }
}

void exit_after_input_error(const InputError& error) noexcept {
  report_error(error.message());
  // Result files written so far are flushed by the normal process exit.
  std::exit(input_error_exit_status);
}

}  // namespace tarvo
