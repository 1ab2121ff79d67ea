/*
 * Implements the numeric conversions, testing every double for NaN and range before it is cast to
 * an integer. Fixed-point values scale by 2^23, with results clipped to the 24-bit limits.
 */
#include "hostlib/core/conversions.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "hostlib/core/tmx_error.h"

namespace hostlib {

namespace {

// The 24-bit two's-complement limits, 2^23 - 1 and -2^23.
constexpr int32_t kFixedMax = 8388607;
constexpr int32_t kFixedMin = -8388608;

}  // namespace

double LinearToDecibels(double x) {
  if (!(x > 0.0)) return kSilenceDecibels;  // 0, negative and NaN
  // Natural logs over ln 10 give log10: x = 0.5 gives about -6.02 dB.
  const double dB = 20.0 * std::log(x) / std::log(10.0);
  return dB < kSilenceDecibels ? kSilenceDecibels : dB;
}

double LinearToDecibels(const double* x) {
  return x ? LinearToDecibels(*x) : kSilenceDecibels;
}

double DecibelsToLinear(double dB) {
  return std::isnan(dB) ? 0.0 : std::pow(10.0, dB / 20.0);
}

double DecibelsToLinear(const double* dB) {
  return dB ? DecibelsToLinear(*dB) : 0.0;
}

double DoubleFromFixedClipped(int32_t value, int32_t high, int32_t low) {
  // Values past high or low go to the 24-bit limits; DoubleFromFixed32 passes the 32-bit extremes,
  // so it only scales, e.g. 16777216 gives 2.0.
  if (value > high) value = kFixedMax;
  if (value < low) value = kFixedMin;
  return double(value) * NumericConstants::kTwoPowMinus23;
}

double DoubleFromFixed24(int32_t value) {
  return DoubleFromFixedClipped(value, kFixedMax, kFixedMin);
}

double DoubleFromFixed32(int32_t value) {
  return DoubleFromFixedClipped(value, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min());
}

int32_t SaturatingTruncate(double x) {
  if (std::isnan(x)) return 0;
  // Bounds are tested before the cast so it stays defined.
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(x);
}

int32_t FixedFromDoubleClipped(double x, double high, double low) {
  if (std::isnan(x)) return 0;
  if (x >= high) return kFixedMax;
  if (x < low) return kFixedMin;
  // In range, 0.5 gives 4194304.
  return SaturatingTruncate(x * 8388608.0);
}

int32_t FixedFromDoubleClippedRounded(double x, double high, double low) {
  if (std::isnan(x)) return 0;
  if (x >= high) return kFixedMax;
  if (x < low) return kFixedMin;
  return RoundToLong(x * 8388608.0);
}

int32_t Fixed32FromDouble(double x) {
  return FixedFromDoubleClipped(x, 2147483647.0, -2147483648.0);
}

int32_t FixedFromDoubleUnclipped(double x) {
  // Scales by 2^23 - 1 rather than 2^23, so 1.0 gives 8388607.
  return SaturatingTruncate(x * 8388607.0);
}

int32_t RoundToLong(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  // Adding 1.5 * 2^52 leaves the rounded integer in the low bits of the mantissa.
  volatile double shifted = x + NumericConstants::kRoundMagic;
  // Reading through the volatile forces the sum to be rounded to a double before its bits are
  // taken.
  const double settled = shifted;
  uint64_t bits;
  std::memcpy(&bits, &settled, sizeof bits);
  // The low 32 bits hold the two's-complement result: 2.5 rounds to even, giving 1.5 * 2^52 + 2,
  // so 2; -1 leaves all ones, so -1.
  return int32_t(uint32_t(bits));
}

int32_t SampleRateFamily(int32_t rate) {
  if (rate < 0 || rate > 204000) throw std::runtime_error("unrecognized sample rate");
  // Each rate goes to the nearest family: 44100 to 48000, 88200 to 96000, 176400 to 192000.
  if (rate <= 51000) return 48000;
  if (rate <= 102000) return 96000;
  return 192000;
}

int32_t SampleRateMultiple(int32_t rate) {
  // Gives 1, 2 or 4.
  return SampleRateFamily(rate) / 48000;
}

int32_t SampleRateIndex(int32_t rate) {
  switch (SampleRateFamily(rate)) {
    case 48000: return 0;
    case 96000: return 1;
    default: return 2;
  }
}

int32_t StemFormatChannels(int32_t format) {
  static constexpr int32_t kChannels[] = {1, 2, 3, 4, 4, 5, 6, 6, 7, 7, 8};
  // Checked before indexing so no format reads outside the table.
  if (format < 0 || format > 10) ThrowTMXError(kErrUnexpected);
  return kChannels[format];
}

bool StemFormatTest(int32_t format) {
  return format == 6 || format == 8 || format == 10;
}

}  // namespace hostlib
