// The full edition's editor as data: every control of the main page, the settings page and the
// preset strip with its rectangle, bitmap, frames, default, wheel step, initial value and display
// set-up, plus the texts printed on the page backgrounds around it. The editor builds its controls
// from these tables and the artwork paints its backgrounds from the same ones, so a control and its
// printed labels cannot drift apart.
#pragma once

#include <cstdint>
#include <string_view>

#include "editor/layout_types.h"

namespace emberline2::layout {

using namespace editor::layout;

// The preset strip's tags count from here.
inline constexpr std::int32_t kPresetTagBase = 59;

namespace bitmap {
inline constexpr std::int32_t kMainBackground = 19000;
inline constexpr std::int32_t kSettingsBackground = 19002;
inline constexpr std::int32_t kMeterFace = 19003;      // -20..+3, plain curve
inline constexpr std::int32_t kMeterFaceWide = 19004;  // -40..+6, square-root curve
inline constexpr std::int32_t kMetersSwitch = 19005;
inline constexpr std::int32_t kMeterTypeButton = 19006;
inline constexpr std::int32_t kPercentKnob = 19008;
inline constexpr std::int32_t kDriveKnob = 19009;
inline constexpr std::int32_t kHighFreqKnob = 19010;
inline constexpr std::int32_t kLowFreqKnob = 19012;
inline constexpr std::int32_t kGainKnob = 19013;
inline constexpr std::int32_t kProcessButton = 19014;
inline constexpr std::int32_t kModeButton = 19015;
inline constexpr std::int32_t kChannelSelector = 19016;
inline constexpr std::int32_t kLinkButton = 19017;
inline constexpr std::int32_t kReadoutGlyphs = 19021;
inline constexpr std::int32_t kReleaseKnob = 19024;
inline constexpr std::int32_t kOverLed = 19026;
inline constexpr std::int32_t kSettingsKnob = 19032;
inline constexpr std::int32_t kKnobModeSwitch = 19033;
inline constexpr std::int32_t kWeqButton = 19034;
inline constexpr std::int32_t kLongButton = 19035;
inline constexpr std::int32_t kAutoButton = 19036;
inline constexpr std::int32_t kBrickwallButton = 19037;
inline constexpr std::int32_t kDefaultPresetButton = 19899;
inline constexpr std::int32_t kDefaultBankButton = 19990;
inline constexpr std::int32_t kRecallMemoA = 19991;
inline constexpr std::int32_t kRecallMemoB = 19992;
inline constexpr std::int32_t kLoadBank = 19993;
inline constexpr std::int32_t kSaveBank = 19994;
inline constexpr std::int32_t kStoreMemoA = 19995;
inline constexpr std::int32_t kStoreMemoB = 19996;
inline constexpr std::int32_t kProgramRocker = 19997;
inline constexpr std::int32_t kLoadPreset = 19998;
inline constexpr std::int32_t kSavePreset = 19999;
}  // namespace bitmap

// The tables, through the record every edition shares.
const LayoutTables& tables() noexcept;

inline constexpr CRect kEditorRect{0, 0, 450, 460};
inline constexpr CRect kMainPageRect{0, 0, 450, 444};
inline constexpr CRect kSettingsPageRect{0, 0, 450, 443};
// The band of the editor background under the preset strip.
inline constexpr CRect kPresetStripBand{0, 442, 450, 460};
inline constexpr std::string_view kVersionText = "v2.5.2";

}  // namespace emberline2::layout
