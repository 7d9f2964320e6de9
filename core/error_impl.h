// Template bodies of the entry-point guards declared in core/error.h.
#pragma once

#include <new>

namespace tarvo {

template <class Body>
void run_or_exit(Body&& body) noexcept(!input_errors_return_to_caller) {
  try {
    body();
  } catch (const InputError& error) {
    if constexpr (input_errors_return_to_caller) throw;
    exit_after_input_error(error);
  } catch (const OutputError& error) {
    report_error(error.message());
  } catch (const std::bad_alloc&) {
    report_error("out of memory");
  } catch (const std::exception& error) {
    report_error(error.what());
  }
}

template <class Body>
int run_or_status(Body&& body) noexcept {
  try {
    return body();
  } catch (const InputError& error) {
    report_error(error.message());
  } catch (const OutputError& error) {
    report_error(error.message());
  } catch (const std::bad_alloc&) {
    report_error("out of memory");
  } catch (const std::exception& error) {
    report_error(error.what());
  }
  return 1;
}

}  // namespace tarvo
