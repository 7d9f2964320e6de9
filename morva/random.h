// Random streams of the gap model. One uniform algorithm (two combined
// multiplicative congruential generators with a 32-entry shuffle table) serves
// three independent streams: the weather stream (seed run_.iseed1), the
// recruitment stream (run_.iseed2) and the mortality stream (run_.iseed3).
// The seeds live in run_; the rest of each stream's state is private to
// random.cpp and lives as long as the process.
#pragma once

#include <cstdint>

namespace tarvo::morva {

// The state of one uniform stream beside its seed.
struct UniformStream {
  std::int32_t second_state = 123456789;
  std::int32_t table[32] = {};
  std::int32_t last_output = 0;
};

// Next uniform in (0, 1) of `stream`; a seed <= 0 restarts the stream first.
float uniform_deviate(UniformStream& stream, std::int32_t& seed);

// A normal generator keeps the second deviate of each polar pair for the next
// call.
struct NormalGenerator {
  bool pending = false;
  float deviate = 0;
};

// Standard normal deviate (polar method) drawing its uniforms from `uniform`.
float normal_deviate(NormalGenerator& generator, UniformStream& uniform, std::int32_t& seed);

// The weather stream: uniform, normal and gamma deviates. A gamma deviate of
// an order below 1 is 0.
float weather_uniform(std::int32_t& seed);
float weather_normal(std::int32_t& seed);
float weather_gamma(std::int32_t order, std::int32_t& seed);

// The recruitment stream: uniform and normal deviates.
float recruitment_uniform(std::int32_t& seed);
float recruitment_normal(std::int32_t& seed);

// The mortality stream: uniform deviates.
float mortality_uniform(std::int32_t& seed);

}  // namespace tarvo::morva
