/*
 * Describes the full edition's editor as data: named tag constants, a mirror rule for each of the
 * 58 editor indices, routes for the editor-setting tags and the latency area, the tags that show
 * nothing under the pointer, and the window and control tables. editorConfig() gathers all of it
 * into one EditorConfig, built on its first call. Both the editor class and the first edition's
 * renumbered configuration start from that object.
 */
#include "editions/emberline2/emberline2_editor.h"

#include <array>
#include <initializer_list>

#include "resources/emberline2_artwork.h"

namespace emberline2 {

namespace {

using editor::Mirror;
using editor::MirrorRule;
using editor::Route;
using editor::TagRoute;

constexpr std::int32_t kMonoStereo = 2;
constexpr std::int32_t kMeters = 21;
constexpr std::int32_t kFineTune = 24;
constexpr std::int32_t kMeterScale = 25;
constexpr std::int32_t kLeftRight = 30;
constexpr std::int32_t kKnobMode = 48;
constexpr std::int32_t kMainPageSwitch = 52;
constexpr std::int32_t kSettingsPageSwitch = 53;
constexpr std::int32_t kLeftLed = 54;
constexpr std::int32_t kRightLed = 55;
constexpr std::int32_t kLatencyArea = 56;
constexpr std::int32_t kChannelSelector = 57;

// Each set call writes one rule to every index it lists, so a later call would overwrite an
// earlier one, but no index is listed twice. Indices that are never listed keep the
// default-constructed rule: 23, 31..42, 49..51 and 56.
constexpr std::array<MirrorRule, EmberlineEditor::kParameterCount> kMirrorRules = [] {
  std::array<MirrorRule, EmberlineEditor::kParameterCount> rules{};
  const auto set = [&rules](std::initializer_list<int> indices, MirrorRule rule) {
    for (const int index : indices) rules[static_cast<std::size_t>(index)] = rule;
  };
  set({0, 1}, {.action = Mirror::Control, .latency = true});
  set({kMonoStereo, kLeftRight, kChannelSelector}, {.action = Mirror::Channel});
  set({3, kMeters, 22, 26, 27, 28, 29}, {.action = Mirror::Control});
  set({4, 8, 9, 13, 14}, {.action = Mirror::Control, .readoutMode = kReadoutDecibel});
  set({10, 11}, {.action = Mirror::Control, .readoutMode = kReadoutFrequency});
  set({5, 12}, {.action = Mirror::Control, .readoutMode = kReadoutPercent});
  set({6}, {.action = Mirror::Control, .readoutMode = kReadoutPercent, .latency = true});
  set({7}, {.action = Mirror::Control, .readoutMode = kReadoutPlain});
  set({15, 16, 17, 18, 19, 20, kFineTune, 43, 44, 45, 46, 47}, {.action = Mirror::Control, .display = true});
  set({kMeterScale}, {.action = Mirror::MeterScale});
  set({kKnobMode}, {.action = Mirror::KnobMode});
  set({kMainPageSwitch, kSettingsPageSwitch}, {.action = Mirror::SwapPage});
  set({kLeftLed, kRightLed}, {.action = Mirror::ResetLeds});
  return rules;
}();

// The meter settings, the knob mode and the meter scale are the editor's own: the host records no
// automation for them.
constexpr TagRoute kRoutes[] = {
    {23, Route::EditorSetting},         {kFineTune, Route::EditorSetting}, {kMeterScale, Route::EditorSetting},
    {43, Route::EditorSetting},         {44, Route::EditorSetting},        {45, Route::EditorSetting},
    {46, Route::EditorSetting},         {47, Route::EditorSetting},        {kKnobMode, Route::EditorSetting},
    {kLatencyArea, Route::LatencyHook},
};

// Meters, page switches and LEDs show no parameter of their own under the pointer.
constexpr std::int32_t kHoverMisses[] = {kMeterScale, kMainPageSwitch, kSettingsPageSwitch, kLeftLed, kRightLed};

}  // namespace

// Tags 23 and 56 have no mirror rule but still reach the editor through kRoutes, as an editor
// setting and as the latency hook. The first edition copies this object and replaces its main
// background, controls, strip, artwork, rules and parameter tags. It keeps the window rectangles,
// the settings background and the entry rules.
const editor::EditorConfig& editorConfig() {
  static const editor::EditorConfig kConfig{
      .window = {layout::kEditorRect, layout::kMainPageRect, layout::kSettingsPageRect, layout::bitmap::kMainBackground,
                 layout::bitmap::kSettingsBackground},
      .controls = {layout::tables().mainPage, layout::tables().settingsPage, &layout::tables().valueEntry},
      .strip = presets::kEmberline2Strip,
      .registerArtwork = registerEmberline2Artwork,
      .rules = {kMirrorRules, kRoutes, EmberlineEditor::kHostParameters, kHoverMisses},
      .parameters = {.meters = kMeters,
                     .knobMode = kKnobMode,
                     .fineTune = kFineTune,
                     .channel = {kChannelSelector, kMonoStereo, kLeftRight}},
      .entryRules = kFullEditionEntryRules,
  };
  return kConfig;
}

}  // namespace emberline2
