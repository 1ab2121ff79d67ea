#include "effect/kernels.h"

#include <algorithm>

namespace effect {

namespace {

enum WorkBuffer : int { kInLeft = 0, kInRight = 1, kOutLeft = 2, kOutRight = 3 };

struct ChannelRingPlaces {
  int in;
  int out;
  int dry;
  int wet;
  int signal;
  std::array<int, steps::kBandCount> bands;
};

constexpr std::array<ChannelRingPlaces, 2> kChannelRings{{
    {kInLeft, kOutLeft, kDryLeft, kWetLeft, kSignalLeft, {kBandLowLeft, kBandMidLeft, kBandHighLeft}},
    {kInRight, kOutRight, kDryRight, kWetRight, kSignalRight, {kBandLowRight, kBandMidRight, kBandHighRight}},
}};

}  // namespace

void DspEngine::runKernel(int count) noexcept {
  Kernels(*this).run(count);
}

void Kernels::run(int count) noexcept {
  refresh();
  const WorkingValues& w = e.w;
  const bool multiBand = w.multiBand != 0;
  // On a run this short, setting up the lanes costs more than the plain forms' sample-by-sample work
  // for the single-band kernels; with the bands the lanes still win.
  constexpr int kLongestPlain = 2;
  if (count <= kLongestPlain && w.processOn != 0 && !multiBand) {
    if (w.monoStereo <= 0.5) return monoSingleBandReference<PeakSource::Window>(count);
    if (w.linked != 0) return linkedSingleBandReference<PeakSource::Window>(count);
    return unlinkedSingleBandReference<PeakSource::Window>(count);
  }
  void (Kernels::*kernel)(int, int) noexcept = nullptr;
  if (w.processOn == 0)
    kernel = &Kernels::bypass;
  else if (w.monoStereo <= 0.5)
    kernel = multiBand ? &Kernels::monoMultiBand : &Kernels::monoSingleBand;
  else if (w.linked != 0)
    kernel = multiBand ? &Kernels::linkedMultiBand : &Kernels::linkedSingleBand;
  else
    kernel = multiBand ? &Kernels::unlinkedMultiBand : &Kernels::unlinkedSingleBand;
  // A piece is at most kMaxPiece host samples, twice that with WEQ: one run, without the loop's set-up.
  if (count <= fast::kRunLength) return (this->*kernel)(0, count);
  for (int from = 0; from < count; from += fast::kRunLength)
    (this->*kernel)(from, std::min(fast::kRunLength, count - from));
}

// The input delayed by L - 1 samples with no gain at all, so the latency stays that of the kernels.
void Kernels::bypass(int from, int count) noexcept {
  const steps::Positions at = loadPositions();
  const fast::LaneRings& r = s.stereo;
  MeterRun meters = meterRun();
  const fast::Offsets o(e.antiDenormal, count);
  const fast::Pair lo = fast::both(-steps::kInputLimit);
  const fast::Pair hi = fast::both(steps::kInputLimit);
  const fast::Pair unity = fast::both(1.0);
  KernelScratch::PairRun& raw = s.bypassed[0];
  KernelScratch::PairRun& x = s.bypassed[1];
  KernelScratch::PairRun& out = s.out;
  for (int i = 0; i < count; ++i) {
    raw[i] = fast::clampOf(fast::Pair{r.in[0][from + i], r.in[1][from + i]}, lo, hi);
    x[i] = raw[i] + fast::both(o.at[i]);
    const int write = (at.delayWrite + i) & at.delayMask;
    fast::put(r.dry, write, x[i]);
    out[i] = unity * fast::get(r.dry, (write + 1) & at.delayMask);
    r.out[0][from + i] = out[i][0];
    r.out[1][from + i] = out[i][1];
  }
  if (meters.active())
    for (int i = 0; i < count; ++i)
      meters.bypassSample({raw[i][0], x[i][0], 1.0, out[i][0]}, {raw[i][1], x[i][1], 1.0, out[i][1]}, o.at[i]);

  e.antiDenormal = o.last;
  store(fast::advanced(at, count));
}

fast::LaneRings Kernels::lanes(const ChannelRings& a, const ChannelRings& b) noexcept {
  return {{a.in, b.in}, {a.out, b.out}, {a.dry, b.dry}, {a.wet, b.wet}, {a.signal, b.signal}, {a.bands, b.bands}};
}

void Kernels::monoOther(const ChannelRings& other, const steps::Positions& at, const fast::Offsets& o, bool both,
                        const fast::Pair* processed, fast::Front& front, double* out, int from, int count) noexcept {
  const double gain = e.w.monoPassThroughGain;
  for (int i = 0; i < count; ++i) {
    const steps::Input passed = steps::takeInput(other.in, from + i, o.at[i]);
    front.raw[i][1] = passed.raw;
    front.x[i][1] = passed.x;
    if (both) {
      out[i] = processed[i][0];
    } else {
      const int write = (at.delayWrite + i) & at.delayMask;
      other.dry[write] = passed.x;
      out[i] = gain * other.dry[(write + 1) & at.delayMask];
    }
    other.out[from + i] = out[i];
  }
}

ChannelRings Kernels::rings(int channel) noexcept {
  const ChannelRingPlaces& places = kChannelRings[channel];
  ChannelRings r{e.workBuffers[places.in].data(), e.workBuffers[places.out].data(),    e.delayRings[places.dry].data(),
                 e.delayRings[places.wet].data(), e.kernelRings[places.signal].data(), {}};
  for (int b = 0; b < steps::kBandCount; ++b) r.bands[b] = e.kernelRings[places.bands[b]].data();
  return r;
}

steps::ChannelFilters Kernels::loadFilters(int channel) const noexcept {
  return {e.hp15[channel], e.lowShelfHp[channel], e.highShelfLp[channel]};
}

void Kernels::store(int channel, const steps::ChannelFilters& filters) noexcept {
  e.hp15[channel] = filters.highPass;
  e.lowShelfHp[channel] = filters.lowShelfHighPass;
  e.highShelfLp[channel] = filters.highShelfLowPass;
}

steps::Detector Kernels::loadDetector(const steps::DetectorSlots& slots) noexcept {
  return {slots, e.kernelRings[slots.peakRing].data(), e.sections[slots.fast], e.sections[slots.slow],
          e.envelopes[slots.envelope]};
}

void Kernels::store(const steps::Detector& detector) noexcept {
  e.sections[detector.slots.fast] = detector.fast;
  e.sections[detector.slots.slow] = detector.slow;
  e.envelopes[detector.slots.envelope] = detector.env;
}

void Kernels::workOutSetups() noexcept {
  for (const steps::Wiring each : {steps::Wiring::Linked, steps::Wiring::Unlinked, steps::Wiring::Mono}) {
    const steps::RunSetup& run = s.setups[static_cast<int>(each)] = steps::runSetup(e.w, e.tc, e.kneeU, each);
    const fast::DetectorState second = state(each == steps::Wiring::Unlinked ? steps::kRightWide : steps::kWide);
    s.wideLanes[static_cast<int>(each)] =
        fast::lanesOf(state(steps::kWide), second, run.wide, run.wide, run.wideCurve, run.wideCurve);
  }
  s.meterLaw = meterLaw(e.w, e.workingRate());
  s.peakMask = e.peakWindowLength() - 1;
  s.delayMask = e.delayRingLength() - 1;
  for (int c = 0; c < 2; ++c) s.channels[c] = rings(c);
  s.stereo = lanes(s.channels[0], s.channels[1]);
  for (int c = 0; c < 2; ++c) s.mono[c] = lanes(s.channels[c], s.channels[c]);
  e.setupsCurrent = true;
}

}  // namespace effect
