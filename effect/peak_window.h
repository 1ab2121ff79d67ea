// The look-ahead window of one peak ring as the kernels run it: steps::fillPeaks and the take at the
// read position, sample after sample, at a cost that does not grow with the window.
#pragma once

#include <array>

#include "effect/kernels_steps.h"

namespace effect::fast {

// The plain walk writes every entry it passes, so a rising signal rewrites the whole window in every
// sample. Here the entries written since the window started following its ring are kept as a stack
// of stretches of equal value, newest on top: a walk costs one comparison per stretch it passes, and
// every stretch is pushed and popped once. They reach the ring only when something else is about to
// read it (settle). Entries older than the lowest stretch were never rewritten and are read from the
// ring itself; an entry leaving the window is cleared in the ring at once, as the plain take does.
//
// Positions count on from where the window started without wrapping; the ring index is the position
// & mask. The stack follows one write and read position pair: a run that starts anywhere else (the
// read position moved, another detector reads the ring, or the kernel changed) settles it first.
class PeakWindow {
 public:
  // m[i] enters at write + i, and the peak leaving at read + i comes out as taken[i].
  void take(double* ring, const double* m, int write, int read, int mask, double* taken, int count) noexcept {
    const int gap = (write - read) & mask;
    if (following && (write != nextWrite || read != nextRead || mask != ringMask)) settle(ring);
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
    if (!following) {
      following = true;
      ringMask = mask;
      bottom = top = 0;
      next = write;
    }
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
    nextWrite = (write + count) & mask;
    nextRead = (read + count) & mask;
    if (next > kRebaseAt) rebase();
  }

  // Writes the stretches into the ring, which then holds what the plain steps leave, and stops
  // following it.
  void settle(double* ring) noexcept {
    if (!following) return;
    for (int k = bottom; k != top; ++k) {
      const int highest = k + 1 != top ? stack[(k + 1) & kStackMask].lowest - 1 : next - 1;
      for (int position = stack[k & kStackMask].lowest; position <= highest; ++position)
        ring[position & ringMask] = stack[k & kStackMask].value;
    }
    following = false;
  }

  // The ring was overwritten: what the stretches held is gone.
  void forget() noexcept { following = false; }

 private:
  struct Stretch {
    double value;
    int lowest;  // the stretch reaches up to the next one's lowest position, or to the newest
  };
  // A window holds at most 1023 entries between its read and write positions, and one more while a
  // sample is taken: each needs at most one stretch.
  static constexpr int kStackSize = 1024;
  static constexpr int kStackMask = kStackSize - 1;
  static constexpr int kRebaseAt = 1 << 30;
  static constexpr int kRebaseStep = 1 << 29;  // a multiple of every ring length

  void rebase() noexcept {
    next -= kRebaseStep;
    for (int k = bottom; k != top; ++k) stack[k & kStackMask].lowest -= kRebaseStep;
    const int turns = bottom & ~kStackMask;
    bottom -= turns;
    top -= turns;
  }

  std::array<Stretch, kStackSize> stack;
  int bottom = 0;  // stack indices count on and wrap with kStackMask; the stack is [bottom, top)
  int top = 0;
  int next = 0;  // the position the next sample writes
  int nextWrite = 0;
  int nextRead = 0;
  int ringMask = 0;
  bool following = false;
};

// One window for each kernel ring; only the peak rings use theirs.
struct PeakWindows {
  std::array<PeakWindow, kKernelRingCount> of;

  void settle(std::array<std::array<double, kKernelRingSize>, kKernelRingCount>& rings) noexcept {
    for (int r = 0; r < kKernelRingCount; ++r) of[r].settle(rings[r].data());
  }
  void forget() noexcept {
    for (PeakWindow& w : of) w.forget();
  }
};

}  // namespace effect::fast
