// The layout tables: bitmaps of the sizes the editor expects, controls that match their bitmaps
// and lie on their pages, and printed labels that neither collide nor hide under controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "editor/emberline2_layout.h"
#include "platform/kit/font.h"
#include "resources/background_art.h"
#include "tests/artwork/probe.h"

namespace {

namespace layout = emberline2::layout;
using layout::BitmapSpec;
using layout::ControlClass;
using layout::ControlSpec;
using layout::FrameLayout;
using artworktest::ExpectedBitmap;
using artworktest::expectBitmaps;
using artworktest::expectLabelsReadable;

// Sizes and frame layouts as the editor's bitmaps are given; the preset strip's follow from its
// rectangles (width = rectangle width, height = frames x rectangle height).
constexpr ExpectedBitmap kExpected[] = {
    {19000, 450, 460, 1, 0, 0},       {19002, 450, 443, 1, 0, 0},       {19003, 136, 7070, 101, 136, 70},
    {19004, 136, 7070, 101, 136, 70}, {19005, 40, 150, 3, 40, 50},      {19006, 40, 100, 2, 40, 50},
    {19008, 60, 5050, 101, 60, 50},   {19009, 1243, 930, 101, 113, 93}, {19010, 60, 5656, 101, 60, 56},
    {19012, 60, 5656, 101, 60, 56},   {19013, 60, 5050, 101, 60, 50},   {19014, 36, 80, 2, 36, 40},
    {19015, 36, 80, 2, 36, 40},       {19016, 51, 192, 4, 51, 48},      {19017, 38, 80, 2, 38, 40},
    {19021, 9, 306, 18, 9, 17},       {19024, 60, 5656, 101, 60, 56},   {19026, 21, 126, 6, 21, 21},
    {19032, 30, 1530, 51, 30, 30},    {19033, 15, 58, 2, 15, 29},       {19034, 38, 80, 2, 38, 40},
    {19035, 25, 50, 2, 25, 25},       {19036, 25, 50, 2, 25, 25},       {19037, 25, 50, 2, 25, 25},
    {19990, 37, 30, 3, 37, 10},       {19899, 47, 30, 3, 47, 10},       {19991, 12, 42, 3, 12, 14},
    {19992, 12, 42, 3, 12, 14},       {19993, 12, 42, 3, 12, 14},       {19994, 12, 42, 3, 12, 14},
    {19995, 12, 42, 3, 12, 14},       {19996, 12, 42, 3, 12, 14},       {19997, 31, 70, 5, 31, 14},
    {19998, 12, 42, 3, 12, 14},       {19999, 12, 42, 3, 12, 14},
};

// Gathers every control the editor places: the main page, the settings page and the preset strip
// tables, then the value-entry control last.
std::vector<const ControlSpec*> allControls() {
  std::vector<const ControlSpec*> result;
  for (const auto table : {layout::tables().mainPage, layout::tables().settingsPage, layout::tables().presetStrip})
    for (const ControlSpec& control : table) result.push_back(&control);
  result.push_back(&layout::tables().valueEntry);
  return result;
}

// Background controls cover a whole page, so the per-frame size checks skip them.
bool isBackground(std::int32_t id) {
  return id == layout::bitmap::kMainBackground || id == layout::bitmap::kSettingsBackground;
}

// An equal count together with expectBitmaps' per-id checks means the table holds these bitmaps
// and no others; id 19001 in particular is absent.
TEST(BitmapTable, HoldsExactlyTheEditorsBitmapsWithTheirSizesAndFrames) {
  ASSERT_EQ(layout::tables().bitmaps.size(), std::size(kExpected));
  expectBitmaps(layout::tables(), kExpected);
  EXPECT_EQ(layout::tables().findBitmap(19001), nullptr);
}

// Column layout: frames run down a column of rowsPerColumn cells, then on to the next column to
// the right. A 1243 x 930 strip of 101 frames, each 113 x 93, has 930 / 93 = 10 rows and (101 + 9)
// / 10 = 11 columns, and 11 x 113 = 1243.
TEST(BitmapTable, GridKnobHoldsTenFramesPerColumnFromTheLeft) {
  const BitmapSpec* grid = layout::tables().findBitmap(layout::bitmap::kDriveKnob);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->layout, FrameLayout::Columns);
  EXPECT_EQ(grid->rowsPerColumn, grid->height / grid->frameHeight);
  EXPECT_EQ(grid->rowsPerColumn, 10);
  const int columns = (grid->frames + grid->rowsPerColumn - 1) / grid->rowsPerColumn;
  EXPECT_EQ(columns * grid->frameWidth, grid->width);
}

TEST(ControlTable, EveryControlMatchesTheFramesOfItsBitmap) {
  for (const ControlSpec* control : allControls()) {
    // Controls without a bitmap, or on a background, have no frames to match.
    if (control->bitmap == layout::kNoBitmap || isBackground(control->bitmap)) continue;
    SCOPED_TRACE(std::string(control->field));
    const BitmapSpec* spec = layout::tables().findBitmap(control->bitmap);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(control->frames, spec->frames);
    EXPECT_EQ(control->frameHeight, spec->frameHeight);
    // The counter's bitmap is one column of glyph cells, so its frame is as wide as the whole
    // bitmap. The readout rectangle must fit six cells side by side.
    if (control->kind == ControlClass::Counter) {
      // Six glyph cells side by side from the readout's corner.
      EXPECT_EQ(control->frameWidth, spec->width);
      EXPECT_GE(control->rect.getWidth(), 6 * spec->width);
      continue;
    }
    // Every other control's rectangle is exactly one frame of its bitmap.
    EXPECT_EQ(control->rect.getWidth(), spec->frameWidth);
    EXPECT_EQ(control->rect.getHeight(), spec->frameHeight);
    // A second bitmap must be the same overall size as the first.
    if (control->secondBitmap != layout::kNoBitmap) {
      const BitmapSpec* second = layout::tables().findBitmap(control->secondBitmap);
      ASSERT_NE(second, nullptr);
      EXPECT_EQ(second->width, spec->width);
      EXPECT_EQ(second->height, spec->height);
    }
  }
}

TEST(ControlTable, ControlsLieOnTheirPagesAndTheStripBelowThem) {
  const auto inside = [](const CRect& outer, const CRect& inner) { return outer.contains(inner); };
  for (const ControlSpec& control : layout::tables().mainPage)
    EXPECT_TRUE(inside(layout::kMainPageRect, control.rect)) << control.field;
  for (const ControlSpec& control : layout::tables().settingsPage)
    EXPECT_TRUE(inside(layout::kSettingsPageRect, control.rect)) << control.field;
  for (const ControlSpec& control : layout::tables().presetStrip) {
    EXPECT_TRUE(inside(layout::kPresetStripBand, control.rect)) << control.field;
    // The preset strip starts at or below the main page's bottom edge; the 0.5 allows rectangles
    // that meet on a half pixel.
    EXPECT_GE(control.rect.top, layout::kMainPageRect.bottom - 0.5) << control.field;
  }
  EXPECT_TRUE(inside(layout::kEditorRect, layout::kMainPageRect));
  EXPECT_TRUE(inside(layout::kEditorRect, layout::kSettingsPageRect));
}

// Tag 25 is the only one allowed twice, and controls with kNoTag are left out of the count.
TEST(ControlTable, TagsAreDistinctExceptForTheTwoMeters) {
  std::multiset<std::int32_t> tags;
  for (const ControlSpec* control : allControls())
    if (control->tag != layout::kNoTag) tags.insert(control->tag);
  for (const std::int32_t tag : tags) EXPECT_EQ(tags.count(tag), tag == 25 ? 2u : 1u) << tag;
  for (const ControlSpec& control : layout::tables().presetStrip) {
    const std::int32_t offset = control.tag - layout::kPresetTagBase;
    // Preset strip tags lie 0 to 18 above the base, with 6 to 11 left out: 0 to 5 and 12 to 18
    // only.
    EXPECT_TRUE(offset >= 0 && offset <= 18 && (offset < 6 || offset > 11)) << control.field;
  }
}

TEST(ControlTable, ValuesAndDefaultsLieInTheirRanges) {
  for (const ControlSpec* control : allControls()) {
    SCOPED_TRACE(std::string(control->field));
    if (control->defaultValue) {
      EXPECT_GE(*control->defaultValue, control->minimum);
      EXPECT_LE(*control->defaultValue, control->maximum);
    }
    if (control->wheelIncrement) {
      EXPECT_GT(*control->wheelIncrement, 0.0f);
    }
    // A back display needs a converter to turn its value into text.
    if (control->kind == ControlClass::BackDisplay) {
      EXPECT_NE(control->converter, layout::Converter::None);
    }
    const bool knob = control->kind == ControlClass::AnimKnob || control->kind == ControlClass::AnimKnob2 ||
                      control->kind == ControlClass::AnimKnob3;
    // All three knob kinds need a default value, and their parameter must be their own tag.
    if (knob) {
      EXPECT_TRUE(control->defaultValue.has_value());
      EXPECT_EQ(control->parameter, control->tag);
    }
  }
}

TEST(ControlTable, FindsControlsByFieldName) {
  const ControlSpec* drive = layout::tables().findControl("driveKnob");
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->kind, ControlClass::AnimKnob3);
  // The value entry is found by its field name as the table's own member, the same address.
  EXPECT_EQ(layout::tables().findControl("valueEntry"), &layout::tables().valueEntry);
  EXPECT_EQ(layout::tables().findControl("noSuchControl"), nullptr);
  // The entry field opens over the readout.
  const ControlSpec* readout = layout::tables().findControl("readout");
  ASSERT_NE(readout, nullptr);
  // The entry field's rectangle must cover the readout's whole rectangle.
  EXPECT_TRUE(layout::tables().valueEntry.rect.contains(readout->rect));
}

TEST(Labels, MainPageLabelsNeitherCollideNorHideUnderControls) {
  // Main page labels are checked against the preset strip's controls as well, and must lie within
  // the whole editor; the settings page is checked alone, within its own page.
  expectLabelsReadable(layout::tables().mainPage, layout::tables().presetStrip, layout::kEditorRect);
}

TEST(Labels, SettingsPageLabelsNeitherCollideNorHideUnderControls) {
  expectLabelsReadable(layout::tables().settingsPage, {}, layout::kSettingsPageRect);
}

}  // namespace
