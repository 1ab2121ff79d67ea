// Where the preset strip sits in an edition's editor and what it is drawn with. The controls, their
// horizontal places and their film strips are the same in every edition; the tag base, the editor
// background and the vertical places are the edition's, handed to the editor as a StripLayout.
#pragma once

#include <array>
#include <cstdint>

#include "platform/kit/geometry.h"

namespace presets {

// Tags of the strip's controls, counted from the edition's tag base. 6 to 11 are not used.
enum StripTag : std::int32_t {
  kNameFieldTag = 0,
  kRockerTag = 1,
  kLoadBankTag = 2,
  kSaveBankTag = 3,
  kLoadPresetTag = 4,
  kSavePresetTag = 5,
  kProgramMenuTag = 12,
  kDefaultBankTag = 13,
  kDefaultPresetTag = 14,
  kStoreMemoATag = 15,
  kStoreMemoBTag = 16,
  kRecallMemoATag = 17,
  kRecallMemoBTag = 18,
};

struct StripLayout {
  std::int32_t tagBase;
  std::int32_t backgroundId;  // the editor background, which the name field and the menu show
  CCoord top;                 // the row of buttons, rocker and menu
  CCoord bottom;
  CCoord defaultButtonsTop;  // the two default buttons are a little lower than the rest
  CCoord defaultButtonsBottom;
  std::int32_t menuEntriesPerColumn;
};

inline constexpr StripLayout kEmberline2Strip{59, 19000, 444, 458, 446, 456, 15};
inline constexpr StripLayout kEmberlineStrip{67, 19100, 444, 458, 446, 456, 15};
inline constexpr StripLayout kEmberletStrip{66, 19100, 360, 374, 362, 372, 13};

enum class StripWidget : std::uint8_t {
  NameField,        // the kit's text edit over the editor background
  ProgramMenu,      // the kit's option menu, drawing nothing itself
  Rocker,           // CPresetRockerSwitch
  SaveLoad,         // CSaveLoadButton
  Kick,             // CPresetKickButton
  DoubleClickKick,  // CPresetKickButton that acts on double clicks only
};

enum class StripBand : std::uint8_t { NameField, Buttons, DefaultButtons };

struct StripRow {
  StripWidget widget;
  std::int32_t tag;  // offset from the tag base
  CCoord left;
  CCoord right;
  StripBand band;
  std::int32_t bitmapId;  // -1: the editor background
  std::int32_t frames;    // film-strip frames stacked in the bitmap
};

// In the order the editor creates the controls and adds them to its frame.
inline constexpr std::array<StripRow, 13> kStripRows{{
    {StripWidget::NameField, kNameFieldTag, 175, 292, StripBand::NameField, -1, 0},
    {StripWidget::ProgramMenu, kProgramMenuTag, 293, 305, StripBand::Buttons, -1, 0},
    {StripWidget::Rocker, kRockerTag, 313, 344, StripBand::Buttons, 19997, 5},
    {StripWidget::SaveLoad, kLoadBankTag, 70, 82, StripBand::Buttons, 19993, 3},
    {StripWidget::SaveLoad, kSaveBankTag, 20, 32, StripBand::Buttons, 19994, 3},
    {StripWidget::DoubleClickKick, kDefaultBankTag, 32, 69, StripBand::DefaultButtons, 19990, 3},
    {StripWidget::SaveLoad, kLoadPresetTag, 150, 162, StripBand::Buttons, 19998, 3},
    {StripWidget::SaveLoad, kSavePresetTag, 91, 103, StripBand::Buttons, 19999, 3},
    {StripWidget::DoubleClickKick, kDefaultPresetTag, 103, 150, StripBand::DefaultButtons, 19899, 3},
    {StripWidget::Kick, kRecallMemoATag, 374, 386, StripBand::Buttons, 19991, 3},
    {StripWidget::Kick, kStoreMemoATag, 352, 364, StripBand::Buttons, 19995, 3},
    {StripWidget::Kick, kRecallMemoBTag, 417, 429, StripBand::Buttons, 19992, 3},
    {StripWidget::Kick, kStoreMemoBTag, 395, 407, StripBand::Buttons, 19996, 3},
}};

// The name field is centred on the row around the height of the strip's font, with 2 px above and
// below it.
constexpr CRect stripRowRect(const StripLayout& layout, const StripRow& row, CCoord fontSize) {
  switch (row.band) {
    case StripBand::NameField: {
      const CCoord middle = (layout.top + layout.bottom) / 2;
      return {row.left, middle - fontSize / 2 - 2, row.right, middle + fontSize / 2 + 2};
    }
    case StripBand::DefaultButtons: return {row.left, layout.defaultButtonsTop, row.right, layout.defaultButtonsBottom};
    case StripBand::Buttons: break;
  }
  return {row.left, layout.top, row.right, layout.bottom};
}

}  // namespace presets
