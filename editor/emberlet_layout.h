// The reduced edition's editor as data: a 450 x 377 window with a main page of eleven parameter
// controls and two needle meters, a settings page with the five meter preferences, and the preset
// strip below them. The needle meters come in a table of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "editor/emberline2_layout.h"

namespace emberlet::layout {

using namespace editor::layout;

inline constexpr std::int32_t kPresetTagBase = 66;

// Several numbers are the full edition's with other pictures, sizes and meanings.
namespace bitmap {
inline constexpr std::int32_t kMainBackground = 19100;
inline constexpr std::int32_t kSettingsBackground = 19002;
inline constexpr std::int32_t kMetersSwitch = 19005;
inline constexpr std::int32_t kMeterScaleButton = 19006;
inline constexpr std::int32_t kKneeKnob = 19007;
inline constexpr std::int32_t kSpeedKnob = 19008;
inline constexpr std::int32_t kDriveKnob = 19009;
inline constexpr std::int32_t kHighAdjustKnob = 19011;
inline constexpr std::int32_t kLowAdjustKnob = 19013;
inline constexpr std::int32_t kProcessButton = 19014;
inline constexpr std::int32_t kStereoMonoButton = 19016;
inline constexpr std::int32_t kLinkButton = 19017;
inline constexpr std::int32_t kReadoutGlyphs = 19021;
inline constexpr std::int32_t kOutputKnob = 19022;
inline constexpr std::int32_t kReleaseKnob = 19024;
inline constexpr std::int32_t kOverLed = 19026;  // three rows: lit, held, off
inline constexpr std::int32_t kLeftScale = 19028;
inline constexpr std::int32_t kLeftCover = 19029;  // shipped as the file bmp19029.png
inline constexpr std::int32_t kRightScale = 19030;
inline constexpr std::int32_t kRightCover = 19031;  // shipped as the file bmp19031.png
inline constexpr std::int32_t kSettingsKnob = 19032;
// The preset strip's are the full edition's.
using emberline2::layout::bitmap::kDefaultBankButton;
using emberline2::layout::bitmap::kDefaultPresetButton;
using emberline2::layout::bitmap::kLoadBank;
using emberline2::layout::bitmap::kLoadPreset;
using emberline2::layout::bitmap::kProgramRocker;
using emberline2::layout::bitmap::kRecallMemoA;
using emberline2::layout::bitmap::kRecallMemoB;
using emberline2::layout::bitmap::kSaveBank;
using emberline2::layout::bitmap::kSavePreset;
using emberline2::layout::bitmap::kStoreMemoA;
using emberline2::layout::bitmap::kStoreMemoB;
}  // namespace bitmap

// The needle meters are created between the first kNeedleMetersAt rows of the main page and the rest.
inline constexpr std::size_t kNeedleMetersAt = 14;
const LayoutTables& tables() noexcept;

// The main background's size. Hosts size their window to the rectangle they are told, so it is the
// one the frame fills: a pixel less would lose the bottom row.
inline constexpr CRect kEditorRect{0, 0, 450, 377};
inline constexpr CRect kMainPageRect{0, 0, 450, 361};
inline constexpr CRect kSettingsPageRect{0, 0, 450, 358};
// The band of the main background under the preset strip.
inline constexpr CRect kPresetStripBand{0, 358, 450, 377};
inline constexpr std::string_view kVersionText = "v2.5.2";

}  // namespace emberlet::layout
