#include "effect/dsp_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effect/kernels.h"
#include "effect/kernels_steps.h"

namespace effect {

namespace {

constexpr int kLowPass = 8;

// Side-chain sections in the order of their places: fast and slow Auto smoothers of the first detector
// (low, mid, high, wide), then those of the right detector of the unlinked kernels.
constexpr std::array<double, 16> kSectionFrequencies = {50, 200, 1000, 200, 5, 20, 100, 20,
                                                        200, 200, 200, 200, 20, 20, 20, 20};

std::array<BiquadSection, 16> makeSections() {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<BiquadSection, 16>{BiquadSection(44100.0, kLowPass, kSectionFrequencies[I], 0.5, 0.0)...};
  }(std::make_index_sequence<16>{});
}

constexpr double kVuSmootherQ = 0.583;

// One-pole coefficient for a time given in samples, as the detectors use it.
double detectorCoefficient(double samples) noexcept { return 1.0 - std::pow(0.05, 1.0 / samples); }

}  // namespace

DspEngine::DspEngine(const EffectConfig& config, MeterHandOff& handOff)
    : cfg(config),
      handOff(handOff),
      oversampling(config.hasOversampling),
      sections(makeSections()),
      vuSmoothers{BiquadSection(44100.0, kLowPass, 2.0, kVuSmootherQ, 0.0),
                  BiquadSection(44100.0, kLowPass, 2.0, kVuSmootherQ, 0.0)},
      oversamplers{Oversampler(0x808), Oversampler(0x808)},
      scratch(std::make_unique<KernelScratch>()),
      windows(std::make_unique<fast::PeakWindows>()),
      kernels(std::make_unique<Kernels>(*this)) {}

DspEngine::~DspEngine() = default;

double DspEngine::workingRate() const noexcept {
  const double rate = hostRate < 22000.0 || hostRate > 200000.0 ? 44100.0 : hostRate;
  return (w.weqOn + 1) * rate;
}

void DspEngine::setWorkingValues(const WorkingValues& values) noexcept {
  w = values;
  noteOneSampleForm();
  kneeU = steps::kneeBend(w.knee.amount);
  setupsCurrent = false;
}

void DspEngine::noteOneSampleForm() noexcept {
  if (!oversampling) {
    oneSample = OneSampleForm::kUndelayed;
  } else if (w.weqOn != 0) {
    if (delays.current()) delays.handBack(oversamplers[0], oversamplers[1]);
    oneSample = OneSampleForm::kRun;
  } else {
    oneSample = delays.current() ? OneSampleForm::kDelayed : OneSampleForm::kDelayedOnceTakenOver;
  }
}

void DspEngine::handBackDelays() noexcept {
  delays.handBack(oversamplers[0], oversamplers[1]);
  noteOneSampleForm();
}

void DspEngine::prepareRingPositions() noexcept {
  const int length = delayRingLength();
  const int mask = length - 1;
  pos.peakWrite = mask;
  pos.delayWrite = mask;
  pos.weqIndex = mask;
  pos.delayRead = w.modeValue > 0.5 ? (tc.attackLength + tc.holdLength + mask + length + 3) & mask
                                    : (tc.attackLength + mask + length + 2) & mask;
}

void DspEngine::settleKeptState() noexcept {
  kernels->settleKeptState();
}

void DspEngine::updateFilters() noexcept {
  settleKeptState();      // the filters' and sections' design changes below
  setupsCurrent = false;  // the kernels keep the side-chain sections' coefficients with their set-ups
  const double rate = workingRate();
  for (BiquadSection& section : sections) section.setSampleRate(rate);
  for (BiquadSection& smoother : vuSmoothers) {
    smoother.setSampleRate(rate);
    smoother.reset();
    smoother.design();
  }

  // Fixed 15 Hz high-pass (Q 0.7071) that keeps DC out of the detectors.
  {
    const double omega = 2.0 * std::numbers::pi * 15.0 / rate;
    const double alpha = std::sin(omega) / 1.4142;
    const double h = 1.0 / (1.0 + alpha);
    for (DirectFormOne& f : hp15) {
      f.b0 = (1.0 + std::cos(omega)) / 2.0 * h;
      f.b2 = f.b0;
      f.b1 = -(1.0 + std::cos(omega)) * h;
      f.a1 = -2.0 * std::cos(omega) * h;
      f.a2 = (1.0 - alpha) * h;
    }
  }
  // Shelves are built from a low-pass at the high-shelf frequency and a high-pass at the low-shelf
  // frequency (Q 0.5), whose differences from the signal are scaled by the shelf gains.
  auto design = [&](DirectFormTwo& f, double frequency, bool highPass) {
    const double omega = 2.0 * std::numbers::pi * frequency / rate;
    const double alpha = std::sin(omega);
    const double h = 1.0 / (1.0 + alpha);
    const double c = std::cos(omega);
    if (highPass) {
      f.b0 = (1.0 + c) / 2.0 * h;
      f.b1 = -(1.0 + c) * h;
    } else {
      f.b0 = (1.0 - c) / 2.0 * h;
      f.b1 = (1.0 - c) * h;
    }
    f.b2 = f.b0;
    f.a1 = -2.0 * c * h;
    f.a2 = (1.0 - alpha) * h;
  };
  // A shelf above the Nyquist frequency would make its filter unstable (up to 16 kHz at 22.05 kHz without
  // WEQ); keep it below, as the side-chain sections do.
  const double highest = 0.499 * rate;
  for (DirectFormTwo& f : highShelfLp) design(f, std::min(w.highShelfFrequency, highest), false);
  for (DirectFormTwo& f : lowShelfHp) design(f, std::min(w.lowShelfFrequency, highest), true);
}

void DspEngine::updateTimeConstants() noexcept {
  setupsCurrent = false;
  const double rate = workingRate();
  const double s = w.speed;
  const double rel = w.releaseMultiplier;
  const int longOn = w.longOn;

  tc.autoReleaseScale = 0.5 * std::pow(std::pow(16.0, w.releaseValue) * (15.0 * longOn + 1.0), 0.25);

  const int window = peakWindowLength();
  // The look-ahead must fit the peak window whatever rate the host chose.
  const int longest = window - 2;
  tc.attackLength = std::clamp(static_cast<int>(std::pow(16.0, s) * 0.075 * 0.001 * rate), 1, longest);
  tc.attack = detectorCoefficient(tc.attackLength);
  tc.holdLength = std::clamp(static_cast<int>((std::pow(14.0, s) * 0.075 + 0.15) * 0.001 * rate), 1, longest);
  tc.hold = detectorCoefficient(tc.holdLength);

  pos.peakRead = (pos.peakWrite + window - tc.attackLength - 1) & (window - 1);
  pos.bandRead = (pos.peakWrite + window - tc.holdLength - 1) & (window - 1);

  const double base = std::pow(48.0, s) * rel * (longOn != 0 ? 17.0 : 1.0);
  tc.release = detectorCoefficient(base * 0.00065 * rate);
  for (int band = 0; band < 3; ++band)
    tc.bandRelease[band] = detectorCoefficient(w.bandReleaseMultiplier[band] * base * 0.00065 * rate);

  const double slowExponent = s * (longOn * rel * 0.7139 * s + 1.0) * (longOn + 1.0);
  tc.slowRelease = detectorCoefficient((std::pow(24.0, slowExponent) * 0.65 + 1.35) * 0.001 * rate);

  const int length = delayRingLength();
  pos.delayRead = w.modeValue >= 0.5 ? (pos.delayWrite + tc.attackLength + length + tc.holdLength + 3) & (length - 1)
                                     : (pos.delayWrite + tc.attackLength + length + 2) & (length - 1);
}

void DspEngine::clearBuffers() noexcept {
  for (auto& flag : handOff.overFlag) flag.store(0.0f, std::memory_order_relaxed);
  for (auto& ring : kernelRings) ring.fill(0.0);
  windows->forget();
  for (auto& ring : delayRings) ring.fill(0.0);
  for (auto& ring : weqRings) ring.fill(0.0);
  for (auto& buffer : workBuffers) buffer.fill(0.0);
}

void DspEngine::resetFilters() noexcept {
  settleKeptState();      // the state the kernels keep of the filters and sections is cleared with theirs
  setupsCurrent = false;  // the sections are designed again below, and the kernels keep their coefficients
  envelopes.fill(0.0001);
  for (DirectFormTwo& f : lowShelfHp) {
    f.w1 = 1e-8;
    f.w2 = 0.0;
  }
  for (DirectFormTwo& f : highShelfLp) {
    f.w1 = 1e-8;
    f.w2 = 0.0;
  }
  for (DirectFormOne& f : hp15) f.x1 = f.x2 = f.y1 = f.y2 = 0.0;
  for (BiquadSection& section : sections) {
    section.design();
    section.reset();
  }
}

void DspEngine::resetOversamplers() noexcept {
  delays.forget();
  noteOneSampleForm();
  for (Oversampler& o : oversamplers) o.reset();
}

void DspEngine::redesignVuSmoothers() noexcept {
  for (BiquadSection& smoother : vuSmoothers) {
    smoother.setFrequency(700.0 / w.vuIntegrationMs);
    smoother.reset();
    smoother.design();
  }
}

void DspEngine::resetMeterState() noexcept {
  for (auto& level : handOff.level) level.store(0.0f, std::memory_order_relaxed);
  overCount = {};
  ppmState = {};
}

}  // namespace effect

namespace effect {

namespace {

// A sample that is not a number, or infinite, would stick in every recursive state downstream.
inline double finiteOrZero(double x) noexcept { return std::isfinite(x) ? x : 0.0; }

// The piece's samples as doubles, non-finite ones as 0.
template <typename Sample>
void takeInput(const Sample* inL, const Sample* inR, double* bufL, double* bufR, int n) noexcept {
  for (int i = 0; i < n; ++i) {
    bufL[i] = finiteOrZero(static_cast<double>(inL[i]));
    bufR[i] = finiteOrZero(static_cast<double>(inR[i]));
  }
}

// With WEQ and Brickwall, removes the decimation filter's overshoot.
void clipToLimit(double* bufL, double* bufR, int n, double limit) noexcept {
  for (int i = 0; i < n; ++i) {
    bufL[i] = std::clamp(bufL[i], -limit, limit);
    bufR[i] = std::clamp(bufR[i], -limit, limit);
  }
}

// Output 2 may be output 1; the right channel is then what remains.
template <typename Sample>
void giveOutput(const double* bufL, const double* bufR, Sample* outL, Sample* outR, int n) noexcept {
  for (int i = 0; i < n; ++i) {
    outL[i] = static_cast<Sample>(bufL[i]);
    outR[i] = static_cast<Sample>(bufR[i]);
  }
}

}  // namespace

namespace {

// count entries of a ring of mask + 1 entries from index on, wrapping at its end, to out.
void copyFromRing(const double* ring, int mask, int index, double* out, int count) noexcept {
  const int first = std::min(count, mask + 1 - index);
  std::copy_n(ring + index, first, out);
  std::copy_n(ring, count - first, out + first);
}

void copyToRing(const double* in, double* ring, int mask, int index, int count) noexcept {
  const int first = std::min(count, mask + 1 - index);
  std::copy_n(in, first, ring + index);
  std::copy_n(in + first, count - first, ring);
}

}  // namespace

// The WEQ delay: sample i enters the ring at index + i and leaves it from index + i + 3, the entry
// written L - 3 samples ago. While a run is shorter than that, no entry it reads was written by the
// run itself, so all can be read first and all written after, each as at most two straight copies.
// Short runs are cheaper one entry at a time than the copies' set-up.
void DspEngine::delayWeq(double* buffer, double* ring, double* leaving, int index, int mask, int count) noexcept {
  constexpr int kShortRun = 16;
  if (count + 3 > mask + 1 || count < kShortRun) {
    for (int i = 0; i < count; ++i) {
      ring[(index + i) & mask] = buffer[i];
      buffer[i] = ring[(index + i + 3) & mask];
    }
    return;
  }
  copyFromRing(ring, mask, (index + 3) & mask, leaving, count);
  copyToRing(buffer, ring, mask, index & mask, count);
  std::copy_n(leaving, count, buffer);
}

// The engine's own Kernels object; a call that g++ makes a jump.
void DspEngine::runKernel(int count) noexcept {
  kernels->run(count);
}

template <typename Sample>
void DspEngine::processRun(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n) noexcept {
  settleDelays();
  const int weq = w.weqOn;
  const int brickwall = w.brickwallOn;
  double* bufInL = workBuffers[kInLeft].data();
  double* bufInR = workBuffers[kInRight].data();
  double* bufOutL = workBuffers[kOutLeft].data();
  double* bufOutR = workBuffers[kOutRight].data();

  takeInput(inL, inR, bufInL, bufInR, n);

  int count = n;
  if (!cfg.hasOversampling) {
    // The kernels' own delay is the whole latency.
  } else if (weq != 0) {
    oversamplers[0].upsample(bufInL, n);
    oversamplers[1].upsample(bufInR, n);
    count = 2 * n;
    // Matches the oversampled path's delay to the plain path's, so WEQ never moves the latency.
    const int mask = delayRingLength() - 1;
    delayWeq(bufInL, weqRings[0].data(), weqLeaving.data(), pos.weqIndex, mask, count);
    delayWeq(bufInR, weqRings[1].data(), weqLeaving.data(), pos.weqIndex, mask, count);
    pos.weqIndex = (pos.weqIndex + count) & mask;
  } else {
    oversamplers[0].preDelay(bufInL, n);
    oversamplers[1].preDelay(bufInR, n);
  }

  runKernel(count);

  if (!cfg.hasOversampling) {
  } else if (weq != 0) {
    oversamplers[0].downsample(bufOutL, count);
    oversamplers[1].downsample(bufOutR, count);
    if (brickwall != 0) clipToLimit(bufOutL, bufOutR, n, w.outputGain);
  } else {
    oversamplers[0].postDelay(bufOutL, n);
    oversamplers[1].postDelay(bufOutR, n);
  }

  giveOutput(bufOutL, bufOutR, outL, outR, n);
}

template void DspEngine::processRun<float>(const float*, const float*, float*, float*, int) noexcept;
template void DspEngine::processRun<double>(const double*, const double*, double*, double*, int) noexcept;

template <typename Sample>
void DspEngine::processOneSampleTakingOver(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR) noexcept {
  delays.takeOver(oversamplers[0], oversamplers[1]);
  noteOneSampleForm();
  processOneSample<true>(inL, inR, outL, outR);
}

template void DspEngine::processOneSampleTakingOver<float>(const float*, const float*, float*, float*) noexcept;
template void DspEngine::processOneSampleTakingOver<double>(const double*, const double*, double*, double*) noexcept;

template <typename Sample>
void DspEngine::processPieceReference(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n) noexcept {
  settleKeptState();  // the plain forms advance the filters and sections themselves
  settleDelays();
  const int weq = w.weqOn;
  const int brickwall = w.brickwallOn;
  double* bufInL = workBuffers[kInLeft].data();
  double* bufInR = workBuffers[kInRight].data();
  double* bufOutL = workBuffers[kOutLeft].data();
  double* bufOutR = workBuffers[kOutRight].data();

  takeInput(inL, inR, bufInL, bufInR, n);

  int count = n;
  if (!cfg.hasOversampling) {
    // The kernels' own delay is the whole latency.
  } else if (weq != 0) {
    oversamplers[0].upsampleReference(bufInL, n);
    oversamplers[1].upsampleReference(bufInR, n);
    count = 2 * n;
    // Matches the oversampled path's delay to the plain path's, so WEQ never moves the latency.
    const int mask = delayRingLength() - 1;
    double* ringL = weqRings[0].data();
    double* ringR = weqRings[1].data();
    int index = pos.weqIndex;
    for (int i = 0; i < count; ++i) {
      ringL[index] = bufInL[i];
      ringR[index] = bufInR[i];
      index = (index + 1) & mask;
      const int read = (index + 2) & mask;
      bufInL[i] = ringL[read];
      bufInR[i] = ringR[read];
    }
    pos.weqIndex = index;
  } else {
    oversamplers[0].preDelayReference(bufInL, n);
    oversamplers[1].preDelayReference(bufInR, n);
  }

  runKernelReference(count);

  if (!cfg.hasOversampling) {
  } else if (weq != 0) {
    oversamplers[0].downsampleReference(bufOutL, count);
    oversamplers[1].downsampleReference(bufOutR, count);
    if (brickwall != 0) clipToLimit(bufOutL, bufOutR, n, w.outputGain);
  } else {
    oversamplers[0].postDelayReference(bufOutL, n);
    oversamplers[1].postDelayReference(bufOutR, n);
  }

  giveOutput(bufOutL, bufOutR, outL, outR, n);
}

template void DspEngine::processPieceReference<float>(const float*, const float*, float*, float*, int) noexcept;
template void DspEngine::processPieceReference<double>(const double*, const double*, double*, double*,
                                                        int) noexcept;

}  // namespace effect
