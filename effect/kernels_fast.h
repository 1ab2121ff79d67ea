// Building blocks of the kernels the effect runs. They do what the steps of kernels_steps.h do, with
// the same operations in the same order for every sample, but a run at a time rather than a sample at
// a time: the channel filters and the output mix of both channels share two-lane vectors, detectors
// that do not feed each other run side by side, and branches that only depend on the settings are
// taken once per run. Each ring keeps its own order of reads and writes, so staging the work changes
// no result.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "effect/biquad_section.h"
#include "effect/dsp_engine.h"
#include "effect/kernels_steps.h"
#include "effect/peak_window.h"

namespace effect::fast {

// Samples one stage handles at once; longer kernel runs are cut into runs of this length.
inline constexpr int kRunLength = 2 * kMaxPiece;

// The vector units a kernel may use, chosen at run time: the widest this CPU offers unless a test picks one.
using Vectorisation = Oversampler::Vectorisation;
inline Vectorisation widestVectorisation() noexcept {
  for (const Vectorisation v : {Vectorisation::kAvx512, Vectorisation::kAvx2})
    if (Oversampler::supports(v)) return v;
  return Vectorisation::kSse2;
}

// Two doubles that take the same operations: left and right, or two detectors.
typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
typedef std::int64_t PairBits __attribute__((vector_size(2 * sizeof(double))));

inline Pair both(double x) noexcept {
  return Pair{x, x};
}
// std::max, std::min and std::clamp lane by lane, with their choice when the two are equal (and when
// one is not a number): maxpd and minpd answer their first operand only when it compares larger
// (smaller), else the second.
inline Pair maxOf(Pair a, Pair b) noexcept {
  return _mm_max_pd(b, a);
}
inline Pair minOf(Pair a, Pair b) noexcept {
  return _mm_min_pd(b, a);
}
// x below lo is never above hi, so taking hi first changes nothing.
inline Pair clampOf(Pair x, Pair lo, Pair hi) noexcept {
  return _mm_max_pd(lo, _mm_min_pd(hi, x));
}
inline Pair absOf(Pair x) noexcept {
  PairBits bits;
  std::memcpy(&bits, &x, sizeof x);
  bits &= PairBits{INT64_MAX, INT64_MAX};
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// The alternating offset of each sample of a run: o[i] is what the plain kernels hold after flipping
// it for sample i.
struct Offsets {
  Offsets(double before, int count) noexcept {
    double o = before;
    for (int i = 0; i < count; ++i) {
      o = -o;
      at[i] = o;
    }
    last = count > 0 ? at[count - 1] : before;
  }
  std::array<double, kRunLength> at;
  double last;
};

// Where the rings of a run start; sample i uses each position plus i.
inline steps::Positions advanced(steps::Positions at, int count) noexcept {
  at.delayWrite = (at.delayWrite + count) & at.delayMask;
  at.delayRead = (at.delayRead + count) & at.delayMask;
  at.write = (at.write + count) & at.peakMask;
  at.read = (at.read + count) & at.peakMask;
  at.bandRead = (at.bandRead + count) & at.peakMask;
  return at;
}

// The coefficients of two second-order sections in the lanes of pairs, worked out ahead by a kernel
// that runs them a sample at a time: then a sample loads only their state.
struct SectionPairs {
  Pair b0, b1, b2, a1, a2;

  template <class Section>
  static SectionPairs of(const Section& l, const Section& r) noexcept {
    return {Pair{l.b0, r.b0}, Pair{l.b1, r.b1}, Pair{l.b2, r.b2}, Pair{l.a1, r.a1}, Pair{l.a2, r.a2}};
  }
  static SectionPairs of(const BiquadSection& l, const BiquadSection& r) noexcept {
    return {Pair{l.b0(), r.b0()}, Pair{l.b1(), r.b1()}, Pair{l.b2(), r.b2()}, Pair{l.a1(), r.a1()},
            Pair{l.a2(), r.a2()}};
  }
};

struct HighPassLanes {
  Pair b0, b1, b2, a1, a2, x1, x2, y1, y2;

  // The state alone, as a one-sample form keeps it between samples.
  struct State {
    Pair x1, x2, y1, y2;
  };

  static HighPassLanes load(const DirectFormOne& l, const DirectFormOne& r) noexcept {
    return {Pair{l.b0, r.b0}, Pair{l.b1, r.b1}, Pair{l.b2, r.b2}, Pair{l.a1, r.a1}, Pair{l.a2, r.a2},
            Pair{l.x1, r.x1}, Pair{l.x2, r.x2}, Pair{l.y1, r.y1}, Pair{l.y2, r.y2}};
  }
  // The state of l and r with coefficients kept in lanes.
  static HighPassLanes load(const SectionPairs& c, const DirectFormOne& l, const DirectFormOne& r) noexcept {
    return {c.b0, c.b1, c.b2, c.a1, c.a2, Pair{l.x1, r.x1}, Pair{l.x2, r.x2}, Pair{l.y1, r.y1}, Pair{l.y2, r.y2}};
  }
  static HighPassLanes load(const SectionPairs& c, const State& s) noexcept {
    return {c.b0, c.b1, c.b2, c.a1, c.a2, s.x1, s.x2, s.y1, s.y2};
  }
  State state() const noexcept { return {x1, x2, y1, y2}; }
  void store(DirectFormOne& l, DirectFormOne& r) const noexcept {
    l.x1 = x1[0], l.x2 = x2[0], l.y1 = y1[0], l.y2 = y2[0];
    r.x1 = x1[1], r.x2 = x2[1], r.y1 = y1[1], r.y2 = y2[1];
  }
  // steps::highPass15
  Pair step(Pair x, Pair o) noexcept {
    const Pair y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2 + o;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

struct ShelfLanes {
  Pair b0, b1, b2, a1, a2, w1, w2;

  struct State {
    Pair w1, w2;
  };

  static ShelfLanes load(const DirectFormTwo& l, const DirectFormTwo& r) noexcept {
    return {Pair{l.b0, r.b0}, Pair{l.b1, r.b1}, Pair{l.b2, r.b2}, Pair{l.a1, r.a1},
            Pair{l.a2, r.a2}, Pair{l.w1, r.w1}, Pair{l.w2, r.w2}};
  }
  static ShelfLanes load(const SectionPairs& c, const DirectFormTwo& l, const DirectFormTwo& r) noexcept {
    return {c.b0, c.b1, c.b2, c.a1, c.a2, Pair{l.w1, r.w1}, Pair{l.w2, r.w2}};
  }
  static ShelfLanes load(const SectionPairs& c, const State& s) noexcept {
    return {c.b0, c.b1, c.b2, c.a1, c.a2, s.w1, s.w2};
  }
  State state() const noexcept { return {w1, w2}; }
  void store(DirectFormTwo& l, DirectFormTwo& r) const noexcept {
    l.w1 = w1[0], l.w2 = w2[0];
    r.w1 = w1[1], r.w2 = w2[1];
  }
  // steps::shelfFilter
  Pair step(Pair x, Pair o) noexcept {
    const Pair v = x - a1 * w1 - a2 * w2;
    const Pair y = b0 * v + b1 * w1 + b2 * w2;
    w2 = w1;
    w1 = v + o;
    return y;
  }
};

// The filters of two channels, or of one channel in both lanes.
struct FilterLanes {
  HighPassLanes highPass;
  ShelfLanes lowShelfHighPass;
  ShelfLanes highShelfLowPass;

  static FilterLanes load(const steps::ChannelFilters& l, const steps::ChannelFilters& r) noexcept {
    return {HighPassLanes::load(l.highPass, r.highPass), ShelfLanes::load(l.lowShelfHighPass, r.lowShelfHighPass),
            ShelfLanes::load(l.highShelfLowPass, r.highShelfLowPass)};
  }
  void store(steps::ChannelFilters& l, steps::ChannelFilters& r) const noexcept {
    highPass.store(l.highPass, r.highPass);
    lowShelfHighPass.store(l.lowShelfHighPass, r.lowShelfHighPass);
    highShelfLowPass.store(l.highShelfLowPass, r.highShelfLowPass);
  }
};

// Ring pointers of the two lanes.
struct LaneRings {
  std::array<const double*, 2> in;
  std::array<double*, 2> out;
  std::array<double*, 2> dry;
  std::array<double*, 2> wet;
  std::array<double*, 2> signal;
  std::array<std::array<double*, steps::kBandCount>, 2> bands;
};

inline void put(const std::array<double*, 2>& rings, int index, Pair v) noexcept {
  rings[0][index] = v[0];
  rings[1][index] = v[1];
}
inline Pair get(const std::array<double*, 2>& rings, int index) noexcept {
  return Pair{rings[0][index], rings[1][index]};
}

// What the front of a run leaves for the detectors and the mix, sample by sample.
struct Front {
  std::array<Pair, kRunLength> raw;      // the input as it arrived (bounded)
  std::array<Pair, kRunLength> x;        // with the offset
  std::array<Pair, kRunLength> dryOut;   // the dry entry leaving the delay ring at this sample
  std::array<Pair, kRunLength> shaped;   // shelved signal (single band)
  std::array<Pair, kRunLength> leaving;  // the shelved signal leaving the look-ahead window
  std::array<std::array<Pair, kRunLength>, steps::kBandCount> split;    // band signals (multi-band)
  std::array<std::array<Pair, kRunLength>, steps::kBandCount> bandOut;  // band signals leaving the window
};

enum class DrySource { Input, HighPassed };
enum class Shaping { Shelve, Split };

// Input bounds, delay rings, the 15 Hz high-pass and the shelves (or the band split) of a run. Each
// ring's entry leaving the window is read right after this sample's write, as the plain kernels read
// it later in the same sample.
template <Shaping shaping, DrySource drySource>
inline void front(FilterLanes& f, const steps::ShelfGains& gains, const LaneRings& r, const steps::Positions& at,
                  const Offsets& o, Front& out, int from, int count) noexcept {
  const Pair lo = both(-steps::kInputLimit);
  const Pair hi = both(steps::kInputLimit);
  const Pair lowGain = both(gains.low);
  const Pair highGain = both(gains.high);
  const Pair lowExtra = both(gains.low - 1.0);
  const Pair highExtra = both(gains.high - 1.0);
  for (int i = 0; i < count; ++i) {
    const Pair oi = both(o.at[i]);
    const Pair raw = clampOf(Pair{r.in[0][from + i], r.in[1][from + i]}, lo, hi);
    const Pair x = raw + oi;
    out.raw[i] = raw;
    out.x[i] = x;
    const int dryWrite = (at.delayWrite + i) & at.delayMask;
    // The entry the next sample overwrites: written L - 1 samples ago.
    out.dryOut[i] = get(r.dry, (dryWrite + 1) & at.delayMask);
    const Pair h = f.highPass.step(x, oi);
    put(r.dry, dryWrite, drySource == DrySource::Input ? x : h);
    const int write = (at.write + i) & at.peakMask;
    const int read = (at.read + i) & at.peakMask;
    if constexpr (shaping == Shaping::Shelve) {
      const Pair below = h - f.lowShelfHighPass.step(h, oi);
      const Pair above = h - f.highShelfLowPass.step(h, oi);
      const Pair shelved = h + below * lowExtra + above * highExtra;
      out.shaped[i] = shelved;
      put(r.signal, write, shelved);
      out.leaving[i] = get(r.signal, read);
    } else {
      const Pair aboveLow = f.lowShelfHighPass.step(h, oi);
      const Pair above = h - f.highShelfLowPass.step(h, oi);
      const std::array<Pair, steps::kBandCount> bands{(h - aboveLow) * lowGain, aboveLow - above, above * highGain};
      for (int b = 0; b < steps::kBandCount; ++b) {
        out.split[b][i] = bands[b];
        r.bands[0][b][write] = bands[b][0];
        r.bands[1][b][write] = bands[b][1];
        out.bandOut[b][i] = Pair{r.bands[0][b][read], r.bands[1][b][read]};
      }
    }
  }
}

namespace detail {

// One ring's values, or two rings' side by side.
template <int K>
using PeakLanes = std::conditional_t<K == 1, double, Pair>;

inline double larger(double a, double b) noexcept {
  return a < b ? b : a;
}
inline Pair larger(Pair a, Pair b) noexcept {
  return maxOf(a, b);
}
inline bool rises(double older, double newer) noexcept {
  return newer > older;
}
inline bool rises(Pair older, Pair newer) noexcept {
  const PairBits up = newer > older;
  return (up[0] | up[1]) != 0;
}
template <int K>
inline PeakLanes<K> gather(const std::array<const double*, K>& from, int i) noexcept {
  if constexpr (K == 1)
    return from[0][i];
  else
    return Pair{from[0][i], from[1][i]};
}
inline double lane(double v, int) noexcept {
  return v;
}
inline double lane(Pair v, int k) noexcept {
  return v[k];
}

}  // namespace detail

// Plain values have no NaN, no negative number and no negative zero: for them the comparisons of the
// walk and maxima agree bit for bit. Collects what would make a value not plain.
struct PlainCheck {
  std::uint64_t signs = 0;
  std::uint64_t nans = 0;
  PairBits pairSigns{};
  PairBits pairNans{};
  void add(double v) noexcept {
    signs |= std::bit_cast<std::uint64_t>(v);
    nans |= static_cast<std::uint64_t>(v != v);
  }
  void add(Pair v) noexcept {
    PairBits bits;
    std::memcpy(&bits, &v, sizeof bits);
    pairSigns |= bits;
    pairNans |= v != v;
  }
  bool plain() const noexcept {
    const PairBits pairBad = pairSigns | pairNans;  // a NaN compares as all ones, sign bit included
    return (signs >> 63) == 0 && nans == 0 && ((pairBad[0] | pairBad[1]) >> 63) == 0;
  }
};

// Work space of slidingPeaks: the run and its running maxima.
template <int K>
struct SlidingScratch {
  using T = detail::PeakLanes<K>;
  std::array<T, kRunLength> in;
  std::array<T, kRunLength> prefix;
  std::array<T, kRunLength> suffix;
  std::array<T, kRunLength> up;
  std::array<T, kRunLength> down;
};

// How the plain walk behaves on a window that, from the oldest entry after the read position to the
// newest, never rises: every entry it passes below v becomes v, and the walk stops where the rest
// are at least v. So while it stays that way (and it does, once a window has filled), each entry ends
// as the largest value that entered while it was inside, and a run becomes running maxima.
//
// The window values S: S[t] the entry at read + t before the run, t < gap, then S[gap + j] = m[j].
// The peak taken at sample i is the largest of S[i..i + gap]. Only for values whose comparisons and
// maxima agree bit for bit (no NaN, no negative zero, no negatives at all) and a run that does not wrap
// onto its own start; anything else takes the general walk.
template <int K>
inline bool slidingPeaks(const std::array<double*, K>& rings, const std::array<const double*, K>& m, int write,
                         int read, int mask, const std::array<double*, K>& taken, int count,
                         SlidingScratch<K>& scratch) noexcept {
  using T = detail::PeakLanes<K>;
  using detail::larger;
  constexpr int kLongestWindow = 1024;
  const int gap = (write - read) & mask;
  if (count < 1 || gap < 2 || gap + count > mask + 1 || gap > kLongestWindow) return false;
  std::array<const double*, K> ringStart;
  for (int k = 0; k < K; ++k) ringStart[k] = rings[k];

  // The window as the run finds it: held(t) is the entry at read + t. Each is read before the run
  // writes its position.
  const auto held = [&](int t) { return detail::gather<K>(ringStart, (read + t) & mask); };
  PlainCheck check;
  bool rising = false;
  T newer = held(gap - 1);
  check.add(newer);
  for (int t = gap - 2; t >= 0; --t) {
    const T older = held(t);
    check.add(older);
    // The entry at read itself may hold anything; the walk never passes it.
    if (t >= 1) rising = rising || detail::rises(older, newer);
    newer = older;
  }
  std::array<T, kRunLength>& in = scratch.in;
  for (int i = 0; i < count; ++i) {
    in[i] = detail::gather<K>(m, i);
    check.add(in[i]);
  }
  if (rising || !check.plain()) return false;

  // With only plain values, equal ones have equal bits: any way of taking maxima gives the same bits.
  // Running maxima from the front and from the back, side by side so their chains overlap.
  std::array<T, kRunLength>& prefix = scratch.prefix;  // largest of in[0..i]
  std::array<T, kRunLength>& suffix = scratch.suffix;  // largest of in[i..count - 1]
  // The chains stay in registers: the work space lives beside the rings, which the compiler cannot
  // tell apart from it.
  T front = in[0];
  T back = in[count - 1];
  prefix[0] = front;
  suffix[count - 1] = back;
  for (int i = 1, j = count - 2; i < count; ++i, --j) {
    front = larger(front, in[i]);
    back = larger(back, in[j]);
    prefix[i] = front;
    suffix[j] = back;
  }
  const auto give = [&](int i, T v) {
    for (int k = 0; k < K; ++k) taken[k][i] = detail::lane(v, k);
  };
  const int early = std::min(gap, count);
  for (int i = 0; i < early; ++i) give(i, larger(held(i), prefix[i]));
  if (count > gap) {
    // Maxima of in over gap + 1 samples, from block-wise running maxima in both directions.
    const int width = gap + 1;
    std::array<T, kRunLength>& up = scratch.up;
    std::array<T, kRunLength>& down = scratch.down;
    for (int start = 0; start < count; start += width) {
      const int end = std::min(start + width, count);
      T rising = in[start];
      T falling = in[end - 1];
      up[start] = rising;
      down[end - 1] = falling;
      for (int i = start + 1, j = end - 2; i < end; ++i, --j) {
        rising = larger(rising, in[i]);
        falling = larger(falling, in[j]);
        up[i] = rising;
        down[j] = falling;
      }
    }
    for (int i = gap; i < count; ++i) give(i, larger(down[i - gap], up[i]));
  }

  const auto put = [&](int t, T v) {
    const int at = (read + t) & mask;
    for (int k = 0; k < K; ++k) rings[k][at] = detail::lane(v, k);
  };
  for (int i = 0; i < count; ++i) put(i, T{});
  // The entries now between the read and the write position: older ones that stayed inside the
  // whole run, then those that entered during it.
  const T largest = suffix[0];
  for (int t = count; t < gap; ++t) put(t, larger(held(t), largest));
  for (int t = std::max(count, gap); t < count + gap; ++t) put(t, suffix[t - gap]);
  return true;
}

// The same with its work space on the stack, for callers off the audio thread.
template <int K>
inline bool slidingPeaks(const std::array<double*, K>& rings, const std::array<const double*, K>& m, int write,
                         int read, int mask, const std::array<double*, K>& taken, int count) noexcept {
  SlidingScratch<K> scratch;
  return slidingPeaks<K>(rings, m, write, read, mask, taken, count, scratch);
}

// slidingPeaks on a run cut into pieces short enough not to wrap onto their own start, one after the
// other. Answers how many samples from the front it took; the rest is left for the general walk.
template <int K>
inline int slidingPieces(const std::array<double*, K>& rings, const std::array<const double*, K>& m, int write,
                         int read, int mask, const std::array<double*, K>& taken, int count,
                         SlidingScratch<K>& scratch) noexcept {
  const int longest = mask + 1 - ((write - read) & mask);
  int done = 0;
  while (done < count) {
    const int n = std::min(longest, count - done);
    std::array<const double*, K> from;
    std::array<double*, K> to;
    for (int k = 0; k < K; ++k) {
      from[k] = m[k] + done;
      to[k] = taken[k] + done;
    }
    if (!slidingPeaks<K>(rings, from, (write + done) & mask, (read + done) & mask, mask, to, n, scratch)) break;
    done += n;
  }
  return done;
}

struct PeakScratch {
  SlidingScratch<1> sliding;
  PeakWindow window;
};

// steps::fillPeaks followed by taking the peak at read, for a run: m[i] enters at write + i and the
// peak leaving at read + i comes out, and the ring ends as the plain steps leave it. What the sliding
// maxima cannot take goes through a window that follows the ring for this run alone.
inline void takePeaks(double* ring, const double* m, int write, int read, int mask, double* taken, int count,
                      PeakScratch& scratch) noexcept {
  const int slid = slidingPieces<1>({ring}, {m}, write, read, mask, {taken}, count, scratch.sliding);
  if (slid == count) return;
  scratch.window.forget();
  scratch.window.take(ring, m + slid, (write + slid) & mask, (read + slid) & mask, mask, taken + slid, count - slid);
  scratch.window.settle(ring);
}

inline void takePeaks(double* ring, const double* m, int write, int read, int mask, double* taken, int count) noexcept {
  PeakScratch scratch;
  takePeaks(ring, m, write, read, mask, taken, count, scratch);
}

// What a detector pair's peaks need besides the rings.
struct LaneScratch {
  std::array<std::array<double, kRunLength>, 2> taken;
  SlidingScratch<2> sliding;
  PeakScratch peaks;
};

// steps::fillPeaks and the take for a run on one ring, or on two that share their positions (lanes 2),
// through the windows that follow the rings from run to run.
inline void windowPeaks(PeakWindows& windows, const std::array<int, 2>& ringIds, const std::array<double*, 2>& rings,
                        int lanes, const std::array<const double*, 2>& m, int write, int read, int mask,
                        const std::array<double*, 2>& taken, int count) noexcept {
  if (lanes == 2)
    return PeakWindow::takeTwo(windows.of(ringIds[0]), windows.of(ringIds[1]), rings, m, write, read, mask, taken,
                               count);
  windows.of(ringIds[0]).take(rings[0], m[0], write, read, mask, taken[0], count);
}

// Smoother outputs of N detector pairs, for sections that pass their input through.
template <int N>
struct SmoothedRuns {
  std::array<std::array<Pair, kRunLength>, N> fast;
  std::array<std::array<Pair, kRunLength>, N> slow;
  std::array<double, kRunLength> in;
  std::array<double, kRunLength> out;
};

// steps::FollowLaw and steps::GainCurve for two lanes.
struct FollowLanes {
  Pair rise, fall, ratio, slope, base, scale, extraScale;
  bool autoOn;

  static FollowLanes load(const steps::FollowLaw& a, const steps::FollowLaw& b) noexcept {
    return {Pair{a.rise, b.rise}, Pair{a.fall, b.fall},   Pair{a.ratio, b.ratio},           Pair{a.slope, b.slope},
            Pair{a.base, b.base}, Pair{a.scale, b.scale}, Pair{a.extraScale, b.extraScale}, a.autoOn};
  }
};

struct CurveLanes {
  int kneeMode;
  Pair knee, u, sense, saturation;

  static CurveLanes load(const steps::GainCurve& a, const steps::GainCurve& b) noexcept {
    return {a.kneeMode, Pair{a.knee, b.knee}, Pair{a.u, b.u}, Pair{a.sense, b.sense}, Pair{a.saturation, b.saturation}};
  }
};

// BiquadSection::process, one section in each lane of V.
template <typename V>
struct SmootherState {
  V b0, b1, b2, a1, a2, offset, x0, x1, x2, y0, y1, y2;

  [[gnu::always_inline]] void advance(const V& x) noexcept {
    offset = -offset;
    x0 = x + offset;
    y0 = b0 * x0 + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x0;
    y2 = y1;
    y1 = y0 + offset;
  }
};

// steps::Detector's smoothers for two lanes.
struct SmootherLanes : SmootherState<Pair> {
  struct State {
    Pair offset, x0, x1, x2, y0, y1, y2;
  };

  static SmootherLanes load(const BiquadSection& a, const BiquadSection& b) noexcept {
    const BiquadSection::Run l(a);
    const BiquadSection::Run r(b);
    return {{Pair{l.b0, r.b0}, Pair{l.b1, r.b1}, Pair{l.b2, r.b2}, Pair{l.a1, r.a1}, Pair{l.a2, r.a2},
             Pair{l.offset, r.offset}, Pair{l.x0, r.x0}, Pair{l.x1, r.x1}, Pair{l.x2, r.x2}, Pair{l.y0, r.y0},
             Pair{l.y1, r.y1}, Pair{l.y2, r.y2}}};
  }
  // The state of a and b with coefficients kept in lanes; both must filter.
  static SmootherLanes load(const SectionPairs& c, const BiquadSection& a, const BiquadSection& b) noexcept {
    const BiquadSection::Run l(a);
    const BiquadSection::Run r(b);
    return {{c.b0, c.b1, c.b2, c.a1, c.a2, Pair{l.offset, r.offset}, Pair{l.x0, r.x0}, Pair{l.x1, r.x1},
             Pair{l.x2, r.x2}, Pair{l.y0, r.y0}, Pair{l.y1, r.y1}, Pair{l.y2, r.y2}}};
  }
  static SmootherLanes load(const SectionPairs& c, const State& s) noexcept {
    return {{c.b0, c.b1, c.b2, c.a1, c.a2, s.offset, s.x0, s.x1, s.x2, s.y0, s.y1, s.y2}};
  }
  State state() const noexcept { return {offset, x0, x1, x2, y0, y1, y2}; }
  void store(BiquadSection& s, int lane) const noexcept {
    BiquadSection::Run run(s);
    run.offset = offset[lane];
    run.x0 = x0[lane], run.x1 = x1[lane], run.x2 = x2[lane];
    run.y0 = y0[lane], run.y1 = y1[lane], run.y2 = y2[lane];
    run.storeInto(s);
  }
  Pair step(Pair x) noexcept {
    advance(x);
    return y0;
  }
};

// Where the state of one detector lives while a run advances it: in a steps::Detector, or in the
// engine's own places, which spares a short run copying the smoothers in and out.
struct DetectorState {
  int peakRing;
  double* peaks;
  BiquadSection* fast;
  BiquadSection* slow;
  double* env;

  static DetectorState of(steps::Detector& d) noexcept { return {d.slots.peakRing, d.peaks, &d.fast, &d.slow, &d.env}; }
};

// Two detectors in the lanes (or one in both, when nothing else shares the pair).
struct DetectorLanes {
  std::array<DetectorState, 2> detector;
  FollowLanes law;
  CurveLanes curve;

  int lanes() const noexcept { return detector[0].env == detector[1].env ? 1 : 2; }

  // Peaks of a run with the floor and the offset added, as steps::detectorGain adds them: m[lane]
  // enters the lane's peak ring at write, the peak leaving at read comes out.
  void peaks(const std::array<const double*, 2>& m, const steps::Positions& at, int read, const Offsets& o,
             std::array<Pair, kRunLength>& p, int count, LaneScratch& scratch) const noexcept {
    std::array<std::array<double, kRunLength>, 2>& taken = scratch.taken;
    const int slid = lanes() == 1
                         ? 0
                         : slidingPieces<2>({detector[0].peaks, detector[1].peaks}, m, at.write, read, at.peakMask,
                                            {taken[0].data(), taken[1].data()}, count, scratch.sliding);
    if (slid < count)
      for (int lane = 0; lane < lanes(); ++lane)
        takePeaks(detector[lane].peaks, m[lane] + slid, (at.write + slid) & at.peakMask, (read + slid) & at.peakMask,
                  at.peakMask, taken[lane].data() + slid, count - slid, scratch.peaks);
    withFloor(taken, o, p, count);
  }
  // The same through windows that follow the peak rings from run to run, for detectors whose rings
  // nothing else reads unsettled.
  void peaks(const std::array<const double*, 2>& m, const steps::Positions& at, int read, const Offsets& o,
             std::array<Pair, kRunLength>& p, int count, LaneScratch& scratch, PeakWindows& windows) const noexcept {
    std::array<std::array<double, kRunLength>, 2>& taken = scratch.taken;
    windowPeaks(windows, {detector[0].peakRing, detector[1].peakRing}, {detector[0].peaks, detector[1].peaks}, lanes(),
                m, at.write, read, at.peakMask, {taken[0].data(), taken[1].data()}, count);
    withFloor(taken, o, p, count);
  }

 private:
  void withFloor(const std::array<std::array<double, kRunLength>, 2>& taken, const Offsets& o,
                 std::array<Pair, kRunLength>& p, int count) const noexcept {
    const int other = lanes() - 1;
    for (int i = 0; i < count; ++i) p[i] = Pair{taken[0][i], taken[other][i]} + both(steps::kPeakFloor) + both(o.at[i]);
  }
};

// The same detector in both lanes must come with the same law and curve in both.
inline DetectorLanes lanesOf(const DetectorState& a, const DetectorState& b, const steps::FollowLaw& lawA,
                             const steps::FollowLaw& lawB, const steps::GainCurve& curveA,
                             const steps::GainCurve& curveB) noexcept {
  return {{a, b}, FollowLanes::load(lawA, lawB), CurveLanes::load(curveA, curveB)};
}
inline DetectorLanes lanesOf(steps::Detector& a, steps::Detector& b, const steps::FollowLaw& lawA,
                             const steps::FollowLaw& lawB, const steps::GainCurve& curveA,
                             const steps::GainCurve& curveB) noexcept {
  return lanesOf(DetectorState::of(a), DetectorState::of(b), lawA, lawB, curveA, curveB);
}

// What a detector's envelope becomes: steps::curveGain, or steps::limiterGain's gain.
enum class GainShape { Curve, Limiter };

namespace detail {

// steps::limiterGain's gain of a pair of envelopes.
inline Pair limiterGainOf(Pair next) noexcept {
  const Pair one = both(1.0);
  return next < one ? one : one / next;
}

// steps::curveGain of a pair of envelopes.
inline Pair curveGainOf(Pair next, const CurveLanes& c) noexcept {
  const Pair one = both(1.0);
  const Pair two = both(2.0);
  const Pair sensed = next * c.sense;
  Pair level;
  if (c.kneeMode == 0) {
    level = (one - c.knee) * minOf(sensed, one) + c.knee * (sensed < one ? two * sensed - sensed * sensed : one);
  } else {
    const Pair bent = sensed * c.u / (sensed + c.u - one);
    level = bent < one ? two * bent - bent * bent : one;
  }
  return c.saturation * level / next;
}

#pragma GCC diagnostic push
// The wide helpers are always inlined into functions built for the unit that holds them, so no call
// passes a wide vector in a way the ABI changes.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));
typedef double Octet __attribute__((vector_size(8 * sizeof(double))));

template <typename V>
inline constexpr int kWidth = sizeof(V) / sizeof(double);

// steps::curveGain (kneeMode 0 or 1) or steps::limiterGain's gain, in each lane of V.
template <typename V, GainShape shape, int kneeMode>
[[gnu::always_inline]] inline void gainOf(const V& next, const V& knee, const V& u, const V& sense, const V& saturation,
                                          V& gain) noexcept {
  const V one = V{} * 0.0 + 1.0;
  if constexpr (shape == GainShape::Limiter) {
    gain = next < one ? one : one / next;
  } else {
    const V sensed = next * sense;
    V level;
    if constexpr (kneeMode == 0) {
      // minOf's choice, written out: minpd answers its first operand only when it compares smaller.
      level =
          (one - knee) * (one < sensed ? one : sensed) + knee * (sensed < one ? 2.0 * sensed - sensed * sensed : one);
    } else {
      const V bent = sensed * u / (sensed + u - one);
      level = bent < one ? 2.0 * bent - bent * bent : one;
    }
    gain = saturation * level / next;
  }
}

// steps::FollowLaw in each lane of V.
template <typename V>
struct FollowVectors {
  V rise, fall, ratio, slope, base, scale, extra;
  bool extraScaled;  // some lane's extra scale is not 1
};

// steps::follow in each lane of V: next, the envelope e after the peak p, with the smoothers' outputs f
// and s. (The result is handed back through a reference, as gainOf's: see there.)
template <typename V>
[[gnu::always_inline]] inline void followOf(const V& p, const V& f, const V& s, const V& e,
                                            const FollowVectors<V>& law, bool autoOn, V& next) noexcept {
  const V zero = V{} * 0.0;
  const V one = zero + 1.0;
  const V diff = p - e;
  const V up = e + diff * law.rise;
  V down;
  if (autoOn) {
    // maxOf's choice, written out: maxpd answers its first operand only when it compares larger.
    const V r = law.ratio * (zero > f ? zero : f) / ((zero > s ? zero : s) + (zero + 1e-6));
    const V factor = law.slope * r / (r + one) + law.base;
    const V scaled = diff * law.fall * factor * law.scale;
    // x * 1 is x, bit for bit: lanes whose extra scale is 1 lose nothing when all skip it.
    down = e + (law.extraScaled ? scaled * law.extra : scaled);
  } else {
    down = e + diff * law.fall;
  }
  const V chosen = p > e ? up : down;
  const V floor = zero + steps::kEnvelopeFloor;
  next = floor > chosen ? floor : chosen;
}

// The gains of a run of envelope pairs in place, as wide as V allows: each lane of V takes the
// operations of its pair lane, and the divisions cost one instruction for kWidth<V> / 2 samples.
// packed: both lanes of every pair hold one detector's envelope (the same bits), so each lane of V
// takes another sample's and the divisions cost one instruction for kWidth<V> samples; the pair lanes
// take the one result, as the pair form would give it to both.
template <typename V, GainShape shape, int kneeMode, bool packed>
[[gnu::always_inline]] inline void gainsOver(std::array<Pair, kRunLength>& g, int count, const CurveLanes& c) noexcept {
  V knee, u, sense, saturation;
  for (int j = 0; j < kWidth<V>; ++j) {
    knee[j] = c.knee[j % 2];
    u[j] = c.u[j % 2];
    sense[j] = c.sense[j % 2];
    saturation[j] = c.saturation[j % 2];
  }
  constexpr int kSamples = packed ? kWidth<V> : kWidth<V> / 2;
  int i = 0;
  for (; i + kSamples <= count; i += kSamples) {
    V next;
    if constexpr (packed) {
      for (int j = 0; j < kSamples; ++j) next[j] = g[i + j][0];
    } else {
      std::memcpy(&next, &g[i], sizeof next);
    }
    V gain;
    gainOf<V, shape, kneeMode>(next, knee, u, sense, saturation, gain);
    if constexpr (packed) {
      for (int j = 0; j < kSamples; ++j) g[i + j] = both(gain[j]);
    } else {
      std::memcpy(&g[i], &gain, sizeof gain);
    }
  }
  for (; i < count; ++i) g[i] = shape == GainShape::Limiter ? limiterGainOf(g[i]) : curveGainOf(g[i], c);
}
template <typename V, GainShape shape, bool packed>
[[gnu::always_inline]] inline void gainsOver(std::array<Pair, kRunLength>& g, int count, const CurveLanes& c) noexcept {
  if (shape == GainShape::Limiter || c.kneeMode == 0)
    gainsOver<V, shape, 0, packed>(g, count, c);
  else
    gainsOver<V, shape, 1, packed>(g, count, c);
}
#pragma GCC diagnostic pop

template <GainShape shape, bool packed = false>
__attribute__((target("avx2"))) inline void gainsAvx2(std::array<Pair, kRunLength>& g, int count,
                                                      const CurveLanes& c) noexcept {
  gainsOver<Quad, shape, packed>(g, count, c);
}
template <GainShape shape, bool packed = false>
__attribute__((target("avx512f"))) inline void gainsAvx512(std::array<Pair, kRunLength>& g, int count,
                                                           const CurveLanes& c) noexcept {
  gainsOver<Octet, shape, packed>(g, count, c);
}

// The gains of a run of envelope pairs at the widest unit the width allows; false where it allows none
// wider than a pair.
template <GainShape shape>
inline bool wideGains(Vectorisation width, bool packed, std::array<Pair, kRunLength>& g, int count,
                      const CurveLanes& c) noexcept {
  using Pass = void (*)(std::array<Pair, kRunLength>&, int, const CurveLanes&) noexcept;
  Pass pass = nullptr;
  if (width == Vectorisation::kAvx512)
    pass = packed ? &gainsAvx512<shape, true> : &gainsAvx512<shape, false>;
  else if (width == Vectorisation::kAvx2)
    pass = packed ? &gainsAvx2<shape, true> : &gainsAvx2<shape, false>;
  if (pass == nullptr) return false;
  pass(g, count, c);
  return true;
}

// shared: one detector in both lanes (N is 1); its two smoothers then share one pair of lanes.
template <int N, GainShape shape, bool smoothInline, bool autoOn, bool shared = false>
inline void detectorGains(const std::array<DetectorLanes*, N>& d, const std::array<std::array<Pair, kRunLength>, N>& p,
                          std::array<std::array<Pair, kRunLength>, N>& gains,
                          const std::array<std::array<Pair, kRunLength>, N>* fastOut,
                          const std::array<std::array<Pair, kRunLength>, N>* slowOut, int count,
                          Vectorisation width) noexcept {
  std::array<SmootherLanes, N> fast;
  std::array<SmootherLanes, N> slow;
  std::array<Pair, N> env;
  std::array<bool, N> extraScaled;
  for (int n = 0; n < N; ++n) {
    if constexpr (shared) {
      fast[n] = SmootherLanes::load(*d[n]->detector[0].fast, *d[n]->detector[0].slow);
    } else if constexpr (smoothInline) {
      fast[n] = SmootherLanes::load(*d[n]->detector[0].fast, *d[n]->detector[1].fast);
      slow[n] = SmootherLanes::load(*d[n]->detector[0].slow, *d[n]->detector[1].slow);
    }
    env[n] = Pair{*d[n]->detector[0].env, *d[n]->detector[1].env};
    extraScaled[n] = d[n]->law.extraScale[0] != 1.0 || d[n]->law.extraScale[1] != 1.0;
  }
  const Pair zero = both(0.0);
  const Pair tiny = both(1e-6);
  const Pair one = both(1.0);
  const Pair floor = both(steps::kEnvelopeFloor);
  // One loop for smoothers and envelope: the envelope's recursion is the longest chain, and the
  // smoothers and Auto divisions of the next samples run while it waits.
  for (int i = 0; i < count; ++i) {
    for (int n = 0; n < N; ++n) {
      const Pair pi = p[n][i];
      Pair f{};
      Pair s{};
      if constexpr (shared) {
        const Pair smoothed = fast[n].step(pi);
        f = __builtin_shufflevector(smoothed, smoothed, 0, 0);
        s = __builtin_shufflevector(smoothed, smoothed, 1, 1);
      } else if constexpr (smoothInline) {
        f = fast[n].step(pi);
        s = slow[n].step(pi);
      } else if constexpr (autoOn) {
        f = (*fastOut)[n][i];
        s = (*slowOut)[n][i];
      }
      const FollowLanes& law = d[n]->law;
      const Pair e = env[n];
      const Pair diff = pi - e;
      const Pair up = e + diff * law.rise;
      Pair down;
      if (autoOn && law.autoOn) {
        // steps::follow's Auto branch: its factor does not depend on the envelope.
        const Pair r = law.ratio * maxOf(f, zero) / (maxOf(s, zero) + tiny);
        const Pair factor = law.slope * r / (r + one) + law.base;
        const Pair scaled = diff * law.fall * factor * law.scale;
        // x * 1 is x, bit for bit: the multiplication leaves the envelope's chain when it changes nothing.
        down = e + (extraScaled[n] ? scaled * law.extraScale : scaled);
      } else {
        down = e + diff * law.fall;
      }
      const Pair next = maxOf(pi > e ? up : down, floor);
      env[n] = next;
      gains[n][i] = next;
    }
  }
  // The gain of each sample depends on its envelope alone. The wide pass costs a set-up that only a
  // few samples do not repay.
  constexpr int kWideFrom = 8;
  for (int n = 0; n < N; ++n) {
    // A pair whose lanes hold the same detector takes one sample per lane.
    const bool packed = d[n]->lanes() == 1;
    if (count >= kWideFrom && wideGains<shape>(width, packed, gains[n], count, d[n]->curve)) continue;
    const int step = packed ? 2 : 1;
    for (int i = 0; i < count; i += step) {
      const Pair next = packed ? Pair{gains[n][i][0], gains[n][std::min(i + 1, count - 1)][0]} : gains[n][i];
      const Pair gain = shape == GainShape::Limiter ? limiterGainOf(next) : curveGainOf(next, d[n]->curve);
      if (packed) {
        gains[n][i] = both(gain[0]);
        if (i + 1 < count) gains[n][i + 1] = both(gain[1]);
      } else {
        gains[n][i] = gain;
      }
    }
  }
  for (int n = 0; n < N; ++n)
    for (int lane = 0; lane < d[n]->lanes(); ++lane) {
      if constexpr (shared) {
        fast[n].store(*d[n]->detector[0].fast, 0);
        fast[n].store(*d[n]->detector[0].slow, 1);
      } else if constexpr (smoothInline) {
        fast[n].store(*d[n]->detector[lane].fast, lane);
        slow[n].store(*d[n]->detector[lane].slow, lane);
      }
      *d[n]->detector[lane].env = env[n][lane];
    }
}

template <int N, GainShape shape, bool smoothInline>
inline void detectorGains(const std::array<DetectorLanes*, N>& d, const std::array<std::array<Pair, kRunLength>, N>& p,
                          std::array<std::array<Pair, kRunLength>, N>& gains,
                          const std::array<std::array<Pair, kRunLength>, N>* fastOut,
                          const std::array<std::array<Pair, kRunLength>, N>* slowOut, int count,
                          Vectorisation width) noexcept {
  bool autoOn = false;
  for (int n = 0; n < N; ++n) autoOn = autoOn || d[n]->law.autoOn;
  if constexpr (N == 1 && smoothInline) {
    if (d[0]->lanes() == 1) {
      if (autoOn)
        detectorGains<N, shape, true, true, true>(d, p, gains, fastOut, slowOut, count, width);
      else
        detectorGains<N, shape, true, false, true>(d, p, gains, fastOut, slowOut, count, width);
      return;
    }
  }
  if (autoOn)
    detectorGains<N, shape, smoothInline, true>(d, p, gains, fastOut, slowOut, count, width);
  else
    detectorGains<N, shape, smoothInline, false>(d, p, gains, fastOut, slowOut, count, width);
}

// All pairs' detectors in one wide vector, for runs of two or three pairs: lane 2n + k holds pair n's
// lane k, and spare lanes repeat pair 0 (their results go nowhere). Each lane takes the operations of
// the loop above in the same order, so only the width changes; the divisions, the costliest
// operations, then cost one instruction for all pairs.
#pragma GCC diagnostic push
// The wide helpers are always inlined into functions built for the unit that holds them, so no call
// passes a wide vector in a way the ABI changes.
#pragma GCC diagnostic ignored "-Wpsabi"
// The pairs' values side by side.
template <typename V, int N>
[[gnu::always_inline]] inline void spread(V& out, const std::array<Pair, N>& pairs) noexcept {
  for (int j = 0; j < kWidth<V>; ++j) out[j] = j < 2 * N ? pairs[j / 2][j % 2] : pairs[0][j % 2];
}
template <typename V>
[[gnu::always_inline]] inline void pairOf(const V& v, int n, Pair& out) noexcept {
  out = Pair{v[2 * n], v[2 * n + 1]};
}

template <typename V>
struct WideSmoother : SmootherState<V> {
  // Each field beside its pair form; the state, what store hands back, follows the coefficients.
  using Field = std::pair<V SmootherState<V>::*, Pair SmootherState<Pair>::*>;
  static constexpr int kFirstState = 5;
  static constexpr std::array<Field, 12> kFields{{
      {&SmootherState<V>::b0, &SmootherState<Pair>::b0},
      {&SmootherState<V>::b1, &SmootherState<Pair>::b1},
      {&SmootherState<V>::b2, &SmootherState<Pair>::b2},
      {&SmootherState<V>::a1, &SmootherState<Pair>::a1},
      {&SmootherState<V>::a2, &SmootherState<Pair>::a2},
      {&SmootherState<V>::offset, &SmootherState<Pair>::offset},
      {&SmootherState<V>::x0, &SmootherState<Pair>::x0},
      {&SmootherState<V>::x1, &SmootherState<Pair>::x1},
      {&SmootherState<V>::x2, &SmootherState<Pair>::x2},
      {&SmootherState<V>::y0, &SmootherState<Pair>::y0},
      {&SmootherState<V>::y1, &SmootherState<Pair>::y1},
      {&SmootherState<V>::y2, &SmootherState<Pair>::y2},
  }};

  template <int N>
  [[gnu::always_inline]] void load(const std::array<const SmootherLanes*, N>& s) noexcept {
    for (const Field& f : kFields) {
      std::array<Pair, N> pairs;
      for (int n = 0; n < N; ++n) pairs[n] = s[n]->*f.second;
      spread<V, N>(this->*f.first, pairs);
    }
  }
  // The state goes back into pair n's lanes.
  [[gnu::always_inline]] void store(SmootherLanes& s, int n) const noexcept {
    for (int k = kFirstState; k < static_cast<int>(kFields.size()); ++k)
      pairOf<V>(this->*kFields[k].first, n, s.*kFields[k].second);
  }
};

template <typename V, int N, GainShape shape, bool autoOn, int kneeMode>
[[gnu::always_inline]] inline void wideDetectorGains(const std::array<DetectorLanes*, N>& d,
                                                     const std::array<std::array<Pair, kRunLength>, N>& p,
                                                     std::array<std::array<Pair, kRunLength>, N>& gains,
                                                     int count) noexcept {
  std::array<SmootherLanes, N> fastPairs;
  std::array<SmootherLanes, N> slowPairs;
  std::array<const SmootherLanes*, N> fastOf;
  std::array<const SmootherLanes*, N> slowOf;
  std::array<Pair, N> envs, rises, falls, ratios, slopes, bases, scales, extras, knees, us, senses, saturations;
  bool extraScaled = false;
  for (int n = 0; n < N; ++n) {
    fastPairs[n] = SmootherLanes::load(*d[n]->detector[0].fast, *d[n]->detector[1].fast);
    slowPairs[n] = SmootherLanes::load(*d[n]->detector[0].slow, *d[n]->detector[1].slow);
    fastOf[n] = &fastPairs[n];
    slowOf[n] = &slowPairs[n];
    envs[n] = Pair{*d[n]->detector[0].env, *d[n]->detector[1].env};
    const FollowLanes& law = d[n]->law;
    rises[n] = law.rise, falls[n] = law.fall, ratios[n] = law.ratio, slopes[n] = law.slope;
    bases[n] = law.base, scales[n] = law.scale, extras[n] = law.extraScale;
    extraScaled = extraScaled || law.extraScale[0] != 1.0 || law.extraScale[1] != 1.0;
    const CurveLanes& c = d[n]->curve;
    knees[n] = c.knee, us[n] = c.u, senses[n] = c.sense, saturations[n] = c.saturation;
  }
  WideSmoother<V> fast;
  WideSmoother<V> slow;
  fast.template load<N>(fastOf);
  slow.template load<N>(slowOf);
  V env, rise, fall, ratio, slope, base, scale, extra, knee, u, sense, saturation;
  spread<V, N>(env, envs);
  spread<V, N>(rise, rises);
  spread<V, N>(fall, falls);
  spread<V, N>(ratio, ratios);
  spread<V, N>(slope, slopes);
  spread<V, N>(base, bases);
  spread<V, N>(scale, scales);
  spread<V, N>(extra, extras);
  spread<V, N>(knee, knees);
  spread<V, N>(u, us);
  spread<V, N>(sense, senses);
  spread<V, N>(saturation, saturations);
  for (int i = 0; i < count; ++i) {
    V pi;
    std::array<Pair, N> peaks;
    for (int n = 0; n < N; ++n) peaks[n] = p[n][i];
    spread<V, N>(pi, peaks);
    fast.advance(pi);
    slow.advance(pi);
    V next;
    followOf<V>(pi, fast.y0, slow.y0, env, {rise, fall, ratio, slope, base, scale, extra, extraScaled}, autoOn, next);
    env = next;
    V gain;
    gainOf<V, shape, kneeMode>(next, knee, u, sense, saturation, gain);
    for (int n = 0; n < N; ++n) pairOf<V>(gain, n, gains[n][i]);
  }
  for (int n = 0; n < N; ++n) {
    fast.store(fastPairs[n], n);
    slow.store(slowPairs[n], n);
    for (int lane = 0; lane < d[n]->lanes(); ++lane) {
      fastPairs[n].store(*d[n]->detector[lane].fast, lane);
      slowPairs[n].store(*d[n]->detector[lane].slow, lane);
      *d[n]->detector[lane].env = env[2 * n + lane];
    }
  }
}

template <typename V, int N, GainShape shape>
[[gnu::always_inline]] inline void wideDetectorGains(const std::array<DetectorLanes*, N>& d,
                                                     const std::array<std::array<Pair, kRunLength>, N>& p,
                                                     std::array<std::array<Pair, kRunLength>, N>& gains,
                                                     int count) noexcept {
  const bool autoOn = d[0]->law.autoOn;
  const bool hardKnee = shape == GainShape::Limiter || d[0]->curve.kneeMode == 0;
  if (autoOn && hardKnee) return wideDetectorGains<V, N, shape, true, 0>(d, p, gains, count);
  if (autoOn) return wideDetectorGains<V, N, shape, true, 1>(d, p, gains, count);
  if (hardKnee) return wideDetectorGains<V, N, shape, false, 0>(d, p, gains, count);
  wideDetectorGains<V, N, shape, false, 1>(d, p, gains, count);
}
#pragma GCC diagnostic pop

template <int N, GainShape shape>
__attribute__((target("avx2"))) inline void detectorGainsAvx2(const std::array<DetectorLanes*, N>& d,
                                                              const std::array<std::array<Pair, kRunLength>, N>& p,
                                                              std::array<std::array<Pair, kRunLength>, N>& gains,
                                                              int count) noexcept {
  if constexpr (2 * N <= kWidth<Quad>) wideDetectorGains<Quad, N, shape>(d, p, gains, count);
}
template <int N, GainShape shape>
__attribute__((target("avx512f"))) inline void detectorGainsAvx512(const std::array<DetectorLanes*, N>& d,
                                                                   const std::array<std::array<Pair, kRunLength>, N>& p,
                                                                   std::array<std::array<Pair, kRunLength>, N>& gains,
                                                                   int count) noexcept {
  if constexpr (2 * N <= kWidth<Octet>) wideDetectorGains<Octet, N, shape>(d, p, gains, count);
}

// Whether the pairs share wide vectors at this width for a run of count samples: their smoothers
// filter, and Auto and the knee are the same for all (they are, within one kernel).
template <int N>
inline bool widens(const std::array<DetectorLanes*, N>& d, Vectorisation width, int count) noexcept {
  const int lanes = width == Vectorisation::kAvx512 ? 8 : width == Vectorisation::kAvx2 ? 4 : 2;
  if (N < 2 || 2 * N > lanes) return false;
  // Gathering the pairs into wide vectors pays off from about two dozen detector samples.
  if (N * count < 24) return false;
  for (int n = 0; n < N; ++n) {
    if (d[n]->law.autoOn != d[0]->law.autoOn || d[n]->curve.kneeMode != d[0]->curve.kneeMode) return false;
    for (const DetectorState& one : d[n]->detector)
      if (!one.fast->filters() || !one.slow->filters()) return false;
  }
  return true;
}

}  // namespace detail

// steps::Detector::track and the gain of its envelope for a run of peaks p, N pairs of detectors side
// by side; gains[n][i] is pair n's gain for sample i.
template <int N, GainShape shape>
inline void detectorGains(const std::array<DetectorLanes*, N>& d, const std::array<std::array<Pair, kRunLength>, N>& p,
                          std::array<std::array<Pair, kRunLength>, N>& gains, int count, SmoothedRuns<N>& scratch,
                          Vectorisation width = widestVectorisation()) noexcept {
  if (detail::widens<N>(d, width, count)) {
    if (width == Vectorisation::kAvx512)
      detail::detectorGainsAvx512<N, shape>(d, p, gains, count);
    else
      detail::detectorGainsAvx2<N, shape>(d, p, gains, count);
    return;
  }
  bool allFilter = true;
  for (int n = 0; n < N; ++n)
    for (const DetectorState& one : d[n]->detector) allFilter = allFilter && one.fast->filters() && one.slow->filters();
  if (allFilter) return detail::detectorGains<N, shape, true>(d, p, gains, nullptr, nullptr, count, width);

  // Sections that pass their input through take the plain path, one lane at a time.
  std::array<std::array<Pair, kRunLength>, N>& fast = scratch.fast;
  std::array<std::array<Pair, kRunLength>, N>& slow = scratch.slow;
  std::array<double, kRunLength>& in = scratch.in;
  std::array<double, kRunLength>& out = scratch.out;
  for (int n = 0; n < N; ++n) {
    for (int lane = 0; lane < d[n]->lanes(); ++lane) {
      for (int i = 0; i < count; ++i) in[i] = p[n][i][lane];
      d[n]->detector[lane].fast->process(in.data(), out.data(), count);
      for (int i = 0; i < count; ++i) fast[n][i][lane] = out[i];
      d[n]->detector[lane].slow->process(in.data(), out.data(), count);
      for (int i = 0; i < count; ++i) slow[n][i][lane] = out[i];
    }
    if (d[n]->lanes() == 1)
      for (int i = 0; i < count; ++i) {
        fast[n][i][1] = fast[n][i][0];
        slow[n][i][1] = slow[n][i][0];
      }
  }
  detail::detectorGains<N, shape, false>(d, p, gains, &fast, &slow, count, width);
}

template <int N, GainShape shape>
inline void detectorGains(const std::array<DetectorLanes*, N>& d, const std::array<std::array<Pair, kRunLength>, N>& p,
                          std::array<std::array<Pair, kRunLength>, N>& gains, int count,
                          Vectorisation width = widestVectorisation()) noexcept {
  SmoothedRuns<N> scratch;
  detectorGains<N, shape>(d, p, gains, count, scratch, width);
}

// Envelopes with Auto off and no smoothers at all, and their curve gains: steps::follow, then
// steps::curveGain, for detectors whose sections nothing reads.
template <int N>
inline void envelopeGains(const std::array<DetectorLanes*, N>& d, const std::array<std::array<Pair, kRunLength>, N>& p,
                          std::array<std::array<Pair, kRunLength>, N>& gains, int count,
                          Vectorisation width = widestVectorisation()) noexcept {
  detail::detectorGains<N, GainShape::Curve, false, false>(d, p, gains, nullptr, nullptr, count, width);
}

struct MixLanes {
  Pair ceiling, mix, output;
  MixLanes() noexcept : MixLanes(steps::MixLaw{}) {}
  explicit MixLanes(const steps::MixLaw& m) noexcept
      : ceiling(both(m.ceiling)), mix(both(m.mix)), output(both(m.output)) {}
};

// steps::delayAndMix for both lanes: y enters the wet ring, and the delayed wet and dry signals mix.
inline Pair delayAndMix(const LaneRings& r, int delayWrite, int delayRead, Pair dryOut, Pair y,
                        const MixLanes& m) noexcept {
  put(r.wet, delayWrite, y * m.ceiling);
  const Pair w = get(r.wet, delayRead);
  return m.output * (dryOut + m.mix * (w - dryOut));
}

}  // namespace effect::fast
