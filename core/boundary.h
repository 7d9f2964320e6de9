// The one shape of an exported function: a thin wrapper that checks the
// host's pointer arguments, runs one internal function in the IEEE default
// floating-point environment (core/float_environment.h) and turns the typed
// errors it raises into what the host sees. Every exported function of the
// library is built from these; inside the library the internal functions
// call each other, never the exported names.
#pragma once

#include <exception>
#include <utility>

#include "core/error.h"
#include "core/float_environment.h"

namespace tarvo {

// True when every pointer argument a host passed points somewhere.
template <class... Pointee>
constexpr bool all_given(const Pointee*... arguments) {
  return (true && ... && (arguments != nullptr));
}

// An exported function that returns nothing: does nothing when a pointer
// argument is null; otherwise runs `body` as run_or_exit does (an input
// error, an output error or memory running out is reported and ends the
// process with exit status 2).
template <class Body, class... Pointee>
void exported(Body&& body, const Pointee*... arguments) {
  if (!all_given(arguments...)) return;
  run_or_exit(std::forward<Body>(body));
}

// An exported function that returns a value: `none` when a pointer argument
// is null; otherwise what `body` returns. Anything it raises is reported and
// gives `none`.
template <class Result, class Body, class... Pointee>
Result exported_value(Result none, Body&& body, const Pointee*... arguments) noexcept {
  if (!all_given(arguments...)) return none;
  DefaultFloatingPoint environment;
  try {
    return body();
  } catch (...) {
    report_current_exception();
  }
  return none;
}

// An exported entry point that returns a status: what `body` returns, or 1
// after reporting an input or output error (run_or_status).
template <class Body>
int exported_status(Body&& body) noexcept {
  return run_or_status(std::forward<Body>(body));
}

}  // namespace tarvo
