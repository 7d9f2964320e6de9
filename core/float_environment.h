// The floating-point environment a model call runs in.
#pragma once

#include <cfenv>

namespace tarvo {

// For the duration of a call: IEEE defaults (round to nearest, no traps,
// subnormals kept), whatever modes the host has set, so that results do not
// depend on the host, and undefined arithmetic that an input reaches gives an
// infinity or a NaN instead of a trap. The host's environment comes back
// afterwards.
class DefaultFloatingPoint {
 public:
  DefaultFloatingPoint() {
    std::fegetenv(&host_);
    std::fesetenv(FE_DFL_ENV);
  }
  ~DefaultFloatingPoint() { std::fesetenv(&host_); }
  DefaultFloatingPoint(const DefaultFloatingPoint&) = delete;
  DefaultFloatingPoint& operator=(const DefaultFloatingPoint&) = delete;

 private:
  std::fenv_t host_;
};

}  // namespace tarvo
