/*
 * Tests the value-to-text converters of effect/value_text.h by exact output. Each Case names a
 * converter, the float it is given and the whole text it must write. expectAll runs every row
 * through converted, which hands the converter a buffer full of junk and reads back only up to the
 * terminator. The three tests cover ordinary display values, the edge where truncation to an int32
 * stops, and NaN, infinities and huge values, where the expected text is either empty or a bounded
 * number.
 */
#include "effect/value_text.h"

#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

using Converter = void (*)(float, char*) noexcept;

// One row of a table; name is only used in the failure trace, so it should match convert.
struct Case {
  const char* name;
  Converter convert;
  float value;
  const char* expected;
};

// The buffer starts full of junk so a converter that forgets to start from an empty text, or to
// terminate it, shows up as a mismatch.
std::string converted(Converter convert, float value) {
  // The converters take no length, so this size must exceed every text expected here; strnlen caps
  // the read at 64, so an unterminated text compares as a run of 'Z's instead of reading past the
  // array.
  char text[64];
  std::memset(text, 'Z', sizeof text);
  convert(value, text);
  return std::string(text, strnlen(text, sizeof text));
}

void expectAll(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    // A failure then names the row, for example dBStringConvert(0.5).
    SCOPED_TRACE(testing::Message() << c->name << "(" << c->value << ")");
    EXPECT_EQ(converted(c->convert, c->value), c->expected);
  }
}

// Expands to the function's name as a string and the function itself, filling Case's first two
// fields from one mention.
#define CONVERTER(fn) #fn, fn

TEST(StringConverters, WriteTheDisplayUnitsTexts) {
  const Case cases[] = {
      {CONVERTER(percentStringConvert), 0.0f, "0.0%"},
      {CONVERTER(percentStringConvert), 0.199f, "19.9%"},
      {CONVERTER(percentStringConvert), 0.2f, "20%"},  // one decimal below 0.2, none from there on
      {CONVERTER(percentStringConvert), 1.234f, "123%"},

      {CONVERTER(dBStringConvert), 0.5f, "-6.0dB"},
      {CONVERTER(dBStringConvert), 0.95f, "-0.4dB"},
      {CONVERTER(dBStringConvert), 0.999f, "-0.0dB"},  // between -1 and 0 the minus stays
      {CONVERTER(dBStringConvert), 1.0f, "0.0dB"},
      {CONVERTER(dBStringConvert), 2.0f, "6.0dB"},
      {CONVERTER(dBStringConvert), 1e-8f, "-oo dB"},
      {CONVERTER(dBStringConvert), 0.0f, "-oo dB"},
      {CONVERTER(dBStringConvert), -1.0f, "-oo dB"},

      {CONVERTER(dBFSStringConvert), 0.06125f, "-24.1dBFS"},
      {CONVERTER(dBFSStringConvert), 0.5f, "-6.0dBFS"},
      {CONVERTER(dBFSStringConvert), 0.9f, "-0.9dBFS"},
      {CONVERTER(dBFSStringConvert), 1.0f, "0.0dBFS"},
      {CONVERTER(dBFSStringConvert), 1e-8f, "-oo dBFS"},

      {CONVERTER(intStringConvert), 9.99f, "9"},
      {CONVERTER(intStringConvert), -1.5f, "-1"},
      {CONVERTER(intStringConvert), 0.0f, "0"},

      {CONVERTER(multiplierStringConvert), 1.25f, "x1.25"},
      {CONVERTER(multiplierStringConvert), 1.999f, "x1.99"},
      {CONVERTER(multiplierStringConvert), 14.0f, "x14.00"},

      {CONVERTER(samplesStringConvert), 0.5f, "0smps"},
      {CONVERTER(samplesStringConvert), 0.999f, "0smps"},
      {CONVERTER(samplesStringConvert), 1.0f, "1smps"},
      {CONVERTER(samplesStringConvert), 639.0f, "639smps"},

      {CONVERTER(msStringConvert), 0.5f, "0.500ms"},
      {CONVERTER(msStringConvert), 0.9999f, "1.000ms"},
      {CONVERTER(msStringConvert), 9.999f, "10.00ms"},  // range chosen before rounding
      {CONVERTER(msStringConvert), 14.5f, "14.5ms"},
      {CONVERTER(msStringConvert), 300.0f, "300ms"},
      {CONVERTER(msStringConvert), 999.6f, "1000ms"},
      {CONVERTER(msStringConvert), 3000.0f, "3.000s"},
      {CONVERTER(msStringConvert), 12345.6f, "12.346s"},
      {CONVERTER(msStringConvert), 0.0002f, "0.000ms"},
      {CONVERTER(msStringConvert), 0.00009f, "0ms"},
      {CONVERTER(msStringConvert), 0.0001f, "0ms"},  // the float lies below the threshold
      {CONVERTER(msStringConvert), -5.0f, "0ms"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST(StringConverters, TruncationStopsAtTheInt32Range) {
  // Floats near 2^31 are 128 apart, so this is 2^31 - 128 and the next float up is 2^31 itself,
  // which an int32 cannot hold; -2^31 still fits exactly.
  constexpr float kBelowTwoTo31 = 2147483520.0f;  // largest float an int32 holds
  constexpr float kTwoTo31 = 2147483648.0f;
  const Case cases[] = {
      {CONVERTER(intStringConvert), kBelowTwoTo31, "2147483520"},
      {CONVERTER(intStringConvert), -kTwoTo31, "-2147483648"},
      {CONVERTER(intStringConvert), kTwoTo31, ""},
      {CONVERTER(samplesStringConvert), kBelowTwoTo31, "2147483520smps"},
      {CONVERTER(samplesStringConvert), kTwoTo31, ""},
      {CONVERTER(percentStringConvert), 2e7f, "2000000000%"},
      {CONVERTER(percentStringConvert), 3e7f, ""},  // x100 leaves the range
      {CONVERTER(multiplierStringConvert), 2e7f, "x20000000.00"},
      {CONVERTER(multiplierStringConvert), 3e7f, ""},
      {CONVERTER(msStringConvert), 9999999000.0f, "9999999.s"},
      {CONVERTER(msStringConvert), 10000000000.0f, ""},  // no number, so no unit either
  };
  expectAll(std::begin(cases), std::end(cases));
}

// Values a float can hold but a display cannot: blank texts for NaN, the infinities and sizes that
// overflow an int32, bounded numbers for the logarithmic converters.
TEST(StringConverters, NonFiniteAndHugeValuesGiveBlankOrBoundedTexts) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  const Case cases[] = {
      {CONVERTER(percentStringConvert), kNaN, ""},    {CONVERTER(percentStringConvert), kInf, ""},
      {CONVERTER(percentStringConvert), -kInf, ""},   {CONVERTER(percentStringConvert), 1e30f, ""},
      {CONVERTER(percentStringConvert), -1e30f, ""},

      {CONVERTER(dBStringConvert), kNaN, ""},         {CONVERTER(dBStringConvert), kInf, ""},
      {CONVERTER(dBStringConvert), -kInf, ""},        {CONVERTER(dBStringConvert), 1e30f, "600.0dB"},
      {CONVERTER(dBStringConvert), -1e30f, "-oo dB"}, {CONVERTER(dBStringConvert), kMax, "770.6dB"},

      {CONVERTER(dBFSStringConvert), kNaN, ""},       {CONVERTER(dBFSStringConvert), kInf, ""},
      {CONVERTER(dBFSStringConvert), -kInf, ""},      {CONVERTER(dBFSStringConvert), 1e30f, "597.9dBFS"},
      {CONVERTER(dBFSStringConvert), -1e30f, "-oo dBFS"},

      {CONVERTER(intStringConvert), kNaN, ""},        {CONVERTER(intStringConvert), kInf, ""},
      {CONVERTER(intStringConvert), -kInf, ""},       {CONVERTER(intStringConvert), 1e30f, ""},
      {CONVERTER(intStringConvert), -1e30f, ""},

      {CONVERTER(multiplierStringConvert), kNaN, ""}, {CONVERTER(multiplierStringConvert), kInf, ""},
      {CONVERTER(multiplierStringConvert), -kInf, ""}, {CONVERTER(multiplierStringConvert), 1e30f, ""},
      {CONVERTER(multiplierStringConvert), -1e30f, ""},

      {CONVERTER(samplesStringConvert), kNaN, ""},    {CONVERTER(samplesStringConvert), kInf, ""},
      {CONVERTER(samplesStringConvert), -kInf, ""},   {CONVERTER(samplesStringConvert), 1e30f, ""},
      {CONVERTER(samplesStringConvert), -1e30f, "0smps"},

      {CONVERTER(msStringConvert), kNaN, ""},         {CONVERTER(msStringConvert), kInf, ""},
      {CONVERTER(msStringConvert), -kInf, ""},        {CONVERTER(msStringConvert), 1e30f, ""},
      {CONVERTER(msStringConvert), -1e30f, "0ms"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

}  // namespace
