// The seven audio kernels of the engine: bypass, and single-band and multi-band compression wired as
// stereo linked, stereo unlinked or mono. One Kernels object serves one piece: it picks the kernel the
// switches choose and runs it on the engine's work buffers.
#pragma once

#include <array>

#include "effect/dsp_engine.h"
#include "effect/kernels_fast.h"
#include "effect/kernels_steps.h"
#include "effect/metering.h"
#include "effect/peak_window.h"

namespace effect {

// Peaks in and gains out of N detector pairs side by side.
template <int N>
struct GainRuns {
  std::array<std::array<fast::Pair, fast::kRunLength>, N> p;
  std::array<std::array<fast::Pair, fast::kRunLength>, N> gains;
  fast::SmoothedRuns<N> smoothed;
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
  Run otherOut;
  std::array<PairRun, 2> bypassed;        // the bypass kernel's bounded input and input with the offset
  std::array<steps::RunSetup, 3> setups;  // by steps::Wiring, while DspEngine::setupsCurrent holds
  fast::Vectorisation vectorisation = fast::widestVectorisation();
};

class Kernels {
 public:
  explicit Kernels(DspEngine& engine) noexcept : e(engine), s(*engine.scratch), windows(*engine.windows) {}

  // count samples at the working rate, from the input work buffers to the output work buffers.
  void run(int count) noexcept;
  // The plain forms the kernels above must match bit for bit.
  void runReference(int count) noexcept;

 private:
  // The buffers and rings one channel reads and writes.
  struct ChannelRings {
    const double* in;
    double* out;
    double* dry;
    double* wet;
    double* signal;  // the shelved signal, or the band sum in multi-band mode
    std::array<double*, steps::kBandCount> bands;
  };

  // Runs of at most fast::kRunLength samples, starting at from in the work buffers.
  void bypass(int from, int count) noexcept;
  void linkedSingleBand(int from, int count) noexcept;
  void unlinkedSingleBand(int from, int count) noexcept;
  void monoSingleBand(int from, int count) noexcept;
  void linkedMultiBand(int from, int count) noexcept;
  void unlinkedMultiBand(int from, int count) noexcept;
  void monoMultiBand(int from, int count) noexcept;
  // The mono kernels' other channel: its input delayed, or the processed output when both carry it.
  void monoOther(const ChannelRings& other, const steps::Positions& at, const fast::Offsets& o, bool both,
                 const fast::Pair* processed, fast::Front& front, double* out, int from, int count) noexcept;

  void bypassReference(int count) noexcept;
  void linkedSingleBandReference(int count) noexcept;
  void unlinkedSingleBandReference(int count) noexcept;
  void monoSingleBandReference(int count) noexcept;
  void linkedMultiBandReference(int count) noexcept;
  void unlinkedMultiBandReference(int count) noexcept;
  void monoMultiBandReference(int count) noexcept;

  static fast::LaneRings lanes(const ChannelRings& a, const ChannelRings& b) noexcept;

  // Each run works on local copies of the state it advances and hands them back at its end.
  ChannelRings rings(int channel) noexcept;
  steps::Positions loadPositions() const noexcept;
  void store(const steps::Positions& at) noexcept;
  steps::ChannelFilters loadFilters(int channel) const noexcept;
  void store(int channel, const steps::ChannelFilters& filters) noexcept;
  steps::Detector loadDetector(const steps::DetectorSlots& slots) noexcept;
  void store(const steps::Detector& detector) noexcept;
  std::array<steps::Detector, steps::kBandCount> loadBands(
      const std::array<steps::DetectorSlots, steps::kBandCount>& slots) noexcept;
  void store(const std::array<steps::Detector, steps::kBandCount>& bands) noexcept;
  // The run set-up of a wiring, worked out again only after the working values or the time constants
  // changed.
  const steps::RunSetup& setup(steps::Wiring wiring) noexcept;
  MeterRun meterRun() noexcept;

  DspEngine& e;
  KernelScratch& s;
  fast::PeakWindows& windows;
};

}  // namespace effect
