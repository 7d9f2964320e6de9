// The result file "semi_out.txt": a header with the initial condition and the
// transition probabilities, then one row per printed time.
#pragma once

#include <cstdint>

namespace tarvo::semi {

inline constexpr const char* output_file_name = "semi_out.txt";

// Writes one row (and first the header, into a fresh file, when tnow <= 0).
// `prob` is a 20 x 20 matrix stored first index fastest. Raises OutputError
// when the file cannot be opened or written, and writes nothing for more
// than 20 states.
void write_row(std::int32_t n, float dt, float tsim, const float* xin, const float* prob, float tnow,
               const float* xtot);

}  // namespace tarvo::semi
