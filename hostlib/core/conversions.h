// Gain, decibel and fixed-point conversions for the host's 24-bit DSP format (two's complement,
// 23 fraction bits, full scale 2^23), sample-rate families and stem formats. Every input has a
// defined answer: NaN, negative and huge values never reach an undefined cast.
#pragma once

#include <cstdint>

namespace hostlib {

constexpr double kSilenceDecibels = -144.0;

// -144 for 0, negative, NaN and anything quieter than -144 dB.
double LinearToDecibels(double x);
double LinearToDecibels(const double* x);
// NaN gives 0 (silence).
double DecibelsToLinear(double dB);
double DecibelsToLinear(const double* dB);

double DoubleFromFixedClipped(int32_t value, int32_t high, int32_t low);
double DoubleFromFixed24(int32_t value);
double DoubleFromFixed32(int32_t value);
// x >= high gives 8388607, x < low -8388608, NaN 0; in range x * 2^23 truncated.
int32_t FixedFromDoubleClipped(double x, double high, double low);
int32_t FixedFromDoubleClippedRounded(double x, double high, double low);
// Saturates to the 32-bit range.
int32_t Fixed32FromDouble(double x);
int32_t FixedFromDoubleUnclipped(double x);
// Truncation toward zero saturated to the 32-bit range; NaN gives 0.
int32_t SaturatingTruncate(double x);
// Nearest integer, ties to even; saturates beyond the 32-bit range, NaN gives 0.
int32_t RoundToLong(double x);

// 48000, 96000 or 192000; throws std::runtime_error("unrecognized sample rate") outside 0..204000.
int32_t SampleRateFamily(int32_t rate);
int32_t SampleRateMultiple(int32_t rate);
int32_t SampleRateIndex(int32_t rate);

// Channels of a host stem format 0..10; anything else throws CTMXError -7401.
int32_t StemFormatChannels(int32_t format);
bool StemFormatTest(int32_t format);

// The library's shared numeric constants.
struct NumericConstants {
  static constexpr double kTwoPowMinus23 = 1.0 / 8388608.0;
  static constexpr double kOneMinusTwoPowMinus23 = 8388607.0 / 8388608.0;
  static constexpr double kPi = 3.14159265358979323846;
  static constexpr double kTwoPi = 2.0 * kPi;
  static constexpr double kHalfPi = kPi / 2.0;
  static constexpr double kQuarterPi = kPi / 4.0;
  static constexpr double kSqrt2 = 1.41421356237309504880;
  static constexpr double kInvSqrt2 = 1.0 / kSqrt2;
  static constexpr double kTwoPowMinus32 = 1.0 / 4294967296.0;
  static constexpr double kTwoPowMinus31 = 1.0 / 2147483648.0;
  static constexpr double kMicro = 1e-6;
  static constexpr double kNano = 1e-9;
  static constexpr double kPico = 1e-12;
  static constexpr double kMega = 1e6;
  static constexpr double kGiga = 1e9;
  static constexpr double kRoundMagic = 6755399441055744.0;  // 1.5 * 2^52
  static constexpr double kTwoPow52 = 4503599627370496.0;
};

}  // namespace hostlib
