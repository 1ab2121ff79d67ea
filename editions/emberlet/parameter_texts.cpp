/*
 * A compile-time table of ParamInfo entries, one per index, drives the names, labels, displays and
 * switch properties. Any index outside the table falls back to an empty entry, so none of the
 * public functions read past it. Switch positions come from the kept values, while gains and meter
 * times come from the working values.
 */
#include "editions/emberlet/parameter_texts.h"

#include <array>

#include "editions/emberlet/laws.h"
#include "effect/value_text.h"
#include "platform/vst2/audioeffect.h"

namespace emberlet {

namespace {

// Picks which formatter formatParameterDisplay uses for an index.
enum class Shown {
  Nothing,
  Switch,       // one of two texts, by x >= 0.5
  Percent,      // x * 100, 1 decimal
  ReleaseMul,   // the multiplier, 2 decimals
  Decibels,     // a gain in six-per-doubling decibels, 2 decimals
  MeterSource,  // Pre, GainRed, Post
  VuIntegration,
  VuReference,
  PpmIntegration,
  PpmReturn,
  OverThreshold,
};

// None reports no properties; Switch steps over 0..1 and ThreeWay over 0..2.
enum class Control { None, Switch, ThreeWay };

struct ParamInfo {
  const char* name = "";
  const char* label = "";
  Shown shown = Shown::Nothing;
  const char* on = "";  // switch texts
  const char* off = "";
  Control control = Control::None;
};

// Slots left unassigned keep the defaults: no name, no display and no control. kSpare1 and
// kSpare17 have no name but still report as switches. kMeterDelay has only a name, so its display
// stays empty. Leading and trailing spaces in the texts are kept as they are.
constexpr std::array<ParamInfo, kParamSlots> kInfo = [] {
  std::array<ParamInfo, kParamSlots> t{};
  t[kProcess] = {"Process", "", Shown::Switch, "On", "Off", Control::Switch};
  t[kSpare1] = {"", "", Shown::Nothing, "", "", Control::Switch};
  t[kStereoMono] = {"Stereo-Mono", "", Shown::Switch, "Stereo", "Mono", Control::Switch};
  t[kLink] = {"Link", "", Shown::Switch, "Linked", "Unlinked", Control::Switch};
  t[kSpeed] = {"Speed", "%", Shown::Percent};
  t[kReleaseMul] = {"ReleaseMul", "*", Shown::ReleaseMul};
  t[kDrive] = {"Drive", "dB", Shown::Decibels};
  t[kLowAdjust] = {"LowAdjust", "dB", Shown::Decibels};
  t[kHighAdjust] = {"HighAdjust", "dB", Shown::Decibels};
  t[kKnee] = {"Knee", "%", Shown::Percent};
  t[kOutput] = {"Output", "dB", Shown::Decibels};
  t[kMeters] = {"Meters", "", Shown::MeterSource, "", "", Control::ThreeWay};
  t[kMeterScale] = {"MeterScale", "", Shown::Switch, "PPM", "VU", Control::Switch};
  t[kMeterDelay] = {" MeterDelay ", ""};
  t[kSpare17] = {"", "", Shown::Nothing, "", "", Control::Switch};
  t[kVuIntegr] = {"VU Integr", "ms", Shown::VuIntegration};
  t[kVuRefer] = {"VU Refer", "dBFS", Shown::VuReference};
  t[kPpmIntegr] = {"PPM Integr", "ms", Shown::PpmIntegration};
  t[kPpmReturn] = {"PPM Return", "ms", Shown::PpmReturn};
  t[kOverIndic] = {"OverIndic", " samples ", Shown::OverThreshold};
  t[kKnobMode] = {"KnobMode", " ", Shown::Switch, " Linear ", " Circular "};
  return t;
}();

const ParamInfo& info(int index) noexcept {
  static constexpr ParamInfo kNone{};
  // The static empty entry stands in for every index out of range.
  return index >= 0 && index < kParamSlots ? kInfo[index] : kNone;
}

// The gain whose decibels a Decibels index shows.
double shownGain(int index, const WorkingValues& w) noexcept {
  switch (index) {
    case kDrive: return w.driveGain;
    case kLowAdjust: return w.lowGain;
    case kHighAdjust: return w.highGain;
    // The default covers kOutput, the one remaining Decibels index after drive and the two
    // shelves.
    default: return w.outputGain;
  }
}

// The meter-delay time; this edition never delays its meters.
constexpr float kNoMeterDelay = -1.0f;

}  // namespace

const char* parameterName(int index) noexcept {
  return info(index).name;
}
const char* parameterLabel(int index) noexcept {
  return info(index).label;
}

void formatParameterDisplay(int index, const KeptValues& kept, const WorkingValues& w, char* text) noexcept {
  *text = 0;
  const ParamInfo& p = info(index);
  // kept is read only for shown indices, which all lie within the table, so an out-of-range index
  // never indexes kept.
  const double x = p.shown == Shown::Nothing ? 0.0 : kept[index];
  switch (p.shown) {
    case Shown::Nothing: return;
    // A value of exactly 0.5 already shows the on text.
    case Shown::Switch: return copyHostText(text, x >= 0.5 ? p.on : p.off);
    case Shown::Percent: return floatToStringDecimals(static_cast<float>(x * 100.0), 1, text);
    // The multiplier after its law, not the normalised value.
    case Shown::ReleaseMul: return floatToStringDecimals(static_cast<float>(w.releaseMul), 2, text);
    case Shown::Decibels: return formatDecibels(static_cast<float>(shownGain(index, w)), 2, text);
    // Thirds of the range: 0.2 shows Pre, 0.5 GainRed and 0.8 Post.
    case Shown::MeterSource: return copyHostText(text, x < 0.3333333 ? "Pre" : x < 0.6666667 ? "GainRed" : "Post");
    case Shown::VuIntegration: return floatToStringDecimals(static_cast<float>(w.vuIntegrationMs), 1, text);
    case Shown::VuReference: return formatDecibels(static_cast<float>(w.vuReference), 1, text);
    case Shown::PpmIntegration: return floatToStringDecimals(static_cast<float>(w.ppmIntegrationMs), 3, text);
    case Shown::PpmReturn: return floatToStringDecimals(static_cast<float>(w.ppmReturnMs), 3, text);
    case Shown::OverThreshold: return floatToStringDecimals(static_cast<float>(w.overThreshold), 1, text);
  }
}

// The callers pass in-range indices for the cases below, since kept is read with them. Drive spans
// ±24 dB, so 0.75 shows 12. The shelves and output span ±12 dB, so 0.25 shows -6.
float parameterValueForDisplay(int index, const KeptValues& kept, const WorkingValues& w) noexcept {
  auto x = [&](int i) -> double { return kept[i]; };
  switch (index) {
    case kProcess: return static_cast<float>(w.processOn);
    // A fractional stereo value is rounded to the nearer of 0 and 1.
    case kStereoMono: return static_cast<float>(effect::nearest(w.stereoMono));
    case kLink: return static_cast<float>(w.linked);
    case kSpeed: return static_cast<float>(x(kSpeed) * 100.0);
    case kReleaseMul: return static_cast<float>(w.releaseMul);
    case kDrive: return static_cast<float>((x(kDrive) - 0.5) * 48.0);
    case kLowAdjust:
    case kHighAdjust:
    case kOutput: return static_cast<float>((x(index) - 0.5) * 24.0);
    case kKnee: return static_cast<float>(x(kKnee) * 100.0);
    // A fixed -1, because this edition never delays its meters.
    case kMeterDelay: return kNoMeterDelay;
    case kVuIntegr: return static_cast<float>(w.vuIntegrationMs);
    case kVuRefer: return static_cast<float>(w.vuReference);
    case kPpmIntegr: return static_cast<float>(w.ppmIntegrationMs);
    case kPpmReturn: return static_cast<float>(w.ppmReturnMs);
    case kOverIndic: return static_cast<float>(w.overThreshold);
    case kKnobMode: return static_cast<float>(w.knobMode);
    // The spare slots, kMeters, kMeterScale and every out-of-range index give 0.
    default: return 0.0f;
  }
}

bool parameterProperties(int index, VstParameterProperties* properties) noexcept {
  const Control control = info(index).control;
  // Returns false with properties untouched for a null pointer as well.
  if (control == Control::None || properties == nullptr) return false;
  constexpr VstInt32 kStepped = kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep;
  // Only two-state controls are flagged as switches; the three-way control is just stepped.
  properties->flags = control == Control::Switch ? (kStepped | kVstParameterIsSwitch) : kStepped;
  properties->minInteger = 0;
  properties->maxInteger = control == Control::Switch ? 1 : 2;
  properties->stepInteger = 1;
  properties->largeStepInteger = 1;
  return true;
}

}  // namespace emberlet
