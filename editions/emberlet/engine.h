// Everything the reduced edition's kernels read and advance: working values, the fixed filters, time
// constants, ring positions, envelopes, rings and the meter state. Only the audio thread touches it
// while the effect runs; construction prepares it directly, and so do suspend, resume and a rate change
// with the effect's EngineClaim held.
#pragma once

#include <array>

#include "editions/emberlet/working_values.h"
#include "effect/biquad_section.h"
#include "effect/dsp_engine.h"
#include "effect/kernels_fast.h"
#include "effect/kernels_steps.h"
#include "effect/metering.h"

namespace emberlet {

constexpr int kRingSize = 256;  // holds the longest latency, 255, plus one
constexpr int kMaxPiece = 64;

enum Ring : int {
  kSignalLeft,  // the shelved input, waiting for the detector
  kSignalRight,
  kPeakLeft,  // running maxima of the look-ahead window; the linked and mono kernels use only the left
  kPeakRight,
  kDryLeft,  // the bypass kernel's delay
  kDryRight,
  kOutputLeft,  // gain-applied samples waiting to be sent
  kOutputRight,
  kRingCount
};

enum class Kernel { Bypass, Mono, StereoLinked, StereoUnlinked };

// stereoInput: the host connected a second input and the speaker arrangement has one.
Kernel chooseKernel(const WorkingValues& w, bool stereoInput) noexcept;

struct TimeConstants {
  int attackLength = 1;
  double attack = 1.0;
  double release = 1.0;
};

// What every compressing kernel reads besides its state, derived from the working values and the time
// constants whenever either changes rather than once per piece.
struct RunSetup {
  effect::steps::ShelfGains shelves;
  effect::steps::FollowLaw envelope;
  effect::steps::GainCurve curve;
  double outputGain = 1.0;
  // The meters' ballistics (four powers): worked out here, since a piece may be a single sample.
  effect::MeterLaw meters;
  // The same law and curve in two lanes: lanes[0] one detector in both, lanes[1] one per channel.
  std::array<effect::fast::DetectorLanes, 2> lanes;
};

// What the kernels stage a piece in, kept by the engine so the audio thread's stack stays small.
struct KernelScratch {
  using Run = std::array<double, effect::fast::kRunLength>;
  using PairRun = std::array<effect::fast::Pair, effect::fast::kRunLength>;

  KernelScratch() noexcept;

  // Peak rings and envelopes of the two detectors for the shared building blocks; their smoothing
  // sections are never run.
  std::array<effect::steps::Detector, 2> detectors;
  effect::fast::LaneScratch peaks;
  std::array<PairRun, 1> p;
  std::array<PairRun, 1> gains;
  std::array<Run, 2> m;  // what enters each detector's peak ring
  PairRun raw;
  PairRun x;
  PairRun shaped;
  Run passed;  // the mono kernel's bounded second input
};

class Engine {
 public:
  explicit Engine(effect::MeterHandOff& handOff) noexcept;
  // The set-up points into the engine's own scratch.
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The (clamped) sample rate; it chooses the latency and so the ring mask.
  void setRate(double rate) noexcept;
  double rate() const noexcept { return sampleRate; }
  int ringMask() const noexcept { return mask; }

  void setWorkingValues(const WorkingValues& values) noexcept;
  const WorkingValues& working() const noexcept { return w; }

  // The write position at the ring's end; updateTimeConstants places the read position behind it.
  void placeWritePosition() noexcept;
  void updateFilters() noexcept;
  void updateTimeConstants() noexcept;
  void clearBuffers() noexcept;
  void resetFilters() noexcept;
  // After a VU integration change: the smoothers' new frequency.
  void retuneVuSmoothers() noexcept;
  void resetVuSmoothers() noexcept;
  void setVuSmootherRate(double rate) noexcept;
  // Over counters to 0; the needles at rest: 1 (no reduction) for GainRed, else 0.
  void resetMeters() noexcept;

  // One piece of at most kMaxPiece samples: convert in, run the kernel, convert back. Output 2 may be
  // output 1, in which case the right channel is what remains.
  template <typename Sample>
  void processPiece(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n, bool stereoInput) noexcept;
  // The same piece through the plain kernels, sample after sample as they are written down;
  // processPiece must give the same bits and leave the same state.
  template <typename Sample>
  void processPieceReference(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n,
                             bool stereoInput) noexcept;
  // After a call: counters that reached the threshold light the over flags.
  void latchOverFlags() noexcept;
  // Writes what the look-ahead windows hold into the peak rings, which then read as the plain kernels
  // leave them. Anything but the kernels that reads those rings settles them first.
  void settlePeakWindows() noexcept;

  // Set-up results and state, for tests.
  const TimeConstants& timeConstants() const noexcept { return tc; }
  int writePosition() const noexcept { return write; }
  int readPosition() const noexcept { return read; }
  double envelope(int channel) const noexcept { return envelopes[channel]; }
  float overCount(int channel) const noexcept { return overCounts[channel]; }
  const std::array<double, kRingSize>& ring(Ring which) const noexcept { return rings[which]; }
  const BiquadSection& vuSmoother(int channel) const noexcept { return vuSmoothers[channel]; }
  const effect::DirectFormOne& highPass15(int channel) const noexcept { return filters[channel].highPass; }
  const effect::DirectFormTwo& lowShelfHighPass(int channel) const noexcept {
    return filters[channel].lowShelfHighPass;
  }
  const effect::DirectFormTwo& highShelfLowPass(int channel) const noexcept {
    return filters[channel].highShelfLowPass;
  }

 private:
  friend class Kernels;

  effect::MeterHandOff& handOff;
  double sampleRate = 44100.0;
  int mask = 63;
  WorkingValues w;
  TimeConstants tc;
  RunSetup setup;
  int write = 63;
  int read = 0;
  double antiDenormal = 1e-16;

  std::array<effect::steps::ChannelFilters, 2> filters{};
  std::array<double, 2> envelopes{0.0001, 0.0001};
  std::array<BiquadSection, 2> vuSmoothers;
  std::array<float, 2> overCounts{};
  std::array<float, 4> unusedPpmState{};  // the shared meter run's bypass state; this edition has none

  std::array<std::array<double, kRingSize>, kRingCount> rings{};
  std::array<std::array<double, kMaxPiece>, 4> workBuffers{};
  KernelScratch scratch;
  // The peak rings' look-ahead windows as the kernels keep them from piece to piece; only those of
  // the two wide-band detectors are used.
  effect::fast::PeakWindows windows;

  void updateRunSetup() noexcept;

  template <typename Sample>
  void pieceOfOne(Sample inL, Sample inR, Sample& outL, Sample& outR, bool stereoInput) noexcept;
  template <bool reference, typename Sample>
  void piece(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n, bool stereoInput) noexcept;
};

}  // namespace emberlet
