// Template bodies of the entry-point guards declared in core/error.h.
#pragma once

#include "core/float_environment.h"

namespace tarvo {

template <class Body>
void run_or_exit(Body&& body) noexcept(!input_errors_return_to_caller) {
  DefaultFloatingPoint environment;
  try {
    body();
  } catch (const InputError& error) {
    // The noexcept condition is false in these builds, so the rethrow reaches the caller, after
    // the destructor of environment has restored the host's modes.
    if constexpr (input_errors_return_to_caller) throw;
    exit_after_input_error(error);
  } catch (const OutputError&) {
    if constexpr (input_errors_return_to_caller) throw;
    exit_after_current_exception();
  } catch (...) {
    if constexpr (input_errors_return_to_caller) {
      // Input and output errors go back to the caller in these builds; other failures are reported
      // and the guard returns normally.
      report_current_exception();
    } else {
      exit_after_current_exception();
    }
  }
}

template <class Body>
int run_or_status(Body&& body) noexcept {
  DefaultFloatingPoint environment;
  try {
    return body();
  } catch (...) {
    report_current_exception();
  }
  return failed_call_status;
}

}  // namespace tarvo
