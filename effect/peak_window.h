// The look-ahead window of one peak ring as the kernels run it: steps::fillPeaks and the take at the
// read position, sample after sample, at a cost that does not grow with the window.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "effect/kernels_steps.h"

namespace effect {

// Where a plain kernel form takes the peak leaving a look-ahead window: the plain walk through the
// ring, or the window that follows the ring from run to run (the same bits, and the same ring after).
enum class PeakSource { Walk, Window };

}  // namespace effect

namespace effect::fast {

// The window follows one write and read position pair from run to run and writes its entries into the
// ring only when something else is about to read it (settle); a run that starts anywhere else (the
// read position moved, another detector reads the ring, the kernel changed) settles it first. An entry
// leaving the window is cleared in the ring at once, as the plain take does.
//
// It follows in one of two ways:
// - Sliding maxima. The plain walk leaves every entry at the largest value that entered since it was
//   written, once the window never rises from its oldest entry to its newest, and keeps it so. Then
//   the entries and the values that enter after them form one stream, and the peak leaving is the
//   largest of the last gap + 1 values of the stream: with the stream cut into blocks of gap + 1, the
//   largest of the tail of the previous block (kept as its suffix maxima) and of the current block so
//   far. Only for values whose comparisons and maxima agree bit for bit (no NaN, no negative zero, no
//   negatives at all), where any order of taking maxima gives the same bits.
// - Stretches, for anything else: the entries written since the window started following, as a stack
//   of stretches of equal value, newest on top. A walk costs one comparison per stretch it passes, and
//   every stretch is pushed and popped once; entries older than the lowest stretch were never rewritten
//   and are read from the ring. Once the stretches hold the whole window, it settles and tries sliding
//   maxima again.
class PeakWindow {
 public:
  // m[i] enters at write + i, and the peak leaving at read + i comes out as taken[i].
  void take(double* ring, const double* m, int write, int read, int mask, double* taken, int count) noexcept {
    if (count <= 0) return;
    const int gap = (write - read) & mask;
    if (mode != Mode::Idle && (write != nextWrite || read != nextRead || mask != ringMask)) settle(ring);
    if (gap < 2) {
      // The read position sits on or next to the write position: the plain steps.
      for (int i = 0; i < count; ++i) {
        const int w = (write + i) & mask;
        const int q = (read + i) & mask;
        steps::fillPeaks(ring, w, q, mask, m[i]);
        taken[i] = ring[q];
        ring[q] = 0.0;
      }
      return;
    }
    if (mode == Mode::Idle) start(ring, write, read, mask, gap);
    if (mode == Mode::Sliding && !plain(m, count)) {
      settle(ring);
      startStretches(write, mask);
    }
    nextWrite = (write + count) & mask;
    nextRead = (read + count) & mask;
    if (mode == Mode::Sliding) {
      slide(ring, m, read, mask, taken, count);
      return;
    }
    walk(ring, m, gap, mask, taken, count);
    if (stack[bottom & kStackMask].lowest <= next - gap) {
      // The stretches hold the whole window, and never rise: sliding maxima may take over.
      settle(ring);
    }
  }

  // take for one sample. While the window slides on from where the last run left it, slide's steps for
  // that sample with none of take's set-up; anything else goes through take, out of line.
  double takeOne(double* ring, double m, int write, int read, int mask) noexcept {
    return takeOneInline(ring, m, write, read, mask);
  }
  // The same, always inline: for kernels that keep a sample's whole chain in registers, where a call
  // would cost them every value they hold.
  [[gnu::always_inline]] double takeOneInline(double* ring, double m, int write, int read, int mask) noexcept {
    if (!slidesOn(write, read, mask, &m, 1)) [[unlikely]]
      return takeOneGeneral(ring, m, write, read, mask);
    return slideOne(ring, m, write, read, mask, phase, phase == length - 1);
  }

  // takeOneInline for the windows of rings that share their positions (a kernel's band detectors).
  // Windows that have run alike slide on at the same phase: then one test covers them all and each takes
  // only its own steps; else each goes on its own. The windows hold nothing in common, so the order
  // they are taken in changes nothing. m holds magnitudes (no sign bit, as std::abs leaves even a NaN),
  // as every peak the kernels take does: for those, no NaN is all plain asks, one comparison each.
  template <std::size_t N>
  [[gnu::always_inline]] static std::array<double, N> takeOneEach(const std::array<PeakWindow*, N>& windows,
                                                                  const std::array<double*, N>& rings,
                                                                  const std::array<double, N>& m, int write,
                                                                  int read, int mask) noexcept {
    return takeOneEach(windows, rings, m, write, read, mask, std::make_index_sequence<N>());
  }

  // What the window holds besides the value that takeOne at these positions will enter, while it slides
  // on: the peak takeOne gives is the larger of it and that value, so where the value is not above it,
  // the peak is this, to the bit (sliding values are plain, and equal plain values have equal bits).
  // Not a number where the value alone decides or the window does not slide. A kernel may start on it
  // before the value is known.
  double heldBesides(int write, int read, int mask) const noexcept {
    if (!slidesOn(write, read, mask)) return std::numeric_limits<double>::quiet_NaN();
    const int p = phase;
    if (p == length - 1) return p > 0 ? prefix : std::numeric_limits<double>::quiet_NaN();
    return p == 0 ? suffix[p + 1] : larger(suffix[p + 1], prefix);
  }

  // take for the windows of two rings that share their positions. While both slide at the same phase,
  // one loop takes both, each lane with the steps slide takes.
  static void takeTwo(PeakWindow& a, PeakWindow& b, const std::array<double*, 2>& rings,
                      const std::array<const double*, 2>& m, int write, int read, int mask,
                      const std::array<double*, 2>& taken, int count) noexcept {
    if (&a != &b && a.slidesOn(write, read, mask, m[0], count) && b.slidesOn(write, read, mask, m[1], count) &&
        a.length == b.length && a.phase == b.phase) {
      for (PeakWindow* w : {&a, &b}) {
        w->nextWrite = (write + count) & mask;
        w->nextRead = (read + count) & mask;
      }
      slideTwo(a, b, m, taken, count);
      for (double* ring : rings) clearLeaving(ring, read, mask, count);
      return;
    }
    a.take(rings[0], m[0], write, read, mask, taken[0], count);
    b.take(rings[1], m[1], write, read, mask, taken[1], count);
  }

  // take for the windows of N rings that share their positions (a kernel's band detectors of both
  // channels). While all slide on alike, one loop takes them all, each lane with the steps slide takes,
  // and one run's set-up serves them all; else each goes on its own. The windows hold nothing in
  // common, so the order they are taken in changes nothing.
  template <std::size_t N>
  static void takeEach(const std::array<PeakWindow*, N>& windows, const std::array<double*, N>& rings,
                       const std::array<const double*, N>& m, int write, int read, int mask,
                       const std::array<double*, N>& taken, int count) noexcept {
    if (!slideAlike(windows, m, write, read, mask, count)) {
      for (std::size_t k = 0; k < N; ++k) windows[k]->take(rings[k], m[k], write, read, mask, taken[k], count);
      return;
    }
    for (PeakWindow* w : windows) {
      w->nextWrite = (write + count) & mask;
      w->nextRead = (read + count) & mask;
    }
    slideEach(windows, m, taken, count);
    for (double* ring : rings) clearLeaving(ring, read, mask, count);
  }

  // Writes the window's entries into the ring, which then holds what the plain steps leave, and stops
  // following it.
  void settle(double* ring) noexcept {
    if (mode == Mode::Sliding) settleSliding(ring);
    if (mode == Mode::Stretches) settleStretches(ring);
    mode = Mode::Idle;
  }

  // The ring was overwritten: what the window held is gone.
  void forget() noexcept { mode = Mode::Idle; }

 private:
  enum class Mode { Idle, Sliding, Stretches };

  struct Stretch {
    double value;
    int lowest;  // the stretch reaches up to the next one's lowest position, or to the newest
  };
  // A window holds at most 1023 entries between its read and write positions, and one more while a
  // sample is taken: each needs at most one stretch, and a block of the stream is gap + 1 long.
  static constexpr int kLongest = 1024;
  static constexpr int kStackMask = kLongest - 1;
  static constexpr int kRebaseAt = 1 << 30;
  static constexpr int kRebaseStep = 1 << 29;  // a multiple of every ring length

  static double larger(double a, double b) noexcept { return a < b ? b : a; }

  // The sliding step of one sample at phase p, ends telling whether p is the last of the block.
  [[gnu::always_inline]] double slideOne(double* ring, double m, int write, int read, int mask, int p,
                                         bool ends) noexcept {
    nextWrite = (write + 1) & mask;
    nextRead = (read + 1) & mask;
    block[p] = m;
    const double runningMax = p == 0 ? m : larger(prefix, m);
    double taken;
    if (ends) [[unlikely]] {
      taken = runningMax;
      blockSuffix();
      phase = 0;
    } else {
      taken = larger(suffix[p + 1], runningMax);
      phase = p + 1;
    }
    prefix = runningMax;
    ring[read] = 0.0;
    return taken;
  }

  // Whether this window follows as other does: the same mode, positions, length and phase, which lie
  // side by side so that one comparison of their bytes tells.
  [[gnu::always_inline]] bool followsAlike(const PeakWindow& other) const noexcept {
    constexpr std::size_t kFrom = offsetof(PeakWindow, mode);
    constexpr std::size_t kBytes = offsetof(PeakWindow, phase) + sizeof(int) - kFrom;
    static_assert(kBytes == sizeof(Mode) + 5 * sizeof(int), "the fields compared lie side by side");
    return std::memcmp(&mode, &other.mode, kBytes) == 0;
  }

  template <std::size_t N, std::size_t... k>
  [[gnu::always_inline]] static std::array<double, N> takeOneEach(const std::array<PeakWindow*, N>& windows,
                                                                  const std::array<double*, N>& rings,
                                                                  const std::array<double, N>& m, int write,
                                                                  int read, int mask,
                                                                  std::index_sequence<k...>) noexcept {
    assert((!std::signbit(m[k]) && ...));
    const PeakWindow& first = *windows[0];
    if (!first.slidesOn(write, read, mask) || !((m[k] <= std::numeric_limits<double>::infinity()) && ...) ||
        !((k == 0 || first.followsAlike(*windows[k])) && ...)) [[unlikely]]
      return {windows[k]->takeOneApart(rings[k], m[k], write, read, mask)...};
    // Whether the block ends or starts here is the same for all of them: tested once, each window's
    // step then has no test of its own.
    const int p = first.phase;
    if (p == first.length - 1) [[unlikely]]
      return {windows[k]->slideOne(rings[k], m[k], write, read, mask, p, true)...};
    if (p == 0) [[unlikely]]
      return {windows[k]->slideOne(rings[k], m[k], write, read, mask, 0, false)...};
    return {windows[k]->slideOne(rings[k], m[k], write, read, mask, p, false)...};
  }

  // take for one sample that does not slide on; out of line, so that the sliding step of takeOne inlines
  // where it is called.
  [[gnu::noinline]] double takeOneGeneral(double* ring, double m, int write, int read, int mask) noexcept {
    double taken;
    take(ring, &m, write, read, mask, &taken, 1);
    return taken;
  }

  // takeOne out of line, for windows taken together that do not slide alike: rare, and inlined it would
  // cost the common step registers.
  [[gnu::noinline]] double takeOneApart(double* ring, double m, int write, int read, int mask) noexcept {
    return takeOneInline(ring, m, write, read, mask);
  }

  // No NaN and no sign bit among the values: read as unsigned integers, every such value lies above
  // the bits of infinity, and the others at or below them.
  static constexpr std::uint64_t kInfinityBits = 0x7ff0000000000000;
  static bool plain(const double* v, int count) noexcept {
    std::uint64_t largest = 0;
    for (int i = 0; i < count; ++i) largest = std::max(largest, std::bit_cast<std::uint64_t>(v[i]));
    return largest <= kInfinityBits;
  }

  // Sliding maxima when the window as the run finds it never rises and holds plain values; else the
  // stretches.
  void start(const double* ring, int write, int read, int mask, int gap) noexcept {
    ringMask = mask;
    nextWrite = write;
    nextRead = read;
    std::uint64_t bad = 0;
    double running = 0.0;
    for (int t = 0; t < gap; ++t) {
      const double held = ring[(read + t) & mask];
      bad |= std::bit_cast<std::uint64_t>(held) | (held != held ? std::uint64_t{1} << 63 : 0);
      if (t > 0 && held > block[t - 1]) bad |= std::uint64_t{1} << 63;
      block[t] = held;
      running = t == 0 ? held : larger(running, held);
    }
    if ((bad >> 63) != 0) return startStretches(write, mask);
    mode = Mode::Sliding;
    length = gap + 1;
    phase = gap;
    prefix = running;
  }

  void startStretches(int write, int mask) noexcept {
    mode = Mode::Stretches;
    ringMask = mask;
    bottom = top = 0;
    next = write;
  }

  // Whether take would slide this run with nothing to set up first.
  bool slidesOn(int write, int read, int mask, const double* m, int count) const noexcept {
    return count > 0 && slidesOn(write, read, mask) && plain(m, count);
  }
  bool slidesOn(int write, int read, int mask) const noexcept {
    return mode == Mode::Sliding && write == nextWrite && read == nextRead && mask == ringMask;
  }

  // The ring entries leaving the window during a run, cleared as the plain take clears them.
  static void clearLeaving(double* ring, int read, int mask, int count) noexcept {
    for (int i = 0; i < count; ++i) ring[(read + i) & mask] = 0.0;
  }

  typedef double Two __attribute__((vector_size(2 * sizeof(double))));
  static Two larger(Two a, Two b) noexcept { return a < b ? b : a; }

  // slide for two windows at the same phase, side by side.
  static void slideTwo(PeakWindow& a, PeakWindow& b, const std::array<const double*, 2>& m,
                       const std::array<double*, 2>& taken, int count) noexcept {
    int p = a.phase;
    Two runningMax{a.prefix, b.prefix};
    const int last = a.length - 1;
    const auto give = [&](int i, Two v) {
      taken[0][i] = v[0];
      taken[1][i] = v[1];
    };
    for (int i = 0; i < count;) {
      const Two v{m[0][i], m[1][i]};
      a.block[p] = v[0];
      b.block[p] = v[1];
      runningMax = p == 0 ? v : larger(runningMax, v);
      if (p == last) {
        give(i, runningMax);
        a.blockSuffix();
        b.blockSuffix();
        p = 0;
        ++i;
        continue;
      }
      give(i, larger(Two{a.suffix[p + 1], b.suffix[p + 1]}, runningMax));
      ++p;
      ++i;
      const int inside = std::min(count - i, last - p);
      for (int k = 0; k < inside; ++k) {
        const Two w{m[0][i + k], m[1][i + k]};
        a.block[p + k] = w[0];
        b.block[p + k] = w[1];
        runningMax = larger(runningMax, w);
        give(i + k, larger(Two{a.suffix[p + k + 1], b.suffix[p + k + 1]}, runningMax));
      }
      p += inside;
      i += inside;
    }
    a.phase = b.phase = p;
    a.prefix = runningMax[0];
    b.prefix = runningMax[1];
  }

  // Whether all the windows (no two the same) would slide this run, at one phase, with nothing to set up
  // first.
  template <std::size_t N>
  static bool slideAlike(const std::array<PeakWindow*, N>& windows, const std::array<const double*, N>& m, int write,
                         int read, int mask, int count) noexcept {
    const PeakWindow& first = *windows[0];
    if (count <= 0 || !first.slidesOn(write, read, mask)) return false;
    for (std::size_t k = 0; k < N; ++k) {
      if (k > 0 && !first.followsAlike(*windows[k])) return false;
      for (std::size_t j = 0; j < k; ++j)
        if (windows[j] == windows[k]) return false;
    }
    // No NaN and no sign bit anywhere: one pass over the samples, each window's values a chain of its own.
    std::array<std::uint64_t, N> largest{};
    for (int i = 0; i < count; ++i)
      for (std::size_t k = 0; k < N; ++k) largest[k] = std::max(largest[k], std::bit_cast<std::uint64_t>(m[k][i]));
    return *std::max_element(largest.begin(), largest.end()) <= kInfinityBits;
  }

  // slide for N windows at the same phase, side by side.
  template <std::size_t N>
  static void slideEach(const std::array<PeakWindow*, N>& windows, const std::array<const double*, N>& m,
                        const std::array<double*, N>& taken, int count) noexcept {
    int p = windows[0]->phase;
    const int last = windows[0]->length - 1;
    std::array<double, N> runningMax;
    for (std::size_t k = 0; k < N; ++k) runningMax[k] = windows[k]->prefix;
    for (int i = 0; i < count;) {
      for (std::size_t k = 0; k < N; ++k) {
        const double v = m[k][i];
        windows[k]->block[p] = v;
        runningMax[k] = p == 0 ? v : larger(runningMax[k], v);
      }
      if (p == last) {
        for (std::size_t k = 0; k < N; ++k) {
          taken[k][i] = runningMax[k];
          windows[k]->blockSuffix();
        }
        p = 0;
        ++i;
        continue;
      }
      for (std::size_t k = 0; k < N; ++k) taken[k][i] = larger(windows[k]->suffix[p + 1], runningMax[k]);
      ++p;
      ++i;
      const int inside = std::min(count - i, last - p);
      for (int j = 0; j < inside; ++j)
        for (std::size_t k = 0; k < N; ++k) {
          const double w = m[k][i + j];
          windows[k]->block[p + j] = w;
          runningMax[k] = larger(runningMax[k], w);
          taken[k][i + j] = larger(windows[k]->suffix[p + j + 1], runningMax[k]);
        }
      p += inside;
      i += inside;
    }
    for (std::size_t k = 0; k < N; ++k) {
      windows[k]->phase = p;
      windows[k]->prefix = runningMax[k];
    }
  }

  // Between the first and the last sample of a block, each sample takes the same steps with no test
  // of the phase; the ring entries leaving the window are cleared once the maxima are taken (nothing
  // here reads them).
  void slide(double* ring, const double* m, int read, int mask, double* taken, int count) noexcept {
    int p = phase;
    double runningMax = prefix;
    const int last = length - 1;
    double* const held = block.data();
    const double* const after = suffix.data();
    for (int i = 0; i < count;) {
      const double v = m[i];
      held[p] = v;
      runningMax = p == 0 ? v : larger(runningMax, v);
      if (p == last) {
        taken[i] = runningMax;
        blockSuffix();
        p = 0;
        ++i;
        continue;
      }
      taken[i] = larger(after[p + 1], runningMax);
      ++p;
      ++i;
      const int inside = std::min(count - i, last - p);
      for (int k = 0; k < inside; ++k) {
        const double w = m[i + k];
        held[p + k] = w;
        runningMax = larger(runningMax, w);
        taken[i + k] = larger(after[p + k + 1], runningMax);
      }
      p += inside;
      i += inside;
    }
    phase = p;
    prefix = runningMax;
    clearLeaving(ring, read, mask, count);
  }

  // Suffix maxima of the full block. One chain of maxima from the end would wait for each result in
  // turn; four quarters run side by side, and each then takes in the largest of the quarters after it.
  // Out of line: inlined, its set-up is hoisted to the start of every run, though a block ends only
  // once in gap + 1 samples and most short runs end none.
  [[gnu::noinline]] void blockSuffix() noexcept {
    constexpr int kParts = 4;
    const int part = (length + kParts - 1) / kParts;
    std::array<double, kParts> tail;
    for (int q = 0; q < kParts; ++q) {
      const int end = std::min(length, (q + 1) * part) - 1;
      tail[q] = end >= q * part ? block[end] : 0.0;
    }
    for (int j = 0; j < part; ++j)
      for (int q = 0; q < kParts; ++q) {
        const int k = (q + 1) * part - 1 - j;
        if (k < length) {
          tail[q] = larger(block[k], tail[q]);
          suffix[k] = tail[q];
        }
      }
    // From the last quarter down, each quarter that ends before the block does takes in the largest of
    // everything after it, which the quarter after it (already whole) starts with.
    for (int q = kParts - 2; q >= 0; --q) {
      const int end = std::min(length, (q + 1) * part);
      if (end >= length) continue;
      const double after = suffix[end];
      for (int k = q * part; k < end; ++k) suffix[k] = larger(suffix[k], after);
    }
  }

  // Each window entry is the largest of the stream from its own value to the newest.
  void settleSliding(double* ring) const noexcept {
    const int newest = (nextWrite - 1) & ringMask;
    const int gap = length - 1;
    double running = 0.0;
    for (int k = 0; k < gap; ++k) {
      double entry;
      if (k < phase) {
        running = k == 0 ? block[phase - 1] : larger(block[phase - 1 - k], running);
        entry = running;
      } else {
        const double older = suffix[length - 1 - (k - phase)];
        entry = phase > 0 ? larger(older, prefix) : older;
      }
      ring[(newest - k) & ringMask] = entry;
    }
  }

  void walk(double* ring, const double* m, int gap, int mask, double* taken, int count) noexcept {
    // Locals, which the stores into the ring and into taken cannot alias.
    int low = bottom;
    int high = top;
    Stretch* const st = stack.data();
    for (int i = 0; i < count; ++i) {
      const double v = m[i];
      const int w = next + i;
      const int q = w - gap;
      // The walk from w - 1 down towards q: stretches below v join the new one.
      int s = w - 1;
      bool stopped = false;
      while (high != low) {
        const Stretch& below = st[(high - 1) & kStackMask];
        if (!(v > below.value)) {
          stopped = true;
          break;
        }
        // A stretch starting at q goes whole: the walk never passes q, but the take below raises the
        // entry at q to v all the same.
        s = below.lowest - 1;
        --high;
      }
      if (!stopped)
        while (s > q && v > ring[s & mask]) --s;
      st[high++ & kStackMask] = {v, s + 1};

      // The entry at q: the larger of what it holds and v, taken, then cleared.
      Stretch& oldest = st[low & kStackMask];
      const bool inStack = oldest.lowest <= q;
      const double held = inStack ? oldest.value : ring[q & mask];
      taken[i] = v > held ? v : held;
      ring[q & mask] = 0.0;
      if (inStack) {
        const int highest = low + 1 != high ? st[(low + 1) & kStackMask].lowest - 1 : w;
        if (++oldest.lowest > highest) ++low;
      }
    }
    bottom = low;
    top = high;
    next += count;
    if (next > kRebaseAt) rebase();
  }

  void settleStretches(double* ring) const noexcept {
    for (int k = bottom; k != top; ++k) {
      const int highest = k + 1 != top ? stack[(k + 1) & kStackMask].lowest - 1 : next - 1;
      for (int position = stack[k & kStackMask].lowest; position <= highest; ++position)
        ring[position & ringMask] = stack[k & kStackMask].value;
    }
  }

  void rebase() noexcept {
    next -= kRebaseStep;
    for (int k = bottom; k != top; ++k) stack[k & kStackMask].lowest -= kRebaseStep;
    const int turns = bottom & ~kStackMask;
    bottom -= turns;
    top -= turns;
  }

  Mode mode = Mode::Idle;
  int nextWrite = 0;
  int nextRead = 0;
  int ringMask = 0;
  // Sliding maxima: the block's length (gap + 1) and how many of its values the stream has so far.
  int length = 0;
  int phase = 0;

  // Sliding maxima: the stream's current block so far (phase values, whose largest is prefix) and
  // the suffix maxima of the block before it.
  std::array<double, kLongest> block;
  std::array<double, kLongest> suffix;
  double prefix = 0.0;

  // Stretches: stack indices count on and wrap with kStackMask; the stack is [bottom, top).
  std::array<Stretch, kLongest> stack;
  int bottom = 0;
  int top = 0;
  int next = 0;  // the position the next sample writes
};

// The windows of the engine's peak rings.
struct PeakWindows {
  PeakWindow& of(int ring) noexcept { return windows[slot(ring)]; }

  void settle(KernelRings& rings) noexcept {
    for (int r = 0; r < kKernelRingCount; ++r)
      if (slot(r) >= 0) windows[slot(r)].settle(rings[r].data());
  }
  void forget() noexcept {
    for (PeakWindow& w : windows) w.forget();
  }

 private:
  static constexpr int slot(int ring) noexcept {
    return ring == kPeakLeft || ring == kPeakRight ? ring - kPeakLeft
           : ring >= kBandPeakLowLeft              ? 2 + ring - kBandPeakLowLeft
                                                   : -1;
  }
  std::array<PeakWindow, 2 + kKernelRingCount - kBandPeakLowLeft> windows;
};

}  // namespace effect::fast
