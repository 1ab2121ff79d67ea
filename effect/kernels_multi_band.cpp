// Multi-band kernels: low, mid and high band each with a look-ahead detector, release and saturation
// gain of its own; the bands are summed and, with Brickwall on, pass a wide-band look-ahead limiter and
// a hard clip.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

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

// The gains of channelBandGains with all six band detectors in one AVX-512 vector, their smoothers'
// state kept in the lanes of s.unlinkedSmootherState from run to run (taken over from sections first
// where they hold it); false, with that state handed back to sections and nothing else done, where this
// CPU has no AVX-512 or a smoother passes its input through.
bool octetBandGains(const std::array<std::array<fast::DetectorState, kBandCount>, 2>& bands, const RunSetup& run,
                    KernelScratch& s, std::array<BiquadSection, 16>& sections, const std::array<PairRun, kBandCount>& p,
                    std::array<PairRun, kBandCount>& gains, int count) noexcept;

// The peaks of all six band detectors of the unlinked kernel (the left bands in the first lanes of
// p[b], the right ones in the second), with the floor and the offset as DetectorLanes::peaks adds them:
// the six windows share their positions, and one run's set-up serves them all.
void ownBandPeaks(const std::array<std::array<fast::DetectorState, kBandCount>, 2>& bands,
                  const std::array<std::array<Run, 2>, kBandCount>& m, const Positions& at, const fast::Offsets& o,
                  KernelScratch& s, fast::PeakWindows& windows, std::array<PairRun, kBandCount>& p,
                  int count) noexcept {
  constexpr int kSix = 2 * kBandCount;
  std::array<fast::PeakWindow*, kSix> six;
  std::array<double*, kSix> rings;
  std::array<const double*, kSix> in;
  std::array<double*, kSix> taken;
  for (int c = 0; c < 2; ++c)
    for (int b = 0; b < kBandCount; ++b) {
      const int k = c * kBandCount + b;
      six[k] = &windows.of(bands[c][b].peakRing);
      rings[k] = bands[c][b].peaks;
      in[k] = m[b][c].data();
      taken[k] = s.bandTaken[k].data();
    }
  fast::PeakWindow::takeEach<kSix>(six, rings, in, at.write, at.read, at.peakMask, taken, count);
  for (int b = 0; b < kBandCount; ++b)
    for (int i = 0; i < count; ++i)
      p[b][i] = Pair{s.bandTaken[b][i], s.bandTaken[kBandCount + b][i]} + fast::both(kPeakFloor) + fast::both(o.at[i]);
}

// Gains of the three bands of each channel's own detectors (unlinked), left and right side by side.
void channelBandGains(const std::array<std::array<fast::DetectorState, kBandCount>, 2>& bands,
                      const std::array<std::array<Run, 2>, kBandCount>& m, const Positions& at, const fast::Offsets& o,
                      const RunSetup& run, KernelScratch& s, fast::PeakWindows& windows,
                      std::array<BiquadSection, 16>& sections, std::array<PairRun, kBandCount>& gains,
                      int count) noexcept {
  GainRuns<kBandCount>& runs = s.gainRuns<kBandCount>();
  std::array<PairRun, kBandCount>& p = runs.p;
  ownBandPeaks(bands, m, at, o, s, windows, p, count);
  if (octetBandGains(bands, run, s, sections, p, gains, count)) return;
  // Built in place: a pair assigned into the array afterwards is a block copy that a short run feels.
  const auto band = [&](int b) {
    return fast::lanesOf(bands[0][b], bands[1][b], run.bands[b], run.bands[b], run.bandCurves[b], run.bandCurves[b]);
  };
  std::array<fast::DetectorLanes, kBandCount> lanes{band(0), band(1), band(2)};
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

// Short runs in three passes over their samples: the front and the band peaks; the band detectors, band
// sums and limiter peaks; the limiters and the mix. Each step takes the operations of the plain forms'
// steps in their order, lane by lane; each ring sees the plain forms' reads and writes in the same order
// (what a later pass needs of a ring an earlier pass writes is read in that earlier pass, right where the
// plain sample reads it), so staging the work changes no result.

// Everything here is inlined into the short-run kernels below, which are built for the units the vectors
// need, so no call passes a wide vector in a way the ABI changes. The compiler checks some of these
// functions only at the end of the file, so the warning stays off to the end.
#pragma GCC diagnostic ignored "-Wpsabi"

using fast::detail::Octet;
using fast::detail::Quad;

// What enters the chain of one sample: the input as it arrived (bounded) and with the offset, and the
// band signals entering their rings. Both lanes hold channels of r, the same one for the mono kernel.
struct FrontSample {
  Pair raw;
  Pair x;
  std::array<Pair, kBandCount> split;
};

// takeInput, the dry ring, highPass15, splitBands and writeBands of sample i. leaving: the band signals
// leaving their rings at the read position, after this sample's write, as bandSum reads them later in
// the plain sample.
[[gnu::always_inline]] inline FrontSample frontSample(fast::FilterLanes& f, const ShelfGains& shelves,
                                                      const fast::LaneRings& r, const Positions& at, int i, Pair o,
                                                      std::array<Pair, kBandCount>& leaving) noexcept {
  FrontSample s;
  s.raw = fast::clampOf(Pair{r.in[0][i], r.in[1][i]}, fast::both(-kInputLimit), fast::both(kInputLimit));
  s.x = s.raw + o;
  fast::put(r.dry, at.delayWrite, s.x);
  const Pair h = f.highPass.step(s.x, o);
  const Pair aboveLow = f.lowShelfHighPass.step(h, o);
  const Pair above = h - f.highShelfLowPass.step(h, o);
  s.split = {(h - aboveLow) * fast::both(shelves.low), aboveLow - above, above * fast::both(shelves.high)};
  for (int b = 0; b < kBandCount; ++b) {
    r.bands[0][b][at.write] = s.split[b][0];
    r.bands[1][b][at.write] = s.split[b][1];
  }
  for (int b = 0; b < kBandCount; ++b) leaving[b] = Pair{r.bands[0][b][at.read], r.bands[1][b][at.read]};
  return s;
}

// Band detectors in the lanes of V (a Quad or an Octet), loaded from where the engine keeps them and
// stored back after the run, advanced a sample at a time: Detector::track and the gain of the new
// envelope, each lane with the plain steps' operations in their order. Lanes past the detectors repeat
// the first one, and their results go nowhere.
template <typename V>
struct SampleDetectors {
  static constexpr int kLanes = fast::detail::kWidth<V>;
  using States = std::array<const fast::DetectorState*, kLanes>;

  fast::SmootherState<V> fastSmoothers;
  fast::SmootherState<V> slowSmoothers;
  V env, knee, u, sense, saturation;
  fast::detail::FollowVectors<V> law;
  bool autoOn;
  int kneeMode;

  // coefficients: the smoothers' coefficients in the lanes, or null to gather them from the sections;
  // state: their state in the lanes (current), or null to gather it from the sections.
  [[gnu::always_inline]] SampleDetectors(const States& d, const BandLawLanes& laws, const RunSetup& run,
                                         const SmootherCoefficientLanes* coefficients = nullptr,
                                         const SmootherStateLanes* state = nullptr) noexcept
      : autoOn(run.bands[0].autoOn), kneeMode(run.bandCurves[0].kneeMode) {
    const auto runs = [&](BiquadSection* fast::DetectorState::*section) {
      return runsOf(d, section, std::make_index_sequence<kLanes>());
    };
    setLanes(fastSmoothers, runs(&fast::DetectorState::fast));
    setLanes(slowSmoothers, runs(&fast::DetectorState::slow));
    // Eight lanes' coefficients gathered one by one cost a one-sample run about 10 ns; loaded whole they
    // replace the gathered ones, which the compiler then leaves out. (The linked and mono kernels' Quads
    // measured no faster with them kept, and gather theirs.)
    if (coefficients != nullptr) {
      setFields(fastSmoothers, kCoefficientFields, coefficients->fast);
      setFields(slowSmoothers, kCoefficientFields, coefficients->slow);
    }
    // The same of the state, which the lanes keep between runs.
    if (state != nullptr) {
      setFields(fastSmoothers, kStateFields, state->fast);
      setFields(slowSmoothers, kStateFields, state->slow);
    }
    env = lanes([&](int j) { return *d[j]->env; });
    law = {field(laws, BandLawLanes::kRise),       field(laws, BandLawLanes::kFall),
           field(laws, BandLawLanes::kRatio),      field(laws, BandLawLanes::kSlope),
           field(laws, BandLawLanes::kBase),       field(laws, BandLawLanes::kScale),
           field(laws, BandLawLanes::kExtraScale), laws.extraScaled};
    knee = field(laws, BandLawLanes::kKnee);
    u = field(laws, BandLawLanes::kU);
    sense = field(laws, BandLawLanes::kSense);
    saturation = field(laws, BandLawLanes::kSaturation);
  }

  // The first count lanes' state back where the engine keeps it.
  void store(const States& d, int count) const noexcept {
    for (int j = 0; j < count; ++j) {
      storeLane(fastSmoothers, *d[j]->fast, j);
      storeLane(slowSmoothers, *d[j]->slow, j);
      *d[j]->env = env[j];
    }
  }

  // The first count lanes' envelopes back where the engine keeps them, and the smoothers' state into
  // the lanes that keep it.
  [[gnu::always_inline]] void store(const States& d, int count, SmootherStateLanes& state) const noexcept {
    for (int j = 0; j < count; ++j) *d[j]->env = env[j];
    keepFields(fastSmoothers, kStateFields, state.fast);
    keepFields(slowSmoothers, kStateFields, state.slow);
  }

  // steps::Detector::track: both smoothers, then steps::follow.
  [[gnu::always_inline]] void track(V p) noexcept {
    fastSmoothers.advance(p);
    slowSmoothers.advance(p);
    const V f = fastSmoothers.y0;
    const V s = slowSmoothers.y0;
    const V e = env;
    fast::detail::followOf<V>(p, f, s, e, law, autoOn, env);
  }

  // steps::curveGain of the envelopes.
  [[gnu::always_inline]] V curveGains() const noexcept {
    V gain;
    if (kneeMode == 0)
      fast::detail::gainOf<V, fast::GainShape::Curve, 0>(env, knee, u, sense, saturation, gain);
    else
      fast::detail::gainOf<V, fast::GainShape::Curve, 1>(env, knee, u, sense, saturation, gain);
    return gain;
  }

 private:
  // One of the laws' fields in the lanes. (Not a lambda: a lambda is built for no vector unit, and
  // where it is not inlined, as in a debug build, it would hand a wide vector back another way than
  // the kernel takes it.)
  [[gnu::always_inline]] static V field(const BandLawLanes& laws, BandLawLanes::Field f) noexcept {
    V v;
    std::memcpy(&v, laws.lanes[f].data(), sizeof v);
    return v;
  }
  // A vector built from its lanes' values in registers: one written lane by lane in memory and then
  // read whole would wait for the stores to drain.
  template <typename Lane>
  [[gnu::always_inline]] static V lanes(Lane lane) noexcept {
    if constexpr (kLanes == 4)
      return V{lane(0), lane(1), lane(2), lane(3)};
    else
      return V{lane(0), lane(1), lane(2), lane(3), lane(4), lane(5), lane(6), lane(7)};
  }
  template <std::size_t... j>
  [[gnu::always_inline]] static std::array<BiquadSection::Run, kLanes> runsOf(
      const States& d, BiquadSection* fast::DetectorState::*section, std::index_sequence<j...>) noexcept {
    return {BiquadSection::Run(*(d[j]->*section))...};
  }
  [[gnu::always_inline]] static void setLanes(fast::SmootherState<V>& v,
                                              const std::array<BiquadSection::Run, kLanes>& r) noexcept {
    v.b0 = lanes([&](int j) { return r[j].b0; });
    v.b1 = lanes([&](int j) { return r[j].b1; });
    v.b2 = lanes([&](int j) { return r[j].b2; });
    v.a1 = lanes([&](int j) { return r[j].a1; });
    v.a2 = lanes([&](int j) { return r[j].a2; });
    v.offset = lanes([&](int j) { return r[j].offset; });
    v.x0 = lanes([&](int j) { return r[j].x0; });
    v.x1 = lanes([&](int j) { return r[j].x1; });
    v.x2 = lanes([&](int j) { return r[j].x2; });
    v.y0 = lanes([&](int j) { return r[j].y0; });
    v.y1 = lanes([&](int j) { return r[j].y1; });
    v.y2 = lanes([&](int j) { return r[j].y2; });
  }
  // The smoothers' fields that the rows of SmootherCoefficientLanes and SmootherStateLanes hold, in the
  // rows' order; and the rows into those fields, or those fields into the rows.
  using Smoothers = fast::SmootherState<V>;
  static constexpr std::array<V Smoothers::*, SmootherCoefficientLanes::kFields> kCoefficientFields{
      &Smoothers::b0, &Smoothers::b1, &Smoothers::b2, &Smoothers::a1, &Smoothers::a2};
  static constexpr std::array<V Smoothers::*, SmootherStateLanes::kFields> kStateFields{
      &Smoothers::offset, &Smoothers::x0, &Smoothers::x1, &Smoothers::x2,
      &Smoothers::y0,     &Smoothers::y1, &Smoothers::y2};
  template <std::size_t N>
  using Rows = std::array<std::array<double, 8>, N>;
  template <std::size_t N>
  [[gnu::always_inline]] static void setFields(Smoothers& v, const std::array<V Smoothers::*, N>& fields,
                                               const Rows<N>& rows) noexcept {
    for (std::size_t f = 0; f < N; ++f) std::memcpy(&(v.*fields[f]), rows[f].data(), sizeof(V));
  }
  template <std::size_t N>
  [[gnu::always_inline]] static void keepFields(const Smoothers& v, const std::array<V Smoothers::*, N>& fields,
                                                Rows<N>& rows) noexcept {
    for (std::size_t f = 0; f < N; ++f) std::memcpy(rows[f].data(), &(v.*fields[f]), sizeof(V));
  }
  static void storeLane(const fast::SmootherState<V>& v, BiquadSection& s, int j) noexcept {
    BiquadSection::Run run(s);
    run.offset = v.offset[j];
    run.x0 = v.x0[j], run.x1 = v.x1[j], run.x2 = v.x2[j];
    run.y0 = v.y0[j], run.y1 = v.y1[j], run.y2 = v.y2[j];
    run.storeInto(s);
  }
};

// The three band detectors of one set (low, mid, high) in the lanes of a Quad.
struct BandDetectors : SampleDetectors<Quad> {
  [[gnu::always_inline]] BandDetectors(const std::array<fast::DetectorState, kBandCount>& d, const BandLawLanes& laws,
                                       const RunSetup& run) noexcept
      : SampleDetectors<Quad>({&d[0], &d[1], &d[2], &d[0]}, laws, run) {}
};

inline bool smoothersFilter(const fast::DetectorState& d) noexcept {
  return d.fast->filters() && d.slow->filters();
}
inline bool smoothersFilter(const std::array<fast::DetectorState, kBandCount>& bands) noexcept {
  return smoothersFilter(bands[0]) && smoothersFilter(bands[1]) && smoothersFilter(bands[2]);
}

// The band laws and curves of the wiring in their lanes: worked out again only after the settings
// changed or another wiring ran, rather than gathered lane by lane in every run; bandsFilter() tells
// whether the smoothers of the wiring's band detectors filter.
template <typename BandsFilter>
inline const BandLawLanes& bandLaws(BandLawLanes& laws, Wiring wiring, const RunSetup& run,
                                    BandsFilter bandsFilter) noexcept {
  if (laws.wiring == static_cast<int>(wiring)) return laws;
  laws.bandsFilter = bandsFilter();
  laws.limitersFilter = -1;
  constexpr std::array<int, 8> kBandOfLane{0, 1, 2, 0, 1, 2, 0, 0};
  laws.extraScaled = false;
  for (int j = 0; j < 8; ++j) {
    const FollowLaw& law = run.bands[kBandOfLane[j]];
    const GainCurve& curve = run.bandCurves[kBandOfLane[j]];
    const std::array<double, BandLawLanes::kFields> values{law.rise, law.fall,    law.ratio,       law.slope,
                                                           law.base, law.scale,   law.extraScale,  curve.knee,
                                                           curve.u,  curve.sense, curve.saturation};
    for (int f = 0; f < BandLawLanes::kFields; ++f) laws.lanes[f][j] = values[f];
    laws.extraScaled = laws.extraScaled || law.extraScale != 1.0;
  }
  laws.wiring = static_cast<int>(wiring);
  return laws;
}

// Whether the smoothers of the wiring's limiters filter, found once after the laws were worked out.
template <typename... Limiters>
inline bool limitersFilter(BandLawLanes& laws, const Limiters&... limiters) noexcept {
  if (laws.limitersFilter < 0) laws.limitersFilter = (smoothersFilter(limiters) && ...) ? 1 : 0;
  return laws.limitersFilter != 0;
}

// The unlinked kernel's band detectors in the lanes of an Octet: the left bands, then the right ones,
// the left low band beyond.
inline SampleDetectors<Octet>::States octetLanes(const std::array<fast::DetectorState, kBandCount>& l,
                                                 const std::array<fast::DetectorState, kBandCount>& r) noexcept {
  return {&l[0], &l[1], &l[2], &r[0], &r[1], &r[2], &l[0], &l[0]};
}

// The unlinked kernel's band laws, with its band detectors' smoother coefficients worked out beside
// them (and so again whenever the laws are), in octetLanes' lanes.
inline const BandLawLanes& unlinkedBandLaws(KernelScratch& s, const RunSetup& run,
                                            const std::array<fast::DetectorState, kBandCount>& left,
                                            const std::array<fast::DetectorState, kBandCount>& right) noexcept {
  if (s.bandLaws.wiring == static_cast<int>(Wiring::Unlinked)) return s.bandLaws;
  const SampleDetectors<Octet>::States lanes = octetLanes(left, right);
  SmootherCoefficientLanes& c = s.unlinkedSmoothers;
  for (int j = 0; j < 8; ++j) {
    for (auto [section, rows] : {std::pair{lanes[j]->fast, &c.fast}, std::pair{lanes[j]->slow, &c.slow}}) {
      (*rows)[SmootherCoefficientLanes::kB0][j] = section->b0();
      (*rows)[SmootherCoefficientLanes::kB1][j] = section->b1();
      (*rows)[SmootherCoefficientLanes::kB2][j] = section->b2();
      (*rows)[SmootherCoefficientLanes::kA1][j] = section->a1();
      (*rows)[SmootherCoefficientLanes::kA2][j] = section->a2();
    }
  }
  return bandLaws(s.bandLaws, Wiring::Unlinked, run, [&] { return smoothersFilter(left) && smoothersFilter(right); });
}

// std::min(std::min(low, mid), high) of a Quad's band lanes.
inline double smallestBand(const Quad& g) noexcept {
  return smallest({g[0], g[1], g[2]});
}

// The six band detectors in the lanes the short runs give them (the left bands, then the right ones),
// built in registers and with the laws from the scratch: the pair form spreads them into its vector
// lane by lane through memory, which on a run of a few dozen samples costs as much as the run. Each
// lane takes the operations the pair lane of its detector takes, so the gains have the same bits.
// (The loop is a function of its own, inlined: a call from a function built for AVX-512 may not hand
// wide vectors to functions built without it.)
[[gnu::always_inline]] inline void octetBandGainsLoop(SampleDetectors<Octet>& detectors,
                                                      const std::array<PairRun, kBandCount>& p,
                                                      std::array<PairRun, kBandCount>& gains, int count) noexcept {
  for (int i = 0; i < count; ++i) {
    const Pair low = p[0][i];
    const Pair mid = p[1][i];
    const Pair high = p[2][i];
    detectors.track(Octet{low[0], mid[0], high[0], low[1], mid[1], high[1], low[0], low[0]});
    const Octet g = detectors.curveGains();
    for (int b = 0; b < kBandCount; ++b) gains[b][i] = Pair{g[b], g[kBandCount + b]};
  }
}

[[gnu::target("avx512f")]] void octetBandGainsOf(
    const std::array<std::array<fast::DetectorState, kBandCount>, 2>& bands, const BandLawLanes& laws,
    const SmootherCoefficientLanes& coefficients, SmootherStateLanes& kept, const RunSetup& run,
    const std::array<PairRun, kBandCount>& p, std::array<PairRun, kBandCount>& gains, int count) noexcept {
  const SampleDetectors<Octet>::States lanes = octetLanes(bands[0], bands[1]);
  SampleDetectors<Octet> detectors(lanes, laws, run, &coefficients, &kept);
  octetBandGainsLoop(detectors, p, gains, count);
  detectors.store(lanes, 2 * kBandCount, kept);
}

bool octetBandGains(const std::array<std::array<fast::DetectorState, kBandCount>, 2>& bands, const RunSetup& run,
                    KernelScratch& s, std::array<BiquadSection, 16>& sections, const std::array<PairRun, kBandCount>& p,
                    std::array<PairRun, kBandCount>& gains, int count) noexcept {
  SmootherStateLanes& kept = s.unlinkedSmootherState;
  if (s.vectorisation != fast::Vectorisation::kAvx512 || !unlinkedBandLaws(s, run, bands[0], bands[1]).bandsFilter) {
    if (kept.current) kept.handBack(sections);
    return false;
  }
  if (!kept.current) kept.takeOver(sections);
  octetBandGainsOf(bands, s.bandLaws, s.unlinkedSmoothers, kept, run, p, gains, count);
  return true;
}

// The peak of each band leaving the look-ahead window, with the floor and the offset, as
// steps::detectorGain adds them; m[b] enters band b's ring. The bands' rings share their positions, so
// their windows take the sample together.
[[gnu::always_inline]] inline BandValues bandPeaks(const std::array<fast::DetectorState, kBandCount>& bands,
                                                   const std::array<fast::PeakWindow*, kBandCount>& windows,
                                                   const BandValues& m, const Positions& at, double o) noexcept {
  const BandValues taken = fast::PeakWindow::takeOneEach<kBandCount>(
      windows, {bands[0].peaks, bands[1].peaks, bands[2].peaks}, m, at.write, at.read, at.peakMask);
  return {taken[0] + kPeakFloor + o, taken[1] + kPeakFloor + o, taken[2] + kPeakFloor + o};
}

// The same for both channels' bands (the unlinked kernel), whose rings share their positions too.
[[gnu::always_inline]] inline std::array<BandValues, 2> bandPeaks(
    const std::array<std::array<fast::DetectorState, kBandCount>, 2>& bands,
    const std::array<std::array<fast::PeakWindow*, kBandCount>, 2>& windows, const std::array<BandValues, 2>& m,
    const Positions& at, double o) noexcept {
  constexpr int kSix = 2 * kBandCount;
  const std::array<double, kSix> taken = fast::PeakWindow::takeOneEach<kSix>(
      {windows[0][0], windows[0][1], windows[0][2], windows[1][0], windows[1][1], windows[1][2]},
      {bands[0][0].peaks, bands[0][1].peaks, bands[0][2].peaks, bands[1][0].peaks, bands[1][1].peaks,
       bands[1][2].peaks},
      {m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2]}, at.write, at.read, at.peakMask);
  const auto peak = [&](int j) __attribute__((always_inline)) { return taken[j] + kPeakFloor + o; };
  return {BandValues{peak(0), peak(1), peak(2)}, BandValues{peak(3), peak(4), peak(5)}};
}

// One set of band peaks in the lanes of the band detectors.
[[gnu::always_inline]] inline Quad bandLanes(const BandValues& p) noexcept {
  return Quad{p[0], p[1], p[2], p[0]};
}
// The left bands' peaks in the first three lanes, the right ones' in the next three.
[[gnu::always_inline]] inline Octet bothBandLanes(const std::array<BandValues, 2>& p) noexcept {
  const BandValues& left = p[0];
  const BandValues& right = p[1];
  return Octet{left[0], left[1], left[2], right[0], right[1], right[2], left[0], left[0]};
}

inline std::array<fast::PeakWindow*, kBandCount> bandWindows(
    fast::PeakWindows& windows, const std::array<fast::DetectorState, kBandCount>& bands) noexcept {
  return {&windows.of(bands[0].peakRing), &windows.of(bands[1].peakRing), &windows.of(bands[2].peakRing)};
}

// What each pass of a short run leaves for the next, sample by sample. The passes stay short enough
// for the processor to overlap the samples of each; the work of one sample in a single loop is a chain
// too long for that.
struct ShortRun {
  static constexpr int kLength = Kernels::kLongestSampleRun;
  std::array<Pair, kLength> raw;                              // the input as it arrived (bounded)
  std::array<Pair, kLength> x;                                // with the offset
  std::array<Pair, kLength> dryOut;                           // the dry entry leaving the delay ring
  std::array<std::array<Pair, kBandCount>, kLength> leaving;  // the band signals leaving the look-ahead window
  std::array<std::array<BandValues, 2>, kLength> peaks;       // of the band detectors (the right ones second)
  std::array<Pair, kLength> q;                                // the limiters' peaks
  std::array<Pair, kLength> y;                                // the band sums leaving the hold window
  std::array<Pair, kLength> meterGain;                        // the smallest band gain
};

// The front of each sample and the peaks its band signals give (bandPeaks(in, positions, offset,
// peaks)). The dry entry leaving is read right after this sample's write, before the next sample
// overwrites it, as the plain sample reads it later.
template <typename BandPeaks>
[[gnu::always_inline]] inline void frontPass(fast::FilterLanes& f, const ShelfGains& shelves, const fast::LaneRings& r,
                                             Positions at, const fast::Offsets& o, ShortRun& run, int count,
                                             BandPeaks bandPeaks) noexcept {
  for (int i = 0; i < count; ++i) {
    const FrontSample in = frontSample(f, shelves, r, at, i, fast::both(o.at[i]), run.leaving[i]);
    run.raw[i] = in.raw;
    run.x[i] = in.x;
    run.dryOut[i] = fast::get(r.dry, at.dryRead());
    bandPeaks(in, at, o.at[i], run.peaks[i]);
    at.advance();
  }
}

// The band detectors the channels share (linked, mono), the band sums and the limiter's peaks:
// limiterInput(sum) enters the limiter's ring.
template <typename LimiterInput>
[[gnu::always_inline]] inline void sharedBandPass(BandDetectors& detectors, const fast::LaneRings& r, Positions at,
                                                  const fast::DetectorState& limiter, fast::PeakWindow& window,
                                                  ShortRun& passes, int count, LimiterInput limiterInput) noexcept {
  for (int i = 0; i < count; ++i) {
    detectors.track(bandLanes(passes.peaks[i][0]));
    const Quad g = detectors.curveGains();
    const Pair sum = passes.leaving[i][0] * fast::both(g[0]) + passes.leaving[i][1] * fast::both(g[1]) +
                     passes.leaving[i][2] * fast::both(g[2]);
    fast::put(r.signal, at.write, sum);
    passes.q[i] =
        fast::both(window.takeOneInline(limiter.peaks, limiterInput(sum), at.write, at.bandRead, at.peakMask));
    passes.y[i] = fast::get(r.signal, at.bandRead);
    passes.meterGain[i] = fast::both(smallestBand(g));
    at.advance();
  }
}

// The same for the unlinked kernel, whose channels each have band detectors and a limiter of their
// own: the left bands in the first three lanes, the right ones in the next three. A function of its own
// (inlined), as the short-run kernel that calls it is built for AVX-512 and a call from there may not
// hand wide vectors to functions built without it.
[[gnu::always_inline]] inline void ownBandPass(SampleDetectors<Octet>& detectors, const fast::LaneRings& r,
                                               Positions at, const std::array<fast::DetectorState, 2>& limiter,
                                               const std::array<fast::PeakWindow*, 2>& windows, ShortRun& passes,
                                               int count) noexcept {
  for (int i = 0; i < count; ++i) {
    detectors.track(bothBandLanes(passes.peaks[i]));
    const Octet g = detectors.curveGains();
    const Pair sum = passes.leaving[i][0] * Pair{g[0], g[3]} + passes.leaving[i][1] * Pair{g[1], g[4]} +
                     passes.leaving[i][2] * Pair{g[2], g[5]};
    fast::put(r.signal, at.write, sum);
    const Pair v = fast::absOf(sum * fast::both(kPeakMargin));
    // The limiters' rings share their positions, as the bands' do.
    const std::array<double, 2> q = fast::PeakWindow::takeOneEach<2>(windows, {limiter[0].peaks, limiter[1].peaks},
                                                                     {v[0], v[1]}, at.write, at.bandRead, at.peakMask);
    passes.q[i] = Pair{q[0], q[1]};
    passes.y[i] = fast::get(r.signal, at.bandRead);
    passes.meterGain[i] = Pair{smallest({g[0], g[1], g[2]}), smallest({g[3], g[4], g[5]})};
    at.advance();
  }
}

// The band sum of sample i leaving the hold window, through the limiter and the clip with Brickwall on;
// meterGain takes the limiter's gain. The limiters are the plain steps' own: the output waits for a
// limiter's envelope only when it is at or above 1.
template <typename Limiter, std::size_t N>
[[gnu::always_inline]] inline Pair limited(std::array<Limiter, N>& limiters, const RunSetup& run, ShortRun& passes,
                                           double o, int i) noexcept {
  if (!run.brickwall) return passes.y[i];
  const Pair q = passes.q[i];
  Pair gain;
  if constexpr (N == 1)
    gain = fast::both(limiterGain(limiters[0], q[0], run.limiter, o));
  else
    gain = Pair{limiterGain(limiters[0], q[0], run.limiter, o), limiterGain(limiters[1], q[1], run.limiter, o)};
  passes.meterGain[i] = passes.meterGain[i] * gain;
  return fast::clampOf(passes.y[i] * gain, fast::both(-1.0), fast::both(1.0));
}

// The limiter, mix, outputs and meters of the stereo kernels: the linked kernel's one limiter gives
// both lanes its gain.
template <typename Limiter, std::size_t N>
[[gnu::always_inline]] inline void limiterPass(std::array<Limiter, N>& limiters, const fast::LaneRings& r, Positions at,
                                               const fast::Offsets& o, const RunSetup& run, ShortRun& passes,
                                               MeterRun& meters, int count) noexcept {
  const fast::MixLanes mix(run.mix);
  for (int i = 0; i < count; ++i) {
    const Pair y = limited(limiters, run, passes, o.at[i], i);
    const Pair out = fast::delayAndMix(r, at.delayWrite, at.delayRead, passes.dryOut[i], y, mix);
    r.out[0][i] = out[0];
    r.out[1][i] = out[1];
    if (meters.active()) {
      const Pair gain = passes.meterGain[i];
      meters.sample({passes.raw[i][0], passes.x[i][0], gain[0], out[0]},
                    {passes.raw[i][1], passes.x[i][1], gain[1], out[1]}, o.at[i]);
    }
    at.advance();
  }
}

}  // namespace

// A run of one sample (a host's block of 1) is the short run met most. With its length known, the
// passes keep much of that sample in registers rather than staging it in memory, and the loops drop
// their set-up (the unlinked kernel's run costs about a tenth less so).
__attribute__((target("avx2"))) bool Kernels::linkedMultiBandSamples(int count) noexcept {
  return count == 1 ? linkedMultiBandSampleRun(1) : linkedMultiBandSampleRun(count);
}

inline bool Kernels::linkedMultiBandSampleRun(int count) noexcept {
  const std::array<fast::DetectorState, kBandCount> bands = states(kBands);
  const fast::DetectorState limiter = state(kWide);
  const RunSetup& run = setup(Wiring::Linked);
  const BandLawLanes& laws = bandLaws(s.bandLaws, Wiring::Linked, run, [&] { return smoothersFilter(bands); });
  if (!laws.bandsFilter || !limitersFilter(s.bandLaws, limiter)) return false;
  const Positions at = loadPositions();
  const fast::LaneRings& r = s.stereo;
  const fast::Offsets o(e.antiDenormal, count);
  ShortRun passes;

  fast::FilterLanes f = gatheredStereoFilters();
  const std::array<fast::PeakWindow*, kBandCount> peakWindows = bandWindows(windows, bands);
  // The channels share each band's detector: it sees the larger of the two band signals.
  frontPass(
      f, run.shelves, r, at, o, passes, count,
      [&](const FrontSample& in, const Positions& now, double oi, std::array<BandValues, 2>& p)
          __attribute__((always_inline)) {
            BandValues m;
            for (int b = 0; b < kBandCount; ++b) {
              const Pair v = fast::absOf(in.split[b]);
              m[b] = std::max(v[0], v[1]);
            }
            p[0] = bandPeaks(bands, peakWindows, m, now, oi);
          });
  store(f, 0, 1);

  BandDetectors detectors(bands, laws, run);
  sharedBandPass(detectors, r, at, limiter, windows.of(limiter.peakRing), passes, count, [](Pair sum) {
    const Pair v = fast::absOf(sum * fast::both(kPeakMargin));
    return std::max(v[0], v[1]);
  });
  detectors.store({&bands[0], &bands[1], &bands[2], &bands[0]}, kBandCount);

  // The limiter advances where the engine keeps it: a run this short costs less so than copying its
  // sections in and out.
  std::array<PeakDetector<PeakSource::Window>, 1> limiters{loadDetector<PeakSource::Window>(kWide)};
  MeterRun meters = meterRun();
  limiterPass(limiters, r, at, o, run, passes, meters, count);

  e.antiDenormal = o.last;
  store(fast::advanced(at, count));
  return true;
}

__attribute__((target("avx512f"))) bool Kernels::unlinkedMultiBandSamples(int count) noexcept {
  return count == 1 ? unlinkedMultiBandSampleRun(1) : unlinkedMultiBandSampleRun(count);
}

inline bool Kernels::unlinkedMultiBandSampleRun(int count) noexcept {
  const std::array<std::array<fast::DetectorState, kBandCount>, 2> bands{states(kBands), states(kRightBands)};
  const std::array<fast::DetectorState, 2> limiter{state(kWide), state(kRightLimiter)};
  const RunSetup& run = setup(Wiring::Unlinked);
  const BandLawLanes& laws = unlinkedBandLaws(s, run, bands[0], bands[1]);
  if (!laws.bandsFilter || !limitersFilter(s.bandLaws, limiter[0], limiter[1])) return false;
  const Positions at = loadPositions();
  const fast::LaneRings& r = s.stereo;
  const fast::Offsets o(e.antiDenormal, count);
  ShortRun passes;

  fast::FilterLanes f = gatheredStereoFilters();
  const std::array<std::array<fast::PeakWindow*, kBandCount>, 2> peakWindows{bandWindows(windows, bands[0]),
                                                                             bandWindows(windows, bands[1])};
  // Each channel's bands have detectors of their own: the left ones in the first three lanes, the right
  // ones in the next three.
  frontPass(
      f, run.shelves, r, at, o, passes, count,
      [&](const FrontSample& in, const Positions& now, double oi, std::array<BandValues, 2>& p)
          __attribute__((always_inline)) {
            std::array<BandValues, 2> m;
            for (int c = 0; c < 2; ++c)
              for (int b = 0; b < kBandCount; ++b) m[c][b] = std::abs(in.split[b][c]);
            p = bandPeaks(bands, peakWindows, m, now, oi);
          });
  store(f, 0, 1);

  // The band detectors' smoother state stays in its lanes from one such run to the next; the first run
  // after anything else handed it back to the sections takes it over again.
  SmootherStateLanes& kept = s.unlinkedSmootherState;
  if (!kept.current) kept.takeOver(e.sections);
  const SampleDetectors<Octet>::States lanes = octetLanes(bands[0], bands[1]);
  SampleDetectors<Octet> detectors(lanes, laws, run, &s.unlinkedSmoothers, &kept);
  const std::array<fast::PeakWindow*, 2> limiterWindows{&windows.of(limiter[0].peakRing),
                                                        &windows.of(limiter[1].peakRing)};
  ownBandPass(detectors, r, at, limiter, limiterWindows, passes, count);
  detectors.store(lanes, 2 * kBandCount, kept);

  // The limiters advance where the engine keeps them, as the linked kernel's does.
  std::array<PeakDetector<PeakSource::Window>, 2> limiters{loadDetector<PeakSource::Window>(kWide),
                                                           loadDetector<PeakSource::Window>(kRightLimiter)};
  MeterRun meters = meterRun();
  limiterPass(limiters, r, at, o, run, passes, meters, count);

  e.antiDenormal = o.last;
  store(fast::advanced(at, count));
  return true;
}

// The processed channel runs in both lanes, and keeps its raw input as the dry signal.
__attribute__((target("avx2"))) bool Kernels::monoMultiBandSamples(int count) noexcept {
  return count == 1 ? monoMultiBandSampleRun(1) : monoMultiBandSampleRun(count);
}

inline bool Kernels::monoMultiBandSampleRun(int count) noexcept {
  const std::array<fast::DetectorState, kBandCount> bands = states(kBands);
  const fast::DetectorState limiter = state(kWide);
  const RunSetup& run = setup(Wiring::Mono);
  const BandLawLanes& laws = bandLaws(s.bandLaws, Wiring::Mono, run, [&] { return smoothersFilter(bands); });
  if (!laws.bandsFilter || !limitersFilter(s.bandLaws, limiter)) return false;
  const MonoRouting route = monoRouting(e.w.lr);
  const Positions at = loadPositions();
  const fast::LaneRings& r = s.mono[route.processed];
  const fast::Offsets o(e.antiDenormal, count);
  ShortRun passes;

  fast::FilterLanes f = filterLanes(route.processed, route.processed);
  const std::array<fast::PeakWindow*, kBandCount> peakWindows = bandWindows(windows, bands);
  frontPass(
      f, run.shelves, r, at, o, passes, count,
      [&](const FrontSample& in, const Positions& now, double oi, std::array<BandValues, 2>& p)
          __attribute__((always_inline)) {
            BandValues m;
            for (int b = 0; b < kBandCount; ++b) m[b] = std::abs(in.split[b][0]);
            p[0] = bandPeaks(bands, peakWindows, m, now, oi);
          });
  store(f, route.processed, route.processed);

  BandDetectors detectors(bands, laws, run);
  sharedBandPass(detectors, r, at, limiter, windows.of(limiter.peakRing), passes, count,
                 [](Pair sum) { return std::abs(sum[0] * kPeakMargin); });
  detectors.store({&bands[0], &bands[1], &bands[2], &bands[0]}, kBandCount);

  // The limiter advances where the engine keeps it, as the linked kernel's does.
  std::array<PeakDetector<PeakSource::Window>, 1> limiters{loadDetector<PeakSource::Window>(kWide)};
  MeterRun meters = meterRun();
  const ChannelRings& main = s.channels[route.processed];
  const ChannelRings& other = s.channels[route.other];
  const double passedGain = e.w.makeupGain;  // the meters read it as "no reduction"
  const double passThroughGain = e.w.monoPassThroughGain;
  const fast::MixLanes mix(run.mix);
  Positions now = at;
  for (int i = 0; i < count; ++i) {
    const Pair y = limited(limiters, run, passes, o.at[i], i);
    const double out = fast::delayAndMix(r, now.delayWrite, now.delayRead, passes.dryOut[i], y, mix)[0];
    main.out[i] = out;
    const Input passed = takeInput(other.in, i, o.at[i]);
    const double otherOut = route.both ? out : passThrough(other.dry, now, passed.x, passThroughGain);
    other.out[i] = otherOut;
    if (meters.active()) {
      const double meterGain = passes.meterGain[i][0];
      const MeterTap mainTap{passes.raw[i][0], passes.x[i][0], meterGain, out};
      const MeterTap otherTap{passed.raw, passed.x, route.both ? meterGain : passedGain, otherOut};
      if (route.processed == 0)
        meters.sample(mainTap, otherTap, o.at[i]);
      else
        meters.sample(otherTap, mainTap, o.at[i]);
    }
    now.advance();
  }

  e.antiDenormal = o.last;
  store(fast::advanced(at, count));
  return true;
}

void Kernels::linkedMultiBand(int from, int count) noexcept {
  const RunSetup& run = setup(Wiring::Linked);
  const Positions at = loadPositions();
  const std::array<fast::DetectorState, kBandCount> bands = states(kBands);
  const fast::DetectorState limiter = state(kWide);
  const fast::LaneRings& r = s.stereo;
  MeterRun meters = meterRun();
  const fast::Offsets o(e.antiDenormal, count);

  fast::Front& front = s.front;
  fast::FilterLanes f = gatheredStereoFilters();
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
  fast::FilterLanes f = gatheredStereoFilters();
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
  channelBandGains(bands, m, at, o, run, s, windows, e.sections, gains, count);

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
  monoOutputs(main, other, at, o, route.both, out.data(), from, count);

  if (meters.active()) {
    for (int i = 0; i < count; ++i) {
      const MeterTap mainTap{front.raw[i][0], front.x[i][0], chain.meterGain[i][0], out[i][0]};
      const MeterTap otherTap = monoOtherTap(other, o, route.both ? chain.meterGain[i][0] : passedGain, from, i);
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
