// Single-band kernels: a look-ahead peak compressor with shelving ahead of the detector, a brickwall
// clip, the ceiling gain, a dry/wet mix aligned to the same latency and the output gain.
#include <bit>
#include <cmath>
#include <cstdint>

#include "effect/kernels.h"

namespace effect {

using namespace steps;
using fast::Pair;

namespace {

using Run = KernelScratch::Run;
using PairRun = KernelScratch::PairRun;

// The detector gains g[i] (one per lane) for the values m entering the detectors' peak rings.
const PairRun& wideGains(fast::DetectorLanes& detectors, const std::array<const double*, 2>& m, const Positions& at,
                         const fast::Offsets& o, KernelScratch& s, fast::PeakWindows& windows, int count) noexcept {
  GainRuns<1>& runs = s.gainRuns<1>();
  detectors.peaks(m, at, at.read, o, runs.p[0], count, s.peaks, windows);
  fast::detectorGains<1, fast::GainShape::Curve>({&detectors}, runs.p, runs.gains, count, runs.smoothed,
                                                 s.vectorisation);
  return runs.gains[0];
}

// The compressed signal leaving the window, clipped with Brickwall, through the delay and the mix.
// Inlined where the kernel holds the positions and rings already: a call costs each run its set-up
// again, and a run may be a few samples.
[[gnu::always_inline]] inline void mixOut(const fast::LaneRings& r, const Positions& at, const fast::Front& front,
                                          const PairRun& g, const RunSetup& run, PairRun& out, int count) noexcept {
  const fast::MixLanes mix(run.mix);
  const Pair lo = fast::both(-1.0);
  const Pair hi = fast::both(1.0);
  for (int i = 0; i < count; ++i) {
    Pair y = front.leaving[i] * g[i];
    if (run.brickwall) y = fast::clampOf(y, lo, hi);
    out[i] = fast::delayAndMix(r, (at.delayWrite + i) & at.delayMask, (at.delayRead + i) & at.delayMask,
                               front.dryOut[i], y, mix);
  }
}

}  // namespace

// The stereo kernels' channel filters, with the set-ups' coefficients and the state where the one-sample
// forms keep it: runs of a few samples among single samples pay neither for gathering nor for
// scattering it.
inline fast::FilterLanes Kernels::stereoFilterLanes() noexcept {
  if (!s.sampleState.filtersCurrent) takeOverSampleFilters();
  return keptStereoFilters();
}

void Kernels::linkedSingleBand(int from, int count) noexcept {
  const RunSetup& run = setup(Wiring::Linked);
  const Positions at = loadPositions();
  const fast::LaneRings& r = s.stereo;
  const fast::Offsets o(e.antiDenormal, count);

  fast::Front& front = s.front;
  fast::FilterLanes f = stereoFilterLanes();
  fast::front<fast::Shaping::Shelve, fast::DrySource::Input>(f, run.shelves, r, at, o, front, from, count);
  keep(f);

  Run& m = s.m[0][0];
  const Pair margin = fast::both(kPeakMargin);
  for (int i = 0; i < count; ++i) {
    const Pair peak = fast::absOf(front.shaped[i] * margin);
    m[i] = std::max(peak[0], peak[1]);
  }
  const PairRun& g =
      wideGains(s.wideLanes[static_cast<int>(Wiring::Linked)], {m.data(), m.data()}, at, o, s, windows, count);
  PairRun& out = s.out;
  mixOut(r, at, front, g, run, out, count);
  for (int i = 0; i < count; ++i) {
    r.out[0][from + i] = out[i][0];
    r.out[1][from + i] = out[i][1];
  }
  meterSamples(count, [&](MeterRun& meters, int i) {
    meters.sample({front.raw[i][0], front.x[i][0], g[i][0], out[i][0]},
                  {front.raw[i][1], front.x[i][1], g[i][0], out[i][1]}, o.at[i]);
  });

  e.antiDenormal = o.last;
  store(fast::advanced(at, count));
}

void Kernels::unlinkedSingleBand(int from, int count) noexcept {
  const RunSetup& run = setup(Wiring::Unlinked);
  const Positions at = loadPositions();
  const fast::LaneRings& r = s.stereo;
  const fast::Offsets o(e.antiDenormal, count);

  fast::Front& front = s.front;
  fast::FilterLanes f = stereoFilterLanes();
  fast::front<fast::Shaping::Shelve, fast::DrySource::Input>(f, run.shelves, r, at, o, front, from, count);
  keep(f);

  std::array<Run, 2>& m = s.m[0];
  const Pair margin = fast::both(kPeakMargin);
  for (int i = 0; i < count; ++i) {
    const Pair peak = fast::absOf(front.shaped[i] * margin);
    m[0][i] = peak[0];
    m[1][i] = peak[1];
  }
  const PairRun& g =
      wideGains(s.wideLanes[static_cast<int>(Wiring::Unlinked)], {m[0].data(), m[1].data()}, at, o, s, windows, count);
  PairRun& out = s.out;
  mixOut(r, at, front, g, run, out, count);
  for (int i = 0; i < count; ++i) {
    r.out[0][from + i] = out[i][0];
    r.out[1][from + i] = out[i][1];
  }
  meterSamples(count, [&](MeterRun& meters, int i) {
    meters.sample({front.raw[i][0], front.x[i][0], g[i][0], out[i][0]},
                  {front.raw[i][1], front.x[i][1], g[i][1], out[i][1]}, o.at[i]);
  });

  e.antiDenormal = o.last;
  store(fast::advanced(at, count));
}

// The processed channel keeps the high-passed input as its dry signal. It runs in both lanes.
void Kernels::monoSingleBand(int from, int count) noexcept {
  const RunSetup& run = setup(Wiring::Mono);
  const MonoRouting route = monoRouting(e.w.lr);
  const double passedGain = e.w.makeupGain;  // the meters read it as "no reduction"
  const Positions at = loadPositions();
  const ChannelRings& main = s.channels[route.processed];
  const ChannelRings& other = s.channels[route.other];
  const fast::LaneRings& r = s.mono[route.processed];
  const fast::Offsets o(e.antiDenormal, count);

  fast::Front& front = s.front;
  fast::FilterLanes f = filterLanes(route.processed, route.processed);
  fast::front<fast::Shaping::Shelve, fast::DrySource::HighPassed>(f, run.shelves, r, at, o, front, from, count);
  store(f, route.processed, route.processed);

  Run& m = s.m[0][0];
  const Pair margin = fast::both(kPeakMargin);
  for (int i = 0; i < count; ++i) m[i] = fast::absOf(front.shaped[i] * margin)[0];
  const PairRun& g =
      wideGains(s.wideLanes[static_cast<int>(Wiring::Mono)], {m.data(), m.data()}, at, o, s, windows, count);
  PairRun& out = s.out;
  mixOut(r, at, front, g, run, out, count);
  monoOutputs(main, other, at, o, route.both, out.data(), from, count);

  meterSamples(count, [&](MeterRun& meters, int i) {
    const MeterTap mainTap{front.raw[i][0], front.x[i][0], g[i][0], out[i][0]};
    const MeterTap otherTap = monoOtherTap(other, o, route.both ? g[i][0] : passedGain, from, i);
    if (route.processed == 0)
      meters.sample(mainTap, otherTap, o.at[i]);
    else
      meters.sample(otherTap, mainTap, o.at[i]);
  });

  e.antiDenormal = o.last;
  store(fast::advanced(at, count));
}

namespace {

struct Shaped {
  Pair highPassed;
  Pair shelved;
};

// highPass15(x) and shelve of it for both channels, each lane with the scalar steps' operations.
[[gnu::always_inline]] inline Shaped shapedPair(fast::FilterLanes& f, const SampleLanes& k, Pair x, Pair o) noexcept {
  const Pair h = f.highPass.step(x, o);
  const Pair below = h - f.lowShelfHighPass.step(h, o);
  const Pair above = h - f.highShelfLowPass.step(h, o);
  return {h, h + below * k.lowExtra + above * k.highExtra};
}

// a where first holds, else b, through a branch the CPU predicts rather than a select, which would
// wait for first and both values: the empty asm in each arm keeps the compiler from making it a select.
template <class T>
[[gnu::always_inline]] inline T predicted(bool first, T a, T b) noexcept {
  if (first) [[likely]] {
    asm volatile("" : "+x"(a));
    return a;
  }
  asm volatile("" : "+x"(b));
  return b;
}

[[gnu::always_inline]] inline bool sameBits(double a, double b) noexcept {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Whether the shelves left the high-passed signal as it was, to the bit. With both shelves flat (the
// usual setting) they do: then x * 0 adds a zero to a value that is not one. The level entering a
// window waits for its input, and the shelves add a third to that wait: the one-sample forms branch on
// this (predicted()) and take the level from the high-passed signal while the shelves still run.
[[gnu::always_inline]] inline bool unshelved(double h, double shelved) noexcept {
  return sameBits(h, shelved);
}
[[gnu::always_inline]] inline bool unshelved(const StereoSample& v) noexcept {
  return unshelved(v.highPassed[0], v.shelved[0]) && unshelved(v.highPassed[1], v.shelved[1]);
}

// The alternating offset of this sample, as the plain forms flip it.
[[gnu::always_inline]] inline double flip(double& offset) noexcept {
  offset = -offset;
  return offset;
}

// What enters the linked detector's peak ring.
[[gnu::always_inline]] inline double linkedLevel(Pair shaped) noexcept {
  const Pair level = fast::absOf(shaped * fast::both(kPeakMargin));
  return std::max(level[0], level[1]);
}

}  // namespace

// The linked and mono forms advance the first wide detector's smoothers in the lanes where both filter
// (as the product's low-passes always do), else in their sections.
inline void Kernels::holdFirstDetector() noexcept {
  using Smoothers = SampleStateLanes::Smoothers;
  const Smoothers wanted = s.sampleLanes.wideSmoothersFilter ? Smoothers::kFirstDetector : Smoothers::kNone;
  if (s.sampleState.held != wanted) [[unlikely]]
    holdSampleSmoothers(wanted);
}

inline WideSampleDetector Kernels::wideSampleAhead(double taken, const RunSetup& run, double o) noexcept {
  const double p = taken + kPeakFloor + o;
  fast::SmootherLanes smoothers = fast::SmootherLanes::load(s.sampleLanes.wideSmoothers, s.sampleState.smoothers[0]);
  const Pair smoothed = smoothers.step(fast::both(p));
  const double env = follow(e.envelopes[kWide.envelope], p, smoothed[0], smoothed[1], run.wide);
  return {smoothers, env, curveGain(env, run.wideCurve)};
}

inline double Kernels::keep(const WideSampleDetector& d) noexcept {
  s.sampleState.smoothers[0] = d.smoothers.state();
  e.envelopes[kWide.envelope] = d.env;
  return d.gain;
}

inline double Kernels::wideSampleGain(double taken, const RunSetup& run, double o) noexcept {
  if (s.sampleLanes.wideSmoothersFilter) return keep(wideSampleAhead(taken, run, o));
  // Sections that pass their input through advance where the engine keeps them (holdFirstDetector).
  const double p = taken + kPeakFloor + o;
  const double f = e.sections[kWide.fast].process(p);
  const double slow = e.sections[kWide.slow].process(p);
  double& env = e.envelopes[kWide.envelope];
  env = follow(env, p, f, slow, run.wide);
  return curveGain(env, run.wideCurve);
}

// A sample's longest chain runs from its input through the filters, the window and the detector. Most
// peaks leave from what the window held already (PeakWindow::heldBesides), known before the filters
// have run: the forms work the detector out on it first, in locals, and the filters run while it
// waits on its divisions. The peak taken then decides, through a branch the CPU predicts: the same bits
// keep what was worked out (the same steps on the same values), others work it out again.
inline double Kernels::wideSampleTake(double m, const Positions& at, const RunSetup& run, double o, double guess,
                                      const WideSampleDetector& ahead) noexcept {
  const double taken =
      windows.of(kWide.peakRing).takeOneInline(e.kernelRings[kWide.peakRing].data(), m, at.write, at.read, at.peakMask);
  if (sameBits(taken, guess) && s.sampleLanes.wideSmoothersFilter) [[likely]]
    return keep(ahead);
  return wideSampleGain(taken, run, o);
}

void Kernels::sampleMeters(const MeterTap& left, const MeterTap& right, double o) noexcept {
  MeterRun meters = meterRun();
  if (meters.active()) meters.sample(left, right, o);  // the editor may have closed in between
}

inline StereoSample Kernels::stereoSampleStart() noexcept {
  if (!s.sampleState.filtersCurrent) [[unlikely]]
    takeOverSampleFilters();
  StereoSample v;
  v.at = loadPositions();
  v.o = flip(e.antiDenormal);
  v.lanesO = fast::both(v.o);
  return v;
}

inline void Kernels::stereoSampleFront(StereoSample& v) noexcept {
  const fast::LaneRings& r = s.stereo;
  v.raw = firstInputs();
  v.x = v.raw + v.lanesO;
  fast::put(r.dry, v.at.delayWrite, v.x);
  fast::FilterLanes f = keptStereoFilters();  // stereoSampleStart took them over
  const Shaped shaped = shapedPair(f, s.sampleLanes, v.x, v.lanesO);
  keep(f);
  v.highPassed = shaped.highPassed;
  v.shelved = shaped.shelved;
  fast::put(r.signal, v.at.write, v.shelved);
}

inline void Kernels::stereoSampleOut(StereoSample& v, const RunSetup& run, Pair g) noexcept {
  const fast::LaneRings& r = s.stereo;
  Positions& at = v.at;
  Pair y = fast::get(r.signal, at.read) * g;
  if (run.brickwall) y = fast::clampOf(y, fast::both(-1.0), fast::both(1.0));
  const Pair out =
      fast::delayAndMix(r, at.delayWrite, at.delayRead, fast::get(r.dry, at.dryRead()), y, s.sampleLanes.mix);
  r.out[0][0] = out[0];
  r.out[1][0] = out[1];
  if (e.handOff.editorOpen.load(std::memory_order_relaxed) != 0)
    sampleMeters({v.raw[0], v.x[0], g[0], out[0]}, {v.raw[1], v.x[1], g[1], out[1]}, v.o);
  at.advance();
  store(at);
}

void Kernels::linkedSingleBandSample() noexcept {
  holdFirstDetector();
  const RunSetup& run = s.setups[static_cast<int>(Wiring::Linked)];
  StereoSample v = stereoSampleStart();
  const double guess = windows.of(kWide.peakRing).heldBesides(v.at.write, v.at.read, v.at.peakMask);
  const WideSampleDetector ahead = wideSampleAhead(guess, run, v.o);
  stereoSampleFront(v);
  const double level = linkedLevel(predicted(unshelved(v), v.highPassed, v.shelved));
  stereoSampleOut(v, run, fast::both(wideSampleTake(level, v.at, run, v.o, guess, ahead)));
}

inline UnlinkedSampleDetectors Kernels::unlinkedSampleAhead(Pair taken, Pair o) noexcept {
  const SampleLanes& k = s.sampleLanes;
  const fast::DetectorLanes& detectors = s.wideLanes[static_cast<int>(Wiring::Unlinked)];
  const Pair p = taken + fast::both(kPeakFloor) + o;
  if (s.sampleState.held != SampleStateLanes::Smoothers::kBothDetectors) [[unlikely]]
    holdSampleSmoothers(SampleStateLanes::Smoothers::kBothDetectors);
  UnlinkedSampleDetectors d{fast::SmootherLanes::load(k.fastSmoothers, s.sampleState.smoothers[0]),
                            fast::SmootherLanes::load(k.slowSmoothers, s.sampleState.smoothers[1]),
                            {},
                            {}};
  const Pair f = d.fast.step(p);
  const Pair slow = d.slow.step(p);
  const fast::FollowLanes& law = detectors.law;
  const Pair before{e.envelopes[kWide.envelope], e.envelopes[kRightWide.envelope]};
  fast::detail::followOf<Pair>(
      p, f, slow, before,
      {law.rise, law.fall, law.ratio, law.slope, law.base, law.scale, law.extraScale, k.extraScaled}, law.autoOn,
      d.env);
  d.gain = fast::detail::curveGainOf(d.env, detectors.curve);
  return d;
}

inline Pair Kernels::keep(const UnlinkedSampleDetectors& d) noexcept {
  s.sampleState.smoothers[0] = d.fast.state();
  s.sampleState.smoothers[1] = d.slow.state();
  e.envelopes[kWide.envelope] = d.env[0];
  e.envelopes[kRightWide.envelope] = d.env[1];
  return d.gain;
}

inline Pair Kernels::unlinkedSampleGains(Pair taken, Pair o) noexcept {
  if (s.sampleLanes.bothSmoothersFilter) return keep(unlinkedSampleAhead(taken, o));
  // Sections that pass their input through: each on its own, the rest in the lanes all the same.
  if (s.sampleState.held != SampleStateLanes::Smoothers::kNone) handBackSampleSmoothers();
  const fast::DetectorLanes& detectors = s.wideLanes[static_cast<int>(Wiring::Unlinked)];
  const Pair p = taken + fast::both(kPeakFloor) + o;
  const std::array<BiquadSection*, 2> fastSections{&e.sections[kWide.fast], &e.sections[kRightWide.fast]};
  const std::array<BiquadSection*, 2> slowSections{&e.sections[kWide.slow], &e.sections[kRightWide.slow]};
  Pair f;
  Pair slow;
  for (int lane = 0; lane < 2; ++lane) {
    f[lane] = fastSections[lane]->process(p[lane]);
    slow[lane] = slowSections[lane]->process(p[lane]);
  }
  const fast::FollowLanes& law = detectors.law;
  const Pair before{e.envelopes[kWide.envelope], e.envelopes[kRightWide.envelope]};
  Pair env;
  fast::detail::followOf<Pair>(
      p, f, slow, before,
      {law.rise, law.fall, law.ratio, law.slope, law.base, law.scale, law.extraScale, s.sampleLanes.extraScaled},
      law.autoOn, env);
  e.envelopes[kWide.envelope] = env[0];
  e.envelopes[kRightWide.envelope] = env[1];
  return fast::detail::curveGainOf(env, detectors.curve);
}

// Both detectors in the lanes of pairs from the peaks on: smoothers, follow law and curve, each lane
// with the scalar steps' operations (fast::detail::followOf and curveGainOf, as the lanes forms take
// them).
void Kernels::unlinkedSingleBandSample() noexcept {
  StereoSample v = stereoSampleStart();
  stereoSampleFront(v);
  const Pair level = fast::absOf(predicted(unshelved(v), v.highPassed, v.shelved) * fast::both(kPeakMargin));
  const Positions& at = v.at;
  const Pair taken{
      windows.of(kWide.peakRing)
          .takeOneInline(e.kernelRings[kWide.peakRing].data(), level[0], at.write, at.read, at.peakMask),
      windows.of(kRightWide.peakRing)
          .takeOneInline(e.kernelRings[kRightWide.peakRing].data(), level[1], at.write, at.read, at.peakMask)};
  // Unlike wideSampleTake, no detectors worked out ahead on what the windows held: though both peaks
  // are what their windows held in most samples, the unlinked form measured far slower with them.
  stereoSampleOut(v, s.setups[static_cast<int>(Wiring::Unlinked)], unlinkedSampleGains(taken, v.lanesO));
}

// The processed channel keeps the high-passed input as its dry signal.
void Kernels::monoSingleBandSample() noexcept {
  if (s.sampleState.filtersCurrent) [[unlikely]]
    handBackSampleFilters();  // one channel's filters advance where the engine keeps them
  holdFirstDetector();
  const RunSetup& run = s.setups[static_cast<int>(Wiring::Mono)];
  const MonoRouting route = monoRouting(e.w.lr);
  Positions at = loadPositions();
  const double o = flip(e.antiDenormal);
  const ChannelRings& main = s.channels[route.processed];
  const ChannelRings& other = s.channels[route.other];
  const double guess = windows.of(kWide.peakRing).heldBesides(at.write, at.read, at.peakMask);
  const WideSampleDetector ahead = wideSampleAhead(guess, run, o);

  const Input in = takeInput(e.workBuffers[kInLeft + route.processed].data(), 0, o);
  ChannelFilterPlaces filters = channelFilters<PeakSource::Window>(route.processed);
  const double h = highPass15(filters.highPass, in.x, o);
  main.dry[at.delayWrite] = h;
  const double shelved = shelve(filters, h, run.shelves, o);
  main.signal[at.write] = shelved;
  const double m = std::abs(predicted(unshelved(h, shelved), h, shelved) * kPeakMargin);
  const double g = wideSampleTake(m, at, run, o, guess, ahead);
  const double y = main.signal[at.read] * g;
  const double out = delayAndMix(main.dry, main.wet, at, run.brickwall ? clipToFullScale(y) : y, run.mix);
  main.out[0] = out;

  const Input passed = takeInput(other.in, 0, o);
  const double otherOut = route.both ? out : passThrough(other.dry, at, passed.x, e.w.monoPassThroughGain);
  other.out[0] = otherOut;

  if (e.handOff.editorOpen.load(std::memory_order_relaxed) != 0) {
    const MeterTap mainTap{in.raw, in.x, g, out};
    const MeterTap otherTap{passed.raw, passed.x, route.both ? g : e.w.makeupGain, otherOut};
    if (route.processed == 0)
      sampleMeters(mainTap, otherTap, o);
    else
      sampleMeters(otherTap, mainTap, o);
  }
  at.advance();
  store(at);
}

}  // namespace effect
