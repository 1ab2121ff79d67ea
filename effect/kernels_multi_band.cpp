// Multi-band kernels: low, mid and high band each with a look-ahead detector, release and saturation
// gain of its own; the bands are summed and, with Brickwall on, pass a wide-band look-ahead limiter and
// a hard clip.
#include <cmath>

#include "effect/kernels.h"

namespace effect {

using namespace steps;

void Kernels::linkedMultiBand(int count) noexcept {
  const RunSetup run = setup(Wiring::Linked);
  Positions at = loadPositions();
  std::array<ChannelFilters, 2> filters{loadFilters(0), loadFilters(1)};
  std::array<Detector, kBandCount> bands = loadBands(kBands);
  Detector limiter = loadDetector(kWide);
  const std::array<ChannelRings, 2> ch{rings(0), rings(1)};
  MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    std::array<Input, 2> in;
    std::array<BandValues, 2> split;
    for (int c = 0; c < 2; ++c) {
      in[c] = takeInput(ch[c].in, i, o);
      ch[c].dry[at.delayWrite] = in[c].x;
      split[c] = splitBands(filters[c], highPass15(filters[c].highPass, in[c].x, o), run.shelves, o);
      writeBands(ch[c].bands, at.write, split[c]);
    }
    BandValues gains;
    for (int b = 0; b < kBandCount; ++b) {
      const double m = std::max(std::abs(split[0][b]), std::abs(split[1][b]));
      gains[b] = detectorGain(bands[b], m, at, run.bands[b], run.bandCurves[b], o);
    }
    std::array<double, 2> sum;
    for (int c = 0; c < 2; ++c) {
      sum[c] = bandSum(ch[c].bands, at.read, gains);
      ch[c].signal[at.write] = sum[c];
    }
    const double m = std::max(std::abs(sum[0] * kPeakMargin), std::abs(sum[1] * kPeakMargin));
    const double q = limiter.take(m, at.write, at.bandRead, at.peakMask);
    std::array<double, 2> y{ch[0].signal[at.bandRead], ch[1].signal[at.bandRead]};
    double meterGain = smallest(gains);
    if (run.brickwall) {
      const double gain = limiterGain(limiter, q, run.limiter, o);
      for (double& v : y) v = clipToFullScale(v * gain);
      meterGain *= gain;
    }
    std::array<double, 2> out;
    for (int c = 0; c < 2; ++c) {
      out[c] = delayAndMix(ch[c].dry, ch[c].wet, at, y[c], run.mix);
      ch[c].out[i] = out[c];
    }
    if (meters.active())
      meters.sample({in[0].raw, in[0].x, meterGain, out[0]}, {in[1].raw, in[1].x, meterGain, out[1]}, o);
    at.advance();
  }

  e.antiDenormal = o;
  store(at);
  store(0, filters[0]);
  store(1, filters[1]);
  store(bands);
  store(limiter);
}

void Kernels::unlinkedMultiBand(int count) noexcept {
  const RunSetup run = setup(Wiring::Unlinked);
  Positions at = loadPositions();
  std::array<ChannelFilters, 2> filters{loadFilters(0), loadFilters(1)};
  std::array<std::array<Detector, kBandCount>, 2> bands{loadBands(kBands), loadBands(kRightBands)};
  std::array<Detector, 2> limiters{loadDetector(kWide), loadDetector(kRightLimiter)};
  const std::array<ChannelRings, 2> ch{rings(0), rings(1)};
  MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    std::array<Input, 2> in;
    std::array<ChainResult, 2> chain;
    std::array<double, 2> out;
    for (int c = 0; c < 2; ++c) {
      in[c] = takeInput(ch[c].in, i, o);
      ch[c].dry[at.delayWrite] = in[c].x;
      const BandValues split = splitBands(filters[c], highPass15(filters[c].highPass, in[c].x, o), run.shelves, o);
      writeBands(ch[c].bands, at.write, split);
      chain[c] = bandChain(bands[c], limiters[c], ch[c].bands, ch[c].signal, split, at, run, o);
      out[c] = delayAndMix(ch[c].dry, ch[c].wet, at, chain[c].y, run.mix);
      ch[c].out[i] = out[c];
    }
    if (meters.active())
      meters.sample({in[0].raw, in[0].x, chain[0].meterGain, out[0]}, {in[1].raw, in[1].x, chain[1].meterGain, out[1]},
                    o);
    at.advance();
  }

  e.antiDenormal = o;
  store(at);
  store(0, filters[0]);
  store(1, filters[1]);
  store(bands[0]);
  store(bands[1]);
  store(limiters[0]);
  store(limiters[1]);
}

// Unlike the mono single band, the processed channel keeps its raw input as the dry signal.
void Kernels::monoMultiBand(int count) noexcept {
  const RunSetup run = setup(Wiring::Mono);
  const MonoRouting route = monoRouting(e.w.lr);
  const double passedGain = e.w.makeupGain;  // the meters read it as "no reduction"
  Positions at = loadPositions();
  ChannelFilters filters = loadFilters(route.processed);
  std::array<Detector, kBandCount> bands = loadBands(kBands);
  Detector limiter = loadDetector(kWide);
  const ChannelRings main = rings(route.processed);
  const ChannelRings other = rings(route.other);
  MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    const Input in = takeInput(main.in, i, o);
    main.dry[at.delayWrite] = in.x;
    const BandValues split = splitBands(filters, highPass15(filters.highPass, in.x, o), run.shelves, o);
    writeBands(main.bands, at.write, split);
    const ChainResult chain = bandChain(bands, limiter, main.bands, main.signal, split, at, run, o);
    const double out = delayAndMix(main.dry, main.wet, at, chain.y, run.mix);
    main.out[i] = out;

    const Input passed = takeInput(other.in, i, o);
    const double otherOut = route.both ? out : passThrough(other.dry, at, passed.x, e.w.monoPassThroughGain);
    other.out[i] = otherOut;

    if (meters.active()) {
      const MeterTap mainTap{in.raw, in.x, chain.meterGain, out};
      const MeterTap otherTap{passed.raw, passed.x, route.both ? chain.meterGain : passedGain, otherOut};
      if (route.processed == 0)
        meters.sample(mainTap, otherTap, o);
      else
        meters.sample(otherTap, mainTap, o);
    }
    at.advance();
  }

  e.antiDenormal = o;
  store(at);
  store(route.processed, filters);
  store(bands);
  store(limiter);
}

}  // namespace effect
