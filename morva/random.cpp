// Random streams of the gap model: the uniform generator shared by the three
// streams, the polar normal deviate, the gamma deviate of the weather, and the
// private state of the weather, recruitment and mortality streams.
#include "core/boundary.h"
#include "morva/random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tarvo/morva.h"

namespace tarvo::morva {
namespace {

// The two multiplicative congruential generators (L'Ecuyer) and the shuffle.
constexpr std::int32_t m1 = 2147483563, a1 = 40014, q1 = 53668, r1 = 12211;
constexpr std::int32_t m2 = 2147483399, a2 = 40692, q2 = 52774, r2 = 3791;
constexpr int table_size = 32;
constexpr std::int32_t ndiv = 1 + (m1 - 1) / table_size;  // 67108862
constexpr float scale = 4.6566134e-10f;                   // 1 / m1 in single precision
constexpr float largest_uniform = 0.9999999f;

// x = a x mod m by Schrage's method: 32-bit arithmetic that never overflows.
std::int32_t schrage_step(std::int32_t x, std::int32_t a, std::int32_t q, std::int32_t r,
                          std::int32_t m) {
  const std::int32_t k = x / q;
  x = a * (x - k * q) - r * k;
  return x < 0 ? x + m : x;
}

void restart(UniformStream& stream, std::int32_t& seed) {
  // -seed of the most negative integer wraps to itself in 32 bits, and the
  // max with 1 then gives 1.
  seed = seed == std::numeric_limits<std::int32_t>::min() ? 1 : std::max(-seed, 1);
  stream.second_state = seed;
  for (int j = 40; j >= 1; --j) {
    seed = schrage_step(seed, a1, q1, r1, m1);
    if (j <= table_size) stream.table[j - 1] = seed;
  }
  stream.last_output = stream.table[0];
}

// The private state of the three streams, and the normal generators of the
// two that draw normal deviates.
UniformStream weather_stream;
NormalGenerator weather_normal_generator;
UniformStream recruitment_stream;
NormalGenerator recruitment_normal_generator;
UniformStream mortality_stream;

// Smallest product of uniforms the low-order gamma deviate accepts.
constexpr double smallest_product = 0.000001;

// Gamma deviate of order 1 to 5: minus the log of a product of uniforms.
float gamma_by_product(int order, std::int32_t& seed) {
  double x;
  do {
    x = 1.0;
    for (int k = 0; k < order; ++k) x *= uniform_deviate(weather_stream, seed);
  } while (x < smallest_product);
  // The product is stored in single precision; its logarithm is taken in
  // double, as every formula is (std::log of a float would be logf).
  return static_cast<float>(-std::log(double(static_cast<float>(x))));
}

// Gamma deviate of order above 5 by rejection from a Lorentzian envelope.
float gamma_by_rejection(int order, std::int32_t& seed) {
  const float b = static_cast<float>(order - 1);
  const float s = static_cast<float>(std::sqrt(2.0 * b + 1.0));
  for (;;) {
    const float y1 = static_cast<float>(2.0 * uniform_deviate(weather_stream, seed) - 1.0);
    const float y2 = static_cast<float>(2.0 * uniform_deviate(weather_stream, seed) - 1.0);
    if (double(y1) * y1 + double(y2) * y2 > 1.0) continue;
    if (y1 == 0.0f) continue;  // tangent of a right angle: no finite candidate
    const float t = y2 / y1;
    const float x = static_cast<float>(double(s) * t + b);
    if (x <= 0.0f) continue;
    double w = double(b) * std::log(double(x) / b) - double(s) * t;
    if (std::isnan(w)) w = -675.81;
    w = std::clamp(w, -675.81, 741.66);
    const float e = static_cast<float>((1.0 + double(t) * t) * std::exp(w));
    if (uniform_deviate(weather_stream, seed) <= e) return x;
  }
}

}  // namespace

float uniform_deviate(UniformStream& stream, std::int32_t& seed) {
  if (seed <= 0) restart(stream, seed);
  seed = schrage_step(seed, a1, q1, r1, m1);
  stream.second_state = schrage_step(stream.second_state, a2, q2, r2, m2);
  const int j = stream.last_output / ndiv;  // 0-based table entry
  stream.last_output = stream.table[j] - stream.second_state;
  stream.table[j] = seed;
  if (stream.last_output < 1) stream.last_output += m1 - 1;
  // The product is formed in double and rounded once: converting the output to
  // single precision first would round it twice.
  const float u = static_cast<float>(double(stream.last_output) * scale);
  return u < largest_uniform ? u : largest_uniform;  // a NaN also gives the bound
}

float normal_deviate(NormalGenerator& generator, UniformStream& uniform, std::int32_t& seed) {
  if (generator.pending) {
    generator.pending = false;
    return generator.deviate;
  }
  float y1, y2, r;
  do {
    y1 = static_cast<float>(2.0 * uniform_deviate(uniform, seed) - 1.0);
    y2 = static_cast<float>(2.0 * uniform_deviate(uniform, seed) - 1.0);
    r = static_cast<float>(double(y1) * y1 + double(y2) * y2);
  } while (!(r > 0.0f && r < 1.0f));
  const float f = static_cast<float>(std::sqrt(-2.0 * std::log(double(r)) / r));
  generator.deviate = static_cast<float>(double(y1) * f);
  generator.pending = true;
  return static_cast<float>(double(y2) * f);
}

float weather_uniform(std::int32_t& seed) { return uniform_deviate(weather_stream, seed); }

float weather_normal(std::int32_t& seed) { return normal_deviate(weather_normal_generator, weather_stream, seed); }

float weather_gamma(std::int32_t order, std::int32_t& seed) {
  if (order < 1) return 0.0f;
  if (order <= 5) return gamma_by_product(order, seed);
  return gamma_by_rejection(order, seed);
}

float recruitment_uniform(std::int32_t& seed) { return uniform_deviate(recruitment_stream, seed); }

float recruitment_normal(std::int32_t& seed) {
  return normal_deviate(recruitment_normal_generator, recruitment_stream, seed);
}

float mortality_uniform(std::int32_t& seed) { return uniform_deviate(mortality_stream, seed); }

}  // namespace tarvo::morva

using namespace tarvo::morva;

extern "C" {

float ran1_(int32_t* seed) { return tarvo::exported_value(0.0f, [&] { return weather_uniform(*seed); }, seed); }
float ran2_(int32_t* seed) { return tarvo::exported_value(0.0f, [&] { return recruitment_uniform(*seed); }, seed); }
float ran3_(int32_t* seed) { return tarvo::exported_value(0.0f, [&] { return mortality_uniform(*seed); }, seed); }
float gauss1_(int32_t* seed) { return tarvo::exported_value(0.0f, [&] { return weather_normal(*seed); }, seed); }
float gauss2_(int32_t* seed) { return tarvo::exported_value(0.0f, [&] { return recruitment_normal(*seed); }, seed); }
float gamma_(int32_t* order, int32_t* seed) {
  return tarvo::exported_value(0.0f, [&] { return weather_gamma(*order, *seed); }, order, seed);
}

}
