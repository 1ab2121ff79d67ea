// Single-band kernels: a look-ahead peak compressor with shelving ahead of the detector, a brickwall
// clip, the ceiling gain, a dry/wet mix aligned to the same latency and the output gain.
#include <cmath>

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

void Kernels::linkedSingleBand(int from, int count) noexcept {
  const RunSetup& run = setup(Wiring::Linked);
  const Positions at = loadPositions();
  const fast::LaneRings& r = s.stereo;
  const fast::Offsets o(e.antiDenormal, count);

  fast::Front& front = s.front;
  fast::FilterLanes f = filterLanes(0, 1);
  fast::front<fast::Shaping::Shelve, fast::DrySource::Input>(f, run.shelves, r, at, o, front, from, count);
  store(f, 0, 1);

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
  fast::FilterLanes f = filterLanes(0, 1);
  fast::front<fast::Shaping::Shelve, fast::DrySource::Input>(f, run.shelves, r, at, o, front, from, count);
  store(f, 0, 1);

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

}  // namespace effect
