// The working values the DSP reads, derived from the kept normalised parameter values. Derivation is a
// pure function, so the audio thread can rebuild its own copy at a piece boundary from a snapshot of
// the values the host and the editor set on their threads.
#pragma once

#include <array>

#include "effect/effect_config.h"
#include "effect/parameter_laws.h"

namespace effect {

// The normalised values as kept by the effect, by meaning.
using KeptValues = std::array<float, kParamIdCount>;

// Kept values that give the neutral working values the effect starts from (unit gains, 100 Hz and
// 2 kHz shelves, fine tune 1, 300 ms VU integration, ...), before any program or preference is applied.
KeptValues neutralKeptValues() noexcept;

struct WorkingValues {
  int processOn = 0;
  int multiBand = 0;
  double modeValue = 0.0;
  double monoStereo = 1.0;
  int linked = 1;
  double lr = 0.0;

  double fineTune = 1.0;
  double driveGain = 1.0;
  KneeSetting knee{0, 0.0};
  double ceilingGain = 1.0;
  double ceilingCopy = 1.0;
  float kneeAtCeiling = 1.0f;
  double makeupGain = 1.0;
  double outputGain = 1.0;
  double monoPassThroughGain = 1.0;  // the unprocessed channel of the mono kernels
  double mix = 1.0;

  double speed = 0.0;
  double releaseValue = 0.5;
  double releaseMultiplier = 1.0;
  std::array<double, 3> bandReleaseMultiplier{1.0, 1.0, 1.0};
  std::array<double, 3> saturationGain{1.0, 1.0, 1.0};
  std::array<double, 3> saturationInverse{1.0, 1.0, 1.0};

  double lowShelfGain = 1.0;
  double highShelfGain = 1.0;
  double lowShelfFrequency = 100.0;
  double highShelfFrequency = 2000.0;

  int meterSource = 1;
  double meterType = 0.0;
  int meterScaleFlag = 0;
  double reservedTimeMs = -1.0;

  int weqOn = 0;
  int longOn = 0;
  int autoOn = 0;
  int brickwallOn = 0;

  double vuIntegrationMs = 300.0;
  double vuReference = 0.1;
  double vuReferenceInverse = 10.0;
  double ppmIntegrationMs = 10.0;
  double ppmReturnMs = 1000.0;
  double ppmRatio = 0.01;
  double overThreshold = 3.0;
  double knobMode = 1.0;
};

// Level at which the compressor's static curve reaches a level, for the given knee.
float kneeTransfer(double level, KneeSetting knee) noexcept;
// Gain that restores full scale at the ceiling, times the drive gain and the ceiling copy.
float makeupGain(KneeSetting knee, float kneeAtCeiling, double driveGain, double ceilingCopy) noexcept;

// hostRate is the (clamped) sample rate; above 100 kHz, or in an edition without oversampling, WEQ is off.
WorkingValues deriveWorkingValues(const KeptValues& kept, const EffectConfig& config, double hostRate) noexcept;

}  // namespace effect
