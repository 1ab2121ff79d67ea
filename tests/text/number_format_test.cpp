/*
 * Pins down how roundToDecimals, floatToStringDecimals and float2string round, cut and refuse
 * values. Both helpers pre-fill a 32-byte buffer with a marker and read back at most its size. A
 * call that writes nothing therefore returns the marker, and a text without a terminator cannot be
 * read past the buffer. The cases show an eight-character field and rounding done by nudging then
 * truncating. float2string truncates without rounding, and values whose integer part cannot fit
 * leave the marker or an empty text.
 */
#include "effect/value_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Pre-filled so that "writes nothing" and a missing terminator are both visible.
constexpr char kUntouched[] = "untouched";

std::string fixedDecimals(float value, int32_t decimals) {
  char text[32];
  std::memcpy(text, kUntouched, sizeof kUntouched);
  floatToStringDecimals(value, decimals, text);
  return std::string(text, strnlen(text, sizeof text));
}

std::string sdkStyle(float value, int32_t maxLen) {
  char text[32];
  std::memcpy(text, kUntouched, sizeof kUntouched);
  float2string(value, text, maxLen);
  return std::string(text, strnlen(text, sizeof text));
}

// Once the next digits reach the threshold, roundToDecimals adds one unit in the last kept place,
// so a later cut rounds half away from zero. For example, 1.235 with 2 decimals becomes 1.245,
// which cuts to 1.24, while 1.4 with 0 decimals stays and cuts to 1. Negative decimals work on
// tens, so 1049 with -1 becomes 1059.
TEST(RoundToDecimals, NudgesFromTheThresholdOnwardSoTruncationRoundsHalfAwayFromZero) {
  struct Case {
    double value;
    int32_t decimals;
    double expected;
  };
  const Case cases[] = {
      {1.5, 0, 2.5},           {1.4, 0, 1.4},         {1.235, 2, 1.245},      {1049.0, -1, 1059.0},
      {1044.0, -1, 1044.0},    {0.49999, 0, 1.49999}, {0.499989, 0, 0.499989}, {-1.5, 0, -2.5},
      {-1.4, 0, -1.4},         {-0.49999, 0, -1.49999}, {0.0, 3, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " with " << c.decimals << " decimals");
    EXPECT_DOUBLE_EQ(roundToDecimals(c.value, c.decimals), c.expected);
  }
}

// Decimal counts at either end of int32_t change nothing, not even 1.5.
TEST(RoundToDecimals, NonFiniteValuesAndExtremeDecimalCountsComeBackUnchanged) {
  EXPECT_TRUE(std::isnan(roundToDecimals(std::nan(""), 2)));
  EXPECT_EQ(roundToDecimals(HUGE_VAL, 2), HUGE_VAL);
  EXPECT_EQ(roundToDecimals(-HUGE_VAL, 0), -HUGE_VAL);
  for (const int32_t decimals : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(decimals);
    EXPECT_EQ(roundToDecimals(1.5, decimals), 1.5);
    EXPECT_EQ(roundToDecimals(0.0, decimals), 0.0);
  }
}

TEST(FloatToStringDecimals, WritesTheRoundedValueCutToItsDecimals) {
  struct Case {
    float value;
    int32_t decimals;
    const char* expected;
  };
  // Every text is at most eight characters, so 1.5 with 10 decimals stops at six and 9999999 keeps
  // only its point.
  const Case cases[] = {
      {0.0f, 2, "0.00"},
      {1.5f, 0, "2"},
      {1.23456f, 3, "1.235"},
      {-1.23456f, 1, "-1.2"},
      {12.995f, 2, "12.99"},  // the float lies just below 12.995
      {9.9999f, 2, "10.00"},  // rounding carries into a new integer numeral
      {42.0f, 4, "42.0000"},
      {1.5f, 10, "1.500000"},  // more decimals than the field holds
      {1049.0f, -1, "1059"},
      {9999999.0f, 1, "9999999."},    // full field keeps the point
      {-123456.7f, 1, "-123456."},    // the minus takes the last decimal's place
      {-0.001f, 2, "-0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " with " << c.decimals << " decimals");
    EXPECT_EQ(fixedDecimals(c.value, c.decimals), c.expected);
  }
}

TEST(FloatToStringDecimals, LeavesTheTextUntouchedWhenTheIntegerPartDoesNotFit) {
  struct Case {
    float value;
    int32_t decimals;
  };
  // A value fits only if its sign and integer numerals leave room for the point within eight
  // characters; -1234567 and -1000000 need all eight without it.
  const Case cases[] = {
      {123456789.0f, 0}, {10000000.0f, 2}, {-1234567.0f, 1}, {-1000000.0f, 0},
      {-999999.5f, 0},  // fits, but rounding pushes it to seven numerals
      {1e30f, 2},        {-1e30f, 2},      {kNaN, 2},        {kInf, 1},        {-kInf, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " with " << c.decimals << " decimals");
    EXPECT_EQ(fixedDecimals(c.value, c.decimals), kUntouched);
  }
}

TEST(Float2String, FillsEightCharactersWithTruncatedNumerals) {
  struct Case {
    float value;
    const char* expected;
  };
  const Case cases[] = {
      {3.0f, "3.000000"},        {10.0f, "10.00000"},      {-3.0f, "-3.00000"},   {0.0f, "0.000000"},
      {12.5f, "12.50000"},       {0.7f, "0.699999"},  // truncated, not rounded
      {9999999.0f, "9999999."},  {-999999.0f, "-999999."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(sdkStyle(c.value, 12), c.expected);
  }
}

// maxLen counts the terminator: 8 leaves seven characters, 1 leaves only the terminator, and zero
// or a negative value writes nothing at all.
TEST(Float2String, KeepsAtMostMaxLenMinusOneCharacters) {
  struct Case {
    int32_t maxLen;
    const char* expected;
  };
  const Case cases[] = {{12, "-3.00000"}, {9, "-3.00000"}, {8, "-3.0000"}, {4, "-3."}, {1, ""}, {0, kUntouched}, {-5, kUntouched}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxLen);
    EXPECT_EQ(sdkStyle(-3.0f, c.maxLen), c.expected);
  }
}

TEST(Float2String, GivesAnEmptyTextForValuesTheFieldCannotHold) {
  for (const float value : {10000000.0f, -1000000.0f, 1e30f, -1e30f, kNaN, kInf, -kInf}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(sdkStyle(value, 12), "");
  }
}

}  // namespace
