// The seven audio kernels of the engine: bypass, and single-band and multi-band compression wired as
// stereo linked, stereo unlinked or mono. The engine keeps one Kernels object for its pieces (the plain
// forms build their own): it picks the kernel the switches choose and runs it on the engine's work buffers.
#pragma once

#include <array>
#include <cstdint>

#include "effect/dsp_engine.h"
#include "effect/kernels_fast.h"
#include "effect/kernels_steps.h"
#include "effect/metering.h"
#include "effect/peak_window.h"

namespace effect {

// A detector of the plain forms that takes its peaks from source: with the walk, a steps::Detector
// that the run copies in and hands back at its end.
template <PeakSource source>
struct PeakDetector : steps::Detector {};

// With the windows, for the shortest runs: steps::Detector's steps on the state where the engine keeps
// it, so a run of one sample copies nothing in and out.
template <>
struct PeakDetector<PeakSource::Window> {
  fast::PeakWindow& window;
  double* peaks;
  BiquadSection& fast;
  BiquadSection& slow;
  double& env;

  double take(double m, int write, int read, int mask) noexcept { return window.takeOne(peaks, m, write, read, mask); }
  void track(double p, const steps::FollowLaw& law) noexcept {
    const double f = fast.process(p);
    const double s = slow.process(p);
    env = steps::follow(env, p, f, s, law);
  }
};

// Peaks in and gains out of N detector pairs side by side.
template <int N>
struct GainRuns {
  std::array<std::array<fast::Pair, fast::kRunLength>, N> p;
  std::array<std::array<fast::Pair, fast::kRunLength>, N> gains;
  fast::SmoothedRuns<N> smoothed;
};

// The buffers and rings one channel reads and writes.
struct ChannelRings {
  const double* in;
  double* out;
  double* dry;
  double* wet;
  double* signal;  // the shelved signal, or the band sum in multi-band mode
  std::array<double*, steps::kBandCount> bands;
};

// The multi-band short-run forms' band laws and curves as their detectors' lanes hold them (lane j
// holds band j % 3 for j < 6, band 0 beyond), worked out on the first short run after a change.
struct BandLawLanes {
  enum Field : int {
    kRise,
    kFall,
    kRatio,
    kSlope,
    kBase,
    kScale,
    kExtraScale,
    kKnee,
    kU,
    kSense,
    kSaturation,
    kFields
  };
  std::array<std::array<double, 8>, kFields> lanes{};
  bool extraScaled = false;
  // Whether the smoothers of the wiring's band detectors filter, which their types decide: nothing
  // changes those after the engine built the sections.
  bool bandsFilter = false;
  // The same of the wiring's limiters, found by the first short run after the laws were worked out
  // (-1 until then).
  int limitersFilter = -1;
  int wiring = -1;  // the steps::Wiring they hold; -1 after the settings changed
};

// The unlinked multi-band kernel's band detectors' smoother coefficients in the lanes its short runs
// give them (the left bands, then the right ones, the left low band beyond), worked out with its
// BandLawLanes. They follow the sections' design, which only DspEngine::updateFilters and resetFilters
// change, and both clear DspEngine::setupsCurrent.
struct SmootherCoefficientLanes {
  enum Field : int { kB0, kB1, kB2, kA1, kA2, kFields };
  std::array<std::array<double, 8>, kFields> fast{};
  std::array<std::array<double, 8>, kFields> slow{};
};

// The same detectors' smoother state between the unlinked kernel's runs (the short ones, and those of
// its lanes form that give all six one AVX-512 vector), in the same lanes: loaded and stored whole, it
// costs a one-sample run a fraction of gathering it from the twelve sections and scattering it back
// (and a run of 16 samples some 3%). While current, these lanes hold the newest state and the sections
// an older one, so whatever else reads or writes those sections hands it back first
// (Kernels::settleSmoothers, DspEngine::settleKeptState).
struct SmootherStateLanes {
  enum Field : int { kOffset, kX0, kX1, kX2, kY0, kY1, kY2, kFields };
  std::array<std::array<double, 8>, kFields> fast{};
  std::array<std::array<double, 8>, kFields> slow{};
  bool current = false;

  // The sections' state into the lanes, which then are current; and back, after which they are not.
  [[gnu::cold, gnu::noinline]] void takeOver(const std::array<BiquadSection, 16>& sections) noexcept;
  [[gnu::cold, gnu::noinline]] void handBack(std::array<BiquadSection, 16>& sections) noexcept;
};

// What the single-band kernels' one-sample forms read besides the state, in the lanes those forms give
// it, worked out with the set-ups: the two channels' filter coefficients side by side, the wide
// detectors' smoother coefficients (one detector's fast and slow side by side, or both detectors' fast,
// and both slow), the shelf gains less one and the mix. The coefficients follow the filters' design,
// which only DspEngine::updateFilters and resetFilters change, and both clear DspEngine::setupsCurrent.
struct SampleLanes {
  fast::SectionPairs highPass;
  fast::SectionPairs lowShelfHighPass;
  fast::SectionPairs highShelfLowPass;
  fast::SectionPairs wideSmoothers;  // the first wide detector's fast and slow
  fast::SectionPairs fastSmoothers;  // both wide detectors' fast, then both slow
  fast::SectionPairs slowSmoothers;
  fast::Pair lowExtra{};
  fast::Pair highExtra{};
  fast::MixLanes mix;
  bool wideSmoothersFilter = false;  // both of the first detector's sections filter
  bool bothSmoothersFilter = false;  // all four sections of the two detectors filter
  bool extraScaled = false;          // the unlinked detectors' Auto release takes an extra scale
};

// The state the single-band one-sample forms advance, kept between samples in the lanes those forms
// give it: both channels' input filters side by side (the stereo forms), and the wide detectors'
// smoothers, the first detector's fast and slow side by side (the linked and mono forms) or both
// detectors' fast, and both slow (the unlinked form). Loaded and stored whole, it costs a sample a
// fraction of gathering it from the engine's filters and sections and scattering it back. While a part
// is held here, these lanes hold its newest state and the engine an older one, so whatever else reads or
// writes those filters or sections hands it back first (Kernels::settleKeptState,
// DspEngine::settleKeptState).
struct SampleStateLanes {
  enum class Smoothers : std::uint8_t { kNone, kFirstDetector, kBothDetectors };

  fast::HighPassLanes::State highPass;
  fast::ShelfLanes::State lowShelfHighPass;
  fast::ShelfLanes::State highShelfLowPass;
  // kFirstDetector: [0] the first detector's fast and slow; kBothDetectors: [0] both fast, [1] both slow.
  std::array<fast::SmootherLanes::State, 2> smoothers;
  bool filtersCurrent = false;
  Smoothers held = Smoothers::kNone;
};

// The first wide detector advanced by one peak in locals: what a one-sample form works out before it
// knows the peak for sure, and keeps only if the peak is what it assumed.
struct WideSampleDetector {
  fast::SmootherLanes smoothers;  // fast and slow
  double env;
  double gain;
};

// The unlinked kernel's two wide detectors advanced the same way, side by side.
struct UnlinkedSampleDetectors {
  fast::SmootherLanes fast;  // both detectors' fast smoothers
  fast::SmootherLanes slow;
  fast::Pair env;
  fast::Pair gain;
};

// What the stereo one-sample forms share: where the sample goes, its offset, and its inputs before and
// after the filters.
struct StereoSample {
  steps::Positions at;
  double o;
  fast::Pair lanesO;  // o in both lanes
  fast::Pair raw;     // the inputs, bounded
  fast::Pair x;       // with the offset
  fast::Pair highPassed;
  fast::Pair shelved;
};

// Work space of the kernel runs. The engine keeps it, allocated once: some hosts run audio on threads
// with small stacks, and a run needs tens of kilobytes.
struct KernelScratch {
  using Run = std::array<double, fast::kRunLength>;
  using PairRun = std::array<fast::Pair, fast::kRunLength>;

  template <int N>
  GainRuns<N>& gainRuns() noexcept {
    if constexpr (N == 1)
      return gains1;
    else if constexpr (N == 2)
      return gains2;
    else
      return gains3;
  }

  fast::Front front;
  fast::LaneScratch peaks;
  GainRuns<1> gains1;
  GainRuns<2> gains2;
  GainRuns<steps::kBandCount> gains3;
  std::array<std::array<Run, 2>, steps::kBandCount> m;  // what enters each band's (or the wide) peak rings, per lane
  std::array<PairRun, steps::kBandCount> bandGains;
  std::array<Run, 2> limiterIn;
  std::array<Run, 2> limiterTaken;
  PairRun y;          // what leaves the band chain
  PairRun meterGain;  // the smallest band gain times the limiter's
  PairRun out;
  // While DspEngine::setupsCurrent holds: what every run reads and only a change of the working values
  // or the rate changes, worked out once rather than in each run (a run may be a single sample).
  std::array<steps::RunSetup, 3> setups;  // by steps::Wiring
  // The single-band kernels' detectors in their lanes (by steps::Wiring), with the set-ups' laws.
  std::array<fast::DetectorLanes, 3> wideLanes;
  MeterLaw meterLaw;
  BandLawLanes bandLaws;
  int peakMask = 0;  // of the rates' window and delay ring lengths
  int delayMask = 0;
  // The engine's rings never move; their places are worked out with the set-ups all the same.
  std::array<ChannelRings, 2> channels;
  fast::LaneRings stereo;               // left and right in the lanes
  std::array<fast::LaneRings, 2> mono;  // one channel in both lanes
  fast::Vectorisation vectorisation = fast::widestVectorisation();
  // Last: the members above keep the places (and the run times) they had before it joined them.
  SmootherCoefficientLanes unlinkedSmoothers;
  SampleLanes sampleLanes;
  SmootherStateLanes unlinkedSmootherState;
  std::array<Run, 2 * steps::kBandCount> bandTaken;  // the peaks leaving the band windows, left bands first
  SampleStateLanes sampleState;
};

class Kernels {
 public:
  explicit Kernels(DspEngine& engine) noexcept
      : e(engine), s(*engine.scratch), windows(*engine.windows), meterLawInUse(&s.meterLaw) {}

  // count samples at the working rate, from the input work buffers to the output work buffers.
  void run(int count) noexcept;
  // The plain forms the kernels above must match bit for bit.
  void runReference(int count) noexcept;
  // The state that the kernels' short forms keep in lanes between runs, back where the engine keeps it.
  void settleKeptState() noexcept {
    settleSmoothers();
    settleSampleState();
  }

  // Runs up to this long take the multi-band kernels' short-run forms. The unlinked kernel's twice as
  // many detectors keep the divider busy, and from a few samples on its lanes form costs less.
  static constexpr int kLongestSampleRun = 16;
  static constexpr int kLongestUnlinkedSampleRun = 4;

 private:
  // run's forms that return to it: after the set-ups are worked out again, single-band runs of at most
  // two samples that the plain forms take, multi-band runs of at most kLongestSampleRun, and runs of any
  // length through the kernels below.
  [[gnu::cold, gnu::noinline]] void workOutSetupsAndRun(int count) noexcept;
  [[gnu::noinline]] void runShortSingleBand(int count) noexcept;
  [[gnu::noinline]] void runShortMultiBand(int count) noexcept;
  [[gnu::noinline]] void runInRuns(int count) noexcept;

  // Runs of at most fast::kRunLength samples, starting at from in the work buffers.
  void bypass(int from, int count) noexcept;
  // A run of one sample, with the loop and its counts worked out before the run.
  void bypassOne() noexcept;
  [[gnu::always_inline]] inline void bypassSamples(const fast::LaneRings& r, int from, int count) noexcept;
  // Out of line: the meters run only while the editor is open, and the bypass stays short without them.
  [[gnu::noinline]] void bypassMeters(double before, int from, int count) noexcept;
  // Both inputs bounded as steps::limitInput bounds each.
  static fast::Pair bounded(fast::Pair in) noexcept {
    return fast::clampOf(in, fast::both(-steps::kInputLimit), fast::both(steps::kInputLimit));
  }
  // Sample i of the two input work buffers, bounded.
  static fast::Pair boundedInput(const fast::LaneRings& r, int i) noexcept {
    return bounded(fast::Pair{r.in[0][i], r.in[1][i]});
  }
  // The same for the first sample, read from the engine itself: one load fewer before the filters and
  // the detectors that wait for it, in a run of one sample.
  fast::Pair firstInputs() const noexcept {
    return bounded(fast::Pair{e.workBuffers[kInLeft][0], e.workBuffers[kInRight][0]});
  }
  void linkedSingleBand(int from, int count) noexcept;
  void unlinkedSingleBand(int from, int count) noexcept;
  // The stereo single-band kernels' channel filters, from s.sampleState (taken over first where it does
  // not hold them).
  [[gnu::always_inline]] fast::FilterLanes stereoFilterLanes() noexcept;
  void monoSingleBand(int from, int count) noexcept;
  void linkedMultiBand(int from, int count) noexcept;
  void unlinkedMultiBand(int from, int count) noexcept;
  void monoMultiBand(int from, int count) noexcept;
  // The multi-band kernels for short runs: three short passes (front and band peaks; band detectors
  // and sums; limiter and mix) that advance filters and detectors where the engine keeps them, with
  // next to no set-up. All band detectors of a sample share the lanes of one AVX2 vector (the unlinked
  // kernel's six one AVX-512 vector), so only CPUs that have it run them. False, with nothing done,
  // where a smoother passes its input through; the lanes forms take those runs.
  __attribute__((target("avx2"))) bool linkedMultiBandSamples(int count) noexcept;
  __attribute__((target("avx512f"))) bool unlinkedMultiBandSamples(int count) noexcept;
  __attribute__((target("avx2"))) bool monoMultiBandSamples(int count) noexcept;
  // Their bodies, inlined into them once for a run of one sample and once for any other.
  [[gnu::always_inline]] bool linkedMultiBandSampleRun(int count) noexcept;
  [[gnu::always_inline]] bool unlinkedMultiBandSampleRun(int count) noexcept;
  [[gnu::always_inline]] bool monoMultiBandSampleRun(int count) noexcept;
  // The mono kernels' outputs: the processed channel's, and the other channel's input delayed, or the
  // processed output when both carry it. One pass for both: a run may be a few samples.
  void monoOutputs(const ChannelRings& main, const ChannelRings& other, const steps::Positions& at,
                   const fast::Offsets& o, bool both, const fast::Pair* processed, int from, int count) noexcept;
  // The other channel's meter tap at sample i of a run that monoOutputs wrote; the meters read the
  // input again rather than every run keeping it for them.
  MeterTap monoOtherTap(const ChannelRings& other, const fast::Offsets& o, double gain, int from, int i) const noexcept;

  // The single-band kernels for runs of a single sample (hosts with a block size of 1): the plain
  // forms' steps for that sample with nothing of a run's set-up, the two channels' filters (and the
  // unlinked kernel's two detectors) in the lanes of pairs, with what they read kept in
  // KernelScratch::sampleLanes. The unlinked one is built for AVX2, whose three-operand forms spare the
  // copies its pairs otherwise need (CPUs without it take the plain form); the others measured faster
  // built for any CPU, where the compiler gathers no state into wide stores that need the upper
  // registers cleared and the stack realigned.
  void linkedSingleBandSample() noexcept;
  __attribute__((target("avx2"))) void unlinkedSingleBandSample() noexcept;
  void monoSingleBandSample() noexcept;
  // Before the linked and mono forms: the first wide detector's smoothers into the lanes.
  [[gnu::always_inline]] void holdFirstDetector() noexcept;
  // The first wide detector's gain for the peak taken, advanced where holdFirstDetector put it.
  [[gnu::always_inline]] double wideSampleGain(double taken, const steps::RunSetup& run, double o) noexcept;
  // The same in locals, for a peak guessed before it is taken (both smoothers must filter), and what
  // keeps it once the guess proved right.
  [[gnu::always_inline]] WideSampleDetector wideSampleAhead(double taken, const steps::RunSetup& run,
                                                            double o) noexcept;
  [[gnu::always_inline]] double keep(const WideSampleDetector& d) noexcept;
  // The gain for m entering the window, from the detector worked out ahead on the peak guessed where
  // the peak is that guess.
  [[gnu::always_inline]] double wideSampleTake(double m, const steps::Positions& at, const steps::RunSetup& run,
                                               double o, double guess, const WideSampleDetector& ahead) noexcept;
  // The unlinked kernel's two wide detectors in the lanes of a pair, for the peaks taken; the same in
  // locals (all four smoothers must filter), and what keeps it.
  [[gnu::always_inline]] fast::Pair unlinkedSampleGains(fast::Pair taken, fast::Pair o) noexcept;
  [[gnu::always_inline]] UnlinkedSampleDetectors unlinkedSampleAhead(fast::Pair taken, fast::Pair o) noexcept;
  [[gnu::always_inline]] fast::Pair keep(const UnlinkedSampleDetectors& d) noexcept;
  // The stereo one-sample forms' positions and offset; their inputs through the dry rings and the
  // filters into the signal rings; and the gains g through the mix into the outputs (and the meters).
  [[gnu::always_inline]] StereoSample stereoSampleStart() noexcept;
  [[gnu::always_inline]] void stereoSampleFront(StereoSample& v) noexcept;
  [[gnu::always_inline]] void stereoSampleOut(StereoSample& v, const steps::RunSetup& run, fast::Pair g) noexcept;
  // Out of line: the meters run only while the editor is open.
  [[gnu::noinline]] void sampleMeters(const MeterTap& left, const MeterTap& right, double o) noexcept;
  void workOutSampleLanes() noexcept;
  // Before a run that reads or writes the band detectors' sections other than the unlinked kernel's:
  // the state its runs keep in their lanes back into the sections.
  void settleSmoothers() noexcept {
    if (s.unlinkedSmootherState.current) s.unlinkedSmootherState.handBack(e.sections);
  }
  // The same for the single-band one-sample forms' filters and wide smoothers (s.sampleState), before
  // anything else reads or writes those.
  void settleSampleState() noexcept {
    if (s.sampleState.filtersCurrent) handBackSampleFilters();
    if (s.sampleState.held != SampleStateLanes::Smoothers::kNone) handBackSampleSmoothers();
  }
  [[gnu::cold, gnu::noinline]] void takeOverSampleFilters() noexcept;
  [[gnu::cold, gnu::noinline]] void handBackSampleFilters() noexcept;
  // The wide smoothers into the lanes in the arrangement asked for, after handing back any other.
  [[gnu::cold, gnu::noinline]] void holdSampleSmoothers(SampleStateLanes::Smoothers arrangement) noexcept;
  [[gnu::cold, gnu::noinline]] void handBackSampleSmoothers() noexcept;

  // The single-band forms also run the shortest runs, with the peaks from the windows and the state
  // advanced where the engine keeps it: there they cost less than setting up the lanes.
  void bypassReference(int count) noexcept;
  template <PeakSource source>
  void linkedSingleBandReference(int count) noexcept;
  template <PeakSource source>
  void unlinkedSingleBandReference(int count) noexcept;
  template <PeakSource source>
  void monoSingleBandReference(int count) noexcept;
  template <PeakSource source>
  void linkedMultiBandReference(int count) noexcept;
  template <PeakSource source>
  void unlinkedMultiBandReference(int count) noexcept;
  template <PeakSource source>
  void monoMultiBandReference(int count) noexcept;

  static fast::LaneRings lanes(const ChannelRings& a, const ChannelRings& b) noexcept;

  // The plain forms work on local copies of the state they advance and hand them back at the end of a
  // run; the others advance filters and detectors where the engine keeps them.
  ChannelRings rings(int channel) noexcept;
  steps::Positions loadPositions() const noexcept;  // after refresh()
  void store(const steps::Positions& at) noexcept;
  steps::ChannelFilters loadFilters(int channel) const noexcept;
  void store(int channel, const steps::ChannelFilters& filters) noexcept;
  // A channel's filters for a plain form: copied with the walk, where they are with the windows.
  template <PeakSource source>
  auto channelFilters(int channel) noexcept {
    if constexpr (source == PeakSource::Window)
      return steps::ChannelFilterPlaces{e.hp15[channel], e.lowShelfHp[channel], e.highShelfLp[channel]};
    else
      return loadFilters(channel);
  }
  // Filters advanced where they are need no storing.
  void store(int, const steps::ChannelFilterPlaces&) noexcept {}
  // The filters of two channels (or of one in both lanes) straight from the engine and back into it.
  fast::FilterLanes filterLanes(int left, int right) const noexcept;
  void store(const fast::FilterLanes& f, int left, int right) noexcept;
  // Both channels' filters with the coefficients from the lanes the set-ups keep them in: from the
  // engine, which then gathers only their state, or from s.sampleState; and their state into the latter.
  fast::FilterLanes gatheredStereoFilters() const noexcept;
  fast::FilterLanes keptStereoFilters() const noexcept;
  void keep(const fast::FilterLanes& f) noexcept;
  steps::Detector loadDetector(const steps::DetectorSlots& slots) noexcept;
  template <PeakSource source>
  PeakDetector<source> loadDetector(const steps::DetectorSlots& slots) noexcept {
    if constexpr (source == PeakSource::Window)
      return {windows.of(slots.peakRing), e.kernelRings[slots.peakRing].data(), e.sections[slots.fast],
              e.sections[slots.slow], e.envelopes[slots.envelope]};
    else
      return {loadDetector(slots)};
  }
  template <PeakSource source>
  std::array<PeakDetector<source>, steps::kBandCount> loadBands(
      const std::array<steps::DetectorSlots, steps::kBandCount>& slots) noexcept {
    return {loadDetector<source>(slots[0]), loadDetector<source>(slots[1]), loadDetector<source>(slots[2])};
  }
  void store(const steps::Detector& detector) noexcept;
  // Nor do detectors.
  void store(const PeakDetector<PeakSource::Window>&) noexcept {}
  template <class D>
  void store(const std::array<D, steps::kBandCount>& bands) noexcept {
    for (const steps::Detector& band : bands) store(band);
  }
  // A detector's state where the engine keeps it, for the kernels that advance it in place.
  fast::DetectorState state(const steps::DetectorSlots& slots) noexcept;
  std::array<fast::DetectorState, steps::kBandCount> states(
      const std::array<steps::DetectorSlots, steps::kBandCount>& slots) noexcept;
  // Works the scratch's set-ups out again after the working values, the time constants or the rate
  // changed.
  void refresh() noexcept;
  void workOutSetups() noexcept;
  const steps::RunSetup& setup(steps::Wiring wiring) noexcept;
  MeterRun meterRun() noexcept;
  // tap(meters, i) for each sample of a run, while the editor is open. The meters' state is loaded only
  // then, after the audio (which never reads it): most runs go without, and a run may be a single sample.
  template <class Tap>
  void meterSamples(int count, const Tap& tap) noexcept {
    if (e.handOff.editorOpen.load(std::memory_order_relaxed) == 0) return;
    MeterRun meters = meterRun();
    if (!meters.active()) return;  // the editor closed in between
    for (int i = 0; i < count; ++i) tap(meters, i);
  }

  DspEngine& e;
  KernelScratch& s;
  fast::PeakWindows& windows;
  const MeterLaw* meterLawInUse;
  MeterLaw referenceLaw;  // the plain forms' own, worked out afresh in every run
};

// Here so that the mono kernels' own files inline it.
inline void Kernels::monoOutputs(const ChannelRings& main, const ChannelRings& other, const steps::Positions& at,
                                 const fast::Offsets& o, bool both, const fast::Pair* processed, int from,
                                 int count) noexcept {
  if (both) {
    for (int i = 0; i < count; ++i) main.out[from + i] = other.out[from + i] = processed[i][0];
    return;
  }
  const double gain = e.w.monoPassThroughGain;
  for (int i = 0; i < count; ++i) {
    main.out[from + i] = processed[i][0];
    const int write = (at.delayWrite + i) & at.delayMask;
    other.dry[write] = steps::takeInput(other.in, from + i, o.at[i]).x;
    other.out[from + i] = gain * other.dry[(write + 1) & at.delayMask];
  }
}

inline MeterTap Kernels::monoOtherTap(const ChannelRings& other, const fast::Offsets& o, double gain, int from,
                                      int i) const noexcept {
  const steps::Input passed = steps::takeInput(other.in, from + i, o.at[i]);
  return {passed.raw, passed.x, gain, other.out[from + i]};
}

// What every run calls, here so that the kernels' own files inline it: a run may be a single sample.
inline steps::Positions Kernels::loadPositions() const noexcept {
  steps::Positions at;
  at.peakMask = s.peakMask;
  at.delayMask = s.delayMask;
  // Resume places the write position at the end of the longer delay ring; the window is shorter.
  at.write = e.pos.peakWrite & at.peakMask;
  at.read = e.pos.peakRead & at.peakMask;
  at.bandRead = e.pos.bandRead & at.peakMask;
  at.delayWrite = e.pos.delayWrite & at.delayMask;
  at.delayRead = e.pos.delayRead & at.delayMask;
  return at;
}

inline void Kernels::store(const steps::Positions& at) noexcept {
  e.pos.peakWrite = at.write;
  e.pos.peakRead = at.read;
  e.pos.bandRead = at.bandRead;
  e.pos.delayWrite = at.delayWrite;
  e.pos.delayRead = at.delayRead;
}

inline fast::FilterLanes Kernels::filterLanes(int left, int right) const noexcept {
  return {fast::HighPassLanes::load(e.hp15[left], e.hp15[right]),
          fast::ShelfLanes::load(e.lowShelfHp[left], e.lowShelfHp[right]),
          fast::ShelfLanes::load(e.highShelfLp[left], e.highShelfLp[right])};
}

// With one channel in both lanes (right is left), the second lane holds the same bits as the first.
inline void Kernels::store(const fast::FilterLanes& f, int left, int right) noexcept {
  f.highPass.store(e.hp15[left], e.hp15[right]);
  f.lowShelfHighPass.store(e.lowShelfHp[left], e.lowShelfHp[right]);
  f.highShelfLowPass.store(e.highShelfLp[left], e.highShelfLp[right]);
}

inline fast::FilterLanes Kernels::gatheredStereoFilters() const noexcept {
  const SampleLanes& k = s.sampleLanes;
  return {fast::HighPassLanes::load(k.highPass, e.hp15[0], e.hp15[1]),
          fast::ShelfLanes::load(k.lowShelfHighPass, e.lowShelfHp[0], e.lowShelfHp[1]),
          fast::ShelfLanes::load(k.highShelfLowPass, e.highShelfLp[0], e.highShelfLp[1])};
}

inline fast::FilterLanes Kernels::keptStereoFilters() const noexcept {
  const SampleLanes& k = s.sampleLanes;
  const SampleStateLanes& kept = s.sampleState;
  return {fast::HighPassLanes::load(k.highPass, kept.highPass),
          fast::ShelfLanes::load(k.lowShelfHighPass, kept.lowShelfHighPass),
          fast::ShelfLanes::load(k.highShelfLowPass, kept.highShelfLowPass)};
}

inline void Kernels::keep(const fast::FilterLanes& f) noexcept {
  SampleStateLanes& kept = s.sampleState;
  kept.highPass = f.highPass.state();
  kept.lowShelfHighPass = f.lowShelfHighPass.state();
  kept.highShelfLowPass = f.highShelfLowPass.state();
}

inline fast::DetectorState Kernels::state(const steps::DetectorSlots& slots) noexcept {
  return {slots.peakRing, e.kernelRings[slots.peakRing].data(), &e.sections[slots.fast], &e.sections[slots.slow],
          &e.envelopes[slots.envelope]};
}

inline std::array<fast::DetectorState, steps::kBandCount> Kernels::states(
    const std::array<steps::DetectorSlots, steps::kBandCount>& slots) noexcept {
  return {state(slots[0]), state(slots[1]), state(slots[2])};
}

inline void Kernels::refresh() noexcept {
  if (!e.setupsCurrent) workOutSetups();
}

inline const steps::RunSetup& Kernels::setup(steps::Wiring wiring) noexcept {
  refresh();
  return s.setups[static_cast<int>(wiring)];
}

inline MeterRun Kernels::meterRun() noexcept {
  return MeterRun(e.handOff, e.overCount, e.ppmState, e.vuSmoothers, *meterLawInUse);
}

}  // namespace effect
