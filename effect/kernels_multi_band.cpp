// Multi-band kernels: low, mid and high band each with a look-ahead detector, release and saturation
// gain of its own; the bands are summed and, with Brickwall on, pass a wide-band look-ahead limiter and
// a hard clip.
#include <cmath>

#include "effect/kernels.h"

namespace effect {

using namespace steps;
using fast::Pair;

namespace {

using Run = KernelScratch::Run;
using PairRun = KernelScratch::PairRun;

// Gains of the three bands of a shared set of detectors (linked, mono): low and mid side by side, high
// alone; m[b] is what enters band b's peak ring. Each band's gain reaches both channels.
void sharedBandGains(const std::array<fast::DetectorState, kBandCount>& bands,
                     const std::array<const double*, kBandCount>& m, const Positions& at, const fast::Offsets& o,
                     const RunSetup& run, KernelScratch& s, fast::PeakWindows& windows,
                     std::array<PairRun, kBandCount>& gains, int count) noexcept {
  std::array<fast::DetectorLanes, 2> lanes{
      fast::lanesOf(bands[0], bands[1], run.bands[0], run.bands[1], run.bandCurves[0], run.bandCurves[1]),
      fast::lanesOf(bands[2], bands[2], run.bands[2], run.bands[2], run.bandCurves[2], run.bandCurves[2])};
  GainRuns<2>& runs = s.gainRuns<2>();
  std::array<PairRun, 2>& p = runs.p;
  lanes[0].peaks({m[0], m[1]}, at, at.read, o, p[0], count, s.peaks, windows);
  lanes[1].peaks({m[2], m[2]}, at, at.read, o, p[1], count, s.peaks, windows);
  std::array<PairRun, 2>& g = runs.gains;
  fast::detectorGains<2, fast::GainShape::Curve>({&lanes[0], &lanes[1]}, p, g, count, runs.smoothed, s.vectorisation);
  for (int i = 0; i < count; ++i) {
    gains[0][i] = fast::both(g[0][i][0]);
    gains[1][i] = fast::both(g[0][i][1]);
    gains[2][i] = fast::both(g[1][i][0]);
  }
}

// Gains of the three bands of each channel's own detectors (unlinked), left and right side by side.
void channelBandGains(const std::array<std::array<fast::DetectorState, kBandCount>, 2>& bands,
                      const std::array<std::array<Run, 2>, kBandCount>& m, const Positions& at, const fast::Offsets& o,
                      const RunSetup& run, KernelScratch& s, fast::PeakWindows& windows,
                      std::array<PairRun, kBandCount>& gains, int count) noexcept {
  // Built in place: a pair assigned into the array afterwards is a block copy that a short run feels.
  const auto band = [&](int b) {
    return fast::lanesOf(bands[0][b], bands[1][b], run.bands[b], run.bands[b], run.bandCurves[b], run.bandCurves[b]);
  };
  std::array<fast::DetectorLanes, kBandCount> lanes{band(0), band(1), band(2)};
  GainRuns<kBandCount>& runs = s.gainRuns<kBandCount>();
  std::array<PairRun, kBandCount>& p = runs.p;
  for (int b = 0; b < kBandCount; ++b)
    lanes[b].peaks({m[b][0].data(), m[b][1].data()}, at, at.read, o, p[b], count, s.peaks, windows);
  fast::detectorGains<kBandCount, fast::GainShape::Curve>({&lanes[0], &lanes[1], &lanes[2]}, p, gains, count,
                                                          runs.smoothed, s.vectorisation);
}

// What leaves the band chain of each lane: the band sums through the sum rings and, with Brickwall
// on, the limiter; meterGain is the smallest band gain times the limiter's gain. Both live in the
// scratch.
struct Chain {
  PairRun& y;
  PairRun& meterGain;
};

// The band sums enter the sum rings and, as peaks (limiterInput forms them from the sums as the kernel
// does), the limiter's rings; what leaves at the hold window goes through the limiter.
template <typename LimiterInput>
void limit(fast::DetectorLanes&& limiter, const fast::LaneRings& r, const fast::Front& front,
           const std::array<PairRun, kBandCount>& gains, const Positions& at, const fast::Offsets& o,
           const RunSetup& run, LimiterInput limiterInput, KernelScratch& s, fast::PeakWindows& windows, Chain& chain,
           int count) noexcept {
  std::array<Run, 2>& m = s.limiterIn;
  for (int i = 0; i < count; ++i) {
    const Pair sum =
        front.bandOut[0][i] * gains[0][i] + front.bandOut[1][i] * gains[1][i] + front.bandOut[2][i] * gains[2][i];
    fast::put(r.signal, (at.write + i) & at.peakMask, sum);
    chain.y[i] = fast::get(r.signal, (at.bandRead + i) & at.peakMask);
    const Pair input = limiterInput(sum);
    m[0][i] = input[0];
    m[1][i] = input[1];
    chain.meterGain[i] = fast::minOf(fast::minOf(gains[0][i], gains[1][i]), gains[2][i]);
  }
  std::array<Run, 2>& q = s.limiterTaken;
  fast::windowPeaks(windows, {limiter.detector[0].peakRing, limiter.detector[1].peakRing},
                    {limiter.detector[0].peaks, limiter.detector[1].peaks}, limiter.lanes(), {m[0].data(), m[1].data()},
                    at.write, at.bandRead, at.peakMask, {q[0].data(), q[1].data()}, count);
  if (!run.brickwall) return;

  GainRuns<1>& runs = s.gainRuns<1>();
  std::array<PairRun, 1>& p = runs.p;
  const int other = limiter.lanes() - 1;
  for (int i = 0; i < count; ++i) p[0][i] = Pair{q[0][i], q[other][i]} + fast::both(kPeakFloor) + fast::both(o.at[i]);
  std::array<PairRun, 1>& gain = runs.gains;
  fast::detectorGains<1, fast::GainShape::Limiter>({&limiter}, p, gain, count, runs.smoothed, s.vectorisation);
  for (int i = 0; i < count; ++i) {
    chain.y[i] = fast::clampOf(chain.y[i] * gain[0][i], fast::both(-1.0), fast::both(1.0));
    chain.meterGain[i] = chain.meterGain[i] * gain[0][i];
  }
}

void mixOut(const fast::LaneRings& r, const Positions& at, const fast::Front& front, const Chain& chain,
            const RunSetup& run, PairRun& out, int count) noexcept {
  const fast::MixLanes mix(run.mix);
  for (int i = 0; i < count; ++i)
    out[i] = fast::delayAndMix(r, (at.delayWrite + i) & at.delayMask, (at.delayRead + i) & at.delayMask,
                               front.dryOut[i], chain.y[i], mix);
}

}  // namespace

void Kernels::linkedMultiBand(int from, int count) noexcept {
  const RunSetup& run = setup(Wiring::Linked);
  const Positions at = loadPositions();
  const std::array<fast::DetectorState, kBandCount> bands = states(kBands);
  const fast::DetectorState limiter = state(kWide);
  const fast::LaneRings& r = s.stereo;
  MeterRun meters = meterRun();
  const fast::Offsets o(e.antiDenormal, count);

  fast::Front& front = s.front;
  fast::FilterLanes f = filterLanes(0, 1);
  fast::front<fast::Shaping::Split, fast::DrySource::Input>(f, run.shelves, r, at, o, front, from, count);
  store(f, 0, 1);

  // The channels share each band's detector: it sees the larger of the two band signals.
  std::array<std::array<Run, 2>, kBandCount>& m = s.m;
  for (int b = 0; b < kBandCount; ++b)
    for (int i = 0; i < count; ++i) {
      const Pair v = fast::absOf(front.split[b][i]);
      m[b][0][i] = std::max(v[0], v[1]);
    }
  std::array<PairRun, kBandCount>& gains = s.bandGains;
  sharedBandGains(bands, {m[0][0].data(), m[1][0].data(), m[2][0].data()}, at, o, run, s, windows, gains, count);

  Chain chain{s.y, s.meterGain};
  const Pair margin = fast::both(kPeakMargin);
  const auto louder = [&](Pair sum) {
    const Pair v = fast::absOf(sum * margin);
    return fast::both(std::max(v[0], v[1]));
  };
  limit(fast::lanesOf(limiter, limiter, run.limiter, run.limiter, run.wideCurve, run.wideCurve), r, front, gains, at, o,
        run, louder, s, windows, chain, count);
  PairRun& out = s.out;
  mixOut(r, at, front, chain, run, out, count);
  for (int i = 0; i < count; ++i) {
    r.out[0][from + i] = out[i][0];
    r.out[1][from + i] = out[i][1];
  }
  if (meters.active())
    for (int i = 0; i < count; ++i)
      meters.sample({front.raw[i][0], front.x[i][0], chain.meterGain[i][0], out[i][0]},
                    {front.raw[i][1], front.x[i][1], chain.meterGain[i][0], out[i][1]}, o.at[i]);

  e.antiDenormal = o.last;
  store(fast::advanced(at, count));
}

void Kernels::unlinkedMultiBand(int from, int count) noexcept {
  const RunSetup& run = setup(Wiring::Unlinked);
  const Positions at = loadPositions();
  const std::array<std::array<fast::DetectorState, kBandCount>, 2> bands{states(kBands), states(kRightBands)};
  const std::array<fast::DetectorState, 2> limiters{state(kWide), state(kRightLimiter)};
  const fast::LaneRings& r = s.stereo;
  MeterRun meters = meterRun();
  const fast::Offsets o(e.antiDenormal, count);

  fast::Front& front = s.front;
  fast::FilterLanes f = filterLanes(0, 1);
  fast::front<fast::Shaping::Split, fast::DrySource::Input>(f, run.shelves, r, at, o, front, from, count);
  store(f, 0, 1);

  std::array<std::array<Run, 2>, kBandCount>& m = s.m;
  for (int b = 0; b < kBandCount; ++b)
    for (int i = 0; i < count; ++i) {
      const Pair v = fast::absOf(front.split[b][i]);
      m[b][0][i] = v[0];
      m[b][1][i] = v[1];
    }
  std::array<PairRun, kBandCount>& gains = s.bandGains;
  channelBandGains(bands, m, at, o, run, s, windows, gains, count);

  Chain chain{s.y, s.meterGain};
  const Pair margin = fast::both(kPeakMargin);
  limit(
      fast::lanesOf(limiters[0], limiters[1], run.limiter, run.limiter, run.wideCurve, run.wideCurve), r, front, gains,
      at, o, run, [&](Pair sum) { return fast::absOf(sum * margin); }, s, windows, chain, count);
  PairRun& out = s.out;
  mixOut(r, at, front, chain, run, out, count);
  for (int i = 0; i < count; ++i) {
    r.out[0][from + i] = out[i][0];
    r.out[1][from + i] = out[i][1];
  }
  if (meters.active())
    for (int i = 0; i < count; ++i)
      meters.sample({front.raw[i][0], front.x[i][0], chain.meterGain[i][0], out[i][0]},
                    {front.raw[i][1], front.x[i][1], chain.meterGain[i][1], out[i][1]}, o.at[i]);

  e.antiDenormal = o.last;
  store(fast::advanced(at, count));
}

// Unlike the mono single band, the processed channel keeps its raw input as the dry signal. It runs in
// both lanes.
void Kernels::monoMultiBand(int from, int count) noexcept {
  const RunSetup& run = setup(Wiring::Mono);
  const MonoRouting route = monoRouting(e.w.lr);
  const double passedGain = e.w.makeupGain;  // the meters read it as "no reduction"
  const Positions at = loadPositions();
  const std::array<fast::DetectorState, kBandCount> bands = states(kBands);
  const fast::DetectorState limiter = state(kWide);
  const ChannelRings& main = s.channels[route.processed];
  const ChannelRings& other = s.channels[route.other];
  const fast::LaneRings& r = s.mono[route.processed];
  MeterRun meters = meterRun();
  const fast::Offsets o(e.antiDenormal, count);

  fast::Front& front = s.front;
  fast::FilterLanes f = filterLanes(route.processed, route.processed);
  fast::front<fast::Shaping::Split, fast::DrySource::Input>(f, run.shelves, r, at, o, front, from, count);
  store(f, route.processed, route.processed);

  std::array<std::array<Run, 2>, kBandCount>& m = s.m;
  for (int b = 0; b < kBandCount; ++b)
    for (int i = 0; i < count; ++i) m[b][0][i] = fast::absOf(front.split[b][i])[0];
  std::array<PairRun, kBandCount>& gains = s.bandGains;
  sharedBandGains(bands, {m[0][0].data(), m[1][0].data(), m[2][0].data()}, at, o, run, s, windows, gains, count);

  Chain chain{s.y, s.meterGain};
  const Pair margin = fast::both(kPeakMargin);
  limit(
      fast::lanesOf(limiter, limiter, run.limiter, run.limiter, run.wideCurve, run.wideCurve), r, front, gains, at, o,
      run, [&](Pair sum) { return fast::absOf(sum * margin); }, s, windows, chain, count);
  PairRun& out = s.out;
  mixOut(r, at, front, chain, run, out, count);
  for (int i = 0; i < count; ++i) main.out[from + i] = out[i][0];
  Run& otherOut = s.otherOut;
  monoOther(other, at, o, route.both, out.data(), front, otherOut.data(), from, count);

  if (meters.active()) {
    for (int i = 0; i < count; ++i) {
      const MeterTap mainTap{front.raw[i][0], front.x[i][0], chain.meterGain[i][0], out[i][0]};
      const MeterTap otherTap{front.raw[i][1], front.x[i][1], route.both ? chain.meterGain[i][0] : passedGain,
                              otherOut[i]};
      if (route.processed == 0)
        meters.sample(mainTap, otherTap, o.at[i]);
      else
        meters.sample(otherTap, mainTap, o.at[i]);
    }
  }

  e.antiDenormal = o.last;
  store(fast::advanced(at, count));
}

}  // namespace effect
