/*
 * Builds the starting kept values and turns kept values into the working values the DSP reads.
 * deriveWorkingValues maps each kept value through the shared laws in a fixed order. The later
 * fields depend on earlier ones: makeup on knee and drive, the VU inverse on the reference, and
 * the PPM ratio on both PPM times.
 */
#include "editions/emberlet/working_values.h"

namespace emberlet {

KeptValues neutralKeptValues() noexcept {
  KeptValues kept{};
  kept[kStereoMono] = 1.0f;
  kept[kLink] = 1.0f;
  // 0.5 is the middle of each bipolar control: zero decibels, unit gain and the GainRed meter
  // source.
  for (const int unit : {kReleaseMul, kDrive, kLowAdjust, kHighAdjust, kOutput, kMeters}) kept[unit] = 0.5f;
  // Written last, so an index that also appears above takes its preference fallback.
  for (const Preference& p : kPreferences) kept[p.index] = p.fallback;
  return kept;
}

namespace {

effect::WorkingValues meterView(const WorkingValues& w) noexcept {
  effect::WorkingValues m;
  m.meterSource = w.meterSource;
  m.meterType = w.meterScale;
  m.vuIntegrationMs = w.vuIntegrationMs;
  m.vuReference = w.vuReference;
  m.vuReferenceInverse = w.vuReferenceInverse;
  m.ppmIntegrationMs = w.ppmIntegrationMs;
  m.ppmReturnMs = w.ppmReturnMs;
  m.ppmRatio = w.ppmRatio;
  // Held at unity here, so GainRed depends only on the makeup gain.
  m.ceilingGain = 1.0;
  m.makeupGain = w.makeupValue;
  m.overThreshold = w.overThreshold;
  return m;
}

}  // namespace

WorkingValues deriveWorkingValues(const KeptValues& kept) noexcept {
  // This edition has no fine tune: every law runs at its full range.
  constexpr double kFullRange = 1.0;
  auto x = [&](int index) -> double { return kept[index]; };
  WorkingValues w;
  w.processOn = effect::nearest(x(kProcess));
  w.stereoMono = x(kStereoMono);
  w.linked = effect::nearest(x(kLink));

  w.speed = x(kSpeed);
  w.releaseMul = effect::releaseMultiplier(x(kReleaseMul));
  w.driveGain = effect::driveGain(x(kDrive), kFullRange);
  w.knee = effect::kneeLaw(x(kKnee));
  // Must follow the knee and drive lines, because it reads both values.
  w.makeupValue = effect::makeupGain(w.knee, 1.0f, w.driveGain, 1.0);
  w.lowGain = effect::shelfGain(x(kLowAdjust), kFullRange);
  w.highGain = effect::shelfGain(x(kHighAdjust), kFullRange);
  w.outputGain = effect::levelGain(x(kOutput), kFullRange);

  w.meterSource = effect::meterSource(x(kMeters));
  w.meterScale = x(kMeterScale);
  w.vuIntegrationMs = effect::vuIntegrationMs(x(kVuIntegr));
  w.vuReference = effect::vuReference(x(kVuRefer));
  // The default reference of 0.1 gives 10.
  w.vuReferenceInverse = 1.0 / w.vuReference;
  w.ppmIntegrationMs = effect::ppmIntegrationMs(x(kPpmIntegr));
  w.ppmReturnMs = effect::ppmReturnMs(x(kPpmReturn));
  // The defaults of 10 ms and 1000 ms give 0.01.
  w.ppmRatio = w.ppmIntegrationMs / w.ppmReturnMs;
  w.overThreshold = effect::overThreshold(kept[kOverIndic]);
  w.knobMode = x(kKnobMode);
  // Kept last so the copy takes every finished meter field.
  w.meters = meterView(w);
  return w;
}

}  // namespace emberlet
