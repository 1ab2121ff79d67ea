// The four kernels of the reduced edition: bypass, mono, stereo linked and stereo unlinked. Each runs
// one piece from the engine's input work buffers to its output work buffers and delays the signal by
// exactly the latency, so switching kernels never shifts it in time.
#pragma once

#include "editions/emberlet/engine.h"
#include "effect/metering.h"

namespace emberlet {

class Kernels {
 public:
  Kernels(Engine& engine, bool stereoInput) noexcept : e(engine), stereoInput(stereoInput) {}

  void run(Kernel kernel, int count) noexcept;

 private:
  void bypass(int count) noexcept;
  void mono(int count) noexcept;
  void stereoLinked(int count) noexcept;
  void stereoUnlinked(int count) noexcept;

  struct RunSetup;
  struct Stage;
  RunSetup setup() const noexcept;
  // The front end of both channels, and the gains and rings of both, for a whole piece.
  void shapeStereo(Stage& st, const RunSetup& run) noexcept;
  void applyStereo(const Stage& st, const RunSetup& run, bool linked) noexcept;
  effect::MeterRun meterRun() noexcept;

  Engine& e;
  const bool stereoInput;
};

}  // namespace emberlet
