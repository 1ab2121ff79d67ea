// The laws between the host's 32-bit control value and a control's own value, their texts, and
// the degenerate ranges a control may be given.
#include "hostlib/process/control_value_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "hostlib/core/tmx_error.h"

namespace {

using namespace hostlib;

// Infinities and NaN probe the clamping: the cases below expect NaN to land on kControlMin in the
// linear, log and piecewise laws alike.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One expectation of the linear law: x within min..max should map to the host control value
// control.
struct LinearCase {
  double x, min, max;
  std::int32_t control;
};

// Halfway lands on 0 and a quarter of the way on -1073741824, so each quarter of a range spans
// 2^30 control steps; inputs past either end clamp. A reversed range 1..0 still sends its min
// (1.0) to kControlMin, and the empty range 5..5 sends its only value there.
TEST(ControlValueMapping, LinearLawHitsBothEndsAndTheMiddleExactly) {
  const LinearCase cases[] = {
      {0.0, 0.0, 1.0, kControlMin},   {1.0, 0.0, 1.0, kControlMax},      {0.5, 0.0, 1.0, 0},
      {-3.0, 0.0, 1.0, kControlMin},  {7.0, 0.0, 1.0, kControlMax},      {kInf, 0.0, 1.0, kControlMax},
      {-kInf, 0.0, 1.0, kControlMin}, {-24.0, -24.0, 24.0, kControlMin}, {24.0, -24.0, 24.0, kControlMax},
      {0.0, -24.0, 24.0, 0},          {1.0, 1.0, 0.0, kControlMin},      {0.0, 1.0, 0.0, kControlMax},
      {0.25, 0.0, 1.0, -1073741824},  {5.0, 5.0, 5.0, kControlMin},      {kNaN, 0.0, 1.0, kControlMin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " in " << c.min << ".." << c.max);
    EXPECT_EQ(ValueToControl(c.x, c.min, c.max), c.control);
  }
}

TEST(ControlValueMapping, LinearInverseGivesTheEndsExactly) {
  EXPECT_EQ(ControlToValue(kControlMin, -24.0, 24.0), -24.0);
  EXPECT_EQ(ControlToValue(kControlMax, -24.0, 24.0), 24.0);
  EXPECT_EQ(ControlToValue(kControlMin, 20.0, 20000.0), 20.0);
  EXPECT_EQ(ControlToValue(kControlMax, 20.0, 20000.0), 20000.0);
  // With min equal to max every control value gives that one value back.
  EXPECT_EQ(ControlToValue(12345, 3.0, 3.0), 3.0);
  // Values between two control steps come back only to within a step, hence the tolerance rather
  // than equality.
  for (double x : {0.1, 0.37, 0.5, 0.9}) EXPECT_NEAR(ControlToValue(ValueToControl(x, 0.0, 1.0), 0.0, 1.0), x, 1e-9);
}

struct IndexCase {
  std::int32_t index, min, max, control;
};

// For 0..2 the middle index 1 sits on 0, and indices past either end clamp. The full int32 range,
// whose width does not fit in 32 bits, must still reach both ends.
TEST(ControlValueMapping, IndexLaw) {
  const IndexCase toControl[] = {
      {0, 0, 2, kControlMin},
      {1, 0, 2, 0},
      {2, 0, 2, kControlMax},
      {5, 0, 2, kControlMax},
      {-4, 0, 2, kControlMin},
      {0, 0, 1, kControlMin},
      {1, 0, 1, kControlMax},
      {3, 3, 3, kControlMin},
      {9, 3, 3, kControlMin},
      {INT32_MAX, INT32_MIN, INT32_MAX, kControlMax},
      {INT32_MIN, INT32_MIN, INT32_MAX, kControlMin},
  };
  for (const auto& c : toControl) {
    SCOPED_TRACE(testing::Message() << c.index << " in " << c.min << ".." << c.max);
    EXPECT_EQ(IndexToControl(c.index, c.min, c.max), c.control);
  }
  // For 0..1 the control value -1 reads back as index 0 and 0 as index 1, so the split between the
  // two indices lies at 0. A one-index range 3..3 reads every control value as 3.
  const IndexCase toIndex[] = {
      {0, 0, 2, kControlMin}, {1, 0, 2, 0},           {2, 0, 2, kControlMax},   {0, 0, 1, -1},           {1, 0, 1, 0},
      {3, 3, 3, kControlMax}, {3, 3, 3, kControlMin}, {-5, -5, 5, kControlMin}, {5, -5, 5, kControlMax},
  };
  for (const auto& c : toIndex) {
    SCOPED_TRACE(testing::Message() << c.control << " in " << c.min << ".." << c.max);
    EXPECT_EQ(ControlToIndex(c.control, c.min, c.max), c.index);
  }
}

// The first argument is the value, then min and max; 1.0 lies below min 20 and clamps to
// kControlMin.
TEST(ControlValueMapping, LogLaw) {
  EXPECT_EQ(LogValueToControl(20.0, 20.0, 20000.0), kControlMin);
  EXPECT_EQ(LogValueToControl(20000.0, 20.0, 20000.0), kControlMax);
  // The geometric middle lands on the middle of the control range.
  EXPECT_EQ(LogValueToControl(std::sqrt(20.0 * 20000.0), 20.0, 20000.0), 0);
  EXPECT_EQ(LogValueToControl(1.0, 20.0, 20000.0), kControlMin);
  EXPECT_EQ(LogValueToControl(kInf, 20.0, 20000.0), kControlMax);
  EXPECT_EQ(LogValueToControl(kNaN, 20.0, 20000.0), kControlMin);
  // exp(ln x) may miss x by a rounding step; the clamp keeps it inside the range.
  EXPECT_NEAR(LogControlToValue(kControlMin, 20.0, 20000.0), 20.0, 1e-12);
  EXPECT_NEAR(LogControlToValue(kControlMax, 20.0, 20000.0), 20000.0, 1e-9);
  EXPECT_LE(LogControlToValue(kControlMax, 20.0, 20000.0), 20000.0);
  // The middle control value 0 comes back as sqrt(400000), about 632.46, the geometric middle of
  // 20..20000.
  EXPECT_NEAR(LogControlToValue(0, 20.0, 20000.0), std::sqrt(20.0 * 20000.0), 1e-6);
  // A range reaching zero or below has no logarithm; it must still answer, not crash.
  EXPECT_EQ(LogValueToControl(0.5, 0.0, 1.0), kControlMin);
  // With min 0 the middle control value answers 1.0, the top of the range.
  EXPECT_EQ(LogControlToValue(0, 0.0, 1.0), 1.0);
}

TEST(ControlValueMapping, PiecewiseLaw) {
  // 0..10 takes the lower half of the range, 10..100 the upper half.
  const double points[] = {0.0, 10.0, 100.0};
  // Each weight is the share of the control range its segment takes, one weight per pair of
  // neighbouring points, so the final argument 2 counts segments.
  const double weights[] = {0.5, 0.5};
  struct Case {
    double x;
    std::int32_t control;
  } const cases[] = {
      {0.0, kControlMin}, {10.0, 0},           {5.0, -1073741824},   {100.0, kControlMax},
      {55.0, 1073741824}, {-1.0, kControlMin}, {500.0, kControlMax}, {kNaN, kControlMin},
  };
  // 5.0, halfway up the first segment, lands on -1073741824, and 55.0, halfway up the second,
  // lands on 1073741824.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(PiecewiseValueToControl(c.x, points, weights, 2), c.control);
  }
  EXPECT_EQ(PiecewiseControlToValue(kControlMin, points, weights, 2), 0.0);
  EXPECT_EQ(PiecewiseControlToValue(0, points, weights, 2), 10.0);
  // kControlMax stops one step short of 100. The upper segment spans 90 over 2^31 control steps,
  // so the last step is 90/2^31 below the end.
  EXPECT_EQ(PiecewiseControlToValue(kControlMax, points, weights, 2), 100.0 - 90.0 / 2147483648.0);
  EXPECT_NEAR(PiecewiseControlToValue(-1073741824, points, weights, 2), 5.0, 1e-12);
  // A segment of zero length or zero weight is stepped over, not divided by.
  const double flat[] = {0.0, 0.0, 1.0};
  // With the first segment 0..0 given weight 0, the whole range belongs to 0..1: the value 0 maps
  // to kControlMin and the middle control value to 0.5.
  const double lopsided[] = {0.0, 1.0};
  EXPECT_EQ(PiecewiseValueToControl(0.0, flat, lopsided, 2), kControlMin);
  EXPECT_EQ(PiecewiseControlToValue(0, flat, lopsided, 2), 0.5);
}

// A save writes a control's stored value as its double (a discrete control's as its index) and a
// restore maps it back: every law must give back the very value it started from, or each save and
// restore moves the control.
TEST(ControlValueMapping, EveryLawIsAnExactRoundTrip) {
  static const double mixPoints[] = {0.0, 50.0, 100.0};
  static const double mixWeights[] = {0.25, 0.75};
  static const double threePoints[] = {-10.0, 0.0, 1.0, 1000.0};
  static const double threeWeights[] = {0.2, 0.3, 0.5};
  static const double thirdsPoints[] = {0.0, 1.0, 2.0, 3.0};
  static const double thirds[] = {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
  struct Law {
    const char* name;
    std::function<double(std::int32_t)> toDouble;
    std::function<std::int32_t(double)> toControl;
  };
  const auto linear = [](const char* name, double min, double max) {
    return Law{name, [=](std::int32_t v) { return ControlToValue(v, min, max); },
               [=](double x) { return ValueToControl(x, min, max); }};
  };
  const auto log = [](const char* name, double min, double max) {
    return Law{name, [=](std::int32_t v) { return LogControlToValue(v, min, max); },
               [=](double x) { return LogValueToControl(x, min, max); }};
  };
  const auto piecewise = [](const char* name, const double* points, const double* weights, int n) {
    return Law{name, [=](std::int32_t v) { return PiecewiseControlToValue(v, points, weights, n); },
               [=](double x) { return PiecewiseValueToControl(x, points, weights, n); }};
  };
  // Here the round trip starts from an index. The stored value is an integer, so casting the
  // double back to int32 loses nothing.
  const auto index = [](const char* name, std::int32_t min, std::int32_t max) {
    // The saved index goes to its stored value and back.
    return Law{name, [=](std::int32_t i) { return static_cast<double>(IndexToControl(i, min, max)); },
               [=](double v) { return ControlToIndex(static_cast<std::int32_t>(v), min, max); }};
  };
  struct Case {
    Law law;
    std::int32_t first, last;  // the values to try: indices for the index law
  } const cases[] = {
      {linear("linear -24..24", -24.0, 24.0), kControlMin, kControlMax},
      {linear("linear 0..1", 0.0, 1.0), kControlMin, kControlMax},
      {linear("linear 24..-24", 24.0, -24.0), kControlMin, kControlMax},
      {linear("linear -1e6..1e6", -1e6, 1e6), kControlMin, kControlMax},
      {log("log 20..20000", 20.0, 20000.0), kControlMin, kControlMax},
      {log("log 0.001..1000", 0.001, 1000.0), kControlMin, kControlMax},
      {piecewise("piecewise mix", mixPoints, mixWeights, 2), kControlMin, kControlMax},
      {piecewise("piecewise three", threePoints, threeWeights, 3), kControlMin, kControlMax},
      {piecewise("piecewise thirds", thirdsPoints, thirds, 3), kControlMin, kControlMax},
      {index("index 0..1", 0, 1), 0, 1},
      {index("index 0..3", 0, 3), 0, 3},
      {index("index -5..5", -5, 5), -5, 5},
      {index("index -1e6..1e6", -1000000, 1000000), -1000000, 1000000},
      {index("index full", kControlMin, kControlMax), kControlMin, kControlMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.law.name);
    // Both ends and their neighbours are always tried; the neighbour terms stay at the ends when
    // first equals last.
    std::vector<std::int32_t> values = {c.first, c.first + (c.first < c.last ? 1 : 0),
                                        c.last - (c.first < c.last ? 1 : 0), c.last};
    // Fixed probes are added only where they fall inside the range, so the index laws of small
    // ranges skip them.
    for (std::int32_t v : {-123456789, -1, 0, 1, 123456789}) {
      if (v >= c.first && v <= c.last) values.push_back(v);
    }
    // About 100003 evenly spaced values are added besides. For the full range the stride is (2^32
    // - 1) / 100003 = 42947, while for index 0..1 it bottoms out at 1 and every index is tried.
    // The difference and the loop counter are 64-bit because the full range's width, and a counter
    // stepping past kControlMax, would overflow int32.
    const std::int64_t stride = std::max<std::int64_t>(1, (std::int64_t{c.last} - c.first) / 100003);
    for (std::int64_t v = c.first; v <= c.last; v += stride) values.push_back(static_cast<std::int32_t>(v));
    int mismatches = 0;
    for (const std::int32_t v : values) {
      std::int32_t back = v;
      // Five saves and restores in a row.
      for (int cycle = 0; cycle < 5; ++cycle) back = c.law.toControl(c.law.toDouble(back));
      // Only the first three mismatches are reported one by one; the count still covers every
      // value, for the summary below.
      if (back != v && ++mismatches <= 3) ADD_FAILURE() << v << " came back as " << back;
    }
    EXPECT_EQ(mismatches, 0) << "of " << values.size();
  }
}

// Each segment of bounds rounds to its own step: 3.3 to the nearest 0.5 gives 3.5, and 42.0 to the
// nearest 5 gives 40. Above the last bound the third step, 50, applies: 130/50 = 2.6 rounds to 3,
// giving 150.
TEST(ControlValueMapping, QuantizeToStep) {
  const double bounds[] = {0.0, 10.0, 100.0};
  const double steps[] = {0.5, 5.0, 50.0};
  EXPECT_EQ(QuantizeToStep(3.3, bounds, steps, 2), 3.5);
  EXPECT_EQ(QuantizeToStep(42.0, bounds, steps, 2), 40.0);
  EXPECT_EQ(QuantizeToStep(130.0, bounds, steps, 2), 150.0);
  const double zero[] = {0.0, 0.0, 0.0};
  // A zero step leaves the value as it is.
  EXPECT_EQ(QuantizeToStep(3.3, bounds, zero, 2), 3.3);
}

// The bare unit at factor 1 and the prefix k at factor 1000.
const UnitPrefix kHzPrefixes[] = {{"", 1.0}, {"k", 1000.0}};

struct FormatCase {
  double x;
  int decimals;
  const char* unit;
  int width;
  bool prefixes;
  const char* text;
};

// The text sheds parts as the width shrinks. 1500 Hz reads "1.5 kHz" at 10 and loses the space at
// 6; at 3 it keeps only the prefix, with 1.5 rounded to "2k". A value rounding to zero, such as
// -0.004 at two decimals, shows no minus sign. A value that cannot fit at all, 123456 in 3
// characters, shows "* ".
TEST(ControlValueMapping, FormatsValuesToFitTheWidth) {
  const FormatCase cases[] = {
      {1000.0, 1, "Hz", 10, true, "1000.0 Hz"}, {1500.0, 1, "Hz", 10, true, "1.5 kHz"},
      {1500.0, 1, "Hz", 6, true, "1.5kHz"},     {1500.0, 1, "Hz", 3, true, "2k"},
      {0.0, 2, "dB", 10, false, "0.00 dB"},     {-0.004, 2, "dB", 10, false, "0.00 dB"},
      {-3.25, 2, "dB", 10, false, "-3.25 dB"},  {-3.25, 2, "dB", 5, false, "-3.25"},
      {123456.0, 0, "", 3, false, "* "},        {-0.4, 1, "", 1, false, "0"},
      {20.0, 1, "Hz", 10, true, "20.0 Hz"},     {0.5, 3, "", 10, true, "0.500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " width " << c.width);
    // The final argument is true exactly when the case has a unit.
    EXPECT_EQ(FormatControlValue(c.x, c.decimals, c.unit, c.width,
                                 c.prefixes ? UnitPrefixTable(kHzPrefixes) : UnitPrefixTable(), c.unit[0] != '\0'),
              c.text);
  }
}

// Leading blanks, a plus sign, a missing unit and no space before the prefix are all accepted.
TEST(ControlValueMapping, ParsesTypedTexts) {
  struct Case {
    const char* text;
    double value;
  } const accepted[] = {
      {"3 kHz", 3000.0}, {"3kHz", 3000.0}, {"3 Hz", 3.0}, {"  2.5k", 2500.0}, {"-1", -1.0}, {"+4 Hz", 4.0}, {"7", 7.0},
  };
  for (const auto& c : accepted) EXPECT_EQ(ParseControlText(c.text, "Hz", kHzPrefixes, ""), c.value) << c.text;
  // The texts rejected here are an unknown prefix, a blank between prefix and unit, empty text,
  // NaN and infinity spelled out, an overflowing exponent and a doubled sign. Each must throw
  // CTMXError with code -7401, and any that returns counts as a failure.
  for (const char* text : {"3 MHz", "abc", "", "3 k Hz", "nan", "inf", "1e999", "+-3"}) {
    try {
      ParseControlText(text, "Hz", kHzPrefixes, "");
      ADD_FAILURE() << text << " was accepted";
    } catch (const CTMXError& e) {
      EXPECT_EQ(e.Code(), -7401) << text;
    }
  }
  // Without a prefix table only the unit may follow the number.
  EXPECT_EQ(ParseControlText("6 dB", "dB", {}, ""), 6.0);
  EXPECT_THROW(ParseControlText("6 k", "dB", {}, ""), CTMXError);
  // A null text throws as well.
  EXPECT_THROW(ParseControlText(nullptr, "dB", {}, ""), CTMXError);
}

}  // namespace
