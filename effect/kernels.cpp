#include "effect/kernels.h"

#include <algorithm>

namespace effect {

namespace {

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

// The band detectors in SmootherStateLanes' lanes: the left bands, then the right ones, the left low
// band beyond (as the unlinked kernel's short runs give them their lanes).
constexpr std::array<steps::DetectorSlots, 8> kUnlinkedBandLanes{steps::kBands[0],      steps::kBands[1],
                                                                 steps::kBands[2],      steps::kRightBands[0],
                                                                 steps::kRightBands[1], steps::kRightBands[2],
                                                                 steps::kBands[0],      steps::kBands[0]};

}  // namespace

void SmootherStateLanes::takeOver(const std::array<BiquadSection, 16>& sections) noexcept {
  for (int j = 0; j < 8; ++j) {
    const steps::DetectorSlots& slots = kUnlinkedBandLanes[j];
    for (auto [place, rows] : {std::pair{slots.fast, &fast}, std::pair{slots.slow, &slow}}) {
      const BiquadSection::Run run(sections[place]);
      const std::array<double, kFields> values{run.offset, run.x0, run.x1, run.x2, run.y0, run.y1, run.y2};
      for (int f = 0; f < kFields; ++f) (*rows)[f][j] = values[f];
    }
  }
  current = true;
}

// The lanes beyond the six detectors repeat the first one and go nowhere.
void SmootherStateLanes::handBack(std::array<BiquadSection, 16>& sections) noexcept {
  for (int j = 0; j < 2 * steps::kBandCount; ++j) {
    const steps::DetectorSlots& slots = kUnlinkedBandLanes[j];
    for (auto [place, rows] : {std::pair{slots.fast, &fast}, std::pair{slots.slow, &slow}}) {
      BiquadSection::Run run(sections[place]);
      run.offset = (*rows)[kOffset][j];
      run.x0 = (*rows)[kX0][j], run.x1 = (*rows)[kX1][j], run.x2 = (*rows)[kX2][j];
      run.y0 = (*rows)[kY0][j], run.y1 = (*rows)[kY1][j], run.y2 = (*rows)[kY2][j];
      run.storeInto(sections[place]);
    }
  }
  current = false;
}

void Kernels::takeOverSampleFilters() noexcept {
  keep(gatheredStereoFilters());
  s.sampleState.filtersCurrent = true;
}

void Kernels::handBackSampleFilters() noexcept {
  store(keptStereoFilters(), 0, 1);
  s.sampleState.filtersCurrent = false;
}

namespace {

// The sections of the wide smoothers' lanes in each arrangement: [pair][lane].
using SmootherPlaces = std::array<std::array<int, 2>, 2>;
constexpr SmootherPlaces kFirstDetectorPlaces{{{steps::kWide.fast, steps::kWide.slow}, {}}};
constexpr SmootherPlaces kBothDetectorsPlaces{
    {{steps::kWide.fast, steps::kRightWide.fast}, {steps::kWide.slow, steps::kRightWide.slow}}};

}  // namespace

void Kernels::holdSampleSmoothers(SampleStateLanes::Smoothers arrangement) noexcept {
  using Smoothers = SampleStateLanes::Smoothers;
  SampleStateLanes& kept = s.sampleState;
  if (kept.held != Smoothers::kNone) handBackSampleSmoothers();
  const SampleLanes& k = s.sampleLanes;
  if (arrangement == Smoothers::kFirstDetector) {
    const auto [fastPlace, slowPlace] = kFirstDetectorPlaces[0];
    kept.smoothers[0] =
        fast::SmootherLanes::load(k.wideSmoothers, e.sections[fastPlace], e.sections[slowPlace]).state();
  } else if (arrangement == Smoothers::kBothDetectors) {
    const std::array<const fast::SectionPairs*, 2> coefficients{&k.fastSmoothers, &k.slowSmoothers};
    for (int pair = 0; pair < 2; ++pair) {
      const auto [left, right] = kBothDetectorsPlaces[pair];
      kept.smoothers[pair] =
          fast::SmootherLanes::load(*coefficients[pair], e.sections[left], e.sections[right]).state();
    }
  }
  kept.held = arrangement;
}

void Kernels::handBackSampleSmoothers() noexcept {
  using Smoothers = SampleStateLanes::Smoothers;
  SampleStateLanes& kept = s.sampleState;
  if (kept.held == Smoothers::kNone) return;
  const SmootherPlaces& places = kept.held == Smoothers::kFirstDetector ? kFirstDetectorPlaces : kBothDetectorsPlaces;
  const int pairs = kept.held == Smoothers::kFirstDetector ? 1 : 2;
  // store() takes no coefficients: any pair does for loading the state.
  for (int pair = 0; pair < pairs; ++pair) {
    const fast::SmootherLanes lanes = fast::SmootherLanes::load(s.sampleLanes.wideSmoothers, kept.smoothers[pair]);
    for (int lane = 0; lane < 2; ++lane) lanes.store(e.sections[places[pair][lane]], lane);
  }
  kept.held = Smoothers::kNone;
}

// Every call that returns here is in a function of its own, so that the runs that end in a tail call
// (the shortest, nearly all at a block size of 1) need no stack frame here.
void Kernels::run(int count) noexcept {
  if (!e.setupsCurrent) return workOutSetupsAndRun(count);
  const WorkingValues& w = e.w;
  // Neither the bypass nor the single-band forms touch the band detectors' sections, so they leave the
  // smoothers' state where the unlinked multi-band kernel keeps it between its short runs.
  if (count == 1 && w.processOn == 0) return bypassOne();
  const bool multiBand = w.multiBand != 0;
  // On a run this short, setting up the lanes costs more than the plain forms' sample-by-sample work
  // for the single-band kernels; with the bands the lanes still win.
  constexpr int kLongestPlain = 2;
  if (count <= kLongestPlain && w.processOn != 0 && !multiBand) {
    if (count == 1) {
      if (w.monoStereo <= 0.5) return monoSingleBandSample();
      if (w.linked != 0) return linkedSingleBandSample();
      if (s.vectorisation != fast::Vectorisation::kSse2) return unlinkedSingleBandSample();
    }
    return runShortSingleBand(count);
  }
  // Multi-band runs this short cost less a sample at a time than through the lanes' stages, where the
  // vector units the short forms need are there.
  if (count <= kLongestSampleRun && w.processOn != 0 && multiBand) return runShortMultiBand(count);
  runInRuns(count);
}

void Kernels::workOutSetupsAndRun(int count) noexcept {
  workOutSetups();
  run(count);
}

void Kernels::runShortSingleBand(int count) noexcept {
  settleSampleState();
  const WorkingValues& w = e.w;
  if (w.monoStereo <= 0.5) return monoSingleBandReference<PeakSource::Window>(count);
  if (w.linked != 0) return linkedSingleBandReference<PeakSource::Window>(count);
  unlinkedSingleBandReference<PeakSource::Window>(count);
}

void Kernels::runShortMultiBand(int count) noexcept {
  using fast::Vectorisation;
  settleSampleState();  // the limiters' smoothers are the wide detectors'
  const WorkingValues& w = e.w;
  bool (Kernels::*samples)(int) noexcept = nullptr;
  // The linked and mono kernels' band detectors are the unlinked one's left bands.
  if (w.monoStereo <= 0.5) {
    settleSmoothers();
    samples = s.vectorisation != Vectorisation::kSse2 ? &Kernels::monoMultiBandSamples : nullptr;
  } else if (w.linked != 0) {
    settleSmoothers();
    samples = s.vectorisation != Vectorisation::kSse2 ? &Kernels::linkedMultiBandSamples : nullptr;
  } else {
    samples = s.vectorisation == Vectorisation::kAvx512 && count <= kLongestUnlinkedSampleRun
                  ? &Kernels::unlinkedMultiBandSamples
                  : nullptr;
  }
  if (samples != nullptr && (this->*samples)(count)) return;
  runInRuns(count);
}

void Kernels::runInRuns(int count) noexcept {
  if (s.sampleState.held != SampleStateLanes::Smoothers::kNone) handBackSampleSmoothers();
  const WorkingValues& w = e.w;
  const bool multiBand = w.multiBand != 0;
  void (Kernels::*kernel)(int, int) noexcept = nullptr;
  if (w.processOn == 0)
    kernel = &Kernels::bypass;
  else if (w.monoStereo <= 0.5)
    kernel = multiBand ? &Kernels::monoMultiBand : &Kernels::monoSingleBand;
  else if (w.linked != 0)
    kernel = multiBand ? &Kernels::linkedMultiBand : &Kernels::linkedSingleBand;
  else
    kernel = multiBand ? &Kernels::unlinkedMultiBand : &Kernels::unlinkedSingleBand;
  // The stereo single-band kernels take the channel filters where the one-sample forms keep them.
  const bool stereoSingleBand = w.processOn != 0 && w.monoStereo > 0.5 && !multiBand;
  if (s.sampleState.filtersCurrent && !stereoSingleBand) handBackSampleFilters();
  // The unlinked multi-band kernel keeps its band detectors' smoother state where its short runs do, and
  // hands it back itself where it cannot.
  if (kernel != &Kernels::unlinkedMultiBand) settleSmoothers();
  // A piece is at most kMaxPiece host samples, twice that with WEQ: one run, without the loop's set-up.
  if (count <= fast::kRunLength) return (this->*kernel)(0, count);
  for (int from = 0; from < count; from += fast::kRunLength)
    (this->*kernel)(from, std::min(fast::kRunLength, count - from));
}

// The input delayed by L - 1 samples with no gain at all, so the latency stays that of the kernels.
// A bypassed run is often a single sample (hosts with a block size of 1), so it keeps nothing but the
// ring and the output; the meters, shown only while the editor is open, take the rest again after it.
inline void Kernels::bypassSamples(const fast::LaneRings& r, int from, int count) noexcept {
  const steps::Positions at = loadPositions();
  const fast::Pair unity = fast::both(1.0);
  const double before = e.antiDenormal;
  double o = before;
  for (int i = 0; i < count; ++i) {
    o = -o;
    const int write = (at.delayWrite + i) & at.delayMask;
    fast::put(r.dry, write, boundedInput(r, from + i) + fast::both(o));
    const fast::Pair out = unity * fast::get(r.dry, (write + 1) & at.delayMask);
    r.out[0][from + i] = out[0];
    r.out[1][from + i] = out[1];
  }
  e.antiDenormal = o;
  store(fast::advanced(at, count));
  // Last, as a tail call: the meters read neither the offset nor the positions.
  if (e.handOff.editorOpen.load(std::memory_order_relaxed) != 0) bypassMeters(before, from, count);
}

void Kernels::bypass(int from, int count) noexcept {
  bypassSamples(s.stereo, from, count);
}

// The rings as s.stereo holds them, but worked out from where the engine keeps them: for one sample,
// places in the engine cost less than loading six pointers.
void Kernels::bypassOne() noexcept {
  bypassSamples(lanes(rings(0), rings(1)), 0, 1);
}

// The meters of a bypassed run: the input bounded and with the offset as the run took it, and the
// output it left in the work buffers.
void Kernels::bypassMeters(double before, int from, int count) noexcept {
  MeterRun meters = meterRun();
  if (!meters.active()) return;  // the editor closed in between
  const fast::LaneRings& r = s.stereo;
  double o = before;
  for (int i = 0; i < count; ++i) {
    o = -o;
    const fast::Pair raw = boundedInput(r, from + i);
    const fast::Pair x = raw + fast::both(o);
    meters.bypassSample({raw[0], x[0], 1.0, r.out[0][from + i]}, {raw[1], x[1], 1.0, r.out[1][from + i]}, o);
  }
}

fast::LaneRings Kernels::lanes(const ChannelRings& a, const ChannelRings& b) noexcept {
  return {{a.in, b.in}, {a.out, b.out}, {a.dry, b.dry}, {a.wet, b.wet}, {a.signal, b.signal}, {a.bands, b.bands}};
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
  workOutSampleLanes();
  s.meterLaw = meterLaw(e.w, e.workingRate());
  s.bandLaws.wiring = -1;
  s.peakMask = e.peakWindowLength() - 1;
  s.delayMask = e.delayRingLength() - 1;
  for (int c = 0; c < 2; ++c) s.channels[c] = rings(c);
  s.stereo = lanes(s.channels[0], s.channels[1]);
  for (int c = 0; c < 2; ++c) s.mono[c] = lanes(s.channels[c], s.channels[c]);
  e.setupsCurrent = true;
}

void Kernels::workOutSampleLanes() noexcept {
  using fast::SectionPairs;
  SampleLanes& k = s.sampleLanes;
  k.highPass = SectionPairs::of(e.hp15[0], e.hp15[1]);
  k.lowShelfHighPass = SectionPairs::of(e.lowShelfHp[0], e.lowShelfHp[1]);
  k.highShelfLowPass = SectionPairs::of(e.highShelfLp[0], e.highShelfLp[1]);
  const std::array<const BiquadSection*, 4> smoothers{&e.sections[steps::kWide.fast], &e.sections[steps::kWide.slow],
                                                      &e.sections[steps::kRightWide.fast],
                                                      &e.sections[steps::kRightWide.slow]};
  k.wideSmoothers = SectionPairs::of(*smoothers[0], *smoothers[1]);
  k.fastSmoothers = SectionPairs::of(*smoothers[0], *smoothers[2]);
  k.slowSmoothers = SectionPairs::of(*smoothers[1], *smoothers[3]);
  k.wideSmoothersFilter = smoothers[0]->filters() && smoothers[1]->filters();
  k.bothSmoothersFilter = k.wideSmoothersFilter && smoothers[2]->filters() && smoothers[3]->filters();
  // Neither depends on the wiring.
  const steps::RunSetup& run = s.setups[static_cast<int>(steps::Wiring::Unlinked)];
  k.lowExtra = fast::both(run.shelves.low - 1.0);
  k.highExtra = fast::both(run.shelves.high - 1.0);
  k.mix = fast::MixLanes(run.mix);
  k.extraScaled = run.wide.extraScale != 1.0;
}

}  // namespace effect
