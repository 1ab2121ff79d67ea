// The seven audio kernels of the engine: bypass, and single-band and multi-band compression wired as
// stereo linked, stereo unlinked or mono. One Kernels object serves one piece: it picks the kernel the
// switches choose and runs it on the engine's work buffers.
#pragma once

#include <array>

#include "effect/dsp_engine.h"
#include "effect/kernels_fast.h"
#include "effect/kernels_steps.h"
#include "effect/metering.h"

namespace effect {

class Kernels {
 public:
  explicit Kernels(DspEngine& engine) noexcept : e(engine) {}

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
  steps::RunSetup setup(steps::Wiring wiring) const noexcept { return steps::runSetup(e.w, e.tc, wiring); }
  MeterRun meterRun() noexcept;

  DspEngine& e;
};

}  // namespace effect
