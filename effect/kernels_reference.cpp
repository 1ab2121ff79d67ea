// The seven kernels in their plain form: one sample after the other, every step as kernels_steps.h
// writes it down. The kernels the effect runs must give the same bits; tests hold them to it.
#include <cmath>

#include "effect/kernels.h"

namespace effect {

using namespace steps;

// Settles the windows over kernelRings before the Kernels view is built on this engine, so the
// reference run starts from settled rings.
void DspEngine::runKernelReference(int count) noexcept {
  windows->settle(kernelRings);
  Kernels(*this).runReference(count);
}

// Refreshes the kernel state, builds a fresh meter law from the working values and rate, and then
// picks one kernel by the working values. Every kernel picked here uses PeakSource::Walk; the
// Window forms are instantiated at the end of the file.
void Kernels::runReference(int count) noexcept {
  refresh();
  // The plain forms work the meters' law out afresh in every run.
  referenceLaw = meterLaw(e.w, e.workingRate());
  // meterLawInUse points at this object's own referenceLaw, so the meters read the law just
  // computed rather than a cached one.
  meterLawInUse = &referenceLaw;
  const WorkingValues& w = e.w;
  const bool multiBand = w.multiBand != 0;
  // Bypass is checked first, so processOn of 0 wins over every mode; with monoStereo 0.3 and
  // processOn 0 the bypass kernel runs, not the mono one.
  if (w.processOn == 0) return bypassReference(count);
  // The mono threshold is inclusive: monoStereo 0.5 goes mono and 0.6 goes stereo. Each mode then
  // chooses multi-band or single-band by w.multiBand.
  if (w.monoStereo <= 0.5)
    return multiBand ? monoMultiBandReference<PeakSource::Walk>(count)
                     : monoSingleBandReference<PeakSource::Walk>(count);
  // Only stereo reaches here; a non-zero linked value shares one detection between both channels,
  // and otherwise each channel detects on its own.
  if (w.linked != 0)
    return multiBand ? linkedMultiBandReference<PeakSource::Walk>(count)
                     : linkedSingleBandReference<PeakSource::Walk>(count);
  return multiBand ? unlinkedMultiBandReference<PeakSource::Walk>(count)
                   : unlinkedSingleBandReference<PeakSource::Walk>(count);
}

// The input delayed by L - 1 samples with no gain at all, so the latency stays that of the kernels.
void Kernels::bypassReference(int count) noexcept {
  steps::Positions at = loadPositions();
  const std::array<ChannelRings, 2> ch{rings(0), rings(1)};
  MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    // The offset flips sign every sample and starts from the value stored by the previous run.
    // Storing it back at the end keeps the alternation unbroken across run boundaries.
    o = -o;
    std::array<MeterTap, 2> taps;
    for (int c = 0; c < 2; ++c) {
      // raw is the limited input before the offset; x carries the offset. Both go to the meters,
      // so they can tell the two apart.
      const double raw = steps::limitInput(ch[c].in[i]);
      const double x = raw + o;
      const double out = steps::passThrough(ch[c].dry, at, x, 1.0);
      ch[c].out[i] = out;
      // The meter gain is fixed at 1.0 here, so the meters show no reduction in bypass.
      taps[c] = {raw, x, 1.0, out};
    }
    if (meters.active()) meters.bypassSample(taps[0], taps[1], o);
    at.advance();
  }

  e.antiDenormal = o;
  store(at);
}

template <PeakSource source>
void Kernels::linkedSingleBandReference(int count) noexcept {
  // The linked wiring uses one detector in the kWide slot for both channels. Both channels' filter
  // states are loaded here and written back after the loop, so the next run continues where this
  // one stopped.
  const RunSetup& run = setup(Wiring::Linked);
  Positions at = loadPositions();
  std::array filters{channelFilters<source>(0), channelFilters<source>(1)};
  PeakDetector<source> detector = loadDetector<source>(kWide);
  const std::array<ChannelRings, 2>& ch = s.channels;
  MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    std::array<Input, 2> in;
    std::array<double, 2> shelved;
    for (int c = 0; c < 2; ++c) {
      in[c] = takeInput(ch[c].in, i, o);
      // The dry ring takes the offset input at delayWrite, while the shelved signal goes to the
      // signal ring at write. The two are read back later through their own positions in
      // delayAndMix.
      ch[c].dry[at.delayWrite] = in[c].x;
      shelved[c] = shelve(filters[c], highPass15(filters[c].highPass, in[c].x, o), run.shelves, o);
      ch[c].signal[at.write] = shelved[c];
    }
    // The larger of the two channels' margin-scaled magnitudes drives the single detector. For
    // example, shelved values 0.4 and -0.7 feed 0.7 * kPeakMargin, so one loud channel pulls both
    // down by the same g.
    const double m = std::max(std::abs(shelved[0] * kPeakMargin), std::abs(shelved[1] * kPeakMargin));
    const double g = detectorGain(detector, m, at, run.wide, run.wideCurve, o);
    std::array<double, 2> out;
    for (int c = 0; c < 2; ++c) {
      // The gain from the sample just written applies to the sample at the read position, not to
      // the one just stored.
      const double y = ch[c].signal[at.read] * g;
      // With brickwall on, the gained sample is clipped to full scale before it is mixed with the
      // delayed dry signal.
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

template <PeakSource source>
void Kernels::unlinkedSingleBandReference(int count) noexcept {
  const RunSetup& run = setup(Wiring::Unlinked);
  Positions at = loadPositions();
  std::array filters{channelFilters<source>(0), channelFilters<source>(1)};
  // Each channel gets its own detector: the left one from kWide and the right one from kRightWide.
  // Both are stored back separately.
  std::array<PeakDetector<source>, 2> detectors{loadDetector<source>(kWide), loadDetector<source>(kRightWide)};
  const std::array<ChannelRings, 2>& ch = s.channels;
  MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    std::array<Input, 2> in;
    std::array<double, 2> g;
    std::array<double, 2> out;
    // Unrolled, the second channel's chain starts beside the first's: a run may be a single sample.
#pragma GCC unroll 2
    for (int c = 0; c < 2; ++c) {
      in[c] = takeInput(ch[c].in, i, o);
      ch[c].dry[at.delayWrite] = in[c].x;
      const double shelved = shelve(filters[c], highPass15(filters[c].highPass, in[c].x, o), run.shelves, o);
      ch[c].signal[at.write] = shelved;
      // Each channel's gain comes only from its own shelved peak, so a loud left channel leaves
      // the right one's gain alone.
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
template <PeakSource source>
void Kernels::monoSingleBandReference(int count) noexcept {
  const RunSetup& run = setup(Wiring::Mono);
  // The route names the processed channel and the other one. It also says whether the other output
  // copies the processed result.
  const MonoRouting route = monoRouting(e.w.lr);
  // The unprocessed channel is metered with the makeup gain, so it shows the same level as an
  // unreduced processed channel.
  const double passedGain = e.w.makeupGain;  // the meters read it as "no reduction"
  Positions at = loadPositions();
  // Only the processed channel's filters are loaded and later stored, so the other channel's
  // filter state is left untouched.
  auto filters = channelFilters<source>(route.processed);
  PeakDetector<source> detector = loadDetector<source>(kWide);
  const ChannelRings& main = s.channels[route.processed];
  const ChannelRings& other = s.channels[route.other];
  MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    const Input in = takeInput(main.in, i, o);
    const double h = highPass15(filters.highPass, in.x, o);
    // Here the dry ring takes the high-passed h, not in.x as in the stereo kernels.
    main.dry[at.delayWrite] = h;
    const double shelved = shelve(filters, h, run.shelves, o);
    main.signal[at.write] = shelved;
    const double g = detectorGain(detector, std::abs(shelved * kPeakMargin), at, run.wide, run.wideCurve, o);
    const double y = main.signal[at.read] * g;
    const double out = delayAndMix(main.dry, main.wet, at, run.brickwall ? clipToFullScale(y) : y, run.mix);
    main.out[i] = out;

    // The other channel's input is read every sample, using the same offset o, even when its
    // output is a copy of the processed one.
    const Input passed = takeInput(other.in, i, o);
    // With route.both the processed output feeds both channels; otherwise the other channel is
    // delayed through its own dry ring and scaled by monoPassThroughGain.
    const double otherOut = route.both ? out : passThrough(other.dry, at, passed.x, e.w.monoPassThroughGain);
    other.out[i] = otherOut;

    if (meters.active()) {
      const MeterTap mainTap{in.raw, in.x, g, out};
      const MeterTap otherTap{passed.raw, passed.x, route.both ? g : passedGain, otherOut};
      // The taps are reordered so that the meters always receive the left channel first, whichever
      // channel is the processed one.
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

template <PeakSource source>
void Kernels::linkedMultiBandReference(int count) noexcept {
  const RunSetup& run = setup(Wiring::Linked);
  Positions at = loadPositions();
  std::array<ChannelFilters, 2> filters{loadFilters(0), loadFilters(1)};
  // Each band has one detector, and both channels share it.
  std::array<PeakDetector<source>, kBandCount> bands = loadBands<source>(kBands);
  PeakDetector<source> limiter = loadDetector<source>(kWide);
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
      // A band's level is the larger magnitude of that band across the two channels. Unlike the
      // wide sum below, it is not scaled by kPeakMargin.
      const double m = std::max(std::abs(split[0][b]), std::abs(split[1][b]));
      gains[b] = detectorGain(bands[b], m, at, run.bands[b], run.bandCurves[b], o);
    }
    std::array<double, 2> sum;
    for (int c = 0; c < 2; ++c) {
      sum[c] = bandSum(ch[c].bands, at.read, gains);
      // The gained band sum is written into the signal ring at write and read back at bandRead for
      // the limiter stage.
      ch[c].signal[at.write] = sum[c];
    }
    const double m = std::max(std::abs(sum[0] * kPeakMargin), std::abs(sum[1] * kPeakMargin));
    // The limiter detector takes the sum's peak every sample, whether or not brickwall is on.
    const double q = limiter.take(m, at.write, at.bandRead, at.peakMask);
    std::array<double, 2> y{ch[0].signal[at.bandRead], ch[1].signal[at.bandRead]};
    // The meters show the smallest band gain. With brickwall it is multiplied by the limiter gain:
    // band gains 0.5 and 0.8 with a limiter gain of 0.9 give 0.45.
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

template <PeakSource source>
void Kernels::unlinkedMultiBandReference(int count) noexcept {
  const RunSetup& run = setup(Wiring::Unlinked);
  Positions at = loadPositions();
  std::array<ChannelFilters, 2> filters{loadFilters(0), loadFilters(1)};
  // Each channel has its own band detectors and limiter, from the kBands/kRightBands and
  // kWide/kRightLimiter slots.
  std::array<std::array<PeakDetector<source>, kBandCount>, 2> bands{loadBands<source>(kBands),
                                                                    loadBands<source>(kRightBands)};
  std::array<PeakDetector<source>, 2> limiters{loadDetector<source>(kWide), loadDetector<source>(kRightLimiter)};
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
      // bandChain is given only this channel's detectors, rings and split, and returns both the
      // output sample y and the gain used for its meter.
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
template <PeakSource source>
void Kernels::monoMultiBandReference(int count) noexcept {
  const RunSetup& run = setup(Wiring::Mono);
  const MonoRouting route = monoRouting(e.w.lr);
  const double passedGain = e.w.makeupGain;  // the meters read it as "no reduction"
  Positions at = loadPositions();
  ChannelFilters filters = loadFilters(route.processed);
  std::array<PeakDetector<source>, kBandCount> bands = loadBands<source>(kBands);
  PeakDetector<source> limiter = loadDetector<source>(kWide);
  const ChannelRings main = rings(route.processed);
  const ChannelRings other = rings(route.other);
  MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    const Input in = takeInput(main.in, i, o);
    // The dry ring takes the offset input in.x, not the high-passed value that the single-band
    // mono kernel stores.
    main.dry[at.delayWrite] = in.x;
    const BandValues split = splitBands(filters, highPass15(filters.highPass, in.x, o), run.shelves, o);
    writeBands(main.bands, at.write, split);
    const ChainResult chain = bandChain(bands, limiter, main.bands, main.signal, split, at, run, o);
    const double out = delayAndMix(main.dry, main.wet, at, chain.y, run.mix);
    main.out[i] = out;

    const Input passed = takeInput(other.in, i, o);
    // This works as in the single-band mono kernel: the other output is either the processed
    // result or its own delayed input scaled by monoPassThroughGain.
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

// The short runs' forms; runReference instantiates the others.
template void Kernels::linkedSingleBandReference<PeakSource::Window>(int) noexcept;
// Only the three single-band kernels get a Window form here; neither the multi-band kernels nor
// bypass do.
template void Kernels::unlinkedSingleBandReference<PeakSource::Window>(int) noexcept;
template void Kernels::monoSingleBandReference<PeakSource::Window>(int) noexcept;

}  // namespace effect
