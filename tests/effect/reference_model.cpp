/*
 * A reference model of a stereo compressor and limiter. It turns normalized program values and
 * meter preferences into working values and one-pole time constants, then processes audio in
 * pieces. Each sample takes one of three paths: bypass, single-band compression, or three-band
 * compression with an optional limiter. The dry and wet signals then pass through delay rings so
 * that both come out aligned. The constructor must derive values before the working rate, and the
 * rate before time constants and filters. Every per-sample path flips the shared `offset`, moves
 * the delay positions, and ends by advancing the peak-window positions once.
 */
#include "tests/effect/reference_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace reference {

namespace {

// Rounds halves upward, so switch values at 0.5 turn on and 0.49 stays off; for negative inputs it
// rounds toward zero (-0.7 gives 0).
double nearest(double v) { return std::trunc(v + 0.5); }

// (base^span)^x / sqrt(base)^span: a gain of 1 at x = 0.5, spanning base^(span / 2) either way. The
// fine-tune factor (or its root) is the span.
double spanLaw(double x, double base, double span) {
  // Example: base 256 with span 0.125 gives 256^0.0625, about 1.414, so x = 0 gives about 0.707
  // and x = 1 about 1.414.
  return std::pow(std::pow(base, span), x) / std::pow(std::sqrt(base), span);
}

// Peak scaling ahead of the single-band detector and the multi-band limiter.
constexpr double kPeakScale = 1.0115795;
// Added to every detector peak, so silence settles the envelope here and not at the 1e-6 floor.
constexpr double kPeakFloor = 0.0009766;

// Auto smoother places in the section table, per detector (left or only, right).
constexpr std::array<int, 2> kWideFast{3, 11};
constexpr std::array<int, 2> kWideSlow{7, 15};
// Together the four place tables use each of the 16 sections exactly once, so no smoother state is
// shared between detectors or bands.
constexpr std::array<std::array<int, 3>, 2> kBandFast{{{0, 1, 2}, {8, 9, 10}}};
constexpr std::array<std::array<int, 3>, 2> kBandSlow{{{4, 5, 6}, {12, 13, 14}}};
// Low-pass cutoffs in Hz by place: the left detector's bands use fast 50/200/1000 and slow
// 5/20/100, while every other fast place is 200 Hz and every other slow place 20 Hz.
constexpr std::array<double, 16> kSectionFrequencies{50, 200, 1000, 200, 5,   20,  100, 20,
                                                     200, 200, 200, 200, 20, 20, 20,  20};

// Zeroes values that are normal as doubles but become subnormal as floats, so float meter state
// never holds subnormals.
float flushSubnormal(double v) {
  const float f = static_cast<float>(v);
  return std::fpclassify(f) == FP_SUBNORMAL ? 0.0f : f;
}

// The mode-1 curve's shape constant U: near 42 for a hard knee, 1.4 at the softest.
double kneeShapeU(double kneeAmount) { return 1.4 * std::pow(30.0, 1.0 - std::pow(kneeAmount, 0.125)); }

}  // namespace

double clampHostRate(double rate) { return std::clamp(rate, 22050.0, 192000.0); }
// Ring lengths are powers of two so positions wrap with a mask: 48000 Hz gives 512, 96000 gives
// 1024, 192000 gives 2048.
int delayRingLengthFor(double hostRate) { return hostRate < 50000.0 ? 512 : hostRate < 100000.0 ? 1024 : 2048; }
int peakWindowLengthFor(double hostRate) { return delayRingLengthFor(hostRate) / 2; }

// Inverse of compressorCurve below 1. Mode 0 solves k*y^2 - (1+k)*y + x = 0 for the smaller root,
// and mode 1 undoes the curve's parabola and then its hyperbolic pre-map.
float kneeTransfer(float level, int kneeMode, double kneeAmount) {
  const double x = level;
  const double k = kneeAmount;
  // The curve holds at 1 from s = 1 upward, so levels of 1 or more pass through unchanged.
  if (x >= 1.0) return level;
  if (kneeMode == 0) {
    // With k = 0 the mode-0 curve is linear, and this return avoids dividing by 2k = 0.
    if (k == 0.0) return level;
    return static_cast<float>(((1.0 + k) - std::sqrt((1.0 + k) * (1.0 + k) - 4.0 * k * x)) / (2.0 * k));
  }
  const double u = kneeShapeU(k);
  const double shaped = 1.0 - std::sqrt(1.0 - x);
  return static_cast<float>((u - 1.0) * shaped / (u - shaped));
}

double compressorCurve(double s, int kneeMode, double kneeAmount) {
  const double k = kneeAmount;
  // Blends a hard clip with the parabola 2s - s^2; both reach 1 at s = 1. Example: k = 0.5, s =
  // 0.5 gives 0.25 + 0.375 = 0.625.
  if (kneeMode == 0) return (1.0 - k) * std::min(s, 1.0) + k * (s < 1.0 ? 2.0 * s - s * s : 1.0);
  const double u = kneeShapeU(k);
  const double shaped = s * u / (s + u - 1.0);
  // A hyperbolic pre-map followed by the same parabola; with U = 42 and s = 0.5, shaped is about
  // 0.506 and the output about 0.756.
  return shaped < 1.0 ? 2.0 * shaped - shaped * shaped : 1.0;
}

// Evaluates the compressor curve at the tiny input 1e-6 * kneeAtCeiling and divides by 1e-6,
// giving the small-signal slope. For mode 0 that is about (1 + k) * kneeAtCeiling, then scaled by
// drive and ceiling.
float makeupGain(const WorkingValues& v) {
  const double b = 1e-6 * v.kneeAtCeiling;
  const double k = v.kneeAmount;
  double c = 0.0;
  if (v.kneeMode == 0) {
    c = b < 1.0 ? ((1.0 - k) * b + k * (2.0 * b - b * b)) / 1e-6 : 1e6;
  } else {
    const double u = kneeShapeU(k);
    const double shaped = u * b / (b + u - 1.0);
    c = shaped < 1.0 ? (2.0 * shaped - shaped * shaped) / 1e-6 : 1e6;
  }
  return static_cast<float>(c * v.driveGain * v.ceilingGain);
}

WorkingValues deriveWorkingValues(const ProgramValues& program, const MeterPreferences& preferences,
                                  double hostRate) {
  // Reads program slot `index` as a double; slots are indexed directly by number.
  const auto x = [&](int index) { return static_cast<double>(program[index]); };
  WorkingValues v;
  v.processOn = nearest(x(0)) != 0.0;
  v.modeValue = x(1);
  v.multiBand = nearest(x(1)) != 0.0;
  v.monoStereo = x(2);
  v.linked = nearest(x(3)) != 0.0;
  v.channelChoice = x(30);

  // Snaps slot 24 to four steps; q = 0, 1/3, 2/3, 1 gives fine-tune 0.125, 0.25, 0.5, 1.
  v.fineTune = std::pow(0.125, 1.0 - nearest(3.0 * x(24)) / 3.0);
  const double ft = v.fineTune;
  const double root = std::sqrt(ft);
  // At fine-tune 1 drive spans 1/16 to 16; at 0.125 it spans about 0.707 to 1.414.
  v.driveGain = spanLaw(x(4), 256.0, ft);
  // The knee control splits at 0.25: below, mode 0 with amount 4x; above, mode 1 rescaled to 0..1
  // (0.625 gives mode 1, amount 0.5).
  if (x(5) < 0.25) {
    v.kneeMode = 0;
    v.kneeAmount = 4.0 * x(5);
  } else {
    v.kneeMode = 1;
    v.kneeAmount = (x(5) - 0.25) / 0.75;
  }
  v.speed = x(6);
  v.releaseValue = x(7);
  // Release multiplier spans 0.25 to 4, with 1 at x = 0.5.
  v.releaseMultiplier = std::pow(16.0, x(7)) * 0.25;
  v.highShelfGain = spanLaw(x(8), 16.0, ft);
  v.lowShelfGain = spanLaw(x(9), 16.0, ft);
  // The high shelf spans 1000 to 16000 Hz and the low shelf below spans 12.5 to 200 Hz.
  v.highShelfFrequency = 1000.0 * std::pow(16.0, x(10));
  v.lowShelfFrequency = 12.5 * std::pow(16.0, x(11));
  v.mix = x(12);
  // Ceiling and output use the square root of fine-tune, so at fine-tune 1 they span 1/4 to 4
  // rather than the shelves' 1/16 to 16.
  v.ceilingGain = spanLaw(x(13), 16.0, root);
  v.outputGain = spanLaw(x(14), 16.0, root);
  for (int band = 0; band < 3; ++band) {
    // Saturation spans 0.25 to 4. Its inverse is stored so bandGain multiplies by it; band release
    // multipliers span 0.0625 to 16.
    v.bandSaturation[band] = std::pow(16.0, x(15 + band)) * 0.25;
    v.bandSaturationInverse[band] = 1.0 / v.bandSaturation[band];
    v.bandReleaseMultiplier[band] = std::pow(256.0, x(18 + band)) * 0.0625;
  }
  // Truncating 3x and capping at 2 maps 0..1 onto indices 0, 1, 2, so x = 1 does not become 3.
  v.meterSource = static_cast<MeterSource>(std::min(static_cast<int>(3.0 * x(21)), 2));
  v.ppmMeter = x(22) >= 0.5;
  // Oversampling is refused above 100 kHz, so the doubled working rate stays at or below 200 kHz.
  v.weqOn = nearest(x(26)) != 0.0 && hostRate <= 100000.0;
  v.longOn = nearest(x(27)) != 0.0;
  v.autoOn = nearest(x(28)) != 0.0;
  v.brickwallOn = nearest(x(29)) != 0.0;

  // The VU integration spans 30 to 3000 ms; the PPM integration below spans 0 to 100 ms and its
  // return 100 to 10000 ms.
  v.vuIntegrationMs = 30.0 * std::pow(100.0, static_cast<double>(preferences.vuIntegration));
  v.vuReference = std::pow(0.06125, 1.0 - static_cast<double>(preferences.vuReference));
  v.ppmIntegrationMs = std::pow(101.0, static_cast<double>(preferences.ppmIntegration)) - 1.0;
  v.ppmReturnMs = 100.0 * std::pow(100.0, static_cast<double>(preferences.ppmReturn));
  v.ppmRatio = static_cast<float>(v.ppmIntegrationMs / v.ppmReturnMs);
  // The kept value is k/9 rounded to float; the threshold is the whole count k + 1, which is what
  // 9q + 1 means (done in double, k/9 in float would land a hair above the integer).
  v.overThreshold = nearest(9.0 * static_cast<double>(preferences.overIndicator)) + 1.0;

  // Because kneeTransfer inverts the curve, this is the level the curve maps to 1/ceilingGain. A
  // ceiling gain of 1 or less gives an input of 1 or more, which passes unchanged.
  v.kneeAtCeiling = kneeTransfer(static_cast<float>(1.0 / v.ceilingGain), v.kneeMode, v.kneeAmount);
  // Must follow kneeAtCeiling, which makeupGain reads.
  v.makeupGain = makeupGain(v);
  return v;
}

// Each coefficient 1 - 0.05^(1/N) makes a one-pole follower cover 95% of a step in N samples; N =
// 10 gives about 0.259.
TimeConstants deriveTimeConstants(const WorkingValues& v, double workingRate, int peakWindow) {
  const double r = workingRate;
  const double s = v.speed;
  const double rel = v.releaseMultiplier;
  const double longOn = v.longOn ? 1.0 : 0.0;
  TimeConstants t;
  // Example: release value 0.5 without long mode gives 0.5 * 4^0.25, about 0.707.
  t.autoReleaseScale = 0.5 * std::pow(std::pow(16.0, v.releaseValue) * (15.0 * longOn + 1.0), 0.25);
  // Attack lookahead in samples, 0.075 to 1.2 ms. At 48000 Hz, speed 0 gives 3 samples; it is
  // capped at the window minus 2 so the read position stays inside the window.
  t.attackLength = std::min(static_cast<int>(std::pow(16.0, s) * 0.075 * 0.001 * r), peakWindow - 2);
  t.attack = 1.0 - std::pow(0.05, 1.0 / t.attackLength);
  // Hold spans 0.225 to 1.2 ms; at 48000 Hz, speed 0 gives 10 samples.
  t.holdLength = std::min(static_cast<int>((std::pow(14.0, s) * 0.075 + 0.15) * 0.001 * r), peakWindow - 2);
  t.hold = 1.0 - std::pow(0.05, 1.0 / t.holdLength);
  const double b = std::pow(48.0, s) * rel * (v.longOn ? 17.0 : 1.0);
  // The release length is b * 0.65 ms; speed 0, multiplier 1 and 48000 Hz give 31.2 samples. Long
  // mode stretches it by 17.
  t.release = 1.0 - std::pow(0.05, 1.0 / (b * 0.00065 * r));
  for (int band = 0; band < 3; ++band)
    t.bandRelease[band] = 1.0 - std::pow(0.05, 1.0 / (v.bandReleaseMultiplier[band] * b * 0.00065 * r));
  const double slowExponent = s * (longOn * rel * 0.7139 * s + 1.0) * (longOn + 1.0);
  // Limiter release is 0.65 * 24^e + 1.35 ms, so speed 0 gives 2 ms; long mode raises the
  // exponent.
  t.slowRelease = 1.0 - std::pow(0.05, 1.0 / ((std::pow(24.0, slowExponent) * 0.65 + 1.35) * 0.001 * r));
  return t;
}

double ReferenceEmberline2::DirectFormOne::process(double x, double offset) {
  const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2 + offset;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}

// Direct form II; the offset is added only to the stored state, not to this sample's output.
double ReferenceEmberline2::DirectFormTwo::process(double x, double offset) {
  const double w = x - c.a1 * w1 - c.a2 * w2;
  const double y = c.b0 * w + c.b1 * w1 + c.b2 * w2;
  w2 = w1;
  w1 = w + offset;
  return y;
}

ReferenceEmberline2::Coefficients ReferenceEmberline2::highPass15(double workingRate) {
  // The numerator is 2*pi*15, a 15 Hz cutoff; dividing sin(w) by 1.4142 sets Q near 0.707 in the
  // usual cookbook form. All terms are normalized by 1/(1 + alpha).
  const double w = 94.24777960769379 / workingRate;
  const double alpha = std::sin(w) / 1.4142;
  const double h = 1.0 / (1.0 + alpha);
  return {(1.0 + std::cos(w)) / 2.0 * h, -(1.0 + std::cos(w)) * h, (1.0 + std::cos(w)) / 2.0 * h,
          -2.0 * std::cos(w) * h, (1.0 - alpha) * h};
}

ReferenceEmberline2::Coefficients ReferenceEmberline2::lowPassAt(double hz, double workingRate) {
  const double w = 2.0 * std::numbers::pi * hz / workingRate;
  // alpha = sin(w) corresponds to Q = 0.5 in the cookbook form; highPassAt below uses the same Q.
  const double alpha = std::sin(w);
  const double h = 1.0 / (1.0 + alpha);
  return {(1.0 - std::cos(w)) / 2.0 * h, (1.0 - std::cos(w)) * h, (1.0 - std::cos(w)) / 2.0 * h,
          -2.0 * std::cos(w) * h, (1.0 - alpha) * h};
}

ReferenceEmberline2::Coefficients ReferenceEmberline2::highPassAt(double hz, double workingRate) {
  const double w = 2.0 * std::numbers::pi * hz / workingRate;
  const double alpha = std::sin(w);
  const double h = 1.0 / (1.0 + alpha);
  return {(1.0 + std::cos(w)) / 2.0 * h, -(1.0 + std::cos(w)) * h, (1.0 + std::cos(w)) / 2.0 * h,
          -2.0 * std::cos(w) * h, (1.0 - alpha) * h};
}

ReferenceEmberline2::ReferenceEmberline2(double sampleRate, const ProgramValues& program,
                                         const MeterPreferences& preferences, bool editorIsOpen)
    : editorOpen(editorIsOpen) {
  // Ring and window lengths and the oversampling limit are all taken from the clamped host rate,
  // while time constants and filters use the working rate.
  const double hostRate = clampHostRate(sampleRate);
  values = deriveWorkingValues(program, preferences, hostRate);
  // Oversampling doubles the working rate, e.g. 48000 Hz becomes 96000 Hz for every filter and
  // time constant.
  rate = (values.weqOn ? 2.0 : 1.0) * hostRate;
  ringLength = delayRingLengthFor(hostRate);
  windowLength = peakWindowLengthFor(hostRate);
  times = deriveTimeConstants(values, rate, windowLength);

  for (int ch = 0; ch < 2; ++ch) {
    dryRing[ch].assign(kDelayRingSize, 0.0);
    wetRing[ch].assign(kDelayRingSize, 0.0);
    weqRing[ch].assign(kDelayRingSize, 0.0);
    signalRing[ch].assign(kPeakRingSize, 0.0);
    peakRing[ch].assign(kPeakRingSize, 0.0);
    for (int band = 0; band < 3; ++band) {
      bandRing[ch][band].assign(kPeakRingSize, 0.0);
      bandPeakRing[ch][band].assign(kPeakRingSize, 0.0);
    }
  }

  // Every write position starts at the last entry of the delay ring, also the peak-window one,
  // which is masked to the window only when it first advances.
  const int last = ringLength - 1;
  peakWrite = last;
  delayWrite = last;
  weqIndex = last;
  const int na = times.attackLength;
  const int nh = times.holdLength;
  // peakRead trails the write position by attackLength + 1 within the window. With ring 512,
  // window 256 and attack length 3: (511 + 256 - 4) & 255 = 251, four behind 255.
  peakRead = (peakWrite + windowLength - na - 1) & (windowLength - 1);
  bandRead = (peakWrite + windowLength - nh - 1) & (windowLength - 1);
  // Sets the wet read so dry and wet both lag ringLength - 1 samples. Single band: ring lag L - na
  // - 2 plus lookahead na + 1; multi band adds the hold stage, giving L - na - nh - 3 plus na + 1
  // plus nh + 1.
  delayRead = values.modeValue >= 0.5 ? (delayWrite + na + ringLength + nh + 3) & last
                                      : (delayWrite + na + ringLength + 2) & last;

  // Envelopes start at 0.0001, below the detector floor added to every peak.
  envelope.fill(0.0001);
  for (auto& bands : bandEnvelope) bands.fill(0.0001);

  for (int ch = 0; ch < 2; ++ch) {
    highPass[ch].c = highPass15(rate);
    lowShelfHighPass[ch].c = highPassAt(values.lowShelfFrequency, rate);
    highShelfLowPass[ch].c = lowPassAt(values.highShelfFrequency, rate);
  }

  sections.reserve(kSectionFrequencies.size());
  // Sections are created in table order, so the place tables address them by position.
  for (const double hz : kSectionFrequencies) {
    BiquadSection& section = sections.emplace_back(44100.0, BiquadSection::kLowPass, hz, 0.5, 0.0);
    section.setSampleRate(rate);
    section.design();
    section.reset();
  }
  for (int ch = 0; ch < 2; ++ch) {
    BiquadSection& vu = vuSmoothers.emplace_back(44100.0, BiquadSection::kLowPass, 2.0, 0.583, 0.0);
    // The cutoff is 700 / integration time in ms: 300 ms gives about 2.33 Hz, 30 ms about 23.3 Hz.
    vu.setFrequency(700.0 / values.vuIntegrationMs);
    vu.reset();
    vu.design();
    vu.setSampleRate(rate);
    vu.reset();
    vu.design();
  }
  for (int ch = 0; ch < 2; ++ch) oversamplers.emplace_back(Oversampler::kFir255 | Oversampler::kFirDecimator).reset();

  // Reaches 99% within the integration time. Below 0.05 ms the meter jumps at once, which also
  // avoids dividing by the zero time that preference 0 yields.
  ppmAttack = values.ppmIntegrationMs > 0.05 ? 1.0 - std::pow(0.01, 1.0 / (values.ppmIntegrationMs * 0.001 * rate)) : 1.0;
  ppmRelease = 1.0 - std::pow(0.01, 1.0 / (values.ppmReturnMs * 0.001 * rate));
  ppmScale = std::pow(10.0, std::pow(static_cast<double>(values.ppmRatio), 0.6) * 0.19);
  // The bypass meter followers reach 99% in 50 ms.
  bypassSmoothing = 1.0 - std::pow(0.01, 1.0 / (0.05 * rate));
}

void ReferenceEmberline2::process(std::span<const float> inLeft, std::span<const float> inRight,
                                  std::span<float> outLeft, std::span<float> outRight) {
  const std::size_t frames = inLeft.size();
  for (std::size_t done = 0; done < frames;) {
    const int n = static_cast<int>(std::min<std::size_t>(kPiece, frames - done));
    for (int i = 0; i < n; ++i) {
      const float l = inLeft[done + i];
      const float r = inRight[done + i];
      // Non-finite input is replaced by zero so NaN or infinity never reaches filter or envelope
      // state.
      inWork[0][i] = std::isfinite(l) ? l : 0.0;
      inWork[1][i] = std::isfinite(r) ? r : 0.0;
    }

    if (values.weqOn) {
      for (int ch = 0; ch < 2; ++ch) oversamplers[ch].upsample(inWork[ch].data(), n);
      for (int k = 0; k < 2 * n; ++k) {
        // Delays the oversampled signal ringLength - 3 working-rate samples: each entry is read
        // three steps before it would be overwritten.
        for (int ch = 0; ch < 2; ++ch) weqRing[ch][weqIndex] = inWork[ch][k];
        weqIndex = (weqIndex + 1) & (ringLength - 1);
        const int readAt = (weqIndex + 2) & (ringLength - 1);
        for (int ch = 0; ch < 2; ++ch) inWork[ch][k] = weqRing[ch][readAt];
      }
      runPiece(2 * n);
      for (int ch = 0; ch < 2; ++ch) oversamplers[ch].downsample(outWork[ch].data(), 2 * n);
      // The output already carries outputGain, so this clamps at full scale times output gain.
      if (values.brickwallOn) {
        for (int ch = 0; ch < 2; ++ch)
          for (int i = 0; i < n; ++i) outWork[ch][i] = std::clamp(outWork[ch][i], -values.outputGain, values.outputGain);
      }
    } else {
      for (int ch = 0; ch < 2; ++ch) oversamplers[ch].preDelay(inWork[ch].data(), n);
      runPiece(n);
      for (int ch = 0; ch < 2; ++ch) oversamplers[ch].postDelay(outWork[ch].data(), n);
    }

    for (int i = 0; i < n; ++i) {
      outLeft[done + i] = static_cast<float>(outWork[0][i]);
      outRight[done + i] = static_cast<float>(outWork[1][i]);
    }
    done += n;
  }

  // Over flags latch only at the end of a block; the count restarts after latching.
  for (int ch = 0; ch < 2; ++ch) {
    if (overCounts[ch] >= values.overThreshold) {
      overFlags[ch] = 1.0f;
      overCounts[ch] = 0.0f;
    }
  }
}

ReferenceEmberline2::Routing ReferenceEmberline2::routing() const {
  Routing route;
  // Linked stereo keeps the default detector mapping but sets auto-release scaling and band
  // floors. Unlinked stereo gives each channel its own detector.
  if (values.monoStereo > 0.5) {
    if (values.linked) {
      route.autoReleaseScale = times.autoReleaseScale;
      route.bandAutoFloor = {0.1, 0.1, 0.15};
    } else {
      route.detector = {0, 1};
      route.detectors = 2;
    }
    return route;
  }
  route.mono = true;
  // Channel choice: below 0.333 left is processed and copied to right; below 0.66 only left is
  // processed and right stays dry; otherwise only right is processed.
  if (values.channelChoice < 0.333) {
    route.processed = {true, false};
    route.rightRepeatsLeft = true;
  } else if (values.channelChoice < 0.66) {
    route.processed = {true, false};
  } else {
    route.processed = {false, true};
  }
  return route;
}

void ReferenceEmberline2::runPiece(int n) {
  if (!values.processOn) {
    for (int i = 0; i < n; ++i) bypassSample(i);
    return;
  }
  // Routing depends only on construction-time values, so it is built once per piece.
  const Routing route = routing();
  for (int i = 0; i < n; ++i) {
    if (values.multiBand)
      multiBandSample(i, route);
    else
      singleBandSample(i, route);
  }
}

// Keeps a running maximum for the window. m is written at the write slot and copied into older
// slots while it exceeds them, stopping at readAt. For example, pushing 0.4 over older 0.3 then
// 0.5 replaces the 0.3 and stops at the 0.5. The read slot is raised too, so it holds the maximum
// since it was last taken.
void ReferenceEmberline2::pushPeak(Ring& ring, double m, int readAt) const {
  int position = peakWrite;
  ring[position] = m;
  for (;;) {
    const int older = (position - 1) & (windowLength - 1);
    if (older == readAt || !(m > ring[older])) break;
    position = older;
    ring[position] = m;
  }
  if (m > ring[readAt]) ring[readAt] = m;
}

// Clears the slot after reading so a stale maximum is not reused when the write position wraps
// onto it.
double ReferenceEmberline2::takePeak(Ring& ring, int readAt) {
  const double p = ring[readAt];
  ring[readAt] = 0.0;
  return p;
}

double ReferenceEmberline2::shelve(int channel, double h) {
  const double highPassed = lowShelfHighPass[channel].process(h, offset);
  const double lowPassed = highShelfLowPass[channel].process(h, offset);
  // Adds the part below the low-shelf frequency scaled by (lowGain - 1) and the part above the
  // high-shelf frequency scaled by (highGain - 1); both gains at 1 return h unchanged.
  return h + (h - highPassed) * (values.lowShelfGain - 1.0) + (h - lowPassed) * (values.highShelfGain - 1.0);
}

double ReferenceEmberline2::singleBandGain(int detector, double peak, double autoReleaseScale) {
  // Both smoothers run every sample, whatever branch follows, so their state stays continuous.
  const double fast = sections[kWideFast[detector]].process(peak);
  const double slow = sections[kWideSlow[detector]].process(peak);
  double& env = envelope[detector];
  if (peak > env) {
    env += (peak - env) * times.attack;
  } else if (values.autoOn) {
    // Auto release scales with the fast/slow ratio: equal smoothers give r = 0.18, a factor of
    // about 0.558, times 1.4 and the routing scale.
    const double r = 0.18 * fast / (slow + 1e-6);
    env += (peak - env) * times.release * (3.0 * r / (r + 1.0) + 0.1) * 1.4 * autoReleaseScale;
  } else {
    env += (peak - env) * times.release;
  }
  // The floor keeps the division below from reaching zero.
  env = std::max(env, 1e-6);
  const double s = values.driveGain * env * values.kneeAtCeiling;
  return compressorCurve(s, values.kneeMode, values.kneeAmount) / env;
}

double ReferenceEmberline2::bandGain(int detector, int band, double peak, double autoFloor) {
  const double fast = sections[kBandFast[detector][band]].process(peak);
  const double slow = sections[kBandSlow[detector][band]].process(peak);
  double& env = bandEnvelope[detector][band];
  if (peak > env) {
    env += (peak - env) * times.attack;
  } else if (values.autoOn) {
    const double r = 0.15 * fast / (slow + 1e-6);
    // The factor runs from autoFloor up toward 2 + autoFloor, then times 1.5.
    env += (peak - env) * times.bandRelease[band] * (2.0 * r / (r + 1.0) + autoFloor) * 1.5;
  } else {
    env += (peak - env) * times.bandRelease[band];
  }
  env = std::max(env, 1e-6);
  const double saturation = values.bandSaturation[band];
  // Dividing by saturation before the curve and multiplying back after lets a band reach the
  // curve's limit at a different level.
  const double s = env * values.driveGain * values.bandSaturationInverse[band] * values.kneeAtCeiling;
  return saturation * compressorCurve(s, values.kneeMode, values.kneeAmount) / env;
}

double ReferenceEmberline2::limiterGain(int detector, double peak) {
  // Shares the wide-band envelope and smoothers with singleBandGain; only one of the two runs,
  // fixed by the mode.
  const double q = peak + kPeakFloor + offset;
  const double fast = sections[kWideFast[detector]].process(q);
  const double slow = sections[kWideSlow[detector]].process(q);
  double& env = envelope[detector];
  if (q > env) {
    env += (q - env) * times.hold;
  } else {
    double factor = 1.0;
    if (values.autoOn) {
      const double r = 0.2 * fast / (slow + 1e-6);
      factor = (4.0 * r / (r + 1.0) + 0.1) * 1.3;
    }
    env += (q - env) * times.slowRelease * factor;
  }
  // Unity until the envelope exceeds 1, then 1/env; env 1.25 gives 0.8.
  return env < 1.0 ? 1.0 : 1.0 / env;
}

void ReferenceEmberline2::bypassSample(int i) {
  offset = -offset;
  const std::array<double, 2> raw{inWork[0][i], inWork[1][i]};
  // Writes then reads one slot ahead, giving the same ringLength - 1 delay as the processed path.
  for (int ch = 0; ch < 2; ++ch) dryRing[ch][delayWrite] = raw[ch] + offset;
  delayWrite = (delayWrite + 1) & (ringLength - 1);
  // The read position moves in step so it keeps its distance from the write position.
  delayRead = (delayRead + 1) & (ringLength - 1);
  std::array<double, 2> out{};
  for (int ch = 0; ch < 2; ++ch) {
    out[ch] = dryRing[ch][delayWrite];
    outWork[ch][i] = out[ch];
  }
  if (editorOpen) meterSample(raw, out, {1.0, 1.0}, true);
  advancePeakPositions();
}

void ReferenceEmberline2::singleBandSample(int i, const Routing& route) {
  offset = -offset;
  const std::array<double, 2> raw{inWork[0][i], inWork[1][i]};
  std::array<double, 2> dryIn{raw[0] + offset, raw[1] + offset};
  std::array<double, 2> detectorPeak{0.0, 0.0};
  for (int ch = 0; ch < 2; ++ch) {
    if (!route.processed[ch]) continue;
    const double h = highPass[ch].process(dryIn[ch], offset);
    const double shelved = shelve(ch, h);
    signalRing[ch][peakWrite] = shelved;
    // In mono mode the dry signal is the high-passed one.
    if (route.mono) dryIn[ch] = h;
    double& m = detectorPeak[route.detector[ch]];
    // Channels sharing a detector feed it the larger scaled peak.
    m = std::max(m, std::abs(shelved * kPeakScale));
  }

  std::array<double, 2> detectorGain{1.0, 1.0};
  for (int d = 0; d < route.detectors; ++d) {
    pushPeak(peakRing[d], detectorPeak[d], peakRead);
    const double p = takePeak(peakRing[d], peakRead) + kPeakFloor + offset;
    detectorGain[d] = singleBandGain(d, p, route.autoReleaseScale);
  }

  std::array<double, 2> wetIn{0.0, 0.0};
  // Unprocessed channels report makeup gain to the meter.
  std::array<double, 2> gains{values.makeupGain, values.makeupGain};
  for (int ch = 0; ch < 2; ++ch) {
    if (!route.processed[ch]) continue;
    const double g = detectorGain[route.detector[ch]];
    // The signal is read attackLength + 1 samples late, so the gain already reflects the peaks
    // ahead of it.
    double y = signalRing[ch][peakRead] * g;
    if (values.brickwallOn) y = std::clamp(y, -1.0, 1.0);
    wetIn[ch] = y;
    gains[ch] = g;
  }
  finishSample(i, route, dryIn, wetIn, raw, gains);
}

void ReferenceEmberline2::multiBandSample(int i, const Routing& route) {
  offset = -offset;
  const std::array<double, 2> raw{inWork[0][i], inWork[1][i]};
  const std::array<double, 2> dryIn{raw[0] + offset, raw[1] + offset};
  std::array<std::array<double, 3>, 2> bandPeak{};  // [detector][band]
  for (int ch = 0; ch < 2; ++ch) {
    if (!route.processed[ch]) continue;
    const double h = highPass[ch].process(dryIn[ch], offset);
    const double highPassed = lowShelfHighPass[ch].process(h, offset);
    const double lowPassed = highShelfLowPass[ch].process(h, offset);
    const double above = h - lowPassed;
    // The low, mid and high bands: with both shelf gains at 1 they sum back to h, since (h - HP) +
    // (HP - above) + above = h.
    const std::array<double, 3> bands{(h - highPassed) * values.lowShelfGain, highPassed - above,
                                      above * values.highShelfGain};
    for (int band = 0; band < 3; ++band) {
      bandRing[ch][band][peakWrite] = bands[band];
      double& m = bandPeak[route.detector[ch]][band];
      m = std::max(m, std::abs(bands[band]));
    }
  }

  std::array<std::array<double, 3>, 2> gainOfBand{};  // [detector][band]
  for (int d = 0; d < route.detectors; ++d) {
    for (int band = 0; band < 3; ++band) {
      pushPeak(bandPeakRing[d][band], bandPeak[d][band], peakRead);
      const double p = takePeak(bandPeakRing[d][band], peakRead) + kPeakFloor + offset;
      gainOfBand[d][band] = bandGain(d, band, p, route.bandAutoFloor[band]);
    }
  }

  std::array<double, 2> gains{values.makeupGain, values.makeupGain};
  std::array<double, 2> limiterPeak{0.0, 0.0};
  for (int ch = 0; ch < 2; ++ch) {
    if (!route.processed[ch]) continue;
    const auto& g = gainOfBand[route.detector[ch]];
    const double sum = bandRing[ch][0][peakRead] * g[0] + bandRing[ch][1][peakRead] * g[1] +
                       bandRing[ch][2][peakRead] * g[2];
    signalRing[ch][peakWrite] = sum;
    // The meter shows the strongest band reduction.
    gains[ch] = std::min({g[0], g[1], g[2]});
    double& m = limiterPeak[route.detector[ch]];
    m = std::max(m, std::abs(sum * kPeakScale));
  }

  std::array<double, 2> limiter{1.0, 1.0};
  for (int d = 0; d < route.detectors; ++d) {
    // The peak ring is reused here for the limiter, read at the hold lag.
    pushPeak(peakRing[d], limiterPeak[d], bandRead);
    const double q = takePeak(peakRing[d], bandRead);
    // Without brickwall the limiter stays at 1, but the peak is still taken so the ring slot is
    // cleared.
    if (values.brickwallOn) limiter[d] = limiterGain(d, q);
  }

  std::array<double, 2> wetIn{0.0, 0.0};
  for (int ch = 0; ch < 2; ++ch) {
    if (!route.processed[ch]) continue;
    double y = signalRing[ch][bandRead];
    if (values.brickwallOn) {
      y = std::clamp(y * limiter[route.detector[ch]], -1.0, 1.0);
      gains[ch] *= limiter[route.detector[ch]];
    }
    wetIn[ch] = y;
  }
  finishSample(i, route, dryIn, wetIn, raw, gains);
}

void ReferenceEmberline2::finishSample(int i, const Routing& route, const std::array<double, 2>& dryIn,
                                       const std::array<double, 2>& wetIn, const std::array<double, 2>& input,
                                       std::array<double, 2> gains) {
  std::array<double, 2> wet{};
  for (int ch = 0; ch < 2; ++ch) {
    dryRing[ch][delayWrite] = dryIn[ch];
    // Wet is scaled by ceiling gain before the delay, and it is read before the positions advance.
    wetRing[ch][delayWrite] = wetIn[ch] * values.ceilingGain;
    wet[ch] = wetRing[ch][delayRead];
  }
  delayWrite = (delayWrite + 1) & (ringLength - 1);
  delayRead = (delayRead + 1) & (ringLength - 1);

  std::array<double, 2> out{};
  for (int ch = 0; ch < 2; ++ch) {
    const double dry = dryRing[ch][delayWrite];
    // Mix 0 gives dry and 1 gives wet; unprocessed channels always get dry.
    out[ch] = route.processed[ch] ? values.outputGain * (dry + values.mix * (wet[ch] - dry)) : values.outputGain * dry;
  }
  // Mono-left mode copies the meter gain as well as the audio.
  if (route.rightRepeatsLeft) {
    out[1] = out[0];
    gains[1] = gains[0];
  }
  for (int ch = 0; ch < 2; ++ch) outWork[ch][i] = out[ch];

  if (editorOpen) meterSample(input, out, gains, false);
  advancePeakPositions();
}

void ReferenceEmberline2::advancePeakPositions() {
  peakWrite = (peakWrite + 1) & (windowLength - 1);
  peakRead = (peakRead + 1) & (windowLength - 1);
  bandRead = (bandRead + 1) & (windowLength - 1);
}

void ReferenceEmberline2::countOver(int channel, double signal) {
  // Counts samples at or beyond full scale. A quiet sample resets the count only if it has not
  // reached the threshold, so with threshold 3 three overs in a row set the flag.
  if (std::abs(signal) >= 1.0)
    overCounts[channel] += 1.0f;
  else if (overCounts[channel] < values.overThreshold)
    overCounts[channel] = 0.0f;
}

void ReferenceEmberline2::meterSample(const std::array<double, 2>& rawInput, const std::array<double, 2>& post,
                                      const std::array<double, 2>& gains, bool bypass) {
  const MeterSource source = values.meterSource;
  std::array<double, 2> bypassTarget{};
  // In bypass, the gain-reduction PPM follows raw input against a smoothed ppmScale; the 0.001
  // terms keep the ratio finite when both are near zero.
  if (bypass && values.ppmMeter && source == MeterSource::kGainReduction) {
    const std::array<double, 4> follow{std::abs(rawInput[0]), std::abs(rawInput[1]), std::abs(ppmScale),
                                       std::abs(ppmScale)};
    for (int k = 0; k < 4; ++k) ppmState[k] = flushSubnormal(ppmState[k] + bypassSmoothing * (follow[k] - ppmState[k]));
    for (int ch = 0; ch < 2; ++ch)
      bypassTarget[ch] = (ppmState[ch] + 0.001) / (ppmState[2 + ch] * values.makeupGain + 0.001);
  }

  for (int ch = 0; ch < 2; ++ch) {
    countOver(ch, source == MeterSource::kPre ? rawInput[ch] : post[ch]);
    const double signal = source == MeterSource::kPre ? rawInput[ch] + offset : post[ch];
    const double level = meterLevels[ch];
    if (!values.ppmMeter) {
      BiquadSection& vu = vuSmoothers[ch];
      if (source != MeterSource::kGainReduction) {
        // Rectified signal scaled by 1.4142136 * 1.096 and divided by the VU reference, then
        // smoothed by the biquad.
        meterLevels[ch] = static_cast<float>(vu.process(std::abs(signal) * 1.4142136 * 1.096 / values.vuReference));
      } else if (bypass) {
        meterLevels[ch] = static_cast<float>(vu.process(1.0));
      } else {
        const double e = std::abs(gains[ch]) * values.ceilingGain;
        // Gain below 0.01 pins the meter at 1 instead of feeding the smoother.
        meterLevels[ch] = e < 0.01 ? 1.0f : static_cast<float>(vu.process(e / values.makeupGain));
      }
    } else if (source != MeterSource::kGainReduction) {
      const double target = std::abs(signal) * ppmScale;
      // Signal meters attack when rising.
      const double c = level < target ? ppmAttack : ppmRelease;
      meterLevels[ch] = flushSubnormal(level + c * (target - level) + offset);
    } else {
      const double target =
          bypass ? bypassTarget[ch] : std::abs(gains[ch]) * values.ceilingGain / values.makeupGain;
      // Gain-reduction meters use the attack coefficient when the level falls, since more
      // reduction means a lower gain.
      const double c = level > target ? ppmAttack : ppmRelease;
      meterLevels[ch] = flushSubnormal(level + c * (target - level) + offset);
    }
  }
}

}  // namespace reference
