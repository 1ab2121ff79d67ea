#include "effect/kernels.h"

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
  const WorkingValues& w = e.w;
  const bool multiBand = w.multiBand != 0;
  if (w.processOn == 0) return bypass(count);
  if (w.monoStereo <= 0.5) return multiBand ? monoMultiBand(count) : monoSingleBand(count);
  if (w.linked != 0) return multiBand ? linkedMultiBand(count) : linkedSingleBand(count);
  return multiBand ? unlinkedMultiBand(count) : unlinkedSingleBand(count);
}

// The input delayed by L - 1 samples with no gain at all, so the latency stays that of the kernels.
void Kernels::bypass(int count) noexcept {
  steps::Positions at = loadPositions();
  const std::array<ChannelRings, 2> ch{rings(0), rings(1)};
  MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    std::array<MeterTap, 2> taps;
    for (int c = 0; c < 2; ++c) {
      const double raw = steps::limitInput(ch[c].in[i]);
      const double x = raw + o;
      const double out = steps::passThrough(ch[c].dry, at, x, 1.0);
      ch[c].out[i] = out;
      taps[c] = {raw, x, 1.0, out};
    }
    if (meters.active()) meters.bypassSample(taps[0], taps[1], o);
    at.advance();
  }

  e.antiDenormal = o;
  store(at);
}

Kernels::ChannelRings Kernels::rings(int channel) noexcept {
  const ChannelRingPlaces& places = kChannelRings[channel];
  ChannelRings r{e.workBuffers[places.in].data(), e.workBuffers[places.out].data(),    e.delayRings[places.dry].data(),
                 e.delayRings[places.wet].data(), e.kernelRings[places.signal].data(), {}};
  for (int b = 0; b < steps::kBandCount; ++b) r.bands[b] = e.kernelRings[places.bands[b]].data();
  return r;
}

steps::Positions Kernels::loadPositions() const noexcept {
  steps::Positions at;
  at.peakMask = e.peakWindowLength() - 1;
  at.delayMask = e.delayRingLength() - 1;
  // Resume places the write position at the end of the longer delay ring; the window is shorter.
  at.write = e.pos.peakWrite & at.peakMask;
  at.read = e.pos.peakRead & at.peakMask;
  at.bandRead = e.pos.bandRead & at.peakMask;
  at.delayWrite = e.pos.delayWrite & at.delayMask;
  at.delayRead = e.pos.delayRead & at.delayMask;
  return at;
}

void Kernels::store(const steps::Positions& at) noexcept {
  e.pos.peakWrite = at.write;
  e.pos.peakRead = at.read;
  e.pos.bandRead = at.bandRead;
  e.pos.delayWrite = at.delayWrite;
  e.pos.delayRead = at.delayRead;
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

std::array<steps::Detector, steps::kBandCount> Kernels::loadBands(
    const std::array<steps::DetectorSlots, steps::kBandCount>& slots) noexcept {
  return {loadDetector(slots[0]), loadDetector(slots[1]), loadDetector(slots[2])};
}

void Kernels::store(const std::array<steps::Detector, steps::kBandCount>& bands) noexcept {
  for (const steps::Detector& band : bands) store(band);
}

MeterRun Kernels::meterRun() noexcept {
  return MeterRun(e.handOff, e.overCount, e.ppmState, e.vuSmoothers, e.w, e.workingRate());
}

}  // namespace effect
