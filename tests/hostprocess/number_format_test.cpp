// The number-formatting toolbox: texts appended through the host's number-to-text routine, and
// host numbers read as doubles.
#include "hostlib/process/number_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/kova/zellext_trace.h"

namespace {

using namespace hostlib;

// Used to check that infinity saturates instead of overflowing the integer part.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberFormat, TextsOfEveryFormatter) {
  using Formatter = std::function<void(PStr)>;
  struct Case {
    const char* what;
    const char* before;  // text already in the buffer: the formatters append
    Formatter format;
    const char* expected;
  };
  // Each helper binds its arguments and returns a formatter that appends to the given text.
  const auto decimals = [](double x, int32_t n) { return [=](PStr t) { FormatDecimals(x, t, n); }; };
  const auto noLeadingZero = [](double x, int32_t n, bool keepZero) {
    return [=](PStr t) { FormatDecimalsNoLeadingZero(x, t, n, keepZero); };
  };
  const auto padded = [](int32_t number, int32_t width) {
    return [=](PStr t) { PStrAppendPaddedNumber(number, t, width); };
  };
  const auto twoDecimals = [](double x) { return [=](PStr t) { FormatTwoDecimals(x, t); }; };
  // The rounding cases are sensitive to the bias: 2.45 rounds to 3 but 2.4 to 2, and places are
  // held to 0 through 9.
  const Case cases[] = {
      {"carry through the integer part", "", decimals(9.9999, 2), "10.00"},
      {"carry when the fraction reaches a whole", "", decimals(9.996, 2), "10.00"},
      {"last place half up after the bias", "", decimals(3.14159, 3), "3.142"},
      {"negative", "", decimals(-12.25, 1), "-12.3"},
      {"negative that rounds to zero has no sign", "", decimals(-0.004, 2), "0.00"},
      {"smallest negative that keeps its sign", "", decimals(-0.006, 2), "-0.01"},
      {"no places, bias rounds 2.45 up", "", decimals(2.45, 0), "3"},
      {"no places, 2.4 stays", "", decimals(2.4, 0), "2"},
      {"fraction keeps its leading zeros", "", decimals(1.05, 3), "1.050"},
      {"places above nine count as nine", "", decimals(0.5, 12), "0.500000000"},
      {"negative places count as none", "", decimals(7.2, -3), "7"},
      {"appends to the text", "G=", decimals(1.5, 1), "G=1.5"},
      {"infinity saturates", "", decimals(-kInf, 1), "-2147483647.0"},
      {"leading zero left out", "", noLeadingZero(0.5, 1, false), ".5"},
      {"leading zero kept", "", noLeadingZero(0.5, 1, true), "0.5"},
      {"negative without leading zero", "", noLeadingZero(-0.5, 1, false), "-.5"},
      {"negative keeping the zero", "", noLeadingZero(-0.5, 1, true), "-0.5"},
      {"other integer parts always shown", "", noLeadingZero(1.5, 1, false), "1.5"},
      {"zero without leading zero and places is empty", "x", noLeadingZero(0.3, 0, false), "x"},
      {"zero kept without places", "", noLeadingZero(0.3, 0, true), "0"},
      {"rounded-away negative without leading zero", "", noLeadingZero(-0.004, 2, false), ".00"},
      {"padded", "", padded(7, 3), "007"},
      {"no width", "", padded(7, 0), "7"},
      {"wider than the width", "", padded(1234, 2), "1234"},
      {"negative padded after its sign", "", padded(-5, 3), "-05"},
      {"zero padded", "#", padded(0, 4), "#0000"},
      {"two decimals", "", twoDecimals(12.0), "12.00"},
      {"two decimals half up", "", twoDecimals(-3.456), "-3.46"},
      {"two decimals carry", "", twoDecimals(9.996), "10.00"},
      {"two decimals keep the sign of a tiny negative", "", twoDecimals(-0.001), "-0.00"},
      {"two decimals append", "dB ", twoDecimals(0.07), "dB 0.07"},
  };
  // A fresh text per case, and a cleared trace so the host check sees only this case's calls.
  for (const Case& c : cases) {
    Str255 text;
    PStrAssign(text.get(), c.before);
    ZxTestClearTrace();
    c.format(text.get());
    EXPECT_EQ(text.view(), c.expected) << c.what;
    // Only a case that changed the text must show the host routine, entry 389, in the trace.
    if (c.expected != std::string(c.before)) {
      const std::vector<uint16_t> trace = ZxTestTrace();
      EXPECT_NE(std::find(trace.begin(), trace.end(), 389), trace.end()) << c.what << ": not through the host";
    }
  }
}

// The 0xAB fill marks bytes outside the 4-byte text the calls are given.
TEST(NumberFormat, TextsStayInsideTheirBuffer) {
  uint8_t text[8];
  std::fill(std::begin(text), std::end(text), 0xAB);
  PStrAssign(text, "abc", 4);
  // The formatted number does not fit after "abc" in 4 bytes, so nothing is appended and byte 4
  // stays 0xAB.
  FormatDecimals(-123.456, text, 3, 4);
  EXPECT_EQ(PStrView(text), "abc");
  EXPECT_EQ(text[4], 0xAB);
}

// Half-up means toward positive infinity: -1.5 rounds to -1, while -1.75 rounds to -2.
TEST(NumberFormat, HostNumbersAsDoublesAndRoundedHalfUp) {
  struct Case {
    int32_t value;  // 16.16 fixed point
    double asDouble;
    int32_t rounded;
  };
  const Case cases[] = {
      {0x18000, 1.5, 2},
      {0x14000, 1.25, 1},
      {-0x18000, -1.5, -1},
      {-0x1C000, -1.75, -2},
      {0, 0.0, 0},
      {0x7FFFFFFF, 32767.9999847412109375, 32768},
      {INT32_MIN, -32768.0, -32768},
  };
  for (const Case& c : cases) {
    ZxTestClearTrace();
    EXPECT_EQ(HostValueToDouble(c.value), c.asDouble) << c.value;
    // Each conversion makes exactly one host call.
    EXPECT_EQ(ZxTestTrace(), std::vector<uint16_t>{1244});
    EXPECT_EQ(HostValueToRoundedInt(c.value), c.rounded) << c.value;
  }
}

}  // namespace
