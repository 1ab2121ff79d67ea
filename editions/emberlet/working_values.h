// The values the reduced edition's DSP reads, derived from the kept normalised parameter values. A
// pure function, so the audio thread rebuilds its own copy at a piece boundary from a snapshot of what
// the host and the editor set on their threads.
#pragma once

#include <array>

#include "editions/emberlet/edition.h"
#include "effect/parameter_laws.h"
#include "effect/working_values.h"

namespace emberlet {

// Kept normalised values by index (0..28); indices without a slot stay unused.
using KeptValues = std::array<float, kParamSlots>;

// Unit gains and the meter-preference defaults, before any program or preference is applied.
KeptValues neutralKeptValues() noexcept;

constexpr double kLowShelfHz = 80.0;
constexpr double kHighShelfHz = 12000.0;

struct WorkingValues {
  int processOn = 0;
  double stereoMono = 1.0;
  int linked = 1;

  double speed = 0.0;
  double releaseMul = 1.0;
  double driveGain = 1.0;
  effect::KneeSetting knee{0, 0.0};
  double makeupValue = 1.0;  // the compressor's small-signal gain, what GainRed divides by
  double lowGain = 1.0;
  double highGain = 1.0;
  double outputGain = 1.0;

  int meterSource = 1;
  double meterScale = 0.0;  // PPM from 0.5 on, else VU
  double vuIntegrationMs = 300.0;
  double vuReference = 0.1;
  double vuReferenceInverse = 10.0;
  double ppmIntegrationMs = 10.0;
  double ppmReturnMs = 1000.0;
  double ppmRatio = 0.01;
  double overThreshold = 3.0;
  double knobMode = 1.0;

  // The same meter settings in the form the shared meter run reads.
  effect::WorkingValues meters;
};

WorkingValues deriveWorkingValues(const KeptValues& kept) noexcept;

}  // namespace emberlet
