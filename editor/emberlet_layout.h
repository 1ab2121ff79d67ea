// The reduced edition's editor as data: a 450 x 376 window with a main page of eleven parameter
// controls and two needle meters, a settings page with the five meter preferences, and the preset
// strip below them. The rows use the full edition's table types; the needle meters, which have no
// row type of their own there, come in a table of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "editor/emberline2_layout.h"

namespace emberlet::layout {

using emberline2::layout::Align;
using emberline2::layout::BitmapSpec;
using emberline2::layout::ControlClass;
using emberline2::layout::ControlSpec;
using emberline2::layout::Converter;
using emberline2::layout::FontSize;
using emberline2::layout::FrameLayout;
using emberline2::layout::Initial;
using emberline2::layout::Label;
using emberline2::layout::LabelStyle;
using emberline2::layout::TextLook;

using emberline2::layout::kNoBitmap;
using emberline2::layout::kNoParameter;
using emberline2::layout::kNoTag;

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

// A needle meter (COldVuMeter). Positions are page pixels, like the rectangle. The rectangle spans
// the scale's width from its corner and reaches down to the cover's bottom.
struct NeedleMeterSpec {
  std::string_view field{};
  std::int32_t tag = kNoTag;
  CRect rect{};
  std::int32_t scaleBitmap = kNoBitmap;
  std::int32_t coverBitmap = kNoBitmap;
  std::int32_t ledBitmap = kNoBitmap;
  CPoint ledPosition{};
  CPoint coverPosition{};
  CPoint pivot{};
  float innerRadius = 0;
  float outerRadius = 0;
  float minimum = 0;
  float maximum = 1;
  float defaultValue = 0;
  // Set when the editor opens, instead of a parameter value.
  float initialLevel = 0;
  float initialOverState = 0;
  std::span<const Label> labels{};
};

// Controls in the order the editor adds them (later ones lie on top); the needle meters are
// created between the first kNeedleMetersAt rows of the main page and the rest.
std::span<const ControlSpec> mainPageControls() noexcept;
inline constexpr std::size_t kNeedleMetersAt = 14;
std::span<const NeedleMeterSpec> needleMeters() noexcept;
std::span<const ControlSpec> settingsPageControls() noexcept;
std::span<const ControlSpec> presetStripControls() noexcept;
// Created once, on no page until a value entry opens.
const ControlSpec& valueEntryField() noexcept;

// Null when no control (needle meters aside) has that field name.
const ControlSpec* findControl(std::string_view field) noexcept;
const NeedleMeterSpec* findNeedleMeter(std::string_view field) noexcept;

std::span<const BitmapSpec> bitmaps() noexcept;
// Null for an id the edition does not use.
const BitmapSpec* findBitmap(std::int32_t id) noexcept;

inline constexpr CRect kEditorRect{0, 0, 450, 376};
// The frame takes the main background's size, a pixel more than the editor rectangle.
inline constexpr CRect kFrameRect{0, 0, 450, 377};
inline constexpr CRect kMainPageRect{0, 0, 450, 361};
inline constexpr CRect kSettingsPageRect{0, 0, 450, 358};
// The band of the main background under the preset strip.
inline constexpr CRect kPresetStripBand{0, 358, 450, 377};
inline constexpr std::string_view kVersionText = "v2.5.2";

}  // namespace emberlet::layout
