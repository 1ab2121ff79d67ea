// Everything the audio kernels read and advance: working values, filters, time constants, ring
// positions, envelopes and rings. Only the audio thread touches it while the effect runs; construction
// prepares it directly, and so do suspend, resume and a rate change with the effect's EngineClaim held.
#pragma once

#include <emmintrin.h>

#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <limits>
#include <memory>

#include "effect/biquad_section.h"
#include "effect/effect_config.h"
#include "effect/oversampler.h"
#include "effect/working_values.h"

namespace effect {

constexpr int kKernelRingSize = 1024;
constexpr int kDelayRingSize = 2048;
constexpr int kWorkBufferSize = 512;
constexpr int kMaxPiece = 64;

// A second-order section in direct form I (the fixed 15 Hz high-pass).
struct DirectFormOne {
  double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// A second-order section in direct form II (the shelf filters); w1 is the newest state value.
struct DirectFormTwo {
  double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double w1 = 0, w2 = 0;
};

// Places of the sixteen side-chain sections.
enum SectionPlace : int {
  kFastLow = 0, kFastMid = 1, kFastHigh = 2, kFastWide = 3,
  kSlowLow = 4, kSlowMid = 5, kSlowHigh = 6, kSlowWide = 7,
  kRightFastLow = 8, kRightFastMid = 9, kRightFastHigh = 10, kRightFastWide = 11,
  kRightSlowLow = 12, kRightSlowMid = 13, kRightSlowHigh = 14, kRightSlowWide = 15,
};

// The sixteen kernel rings of kKernelRingSize entries each.
enum KernelRing : int {
  kSignalLeft = 0, kSignalRight = 1,  // shelved signal, or the band sum in multi-band mode
  kPeakLeft = 2, kPeakRight = 3,      // detector peaks (the limiter's in multi-band mode)
  kBandLowLeft = 4, kBandMidLeft = 5, kBandHighLeft = 6,
  kBandLowRight = 7, kBandMidRight = 8, kBandHighRight = 9,
  kBandPeakLowLeft = 10, kBandPeakMidLeft = 11, kBandPeakHighLeft = 12,
  kBandPeakLowRight = 13, kBandPeakMidRight = 14, kBandPeakHighRight = 15,
  kKernelRingCount = 16
};

enum DelayRing : int { kDryLeft = 0, kDryRight = 1, kWetLeft = 2, kWetRight = 3, kDelayRingCount = 4 };

// The engine's rings and work buffers lie end to end, each row a cache line longer than it needs: at
// their power-of-two sizes the rows would all start at one offset within a page, and what a run touches
// at one position of each would compete for the same few cache sets (the first edition's rings, 64
// entries at 48 kHz, for just eight of them).
constexpr int kRowPad = 8;
template <int N>
using PaddedRow = std::array<double, N + kRowPad>;
using KernelRings = std::array<PaddedRow<kKernelRingSize>, kKernelRingCount>;

// The four work buffers: a piece's input, then its output.
enum WorkBuffer : int { kInLeft = 0, kInRight = 1, kOutLeft = 2, kOutRight = 3 };

// The input's finiteOrZero (a NaN or an infinity would stick in every recursive state downstream) for
// both channels' samples in one vector, for the one-sample pieces: a sample whose size is infinite, or
// that is unordered with itself (a NaN), becomes +0.0, with only comparisons that stay quiet on NaNs, as
// std::isfinite does.
inline __m128d finiteOrZeroBoth(__m128d x) noexcept {
  const __m128d size = _mm_andnot_pd(_mm_set1_pd(-0.0), x);
  const __m128d infinite = _mm_cmpeq_pd(size, _mm_set1_pd(std::numeric_limits<double>::infinity()));
  return _mm_andnot_pd(_mm_or_pd(infinite, _mm_cmpunord_pd(x, x)), x);
}

struct TimeConstants {
  int attackLength = 1;  // Na, samples at the working rate
  int holdLength = 1;    // Nh
  double attack = 1.0;
  double hold = 1.0;
  double release = 1.0;
  double slowRelease = 1.0;
  std::array<double, 3> bandRelease{1.0, 1.0, 1.0};
  double autoReleaseScale = 1.0;
};

struct RingPositions {
  int peakWrite = 0;   // P
  int peakRead = 0;    // Q
  int bandRead = 0;    // Q2
  int delayWrite = 0;  // D
  int delayRead = 0;   // E
  int weqIndex = 0;
};

// Written by the audio side, read (and the over flags cleared) by the editor's idle. Relaxed atomics:
// a value one sample old is as good as the current one.
struct MeterHandOff {
  std::array<std::atomic<float>, 2> level{};
  std::array<std::atomic<float>, 2> overFlag{};
  std::atomic<int> editorOpen{0};
};

struct KernelScratch;
class Kernels;
namespace fast {
struct PeakWindows;
}

class DspEngine {
 public:
  DspEngine(const EffectConfig& config, MeterHandOff& handOff);
  ~DspEngine();
  DspEngine(const DspEngine&) = delete;
  DspEngine& operator=(const DspEngine&) = delete;

  const EffectConfig& config() const noexcept { return cfg; }

  // Sample rate clamped by the caller; the rate bands choose ring lengths.
  void setHostRate(double rate) noexcept {
    hostRate = rate;
    setupsCurrent = false;
  }
  double getHostRate() const noexcept { return hostRate; }
  // Twice the host rate while WEQ is on; a rate outside 22,000..200,000 Hz counts as 44,100.
  double workingRate() const noexcept;
  int delayRingLength() const noexcept { return cfg.delayRingLength.at(hostRate); }
  int peakWindowLength() const noexcept { return cfg.peakWindowLength.at(hostRate); }

  // Replaces the working values (at construction, resume, or a piece boundary).
  void setWorkingValues(const WorkingValues& values) noexcept;
  const WorkingValues& working() const noexcept { return w; }

  // Ring positions as resume prepares them, before the time constants place the read positions.
  void prepareRingPositions() noexcept;
  void updateFilters() noexcept;
  void updateTimeConstants() noexcept;
  void clearBuffers() noexcept;
  void resetFilters() noexcept;
  void resetOversamplers() noexcept;
  void redesignVuSmoothers() noexcept;  // after a VU integration change or at suspend
  void resetMeterState() noexcept;

  // One piece of at most kMaxPiece host samples: convert in, oversample or delay, run the kernel the
  // switches choose, convert back. The switches are read once, at the start of the piece. Output 2 may
  // be output 1, in which case the right channel is what remains.
  template <typename Sample>
  void processPiece(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n) noexcept {
    // Chosen inline, before any set-up: at a block size of 1 every piece takes a one-sample form.
    if (n == 1) {
      if (oneSample == OneSampleForm::kDelayed) return processOneSample<true>(inL, inR, outL, outR);
      if (oneSample == OneSampleForm::kUndelayed) return processOneSample<false>(inL, inR, outL, outR);
      if (oneSample == OneSampleForm::kDelayedOnceTakenOver) return processOneSampleTakingOver(inL, inR, outL, outR);
    }
    processRun(inL, inR, outL, outR, n);
  }
  // The same piece through the plain forms of the kernels and the oversampler, one sample after the
  // other as they are written down; processPiece must give the same bits, and leave the same state.
  template <typename Sample>
  void processPieceReference(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n) noexcept;
  // After a block: counters that reached the threshold light the over flags. Inline, since every block
  // asks and hardly any lights one.
  void publishOverFlags() noexcept {
    for (int channel = 0; channel < 2; ++channel) {
      if (overCount[channel] >= w.overThreshold) {
        handOff.overFlag[channel].store(1.0f, std::memory_order_relaxed);
        overCount[channel] = 0.0f;
      }
    }
  }

  // The filter and side-chain section state that the kernels keep elsewhere between runs, back in the
  // filters and sections; the accessors below read them as they are.
  void settleKeptState() noexcept;

  // Set-up results, for the kernels and for tests.
  const TimeConstants& timeConstants() const noexcept { return tc; }
  const RingPositions& positions() const noexcept { return pos; }
  // As the engine holds them: after the kernels' short runs, settleKeptState() first.
  const BiquadSection& section(int place) const noexcept { return sections[place]; }
  const BiquadSection& vuSmoother(int channel) const noexcept { return vuSmoothers[channel]; }
  const DirectFormOne& highPass15(int channel) const noexcept { return hp15[channel]; }
  const DirectFormTwo& lowShelfHighPass(int channel) const noexcept { return lowShelfHp[channel]; }
  const DirectFormTwo& highShelfLowPass(int channel) const noexcept { return highShelfLp[channel]; }
  // As its own calls leave it: after one-sample pieces, settleDelays() first.
  const Oversampler& oversampler(int channel) const noexcept { return oversamplers[channel]; }
  // The samples that one-sample pieces pushed through the delays, back in the oversamplers. Inline, as
  // every piece of more than one sample asks; the form is asked rather than the line, whose cache line
  // only the one-sample pieces need.
  void settleDelays() noexcept {
    if (oneSample == OneSampleForm::kDelayed) handBackDelays();
  }
  double envelope(int i) const noexcept { return envelopes[i]; }

  // Meter state that only the audio side advances; levels and over flags go to the hand-off.
  std::array<float, 2> overCount{};
  std::array<float, 4> ppmState{};
  MeterHandOff& meters() noexcept { return handOff; }

 private:
  friend class Kernels;

  // Runs the kernel the switches choose on the work buffers, count samples at the working rate.
  void runKernel(int count) noexcept;
  void runKernelReference(int count) noexcept;
  static void delayWeq(double* buffer, double* ring, double* leaving, int index, int mask, int count) noexcept;
  // processPiece's forms: any piece, and a piece of one sample at the host rate (WEQ off, or no
  // oversampling) that takes the same steps without the loops, through the delays that stand in for the
  // oversampling filters or without them.
  template <typename Sample>
  void processRun(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n) noexcept;
  template <bool Delayed, typename Sample>
  [[gnu::always_inline]] inline void processOneSample(const Sample* inL, const Sample* inR, Sample* outL,
                                                      Sample* outR) noexcept;
  // The first piece of one sample through the delays after anything else ran the oversamplers.
  template <typename Sample>
  [[gnu::cold, gnu::noinline]] void processOneSampleTakingOver(const Sample* inL, const Sample* inR, Sample* outL,
                                                               Sample* outR) noexcept;
  [[gnu::cold, gnu::noinline]] void handBackDelays() noexcept;
  // After anything that changes WEQ, the oversampling or whether the delay line holds the delays. The
  // form is kDelayed exactly while the line holds them: WEQ switched on hands them back at once.
  void noteOneSampleForm() noexcept;

  // Both channels' delays while the pieces are single samples; the oversamplers' own otherwise. First, and
  // a cache line of its own: every other member lies 64 bytes on from where it would lie without it.
  StereoDelayLine delays;
  const EffectConfig& cfg;
  MeterHandOff& handOff;
  // cfg.hasOversampling, and the form a piece of one sample takes: at the host rate through the delays
  // (WEQ off) that the delay line holds, or once it has taken them over; at the host rate without them
  // (no oversampling); or the general one (WEQ on). One value for all, kept here: every piece asks, and
  // at a block size of 1 every comparison counts.
  const bool oversampling;
  enum class OneSampleForm : std::uint8_t { kDelayed, kDelayedOnceTakenOver, kUndelayed, kRun };
  OneSampleForm oneSample = OneSampleForm::kRun;
  double hostRate = 44100.0;
  WorkingValues w;
  double kneeU = 1.4;  // steps::kneeBend of the working knee amount
  bool setupsCurrent = false;  // the kernels' run set-ups follow w, tc and the rate
  TimeConstants tc;
  RingPositions pos;
  double antiDenormal = 1e-16;

  std::array<BiquadSection, 16> sections;
  std::array<BiquadSection, 2> vuSmoothers;
  std::array<Oversampler, 2> oversamplers;
  std::array<DirectFormOne, 2> hp15{};
  std::array<DirectFormTwo, 2> lowShelfHp{};
  std::array<DirectFormTwo, 2> highShelfLp{};
  std::array<double, 8> envelopes{};

  KernelRings kernelRings{};
  std::array<PaddedRow<kDelayRingSize>, kDelayRingCount> delayRings{};
  std::array<PaddedRow<kDelayRingSize>, 2> weqRings{};
  std::array<PaddedRow<kWorkBufferSize>, 4> workBuffers{};
  std::array<double, kWorkBufferSize> weqLeaving{};  // delayWeq's entries read before the run writes
  std::unique_ptr<KernelScratch> scratch;
  // The peak rings' look-ahead windows as the kernels keep them between runs. Anything but the kernels
  // that reads the peak rings settles them first; anything that overwrites the rings makes them forget.
  std::unique_ptr<fast::PeakWindows> windows;
  // The kernels that processPiece runs, kept rather than built for every piece: at a block size of 1
  // every piece would pay for it. After scratch and windows, which it holds.
  std::unique_ptr<Kernels> kernels;
};

// Hosts that call with one sample at a time make every piece a single sample, whose way through the
// general path costs more in loop set-ups than in work. It takes the same steps in registers: the
// delays as preDelay and postDelay take a run of one (both channels in the delay line, which holds them
// from the first such piece until anything else runs), the work buffers left as the general path leaves
// them. Here, so that it is inlined into the effect's block: no frame of its own.
template <bool Delayed, typename Sample>
void DspEngine::processOneSample(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR) noexcept {
  __m128d taken = finiteOrZeroBoth(_mm_set_pd(static_cast<double>(*inR), static_cast<double>(*inL)));
  if constexpr (Delayed) {
    assert(delays.current());
    taken = delays.preDelay(taken);
  }
  _mm_storel_pd(&workBuffers[kInLeft][0], taken);
  _mm_storeh_pd(&workBuffers[kInRight][0], taken);

  runKernel(1);

  __m128d made = _mm_loadh_pd(_mm_load_sd(&workBuffers[kOutLeft][0]), &workBuffers[kOutRight][0]);
  if constexpr (Delayed) {
    made = delays.postDelay(made);
    _mm_storel_pd(&workBuffers[kOutLeft][0], made);
    _mm_storeh_pd(&workBuffers[kOutRight][0], made);
  }
  // Output 2 may be output 1; the right channel is then what remains.
  *outL = static_cast<Sample>(_mm_cvtsd_f64(made));
  *outR = static_cast<Sample>(_mm_cvtsd_f64(_mm_unpackhi_pd(made, made)));
}

}  // namespace effect
