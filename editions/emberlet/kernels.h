// The four kernels of the reduced edition: bypass, mono, stereo linked and stereo unlinked. Each runs
// one piece from the engine's input work buffers to its output work buffers and delays the signal by
// exactly the latency, so switching kernels never shifts it in time.
#pragma once

#include "editions/emberlet/engine.h"
#include "effect/kernels_fast.h"
#include "effect/metering.h"

namespace emberlet {

using effect::PeakSource;

class Kernels {
 public:
  Kernels(Engine& engine, bool stereoInput) noexcept
      : e(engine), stereoInput(stereoInput), meterLawInUse(&engine.setup.meters) {}

  void run(Kernel kernel, int count) noexcept;
  // The plain forms the kernels above must match bit for bit: the same state, rings and meters.
  void runReference(Kernel kernel, int count) noexcept;

 private:
  struct Stage;

  void bypass(int count) noexcept;
  void mono(int count) noexcept;
  // Both channels side by side; linked, one detector on the louder channel, else one per channel.
  void stereo(int count, bool linked) noexcept;
  // The envelopes' gains for the values in the scratch's m; both lanes carry the same with one detector.
  void gains(const effect::fast::Offsets& o, int detectors, int count) noexcept;

  // The plain forms, stage after stage, sample after sample; with the peak windows they also take the
  // shortest pieces.
  void bypassReference(int count) noexcept;
  template <PeakSource source>
  void monoStaged(int count) noexcept;
  template <PeakSource source>
  void stereoLinkedStaged(int count) noexcept;
  template <PeakSource source>
  void stereoUnlinkedStaged(int count) noexcept;

  // A piece of one sample, what a host with a block size of 1 sends: the staged forms' steps for that
  // sample with the peaks from the windows, without the stages' arrays and loops.
  void monoSample() noexcept;
  template <bool linked>
  void stereoSample() noexcept;

  // The front end of both channels, and the gains and rings of both, for a whole piece.
  void shapeStereo(Stage& st, const RunSetup& run) noexcept;
  void applyStereo(Stage& st, const RunSetup& run, bool linked) noexcept;
  effect::MeterRun meterRun() noexcept;
  // The needles move only while an editor shows them; without one, a meter run would do nothing but
  // copy the smoothers in and out.
  bool metersShown() const noexcept { return e.handOff.editorOpen.load(std::memory_order_relaxed) != 0; }

  Engine& e;
  const bool stereoInput;
  // The engine's, worked out when the settings or the rate changed; the plain forms work their own.
  const effect::MeterLaw* meterLawInUse;
  effect::MeterLaw referenceLaw;  // the plain forms' own, worked out afresh in every run
};

}  // namespace emberlet
