// The audio kernels and the meters, measured from the outside: through the host's process calls on the
// full edition, with the engine's public set-up results where the expectation needs a coefficient.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "editions/emberline2/emberline2.h"
#include "platform/vsthost/vst_host.h"
#include "tests/support/signals.h"
#include "tests/support/temp_settings.h"

namespace {

using effect::ParamId;
using testsupport::noise;

constexpr int kLatency = 639;  // at 44,100 Hz
constexpr double kRate = 44100.0;
constexpr float kPre = 0.0f, kGainRed = 0.5f, kPost = 1.0f;  // Meters
constexpr float kVu = 0.0f, kPpm = 1.0f;                     // MeterType
constexpr double kPeakFloor = 0.0009766;

struct Stereo {
  std::vector<double> left;
  std::vector<double> right;
  std::size_t size() const { return left.size(); }
};

Stereo both(const std::vector<double>& x) {
  return {x, x};
}

std::vector<double> sine(std::size_t n, double hz, double amplitude, double rate = kRate) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate);
  return x;
}

std::vector<double> plus(std::vector<double> a, const std::vector<double>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] += b[i];
  return a;
}

// x[i - delay], zero before the start.
double delayed(const std::vector<double>& x, std::size_t i, std::size_t delay) {
  return i < delay ? 0.0 : x[i - delay];
}

double peak(const std::vector<double>& x, std::size_t from = 0) {
  double m = 0.0;
  for (std::size_t i = from; i < x.size(); ++i) m = std::max(m, std::abs(x[i]));
  return m;
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

// Amplitude of one frequency over a window of whole cycles.
double amplitudeAt(const std::vector<double>& x, std::size_t from, std::size_t length, double hz) {
  std::complex<double> sum = 0.0;
  for (std::size_t i = from; i < from + length; ++i)
    sum += x[i] * std::polar(1.0, -2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate);
  return 2.0 * std::abs(sum) / static_cast<double>(length);
}

// One full edition in its own host at 44,100 Hz, running the Default program (Knee 0, unit gains,
// Brickwall on, Auto off) until a test changes something.
class Rig {
 public:
  Rig() {
    const bool attached = host.attach([this](audioMasterCallback cb) {
      effect = new emberline2::Emberline(cb);
      return effect->getAeffect();
    });
    EXPECT_TRUE(attached) << host.error();
    host.open();
    host.setSampleRate(static_cast<float>(kRate));
    host.setBlockSize(512);
    host.mainsChanged(true);
  }
  ~Rig() { host.close(); }

  void set(ParamId id, float value) { host.setParameter(emberline2::config().indexOf(id), value); }
  void openEditor() { effect->meters().editorOpen.store(1); }

  Stereo run(const Stereo& in, int block = 512) {
    Stereo out{std::vector<double>(in.size()), std::vector<double>(in.size())};
    for (std::size_t done = 0; done < in.size();) {
      const std::size_t n = std::min<std::size_t>(block, in.size() - done);
      vsthost::ChannelBuffers<double> inputs{{in.left.begin() + done, in.left.begin() + done + n},
                                             {in.right.begin() + done, in.right.begin() + done + n}};
      vsthost::ChannelBuffers<double> outputs{std::vector<double>(n), std::vector<double>(n)};
      EXPECT_TRUE(host.processDoubleReplacing(inputs, outputs, static_cast<VstInt32>(n)));
      std::copy(outputs[0].begin(), outputs[0].end(), out.left.begin() + done);
      std::copy(outputs[1].begin(), outputs[1].end(), out.right.begin() + done);
      done += n;
    }
    return out;
  }

  const effect::DspEngine& engine() const { return effect->engineForAudioThread(); }
  float level(int channel) { return effect->meters().level[channel].load(); }
  float overFlag(int channel) { return effect->meters().overFlag[channel].load(); }

  // The input through the fixed 15 Hz high-pass, with the engine's coefficients.
  std::vector<double> highPassed(const std::vector<double>& x) const {
    const effect::DirectFormOne& f = engine().highPass15(0);
    std::vector<double> y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      y[i] = f.b0 * x[i] + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
      x2 = x1;
      x1 = x[i];
      y2 = y1;
      y1 = y[i];
    }
    return y;
  }

  testsupport::TempSettingsRoot settings;
  vsthost::Host host;
  emberline2::Emberline* effect = nullptr;  // the record's object; effClose deletes it
};

class KernelTest : public ::testing::Test, protected Rig {};

struct Wiring {
  const char* name;
  float mode;
  float monoStereo;
  float link;
  float lr = 0.0f;
};

const Wiring kLinkedSingle{"LinkedSingleBand", 0, 1, 1};
const Wiring kUnlinkedSingle{"UnlinkedSingleBand", 0, 1, 0};
const Wiring kMonoSingle{"MonoSingleBand", 0, 0, 1};
const Wiring kLinkedMulti{"LinkedMultiBand", 1, 1, 1};
const Wiring kUnlinkedMulti{"UnlinkedMultiBand", 1, 1, 0};
const Wiring kMonoMulti{"MonoMultiBand", 1, 0, 1};

class WiredKernelTest : public KernelTest, public ::testing::WithParamInterface<Wiring> {
 protected:
  void wire(const Wiring& w) {
    set(ParamId::Mode, w.mode);
    set(ParamId::MonoStereo, w.monoStereo);
    set(ParamId::Link, w.link);
    set(ParamId::LR, w.lr);
  }
};

std::string wiringName(const ::testing::TestParamInfo<Wiring>& info) {
  return info.param.name;
}

TEST_F(KernelTest, NeutralSingleBandOutputIsTheHighPassedInputDelayedByTheLatency) {
  const std::vector<double> x = plus(sine(8000, 997.0, 0.4), noise(8000, 0.2, 1));
  const std::vector<double> y = plus(sine(8000, 55.0, 0.3), noise(8000, 0.2, 2));
  const Stereo out = run({x, y});
  const std::vector<double> hx = highPassed(x), hy = highPassed(y);
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_NEAR(out.left[i], delayed(hx, i, kLatency), 1e-9) << "sample " << i;
    ASSERT_NEAR(out.right[i], delayed(hy, i, kLatency), 1e-9) << "sample " << i;
  }
}

TEST_F(KernelTest, ProcessOffPassesTheInputDelayedWithoutAnyGain) {
  set(ParamId::Process, 0.0f);
  set(ParamId::Output, 0.9f);
  set(ParamId::Mix, 0.3f);
  set(ParamId::Ceiling, 0.2f);
  set(ParamId::Drive, 1.0f);
  const std::vector<double> x = noise(3000, 1.0, 3), y = noise(3000, 0.5, 4);
  const Stereo out = run({x, y});
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_NEAR(out.left[i], delayed(x, i, kLatency), 1e-15) << "sample " << i;
    ASSERT_NEAR(out.right[i], delayed(y, i, kLatency), 1e-15) << "sample " << i;
  }
}

using MixZeroTest = WiredKernelTest;

TEST_P(MixZeroTest, OutputsTheDryInputDelayedTimesTheOutputGain) {
  wire(GetParam());
  set(ParamId::Mix, 0.0f);
  set(ParamId::Output, 0.75f);  // output gain 2
  set(ParamId::Drive, 1.0f);    // the wet path compresses hard; none of it may leak through
  const std::vector<double> x = noise(3000, 0.9, 5), y = plus(sine(3000, 80.0, 0.5), noise(3000, 0.3, 6));
  const Stereo out = run({x, y});
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_NEAR(out.left[i], 2.0 * delayed(x, i, kLatency), 1e-14) << "sample " << i;
    ASSERT_NEAR(out.right[i], 2.0 * delayed(y, i, kLatency), 1e-14) << "sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(StereoKernels, MixZeroTest,
                         ::testing::Values(kLinkedSingle, kUnlinkedSingle, kLinkedMulti, kUnlinkedMulti), wiringName);

using BrickwallTest = WiredKernelTest;

// Ceiling 0 dB and Mix 1: the clip (and in multi-band the limiter before it) holds the wet signal to
// full scale, so nothing leaves above the output gain.
TEST_P(BrickwallTest, KeepsTheOutputWithinTheOutputGain) {
  wire(GetParam());
  set(ParamId::Drive, 1.0f);
  set(ParamId::Speed, 0.0f);
  set(ParamId::Output, 0.75f);  // output gain 2
  set(ParamId::LowAdjust, 1.0f);
  set(ParamId::HighAdjust, 1.0f);
  const Stereo in{plus(noise(20000, 1.0, 7), sine(20000, 60.0, 1.0)), noise(20000, 1.0, 8)};
  const Stereo out = run(in);
  EXPECT_LE(peak(out.left), 2.0 + 1e-12);
  EXPECT_LE(peak(out.right), 2.0 + 1e-12);
  EXPECT_GT(peak(out.left), 1.5);  // driven into the clip, not silenced
}

INSTANTIATE_TEST_SUITE_P(AllKernels, BrickwallTest,
                         ::testing::Values(kLinkedSingle, kUnlinkedSingle, kMonoSingle, kLinkedMulti, kUnlinkedMulti,
                                           kMonoMulti),
                         wiringName);

TEST_F(KernelTest, MultiBandWithoutBrickwallCanExceedFullScale) {
  set(ParamId::Mode, 1.0f);
  set(ParamId::Brickwall, 0.0f);
  set(ParamId::Drive, 1.0f);
  set(ParamId::LowAdjust, 1.0f);
  set(ParamId::HighAdjust, 1.0f);
  const Stereo out = run(both(plus(noise(20000, 1.0, 9), sine(20000, 60.0, 1.0))));
  EXPECT_GT(peak(out.left), 1.0);
}

// With both shelf gains 1 and every band below its threshold, each band gain is the same, so the
// bands must add back up to the high-passed input.
TEST_F(KernelTest, MultiBandBandsAddUpToTheHighPassedInput) {
  set(ParamId::Mode, 1.0f);
  set(ParamId::Link, 0.0f);
  const std::vector<double> x = plus(plus(sine(6000, 40.0, 0.2), sine(6000, 700.0, 0.2)), noise(6000, 0.2, 10));
  const Stereo out = run(both(x));
  const std::vector<double> hx = highPassed(x);
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_NEAR(out.left[i], delayed(hx, i, kLatency), 1e-9) << "sample " << i;
    ASSERT_NEAR(out.right[i], delayed(hx, i, kLatency), 1e-9) << "sample " << i;
  }
}

// A 40 Hz burst above the threshold and a quiet 5 kHz tone: only the low band's gain falls.
TEST_F(KernelTest, LowBandBurstReducesOnlyTheLowBand) {
  set(ParamId::Mode, 1.0f);
  set(ParamId::Brickwall, 0.0f);
  set(ParamId::Drive, 0.75f);    // drive gain 4: a band gain of 4 means no reduction
  set(ParamId::LowFreq, 1.0f);   // bands split at 200 Hz
  set(ParamId::HighFreq, 0.0f);  // and 1 kHz
  openEditor();                  // the Default program meters gain reduction (VU)
  const std::size_t n = 44100;
  std::vector<double> x = sine(n, 5000.0, 0.05);
  const std::vector<double> burst = sine(n, 40.0, 0.8);
  for (std::size_t i = n / 2; i < n; ++i) x[i] += burst[i];

  const std::size_t window = 4410;  // 4 cycles of 40 Hz, 500 of 5 kHz
  const std::size_t before = n / 2 - window;
  const Stereo quiet = run(both(std::vector<double>(x.begin(), x.begin() + n / 2)));
  const float unreduced = level(0);
  const Stereo loud = run(both(std::vector<double>(x.begin() + n / 2, x.end())));
  const float reduced = level(0);

  const std::vector<double> hx = highPassed(x);
  const double toneIn = amplitudeAt(hx, before - kLatency, window, 5000.0);
  EXPECT_NEAR(amplitudeAt(quiet.left, before, window, 5000.0) / toneIn, 4.0, 0.01);
  const std::size_t during = n / 2 - window - 100;  // in the second half, well inside the burst
  EXPECT_NEAR(amplitudeAt(loud.left, during, window, 5000.0) / toneIn, 4.0, 0.04);
  const double lowIn = amplitudeAt(hx, n / 2 + during - kLatency, window, 40.0);
  EXPECT_LT(amplitudeAt(loud.left, during, window, 40.0) / lowIn, 2.0);

  EXPECT_NEAR(unreduced, 1.0f, 0.02f);
  EXPECT_LT(reduced, 0.6f);
}

// The look-ahead: an impulse reaches the detector Na + 1 samples before the gain stage, so the gain is
// down already when it passes, even with a fast attack far from complete.
TEST_F(KernelTest, ImpulseMeetsAGainAlreadyReduced) {
  set(ParamId::Brickwall, 0.0f);
  set(ParamId::Drive, 0.75f);  // drive gain 4
  set(ParamId::Speed, 0.0f);
  std::vector<double> x(2000, 0.0);
  x[1000] = 1.0;
  const Stereo out = run(both(x));
  EXPECT_LT(peak(out.left), 1.1);
  EXPECT_GT(peak(out.left), 0.9);
}

TEST_F(KernelTest, SilenceSettlesEveryEnvelopeAtThePeakFloor) {
  struct Case {
    float mode;
    std::vector<int> envelopes;
  };
  for (const Case& c : {Case{0.0f, {0}}, Case{1.0f, {0, 1, 2, 3}}}) {
    set(ParamId::Mode, c.mode);
    run(both(noise(4410, 0.8, 11)));
    run(both(std::vector<double>(5 * 44100, 0.0)), 4096);
    for (const int e : c.envelopes)
      EXPECT_NEAR(engine().envelope(e), kPeakFloor, 1e-9) << "mode " << c.mode << " envelope " << e;
  }
}

class SameChannelsTest : public ::testing::Test {
 protected:
  // Runs one wiring in a fresh effect; both channels get x.
  static Stereo runWired(const Wiring& w, float autoOn, float release, const std::vector<double>& x) {
    Rig fx;
    fx.set(ParamId::Mode, w.mode);
    fx.set(ParamId::MonoStereo, w.monoStereo);
    fx.set(ParamId::Link, w.link);
    fx.set(ParamId::LR, w.lr);
    fx.set(ParamId::Auto, autoOn);
    fx.set(ParamId::Release, release);
    fx.set(ParamId::Drive, 0.8f);
    fx.set(ParamId::Speed, 0.3f);
    return fx.run(both(x));
  }

  const std::vector<double> signal = plus(noise(12000, 0.7, 12), sine(12000, 50.0, 0.6));
};

TEST_F(SameChannelsTest, WithAutoOffUnlinkedAndMonoEqualLinked) {
  struct Case {
    Wiring linked;
    Wiring other;
  };
  for (const Case& c : {Case{kLinkedSingle, kUnlinkedSingle}, Case{kLinkedMulti, kUnlinkedMulti},
                        Case{kLinkedSingle, kMonoSingle}, Case{kLinkedMulti, kMonoMulti}}) {
    const Stereo a = runWired(c.linked, 0.0f, 0.5f, signal);
    const Stereo b = runWired(c.other, 0.0f, 0.5f, signal);
    // The mono single band's dry signal is high-passed; at Mix 1 only rounding of the mix remains.
    EXPECT_LE(largestDifference(a.left, b.left), 1e-12) << c.other.name;
    EXPECT_LE(largestDifference(a.right, b.right), 1e-12) << c.other.name;
  }
}

// The unlinked and mono single band leave the auto-release scale out of their Auto release. At
// Release 1 with Long off that scale is exactly 1, so all three agree; elsewhere the linked differs.
TEST_F(SameChannelsTest, OnlyTheLinkedSingleBandScalesItsAutoRelease) {
  const Stereo linked = runWired(kLinkedSingle, 1.0f, 1.0f, signal);
  EXPECT_LE(largestDifference(linked.left, runWired(kUnlinkedSingle, 1.0f, 1.0f, signal).left), 1e-12);
  EXPECT_LE(largestDifference(linked.left, runWired(kMonoSingle, 1.0f, 1.0f, signal).left), 1e-12);

  const Stereo scaled = runWired(kLinkedSingle, 1.0f, 0.0f, signal);
  EXPECT_GT(largestDifference(scaled.left, runWired(kUnlinkedSingle, 1.0f, 0.0f, signal).left), 1e-3);
  EXPECT_GT(largestDifference(scaled.left, runWired(kMonoSingle, 1.0f, 0.0f, signal).left), 1e-3);
}

// The right channel's band smoothers all sit at 200 Hz / 20 Hz while the left's follow the bands, so
// under Auto identical channels come out different.
TEST_F(SameChannelsTest, UnlinkedMultiBandRightChannelHasItsOwnSmoothers) {
  const Stereo out = runWired(kUnlinkedMulti, 1.0f, 0.5f, signal);
  EXPECT_GT(largestDifference(out.left, out.right), 1e-3);
  const Stereo linked = runWired(kLinkedMulti, 1.0f, 0.5f, signal);
  EXPECT_EQ(largestDifference(linked.left, linked.right), 0.0);
}

// Nothing holds the Auto release step below 1: right after a short peak, while the fast smoother runs
// far ahead of the slow one, the envelope swings past the peak floor down to its own floor.
TEST_F(KernelTest, AutoReleaseStepCanOvershootThePeak) {
  host.setSampleRate(22050.0f);
  set(ParamId::HighFreq, 0.0f);  // 1 kHz: both shelves well below this rate's Nyquist frequency
  set(ParamId::Link, 0.0f);
  set(ParamId::Auto, 1.0f);
  set(ParamId::Speed, 0.0f);
  set(ParamId::Release, 0.0f);
  run(both(std::vector<double>(22050, 0.0)));
  ASSERT_NEAR(engine().envelope(0), kPeakFloor, 1e-9);

  std::vector<double> x(200, 0.0);
  x[0] = 1.0;
  double lowest = 1.0;
  for (const double v : x) {
    run(both({v}), 1);
    lowest = std::min(lowest, engine().envelope(0));
  }
  EXPECT_LT(lowest, 0.5 * kPeakFloor);
}

struct PassCase {
  const char* name;
  float mode;
  float lr;
  int passed;  // the channel that only passes through
};

class MonoPassThroughTest : public KernelTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(MonoPassThroughTest, PassedChannelIsTheDelayedInputTimesTheOutputGain) {
  const PassCase& c = GetParam();
  set(ParamId::MonoStereo, 0.0f);
  set(ParamId::Mode, c.mode);
  set(ParamId::LR, c.lr);
  set(ParamId::Output, 0.75f);  // output gain 2
  set(ParamId::Drive, 1.0f);
  const Stereo in{noise(3000, 0.9, 13), noise(3000, 0.9, 14)};
  const Stereo out = run(in);
  const std::vector<double>& x = c.passed == 0 ? in.left : in.right;
  const std::vector<double>& y = c.passed == 0 ? out.left : out.right;
  for (std::size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(y[i], 2.0 * delayed(x, i, kLatency), 1e-14) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Routes, MonoPassThroughTest,
                         ::testing::Values(PassCase{"SingleBandLeftProcessed", 0, 0.5f, 1},
                                           PassCase{"SingleBandRightProcessed", 0, 1.0f, 0},
                                           PassCase{"MultiBandLeftProcessed", 1, 0.5f, 1},
                                           PassCase{"MultiBandRightProcessed", 1, 1.0f, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KernelTest, MonoOnBothChannelsCarriesTheLeftResultOnBoth) {
  set(ParamId::MonoStereo, 0.0f);
  set(ParamId::LR, 0.0f);
  const Stereo out = run({noise(3000, 0.5, 15), noise(3000, 0.5, 16)});
  EXPECT_EQ(out.left, out.right);
  EXPECT_GT(peak(out.left), 0.1);
}

struct MeterCase {
  const char* name;
  float process;
  float source;
  float type;
  std::vector<double> (*signal)();
  double expected;
  double tolerance;
};

std::vector<double> silence() {
  return std::vector<double>(2 * 44100, 0.0);
}
std::vector<double> fullScale() {
  return std::vector<double>(2 * 44100, 1.0);
}
std::vector<double> square() {
  std::vector<double> x(2 * 44100);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = (i / 22) % 2 == 0 ? 1.0 : -1.0;
  return x;
}
std::vector<double> fullSine() {
  return sine(2 * 44100, 1000.0, 1.0);
}

// PPM scale at the default 9.05 ms integration and 1,000 ms return.
const double kPpmScale = std::pow(10.0, std::pow((std::pow(101.0, 0.5) - 1.0) / 1000.0, 0.6) * 0.19);
const double kVuFullScale = 1.4142136 * 1.096;

// Mix 0 with an output gain of 2 makes the Post reading exactly twice the Pre reading; bypass ignores
// the output gain.
class MeterTest : public KernelTest, public ::testing::WithParamInterface<MeterCase> {};

TEST_P(MeterTest, SettlesAtTheBallisticReading) {
  const MeterCase& c = GetParam();
  set(ParamId::Process, c.process);
  set(ParamId::Meters, c.source);
  set(ParamId::MeterType, c.type);
  set(ParamId::VuRefer, 1.0f);  // VU reference 1
  set(ParamId::Mix, 0.0f);
  set(ParamId::Output, 0.75f);
  openEditor();
  const std::vector<double> x = c.signal();
  run(both(x));
  EXPECT_NEAR(level(0), c.expected, c.tolerance);
  EXPECT_NEAR(level(1), c.expected, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, MeterTest,
    ::testing::Values(MeterCase{"VuPreSilence", 1, kPre, kVu, silence, 0.0, 1e-6},
                      MeterCase{"VuPreConstantFullScale", 1, kPre, kVu, fullScale, kVuFullScale, 1e-4},
                      MeterCase{"VuPreSquare", 1, kPre, kVu, square, kVuFullScale, 1e-3},
                      MeterCase{"VuPreSine", 1, kPre, kVu, fullSine, kVuFullScale * 2.0 / std::numbers::pi, 2e-3},
                      MeterCase{"VuPostSquare", 1, kPost, kVu, square, 2.0 * kVuFullScale, 2e-3},
                      MeterCase{"VuGainRedSilence", 1, kGainRed, kVu, silence, 1.0, 1e-3},
                      MeterCase{"PpmPreSilence", 1, kPre, kPpm, silence, 0.0, 1e-6},
                      MeterCase{"PpmPreSquare", 1, kPre, kPpm, square, kPpmScale, 1e-4},
                      MeterCase{"PpmPreSine", 1, kPre, kPpm, fullSine, 0.97 * kPpmScale, 0.03},
                      MeterCase{"PpmPostSquare", 1, kPost, kPpm, square, 2.0 * kPpmScale, 2e-4},
                      MeterCase{"BypassVuPreSquare", 0, kPre, kVu, square, kVuFullScale, 1e-3},
                      MeterCase{"BypassVuPostSquare", 0, kPost, kVu, square, kVuFullScale, 1e-3},
                      MeterCase{"BypassVuGainRedReadsNoReduction", 0, kGainRed, kVu, square, 1.0, 1e-3},
                      MeterCase{"BypassPpmGainRedSquare", 0, kGainRed, kPpm, square, 1.001 / (kPpmScale + 0.001), 1e-3},
                      MeterCase{"BypassPpmGainRedSilence", 0, kGainRed, kPpm, silence, 0.001 / (kPpmScale + 0.001),
                                1e-4}),
    [](const auto& info) { return std::string(info.param.name); });

// The over counter looks at the raw input: a run of exact full-scale samples counts even though the
// kernel's offset pulls every other one just below 1.
TEST_F(KernelTest, OverFlagNeedsAsManyFullScaleSamplesAsTheThreshold) {
  struct Case {
    float process;
    float overIndic;  // threshold 9 q + 1
    int run;
    double value;
    bool lit;
  };
  set(ParamId::Meters, kPre);
  openEditor();
  for (const Case& c :
       {Case{1, 2.0f / 9.0f, 2, 1.0, false}, Case{1, 2.0f / 9.0f, 3, 1.0, true}, Case{1, 2.0f / 9.0f, 3, -1.0, true},
        Case{1, 2.0f / 9.0f, 5, 1.0, true}, Case{0, 2.0f / 9.0f, 2, -1.0, false}, Case{0, 2.0f / 9.0f, 3, 1.0, true},
        Case{1, 0.0f, 1, 1.0, true}, Case{1, 1.0f, 9, 1.0, false}, Case{1, 1.0f, 10, -1.0, true}}) {
    set(ParamId::Process, c.process);
    set(ParamId::OverIndic, c.overIndic);
    std::vector<double> x(256, 0.5);
    std::fill_n(x.begin() + 100, c.run, c.value);
    effect->meters().overFlag[0].store(0.0f);
    run(both(x));
    EXPECT_EQ(overFlag(0) == 1.0f, c.lit) << "process " << c.process << ", threshold " << 9.0f * c.overIndic + 1.0f
                                          << ", " << c.run << " samples of " << c.value;
  }
}

TEST_F(KernelTest, MetersAndCountersHoldWhileTheEditorIsClosed) {
  set(ParamId::Meters, kPre);
  set(ParamId::MeterType, kPpm);
  openEditor();
  run(both(noise(10000, 0.5, 17)));
  std::vector<double> x = noise(10000, 0.5, 18);
  // A counter left at 2, below the threshold: the last two samples the kernel sees, 64 before the end.
  std::fill_n(x.end() - 66, 2, 1.0);
  run(both(x));
  const float left = level(0), right = level(1);
  const auto counts = engine().overCount;
  ASSERT_EQ(counts[0], 2.0f);

  effect->meters().editorOpen.store(0);
  run(both(square()));
  EXPECT_EQ(level(0), left);
  EXPECT_EQ(level(1), right);
  EXPECT_EQ(engine().overCount, counts);
  EXPECT_EQ(overFlag(0), 0.0f);
}

// The bypass gain-reduction smoothers decay towards 0 in silence; they must get there rather than
// lodge in the subnormal range.
TEST_F(KernelTest, DecayedMeterStatesLeaveNoSubnormals) {
  set(ParamId::Process, 0.0f);
  set(ParamId::Meters, kGainRed);
  set(ParamId::MeterType, kPpm);
  openEditor();
  run(both(square()));
  run(both(std::vector<double>(4 * 44100, 0.0)), 4096);
  for (const float v : engine().ppmState) EXPECT_TRUE(v == 0.0f || std::isnormal(v)) << v;
  for (int c = 0; c < 2; ++c) EXPECT_TRUE(level(c) == 0.0f || std::isnormal(level(c)));
}

// Whatever arrives, the filters, envelopes and meters must come back to finite values: non-finite
// samples are replaced, and finite ones too large to square or filter are bounded.
TEST_F(KernelTest, NoInputLeavesTheKernelsStuckOnNaN) {
  constexpr double kHuge = std::numeric_limits<double>::max();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  set(ParamId::Knee, 0.6f);
  set(ParamId::Auto, 1.0f);
  openEditor();
  for (const Wiring& w : {kLinkedSingle, kUnlinkedSingle, kMonoSingle, kLinkedMulti, kUnlinkedMulti, kMonoMulti}) {
    set(ParamId::Mode, w.mode);
    set(ParamId::MonoStereo, w.monoStereo);
    set(ParamId::Link, w.link);
    std::vector<double> x = noise(2000, 0.5, 19);
    x[100] = kHuge;
    x[101] = -kHuge;
    x[300] = kNaN;
    x[301] = kInf;
    x[302] = -kInf;
    run(both(x));
    const Stereo out = run(both(noise(3 * 44100, 0.5, 20)), 4096);
    EXPECT_TRUE(std::isfinite(out.left.back()) && std::isfinite(out.right.back())) << w.name;
    EXPECT_LT(peak(out.left, out.size() - 1000), 10.0) << w.name;
    for (int e = 0; e < 8; ++e) EXPECT_TRUE(std::isfinite(engine().envelope(e))) << w.name << " envelope " << e;
    EXPECT_TRUE(std::isfinite(level(0)) && std::isfinite(level(1))) << w.name;
  }
}

}  // namespace
