// Whitespace-separated token input: labels, words, subtitles taken to the line
// end, and numbers that must be the whole token: a value that is not wholly a
// number of its kind is reported and left unread.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/tokens.h"

namespace {

using tarvo::NumberRead;
using tarvo::TokenReader;

TEST(Tokens, LabelValuePairsAcrossLinesAndTabs) {
  TokenReader in("dbh_init\t 12.5\n  n_species 3\r\nunit cm");
  EXPECT_EQ(in.word(19), "dbh_init");
  float v = 0;
  ASSERT_EQ(in.real(v), NumberRead::number);
  EXPECT_EQ(v, 12.5f);
  EXPECT_EQ(in.word(19), "n_species");
  std::int32_t n = 0;
  ASSERT_EQ(in.integer(n), NumberRead::number);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(in.line(), 2);
  EXPECT_EQ(in.word(19), "unit");
  EXPECT_EQ(in.word(39), "cm");
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(in.word(19), "");
  EXPECT_EQ(in.real(v), NumberRead::end_of_text);
  EXPECT_EQ(in.integer(n), NumberRead::end_of_text);
}

// What a real token may be: sign, digits with at most one point (at least one
// digit), an exponent of e, E, d or D with an optional sign and digits. A
// token that is anything more is no number, and nothing of it is consumed.
TEST(Tokens, RealForms) {
  struct Case {
    const char* text;
    NumberRead read;
    float value;  // when read
  };
  const Case cases[] = {
      {"1.5e2", NumberRead::number, 150.0f},
      {"-.25", NumberRead::number, -0.25f},
      {"+3", NumberRead::number, 3.0f},
      {"3.", NumberRead::number, 3.0f},
      {"0.1", NumberRead::number, 0.1f},
      {"2.5D-1", NumberRead::number, 0.25f},
      {"2.5d+1", NumberRead::number, 25.0f},
      {"1E3", NumberRead::number, 1000.0f},
      {"-0", NumberRead::number, -0.0f},
      {"3.4028235e38", NumberRead::number, 3.4028235e38f},  // the largest single-precision value
      {"1e-50", NumberRead::number, 0.0f},                   // below the smallest: the nearest value
      {"1e-45", NumberRead::number, 1.0e-45f},               // the smallest subnormal
      {"3.O", NumberRead::not_a_number, 0},                   // a typed letter O
      {"2.5abc", NumberRead::not_a_number, 0},
      {"1e", NumberRead::not_a_number, 0},
      {"1e+", NumberRead::not_a_number, 0},
      {"1.2.3", NumberRead::not_a_number, 0},
      {".", NumberRead::not_a_number, 0},
      {"-", NumberRead::not_a_number, 0},
      {"+-1", NumberRead::not_a_number, 0},
      {"e5", NumberRead::not_a_number, 0},
      {"0x10", NumberRead::not_a_number, 0},
      {"1,5", NumberRead::not_a_number, 0},
      {"nan", NumberRead::not_a_number, 0},
      {"-nan", NumberRead::not_a_number, 0},
      {"inf", NumberRead::not_a_number, 0},
      {"infinity", NumberRead::not_a_number, 0},
      {"-INF", NumberRead::not_a_number, 0},
      {"1e40", NumberRead::out_of_range, 0},
      {"-3.5e38", NumberRead::out_of_range, 0},
      {"1d39", NumberRead::out_of_range, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = std::string(c.text) + " next";
    TokenReader in(text);
    float v = 7.0f;
    EXPECT_EQ(in.real(v), c.read);
    if (c.read == NumberRead::number) {
      EXPECT_EQ(v, c.value);
      EXPECT_EQ(std::signbit(v), std::signbit(c.value));
      EXPECT_EQ(in.word(39), "next");
    } else {
      EXPECT_EQ(v, 7.0f);  // unchanged
      EXPECT_EQ(in.word(39), c.text);
    }
  }
}

TEST(Tokens, IntegerForms) {
  struct Case {
    const char* text;
    NumberRead read;
    std::int32_t value;
  };
  const Case cases[] = {
      {"2147483647", NumberRead::number, 2147483647},
      {"-2147483648", NumberRead::number, -2147483647 - 1},
      {"+12", NumberRead::number, 12},
      {"007", NumberRead::number, 7},
      {"2147483648", NumberRead::out_of_range, 0},
      {"-99999999999999999999999", NumberRead::out_of_range, 0},
      {"12.5", NumberRead::not_a_number, 0},
      {"4.0", NumberRead::not_a_number, 0},
      {"1e3", NumberRead::not_a_number, 0},
      {"x4", NumberRead::not_a_number, 0},
      {"4x", NumberRead::not_a_number, 0},
      {"-", NumberRead::not_a_number, 0},
      {"--1", NumberRead::not_a_number, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = std::string(c.text) + " next";
    TokenReader in(text);
    std::int32_t n = 5;
    EXPECT_EQ(in.integer(n), c.read);
    EXPECT_EQ(n, c.read == NumberRead::number ? c.value : 5);
    EXPECT_EQ(in.word(39), c.read == NumberRead::number ? "next" : c.text);
  }
}

TEST(Tokens, WhyATokenIsNoNumber) {
  EXPECT_EQ(tarvo::real_problem(NumberRead::not_a_number), "is not a number");
  EXPECT_EQ(tarvo::real_problem(NumberRead::out_of_range), "is beyond the range of a single-precision real");
  EXPECT_EQ(tarvo::integer_problem(NumberRead::not_a_number), "is not a whole number");
  EXPECT_EQ(tarvo::integer_problem(NumberRead::out_of_range),
            "is a whole number beyond the range -2147483648 to 2147483647");
  EXPECT_EQ(tarvo::real_problem(NumberRead::end_of_text), "is missing: the file ends before it");
}

TEST(Tokens, WordsAreCutToTheirLimitButConsumedWhole) {
  TokenReader in("a_label_longer_than_nineteen next");
  EXPECT_EQ(in.word(19), "a_label_longer_than");
  EXPECT_EQ(in.word(19), "next");
}

TEST(Tokens, SubtitleSkipsLineEndsAndTakesTheRestOfTheLine) {
  TokenReader in("subtitle   \n\n  A mixed stand, run 2  \r\nstart 0");
  EXPECT_EQ(in.word(19), "subtitle");
  EXPECT_EQ(in.rest_of_line(99), "A mixed stand, run 2  ");
  EXPECT_EQ(in.word(19), "start");
  const std::string long_text = "s " + std::string(150, 'x') + "\nnext";
  TokenReader longer(long_text);
  longer.word(19);
  EXPECT_EQ(longer.rest_of_line(99), std::string(99, 'x'));
  EXPECT_EQ(longer.word(19), "next");
}

// Numbers beyond the range of double: below 1 in magnitude they read as the
// nearest single-precision value, 0; above it they are out of range, whatever
// the sign of their exponent says on its own (0.000...1 has no exponent,
// 1000...0e-5 a negative one yet stands for 1e395).
TEST(Tokens, NumbersBeyondDoubleRange) {
  const std::string zeros(400, '0');
  struct Case {
    std::string text;
    NumberRead read;
    float value;
  };
  const Case cases[] = {
      {"0." + zeros + "1", NumberRead::number, 0.0f},  // 1e-401
      {"-0." + zeros + "1", NumberRead::number, -0.0f},
      {"0." + zeros + "1e+5", NumberRead::number, 0.0f},  // 1e-396
      {"0." + zeros + "1d+5", NumberRead::number, 0.0f},
      {"1e-400", NumberRead::number, 0.0f},
      {"0.001e-99999999999999999999", NumberRead::number, 0.0f},
      {"1" + zeros + "e-5", NumberRead::out_of_range, 0},  // 1e395
      {"-1" + zeros, NumberRead::out_of_range, 0},         // -1e400
      {"1e400", NumberRead::out_of_range, 0},
      {std::string(500, '0') + "1" + zeros + "e-10", NumberRead::out_of_range, 0},  // 1e390: leading zeros do not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 30));
    const std::string text = c.text + " next";
    TokenReader in(text);
    float v = 7.0f;
    ASSERT_EQ(in.real(v), c.read);
    if (c.read == NumberRead::number) {
      EXPECT_EQ(v, c.value);
      EXPECT_EQ(std::signbit(v), std::signbit(c.value));
      EXPECT_EQ(in.word(39), "next");
    }
  }
}

}  // namespace
