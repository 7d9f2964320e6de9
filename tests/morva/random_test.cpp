// The gap model's random streams: the combined congruential generator with
// its shuffle table, the polar normal pair, and the gamma deviate.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "morva/random.h"
#include "support/host.h"

namespace {

using tarvo::morva::NormalGenerator;
using tarvo::morva::UniformStream;
using tarvo::morva::normal_deviate;
using tarvo::morva::uniform_deviate;
using tarvo::test::Library;
using tarvo::test::WorkDir;
using tarvo::test::call_in;

// First outputs of a stream restarted with seed -1 (seed and second state 1),
// worked out with an independent implementation of the two generators and the
// shuffle; the first three and the seed after the first are the published
// check values of the generator.
constexpr double first_outputs[] = {0.285381, 0.253358, 0.093469, 0.608497, 0.903420, 0.195873, 0.462954, 0.939021};
constexpr std::int32_t seed_after_first = 1454538876;

TEST(UniformStream, RestartWithMinusOneGivesTheCheckValues) {
  UniformStream stream;
  std::int32_t seed = -1;
  for (int n = 0; n < 8; ++n) {
    EXPECT_NEAR(uniform_deviate(stream, seed), first_outputs[n], 0.5e-6) << "output " << n + 1;
    if (n == 0) {
      EXPECT_EQ(seed, seed_after_first);
    }
  }
}

// The same outputs to the last bit. The combined integer values (left) come
// from an independent implementation of the two generators and the shuffle;
// each output is that integer times the single-precision scale 4.6566134e-10,
// multiplied in double and rounded once to single precision. Converting the
// integer to single precision before multiplying gives a different last bit
// for the third, fourth and seventh output (0.0934685320, 0.608496904,
// 0.462953597).
TEST(UniformStream, OutputIsTheCombinedValueTimesTheScaleRoundedOnce) {
  struct Case {
    std::int32_t combined;
    float output;
  };
  const Case cases[] = {
      {612850790, 0.28538093f},   {544082547, 0.253358215f},  {200722134, 0.0934685394f},
      {1306737071, 0.608496964f}, {1940080159, 0.903420329f}, {420634462, 0.195873216f},
      {994185124, 0.462953568f},  {2016532872, 0.939021409f},
  };
  UniformStream stream;
  std::int32_t seed = -1;
  for (const Case& c : cases) {
    EXPECT_EQ(uniform_deviate(stream, seed), c.output) << "combined value " << c.combined;
    EXPECT_EQ(stream.last_output, c.combined);
  }
}

TEST(UniformStream, SeedsThatRestartAsOne) {
  // max(-seed, 1) is 1 for seeds 0 and -1; the most negative seed wraps to
  // itself when negated and also becomes 1, without overflow.
  for (std::int32_t start : {0, -1, INT_MIN}) {
    UniformStream stream;
    std::int32_t seed = start;
    EXPECT_NEAR(uniform_deviate(stream, seed), first_outputs[0], 0.5e-6) << "seed " << start;
    EXPECT_EQ(seed, seed_after_first) << "seed " << start;
  }
}

TEST(UniformStream, RestartForgetsEverythingBefore) {
  UniformStream stream;
  std::int32_t seed = -7;
  for (int n = 0; n < 50; ++n) uniform_deviate(stream, seed);
  seed = -1;
  EXPECT_NEAR(uniform_deviate(stream, seed), first_outputs[0], 0.5e-6);
  EXPECT_NEAR(uniform_deviate(stream, seed), first_outputs[1], 0.5e-6);
}

TEST(UniformStream, StreamsWithTheirOwnStateDoNotDisturbEachOther) {
  UniformStream a, b;
  std::int32_t seed_a = -1, seed_b = -99;
  float alone[20];
  {
    UniformStream solo;
    std::int32_t seed = -1;
    for (float& u : alone) u = uniform_deviate(solo, seed);
  }
  for (float expected : alone) {
    uniform_deviate(b, seed_b);
    uniform_deviate(b, seed_b);
    EXPECT_EQ(uniform_deviate(a, seed_a), expected);
  }
}

TEST(UniformStream, StaysInsideTheOpenUnitIntervalAndIsUniform) {
  UniformStream stream;
  std::int32_t seed = -12345;
  double sum = 0, below_tenth = 0;
  constexpr int draws = 200000;
  for (int n = 0; n < draws; ++n) {
    const float u = uniform_deviate(stream, seed);
    ASSERT_GT(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    sum += u;
    below_tenth += u < 0.1f;
  }
  EXPECT_NEAR(sum / draws, 0.5, 0.005);
  EXPECT_NEAR(below_tenth / draws, 0.1, 0.005);
}

// The first polar pair from a stream restarted with -1: y1 = 2 (0.2853809) - 1,
// y2 = 2 (0.2533582) - 1, r = y1^2 + y2^2 = 0.4275741 < 1, f = sqrt(-2 ln r / r);
// the call returns y2 f and keeps y1 f.
constexpr double first_normal = -0.9833776;
constexpr double pending_normal = -0.8557009;

TEST(NormalGenerator, SecondCallReturnsTheKeptDeviateWithoutDrawing) {
  UniformStream stream;
  NormalGenerator generator;
  std::int32_t seed = -1;

  EXPECT_NEAR(normal_deviate(generator, stream, seed), first_normal, 1e-6);
  EXPECT_TRUE(generator.pending);
  const std::int32_t seed_after_pair = seed;
  EXPECT_NEAR(normal_deviate(generator, stream, seed), pending_normal, 1e-6);
  EXPECT_EQ(seed, seed_after_pair) << "the kept deviate must not draw";
  EXPECT_FALSE(generator.pending);
}

TEST(NormalGenerator, PairsAreStandardNormal) {
  UniformStream stream;
  NormalGenerator generator;
  std::int32_t seed = -3;
  double sum = 0, squares = 0, beyond_two = 0;
  constexpr int draws = 100000;
  for (int n = 0; n < draws; ++n) {
    const double z = normal_deviate(generator, stream, seed);
    sum += z;
    squares += z * z;
    beyond_two += std::fabs(z) > 2.0;
  }
  EXPECT_NEAR(sum / draws, 0.0, 0.01);
  EXPECT_NEAR(squares / draws, 1.0, 0.02);
  EXPECT_NEAR(beyond_two / draws, 0.0455, 0.003);  // two-sided normal tail beyond 2 sd
}

// The weather stream's exported functions run in a freshly loaded library, so
// that no earlier draw of this process has left a deviate pending.
TEST(WeatherStream, PendingDeviateSurvivesARestartOfTheUniforms) {
  WorkDir dir;
  const auto result = call_in(dir, [] {
    auto* gauss1 = Library::get().function<float(std::int32_t*)>("gauss1_");
    std::int32_t seed = -1;
    if (std::fabs(gauss1(&seed) - first_normal) > 1e-6) return 1;
    seed = -1;  // restarts the uniforms only
    if (std::fabs(gauss1(&seed) - pending_normal) > 1e-6) return 2;
    if (seed != -1) return 3;  // the kept deviate did not draw, so no restart yet
    return 0;
  });
  ASSERT_TRUE(result.returned) << result.error_output;
  EXPECT_EQ(result.return_value, 0);
}

TEST(WeatherStream, GammaDeviateOfSmallOrders) {
  WorkDir dir;
  const auto result = call_in(dir, [] {
    auto* gamma = Library::get().function<float(std::int32_t*, std::int32_t*)>("gamma_");
    std::int32_t seed = 5, order = 0;
    if (gamma(&order, &seed) != 0.0f || seed != 5) return 1;  // order 0: exactly 0, no draw
    order = -3;
    if (gamma(&order, &seed) != 0.0f || seed != 5) return 2;
    // Order 1: -ln u1 = -ln 0.2853809 = 1.2539303.
    seed = -1;
    order = 1;
    if (std::fabs(gamma(&order, &seed) - 1.2539303) > 1e-5) return 3;
    if (seed != seed_after_first) return 4;
    // Order 3: -ln (u1 u2 u3) = 1.2539303 + 1.3729522 + 2.3701284 = 4.9970109.
    seed = -1;
    order = 3;
    if (std::fabs(gamma(&order, &seed) - 4.9970109) > 1e-5) return 5;
    return 0;
  });
  ASSERT_TRUE(result.returned) << result.error_output;
  EXPECT_EQ(result.return_value, 0);
}

// Order 1 is -ln u for one uniform u, the logarithm taken in double and
// rounded once. The uniforms are the 70th, 172nd and 381st of the weather
// stream restarted with seed -1, and the expected deviates -ln u, both from an
// independent implementation of the stream. A single-precision logarithm
// (logf) gives 0.0129935844, 0.0506566204 and 0.0147206131 instead: one unit
// in the last place off, enough to change a month's precipitation.
TEST(WeatherStream, GammaOfOrderOneTakesTheLogarithmInDouble) {
  WorkDir dir;
  const auto result = call_in(dir, [] {
    auto* gamma = Library::get().function<float(std::int32_t*, std::int32_t*)>("gamma_");
    struct Case {
      int draw;
      float deviate;  // -ln u
    };
    const Case cases[] = {
        {70, 0.0129935835f},   // u = 0.987090468
        {172, 0.0506566167f},  // u = 0.950605035
        {381, 0.0147206122f},  // u = 0.985387206
    };
    std::int32_t seed = -1, order = 1;
    int draw = 0, failed = 0, bit = 1;
    for (const Case& c : cases) {
      float g = 0;
      while (draw < c.draw) {
        g = gamma(&order, &seed);
        ++draw;
      }
      if (g != c.deviate) failed |= bit;
      bit <<= 1;
    }
    return failed;
  });
  ASSERT_TRUE(result.returned) << result.error_output;
  EXPECT_EQ(result.return_value, 0) << "bit set for each of draws 70, 172, 381 that differed";
}

TEST(WeatherStream, GammaDeviatesHaveMeanAndVarianceOfTheirOrder) {
  // A gamma deviate of order a and rate 1 has mean a and variance a; orders up
  // to 5 multiply uniforms, larger ones use rejection.
  WorkDir dir;
  const auto result = call_in(dir, [] {
    auto* gamma = Library::get().function<float(std::int32_t*, std::int32_t*)>("gamma_");
    int failed = 0;
    int bit = 1;
    for (std::int32_t order : {2, 5, 6, 9, 30}) {
      std::int32_t seed = -17;
      double sum = 0, squares = 0;
      constexpr int draws = 40000;
      for (int n = 0; n < draws; ++n) {
        const double g = gamma(&order, &seed);
        if (!(g > 0)) failed |= bit;
        sum += g;
        squares += g * g;
      }
      const double mean = sum / draws, variance = squares / draws - mean * mean;
      if (std::fabs(mean - order) > 0.05 * order) failed |= bit;
      if (std::fabs(variance - order) > 0.1 * order) failed |= bit;
      bit <<= 1;
    }
    return failed;
  });
  ASSERT_TRUE(result.returned) << result.error_output;
  EXPECT_EQ(result.return_value, 0) << "bit set for each order 2, 5, 6, 9, 30 that failed";
}

}  // namespace
