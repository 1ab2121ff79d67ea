// Holds the Emberline2 audio path against the independent reference model, sample by sample, over a
// table of settings; and checks that the product's output does not depend on how the host splits its
// blocks or on the sample precision it asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "editions/emberline2/emberline2.h"
#include "platform/vsthost/vst_host.h"
#include "tests/effect/reference_model.h"
#include "tests/support/temp_settings.h"

namespace {

using reference::MeterPreferences;
using reference::ProgramValues;
using reference::ReferenceEmberline2;

// Parameter indices as the host sees them, used both to build ProgramValues and to address
// host.setParameter. Indices 23 and 25 have no name here, so programWith never sets them and no
// case can change them.
enum Param : int {
  kProcess = 0,
  kMode = 1,
  kMonoStereo = 2,
  kLink = 3,
  kDrive = 4,
  kKnee = 5,
  kSpeed = 6,
  kRelease = 7,
  kHighAdjust = 8,
  kLowAdjust = 9,
  kHighFreq = 10,
  kLowFreq = 11,
  kMix = 12,
  kCeiling = 13,
  kOutput = 14,
  kLowSat = 15,
  kMidSat = 16,
  kHighSat = 17,
  kLowRel = 18,
  kMidRel = 19,
  kHighRel = 20,
  kMeters = 21,
  kMeterType = 22,
  kFineTune = 24,
  kWeq = 26,
  kLong = 27,
  kAuto = 28,
  kBrickwall = 29,
  kLeftRight = 30,
};

// Normalised values that select the Meters source, the MeterType and which channel the mono path
// takes (kLeftRight). Cases write them in place of bare numbers.
constexpr float kPre = 0.0f, kGainRed = 0.5f, kPost = 1.0f;  // Meters
constexpr float kVu = 0.0f, kPpm = 1.0f;                     // MeterType
constexpr float kMonoBoth = 0.0f, kMonoLeft = 0.5f, kMonoRight = 1.0f;  // L R

// Absolute per-sample tolerance between model and product output. firstDifference compares
// |expected - actual| against it.
constexpr double kOutputTolerance = 1e-6;
constexpr double kMeterTolerance = 1e-6;  // relative above 1, absolute below
// Both the model and the product get their input in blocks of this many frames in
// ReferenceComparison and Precision. The last block is whatever is left over.
constexpr int kHostBlock = 512;

// One override of a normalised parameter value. programWith applies overrides in order, so a later
// entry for the same index wins.
struct Setting {
  int index;
  float value;
};

// A stereo, linked, single-band compressor with Auto and Brickwall on, moderate drive, 0 dB ceiling
// and output, VU gain-reduction meters.
ProgramValues programWith(const std::vector<Setting>& changes) {
  // kWeq, kLong and kLeftRight are not assigned below. They keep this value-initialised default
  // unless a case's settings name them.
  ProgramValues p{};
  p[kProcess] = 1.0f;
  p[kMode] = 0.0f;
  p[kMonoStereo] = 1.0f;
  p[kLink] = 1.0f;
  p[kDrive] = 0.65f;
  p[kKnee] = 0.55f;
  p[kSpeed] = 0.4f;
  p[kRelease] = 0.45f;
  p[kHighAdjust] = 0.5f;
  p[kLowAdjust] = 0.5f;
  p[kHighFreq] = 0.5f;
  p[kLowFreq] = 0.5f;
  p[kMix] = 1.0f;
  p[kCeiling] = 0.5f;
  p[kOutput] = 0.5f;
  p[kLowSat] = p[kMidSat] = p[kHighSat] = 0.5f;
  p[kLowRel] = p[kMidRel] = p[kHighRel] = 0.5f;
  p[kMeters] = kGainRed;
  p[kMeterType] = kVu;
  p[kFineTune] = 1.0f;
  p[kAuto] = 1.0f;
  p[kBrickwall] = 1.0f;
  // Overrides are applied after every default, so a case only lists what differs from the base
  // program described above.
  for (const Setting& s : changes) p[s.index] = s.value;
  return p;
}

// Fixed-seed uniform noise in [-1, 1).
class NoiseSource {
 public:
  // Mixes the seed so that nearby seeds give unrelated streams. The +1 turns seed 0 into state 1
  // rather than 0, and a xorshift state of 0 would stay 0 for ever.
  explicit NoiseSource(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // Runs one xorshift step, multiplies, then keeps the top 53 bits through the >> 11. Those bits
  // lie in [0, 2^53), and dividing by 2^52 gives [0, 2). Subtracting 1 maps that to [-1, 1); for
  // example bits = 2^52 gives exactly 0.
  double next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const std::uint64_t bits = (state * 0x2545F4914F6CDD1Dull) >> 11;
    return static_cast<double>(bits) / 4503599627370496.0 - 1.0;  // 2^52
  }

 private:
  std::uint64_t state;
};

// size() counts only the left channel. Everything that builds a StereoSignal resizes both channels
// to the same length.
struct StereoSignal {
  std::vector<float> left;
  std::vector<float> right;
  std::size_t size() const { return left.size(); }
};

// Drum-like bursts (a falling-pitch kick and a noisy snare, alternating), a logarithmic sine sweep
// and a noise bed, with a near-silent stretch in the middle so the release gets exercised; scaled so
// the loudest sample is `peak`.
StereoSignal testSignal(double rate, double seconds, double peak, std::uint64_t seed) {
  // The frame count truncates, e.g. 44100 Hz for 0.7 s gives 30870 frames.
  const int n = static_cast<int>(rate * seconds);
  NoiseSource noise(seed);
  std::vector<double> left(n), right(n);
  const double burstEvery = 0.15;
  double sweepPhase = 0.0;
  double kickPhase = 0.0;
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    // Exponential sweep that is 30 Hz at t = 0 and reaches 16 kHz at t = seconds.
    const double sweepHz = 30.0 * std::pow(16000.0 / 30.0, t / seconds);
    // Phase is accumulated rather than computed from t, so the changing frequency never makes the
    // waveform jump.
    sweepPhase += 2.0 * std::numbers::pi * sweepHz / rate;
    double l = 0.25 * std::sin(sweepPhase) + 0.03 * noise.next();
    double r = 0.2 * std::sin(sweepPhase + 0.7) + 0.03 * noise.next();

    // Bursts are 0.15 s apart and alternate. At t = 0.2 s, burst = 1 (a snare) and since = 0.05 s;
    // at t = 0.32 s, burst = 2 (a kick).
    const int burst = static_cast<int>(t / burstEvery);
    const double since = t - burst * burstEvery;
    if (burst % 2 == 0) {
      // The kick's pitch falls from 140 Hz towards 50 Hz with a 30 ms time constant, while its
      // level decays over 120 ms.
      kickPhase += 2.0 * std::numbers::pi * (50.0 + 90.0 * std::exp(-since / 0.03)) / rate;
      const double kick = std::sin(kickPhase) * std::exp(-since / 0.12);
      l += kick;
      r += 0.9 * kick;
    } else {
      // Resetting during snares makes every kick start at phase zero.
      kickPhase = 0.0;
      const double decay = std::exp(-since / 0.06);
      const double snare = (0.7 * noise.next() + 0.3 * std::sin(2.0 * std::numbers::pi * 180.0 * since)) * decay;
      l += 0.6 * snare;
      r += snare;
    }
    // For 0.7 s this quiets 0.42 s to 0.49 s by 80 dB. The quiet stretch lets gain reduction
    // release before the bursts return.
    if (t > 0.6 * seconds && t < 0.7 * seconds) {
      l *= 1e-4;
      r *= 1e-4;
    }
    left[i] = l;
    right[i] = r;
  }
  // Normalisation happens in double before the single rounding to float. A peak above 1, such as
  // 1.6, deliberately drives the input past full scale.
  double loudest = 0.0;
  for (int i = 0; i < n; ++i) loudest = std::max({loudest, std::abs(left[i]), std::abs(right[i])});
  StereoSignal s;
  s.left.resize(n);
  s.right.resize(n);
  for (int i = 0; i < n; ++i) {
    s.left[i] = static_cast<float>(left[i] * peak / loudest);
    s.right[i] = static_cast<float>(right[i] * peak / loudest);
  }
  return s;
}

// The product, hosted as a host would, started from a clean state with the given settings.
class Product {
 public:
  // Order matters. Rate and block size are set and the effect started before any parameter is
  // written. Then the program goes to indices 0 up to kProgramValueCount, and the six meter
  // preferences go to indices 43 through 48 in the listed order.
  Product(double rate, const ProgramValues& program, const MeterPreferences& preferences, bool editorOpen,
          int blockSize) {
    if (!host.attach([](audioMasterCallback cb) { return (new emberline2::Emberline(cb))->getAeffect(); }))
      throw std::runtime_error("the effect did not load: " + host.error());
    host.open();
    host.setSampleRate(static_cast<float>(rate));
    host.setBlockSize(blockSize);
    host.mainsChanged(true);
    for (int i = 0; i < reference::kProgramValueCount; ++i) host.setParameter(i, program[i]);
    const std::array<float, 6> meterValues{preferences.vuIntegration, preferences.vuReference,
                                           preferences.ppmIntegration, preferences.ppmReturn,
                                           preferences.overIndicator, preferences.knobMode};
    // The indices follow the order of meterValues: vuIntegration at 43 through knobMode at 48.
    for (int i = 0; i < 6; ++i) host.setParameter(43 + i, meterValues[i]);
    // Changes land at the next piece boundary and some clear buffers: start both sides clean.
    host.mainsChanged(false);
    host.mainsChanged(true);
    // Set only after the restart, on the meters the effect exposes, so model and product meter
    // under the same editor state from the first block.
    effect().meters().editorOpen.store(editorOpen ? 1 : 0);
  }
  // close() runs in the destructor body. After it, host and then settings are destroyed in reverse
  // declaration order, which is what the comment on settings relies on.
  ~Product() { host.close(); }

  template <typename Sample>
  void process(const std::vector<Sample>& inLeft, const std::vector<Sample>& inRight, std::vector<Sample>& outLeft,
               std::vector<Sample>& outRight, std::size_t from, int frames) {
    // Copies frames samples starting at from out of each input channel. from + frames must not
    // pass the end of the input or output vectors.
    vsthost::ChannelBuffers<Sample> in{{inLeft.begin() + from, inLeft.begin() + from + frames},
                                       {inRight.begin() + from, inRight.begin() + from + frames}};
    vsthost::ChannelBuffers<Sample> out(2, std::vector<Sample>(frames));
    bool processed = false;
    // The sample type picks the host entry point: float goes to processReplacing, anything else to
    // processDoubleReplacing.
    if constexpr (std::is_same_v<Sample, float>)
      processed = host.processReplacing(in, out, frames);
    else
      processed = host.processDoubleReplacing(in, out, frames);
    // A failing ASSERT only returns from this member function. The test goes on with this block's
    // output samples left as they were.
    ASSERT_TRUE(processed);
    std::copy(out[0].begin(), out[0].end(), outLeft.begin() + from);
    std::copy(out[1].begin(), out[1].end(), outRight.begin() + from);
  }

  // Reads the meter atomics the effect publishes. The level and over flag are read just as the
  // editor would read them.
  float meterLevel(int ch) { return effect().meters().level[ch].load(); }
  float overFlag(int ch) { return effect().meters().overFlag[ch].load(); }
  // Clears every over flag the effect holds, the same way the editor acknowledges them.
  void clearOverFlags() {
    for (auto& flag : effect().meters().overFlag) flag.store(0.0f);
  }

 private:
  // The static_cast assumes the object behind the AEffect that attach created is an
  // EmberlineEffect.
  effect::EmberlineEffect& effect() { return *static_cast<effect::EmberlineEffect*>(host.effect()->object); }

  testsupport::TempSettingsRoot settings;  // outlives the plug-in, which saves its preferences on close
  vsthost::Host host;
};

struct Difference {
  std::size_t index = 0;
  double expected = 0.0;
  double actual = 0.0;
};

// Scans expected.size() samples, so actual must be at least that long. With tolerance 0.0 only
// bit-equal values pass, apart from +0 against -0.
template <typename Sample>
std::optional<Difference> firstDifference(const std::vector<Sample>& expected, const std::vector<Sample>& actual,
                                          double tolerance) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const double e = expected[i];
    const double a = actual[i];
    // Written so that a NaN on either side counts as a difference.
    if (!(std::abs(e - a) <= tolerance)) return Difference{i, e, a};
  }
  return std::nullopt;
}

// Serves only the failure message. A NaN on either side leaves worst unchanged, because std::max
// keeps its first argument when the comparison is false.
double largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
  double worst = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(double(a[i]) - double(b[i])));
  return worst;
}

bool metersAgree(float expected, float actual) {
  return std::abs(double(expected) - double(actual)) <= kMeterTolerance * std::max(1.0, std::abs(double(expected)));
}

// ---------------------------------------------------------------------------------------------------

struct Case {
  // Aggregate-initialised positionally in comparisonCases: name, rate, settings, seconds, peak,
  // preferences, edgeSamples. Trailing fields keep these defaults.
  std::string name;
  double rate = 44100.0;
  std::vector<Setting> settings;
  double seconds = 0.7;
  double peak = 0.9;
  MeterPreferences preferences{};
  bool edgeSamples = false;  // non-finite samples, and runs of exactly full-scale ones
};

// Lets gtest print a failing parameter by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// Each entry reads positionally. {"BypassVuPre", 44100, {...}, 0.7, 1.3} runs 0.7 s of signal
// peaking at 1.3 with default meter preferences.
std::vector<Case> comparisonCases() {
  MeterPreferences slowVu;
  slowVu.vuIntegration = 0.8f;
  slowVu.vuReference = 0.7f;
  MeterPreferences quickPpm;
  quickPpm.ppmIntegration = 0.0f;  // no integration: the attack coefficient is 1
  quickPpm.ppmReturn = 0.25f;
  quickPpm.overIndicator = 0.0f;  // a single over sample lights the flag
  // Also slows PPM integration, so the long, slow case meters with both.
  MeterPreferences patientOver;
  patientOver.overIndicator = 1.0f;  // ten samples
  patientOver.ppmIntegration = 0.8f;

  return {
      // Bypass: the dry ring alone, and the bypass flavours of every meter.
      {"BypassVuPre", 44100, {{kProcess, 0}, {kMeters, kPre}, {kOutput, 0.9f}, {kMix, 0.2f}}, 0.7, 1.3},
      {"BypassPpmGainRed", 44100, {{kProcess, 0}, {kMeterType, kPpm}}, 0.7, 1.1},
      {"BypassVuGainRed", 44100, {{kProcess, 0}}, 0.7, 1.2},
      {"BypassWeqPpmPost", 44100, {{kProcess, 0}, {kWeq, 1}, {kMeters, kPost}, {kMeterType, kPpm}}, 0.7, 1.2},

      // Single band.
      {"StereoLinkedSingleBand", 44100, {}},
      {"StereoLinkedSingleBandHot", 44100, {{kDrive, 0.85f}, {kMeters, kPost}}, 0.7, 1.6},
      {"StereoLinkedSingleBandAutoOffBrickwallOff", 44100,
       {{kAuto, 0}, {kBrickwall, 0}, {kDrive, 0.8f}, {kMeters, kPost}}, 0.7, 1.5},
      {"StereoLinkedSingleBandLongSlow", 44100,
       {{kLong, 1}, {kSpeed, 0.9f}, {kRelease, 0.8f}, {kMeterType, kPpm}}, 0.7, 1.2, patientOver},
      {"StereoLinkedSingleBandFastSoftKnee", 44100,
       {{kSpeed, 0.0f}, {kKnee, 0.1f}, {kDrive, 0.75f}, {kMeters, kPre}, {kMeterType, kPpm}}, 0.7, 1.2, quickPpm},
      {"StereoLinkedSingleBandHardKneeMode0", 44100, {{kKnee, 0.0f}, {kRelease, 0.1f}, {kSpeed, 1.0f}}},
      {"StereoLinkedSingleBandKneeMode1Zero", 44100, {{kKnee, 0.25f}, {kAuto, 0}}},
      {"StereoLinkedSingleBandFullKnee", 44100, {{kKnee, 1.0f}, {kDrive, 1.0f}, {kFineTune, 0.0f}}},
      {"StereoUnlinkedSingleBand", 44100, {{kLink, 0}}},
      {"StereoUnlinkedSingleBandAutoOffPpmPost", 44100,
       {{kLink, 0}, {kAuto, 0}, {kKnee, 0.9f}, {kMeters, kPost}, {kMeterType, kPpm}}, 0.7, 1.3},
      {"MonoBothSingleBand", 44100, {{kMonoStereo, 0}, {kLeftRight, kMonoBoth}, {kMix, 0.7f}, {kMeters, kPre}}},
      {"MonoLeftSingleBand", 44100,
       {{kMonoStereo, 0}, {kLeftRight, kMonoLeft}, {kOutput, 0.7f}, {kMeterType, kPpm}}, 0.7, 1.1},
      {"MonoRightSingleBand", 44100, {{kMonoStereo, 0}, {kLeftRight, kMonoRight}, {kCeiling, 0.8f}}},

      // Tone, fine tune, mix, ceiling and output.
      {"ShelvesAtHalfFineTune", 44100,
       {{kHighAdjust, 0.85f}, {kLowAdjust, 0.2f}, {kHighFreq, 0.3f}, {kLowFreq, 0.8f}, {kFineTune, 0.67f}}},
      {"MixCeilingOutput", 44100, {{kMix, 0.35f}, {kCeiling, 0.75f}, {kOutput, 0.3f}, {kMeters, kPost}}, 0.7, 1.2},
      {"CeilingBelowFullScale", 44100, {{kCeiling, 0.2f}, {kKnee, 0.6f}, {kMeterType, kPpm}}},
      {"CeilingBelowFullScaleKneeMode0", 44100, {{kCeiling, 0.3f}, {kKnee, 0.15f}, {kBrickwall, 0}}, 0.7, 1.4},
      {"MeterPreferences", 44100, {{kMeters, kPre}, {kHighAdjust, 0.2f}, {kLowAdjust, 0.9f}}, 0.7, 1.2, slowVu},

      // Multi band.
      {"StereoLinkedMultiBand", 44100, {{kMode, 1}}},
      {"StereoLinkedMultiBandBrickwallOff", 44100, {{kMode, 1}, {kBrickwall, 0}, {kMeters, kPost}}, 0.7, 1.4},
      {"StereoLinkedMultiBandBandSettings", 44100,
       {{kMode, 1}, {kLowSat, 0.2f}, {kMidSat, 0.7f}, {kHighSat, 0.9f}, {kLowRel, 0.1f}, {kMidRel, 0.6f},
        {kHighRel, 0.95f}, {kHighAdjust, 0.7f}, {kLowAdjust, 0.35f}}},
      {"StereoLinkedMultiBandAutoOffSoftKnee", 44100,
       {{kMode, 1}, {kAuto, 0}, {kKnee, 0.05f}, {kDrive, 0.8f}, {kMeterType, kPpm}}, 0.7, 1.3},
      {"StereoLinkedMultiBandLong", 44100, {{kMode, 1}, {kLong, 1}, {kRelease, 0.7f}, {kSpeed, 0.75f}}},
      {"StereoUnlinkedMultiBand", 44100, {{kMode, 1}, {kLink, 0}, {kMeterType, kPpm}}},
      {"StereoUnlinkedMultiBandBrickwallOffLong", 44100, {{kMode, 1}, {kLink, 0}, {kBrickwall, 0}, {kLong, 1}}},
      {"MonoBothMultiBand", 44100, {{kMode, 1}, {kMonoStereo, 0}, {kLeftRight, kMonoBoth}}},
      {"MonoLeftMultiBand", 44100, {{kMode, 1}, {kMonoStereo, 0}, {kLeftRight, kMonoLeft}, {kMix, 0.5f}}},
      {"MonoRightMultiBand", 44100,
       {{kMode, 1}, {kMonoStereo, 0}, {kLeftRight, kMonoRight}, {kMeterType, kPpm}, {kMeters, kPost}}},

      // WEQ: oversampled kernels, the WEQ ring and the brickwall clip after decimation.
      {"WeqSingleBandBrickwall", 44100, {{kWeq, 1}}, 0.7, 1.4},
      {"WeqSingleBandOutputBoost", 44100, {{kWeq, 1}, {kOutput, 0.8f}, {kMeters, kPost}}, 0.7, 1.5},
      {"WeqSingleBandBrickwallOff", 44100, {{kWeq, 1}, {kBrickwall, 0}, {kLink, 0}}, 0.7, 1.3},
      {"WeqMultiBandUnlinkedBrickwallOff", 44100, {{kWeq, 1}, {kMode, 1}, {kLink, 0}, {kBrickwall, 0}}},
      {"WeqMonoLeftMultiBand", 44100,
       {{kWeq, 1}, {kMode, 1}, {kMonoStereo, 0}, {kLeftRight, kMonoLeft}, {kMeterType, kPpm}}},

      // Non-finite input samples are taken as silence; exactly full scale counts as an over.
      {"EdgeInputSamples", 44100, {{kMeters, kPre}}, 0.7, 0.9, {}, true},
      {"EdgeInputSamplesBypassPost", 44100, {{kMeters, kPost}, {kProcess, 0}}, 0.7, 0.9, {}, true},

      // Higher rates: longer rings and windows; WEQ is refused above 100 kHz.
      {"Rate96kSingleBand", 96000, {{kSpeed, 0.6f}}, 0.35},
      {"Rate96kWeqMultiBand", 96000, {{kWeq, 1}, {kMode, 1}}, 0.3},
      {"Rate96kMonoRightSingleBandWeq", 96000, {{kWeq, 1}, {kMonoStereo, 0}, {kLeftRight, kMonoRight}}, 0.3, 1.2},
      {"Rate192kSingleBandWeqRefused", 192000, {{kWeq, 1}, {kSpeed, 1.0f}}, 0.2},
      {"Rate192kMultiBandUnlinked", 192000, {{kMode, 1}, {kLink, 0}, {kMeters, kPost}}, 0.2, 1.2},
  };
}

// The fixed seed 7 makes the model and the product see the same signal for a given rate and
// length.
StereoSignal signalFor(const Case& c) {
  StereoSignal s = testSignal(c.rate, c.seconds, c.peak, 7);
  if (c.edgeSamples) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Starts at 1000 and repeats every 4321 frames. The i + 8 bound keeps the highest index
    // written, i + 7, inside the signal.
    for (std::size_t i = 1000; i + 8 < s.size(); i += 4321) {
      s.left[i] = nan;
      // The sign alternates per group. i = 1000 gives 1000 / 4321 = 0, so -inf; i = 5321 gives 1,
      // so +inf.
      s.right[i + 1] = (i / 4321) % 2 ? inf : -inf;
      // Two, then three full-scale samples in a row: the second run reaches the default threshold.
      s.left[i + 3] = s.left[i + 4] = 1.0f;
      s.right[i + 5] = s.right[i + 6] = s.right[i + 7] = -1.0f;
    }
  }
  return s;
}

class ReferenceComparison : public testing::TestWithParam<Case> {};

TEST_P(ReferenceComparison, ProductOutputMetersAndOversFollowTheModel) {
  const Case& c = GetParam();
  const ProgramValues program = programWith(c.settings);
  const StereoSignal in = signalFor(c);

  // Both sides are started from the same program and preferences, and both are run with the editor
  // open.
  ReferenceEmberline2 model(c.rate, program, c.preferences, true);
  Product product(c.rate, program, c.preferences, true, kHostBlock);

  const std::size_t n = in.size();
  std::vector<float> expectedLeft(n), expectedRight(n), actualLeft(n), actualRight(n);
  bool metersReported = false;
  // At 44.1 kHz for 0.7 s this gives 60 full blocks of 512 and a final block of 150.
  for (std::size_t from = 0; from < n; from += kHostBlock) {
    const int frames = static_cast<int>(std::min<std::size_t>(kHostBlock, n - from));
    model.process(std::span(in.left).subspan(from, frames), std::span(in.right).subspan(from, frames),
                  std::span(expectedLeft).subspan(from, frames), std::span(expectedRight).subspan(from, frames));
    product.process(in.left, in.right, actualLeft, actualRight, from, frames);
    const bool last = from + frames == n;
    // Reports only the first block where meters disagree, so a lasting divergence produces one
    // failure, not hundreds.
    for (int ch = 0; ch < 2 && !metersReported; ++ch) {
      const bool levelOk = metersAgree(model.meterLevel(ch), product.meterLevel(ch));
      const bool overOk = model.overFlag(ch) == product.overFlag(ch);
      if (levelOk && overOk) continue;
      ADD_FAILURE() << "meters differ after sample " << from + frames << ", channel " << ch << ": level model "
                    << model.meterLevel(ch) << " product " << product.meterLevel(ch) << ", over flag model "
                    << model.overFlag(ch) << " product " << product.overFlag(ch);
      metersReported = true;
    }
    // Cleared after every block, as the editor does, so each block's overs count on their own.
    if (!last) {
      model.clearOverFlags();
      product.clearOverFlags();
    }
  }

  const std::array<const char*, 2> names{"left", "right"};
  const std::array<const std::vector<float>*, 2> expected{&expectedLeft, &expectedRight};
  const std::array<const std::vector<float>*, 2> actual{&actualLeft, &actualRight};
  for (int ch = 0; ch < 2; ++ch) {
    if (const auto d = firstDifference(*expected[ch], *actual[ch], kOutputTolerance)) {
      ADD_FAILURE() << names[ch] << " output first differs at sample " << d->index << ": model " << d->expected
                    << " product " << d->actual << " (largest difference "
                    << largestDifference(*expected[ch], *actual[ch]) << ")";
    }
  }
  for (int ch = 0; ch < 2; ++ch) {
    // EXPECT_PRED2 prints both meter values when they disagree.
    EXPECT_PRED2(metersAgree, model.meterLevel(ch), product.meterLevel(ch)) << names[ch] << " meter at the end";
    EXPECT_EQ(model.overFlag(ch), product.overFlag(ch)) << names[ch] << " over flag at the end";
  }
}

// Test names come from Case::name, so every name in comparisonCases must be unique and a valid
// gtest identifier.
INSTANTIATE_TEST_SUITE_P(Settings, ReferenceComparison, testing::ValuesIn(comparisonCases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------------
// The model's own alignment: wet and dry leave the effect together, at the reported latency, whatever
// the rate, WEQ and Process say. Without this a shared misreading of the ring positions could pass.

struct AlignmentCase {
  // Expected latency in samples of the model at this rate.
  double rate;
  int latency;
};

TEST(ReferenceModelAlignment, ImpulseLeavesAtTheReportedLatencyOnBothPaths) {
  const std::vector<AlignmentCase> rates{{44100, 639}, {96000, 1151}, {192000, 2175}};
  const std::vector<std::vector<Setting>> paths{
      {{kProcess, 0}},
      {{kProcess, 0}, {kWeq, 1}},
      {{kMix, 0.0f}},
      {{kMix, 1.0f}, {kDrive, 0.5f}, {kBrickwall, 0}},
      {{kMix, 1.0f}, {kDrive, 0.5f}, {kBrickwall, 0}, {kWeq, 1}},
      {{kMix, 1.0f}, {kDrive, 0.5f}, {kBrickwall, 0}, {kMode, 1}},
  };
  // The impulse sits away from the start so any warm-up output cannot be mistaken for it.
  constexpr int kAt = 300;
  for (const AlignmentCase& r : rates) {
    for (std::size_t p = 0; p < paths.size(); ++p) {
      ReferenceEmberline2 model(r.rate, programWith(paths[p]), {}, false);
      // Leaves 400 samples after the expected arrival, so a late peak still falls inside the
      // buffer.
      std::vector<float> in(kAt + r.latency + 400, 0.0f), outLeft(in.size()), outRight(in.size());
      in[kAt] = 0.5f;
      // The same buffer feeds both channels; only the left output is checked.
      model.process(in, in, outLeft, outRight);
      // Picks the first sample of largest magnitude. At 44.1 kHz the test expects it at index 300
      // + 639 = 939.
      const auto loudest = std::max_element(outLeft.begin(), outLeft.end(),
                                            [](float a, float b) { return std::abs(a) < std::abs(b); });
      EXPECT_EQ(loudest - outLeft.begin(), kAt + r.latency) << "rate " << r.rate << ", path " << p;
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// Properties of the product alone.

StereoSignal splitSignal(double rate) { return testSignal(rate, 0.3, 1.2, 11); }

struct SplitCase {
  std::string name;
  std::vector<Setting> settings;
};

class BlockSplit : public testing::TestWithParam<SplitCase> {};

std::ostream& operator<<(std::ostream& os, const SplitCase& c) { return os << c.name; }

TEST_P(BlockSplit, OutputAndMetersDoNotDependOnTheHostBlockSize) {
  const ProgramValues program = programWith(GetParam().settings);
  const StereoSignal in = splitSignal(44100);
  struct Run {
    std::vector<float> left, right;
    std::array<float, 2> meters{}, overs{};
  };
  // A fresh Product per run, with the host block size set to the size it is then fed. Runs share
  // no state apart from the input and the program.
  const auto runWithBlocks = [&](int block) {
    Product product(44100, program, {}, true, block);
    Run run{std::vector<float>(in.size()), std::vector<float>(in.size())};
    // The last call takes the remainder. 0.3 s at 44.1 kHz is 13230 frames, so blocks of 1000 end
    // with 230.
    for (std::size_t from = 0; from < in.size(); from += block)
      product.process(in.left, in.right, run.left, run.right, from,
                      static_cast<int>(std::min<std::size_t>(block, in.size() - from)));
    for (int ch = 0; ch < 2; ++ch) {
      run.meters[ch] = product.meterLevel(ch);
      run.overs[ch] = product.overFlag(ch);
    }
    return run;
  };

  // Blocks of 4096 serve as the reference. Every other split must match it bit for bit, as the 0.0
  // tolerance below requires.
  const Run whole = runWithBlocks(4096);
  for (const int block : {1, 7, 64, 1000}) {
    const Run split = runWithBlocks(block);
    if (const auto d = firstDifference(whole.left, split.left, 0.0))
      ADD_FAILURE() << "blocks of " << block << ": left differs at sample " << d->index;
    if (const auto d = firstDifference(whole.right, split.right, 0.0))
      ADD_FAILURE() << "blocks of " << block << ": right differs at sample " << d->index;
    // The over flag is latched at the end of each call, so only the level must match exactly.
    EXPECT_EQ(whole.meters, split.meters) << "blocks of " << block;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BlockSplit,
    testing::Values(SplitCase{"WeqMultiBandLinked", {{kWeq, 1}, {kMode, 1}, {kMeterType, kPpm}}},
                    SplitCase{"SingleBandUnlinked", {{kLink, 0}, {kMeters, kPost}}},
                    SplitCase{"Bypass", {{kProcess, 0}, {kMeters, kPre}}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// Two identical products, one fed float and one fed the same samples widened to double. Double
// output rounded to float must equal the float output exactly, and the meters must match exactly.
TEST(Precision, DoubleProcessingGivesTheFloatResultsBeforeRounding) {
  for (const auto& settings : std::vector<std::vector<Setting>>{{{kWeq, 1}, {kMode, 1}}, {{kLink, 0}}}) {
    const ProgramValues program = programWith(settings);
    const StereoSignal in = splitSignal(44100);
    const std::size_t n = in.size();

    Product single(44100, program, {}, true, kHostBlock);
    Product twice(44100, program, {}, true, kHostBlock);
    std::vector<float> floatLeft(n), floatRight(n);
    // Widening float to double is exact, so both products see identical sample values.
    const std::vector<double> inLeft(in.left.begin(), in.left.end()), inRight(in.right.begin(), in.right.end());
    std::vector<double> doubleLeft(n), doubleRight(n);
    for (std::size_t from = 0; from < n; from += kHostBlock) {
      const int frames = static_cast<int>(std::min<std::size_t>(kHostBlock, n - from));
      single.process(in.left, in.right, floatLeft, floatRight, from, frames);
      twice.process(inLeft, inRight, doubleLeft, doubleRight, from, frames);
    }
    // Rounding happens only here, once per sample, after the whole double run.
    const std::vector<float> roundedLeft(doubleLeft.begin(), doubleLeft.end());
    const std::vector<float> roundedRight(doubleRight.begin(), doubleRight.end());
    if (const auto d = firstDifference(floatLeft, roundedLeft, 0.0))
      ADD_FAILURE() << "left differs at sample " << d->index << ": float " << d->expected << " double " << d->actual;
    if (const auto d = firstDifference(floatRight, roundedRight, 0.0))
      ADD_FAILURE() << "right differs at sample " << d->index << ": float " << d->expected << " double " << d->actual;
    for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(single.meterLevel(ch), twice.meterLevel(ch));
  }
}

}  // namespace
