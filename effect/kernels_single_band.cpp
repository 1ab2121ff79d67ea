// Single-band kernels: a look-ahead peak compressor with shelving ahead of the detector, a brickwall
// clip, the ceiling gain, a dry/wet mix aligned to the same latency and the output gain.
#include <cmath>

#include "effect/kernels.h"

namespace effect {

using namespace steps;

void Kernels::linkedSingleBand(int count) noexcept {
  const RunSetup run = setup(Wiring::Linked);
  Positions at = loadPositions();
  std::array<ChannelFilters, 2> filters{loadFilters(0), loadFilters(1)};
  Detector detector = loadDetector(kWide);
  const std::array<ChannelRings, 2> ch{rings(0), rings(1)};
  MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    std::array<Input, 2> in;
    std::array<double, 2> shelved;
    for (int c = 0; c < 2; ++c) {
      in[c] = takeInput(ch[c].in, i, o);
      ch[c].dry[at.delayWrite] = in[c].x;
      shelved[c] = shelve(filters[c], highPass15(filters[c].highPass, in[c].x, o), run.shelves, o);
      ch[c].signal[at.write] = shelved[c];
    }
    const double m = std::max(std::abs(shelved[0] * kPeakMargin), std::abs(shelved[1] * kPeakMargin));
    const double g = detectorGain(detector, m, at, run.wide, run.wideCurve, o);
    std::array<double, 2> out;
    for (int c = 0; c < 2; ++c) {
      const double y = ch[c].signal[at.read] * g;
      out[c] = delayAndMix(ch[c].dry, ch[c].wet, at, run.brickwall ? clipToFullScale(y) : y, run.mix);
      ch[c].out[i] = out[c];
    }
    if (meters.active()) meters.sample({in[0].raw, in[0].x, g, out[0]}, {in[1].raw, in[1].x, g, out[1]}, o);
    at.advance();
  }

  e.antiDenormal = o;
  store(at);
  store(0, filters[0]);
  store(1, filters[1]);
  store(detector);
}

void Kernels::unlinkedSingleBand(int count) noexcept {
  const RunSetup run = setup(Wiring::Unlinked);
  Positions at = loadPositions();
  std::array<ChannelFilters, 2> filters{loadFilters(0), loadFilters(1)};
  std::array<Detector, 2> detectors{loadDetector(kWide), loadDetector(kRightWide)};
  const std::array<ChannelRings, 2> ch{rings(0), rings(1)};
  MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    std::array<Input, 2> in;
    std::array<double, 2> g;
    std::array<double, 2> out;
    for (int c = 0; c < 2; ++c) {
      in[c] = takeInput(ch[c].in, i, o);
      ch[c].dry[at.delayWrite] = in[c].x;
      const double shelved = shelve(filters[c], highPass15(filters[c].highPass, in[c].x, o), run.shelves, o);
      ch[c].signal[at.write] = shelved;
      g[c] = detectorGain(detectors[c], std::abs(shelved * kPeakMargin), at, run.wide, run.wideCurve, o);
      const double y = ch[c].signal[at.read] * g[c];
      out[c] = delayAndMix(ch[c].dry, ch[c].wet, at, run.brickwall ? clipToFullScale(y) : y, run.mix);
      ch[c].out[i] = out[c];
    }
    if (meters.active()) meters.sample({in[0].raw, in[0].x, g[0], out[0]}, {in[1].raw, in[1].x, g[1], out[1]}, o);
    at.advance();
  }

  e.antiDenormal = o;
  store(at);
  store(0, filters[0]);
  store(1, filters[1]);
  store(detectors[0]);
  store(detectors[1]);
}

// The processed channel keeps the high-passed input as its dry signal.
void Kernels::monoSingleBand(int count) noexcept {
  const RunSetup run = setup(Wiring::Mono);
  const MonoRouting route = monoRouting(e.w.lr);
  const double passedGain = e.w.makeupGain;  // the meters read it as "no reduction"
  Positions at = loadPositions();
  ChannelFilters filters = loadFilters(route.processed);
  Detector detector = loadDetector(kWide);
  const ChannelRings main = rings(route.processed);
  const ChannelRings other = rings(route.other);
  MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    const Input in = takeInput(main.in, i, o);
    const double h = highPass15(filters.highPass, in.x, o);
    main.dry[at.delayWrite] = h;
    const double shelved = shelve(filters, h, run.shelves, o);
    main.signal[at.write] = shelved;
    const double g = detectorGain(detector, std::abs(shelved * kPeakMargin), at, run.wide, run.wideCurve, o);
    const double y = main.signal[at.read] * g;
    const double out = delayAndMix(main.dry, main.wet, at, run.brickwall ? clipToFullScale(y) : y, run.mix);
    main.out[i] = out;

    const Input passed = takeInput(other.in, i, o);
    const double otherOut = route.both ? out : passThrough(other.dry, at, passed.x, e.w.monoPassThroughGain);
    other.out[i] = otherOut;

    if (meters.active()) {
      const MeterTap mainTap{in.raw, in.x, g, out};
      const MeterTap otherTap{passed.raw, passed.x, route.both ? g : passedGain, otherOut};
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
  store(detector);
}

}  // namespace effect
