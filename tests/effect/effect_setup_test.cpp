// What the set-up routines leave for the kernels: time constants, side-chain sections, the fixed
// high-pass and shelf filters, and the ring read positions, each checked against its formula written
// out here. Parameter changes reach the engine at the next piece boundary, so every test applies the
// pending work before it looks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "editions/emberline2/emberline2.h"
#include "effect/biquad_section.h"
#include "platform/vsthost/vst_host.h"
#include "tests/support/temp_settings.h"

namespace {

using effect::DspEngine;

// Host parameter indices that apply() and the tests pass to setParameter; the three band releases
// use kLowRel, kLowRel + 1 and kLowRel + 2, which are indices 18 to 20.
constexpr VstInt32 kMode = 1;
constexpr VstInt32 kSpeed = 6;
constexpr VstInt32 kRelease = 7;
constexpr VstInt32 kHighFreq = 10;
constexpr VstInt32 kLowFreq = 11;
constexpr VstInt32 kLowRel = 18;
constexpr VstInt32 kWeq = 26;
constexpr VstInt32 kLong = 27;

// A one-pole coefficient c chosen so that (1 - c)^samples = 0.05, meaning the state has 5% left
// after that many samples; for 3 samples, 0.05^(1/3) ≈ 0.368, so c ≈ 0.632. samplesOf inverts
// this.
double coefficient(double samples) { return 1.0 - std::pow(0.05, 1.0 / samples); }
// The time in samples a detector coefficient stands for.
double samplesOf(double coefficient) { return std::log(0.05) / std::log(1.0 - coefficient); }

// The attack time is 0.075 ms times 16^speed, converted to samples and truncated. At 44,100 Hz,
// speed 0 gives 3.3075, so 3, and speed 1 gives 52.92, so 52.
int attackLength(double speed, double rate) { return static_cast<int>(std::pow(16.0, speed) * 0.075 * 0.001 * rate); }
int holdLength(double speed, double rate) {
  return static_cast<int>((std::pow(14.0, speed) * 0.075 + 0.15) * 0.001 * rate);
}

// One case as normalized parameter values, except rate, which is in Hz; apply() sends every field,
// so a case fully sets these parameters.
struct Settings {
  float rate = 44100.0f;
  float speed = 1.0f;
  float release = 0.5f;
  float longOn = 0.0f;
  std::array<float, 3> bandRelease{0.5f, 0.5f, 0.5f};
  float weq = 0.0f;
  float mode = 0.0f;
};

class EmberlineSetup : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }

  void fresh() {
    // ASSERT_TRUE in a helper only returns from fresh() on failure; the test body keeps running.
    // Each call constructs a new Emberline, so a loop case doesn't inherit the previous case's
    // parameters.
    ASSERT_TRUE(host.attach([this](audioMasterCallback cb) {
      effect = new emberline2::Emberline(cb);
      return effect->getAeffect();
    })) << host.error();
  }

  // Pending parameter work is applied before the engine reference is handed out; reading
  // engineForAudioThread() directly could show stale values.
  const DspEngine& engine() {
    effect->applyPendingWork();
    return effect->engineForAudioThread();
  }

  void apply(const Settings& s) {
    // The sample rate is set before the parameters.
    host.setSampleRate(s.rate);
    host.setParameter(kSpeed, s.speed);
    host.setParameter(kRelease, s.release);
    host.setParameter(kLong, s.longOn);
    for (int band = 0; band < 3; ++band) host.setParameter(kLowRel + band, s.bandRelease[band]);
    host.setParameter(kWeq, s.weq);
    host.setParameter(kMode, s.mode);
  }

  // Two different sinusoids on the two channels, so the filters and rings advance on non-trivial
  // input; the output is not examined.
  void process(int frames) {
    vsthost::ChannelBuffers<float> in(2, std::vector<float>(frames));
    vsthost::ChannelBuffers<float> out(2, std::vector<float>(frames));
    for (int i = 0; i < frames; ++i) {
      in[0][i] = 0.5f * std::sin(0.05f * i);
      in[1][i] = 0.25f * std::cos(0.031f * i);
    }
    ASSERT_TRUE(host.processReplacing(in, out, frames));
  }

  testsupport::TempSettingsRoot settingsRoot;
  vsthost::Host host;
  emberline2::Emberline* effect = nullptr;  // the record's object; effClose deletes it
};

// Runs at the default 44,100 Hz with WEQ off, so the working rate equals the host rate.
TEST_F(EmberlineSetup, FastestAttackAtFortyFourPointOneKilohertz) {
  host.setParameter(kSpeed, 0.0f);
  const effect::TimeConstants& tc = engine().timeConstants();
  EXPECT_EQ(tc.attackLength, 3);  // truncate(3.3075)
  EXPECT_DOUBLE_EQ(tc.attack, 1.0 - std::pow(0.05, 1.0 / 3.0));
  EXPECT_EQ(tc.holdLength, 9);  // truncate(9.9225)
}

TEST_F(EmberlineSetup, TimeConstantsFollowTheirFormulas) {
  const Settings cases[] = {
      {.rate = 44100.0f, .speed = 0.0f, .release = 0.5f},
      {.rate = 44100.0f, .speed = 1.0f, .release = 1.0f, .longOn = 1.0f, .bandRelease = {0.0f, 0.5f, 1.0f}},
      {.rate = 48000.0f, .speed = 0.472f, .release = 0.35f, .bandRelease = {0.75f, 0.5f, 0.25f}},
      {.rate = 96000.0f, .speed = 0.65f, .release = 0.2f, .longOn = 1.0f, .bandRelease = {0.3f, 0.6f, 0.9f}},
      {.rate = 192000.0f, .speed = 0.3f, .release = 0.8f},
      {.rate = 44100.0f, .speed = 0.5f, .release = 0.5f, .longOn = 1.0f, .weq = 1.0f},
      {.rate = 96000.0f, .speed = 0.25f, .release = 0.75f, .bandRelease = {0.1f, 0.2f, 0.4f}, .weq = 1.0f},
      {.rate = 192000.0f, .speed = 0.8f, .release = 0.1f, .weq = 1.0f},  // WEQ forced off
  };
  for (const Settings& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, speed " << c.speed << ", release " << c.release << ", long "
                                    << c.longOn << ", WEQ " << c.weq);
    fresh();
    apply(c);
    const effect::TimeConstants& tc = engine().timeConstants();

    // WEQ doubles the working rate only when requested and the host rate is at most 100 kHz. So
    // 44,100 with WEQ becomes 88,200, while 192,000 with WEQ stays 192,000, as in the last case.
    const bool weq = c.weq >= 0.5f && c.rate <= 100000.0f;
    const double r = (weq ? 2.0 : 1.0) * c.rate;
    EXPECT_EQ(engine().workingRate(), r);
    const double s = c.speed;
    const int longOn = c.longOn >= 0.5f ? 1 : 0;
    // The release factor is 16^release / 4; release 0.5 gives 1, and release 1 gives 4.
    const double rel = std::pow(16.0, double{c.release}) * 0.25;

    const int na = attackLength(s, r);
    const int nh = holdLength(s, r);
    EXPECT_EQ(tc.attackLength, na);
    EXPECT_EQ(tc.holdLength, nh);
    EXPECT_DOUBLE_EQ(tc.attack, coefficient(na));
    EXPECT_DOUBLE_EQ(tc.hold, coefficient(nh));

    // Long multiplies the release base by 17. Take speed 1, release 1 with Long on: 48 × 4 × 17 =
    // 3264, and times 0.00065 × 44100 that is about 93,563 samples.
    const double b = std::pow(48.0, s) * rel * (longOn != 0 ? 17.0 : 1.0);
    EXPECT_NEAR(tc.release, coefficient(b * 0.00065 * r), 1e-14);
    for (int band = 0; band < 3; ++band) {
      // The per-band multiplier is 256^x / 16: 1/16 at 0, 1 at 0.5 and 16 at 1.
      const double m = std::pow(256.0, double{c.bandRelease[band]}) * 0.0625;
      EXPECT_NEAR(tc.bandRelease[band], coefficient(m * b * 0.00065 * r), 1e-14) << "band " << band;
    }
    // With Long off this reduces to s; with Long on it becomes s × (rel × 0.7139 × s + 1) × 2.
    const double slowExponent = s * (longOn * rel * 0.7139 * s + 1.0) * (longOn + 1.0);
    EXPECT_NEAR(tc.slowRelease, coefficient((std::pow(24.0, slowExponent) * 0.65 + 1.35) * 0.001 * r), 1e-14);
    // Depends only on Release and Long, not on speed or rate. Release 1 with Long off gives 0.5 ×
    // 16^0.25 = 1.
    EXPECT_NEAR(tc.autoReleaseScale, 0.5 * std::pow(std::pow(16.0, double{c.release}) * (15.0 * longOn + 1.0), 0.25),
                1e-14);
  }
}

// WEQ at 44,100 Hz doubles the working rate, so every time in samples doubles. Truncation lets a
// length land on 2 × off or 2 × off + 1. At speed 0, hold goes from 9 (9.9225) to 19 (19.845).
TEST_F(EmberlineSetup, WeqDoublesEveryTimeConstantInSamples) {
  for (const float speed : {0.0f, 0.3f, 0.7f, 1.0f}) {
    for (const float longOn : {0.0f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << "speed " << speed << ", long " << longOn);
      fresh();
      apply({.speed = speed, .release = 0.6f, .longOn = longOn, .bandRelease = {0.2f, 0.5f, 0.8f}});
      const effect::TimeConstants off = engine().timeConstants();
      host.setParameter(kWeq, 1.0f);
      const effect::TimeConstants on = engine().timeConstants();

      EXPECT_EQ(on.attackLength, static_cast<int>(2.0 * std::pow(16.0, double{speed}) * 0.075 * 0.001 * 44100.0));
      EXPECT_GE(on.attackLength, 2 * off.attackLength);
      EXPECT_LE(on.attackLength, 2 * off.attackLength + 1);
      EXPECT_GE(on.holdLength, 2 * off.holdLength);
      EXPECT_LE(on.holdLength, 2 * off.holdLength + 1);
      // The coefficients are not linear in time, so the ratio is taken in samples through
      // samplesOf.
      EXPECT_NEAR(samplesOf(on.release) / samplesOf(off.release), 2.0, 1e-9);
      EXPECT_NEAR(samplesOf(on.slowRelease) / samplesOf(off.slowRelease), 2.0, 1e-9);
      for (int band = 0; band < 3; ++band)
        EXPECT_NEAR(samplesOf(on.bandRelease[band]) / samplesOf(off.bandRelease[band]), 2.0, 1e-9) << band;
      // The auto-release scale has no rate term, so WEQ leaves it unchanged.
      EXPECT_DOUBLE_EQ(on.autoReleaseScale, off.autoReleaseScale);
    }
  }
}

TEST_F(EmberlineSetup, SideChainSectionsRunAtTheWorkingRate) {
  // Place -> frequency: fast and slow smoothers of the first detector (low, mid, high, wide), then
  // those of the right detector.
  constexpr std::array<double, 16> kFrequencies = {50, 200, 1000, 200, 5, 20, 100, 20,
                                                   200, 200, 200, 200, 20, 20, 20, 20};
  struct Case {
    float rate;
    float weq;
    double workingRate;
  };
  const Case cases[] = {
      {44100.0f, 0.0f, 44100.0}, {44100.0f, 1.0f, 88200.0}, {96000.0f, 0.0f, 96000.0},
      {96000.0f, 1.0f, 192000.0}, {192000.0f, 1.0f, 192000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, WEQ " << c.weq);
    fresh();
    host.setSampleRate(c.rate);
    host.setParameter(kWeq, c.weq);
    const DspEngine& e = engine();
    for (int place = 0; place < 16; ++place) {
      SCOPED_TRACE(place);
      const BiquadSection& section = e.section(place);
      // Every side-chain section is a low-pass with Q 0.5 and no gain, at the working rate,
      // including when WEQ doubles it.
      EXPECT_EQ(section.sampleRate(), c.workingRate);
      EXPECT_EQ(section.type(), BiquadSection::kLowPass);
      EXPECT_EQ(section.frequency(), kFrequencies[place]);
      EXPECT_EQ(section.q(), 0.5);
      EXPECT_EQ(section.gainDb(), 0.0);
    }
    for (int channel = 0; channel < 2; ++channel) {
      const BiquadSection& smoother = e.vuSmoother(channel);
      EXPECT_EQ(smoother.sampleRate(), c.workingRate);
      EXPECT_EQ(smoother.type(), BiquadSection::kLowPass);
      // At the default setting both VU smoothers sit at 700/300 ≈ 2.333 Hz with Q 0.583.
      EXPECT_NEAR(smoother.frequency(), 700.0 / 300.0, 1e-12);
      EXPECT_EQ(smoother.q(), 0.583);
    }
  }
}

TEST_F(EmberlineSetup, VuSmoothersFollowTheIntegrationTime) {
  // Index 43 at its top value moves both VU smoothers down tenfold, from 700/300 to 700/3000 Hz.
  host.setParameter(43, 1.0f);
  EXPECT_NEAR(engine().vuSmoother(0).frequency(), 700.0 / 3000.0, 1e-12);
  EXPECT_NEAR(engine().vuSmoother(1).frequency(), 700.0 / 3000.0, 1e-12);
}

TEST_F(EmberlineSetup, SectionFrequencyIsClampedBelowNyquist) {
  // A 25 kHz request at 44,100 Hz comes back as 22005.9, which here is 0.998 × 22050.
  const BiquadSection section(44100.0, BiquadSection::kLowPass, 25000.0, 0.5, 0.0);
  EXPECT_NEAR(section.frequency(), 22005.9, 1e-9);
}

TEST_F(EmberlineSetup, HighPassAndShelfFiltersMatchTheirFormulas) {
  struct Case {
    float rate;
    float weq;
    float highFreq;
    float lowFreq;
  };
  const Case cases[] = {
      {44100.0f, 0.0f, 1.0f, 0.5f}, {44100.0f, 1.0f, 0.3f, 0.0f}, {48000.0f, 0.0f, 0.0f, 1.0f},
      {96000.0f, 1.0f, 0.825f, 0.575f}, {192000.0f, 0.0f, 0.5f, 0.15f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, WEQ " << c.weq << ", high " << c.highFreq << ", low "
                                    << c.lowFreq);
    fresh();
    host.setSampleRate(c.rate);
    host.setParameter(kWeq, c.weq);
    host.setParameter(kHighFreq, c.highFreq);
    host.setParameter(kLowFreq, c.lowFreq);
    const DspEngine& e = engine();
    const double r = e.workingRate();

    // 94.2477... is 30π, which is 2π × 15, so w15 is the 15 Hz corner. Dividing sin(w) by 1.4142
    // is sin(w)/(2Q) with Q ≈ 0.7071. Each coefficient is normalized by 1/(1 + alpha).
    const double w15 = 94.24777960769379 / r;
    const double alpha15 = std::sin(w15) / 1.4142;
    const double h15 = 1.0 / (1.0 + alpha15);

    // The shelf corners are 1000 × 16^x Hz (1 to 16 kHz) and 12.5 × 16^x Hz (12.5 to 200 Hz).
    // Their alpha is sin(w) itself, a Q of 0.5, which is why a2 uses 1 - sin(w).
    const double wHigh = 2.0 * std::numbers::pi * (1000.0 * std::pow(16.0, double{c.highFreq})) / r;
    const double hHigh = 1.0 / (1.0 + std::sin(wHigh));
    const double wLow = 2.0 * std::numbers::pi * (12.5 * std::pow(16.0, double{c.lowFreq})) / r;
    const double hLow = 1.0 / (1.0 + std::sin(wLow));

    for (int channel = 0; channel < 2; ++channel) {
      SCOPED_TRACE(channel);
      // Both channels must carry identical coefficients. The 15 Hz high-pass is direct form one
      // and the two shelf filters are direct form two.
      const effect::DirectFormOne& hp = e.highPass15(channel);
      EXPECT_NEAR(hp.b0, (1.0 + std::cos(w15)) / 2.0 * h15, 1e-15);
      EXPECT_NEAR(hp.b2, (1.0 + std::cos(w15)) / 2.0 * h15, 1e-15);
      EXPECT_NEAR(hp.b1, -(1.0 + std::cos(w15)) * h15, 1e-15);
      EXPECT_NEAR(hp.a1, -2.0 * std::cos(w15) * h15, 1e-15);
      EXPECT_NEAR(hp.a2, (1.0 - alpha15) * h15, 1e-15);

      const effect::DirectFormTwo& lp = e.highShelfLowPass(channel);
      EXPECT_NEAR(lp.b0, (1.0 - std::cos(wHigh)) / 2.0 * hHigh, 1e-15);
      EXPECT_NEAR(lp.b2, (1.0 - std::cos(wHigh)) / 2.0 * hHigh, 1e-15);
      EXPECT_NEAR(lp.b1, (1.0 - std::cos(wHigh)) * hHigh, 1e-15);
      EXPECT_NEAR(lp.a1, -2.0 * std::cos(wHigh) * hHigh, 1e-15);
      EXPECT_NEAR(lp.a2, (1.0 - std::sin(wHigh)) * hHigh, 1e-15);

      const effect::DirectFormTwo& hpShelf = e.lowShelfHighPass(channel);
      EXPECT_NEAR(hpShelf.b0, (1.0 + std::cos(wLow)) / 2.0 * hLow, 1e-15);
      EXPECT_NEAR(hpShelf.b2, (1.0 + std::cos(wLow)) / 2.0 * hLow, 1e-15);
      EXPECT_NEAR(hpShelf.b1, -(1.0 + std::cos(wLow)) * hLow, 1e-15);
      EXPECT_NEAR(hpShelf.a1, -2.0 * std::cos(wLow) * hLow, 1e-15);
      EXPECT_NEAR(hpShelf.a2, (1.0 - std::sin(wLow)) * hLow, 1e-15);
    }
  }
}

// Read positions as the kernels expect them, from the write positions the engine holds now.
void expectReadPositions(const DspEngine& e, double speed, double mode) {
  // The masks with & (length - 1) assume power-of-two ring lengths. Adding window or length before
  // subtracting keeps the sum non-negative. After resume, with delayWrite at length - 1 and mode
  // below 0.5, delayRead is (2·length + na + 1) & mask = na + 1, so 53 for na = 52.
  const int length = e.delayRingLength();
  const int window = e.peakWindowLength();
  const int na = attackLength(speed, e.workingRate());
  const int nh = holdLength(speed, e.workingRate());
  const effect::RingPositions& pos = e.positions();
  EXPECT_EQ(pos.peakRead, (pos.peakWrite + window - na - 1) & (window - 1));
  EXPECT_EQ(pos.bandRead, (pos.peakWrite + window - nh - 1) & (window - 1));
  const int delayRead = mode >= 0.5 ? (pos.delayWrite + na + length + nh + 3) & (length - 1)
                                    : (pos.delayWrite + na + length + 2) & (length - 1);
  EXPECT_EQ(pos.delayRead, delayRead);
}

// Modes 0.5 and 0.49 sit on either side of the 0.5 threshold that picks the delayRead formula.
// Suspend followed by resume puts every write position at the ring mask.
TEST_F(EmberlineSetup, ReadPositionsAfterResume) {
  const Settings cases[] = {
      {.rate = 44100.0f, .speed = 1.0f, .mode = 0.0f},   {.rate = 44100.0f, .speed = 1.0f, .mode = 1.0f},
      {.rate = 44100.0f, .speed = 0.2f, .mode = 0.5f},   {.rate = 48000.0f, .speed = 0.0f, .mode = 0.49f},
      {.rate = 96000.0f, .speed = 0.6f, .mode = 1.0f},   {.rate = 44100.0f, .speed = 0.9f, .weq = 1.0f, .mode = 1.0f},
      {.rate = 192000.0f, .speed = 0.0f, .mode = 0.0f},  {.rate = 192000.0f, .speed = 1.0f, .mode = 1.0f},
  };
  for (const Settings& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, speed " << c.speed << ", mode " << c.mode << ", WEQ " << c.weq);
    fresh();
    apply(c);
    host.mainsChanged(false);
    host.mainsChanged(true);
    const DspEngine& e = engine();
    const int mask = e.delayRingLength() - 1;
    EXPECT_EQ(e.positions().peakWrite, mask);
    EXPECT_EQ(e.positions().delayWrite, mask);
    EXPECT_EQ(e.positions().weqIndex, mask);
    expectReadPositions(e, c.speed, c.mode);
  }
}

// After 301 frames the write positions have moved. A later speed change must recompute the reads
// from these running writes and leave the writes where they are.
TEST_F(EmberlineSetup, ReadPositionsFollowTheRunningWritePositions) {
  for (const float mode : {0.0f, 1.0f}) {
    SCOPED_TRACE(mode);
    fresh();
    host.setParameter(kMode, mode);
    host.mainsChanged(true);
    process(301);
    const effect::RingPositions before = engine().positions();
    EXPECT_NE(before.delayWrite, engine().delayRingLength() - 1);  // the rings have moved on
    host.setParameter(kSpeed, 0.3f);
    const DspEngine& e = engine();
    EXPECT_EQ(e.positions().peakWrite, before.peakWrite);
    EXPECT_EQ(e.positions().delayWrite, before.delayWrite);
    expectReadPositions(e, 0.3f, mode);
  }
}

TEST_F(EmberlineSetup, SuspendResetsFilterStateAndRings) {
  host.mainsChanged(true);
  process(256);
  host.mainsChanged(false);
  const DspEngine& e = engine();
  // Suspend leaves all eight envelopes at 0.0001. The direct-form-one history becomes zero, while
  // each direct-form-two state keeps w1 at 1e-8 rather than zero.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(e.envelope(i), 0.0001) << "envelope " << i;
  for (int channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE(channel);
    const effect::DirectFormOne& hp = e.highPass15(channel);
    EXPECT_EQ(hp.x1, 0.0);
    EXPECT_EQ(hp.x2, 0.0);
    EXPECT_EQ(hp.y1, 0.0);
    EXPECT_EQ(hp.y2, 0.0);
    for (const effect::DirectFormTwo* shelf : {&e.lowShelfHighPass(channel), &e.highShelfLowPass(channel)}) {
      EXPECT_EQ(shelf->w1, 1e-8);
      EXPECT_EQ(shelf->w2, 0.0);
    }
  }
  EXPECT_EQ(e.positions().delayWrite, e.delayRingLength() - 1);
  EXPECT_EQ(e.positions().peakWrite, e.delayRingLength() - 1);
}

}  // namespace
