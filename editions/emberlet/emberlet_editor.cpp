#include "editions/emberlet/emberlet_editor.h"

#include <array>
#include <cstdint>
#include <initializer_list>

#include "editor/emberlet_layout.h"
#include "resources/emberlet_artwork.h"

namespace emberlet {

namespace {

using editor::Mirror;
using editor::MirrorRule;
using editor::Route;
using editor::TagRoute;
using emberline2::EntryLaw;
using emberline2::EntryRule;

// Clicking a needle meter stores its level here; no control shows the value.
constexpr std::int32_t kNeedleMeterTag = kSpare17;
constexpr std::int32_t kMainPageSwitch = 60;
constexpr std::int32_t kSettingsPageSwitch = 61;
// Indices 0..61: the settings page's switch is the last the editor follows.
constexpr std::size_t kParameterCount = 62;

constexpr std::array<MirrorRule, kParameterCount> kMirrorRules = [] {
  std::array<MirrorRule, kParameterCount> rules{};
  const auto set = [&rules](std::initializer_list<int> indices, MirrorRule rule) {
    for (const int index : indices) rules[static_cast<std::size_t>(index)] = rule;
  };
  set({kProcess}, {.action = Mirror::Control, .latency = true});
  set({kStereoMono, kLink, kMeters, kMeterScale}, {.action = Mirror::Control});
  set({kSpeed}, {.action = Mirror::Control, .readoutMode = kReadoutPercent, .latency = true});
  set({kReleaseMul}, {.action = Mirror::Control, .readoutMode = kReadoutPlain});
  set({kDrive, kLowAdjust, kHighAdjust, kOutput}, {.action = Mirror::Control, .readoutMode = kReadoutDecibel});
  set({kKnee}, {.action = Mirror::Control, .readoutMode = kReadoutPercent});
  set({kVuIntegr, kVuRefer, kPpmIntegr, kPpmReturn, kOverIndic}, {.action = Mirror::Control, .display = true});
  set({kMainPageSwitch, kSettingsPageSwitch}, {.action = Mirror::SwapPage});
  return rules;
}();

// The meter delay and the meter preferences are the editor's own: the host records no automation
// for them.
constexpr TagRoute kRoutes[] = {
    {kMeterDelay, Route::EditorSetting}, {kNeedleMeterTag, Route::MeterClick}, {kVuIntegr, Route::EditorSetting},
    {kVuRefer, Route::EditorSetting},    {kPpmIntegr, Route::EditorSetting},   {kPpmReturn, Route::EditorSetting},
    {kOverIndic, Route::EditorSetting},  {kKnobMode, Route::EditorSetting},
};

// The meters and the page switches (and the LED tags the other editions use) show nothing under
// the pointer.
constexpr std::int32_t kHoverMisses[] = {kNeedleMeterTag, kMainPageSwitch, kSettingsPageSwitch, 62, 63};

constexpr EntryRule kEntryRules[] = {
    {kSpeed, EntryLaw::Percent},   {kReleaseMul, EntryLaw::Release}, {kDrive, EntryLaw::Drive},
    {kLowAdjust, EntryLaw::Shelf}, {kHighAdjust, EntryLaw::Shelf},   {kKnee, EntryLaw::Percent},
    {kOutput, EntryLaw::Shelf},
};

}  // namespace

const editor::EditorConfig& editorConfig() {
  static const editor::EditorConfig kConfig{
      .window = {layout::kEditorRect, layout::kMainPageRect, layout::kSettingsPageRect, layout::bitmap::kMainBackground,
                 layout::bitmap::kSettingsBackground},
      .controls = {.mainPage = layout::tables().mainPage,
                   .settingsPage = layout::tables().settingsPage,
                   .valueEntry = &layout::tables().valueEntry,
                   .meters = editor::MeterKind::Needle,
                   .needleMeters = layout::tables().needleMeters,
                   .needleMetersAt = layout::kNeedleMetersAt},
      .strip = presets::kEmberletStrip,
      .registerArtwork = registerEmberletArtwork,
      .rules = {kMirrorRules, kRoutes, kNumParams, kHoverMisses},
      // Without FineTune the decibel laws take the scale 1.
      .parameters = {.meters = kMeters, .knobMode = kKnobMode},
      .entryRules = kEntryRules,
      .hostSetsKnobMode = true,
  };
  return kConfig;
}

}  // namespace emberlet
