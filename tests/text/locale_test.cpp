/*
 * Checks that the value-to-text functions keep a point as the decimal mark and group no thousands,
 * even when the C locale uses a comma. The fixture switches the locale before each test and
 * restores it after, and skips the test when the German locale is absent.
 */
#include "effect/value_text.h"

#include <clocale>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Switches the C locale to one whose decimal separator is a comma for the test's duration.
class CommaLocale : public testing::Test {
 protected:
  void SetUp() override {
    // The text setlocale returns can be overwritten by the next call, so it is copied into a
    // string before the switch.
    previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  }
  void TearDown() override { std::setlocale(LC_ALL, previous.c_str()); }

 private:
  std::string previous;
};

TEST_F(CommaLocale, TextsKeepThePointAndNoGrouping) {
  char text[64];
  floatToStringDecimals(1.23456f, 3, text);
  EXPECT_STREQ(text, "1.235");
  float2string(3.0f, text, 12);
  EXPECT_STREQ(text, "3.000000");

  struct Case {
    void (*convert)(float, char*) noexcept;
    float value;
    const char* expected;
  };
  // The last two cases show msStringConvert switching units: 14.5 stays in ms, while 12345.6 ms
  // becomes 12.346s.
  const Case cases[] = {
      {percentStringConvert, 0.199f, "19.9%"},  {dBStringConvert, 0.5f, "-6.0dB"},
      {dBFSStringConvert, 0.5f, "-6.0dBFS"},    {intStringConvert, 12345.0f, "12345"},
      {multiplierStringConvert, 1.25f, "x1.25"}, {samplesStringConvert, 12345.0f, "12345smps"},
      {msStringConvert, 14.5f, "14.5ms"},        {msStringConvert, 12345.6f, "12.346s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    c.convert(c.value, text);
    EXPECT_STREQ(text, c.expected);
  }
}

}  // namespace
