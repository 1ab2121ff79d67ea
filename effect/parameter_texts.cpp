/*
 * Builds the host-facing texts for each parameter meaning: a compile-time table of names and
 * labels indexed by ParamId, a table of two-state switch texts, and three functions that read
 * them. formatParamDisplay writes the display string, taking switch states from kept values and
 * derived quantities (fine tune, multipliers, frequencies, meter times) from working values.
 * paramValueForDisplay gives the same quantities as floats in display units, and paramProperties
 * marks the switch and stepped parameters for the host. None of these functions keep state, so
 * they may be called in any order.
 */
#include "effect/parameter_texts.h"

#include <array>
#include <cmath>
#include <cstring>

#include "effect/value_text.h"
#include "platform/vst2/audioeffect.h"

namespace effect {

namespace {

// Fills every slot the table builder does not set, and is also the answer paramText gives for an
// id outside the table.
constexpr ParamText kUnnamed{"-", "-"};

// Runs once at compile time; ChannelSelector, ProgramOnly and None have no set call and keep the
// "-" pair.
constexpr std::array<ParamText, kParamIdCount> kTexts = [] {
  std::array<ParamText, kParamIdCount> t{};
  t.fill(kUnnamed);
  auto set = [&](ParamId id, const char* name, const char* label) { t[toInt(id)] = {name, label}; };
  set(ParamId::Process, " Process ", "");
  set(ParamId::Mode, " Mode", "");
  set(ParamId::MonoStereo, " Mono Stereo", "");
  set(ParamId::Link, " Link", "");
  set(ParamId::Drive, " Drive ", " dB ");
  set(ParamId::Knee, " Knee ", " % ");
  set(ParamId::Speed, " Speed ", " % ");
  set(ParamId::Release, " Release ", " * ");
  set(ParamId::HighAdjust, " HighAdjust ", " dB ");
  set(ParamId::LowAdjust, " LowAdjust ", " dB ");
  set(ParamId::HighFreq, " HighFreq ", " Hz ");
  set(ParamId::LowFreq, " LowFreq ", " Hz ");
  set(ParamId::Mix, " Mix ", " % ");
  set(ParamId::Ceiling, " Ceiling ", " dB ");
  set(ParamId::Output, " Output ", " dB ");
  set(ParamId::LowSat, " LowSat", " dB ");
  set(ParamId::MidSat, " MidSat ", " dB ");
  set(ParamId::HighSat, " HighSat ", " dB ");
  set(ParamId::LowRel, " LowRel ", " * ");
  set(ParamId::MidRel, " MidRel ", " * ");
  set(ParamId::HighRel, " HighRel ", " * ");
  set(ParamId::Meters, " Meters ", "");
  set(ParamId::MeterType, " MeterType ", "");
  set(ParamId::Reserved, "-", " ms ");
  set(ParamId::FineTune, " FineTune ", " % ");
  set(ParamId::MeterScale, " MeterScale ", " dB ");
  set(ParamId::Weq, " WEQ ", "");
  set(ParamId::Long, " Long ", "");
  set(ParamId::Auto, " Auto ", "");
  set(ParamId::Brickwall, " Brickwall ", "");
  set(ParamId::LR, " L R ", "");
  set(ParamId::VuIntegr, " VU Integr ", " ms ");
  set(ParamId::VuRefer, " VU Refer ", " dBFS ");
  set(ParamId::PpmIntegr, " PPM Integr ", " ms ");
  set(ParamId::PpmReturn, " PPM Return ", " ms ");
  set(ParamId::OverIndic, " OverIndic ", " samples ");
  set(ParamId::KnobMode, " Knob Mode ", " ");
  set(ParamId::WeqSlot, "-", "");
  return t;
}();

// Two-state displays: the text when the value is at least one half, and the text below it.
struct SwitchTexts {
  ParamId id;
  const char* on;
  const char* off;
};
// formatParamDisplay scans this list before its switch, so an id listed here never reaches the
// switch. For example, Process at 0.5 or above shows " On ".
constexpr std::array<SwitchTexts, 9> kSwitchTexts{{
    {ParamId::Process, " On ", " Off "},
    {ParamId::Mode, " MultiBand ", " SingleBnd "},
    {ParamId::Link, " Linked ", " Unlinked "},
    {ParamId::MeterType, " PPM ", " VU "},
    {ParamId::Weq, " WEQ ", " Off "},
    {ParamId::Long, " Long ", " Off "},
    {ParamId::Auto, " Auto ", " Off "},
    {ParamId::Brickwall, " BrickWall ", " Off "},
    {ParamId::KnobMode, " Linear ", " Circular "},
}};

void put(char* text, const char* source) { copyHostText(text, source); }

// A NaN or infinite value writes nothing, so the text stays empty because formatParamDisplay
// cleared it first.
void number(char* text, double value, int decimals) {
  if (!std::isfinite(value)) return;
  floatToStringDecimals(static_cast<float>(value), decimals, text);
}

}  // namespace

ParamText paramText(ParamId id) noexcept {
  const int i = toInt(id);
  return i >= 0 && i < kParamIdCount ? kTexts[i] : kUnnamed;
}

void formatParamDisplay(ParamId id, const KeptValues& kept, const WorkingValues& w, const EffectConfig& config,
                        char* text) noexcept {
  *text = 0;
  // Ids at or past Count read no kept value and use 0.
  const double x = id < ParamId::Count ? kept[toInt(id)] : 0.0;
  // MeterScale shows a range chosen by the working flag rather than by its kept value.
  if (id == ParamId::MeterScale) {
    put(text, w.meterScaleFlag != 0 ? "-40..+6" : "-20..+3");
    return;
  }
  for (const SwitchTexts& s : kSwitchTexts) {
    if (s.id == id) {
      put(text, x >= 0.5 ? s.on : s.off);
      return;
    }
  }
  // Ceiling and Output spread by the square root of fine tune, as levelGain does. With fine tune
  // 0.25 and x = 1, 0.5 * 12 shows 6.00.
  const double sqrtFt = std::sqrt(w.fineTune);
  switch (id) {
    // From lr 0.333 upward the display is " L-R " whatever monoStereo holds; these are the same
    // thresholds channelSelectorValue uses.
    case ParamId::MonoStereo:
      if (w.lr < 0.333)
        put(text, w.monoStereo >= 0.5 ? " Stereo " : " Mono ");
      else
        put(text, " L-R ");
      return;
    // Spans ±24 dB scaled by fine tune. With x = 0.75 and fine tune 0.5, (36 - 24) * 0.5 shows
    // 6.00.
    case ParamId::Drive: return number(text, (x * 48.0 - 24.0) * w.fineTune, 2);
    case ParamId::Knee:
    case ParamId::Speed:
    case ParamId::Mix: return number(text, x * 100.0, 1);
    case ParamId::Release: return number(text, w.releaseMultiplier, 2);
    case ParamId::HighAdjust:
    case ParamId::LowAdjust: return number(text, w.fineTune * (x * 24.0 - 12.0), 2);
    case ParamId::HighFreq: return number(text, w.highShelfFrequency, 0);
    // Shows twice the working low-shelf frequency: at x = 0 that is 2 * 12.5, shown as 25.0.
    case ParamId::LowFreq: return number(text, 2.0 * w.lowShelfFrequency, 1);
    case ParamId::Ceiling:
    case ParamId::Output: return number(text, sqrtFt * (x * 24.0 - 12.0), 2);
    case ParamId::LowSat:
    case ParamId::MidSat:
    case ParamId::HighSat: {
      // The even decibel figure of the edition's saturation law: spanDb across the range, centred on 0.
      const double span = config.bandSaturationDisplaySpanDb;
      // With a span of 24 and x = 0.25, 6 - 12 shows -6.00.
      return number(text, x * span - span / 2.0, 2);
    }
    case ParamId::LowRel: return number(text, w.bandReleaseMultiplier[0], 2);
    case ParamId::MidRel: return number(text, w.bandReleaseMultiplier[1], 2);
    case ParamId::HighRel: return number(text, w.bandReleaseMultiplier[2], 2);
    case ParamId::Meters:
      // The thresholds sit at thirds, so the three texts follow the same split as meterSource's
      // min(2, int(3x)).
      put(text, x < 0.3333333 ? " Pre " : x < 0.6666667 ? " GainRed " : " Post ");
      return;
    case ParamId::Reserved:
    case ParamId::WeqSlot: put(text, "-"); return;
    case ParamId::FineTune: return number(text, w.fineTune * 100.0, 0);
    case ParamId::LR:
      put(text, w.lr < 0.333 ? " OO-O" : w.lr < 0.66 ? " L " : " R ");
      return;
    case ParamId::VuIntegr: return number(text, w.vuIntegrationMs, 0);
    case ParamId::VuRefer: return number(text, w.vuReference, 1);
    case ParamId::PpmIntegr: return number(text, w.ppmIntegrationMs, 0);
    case ParamId::PpmReturn: return number(text, w.ppmReturnMs, 0);
    // The working threshold is already a whole count of 1..10 samples, written without decimals.
    case ParamId::OverIndic: float2string(static_cast<float>(w.overThreshold), text, 12); return;
    default: return;
  }
}

// Unlike formatParamDisplay, switch states here come from the working values, and the saturation
// bands return the working gain rather than the decibel figure the text shows. Drive's (x - 0.5) *
// 48 equals the text's x * 48 - 24.
float paramValueForDisplay(ParamId id, const KeptValues& kept, const WorkingValues& w) noexcept {
  const double x = id < ParamId::Count ? kept[toInt(id)] : 0.0;
  switch (id) {
    case ParamId::Process: return static_cast<float>(w.processOn);
    case ParamId::Mode: return static_cast<float>(w.multiBand);
    case ParamId::Link: return static_cast<float>(w.linked);
    case ParamId::Weq: return static_cast<float>(w.weqOn);
    case ParamId::Long: return static_cast<float>(w.longOn);
    case ParamId::Auto: return static_cast<float>(w.autoOn);
    case ParamId::Brickwall: return static_cast<float>(w.brickwallOn);
    // Rounds to 0 or 1 and ignores lr, unlike the text, which shows L-R.
    case ParamId::MonoStereo: return static_cast<float>(nearest(w.monoStereo));
    case ParamId::Drive: return static_cast<float>((x - 0.5) * 48.0 * w.fineTune);
    case ParamId::Knee:
    case ParamId::Speed:
    case ParamId::Mix: return static_cast<float>(x * 100.0);
    case ParamId::Release: return static_cast<float>(w.releaseMultiplier);
    case ParamId::HighAdjust:
    case ParamId::LowAdjust: return static_cast<float>((x - 0.5) * 24.0 * w.fineTune);
    case ParamId::HighFreq: return static_cast<float>(w.highShelfFrequency);
    case ParamId::LowFreq: return static_cast<float>(2.0 * w.lowShelfFrequency);
    case ParamId::Ceiling:
    case ParamId::Output: return static_cast<float>(std::sqrt(w.fineTune) * (x - 0.5) * 24.0);
    case ParamId::LowSat: return static_cast<float>(w.saturationGain[0]);
    case ParamId::MidSat: return static_cast<float>(w.saturationGain[1]);
    case ParamId::HighSat: return static_cast<float>(w.saturationGain[2]);
    case ParamId::LowRel: return static_cast<float>(w.bandReleaseMultiplier[0]);
    case ParamId::MidRel: return static_cast<float>(w.bandReleaseMultiplier[1]);
    case ParamId::HighRel: return static_cast<float>(w.bandReleaseMultiplier[2]);
    case ParamId::Reserved: return static_cast<float>(w.reservedTimeMs);
    case ParamId::FineTune: return static_cast<float>(w.fineTune);
    case ParamId::VuIntegr: return static_cast<float>(w.vuIntegrationMs);
    case ParamId::VuRefer: return static_cast<float>(w.vuReference);
    case ParamId::PpmIntegr: return static_cast<float>(w.ppmIntegrationMs);
    case ParamId::PpmReturn: return static_cast<float>(w.ppmReturnMs);
    case ParamId::OverIndic: return static_cast<float>(w.overThreshold);
    case ParamId::KnobMode: return static_cast<float>(w.knobMode);
    default: return 0.0f;
  }
}

// The ranges match the quantised laws: Meters has three sources (0..2), and FineTune has four
// factors (0..3, for 0.125 up to 1).
bool paramProperties(ParamId id, VstParameterProperties* properties) noexcept {
  // Writes every integer field and returns true, so each case can return it directly; properties
  // is written only for the ids listed below, and the false path leaves it untouched.
  auto fill = [&](VstInt32 flags, VstInt32 maxInteger) {
    properties->flags = flags;
    properties->minInteger = 0;
    properties->maxInteger = maxInteger;
    properties->stepInteger = 1;
    properties->largeStepInteger = 1;
    return true;
  };
  // A switch is stepped as well, with the integer range limited to 0..1 by fill.
  constexpr VstInt32 kSwitch = kVstParameterIsSwitch | kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep;
  constexpr VstInt32 kStepped = kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep;
  switch (id) {
    case ParamId::Process:
    case ParamId::Mode:
    case ParamId::MonoStereo:
    case ParamId::Link:
    case ParamId::MeterType:
    case ParamId::MeterScale:
    case ParamId::Weq:
    case ParamId::WeqSlot:
    case ParamId::Long:
    case ParamId::Auto:
    case ParamId::Brickwall: return fill(kSwitch, 1);
    case ParamId::Meters: return fill(kStepped, 2);
    case ParamId::FineTune: return fill(kStepped, 3);
    default: return false;
  }
}

}  // namespace effect
