/*
 * Checks that LevelMeter keeps its sums across separate add calls, fed spans of double or float
 * samples. It also checks that describeLevels and formatDbfs print peak and RMS in dBFS with two
 * decimals, a sign on overs and a count of non-finite samples.
 */
#include "tools/levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using vsthostcli::describeLevels;
using vsthostcli::formatDbfs;
using vsthostcli::LevelMeter;

TEST(LevelMeter, DescribesPeakAndRmsInDbfs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<double> samples;
    std::string expected;
  };
  // Negative peak: 0.5 gives 20·log10(0.5) = -6.02, and RMS is sqrt(0.375/4) ≈ 0.306, which is
  // -10.28. Non-finite case: only ±0.5 enter, so RMS is 0.5, not sqrt(0.5/4).
  const Case cases[] = {
      {"nothing", {}, "peak -inf dBFS, RMS -inf dBFS"},
      {"silence", {0.0, 0.0, -0.0}, "peak -inf dBFS, RMS -inf dBFS"},
      {"full-scale square", {1.0, -1.0, 1.0, -1.0}, "peak 0.00 dBFS, RMS 0.00 dBFS"},
      {"negative peak counts", {0.25, -0.5, 0.25, 0.0}, "peak -6.02 dBFS, RMS -10.28 dBFS"},
      {"overs are positive", {2.0, -2.0}, "peak +6.02 dBFS, RMS +6.02 dBFS"},
      {"a hair below full scale is not -0.00", {0.99999}, "peak 0.00 dBFS, RMS 0.00 dBFS"},
      {"non-finite samples are counted apart",
       {0.5, nan, -0.5, inf},
       "peak -6.02 dBFS, RMS -6.02 dBFS, 2 samples not a finite number"},
  };
  for (const Case& c : cases) {
    LevelMeter meter;
    // Split in two blocks: the meter must carry its sums across.
    const std::size_t half = c.samples.size() / 2;
    meter.add(std::span<const double>(c.samples.data(), half));
    meter.add(std::span<const double>(c.samples.data() + half, c.samples.size() - half));
    EXPECT_EQ(describeLevels(meter), c.expected) << c.what;
  }
}

TEST(LevelMeter, FullScaleSineReadsMinusThreeDbRms) {
  std::vector<float> sine(4800);
  // With a 48-sample period, 4800 samples hold 100 whole cycles. Sample 12 is sin(π/2) = 1, and
  // the mean square is 0.5, so RMS is 20·log10(√0.5) = -3.01.
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * double(i) / 48.0));
  LevelMeter meter;
  meter.add(std::span<const float>(sine));
  EXPECT_EQ(formatDbfs(meter.peak()), "0.00");
  EXPECT_EQ(formatDbfs(meter.rms()), "-3.01");
}

}  // namespace
