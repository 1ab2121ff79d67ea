// Steps the seven kernels share. They work on state that a kernel run has copied into locals, so the
// per-sample loops touch the engine only through its rings, and the kernels differ only in wiring.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "effect/biquad_section.h"
#include "effect/dsp_engine.h"
#include "effect/working_values.h"

namespace effect::steps {

// Added to every detector peak: a silent envelope rests here rather than at its 1e-6 floor.
inline constexpr double kPeakFloor = 0.0009766;
inline constexpr double kEnvelopeFloor = 1e-6;
// Headroom on the wide-band peaks for overshoot between samples.
inline constexpr double kPeakMargin = 1.0115795;
// Far beyond any real signal, yet small enough that squares and filter states stay finite: an input
// that overflowed once would leave infinities (and then NaN) in recursive states for good.
inline constexpr double kInputLimit = 1e12;

inline double limitInput(double x) noexcept {
  return std::clamp(x, -kInputLimit, kInputLimit);
}
inline double clipToFullScale(double x) noexcept {
  return std::clamp(x, -1.0, 1.0);
}

// An input sample as it arrived (bounded), and with the kernel's alternating offset.
struct Input {
  double raw;
  double x;
};

inline Input takeInput(const double* in, int i, double o) noexcept {
  const double raw = limitInput(in[i]);
  return {raw, raw + o};
}

// The fixed 15 Hz high-pass; the offset rides on its output.
inline double highPass15(DirectFormOne& f, double x, double o) noexcept {
  const double y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2 + o;
  f.x2 = f.x1;
  f.x1 = x;
  f.y2 = f.y1;
  f.y1 = y;
  return y;
}

// A shelf filter; the offset rides on the newest state value.
inline double shelfFilter(DirectFormTwo& f, double x, double o) noexcept {
  const double v = x - f.a1 * f.w1 - f.a2 * f.w2;
  const double y = f.b0 * v + f.b1 * f.w1 + f.b2 * f.w2;
  f.w2 = f.w1;
  f.w1 = v + o;
  return y;
}

struct ChannelFilters {
  DirectFormOne highPass;
  DirectFormTwo lowShelfHighPass;
  DirectFormTwo highShelfLowPass;
};

struct ShelfGains {
  double low = 1.0;
  double high = 1.0;
};

// The filters of one channel where the engine keeps them, for the short runs that advance them there.
struct ChannelFilterPlaces {
  DirectFormOne& highPass;
  DirectFormTwo& lowShelfHighPass;
  DirectFormTwo& highShelfLowPass;
};

// Tone controls: what lies below the low shelf and above the high shelf is scaled by its gain. F is
// ChannelFilters or ChannelFilterPlaces.
template <class F>
inline double shelve(F& f, double h, const ShelfGains& g, double o) noexcept {
  const double below = h - shelfFilter(f.lowShelfHighPass, h, o);
  const double above = h - shelfFilter(f.highShelfLowPass, h, o);
  return h + below * (g.low - 1.0) + above * (g.high - 1.0);
}

inline constexpr int kBandCount = 3;
using BandValues = std::array<double, kBandCount>;  // low, mid, high

// The same two filters split the signal into bands that add up to h when both shelf gains are 1.
inline BandValues splitBands(ChannelFilters& f, double h, const ShelfGains& g, double o) noexcept {
  const double aboveLow = shelfFilter(f.lowShelfHighPass, h, o);
  const double above = h - shelfFilter(f.highShelfLowPass, h, o);
  return {(h - aboveLow) * g.low, aboveLow - above, above * g.high};
}

struct Positions {
  int peakMask = 0;
  int delayMask = 0;
  int write = 0;       // P: where the signal, band and peak rings are written
  int read = 0;        // Q: where they leave the look-ahead window
  int bandRead = 0;    // Q2: where the band sums leave the hold window
  int delayWrite = 0;  // D
  int delayRead = 0;   // E: where the wet rings are read

  // The dry entry written L - 1 samples ago.
  int dryRead() const noexcept { return (delayWrite + 1) & delayMask; }
  void advance() noexcept {
    delayWrite = (delayWrite + 1) & delayMask;
    delayRead = (delayRead + 1) & delayMask;
    write = (write + 1) & peakMask;
    read = (read + 1) & peakMask;
    bandRead = (bandRead + 1) & peakMask;
  }
};

// Look-ahead maximum: m goes into every position from P back towards Q that holds less, so the entry
// reaching Q is the largest peak of the window it crossed. A falling signal costs one write.
inline void fillPeaks(double* ring, int write, int read, int mask, double m) noexcept {
  ring[write] = m;
  for (int older = (write - 1) & mask; older != read && m > ring[older]; older = (older - 1) & mask) ring[older] = m;
  if (m > ring[read]) ring[read] = m;
}

// How an envelope follows its peaks: up with the rise coefficient, down with the fall coefficient,
// which Auto scales by how far the fast smoother runs ahead of the slow one. Nothing keeps that scaled
// step below 1, so a fast release may swing the envelope past the peak for a sample.
struct FollowLaw {
  double rise = 1.0;
  double fall = 1.0;
  bool autoOn = false;
  double ratio = 0.0;  // weight of fast / slow
  double slope = 0.0;  // weight of r / (r + 1)
  double base = 0.0;
  double scale = 1.0;
  double extraScale = 1.0;  // the auto-release scale where a kernel applies it, else 1
};

inline double follow(double env, double p, double fast, double slow, const FollowLaw& law) noexcept {
  if (p > env) {
    env += (p - env) * law.rise;
  } else if (law.autoOn) {
    // Both smoothers follow positive peaks; the clamps only make r >= 0 (so r + 1 >= 1) certain.
    const double r = law.ratio * std::max(fast, 0.0) / (std::max(slow, 0.0) + 1e-6);
    env += (p - env) * law.fall * (law.slope * r / (r + 1.0) + law.base) * law.scale * law.extraScale;
  } else {
    env += (p - env) * law.fall;
  }
  return std::max(env, kEnvelopeFloor);
}

// The static curve. S = envelope times sense; the gain brings the envelope to the curve's level.
struct GainCurve {
  int kneeMode = 0;
  double knee = 0.0;        // knee amount k
  double u = 1.4;           // U = 1.4 a of knee mode 1
  double sense = 1.0;       // drive gain (over the band's saturation gain) times the knee value at the ceiling
  double saturation = 1.0;  // the band's saturation gain G; 1 for the wide-band detectors
};

inline double curveLevel(double s, const GainCurve& c) noexcept {
  if (c.kneeMode == 0) return (1.0 - c.knee) * std::min(s, 1.0) + c.knee * (s < 1.0 ? 2.0 * s - s * s : 1.0);
  const double bent = s * c.u / (s + c.u - 1.0);  // U >= 1.4, so the divisor stays above 0.4
  return bent < 1.0 ? 2.0 * bent - bent * bent : 1.0;
}

// env never drops below kEnvelopeFloor, so the division is safe.
inline double curveGain(double env, const GainCurve& c) noexcept {
  return c.saturation * curveLevel(env * c.sense, c) / env;
}

// Where a detector keeps its state in the engine.
struct DetectorSlots {
  int peakRing;
  int fast;  // section places of the Auto smoothers
  int slow;
  int envelope;
};

// Envelope slots: 0 is the first wide-band detector (single band) or the first limiter (multi-band);
// 1 the right wide-band detector of the unlinked single band, or the first low band; 2 and 3 the first
// mid and high band; 4 the right limiter; 5 to 7 the right bands.
inline constexpr DetectorSlots kWide{kPeakLeft, kFastWide, kSlowWide, 0};
inline constexpr DetectorSlots kRightWide{kPeakRight, kRightFastWide, kRightSlowWide, 1};
inline constexpr DetectorSlots kRightLimiter{kPeakRight, kRightFastWide, kRightSlowWide, 4};
inline constexpr std::array<DetectorSlots, kBandCount> kBands{{
    {kBandPeakLowLeft, kFastLow, kSlowLow, 1},
    {kBandPeakMidLeft, kFastMid, kSlowMid, 2},
    {kBandPeakHighLeft, kFastHigh, kSlowHigh, 3},
}};
// The right bands' smoothers all sit at 200 Hz and 20 Hz, unlike the first bands'.
inline constexpr std::array<DetectorSlots, kBandCount> kRightBands{{
    {kBandPeakLowRight, kRightFastLow, kRightSlowLow, 5},
    {kBandPeakMidRight, kRightFastMid, kRightSlowMid, 6},
    {kBandPeakHighRight, kRightFastHigh, kRightSlowHigh, 7},
}};

// One look-ahead detector as a kernel run advances it.
struct Detector {
  DetectorSlots slots;
  double* peaks;
  BiquadSection fast;
  BiquadSection slow;
  double env;

  // The peak leaving the window at read, after m entered it at write.
  double take(double m, int write, int read, int mask) noexcept {
    fillPeaks(peaks, write, read, mask, m);
    const double p = peaks[read];
    peaks[read] = 0.0;
    return p;
  }
  void track(double p, const FollowLaw& law) noexcept {
    const double f = fast.process(p);
    const double s = slow.process(p);
    env = follow(env, p, f, s, law);
  }
};

// Peak fill, envelope and gain curve: the gain for the signal leaving the look-ahead window now. D is a
// Detector, or one that takes its peaks another way to the same bits.
template <class D>
[[gnu::always_inline]] inline double detectorGain(D& d, double m, const Positions& at, const FollowLaw& law,
                                                  const GainCurve& curve, double o) noexcept {
  const double p = d.take(m, at.write, at.read, at.peakMask) + kPeakFloor + o;
  d.track(p, law);
  return curveGain(d.env, curve);
}

// The multi-band brickwall limiter, for the band sums leaving the hold window (q taken at Q2). D is a
// Detector, or one that keeps its state elsewhere.
template <class D>
inline double limiterGain(D& d, double q, const FollowLaw& law, double o) noexcept {
  d.track(q + kPeakFloor + o, law);
  return d.env < 1.0 ? 1.0 : 1.0 / d.env;
}

struct MixLaw {
  double ceiling = 1.0;
  double mix = 1.0;
  double output = 1.0;
};

// The processed sample enters the wet ring; wet and dry leave L - 1 samples after they entered.
inline double delayAndMix(double* dry, double* wet, const Positions& at, double y, const MixLaw& m) noexcept {
  wet[at.delayWrite] = y * m.ceiling;
  const double w = wet[at.delayRead];
  const double d = dry[at.dryRead()];
  return m.output * (d + m.mix * (w - d));
}

// A channel the mono kernels do not process: its input, delayed like the processed one.
inline double passThrough(double* dry, const Positions& at, double x, double gain) noexcept {
  dry[at.delayWrite] = x;
  return gain * dry[at.dryRead()];
}

// Which channel the mono kernels process (L R below 0.66: the left), and whether both outputs carry
// the result (below 0.333) or the other channel passes through.
struct MonoRouting {
  int processed;
  int other;
  bool both;
};

inline MonoRouting monoRouting(double lr) noexcept {
  if (lr < 0.333) return {0, 1, true};
  if (lr < 0.66) return {0, 1, false};
  return {1, 0, false};
}

enum class Wiring { Linked, Unlinked, Mono };

struct RunSetup {
  ShelfGains shelves;
  FollowLaw wide;  // single-band detectors
  GainCurve wideCurve;
  std::array<FollowLaw, kBandCount> bands;
  std::array<GainCurve, kBandCount> bandCurves;
  FollowLaw limiter;
  MixLaw mix;
  bool brickwall = false;
};

// U of knee mode 1 for a knee amount: two powers, so the engine works it out once per change of the
// working values rather than in every run.
inline double kneeBend(double amount) noexcept {
  return 1.4 * std::pow(30.0, 1.0 - std::pow(amount, 0.125));
}

inline RunSetup runSetup(const WorkingValues& w, const TimeConstants& tc, double kneeU, Wiring wiring) noexcept {
  RunSetup run;
  run.shelves = {w.lowShelfGain, w.highShelfGain};
  const bool autoOn = w.autoOn != 0;
  // Only the stereo linked single band scales its Auto release by the Release setting.
  const double wideExtra = wiring == Wiring::Linked ? tc.autoReleaseScale : 1.0;
  run.wide = {tc.attack, tc.release, autoOn, 0.18, 3.0, 0.1, 1.4, wideExtra};

  GainCurve curve;
  curve.kneeMode = w.knee.mode;
  curve.knee = w.knee.amount;
  curve.u = kneeU;
  const double kneeAtCeiling = w.kneeAtCeiling;
  curve.sense = w.driveGain * kneeAtCeiling;
  run.wideCurve = curve;

  // The linked multi-band lets the high band recover a little faster under Auto.
  const double highBase = wiring == Wiring::Linked ? 0.15 : 0.1;
  const BandValues bases{0.1, 0.1, highBase};
  for (int b = 0; b < kBandCount; ++b) {
    run.bands[b] = {tc.attack, tc.bandRelease[b], autoOn, 0.15, 2.0, bases[b], 1.5, 1.0};
    GainCurve band = curve;
    band.sense = w.driveGain * w.saturationInverse[b] * kneeAtCeiling;
    band.saturation = w.saturationGain[b];
    run.bandCurves[b] = band;
  }
  run.limiter = {tc.hold, tc.slowRelease, autoOn, 0.2, 4.0, 0.1, 1.3, 1.0};
  run.mix = {w.ceilingCopy, w.mix, w.outputGain};
  run.brickwall = w.brickwallOn != 0;
  return run;
}

inline void writeBands(const std::array<double*, kBandCount>& rings, int write, const BandValues& bands) noexcept {
  for (int b = 0; b < kBandCount; ++b) rings[b][write] = bands[b];
}

// The band signals leaving the look-ahead window, each with its band's gain.
inline double bandSum(const std::array<double*, kBandCount>& rings, int read, const BandValues& gains) noexcept {
  return rings[0][read] * gains[0] + rings[1][read] * gains[1] + rings[2][read] * gains[2];
}

inline double smallest(const BandValues& v) noexcept {
  return std::min(std::min(v[0], v[1]), v[2]);
}

struct ChainResult {
  double y;          // the band sum leaving the hold window, limited when Brickwall is on
  double meterGain;  // the smallest band gain, times the limiter's gain
};

// The band detectors, band sum and limiter of one channel that has detectors of its own (unlinked and
// mono); the band signals were written into their rings at P already.
template <class D>
inline ChainResult bandChain(std::array<D, kBandCount>& bands, D& limiter,
                             const std::array<double*, kBandCount>& bandRings, double* sumRing, const BandValues& split,
                             const Positions& at, const RunSetup& run, double o) noexcept {
  BandValues gains;
  for (int b = 0; b < kBandCount; ++b)
    gains[b] = detectorGain(bands[b], std::abs(split[b]), at, run.bands[b], run.bandCurves[b], o);
  const double sum = bandSum(bandRings, at.read, gains);
  sumRing[at.write] = sum;
  const double q = limiter.take(std::abs(sum * kPeakMargin), at.write, at.bandRead, at.peakMask);
  ChainResult result{sumRing[at.bandRead], smallest(gains)};
  if (run.brickwall) {
    const double gain = limiterGain(limiter, q, run.limiter, o);
    result.y = clipToFullScale(result.y * gain);
    result.meterGain *= gain;
  }
  return result;
}

}  // namespace effect::steps
