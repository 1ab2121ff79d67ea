// Every compressing kernel shapes the input with the 15 Hz high-pass and the two shelves, lets the
// detector look ahead attackLength + 1 samples in the signal ring, clamps the gain-applied sample to
// full scale and parks it in the output ring until L samples have passed since its input arrived.
//
// A piece runs in three stages, each a loop of its own: the front end of every channel, the detector,
// then the gains and the rings. The detector's backward fill takes a data-dependent number of steps;
// kept apart, its mispredicted exits no longer throw away the filters' and the divisions' work. Each
// value still takes the same operations in the same order as sample by sample, and each ring sees its
// reads and writes in the same order.
//
// The kernels run goes further with the full edition's building blocks: both channels share two-lane
// vectors, the look-ahead windows follow their peak rings from piece to piece (running maxima where
// they can), and the envelopes' gains take two samples or two channels at a time. The staged forms
// with the plain walk stay as the reference they must match; with the following windows they take the
// shortest pieces, where setting up the lanes would cost more than it saves, and a piece of one sample
// takes their steps for that sample alone, with no stage arrays and no loops.
#include "editions/emberlet/kernels.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "editions/emberlet/laws.h"
#include "effect/kernels_fast.h"

namespace emberlet {

using namespace effect::steps;
using effect::fast::Pair;

namespace {

enum WorkBuffer : int { kInLeft = 0, kInRight = 1, kOutLeft = 2, kOutRight = 3 };

// Write and read positions, shared by all rings and advancing modulo L + 1.
struct RingCursor {
  int write;
  int read;
  int mask;
  void advance() noexcept {
    write = (write + 1) & mask;
    read = (read + 1) & mask;
  }
};

// The 15 Hz high-pass, then the shelves; the detector listens to what comes out.
[[gnu::always_inline]] inline double frontEnd(ChannelFilters& f, double x, const ShelfGains& shelves,
                                              double o) noexcept {
  return shelve(f, highPass15(f.highPass, x, o), shelves, o);
}

// A look-ahead peak detector: the envelope for the sample leaving the window now. The peak leaving
// comes from the plain walk through the ring, or from the window that follows the ring from piece to
// piece, which gives the same bits and leaves the same ring.
template <PeakSource source>
struct Detector {
  double* peaks;
  double env;
  effect::fast::PeakWindow& window;

  [[gnu::always_inline]] double take(double level, const RingCursor& at) noexcept {
    if constexpr (source == PeakSource::Window) {
      return window.takeOne(peaks, level, at.write, at.read, at.mask);
    } else {
      fillPeaks(peaks, at.write, at.read, at.mask, level);
      const double p = peaks[at.read];
      peaks[at.read] = 0.0;
      return p;
    }
  }
  [[gnu::always_inline]] double track(double level, const RingCursor& at, const FollowLaw& law, double o) noexcept {
    const double m = take(level, at) + kPeakFloor + o;
    env = follow(env, m, 0.0, 0.0, law);
    return env;
  }
};

// steps::follow without Auto for two envelopes: each lane takes the same operations, and maxOf
// chooses as std::max does.
Pair followOf(Pair p, Pair env, const effect::fast::FollowLanes& law) noexcept {
  const Pair diff = p - env;
  const Pair up = env + diff * law.rise;
  const Pair down = env + diff * law.fall;
  return effect::fast::maxOf(p > env ? up : down, effect::fast::both(kEnvelopeFloor));
}

}  // namespace

// One piece between the stages.
struct Kernels::Stage {
  explicit Stage(int count) noexcept : count(count) {}

  // Flips the offset once per sample; answers the last one, which the next piece starts from.
  double flipOffsets(double o) noexcept {
    for (int i = 0; i < count; ++i) {
      o = -o;
      offset[i] = o;
    }
    return o;
  }

  const int count;
  std::array<double, kMaxPiece> offset;  // the alternating offset as each sample sees it
  std::array<std::array<Input, kMaxPiece>, 2> in;
  std::array<std::array<double, kMaxPiece>, 2> shaped;
  std::array<std::array<double, kMaxPiece>, 2> envelope;
  std::array<std::array<double, kMaxPiece>, 2> gain;
};

void Kernels::run(Kernel kernel, int count) noexcept {
  // Setting up the lanes costs more than the staged forms' sample-by-sample work on a piece of one
  // sample, and about as much on two; from three on, the lanes win. A piece of one sample, what a host
  // with a block size of 1 sends every time, takes the staged steps written out for that one sample.
  constexpr int kLongestStaged = 2;
  const bool staged = count <= kLongestStaged;
  if (count == 1) {
    switch (kernel) {
      case Kernel::Bypass: return bypass(count);
      case Kernel::Mono: return monoSample();
      case Kernel::StereoLinked: return stereoSample<true>();
      case Kernel::StereoUnlinked: return stereoSample<false>();
    }
  }
  switch (kernel) {
    case Kernel::Bypass: return bypass(count);
    case Kernel::Mono: return staged ? monoStaged<PeakSource::Window>(count) : mono(count);
    case Kernel::StereoLinked: return staged ? stereoLinkedStaged<PeakSource::Window>(count) : stereo(count, true);
    case Kernel::StereoUnlinked: return staged ? stereoUnlinkedStaged<PeakSource::Window>(count) : stereo(count, false);
  }
}

void Kernels::runReference(Kernel kernel, int count) noexcept {
  // Afresh in every run, so that a law the engine failed to work out again after a change shows.
  referenceLaw = effect::meterLaw(e.w.meters, e.sampleRate);
  meterLawInUse = &referenceLaw;
  switch (kernel) {
    case Kernel::Bypass: return bypassReference(count);
    case Kernel::Mono: return monoStaged<PeakSource::Walk>(count);
    case Kernel::StereoLinked: return stereoLinkedStaged<PeakSource::Walk>(count);
    case Kernel::StereoUnlinked: return stereoUnlinkedStaged<PeakSource::Walk>(count);
  }
}

effect::MeterRun Kernels::meterRun() noexcept {
  return effect::MeterRun(e.handOff, e.overCounts, e.unusedPpmState, e.vuSmoothers, *meterLawInUse);
}

// The input delayed by L samples without any gain. Only the dry rings move; the compressor's rings and
// envelopes stay as they were.
void Kernels::bypass(int count) noexcept {
  const effect::fast::Offsets o(e.antiDenormal, count);
  e.antiDenormal = o.last;
  RingCursor at{e.write, e.read, e.mask};
  const std::array<const double*, 2> in{e.workBuffers[kInLeft].data(), e.workBuffers[kInRight].data()};
  const std::array<double*, 2> out{e.workBuffers[kOutLeft].data(), e.workBuffers[kOutRight].data()};
  const std::array<double*, 2> dry{e.rings[kDryLeft].data(), e.rings[kDryRight].data()};

  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < 2; ++c) dry[c][at.write] = takeInput(in[c], i, o.at[i]).x;
    at.advance();
    for (int c = 0; c < 2; ++c) out[c][i] = dry[c][at.write];
  }
  e.write = at.write;
  e.read = at.read;

  if (metersShown()) {
    // The needles read the makeup gain as "no reduction".
    const double noReduction = e.w.makeupValue;
    effect::MeterRun meters = meterRun();
    for (int i = 0; i < count; ++i) {
      const Input left = takeInput(in[0], i, o.at[i]);
      const Input right = takeInput(in[1], i, o.at[i]);
      meters.sample({left.raw, left.x, noReduction, out[0][i]}, {right.raw, right.x, noReduction, out[1][i]}, o.at[i]);
    }
  }
}

// One chain on the left states. With a stereo input the two channels are averaged; the raw second
// input also goes into the right output ring, so a switch to a stereo kernel finds delayed input there.
void Kernels::mono(int count) noexcept {
  const RunSetup& run = e.setup;
  KernelScratch& s = e.scratch;
  const effect::fast::Offsets o(e.antiDenormal, count);
  e.antiDenormal = o.last;

  // The filters form one chain, which two lanes would not shorten.
  const double* inL = e.workBuffers[kInLeft].data();
  const double* inR = e.workBuffers[kInRight].data();
  ChannelFilters filters = e.filters[0];
  for (int i = 0; i < count; ++i) {
    const Input left = takeInput(inL, i, o.at[i]);
    s.passed[i] = limitInput(inR[i]);
    const Input in = stereoInput ? Input{(left.raw + s.passed[i]) * 0.5, (left.x + s.passed[i]) * 0.5} : left;
    s.raw[i][0] = in.raw;
    s.x[i][0] = in.x;
    const double shaped = frontEnd(filters, in.x, run.shelves, o.at[i]);
    s.shaped[i][0] = shaped;
    s.m[0][i] = std::abs(shaped * kPeakMargin);
  }
  e.filters[0] = filters;
  gains(o, 1, count);

  double* outL = e.workBuffers[kOutLeft].data();
  double* outR = e.workBuffers[kOutRight].data();
  double* signal = e.rings[kSignalLeft].data();
  double* output = e.rings[kOutputLeft].data();
  double* passed = e.rings[kOutputRight].data();
  RingCursor at{e.write, e.read, e.mask};
  for (int i = 0; i < count; ++i) {
    signal[at.write] = s.shaped[i][0];
    output[at.read] = clipToFullScale(signal[at.read] * s.gains[0][i][0]);
    passed[at.write] = s.passed[i];
    at.advance();
    const double y = output[at.write] * run.outputGain;
    outL[i] = y;
    outR[i] = y;
  }
  e.write = at.write;
  e.read = at.read;

  if (metersShown()) {
    effect::MeterRun meters = meterRun();
    for (int i = 0; i < count; ++i) {
      const effect::MeterTap tap{s.raw[i][0], s.x[i][0], s.gains[0][i][0], outL[i]};
      meters.sample(tap, tap, o.at[i]);
    }
  }
}

void Kernels::stereo(int count, bool linked) noexcept {
  namespace fast = effect::fast;
  const RunSetup& run = e.setup;
  KernelScratch& s = e.scratch;
  const fast::Offsets o(e.antiDenormal, count);
  e.antiDenormal = o.last;

  const std::array<const double*, 2> in{e.workBuffers[kInLeft].data(), e.workBuffers[kInRight].data()};
  fast::FilterLanes f = fast::FilterLanes::load(e.filters[0], e.filters[1]);
  const Pair lo = fast::both(-kInputLimit);
  const Pair hi = fast::both(kInputLimit);
  const Pair lowExtra = fast::both(run.shelves.low - 1.0);
  const Pair highExtra = fast::both(run.shelves.high - 1.0);
  const Pair margin = fast::both(kPeakMargin);
  for (int i = 0; i < count; ++i) {
    const Pair oi = fast::both(o.at[i]);
    const Pair raw = fast::clampOf(Pair{in[0][i], in[1][i]}, lo, hi);
    const Pair x = raw + oi;
    // frontEnd: the high-pass, then the shelves
    const Pair h = f.highPass.step(x, oi);
    const Pair below = h - f.lowShelfHighPass.step(h, oi);
    const Pair above = h - f.highShelfLowPass.step(h, oi);
    const Pair shaped = h + below * lowExtra + above * highExtra;
    s.raw[i] = raw;
    s.x[i] = x;
    s.shaped[i] = shaped;
    const Pair level = fast::absOf(shaped * margin);
    if (linked) {
      s.m[0][i] = std::max(level[0], level[1]);
    } else {
      s.m[0][i] = level[0];
      s.m[1][i] = level[1];
    }
  }
  f.store(e.filters[0], e.filters[1]);
  gains(o, linked ? 1 : 2, count);

  const std::array<double*, 2> out{e.workBuffers[kOutLeft].data(), e.workBuffers[kOutRight].data()};
  const std::array<double*, 2> signal{e.rings[kSignalLeft].data(), e.rings[kSignalRight].data()};
  const std::array<double*, 2> output{e.rings[kOutputLeft].data(), e.rings[kOutputRight].data()};
  const Pair fullScale = fast::both(1.0);
  const Pair outputGain = fast::both(run.outputGain);
  RingCursor at{e.write, e.read, e.mask};
  for (int i = 0; i < count; ++i) {
    fast::put(signal, at.write, s.shaped[i]);
    fast::put(output, at.read, fast::clampOf(fast::get(signal, at.read) * s.gains[0][i], -fullScale, fullScale));
    at.advance();
    const Pair y = fast::get(output, at.write) * outputGain;
    out[0][i] = y[0];
    out[1][i] = y[1];
  }
  e.write = at.write;
  e.read = at.read;

  if (metersShown()) {
    effect::MeterRun meters = meterRun();
    for (int i = 0; i < count; ++i)
      meters.sample({s.raw[i][0], s.x[i][0], s.gains[0][i][0], out[0][i]},
                    {s.raw[i][1], s.x[i][1], s.gains[0][i][1], out[1][i]}, o.at[i]);
  }
}

void Kernels::gains(const effect::fast::Offsets& o, int detectors, int count) noexcept {
  KernelScratch& s = e.scratch;
  for (int c = 0; c < detectors; ++c) s.detectors[c].env = e.envelopes[c];
  effect::fast::DetectorLanes& lanes = e.setup.lanes[detectors - 1];
  Positions at;
  at.peakMask = e.mask;
  at.write = e.write;
  at.read = e.read;
  lanes.peaks({s.m[0].data(), s.m[detectors - 1].data()}, at, at.read, o, s.p[0], count, s.peaks, e.windows);
  effect::fast::envelopeGains<1>({&lanes}, s.p, s.gains, count);
  for (int c = 0; c < detectors; ++c) e.envelopes[c] = s.detectors[c].env;
}

void Kernels::bypassReference(int count) noexcept {
  RingCursor at{e.write, e.read, e.mask};
  const std::array<const double*, 2> in{e.workBuffers[kInLeft].data(), e.workBuffers[kInRight].data()};
  const std::array<double*, 2> out{e.workBuffers[kOutLeft].data(), e.workBuffers[kOutRight].data()};
  const std::array<double*, 2> dry{e.rings[kDryLeft].data(), e.rings[kDryRight].data()};
  // The needles read the makeup gain as "no reduction".
  const double noReduction = e.w.makeupValue;
  effect::MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    std::array<Input, 2> x;
    for (int c = 0; c < 2; ++c) {
      x[c] = takeInput(in[c], i, o);
      dry[c][at.write] = x[c].x;
    }
    at.advance();
    for (int c = 0; c < 2; ++c) out[c][i] = dry[c][at.write];
    if (meters.active())
      meters.sample({x[0].raw, x[0].x, noReduction, out[0][i]}, {x[1].raw, x[1].x, noReduction, out[1][i]}, o);
  }

  e.antiDenormal = o;
  e.write = at.write;
  e.read = at.read;
}

template <PeakSource source>
void Kernels::monoStaged(int count) noexcept {
  const RunSetup& run = e.setup;
  Stage st(count);
  e.antiDenormal = st.flipOffsets(e.antiDenormal);

  const double* inL = e.workBuffers[kInLeft].data();
  const double* inR = e.workBuffers[kInRight].data();
  std::array<double, kMaxPiece> right;
  ChannelFilters& filters = e.filters[0];
  for (int i = 0; i < count; ++i) {
    const double o = st.offset[i];
    const Input left = takeInput(inL, i, o);
    right[i] = limitInput(inR[i]);
    st.in[0][i] = stereoInput ? Input{(left.raw + right[i]) * 0.5, (left.x + right[i]) * 0.5} : left;
    st.shaped[0][i] = frontEnd(filters, st.in[0][i].x, run.shelves, o);
  }

  Detector<source> detector{e.rings[kPeakLeft].data(), e.envelopes[0], e.windows.of(effect::kPeakLeft)};
  RingCursor at{e.write, e.read, e.mask};
  for (int i = 0; i < count; ++i) {
    st.envelope[0][i] = detector.track(std::abs(st.shaped[0][i] * kPeakMargin), at, run.envelope, st.offset[i]);
    at.advance();
  }
  e.envelopes[0] = detector.env;

  double* outL = e.workBuffers[kOutLeft].data();
  double* outR = e.workBuffers[kOutRight].data();
  double* signal = e.rings[kSignalLeft].data();
  double* output = e.rings[kOutputLeft].data();
  double* passed = e.rings[kOutputRight].data();
  at = {e.write, e.read, e.mask};
  for (int i = 0; i < count; ++i) {
    const double g = curveGain(st.envelope[0][i], run.curve);
    st.gain[0][i] = g;
    signal[at.write] = st.shaped[0][i];
    output[at.read] = clipToFullScale(signal[at.read] * g);
    passed[at.write] = right[i];
    at.advance();
    const double y = output[at.write] * run.outputGain;
    outL[i] = y;
    outR[i] = y;
  }
  e.write = at.write;
  e.read = at.read;

  if (metersShown()) {
    effect::MeterRun meters = meterRun();
    for (int i = 0; i < count; ++i) {
      const effect::MeterTap tap{st.in[0][i].raw, st.in[0][i].x, st.gain[0][i], outL[i]};
      meters.sample(tap, tap, st.offset[i]);
    }
  }
}

void Kernels::shapeStereo(Stage& st, const RunSetup& run) noexcept {
  std::array<ChannelFilters, 2>& filters = e.filters;
  const std::array<const double*, 2> in{e.workBuffers[kInLeft].data(), e.workBuffers[kInRight].data()};
  for (int i = 0; i < st.count; ++i) {
    for (int c = 0; c < 2; ++c) {
      st.in[c][i] = takeInput(in[c], i, st.offset[i]);
      st.shaped[c][i] = frontEnd(filters[c], st.in[c][i].x, run.shelves, st.offset[i]);
    }
  }
}

void Kernels::applyStereo(Stage& st, const RunSetup& run, bool linked) noexcept {
  const std::array<double*, 2> out{e.workBuffers[kOutLeft].data(), e.workBuffers[kOutRight].data()};
  const std::array<double*, 2> signal{e.rings[kSignalLeft].data(), e.rings[kSignalRight].data()};
  const std::array<double*, 2> output{e.rings[kOutputLeft].data(), e.rings[kOutputRight].data()};
  RingCursor at{e.write, e.read, e.mask};
  for (int i = 0; i < st.count; ++i) {
    std::array<double, 2> g;
    g[0] = curveGain(st.envelope[0][i], run.curve);
    g[1] = linked ? g[0] : curveGain(st.envelope[1][i], run.curve);
    for (int c = 0; c < 2; ++c) {
      st.gain[c][i] = g[c];
      signal[c][at.write] = st.shaped[c][i];
      output[c][at.read] = clipToFullScale(signal[c][at.read] * g[c]);
    }
    at.advance();
    for (int c = 0; c < 2; ++c) out[c][i] = output[c][at.write] * run.outputGain;
  }
  e.write = at.write;
  e.read = at.read;

  if (metersShown()) {
    effect::MeterRun meters = meterRun();
    for (int i = 0; i < st.count; ++i)
      meters.sample({st.in[0][i].raw, st.in[0][i].x, st.gain[0][i], out[0][i]},
                    {st.in[1][i].raw, st.in[1][i].x, st.gain[1][i], out[1][i]}, st.offset[i]);
  }
}

// One detector on the louder channel; its gain multiplies both.
template <PeakSource source>
void Kernels::stereoLinkedStaged(int count) noexcept {
  const RunSetup& run = e.setup;
  Stage st(count);
  e.antiDenormal = st.flipOffsets(e.antiDenormal);
  shapeStereo(st, run);

  Detector<source> detector{e.rings[kPeakLeft].data(), e.envelopes[0], e.windows.of(effect::kPeakLeft)};
  RingCursor at{e.write, e.read, e.mask};
  for (int i = 0; i < count; ++i) {
    const double level = std::max(std::abs(st.shaped[0][i] * kPeakMargin), std::abs(st.shaped[1][i] * kPeakMargin));
    st.envelope[0][i] = detector.track(level, at, run.envelope, st.offset[i]);
    at.advance();
  }
  e.envelopes[0] = detector.env;

  applyStereo(st, run, true);
}

// A detector per channel, each with its own peak ring and envelope.
template <PeakSource source>
void Kernels::stereoUnlinkedStaged(int count) noexcept {
  const RunSetup& run = e.setup;
  Stage st(count);
  e.antiDenormal = st.flipOffsets(e.antiDenormal);
  shapeStereo(st, run);

  std::array<Detector<source>, 2> detectors{
      {{e.rings[kPeakLeft].data(), e.envelopes[0], e.windows.of(effect::kPeakLeft)},
       {e.rings[kPeakRight].data(), e.envelopes[1], e.windows.of(effect::kPeakRight)}}};
  RingCursor at{e.write, e.read, e.mask};
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < 2; ++c)
      st.envelope[c][i] = detectors[c].track(std::abs(st.shaped[c][i] * kPeakMargin), at, run.envelope, st.offset[i]);
    at.advance();
  }
  e.envelopes[0] = detectors[0].env;
  e.envelopes[1] = detectors[1].env;

  applyStereo(st, run, false);
}

// monoStaged for one sample: each value takes the same steps in the same order, and the rings see
// the same reads and writes.
void Kernels::monoSample() noexcept {
  const RunSetup& run = e.setup;
  const double o = -e.antiDenormal;
  e.antiDenormal = o;

  const Input left = takeInput(e.workBuffers[kInLeft].data(), 0, o);
  const double right = limitInput(e.workBuffers[kInRight][0]);
  const Input in = stereoInput ? Input{(left.raw + right) * 0.5, (left.x + right) * 0.5} : left;
  const double shaped = frontEnd(e.filters[0], in.x, run.shelves, o);

  RingCursor at{e.write, e.read, e.mask};
  Detector<PeakSource::Window> detector{e.rings[kPeakLeft].data(), e.envelopes[0], e.windows.of(effect::kPeakLeft)};
  const double g = curveGain(detector.track(std::abs(shaped * kPeakMargin), at, run.envelope, o), run.curve);
  e.envelopes[0] = detector.env;

  double* signal = e.rings[kSignalLeft].data();
  double* output = e.rings[kOutputLeft].data();
  signal[at.write] = shaped;
  output[at.read] = clipToFullScale(signal[at.read] * g);
  e.rings[kOutputRight][at.write] = right;
  at.advance();
  const double y = output[at.write] * run.outputGain;
  e.workBuffers[kOutLeft][0] = y;
  e.workBuffers[kOutRight][0] = y;
  e.write = at.write;
  e.read = at.read;

  if (metersShown()) {
    const effect::MeterTap tap{in.raw, in.x, g, y};
    meterRun().sample(tap, tap, o);
  }
}

// stereoLinkedStaged (linked) or stereoUnlinkedStaged for one sample, the same way. The shaped samples
// enter the signal rings before the detectors run (the detectors touch only the peak rings), so little
// stays live across the calls into the peak windows. Unlinked, the two detectors take the lanes of a
// pair from the peaks on, and both channels take them from the gains on, each lane with the scalar
// steps' operations (clampOf chooses as clipToFullScale does).
template <bool linked>
void Kernels::stereoSample() noexcept {
  namespace fast = effect::fast;
  const RunSetup& run = e.setup;
  const double o = -e.antiDenormal;
  e.antiDenormal = o;
  RingCursor at{e.write, e.read, e.mask};

  std::array<double, 2> level;
  for (int c = 0; c < 2; ++c) {
    const Input in = takeInput(e.workBuffers[kInLeft + c].data(), 0, o);
    const double shaped = frontEnd(e.filters[c], in.x, run.shelves, o);
    e.rings[kSignalLeft + c][at.write] = shaped;
    level[c] = std::abs(shaped * kPeakMargin);
  }

  Pair g;
  if constexpr (linked) {
    Detector<PeakSource::Window> detector{e.rings[kPeakLeft].data(), e.envelopes[0], e.windows.of(effect::kPeakLeft)};
    g = fast::both(curveGain(detector.track(std::max(level[0], level[1]), at, run.envelope, o), run.curve));
    e.envelopes[0] = detector.env;
  } else {
    const Pair taken{
        e.windows.of(effect::kPeakLeft).takeOne(e.rings[kPeakLeft].data(), level[0], at.write, at.read, at.mask),
        e.windows.of(effect::kPeakRight).takeOne(e.rings[kPeakRight].data(), level[1], at.write, at.read, at.mask)};
    const fast::DetectorLanes& lanes = run.lanes[1];
    const Pair env = followOf(taken + fast::both(kPeakFloor) + fast::both(o), Pair{e.envelopes[0], e.envelopes[1]},
                              lanes.law);
    g = fast::detail::curveGainOf(env, lanes.curve);
    e.envelopes[0] = env[0];
    e.envelopes[1] = env[1];
  }

  const std::array<double*, 2> signal{e.rings[kSignalLeft].data(), e.rings[kSignalRight].data()};
  const std::array<double*, 2> output{e.rings[kOutputLeft].data(), e.rings[kOutputRight].data()};
  fast::put(output, at.read, fast::clampOf(fast::get(signal, at.read) * g, fast::both(-1.0), fast::both(1.0)));
  at.advance();
  const Pair y = fast::get(output, at.write) * fast::both(run.outputGain);
  e.workBuffers[kOutLeft][0] = y[0];
  e.workBuffers[kOutRight][0] = y[1];
  e.write = at.write;
  e.read = at.read;

  if (metersShown()) {
    // The inputs again, as takeInput gave them to the front end.
    const Input left = takeInput(e.workBuffers[kInLeft].data(), 0, o);
    const Input right = takeInput(e.workBuffers[kInRight].data(), 0, o);
    meterRun().sample({left.raw, left.x, g[0], y[0]}, {right.raw, right.x, g[1], y[1]}, o);
  }
}

}  // namespace emberlet
