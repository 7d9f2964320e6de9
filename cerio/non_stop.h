// IEEE non-stop arithmetic for the duration of a call.
#pragma once

#include <cfenv>

namespace tarvo::cerio {

// A zero divisor in the parameters gives an infinity or a NaN that runs on
// through the state and the result files, even when the host has enabled
// floating-point traps; the host's modes and flags come back afterwards.
class NonStopArithmetic {
 public:
  NonStopArithmetic() { std::feholdexcept(&host_); }
  ~NonStopArithmetic() { std::fesetenv(&host_); }
  NonStopArithmetic(const NonStopArithmetic&) = delete;
  NonStopArithmetic& operator=(const NonStopArithmetic&) = delete;

 private:
  std::fenv_t host_;
};

}  // namespace tarvo::cerio
