// Whitespace-separated token input: labels, words, numbers that are not
// consumed when they are not numbers, and subtitles taken to the line end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/tokens.h"

namespace {

using tarvo::TokenReader;

TEST(Tokens, LabelValuePairsAcrossLinesAndTabs) {
  TokenReader in("dbh_init\t 12.5\n  n_species 3\r\nunit cm");
  EXPECT_EQ(in.word(19), "dbh_init");
  float v = 0;
  ASSERT_TRUE(in.real(v));
  EXPECT_EQ(v, 12.5f);
  EXPECT_EQ(in.word(19), "n_species");
  std::int32_t n = 0;
  ASSERT_TRUE(in.integer(n));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(in.line(), 2);
  EXPECT_EQ(in.word(19), "unit");
  EXPECT_EQ(in.word(39), "cm");
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(in.word(19), "");
}

TEST(Tokens, ANonNumberIsNotConsumedAndBecomesTheNextLabel) {
  TokenReader in("value oops next 4");
  EXPECT_EQ(in.word(19), "value");
  float v = 7.0f;
  EXPECT_FALSE(in.real(v));
  EXPECT_EQ(v, 7.0f);  // unchanged
  EXPECT_EQ(in.word(19), "oops");
  std::int32_t n = 5;
  EXPECT_FALSE(in.integer(n));  // "next" is no integer either
  EXPECT_EQ(n, 5);
  EXPECT_EQ(in.word(19), "next");
  ASSERT_TRUE(in.integer(n));
  EXPECT_EQ(n, 4);
}

TEST(Tokens, NumberForms) {
  struct Case {
    const char* text;
    bool readable;
    float value;
    const char* rest;  // the next token after the number
  };
  const Case cases[] = {
      {"1.5e2 x", true, 150.0f, "x"},   {"-.25 x", true, -0.25f, "x"},  {"+3 x", true, 3.0f, "x"},
      {"2.5abc x", true, 2.5f, "abc"},  {"1e x", true, 1.0f, "e"},       {"inf x", true, INFINITY, "x"},
      {"0.1 x", true, 0.1f, "x"},       {"1e40 x", true, INFINITY, "x"}, {"abc x", false, 0.0f, "abc"},
      {"+-1 x", false, 0.0f, "+-1"},    {"- x", false, 0.0f, "-"},
  };
  for (const Case& c : cases) {
    TokenReader in(c.text);
    float v = 0.0f;
    EXPECT_EQ(in.real(v), c.readable) << c.text;
    if (c.readable) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(in.word(39), c.rest) << c.text;
  }
}

TEST(Tokens, IntegersThatDoNotFitAreNotRead) {
  TokenReader in(" 2147483647 2147483648 -2147483648 12.5");
  std::int32_t n = 0;
  ASSERT_TRUE(in.integer(n));
  EXPECT_EQ(n, 2147483647);
  EXPECT_FALSE(in.integer(n));
  EXPECT_EQ(in.word(39), "2147483648");
  ASSERT_TRUE(in.integer(n));
  EXPECT_EQ(n, -2147483647 - 1);
  ASSERT_TRUE(in.integer(n));  // as C reads %d: the digits before the point
  EXPECT_EQ(n, 12);
  EXPECT_EQ(in.word(39), ".5");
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

}  // namespace

namespace {

// Numbers beyond the range of double still read as the nearest single-precision
// value: 0 below it and an infinity above it, whatever the sign of their
// exponent says on its own (0.000...1 has no exponent, 1000...0e-5 a
// negative one yet stands for 1e395).
TEST(Tokens, NumbersBeyondDoubleRange) {
  const std::string zeros(400, '0');
  struct Case {
    std::string text;
    float value;
  };
  const Case cases[] = {
      {"0." + zeros + "1", 0.0f},                                   // 1e-401
      {"-0." + zeros + "1", -0.0f},
      {"0." + zeros + "1e+5", 0.0f},                                // 1e-396
      {"1" + zeros + "e-5", INFINITY},                              // 1e395
      {"-1" + zeros, -INFINITY},                                    // -1e400
      {"1e-400", 0.0f},
      {"1e400", INFINITY},
      {"0.001e-99999999999999999999", 0.0f},
      {std::string(500, '0') + "1" + zeros + "e-10", INFINITY},  // 1e390: leading zeros do not count
  };
  for (const Case& c : cases) {
    const std::string text = c.text + " next";
    TokenReader in(text);
    float v = 7.0f;
    ASSERT_TRUE(in.real(v)) << c.text.substr(0, 30);
    EXPECT_EQ(v, c.value) << c.text.substr(0, 30);
    EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text.substr(0, 30);
    EXPECT_EQ(in.word(39), "next");
  }
}

}  // namespace
