// The parameters of the Emberline effects by meaning, and the laws that turn a normalised value (0..1)
// into the working value the DSP uses or the number a display shows. Every law exists once, here; the
// effect, the editor and the tests all call these functions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace effect {

// What a parameter index means. Each edition maps its own indices onto these (see EffectConfig).
enum class ParamId : std::uint8_t {
  Process,
  Mode,
  MonoStereo,
  Link,
  Drive,
  Knee,
  Speed,
  Release,
  HighAdjust,
  LowAdjust,
  HighFreq,
  LowFreq,
  Mix,
  Ceiling,
  Output,
  LowSat,
  MidSat,
  HighSat,
  LowRel,
  MidRel,
  HighRel,
  Meters,
  MeterType,
  Reserved,  // a kept time in milliseconds that nothing else uses
  FineTune,
  MeterScale,
  Weq,
  Long,
  Auto,
  Brickwall,
  LR,
  VuIntegr,
  VuRefer,
  PpmIntegr,
  PpmReturn,
  OverIndic,
  KnobMode,
  ChannelSelector,  // hidden: sets Mono Stereo and L R together
  ProgramOnly,      // lives only in the program record
  WeqSlot,          // stored in the program, never switches oversampling (first edition)
  None,             // no parameter at this index
  Count
};

constexpr int kParamIdCount = static_cast<int>(ParamId::Count);
constexpr int toInt(ParamId id) noexcept { return static_cast<int>(id); }

// Rounding of a non-negative value as the effect does it everywhere.
constexpr int nearest(double v) noexcept { return static_cast<int>(v + 0.5); }

// A normalised value from the host, made safe: NaN is refused (nothing), the rest clamped to 0..1.
inline bool sanitizeNormalized(float& value) noexcept {
  if (std::isnan(value)) return false;
  value = std::clamp(value, 0.0f, 1.0f);
  return true;
}

// Fine tune scales the ranges of Drive, the shelves, Ceiling and Output: 0.125, 0.25, 0.5 or 1.
inline double fineTuneFactor(double x) noexcept { return std::pow(0.125, 1.0 - nearest(3.0 * x) / 3.0); }

inline double driveGain(double x, double ft) noexcept {
  return std::pow(std::pow(256.0, ft), x) / std::pow(16.0, ft);
}
inline double shelfGain(double x, double ft) noexcept { return std::pow(std::pow(16.0, ft), x) / std::pow(4.0, ft); }
// Ceiling and Output share one law, spread by the square root of the fine-tune factor.
inline double levelGain(double x, double ft) noexcept {
  const double s = std::sqrt(ft);
  return std::pow(std::pow(16.0, s), x) / std::pow(4.0, s);
}
inline double releaseMultiplier(double x) noexcept { return std::pow(16.0, x) * 0.25; }
inline double highShelfFrequency(double x) noexcept { return 1000.0 * std::pow(16.0, x); }
inline double lowShelfFrequency(double x) noexcept { return 12.5 * std::pow(16.0, x); }

// Band saturation gains and band release multipliers differ between editions: base^x * scale.
struct ExponentialLaw {
  double base;
  double scale;
  double operator()(double x) const noexcept { return std::pow(base, x) * scale; }
};

inline int meterSource(double x) noexcept { return std::min(2, static_cast<int>(3.0 * x)); }

// The reserved time parameter: below 0.06125 it is off (time -1) and keeps 0; otherwise the value is
// raised to at least 0.125 and kept.
struct ReservedValue {
  float kept;
  double timeMs;
};
inline ReservedValue reservedLaw(float x) noexcept {
  if (x < 0.06125f) return {0.0f, -1.0};
  const float kept = std::max(x, 0.125f);
  return {kept, (kept - 0.125) * 1000.0 / 0.875};
}

inline double vuIntegrationMs(double x) noexcept { return 30.0 * std::pow(100.0, x); }
inline double vuReference(double x) noexcept { return std::pow(0.06125, 1.0 - x); }
inline double ppmIntegrationMs(double x) noexcept { return std::pow(101.0, x) - 1.0; }
inline double ppmReturnMs(double x) noexcept { return 100.0 * std::pow(100.0, x); }
// The over indicator keeps its value quantised to ninths; the threshold is 1..10 samples.
inline float overIndicQuantized(float x) noexcept { return static_cast<float>(nearest(9.0 * x)) / 9.0f; }
// The quantised float is not an exact ninth; rounding gives the whole number of samples it stands for.
inline double overThreshold(float quantized) noexcept { return nearest(9.0 * quantized) + 1.0; }

// Channel selector: how one hidden value sets Mono Stereo and L R.
struct ChannelChoice {
  float monoStereo;
  float lr;
};
inline ChannelChoice channelChoice(double selector) noexcept {
  if (selector < 0.25) return {0.0f, 0.0f};
  if (selector < 0.5) return {0.0f, 0.5f};
  if (selector < 0.75) return {0.0f, 1.0f};
  return {1.0f, 0.0f};
}
inline float channelSelectorValue(double monoStereo, double lr) noexcept {
  if (lr < 0.333) return monoStereo < 0.5 ? 0.0f : 1.0f;
  return lr < 0.66 ? 0.333f : 0.667f;
}

// Knee: below 0.25 a soft curve (mode 0) with amount 4x, above it mode 1 with amount (x - 0.25) / 0.75.
struct KneeSetting {
  int mode;
  double amount;
};
inline KneeSetting kneeLaw(double x) noexcept {
  if (x < 0.25) return {0, 4.0 * x};
  return {1, (x - 0.25) / 0.75};
}

}  // namespace effect
