/*
 * Runs the reduced edition's audio: it designs the fixed 15 Hz high-pass, the two shelf sections
 * and the VU smoothers for the engine's rate, and turns speed and release into detector
 * coefficients and a read position in a masked ring. updateRunSetup gathers the working values and
 * time constants into the setup the kernels read, so each of setWorkingValues, setRate and
 * updateTimeConstants ends by calling it. Each piece copies the host samples into double work
 * buffers, replacing non-finite ones with zero, runs the kernel chosen from Process, Stereo-Mono,
 * Link and the input pins, then casts the result back. latchOverFlags turns per-channel over
 * counts into shared flags once a block ends.
 */
#include "editions/emberlet/engine.h"

#include <algorithm>
#include <cmath>

#include "editions/emberlet/kernels.h"
#include "editions/emberlet/laws.h"

namespace emberlet {

namespace {

constexpr double kVuSmootherQ = 0.583;

// A rate outside what the filters are designed for counts as 44,100.
double filterRate(double rate) noexcept {
  // For example, 20,000 Hz designs as 44,100, while 22,050 and 192,000 are kept.
  return rate > 200000.0 || rate < 22000.0 ? 44100.0 : rate;
}

// A sample that is not a number, or infinite, would stick in every recursive state downstream.
double finiteOrZero(double x) noexcept {
  return std::isfinite(x) ? x : 0.0;
}

// Second-order sections at Q 0.5 whose differences from the signal form the shelves.
void designShelfFilter(effect::DirectFormTwo& f, double hz, double rate, bool highPass) noexcept {
  // omega is 2π·hz/rate, and at Q 0.5 alpha equals sin(omega). At 12 kHz and 48 kHz, omega is π/2,
  // so s = 1, c = 0 and g = 0.5. The low-pass then gets b0 = b2 = 0.25, b1 = 0.5 and a1 = a2 = 0,
  // which gives a gain of 1 at DC.
  const double omega = hz * 6.283185307179586 / rate;
  const double s = std::sin(omega);
  const double c = std::cos(omega);
  const double g = 1.0 / (1.0 + s);
  f.b0 = (highPass ? 1.0 + c : 1.0 - c) * 0.5 * g;
  f.b1 = (highPass ? -(1.0 + c) : 1.0 - c) * g;
  f.b2 = f.b0;
  f.a1 = -2.0 * c * g;
  f.a2 = (1.0 - s) * g;
}

// The fixed 15 Hz high-pass (Q 0.7071) that keeps DC out of the detector.
void designHighPass15(effect::DirectFormOne& f, double rate) noexcept {
  const double omega = 94.24777960769379 / rate;
  // Dividing by 1.4142 is dividing by 2·Q for Q 0.7071.
  const double alpha = std::sin(omega) / 1.4142;
  const double g = 1.0 / (1.0 + alpha);
  f.b0 = (1.0 + std::cos(omega)) * 0.5 * g;
  f.b2 = f.b0;
  f.b1 = -(1.0 + std::cos(omega)) * g;
  f.a1 = -2.0 * std::cos(omega) * g;
  f.a2 = (1.0 - alpha) * g;
}

}  // namespace

Kernel chooseKernel(const WorkingValues& w, bool stereoInput) noexcept {
  if (w.processOn == 0) return Kernel::Bypass;
  // Mono runs when Stereo-Mono is at or below 0.5, and also when the input pin is not stereo,
  // whatever that switch says.
  if (w.stereoMono <= 0.5 || !stereoInput) return Kernel::Mono;
  return w.linked != 0 ? Kernel::StereoLinked : Kernel::StereoUnlinked;
}

// The smoothers start at 44,100 Hz. updateFilters later moves them to the engine's rate.
Engine::Engine(effect::MeterHandOff& handOff) noexcept
    : handOff(handOff),
      vuSmoothers{BiquadSection(44100.0, BiquadSection::kLowPass, 3.0, kVuSmootherQ, 0.0),
                  BiquadSection(44100.0, BiquadSection::kLowPass, 3.0, kVuSmootherQ, 0.0)} {
  updateRunSetup();
}

void Engine::setRate(double rate) noexcept {
  sampleRate = rate;
  // The latency doubles as the ring mask (63, 127 or 255), and ring positions wrap with &. Both
  // positions are masked again so that a smaller mask never leaves them outside the ring.
  mask = latencyForRate(rate);
  write &= mask;
  read &= mask;
  updateRunSetup();
}

void Engine::setWorkingValues(const WorkingValues& values) noexcept {
  w = values;
  updateRunSetup();
}

void Engine::updateRunSetup() noexcept {
  setup.shelves = {w.lowGain, w.highGain};
  setup.envelope.rise = tc.attack;
  setup.envelope.fall = tc.release;
  setup.curve.kneeMode = w.knee.mode;
  setup.curve.knee = w.knee.amount;
  // The knee's bend is derived here once, not per sample.
  setup.curve.u = kneeBend(w.knee.amount);
  setup.curve.sense = w.driveGain;
  setup.outputGain = w.outputGain;
  // The meter law depends on the rate, which is why setRate also rebuilds the setup.
  setup.meters = effect::meterLaw(w.meters, sampleRate);
  std::array<effect::steps::Detector, 2>& detectors = scratch.detectors;
  // The peak pointers are set again on every rebuild. The right detector's ring is taken as the
  // one after kPeakLeft.
  for (int c = 0; c < 2; ++c) detectors[c].peaks = rings[kPeakLeft + c].data();
  // Lane set 0 feeds detector 0 to both lanes. Lane set 1 pairs detector 0 with detector 1.
  setup.lanes[0] =
      effect::fast::lanesOf(detectors[0], detectors[0], setup.envelope, setup.envelope, setup.curve, setup.curve);
  setup.lanes[1] =
      effect::fast::lanesOf(detectors[0], detectors[1], setup.envelope, setup.envelope, setup.curve, setup.curve);
}

void Engine::placeWritePosition() noexcept {
  // Writing starts at the ring's last slot. For example, with mask 63 and an attack length of 10,
  // updateTimeConstants puts read at (63 − 11) & 63 = 52.
  write = mask;
}

void Engine::updateFilters() noexcept {
  const double rate = filterRate(sampleRate);
  // The smoothers are reset here as well, so a filter update drops their state.
  setVuSmootherRate(rate);
  resetVuSmoothers();
  // Below 24 kHz the high shelf's 12 kHz would reach Nyquist, where its low-pass turns unstable; keep it
  // just below, as the side-chain sections do.
  const double highest = 0.499 * rate;
  for (effect::steps::ChannelFilters& f : filters) {
    designHighPass15(f.highPass, rate);
    designShelfFilter(f.highShelfLowPass, std::min(kHighShelfHz, highest), rate, false);
    designShelfFilter(f.lowShelfHighPass, std::min(kLowShelfHz, highest), rate, true);
  }
}

void Engine::updateTimeConstants() noexcept {
  // The engine's own rate, not whatever the host set since: the ring mask was chosen with it.
  tc.attackLength = attackLength(w.speed, sampleRate, mask);
  tc.attack = detectorCoefficient(tc.attackLength);
  // Read trails write by the attack length plus one, wrapped into the ring.
  read = (write - tc.attackLength - 1) & mask;
  tc.release = releaseCoefficient(w.speed, w.releaseMul, sampleRate);
  updateRunSetup();
}

void Engine::clearBuffers() noexcept {
  // The shared over flags are cleared too, so the editor sees them drop along with the audio
  // state.
  for (auto& flag : handOff.overFlag) flag.store(0.0f, std::memory_order_relaxed);
  overCounts = {};
  for (auto& ring : rings) ring.fill(0.0);
  windows.forget();
  for (auto& buffer : workBuffers) buffer.fill(0.0);
}

void Engine::resetFilters() noexcept {
  envelopes.fill(0.0001);
  for (effect::steps::ChannelFilters& f : filters) {
    f.highPass.x1 = f.highPass.x2 = f.highPass.y1 = f.highPass.y2 = 0.0;
    // The shelf sections are direct form two, so only w1 and w2 hold state.
    f.lowShelfHighPass.w1 = f.lowShelfHighPass.w2 = 0.0;
    f.highShelfLowPass.w1 = f.highShelfLowPass.w2 = 0.0;
  }
}

void Engine::retuneVuSmoothers() noexcept {
  for (BiquadSection& smoother : vuSmoothers) {
    // For example, a VU integration of 300 ms gives a cutoff of 700 / 300 ≈ 2.33 Hz.
    smoother.setFrequency(700.0 / w.vuIntegrationMs);
    smoother.reset();
    smoother.design();
  }
}

void Engine::resetVuSmoothers() noexcept {
  for (BiquadSection& smoother : vuSmoothers) {
    smoother.reset();
    smoother.design();
  }
}

void Engine::setVuSmootherRate(double rate) noexcept {
  for (BiquadSection& smoother : vuSmoothers) smoother.setSampleRate(rate);
}

void Engine::resetMeters() noexcept {
  overCounts = {};
  // At rest a gain-reduction meter shows 1, and every other source shows 0.
  const float rest = w.meterSource == effect::kMeterGainReduction ? 1.0f : 0.0f;
  for (auto& level : handOff.level) level.store(rest, std::memory_order_relaxed);
}

KernelScratch::KernelScratch() noexcept
    : detectors{{{effect::steps::kWide, nullptr, BiquadSection(44100.0, BiquadSection::kNone, 1000.0, 0.7, 0.0),
                  BiquadSection(44100.0, BiquadSection::kNone, 1000.0, 0.7, 0.0), 0.0},
                 {effect::steps::kRightWide, nullptr, BiquadSection(44100.0, BiquadSection::kNone, 1000.0, 0.7, 0.0),
                  BiquadSection(44100.0, BiquadSection::kNone, 1000.0, 0.7, 0.0), 0.0}}} {}

// The reference path settles the peak windows and runs the reference kernels. Only the fast path
// sends pieces of one sample to pieceOfOne.
template <bool reference, typename Sample>
void Engine::piece(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n, bool stereoInput) noexcept {
  // A piece of one sample, what a host with a block size of 1 sends, skips the loops' set-up (the
  // vectorised loops first check whether the host's buffers overlap the work buffers).
  if constexpr (!reference)
    if (n == 1) return pieceOfOne(*inL, *inR, *outL, *outR, stereoInput);
  // Buffers 0 and 1 carry the input and 2 and 3 the output. The caller keeps n within kMaxPiece.
  double* bufInL = workBuffers[0].data();
  double* bufInR = workBuffers[1].data();
  const double* bufOutL = workBuffers[2].data();
  const double* bufOutR = workBuffers[3].data();
  for (int i = 0; i < n; ++i) {
    bufInL[i] = finiteOrZero(static_cast<double>(inL[i]));
    bufInR[i] = finiteOrZero(static_cast<double>(inR[i]));
  }
  Kernels kernels(*this, stereoInput);
  if constexpr (reference) {
    settlePeakWindows();
    kernels.runReference(chooseKernel(w, stereoInput), n);
  } else
    kernels.run(chooseKernel(w, stereoInput), n);
  // The input is copied in full before any output is written, so host buffers used in place are
  // read intact.
  for (int i = 0; i < n; ++i) {
    outL[i] = static_cast<Sample>(bufOutL[i]);
    outR[i] = static_cast<Sample>(bufOutR[i]);
  }
}

// piece for one sample. Output 2 may be output 1, in which case the right channel is what remains.
template <typename Sample>
void Engine::pieceOfOne(Sample inL, Sample inR, Sample& outL, Sample& outR, bool stereoInput) noexcept {
  workBuffers[0][0] = finiteOrZero(static_cast<double>(inL));
  workBuffers[1][0] = finiteOrZero(static_cast<double>(inR));
  Kernels(*this, stereoInput).run(chooseKernel(w, stereoInput), 1);
  // When outR aliases outL, the right sample is written last and is the one that stays.
  outL = static_cast<Sample>(workBuffers[2][0]);
  outR = static_cast<Sample>(workBuffers[3][0]);
}

template <typename Sample>
void Engine::processPiece(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n,
                          bool stereoInput) noexcept {
  piece<false>(inL, inR, outL, outR, n, stereoInput);
}

template <typename Sample>
void Engine::processPieceReference(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n,
                                   bool stereoInput) noexcept {
  piece<true>(inL, inR, outL, outR, n, stereoInput);
}

// The explicit instantiations give float and double hosts the templates that are defined only in
// this file.
template void Engine::processPiece<float>(const float*, const float*, float*, float*, int, bool) noexcept;
template void Engine::processPiece<double>(const double*, const double*, double*, double*, int, bool) noexcept;
template void Engine::processPieceReference<float>(const float*, const float*, float*, float*, int, bool) noexcept;
template void Engine::processPieceReference<double>(const double*, const double*, double*, double*, int, bool) noexcept;

// Settling takes each window's state from its ring before the reference kernels run.
void Engine::settlePeakWindows() noexcept {
  // The detectors' peak rings, as the shared detectors name them.
  windows.of(effect::kPeakLeft).settle(rings[kPeakLeft].data());
  windows.of(effect::kPeakRight).settle(rings[kPeakRight].data());
}

void Engine::latchOverFlags() noexcept {
  for (int channel = 0; channel < 2; ++channel) {
    // A count is cleared only once it reaches the threshold. Below the threshold it carries over
    // into the next block.
    if (overCounts[channel] >= w.overThreshold) {
      handOff.overFlag[channel].store(1.0f, std::memory_order_relaxed);
      overCounts[channel] = 0.0f;
    }
  }
}

}  // namespace emberlet
