// The result-file formatter against C's printf: the same text for every
// conversion the models use, except that exponents always carry three digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "core/format.h"

namespace {

// printf's text with a two-digit exponent widened to three digits.
std::string c_reference(const char* conversion, double value) {
  char text[512];
  std::snprintf(text, sizeof text, conversion, value);
  std::string out = text;
  std::size_t mark = out.find('e');
  if (mark != std::string::npos) {
    std::size_t digits_begin = mark + 2;
    std::size_t digits_end = digits_begin;
    while (digits_end < out.size() && out[digits_end] >= '0' && out[digits_end] <= '9') ++digits_end;
    if (digits_end - digits_begin == 2) {
      out.insert(digits_begin, "0");
      // The extra digit takes one blank of the padding when the field had room.
      if (!out.empty() && out[0] == ' ') out.erase(0, 1);
      else if (out.back() == ' ') out.pop_back();
    }
  }
  return out;
}

std::string ours(const char* conversion, double value) { return tarvo::format(conversion, {value}); }

TEST(Format, ExponentsHaveSignAndThreeDigits) {
  struct Case {
    const char* conversion;
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {"%10.2e", 10.0, " 1.00e+001"},
      {"%10.3e", 0.5, "5.000e-001"},
      {"%6.2e", 0.0, "0.00e+000"},
      {"%10.4e", -1234.5678, "-1.2346e+003"},
      {"%10.2e", 1e100, " 1.00e+100"},
      {"%10.2e", 1e-300, " 1.00e-300"},
      {"%10.2e", 9.999, " 1.00e+001"},
      {"%10.2e", -0.0, "-0.00e+000"},
      {"%10.2e", std::numeric_limits<double>::infinity(), "       inf"},
      {"%10.2e", -std::numeric_limits<double>::infinity(), "      -inf"},
      {"%6.2f", std::numeric_limits<double>::quiet_NaN(), "   nan"},
      {"%6.2f", -std::numeric_limits<double>::quiet_NaN(), "  -nan"},
  };
  for (const Case& c : cases) EXPECT_EQ(ours(c.conversion, c.value), c.expected) << c.conversion << " " << c.value;
}

TEST(Format, FixedAndIntegerAndTextConversions) {
  EXPECT_EQ(tarvo::format("%6.3f%6.3f", {10.0f, 2.5f}), "10.000 2.500");
  EXPECT_EQ(tarvo::format("%3d|%d|%-4d|", {7, -12, 5}), "  7|-12|5   |");
  EXPECT_EQ(tarvo::format(" Title: %s=%6.2e\n", {"Basal", 0.125}), " Title: Basal=1.25e-001\n");
  EXPECT_EQ(tarvo::format("100%% %5s|%-5s|", {"ab", "cd"}), "100%    ab|cd   |");
  EXPECT_EQ(tarvo::format("%6.1f", {1e20}), "100000000000000000000.0");
}

TEST(Format, MatchesPrintfOverEveryMagnitude) {
  // Millions of single-precision values (the models print floats widened to
  // double) spread over every binade, plus their neighbours near rounding ties.
  const char* conversions[] = {"%10.2e", "%10.3e", "%6.2e", "%10.4e", "%6.3f", "%10.2f", "%10.4f", "%6.1f", "%8.2f"};
  std::mt19937 random(20261222);
  std::uniform_int_distribution<std::uint32_t> bits;
  int compared = 0;
  for (int n = 0; n < 1'500'000; ++n) {
    std::uint32_t pattern = bits(random);
    float value;
    std::memcpy(&value, &pattern, sizeof value);
    if (!std::isfinite(value)) continue;
    // Keep %f conversions to values whose text stays readable; e-conversions take all.
    for (const char* conversion : conversions) {
      bool fixed = conversion[std::strlen(conversion) - 1] == 'f';
      if (fixed && std::fabs(value) > 1e12f) continue;
      ASSERT_EQ(ours(conversion, value), c_reference(conversion, value)) << conversion << " of " << value;
      ++compared;
    }
  }
  // Decimal values as a user writes them, where rounding ties are likeliest.
  for (int k = -200000; k <= 200000; ++k) {
    float value = static_cast<float>(k) / 1000.0f;
    for (const char* conversion : conversions)
      ASSERT_EQ(ours(conversion, value), c_reference(conversion, value)) << conversion << " of " << value;
  }
  EXPECT_GT(compared, 0);
}

// The models also print double-precision quotients; the fast integer path
// must round their exact binary values as printf does, ties to even included.
TEST(Format, MatchesPrintfOnDoublesAndExactTies) {
  struct Case {
    const char* conversion;
    double value;
  };
  const Case ties[] = {
      {"%6.3f", 0.0625},  {"%6.3f", 0.1875},   {"%6.2f", 0.125},    {"%6.2f", 0.375},  {"%6.1f", 0.25},
      {"%6.1f", -0.75},   {"%6.3f", -0.0005},  {"%6.3f", -0.0004},  {"%6.0f", 2.5},    {"%6.0f", 3.5},
      {"%10.2e", 1.125},  {"%10.2e", 1.375},   {"%10.2e", 112.5},   {"%10.2e", 1125.0}, {"%10.3e", 1.0625e6},
      {"%10.2e", 99.5},   {"%10.2e", 9.995},   {"%1.4e", 4.0e21},   {"%10.2f", 1e18},  {"%10.2f", 9.3e18},
      {"%10.4e", 5e-324}, {"%6.3f", 2.2e-308}, {"%10.2e", 1.7e308}, {"%6.2f", -0.0},   {"%.3e", 1e-5},
  };
  for (const Case& c : ties) EXPECT_EQ(ours(c.conversion, c.value), c_reference(c.conversion, c.value)) << c.conversion << " of " << c.value;

  const char* conversions[] = {"%10.2e", "%1.4e", "%.3e", "%6.3f", "%10.4f", "%6.2f"};
  std::mt19937_64 random(20261224);
  std::uniform_int_distribution<std::uint64_t> bits;
  std::uniform_real_distribution<double> ordinary(-2000.0, 2000.0);
  for (int n = 0; n < 300'000; ++n) {
    std::uint64_t pattern = bits(random);
    double any;
    std::memcpy(&any, &pattern, sizeof any);
    double near = ordinary(random);
    for (double value : {any, near}) {
      if (!std::isfinite(value)) continue;
      for (const char* conversion : conversions) {
        bool fixed = conversion[std::strlen(conversion) - 1] == 'f';
        if (fixed && std::fabs(value) > 1e12) continue;
        ASSERT_EQ(ours(conversion, value), c_reference(conversion, value)) << conversion << " of " << value;
      }
    }
  }
}

// A host passing a text of length 0 gives an empty view without a pointer;
// it prints as nothing, padded like any text (the sanitizer build checks that
// no null pointer reaches the copy).
TEST(Format, EmptyTextWithoutPointerPrintsAsNothing) {
  const std::string_view none;
  ASSERT_EQ(none.data(), nullptr);
  EXPECT_EQ(tarvo::format("[%s]", {none}), "[]");
  EXPECT_EQ(tarvo::format("[%4s]", {none}), "[    ]");
  EXPECT_EQ(tarvo::format("[%-4s]", {none}), "[    ]");
}

TEST(Format, SinkDropsWhatDoesNotFitAndSaysSo) {
  char buffer[8];
  tarvo::TextSink sink(buffer, sizeof buffer);
  sink.print("%6.3f", {1.0});
  EXPECT_EQ(sink.view(), " 1.000");
  EXPECT_FALSE(sink.overflowed());
  sink.print("%6.3f", {2.0});
  EXPECT_TRUE(sink.overflowed());
  EXPECT_EQ(sink.view(), " 1.000");
}

}  // namespace
