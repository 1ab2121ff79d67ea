// Everything in which the editions of the Emberline effect differ, as one constant object that the
// shared effect class reads: identity, parameter numbering and texts, laws, ring sizes, latency.
#pragma once

#include <array>
#include <span>

#include "effect/parameter_laws.h"
#include "platform/vst2/aeffect.h"
#include "presets/edition_config.h"

namespace effect {

// Largest parameter index any edition uses, plus one.
constexpr int kMaxParamIndex = 72;

// Three values chosen by the sample rate: below 50 kHz, below 100 kHz, above.
struct RateBands {
  std::array<int, 3> value;
  int at(double rate) const noexcept { return value[rate < 50000.0 ? 0 : rate < 100000.0 ? 1 : 2]; }
};

struct EffectConfig {
  presets::PresetConfig presets;  // unique ID, P, N, registry word, factory programs

  const char* effectName;
  const char* productString;
  VstInt32 vendorVersion;

  // Edition index -> meaning. Indices beyond the table mean None.
  std::array<ParamId, kMaxParamIndex> paramAt;
  // Parameters whose value is copied into every program (kept equal in all programs).
  std::span<const ParamId> globalParams;
  // Per-user preferences in the order they are read at construction, and in the order they are
  // written at destruction.
  std::span<const ParamId> preferenceLoadOrder;
  std::span<const ParamId> preferenceSaveOrder;

  ExponentialLaw bandSaturation;
  ExponentialLaw bandRelease;
  // The saturation displays show x * span - span / 2 decibels.
  double bandSaturationDisplaySpanDb;

  // Oversampling (WEQ) exists in this edition, with its matching delays when it is off. Without it the
  // kernels run directly on the host's samples.
  bool hasOversampling;
  // In the mono kernels, the channel passed through unprocessed takes the output gain.
  bool monoPassThroughScaled;
  // The latency added by the oversampler's delays counts in this edition.
  bool oversamplerLatency;
  RateBands latencyBase;      // samples before the oversampler's share
  RateBands delayRingLength;  // dry/wet ring length L
  RateBands peakWindowLength; // look-ahead window W

  // Index of a meaning in this edition, or -1.
  int indexOf(ParamId id) const noexcept {
    for (int i = 0; i < kMaxParamIndex; ++i)
      if (paramAt[i] == id) return i;
    return -1;
  }
  ParamId meaningOf(VstInt32 index) const noexcept {
    return index >= 0 && index < kMaxParamIndex ? paramAt[index] : ParamId::None;
  }
};

}  // namespace effect
