// Rounding to single precision where a model stores a value: every stored
// quantity is an IEEE single-precision float, every formula is evaluated in
// double precision, and the one rounding happens here.
#pragma once

namespace tarvo {

// The value as the model stores it: rounded once to the nearest float.
constexpr float single(double value) { return static_cast<float>(value); }

}  // namespace tarvo
