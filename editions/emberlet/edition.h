// The reduced edition's data: parameter numbering, factory programs, preset-system constants and
// the per-user meter preferences it shares with the other editions.
#pragma once

#include <array>

#include "platform/vst2/aeffect.h"
#include "presets/edition_config.h"

namespace emberlet {

constexpr int kNumParams = 22;  // host parameters, and values in one program
constexpr int kNumPrograms = 13;

// Indices the effect answers to. 1, 7, 8, 10 and 17 to 21 carry no name; 7, 8, 10 and 18 to 21 live
// only in the program record. 23 to 28 are the per-user preferences, never seen by the host.
enum Param : int {
  kProcess = 0,
  kSpare1 = 1,
  kStereoMono = 2,
  kLink = 3,
  kSpeed = 4,
  kReleaseMul = 5,
  kDrive = 6,
  kLowAdjust = 9,
  kHighAdjust = 11,
  kKnee = 12,
  kOutput = 13,
  kMeters = 14,
  kMeterScale = 15,
  kMeterDelay = 16,
  kSpare17 = 17,
  kVuIntegr = 23,
  kVuRefer = 24,
  kPpmIntegr = 25,
  kPpmReturn = 26,
  kOverIndic = 27,
  kKnobMode = 28,
};
constexpr int kParamSlots = 29;  // indices 0..28

constexpr bool isProgramOnly(int index) noexcept {
  return index == 7 || index == 8 || index == 10 || (index >= 18 && index <= 21);
}
constexpr bool hasSlot(int index) noexcept {
  return index >= 0 && index < kParamSlots && index != 22 && !isProgramOnly(index);
}

// Copied into every program, so switching programs keeps them.
constexpr std::array<int, 5> kGlobalParams{kProcess, kStereoMono, kMeters, kMeterScale, kSpare17};

struct FactoryProgramValues {
  const char* name;
  std::array<float, kNumParams> values;
};
extern const std::array<FactoryProgramValues, kNumPrograms> kFactoryPrograms;

// The full edition's programs whose names these carry, in order.
constexpr std::array<int, kNumPrograms> kFullEditionProgramOf{0, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

// Named apart from CPresetSystemEffect::presetConfig, which answers the copy an effect holds.
const presets::PresetConfig& editionPresets();

// Meter preferences live under the full edition's word in every edition. Index 28 is read but this
// edition never writes it.
constexpr const char* kPreferenceKey = "Emberline20";
struct Preference {
  int index;
  const char* valueName;
  float fallback;
  bool saved;
};
constexpr std::array<Preference, 6> kPreferences{{
    {kVuIntegr, "vuintegration", 0.5f, true},
    {kVuRefer, "vureference", 0.41f, true},
    {kPpmIntegr, "ppmintegration", 0.5f, true},
    {kPpmReturn, "ppmreturn", 0.5f, true},
    {kOverIndic, "overcounter", 2.0f / 9.0f, true},
    {kKnobMode, "knobmode", 1.0f, false},
}};

}  // namespace emberlet
