/*
 * Builds the kept parameter values that stand for a neutral setting, and turns a set of kept
 * values plus the effect configuration and host rate into the working values the processing reads.
 * The knee helpers carry the order that matters: the knee law's inverse is taken at the reciprocal
 * of the ceiling gain, and that result feeds the makeup gain. The fine-tune factor is derived
 * first because the drive, ceiling, output and shelf gains all take it.
 */
#include "effect/working_values.h"

#include <cmath>

namespace effect {

// Starts from a value-initialised KeptValues, so every parameter not set below keeps that initial
// value rather than a neutral one.
KeptValues neutralKeptValues() noexcept {
  KeptValues kept{};
  auto set = [&](ParamId id, float v) { kept[toInt(id)] = v; };
  set(ParamId::MonoStereo, 1.0f);
  set(ParamId::Link, 1.0f);
  set(ParamId::Drive, 0.5f);
  set(ParamId::Release, 0.5f);
  set(ParamId::HighAdjust, 0.5f);
  set(ParamId::LowAdjust, 0.5f);
  set(ParamId::HighFreq, 0.25f);  // 2 kHz
  set(ParamId::LowFreq, 0.75f);   // 100 Hz
  set(ParamId::Mix, 1.0f);
  set(ParamId::Ceiling, 0.5f);
  set(ParamId::Output, 0.5f);
  set(ParamId::LowSat, 0.5f);
  set(ParamId::MidSat, 0.5f);
  set(ParamId::HighSat, 0.5f);
  set(ParamId::LowRel, 0.5f);
  set(ParamId::MidRel, 0.5f);
  set(ParamId::HighRel, 0.5f);
  set(ParamId::FineTune, 1.0f);
  set(ParamId::VuIntegr, 0.5f);
  set(ParamId::VuRefer, 0.41f);
  set(ParamId::PpmIntegr, 0.5f);
  set(ParamId::PpmReturn, 0.5f);
  set(ParamId::OverIndic, 2.0f / 9.0f);
  set(ParamId::KnobMode, 1.0f);
  return kept;
}

// Inputs at or above 1 pass through unchanged. Any mode other than 0 takes the second law. Mode 0
// with k = 1 and x = 0.75 gives (2 - sqrt(4 - 3)) / 2 = 0.5, and y(0.5) = 0.75 checks it.
float kneeTransfer(double x, KneeSetting knee) noexcept {
  if (x >= 1.0) return static_cast<float>(x);
  const double k = knee.amount;
  if (knee.mode == 0) {
    // Besides being the identity law, this branch keeps the formula below from dividing by 2k = 0.
    if (k == 0.0) return static_cast<float>(x);
    // Inverse of y(S) = (1 - k) S + k (2S - S^2).
    return static_cast<float>(((1.0 + k) - std::sqrt((1.0 + k) * (1.0 + k) - 4.0 * k * x)) / (2.0 * k));
  }
  // Inverse of S' = S U / (S + U - 1), y = 2S' - S'^2.
  const double u = 1.4 * std::pow(30.0, 1.0 - std::pow(k, 0.125));
  // With k = 1, u = 1.4; x = 0.75 gives s = 0.5 and a result of 0.4 * 0.5 / 0.9 ≈ 0.222.
  const double s = 1.0 - std::sqrt(1.0 - x);
  return static_cast<float>((u - 1.0) * s / (u - s));
}

// Applies the forward knee law to the knee value at the ceiling, scaled down by 1e-6 and back up.
// At 1 or above the law saturates and c is held at 1e6. A mode other than 0 or 1 leaves c at 0,
// which gives zero gain.
float makeupGain(KneeSetting knee, float kneeAtCeiling, double driveGain, double ceilingCopy) noexcept {
  const double b = 1e-6 * kneeAtCeiling;
  const double k = knee.amount;
  double c = 0.0;
  if (knee.mode == 0) {
    c = b < 1.0 ? ((1.0 - k) * b + k * (2.0 * b - b * b)) / 1e-6 : 1e6;
  } else if (knee.mode == 1) {
    const double u = 1.4 * std::pow(30.0, 1.0 - std::pow(k, 0.125));
    const double bs = u * b / (b + u - 1.0);
    c = bs < 1.0 ? (2.0 * bs - bs * bs) / 1e-6 : 1e6;
  }
  return static_cast<float>(c * driveGain * ceilingCopy);
}

WorkingValues deriveWorkingValues(const KeptValues& kept, const EffectConfig& config, double hostRate) noexcept {
  auto x = [&](ParamId id) -> double { return kept[toInt(id)]; };
  WorkingValues w;
  w.processOn = nearest(x(ParamId::Process));
  w.modeValue = x(ParamId::Mode);
  w.multiBand = nearest(w.modeValue);
  w.monoStereo = x(ParamId::MonoStereo);
  w.linked = nearest(x(ParamId::Link));
  w.lr = x(ParamId::LR);

  w.fineTune = fineTuneFactor(x(ParamId::FineTune));
  w.driveGain = driveGain(x(ParamId::Drive), w.fineTune);
  w.knee = kneeLaw(x(ParamId::Knee));
  w.ceilingGain = levelGain(x(ParamId::Ceiling), w.fineTune);
  w.ceilingCopy = w.ceilingGain;
  // This needs the ceiling gain, and makeupGain on the next line needs this value, so these three
  // steps keep their order.
  w.kneeAtCeiling = kneeTransfer(1.0 / w.ceilingGain, w.knee);
  w.makeupGain = makeupGain(w.knee, w.kneeAtCeiling, w.driveGain, w.ceilingCopy);
  w.outputGain = levelGain(x(ParamId::Output), w.fineTune);
  // Unity unless the configuration asks for pass-through to follow the output gain.
  w.monoPassThroughGain = config.monoPassThroughScaled ? w.outputGain : 1.0;
  w.mix = x(ParamId::Mix);

  w.speed = x(ParamId::Speed);
  w.releaseValue = x(ParamId::Release);
  w.releaseMultiplier = releaseMultiplier(w.releaseValue);
  const ParamId sats[3] = {ParamId::LowSat, ParamId::MidSat, ParamId::HighSat};
  const ParamId rels[3] = {ParamId::LowRel, ParamId::MidRel, ParamId::HighRel};
  for (int band = 0; band < 3; ++band) {
    w.saturationGain[band] = config.bandSaturation(x(sats[band]));
    w.saturationInverse[band] = 1.0 / w.saturationGain[band];
    w.bandReleaseMultiplier[band] = config.bandRelease(x(rels[band]));
  }

  w.highShelfGain = shelfGain(x(ParamId::HighAdjust), w.fineTune);
  w.lowShelfGain = shelfGain(x(ParamId::LowAdjust), w.fineTune);
  w.highShelfFrequency = highShelfFrequency(x(ParamId::HighFreq));
  w.lowShelfFrequency = lowShelfFrequency(x(ParamId::LowFreq));

  w.meterSource = meterSource(x(ParamId::Meters));
  w.meterType = x(ParamId::MeterType);
  w.meterScaleFlag = nearest(x(ParamId::MeterScale));
  w.reservedTimeMs = reservedLaw(kept[toInt(ParamId::Reserved)]).timeMs;

  // Forced off whenever the build has no oversampling or the host rate exceeds 100 kHz, whatever
  // the parameter says.
  w.weqOn = config.hasOversampling && hostRate <= 100000.0 ? nearest(x(ParamId::Weq)) : 0;
  w.longOn = nearest(x(ParamId::Long));
  w.autoOn = nearest(x(ParamId::Auto));
  w.brickwallOn = nearest(x(ParamId::Brickwall));

  w.vuIntegrationMs = vuIntegrationMs(x(ParamId::VuIntegr));
  w.vuReference = vuReference(x(ParamId::VuRefer));
  w.vuReferenceInverse = 1.0 / w.vuReference;
  w.ppmIntegrationMs = ppmIntegrationMs(x(ParamId::PpmIntegr));
  w.ppmReturnMs = ppmReturnMs(x(ParamId::PpmReturn));
  w.ppmRatio = w.ppmIntegrationMs / w.ppmReturnMs;
  w.overThreshold = overThreshold(kept[toInt(ParamId::OverIndic)]);
  w.knobMode = x(ParamId::KnobMode);
  return w;
}

}  // namespace effect
