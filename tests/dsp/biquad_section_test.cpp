/*
 * Checks BiquadSection's designs against coefficient formulas written out in this file, and its
 * processing against plain signal expectations. reference() turns each Settings into the six
 * coefficients the section should hold, make() builds the section from the same Settings, and
 * expectCoefficients compares the two with a tight tolerance. magnitudeAt evaluates the frequency
 * response from the section's own coefficients, so the shape tests do not rest on reference(). The
 * remaining tests drive process() sample by sample to check frequency clamping on design and on
 * rate change, exact pass-through for unknown types, steady-state gains, the alternating denormal
 * offset and reset.
 */
#include "effect/biquad_section.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Expected coefficients; a0 stays unnormalised while the other five are divided by it.
struct Coefficients {
  double b0, b1, b2, a0, a1, a2;
};

// One design: the type code, sample rate in Hz, corner or centre frequency in Hz, Q and gain in
// dB.
struct Settings {
  int type;
  double rate;
  double frequency;
  double q;
  double gainDb;
};

// The cookbook forms, written out independently of the section, with the bandwidth term widened near
// Nyquist by 1 / (1 - (f / (k rate))^p).
Coefficients reference(const Settings& s) {
  // Clamped as the section clamps: at 44100 the limit is 0.499 times 44100 = 22005.9 Hz.
  const double f = std::min(s.frequency, 0.499 * s.rate);
  const double w = 2.0 * std::numbers::pi * f / s.rate;
  const double cw = std::cos(w);
  const double sw = std::sin(w);
  // A is the square root of the linear gain, since dividing by 40 halves the amplitude exponent; 6
  // dB gives about 1.41.
  const double A = std::pow(10.0, s.gainDb / 40.0);
  // The divisor nears 0 as f nears k times the rate, widening the bandwidth near Nyquist. At 20000
  // Hz and 44100 with k = 0.5001 and p = 6 the ratio is about 0.907, its sixth power about 0.556,
  // so alpha grows about 2.25 times; at 1000 Hz the factor stays close to 1.
  const auto alpha = [&](double k, double p) { return sw / (2.0 * s.q) / (1.0 - std::pow(f / (k * s.rate), p)); };
  // Divides by a0 but keeps a0 itself, which is what the section reports from a0().
  const auto normalised = [](double b0, double b1, double b2, double a0, double a1, double a2) {
    return Coefficients{b0 / a0, b1 / a0, b2 / a0, a0, a1 / a0, a2 / a0};
  };
  switch (s.type) {
    case 1: {
      const double al = alpha(0.5001, 6.0);
      return normalised((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + al, -2 * cw, 1 - al);
    }
    case 2:
      // Types 2 and 9 expect unit coefficients except a0, which follows 0.005^(f / rate), and, for
      // type 9, a1.
      return {1, 1, 1, std::pow(0.005, f / s.rate), 1, 1};
    case 3: {
      const double t = 2 * std::sqrt(A) * alpha(0.5001, 3.0);
      return normalised(A * ((A + 1) - (A - 1) * cw + t), 2 * A * ((A - 1) - (A + 1) * cw),
                        A * ((A + 1) - (A - 1) * cw - t), (A + 1) + (A - 1) * cw + t, -2 * ((A - 1) + (A + 1) * cw),
                        (A + 1) + (A - 1) * cw - t);
    }
    case 4: {
      const double al = alpha(0.5001, 2.8);
      return normalised(1 + al * A, -2 * cw, 1 - al * A, 1 + al / A, -2 * cw, 1 - al / A);
    }
    case 5: {
      const double al = alpha(0.5001, 2.8);
      return normalised(al, 0, -al, 1 + al, -2 * cw, 1 - al);
    }
    case 6: {
      const double al = alpha(0.5001, 2.8);
      return normalised(1, -2 * cw, 1, 1 + al, -2 * cw, 1 - al);
    }
    case 7: {
      const double t = 2 * std::sqrt(A) * alpha(0.5001, 3.0);
      return normalised(A * ((A + 1) + (A - 1) * cw + t), -2 * A * ((A - 1) + (A + 1) * cw),
                        A * ((A + 1) + (A - 1) * cw - t), (A + 1) - (A - 1) * cw + t, 2 * ((A - 1) - (A + 1) * cw),
                        (A + 1) - (A - 1) * cw - t);
    }
    case 8: {
      const double al = alpha(0.50001, 8.0);
      return normalised((1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + al, -2 * cw, 1 - al);
    }
    case 9: {
      const double a0 = std::pow(0.005, f / s.rate);
      return {1, 1, 1, a0, (a0 + 1) / 2, 1};
    }
    case 10: {
      // Type 10 uses the plain alpha, without the near-Nyquist widening.
      const double al = sw / (2 * s.q);
      return normalised(1 - al, -2 * cw, 1 + al, 1 + al, -2 * cw, 1 - al);
    }
    default:
      // Type 0, 11 and any other unlisted code expect all six coefficients at 1.
      return {1, 1, 1, 1, 1, 1};
  }
}

// The section's constructor takes the rate first and the type second, unlike Settings.
BiquadSection make(const Settings& s) { return BiquadSection(s.rate, s.type, s.frequency, s.q, s.gainDb); }

void expectCoefficients(const BiquadSection& section, const Coefficients& want) {
  const auto near = [](double got, double expected) {
    // The tolerance is 1e-12 relative for magnitudes above 1 and 1e-12 absolute below.
    EXPECT_NEAR(got, expected, 1e-12 * std::max(1.0, std::fabs(expected)));
  };
  near(section.b0(), want.b0);
  near(section.b1(), want.b1);
  near(section.b2(), want.b2);
  near(section.a0(), want.a0);
  near(section.a1(), want.a1);
  near(section.a2(), want.a2);
}

// |H| at frequency hz, from the section's normalised coefficients.
double magnitudeAt(const BiquadSection& s, double hz) {
  // z1 is e^(-jw) with w = 2 pi hz / rate; the denominator's leading 1 relies on normalised
  // coefficients, so the section's raw a0 is not used.
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / s.sampleRate());
  const std::complex<double> z2 = z1 * z1;
  return std::abs((s.b0() + s.b1() * z1 + s.b2() * z2) / (1.0 + s.a1() * z1 + s.a2() * z2));
}

double dbToAmplitude(double db) { return std::pow(10.0, db / 20.0); }

class BiquadCoefficients : public ::testing::TestWithParam<Settings> {};

// Compares all six coefficients of one design; the cases cover low and near-Nyquist frequencies.
TEST_P(BiquadCoefficients, MatchTheCookbookFormsWithTheNearNyquistCorrection) {
  const Settings s = GetParam();
  expectCoefficients(make(s), reference(s));
}

// Low and near-Nyquist frequencies for every type; near Nyquist is where the correction term matters.
INSTANTIATE_TEST_SUITE_P(
    Types, BiquadCoefficients,
    ::testing::Values(Settings{0, 44100, 1000, 0.7, 0}, Settings{1, 44100, 1000, 0.707, 0},
                      Settings{1, 44100, 20000, 0.5, 0}, Settings{2, 44100, 30, 0.5, 0},
                      Settings{3, 44100, 100, 0.7, 6}, Settings{3, 96000, 40000, 0.5, -12},
                      Settings{4, 48000, 1000, 2, -9}, Settings{4, 44100, 21000, 1, 4},
                      Settings{5, 48000, 3000, 1, 0}, Settings{6, 44100, 60, 10, 0},
                      Settings{6, 44100, 21500, 3, 0}, Settings{7, 96000, 8000, 0.7, 3},
                      Settings{7, 44100, 20000, 0.5, -6}, Settings{8, 44100, 2, 0.583, 0},
                      Settings{8, 44100, 21000, 0.5, 0}, Settings{8, 192000, 50, 0.5, 0},
                      Settings{9, 88200, 200, 0.5, 0}, Settings{10, 44100, 500, 0.7, 0},
                      Settings{10, 44100, 22000, 0.7, 0}, Settings{11, 44100, 1000, 0.7, 0},
                      Settings{-1, 44100, 1000, 0.7, 0}));

// A design, the frequency to probe in Hz, and the expected |H| there.
struct ResponseCase {
  Settings settings;
  double probeHz;
  double magnitude;
};

class BiquadResponse : public ::testing::TestWithParam<ResponseCase> {};

// Guards the shapes themselves: a sign slip shared by the section and the formulas above would still
// move these points.
TEST_P(BiquadResponse, HasTheShapeOfItsType) {
  // In the cases type 1 blocks DC and passes Nyquist, type 8 the reverse, types 3 and 7 apply
  // their gain at DC and at Nyquist, type 4 at its centre, type 5 passes its centre and blocks DC,
  // type 6 blocks its centre, and type 10 has magnitude 1 at 1234 Hz.
  const ResponseCase c = GetParam();
  EXPECT_NEAR(magnitudeAt(make(c.settings), c.probeHz), c.magnitude, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BiquadResponse,
    ::testing::Values(ResponseCase{{1, 44100, 1000, 0.7, 0}, 0, 0}, ResponseCase{{1, 44100, 1000, 0.7, 0}, 22050, 1},
                      ResponseCase{{3, 44100, 200, 0.7, 6}, 0, dbToAmplitude(6)},
                      ResponseCase{{3, 44100, 200, 0.7, 6}, 22050, 1},
                      ResponseCase{{4, 48000, 1000, 2, -9}, 1000, dbToAmplitude(-9)},
                      ResponseCase{{4, 48000, 1000, 2, -9}, 0, 1}, ResponseCase{{5, 48000, 3000, 1, 0}, 3000, 1},
                      ResponseCase{{5, 48000, 3000, 1, 0}, 0, 0}, ResponseCase{{6, 44100, 60, 10, 0}, 60, 0},
                      ResponseCase{{6, 44100, 60, 10, 0}, 0, 1}, ResponseCase{{7, 96000, 8000, 0.7, 3}, 0, 1},
                      ResponseCase{{7, 96000, 8000, 0.7, 3}, 48000, dbToAmplitude(3)},
                      ResponseCase{{8, 44100, 1000, 0.5, 0}, 0, 1}, ResponseCase{{8, 44100, 1000, 0.5, 0}, 22050, 0},
                      ResponseCase{{10, 44100, 500, 0.7, 0}, 1234, 1}));

// 25000 Hz at 44100 clamps to 22005.9 Hz and the coefficients match that frequency; setFrequency
// clamps the same way and leaves 1000 Hz as given.
TEST(BiquadSection, ClampsTheFrequencyJustBelowNyquist) {
  BiquadSection section(44100, BiquadSection::kLowPass, 25000, 0.5, 0);
  EXPECT_NEAR(section.frequency(), 22005.9, 1e-9);
  expectCoefficients(section, reference({8, 44100, 22005.9, 0.5, 0}));

  section.setFrequency(30000);
  EXPECT_NEAR(section.frequency(), 22005.9, 1e-9);
  section.setFrequency(1000);
  EXPECT_EQ(section.frequency(), 1000);
}

struct RateChange {
  double newRate;
  double frequencyAfter;
};

class BiquadRateChange : public ::testing::TestWithParam<RateChange> {};

// An implausible rate clamps as 44,100 would, on top of the clamp to the new rate itself.
TEST_P(BiquadRateChange, ClampsTheFrequencyForTheNewRate) {
  // The section starts at 96 kHz with 40 kHz. Up to 200000 the new rate sets the limit, so 40000
  // stays at 192000; from 200001 up the limit is that of 44100, 22005.9; at 48000 it is 23952 and
  // at 19999 it is 0.499 times 19999. The rate itself is stored as given.
  const RateChange c = GetParam();
  BiquadSection section(96000, BiquadSection::kPeaking, 40000, 0.7, 3);
  section.setSampleRate(c.newRate);
  EXPECT_EQ(section.sampleRate(), c.newRate);
  EXPECT_NEAR(section.frequency(), c.frequencyAfter, 1e-9);
  expectCoefficients(section, reference({4, c.newRate, c.frequencyAfter, 0.7, 3}));
}

INSTANTIATE_TEST_SUITE_P(Rates, BiquadRateChange,
                         ::testing::Values(RateChange{192000, 40000}, RateChange{200000, 40000},
                                           RateChange{200001, 22005.9}, RateChange{384000, 22005.9},
                                           RateChange{48000, 23952}, RateChange{20000, 9980},
                                           RateChange{19999, 0.499 * 19999}));

TEST(BiquadSection, NoneAndUnknownTypesPassSamplesThroughBitExactly) {
  const std::vector<double> samples = {0.0, -0.0, 1.0, -0.75, 1e-310, 3.5e12, std::numeric_limits<double>::infinity()};
  // Types 0, 11 and -3 must return each sample unchanged. The signbit check is needed because -0.0
  // == 0.0, so EXPECT_EQ alone would miss a lost sign; the denormal 1e-310 and infinity must also
  // come through.
  for (const int type : {0, 11, -3}) {
    BiquadSection section(44100, type, 1000, 0.7, 6);
    for (const double x : samples) {
      const double y = section.process(x);
      EXPECT_EQ(std::signbit(y), std::signbit(x));
      EXPECT_EQ(y, x) << "type " << type;
    }
  }
}

// At 2 Hz the filter settles slowly, so 200000 samples, about 4.5 seconds at 44100, run before the
// output must equal the unit input within 1e-9.
TEST(BiquadSection, LowPassAtTwoHertzPassesDcWithUnityGain) {
  BiquadSection section(44100, BiquadSection::kLowPass, 2, 0.5, 0);
  double y = 0;
  for (int i = 0; i < 200000; ++i) y = section.process(1.0);
  EXPECT_NEAR(y, 1.0, 1e-9);
}

// A 3 kHz sine at 48 kHz runs through a band pass and a notch centred on it; peaks are taken only
// after the first 10000 samples, past the start-up transient. The band pass must keep the peak at
// 1 within 1e-3, the notch bring it below 1e-6.
TEST(BiquadSection, ProcessAppliesTheDesignedResponse) {
  const double rate = 48000;
  const double hz = 3000;
  BiquadSection bandPass(rate, BiquadSection::kBandPass, hz, 2, 0);
  BiquadSection notch(rate, BiquadSection::kNotch, hz, 2, 0);
  double passPeak = 0;
  double notchPeak = 0;
  for (int i = 0; i < 20000; ++i) {
    const double x = std::sin(2 * std::numbers::pi * hz * i / rate);
    const double p = bandPass.process(x);
    const double n = notch.process(x);
    if (i >= 10000) {
      passPeak = std::max(passPeak, std::fabs(p));
      notchPeak = std::max(notchPeak, std::fabs(n));
    }
  }
  EXPECT_NEAR(passPeak, 1.0, 1e-3);
  EXPECT_LT(notchPeak, 1e-6);
}

// The offset alternates between +1e-13 and -1e-13 on each processed sample. reset() leaves its
// phase alone; design() puts the low pass back to +1e-13, while a peaking section keeps -1e-13
// across design() and a section of type none does not flip it.
TEST(BiquadSection, DenormalOffsetFlipsEverySampleAndRestartsOnLowPassDesign) {
  BiquadSection lowPass(44100, BiquadSection::kLowPass, 100, 0.5, 0);
  EXPECT_EQ(lowPass.denormalOffset(), 1e-13);
  lowPass.process(0.0);
  EXPECT_EQ(lowPass.denormalOffset(), -1e-13);
  lowPass.process(0.0);
  EXPECT_EQ(lowPass.denormalOffset(), 1e-13);
  lowPass.process(0.0);
  lowPass.reset();
  EXPECT_EQ(lowPass.denormalOffset(), -1e-13) << "reset clears the signal, not the offset's phase";
  lowPass.design();
  EXPECT_EQ(lowPass.denormalOffset(), 1e-13);

  BiquadSection peaking(44100, BiquadSection::kPeaking, 100, 0.5, 6);
  peaking.process(0.0);
  peaking.design();
  EXPECT_EQ(peaking.denormalOffset(), -1e-13);

  BiquadSection none(44100, BiquadSection::kNone, 100, 0.5, 0);
  none.process(0.0);
  EXPECT_EQ(none.denormalOffset(), 1e-13);
}

// Silence must leave the recursion holding a small normal number: never a denormal, never a drift.
TEST(BiquadSection, SilenceKeepsTheStateTinyButNormal) {
  for (const int type : {BiquadSection::kLowPass, BiquadSection::kHighPass, BiquadSection::kPeaking}) {
    BiquadSection section(44100, type, 2, 0.583, 6);
    double largest = 0;
    double smallest = 1;
    for (int i = 0; i < 200000; ++i) {
      const double y = std::fabs(section.process(0.0));
      if (i >= 100000) {
        largest = std::max(largest, y);
        smallest = std::min(smallest, y);
      }
    }
    EXPECT_LT(largest, 1e-12) << "type " << type;
    EXPECT_GT(smallest, 1e-20) << "type " << type;
  }
}

// A used section, reset after an even count of samples so the offset is back in phase, must then
// give output bit-identical to a fresh one on the same noise.
TEST(BiquadSection, ResetForgetsThePastSignal) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  std::vector<double> input(500);
  for (double& x : input) x = noise(random);

  BiquadSection used(44100, BiquadSection::kPeaking, 800, 1.5, 9);
  for (int i = 0; i < 1000; ++i) used.process(noise(random));  // even count: the offset is back in phase
  used.reset();
  BiquadSection fresh(44100, BiquadSection::kPeaking, 800, 1.5, 9);
  for (const double x : input) ASSERT_EQ(used.process(x), fresh.process(x));
}

}  // namespace
