// The first and the reduced edition's layout tables: the first edition's is the full edition's with
// its own numbering and pictures and without the WEQ button; the reduced edition's controls match
// their bitmaps and pages; both preset strips sit where their editions put them, and printed labels
// neither collide nor hide under controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "editions/emberline/emberline.h"
#include "editions/emberline2/emberline2.h"
#include "editor/emberlet_layout.h"
#include "editor/emberline1_layout.h"
#include "platform/kit/font.h"
#include "presets/strip_layout.h"
#include "resources/background_art.h"
#include "tests/artwork/probe.h"

namespace {

namespace full = emberline2::layout;
namespace first = emberline::layout;
namespace reduced = emberlet::layout;
using full::BitmapSpec;
using full::ControlClass;
using full::ControlSpec;
using artworktest::ExpectedBitmap;
using artworktest::expectBitmaps;
using artworktest::expectLabelsReadable;

// Gathers pointers to every control of an edition, in the order main page, settings page, preset
// strip, then the value entry; the pointers refer into the tables' own storage.
std::vector<const ControlSpec*> everyControl(std::span<const ControlSpec> main, std::span<const ControlSpec> settings,
                                             std::span<const ControlSpec> strip, const ControlSpec& valueEntry) {
  std::vector<const ControlSpec*> result;
  for (const auto table : {main, settings, strip})
    for (const ControlSpec& control : table) result.push_back(&control);
  result.push_back(&valueEntry);
  return result;
}

std::vector<const ControlSpec*> firstEditionControls() {
  return everyControl(first::tables().mainPage, first::tables().settingsPage, first::tables().presetStrip,
                      first::tables().valueEntry);
}

std::vector<const ControlSpec*> reducedEditionControls() {
  return everyControl(reduced::tables().mainPage, reduced::tables().settingsPage, reduced::tables().presetStrip,
                      reduced::tables().valueEntry);
}

// The first edition.

TEST(FirstEditionLayout, IsTheFullEditionsWithoutTheWeqButton) {
  // Each full-edition table is paired with the first edition's table for the same page.
  const auto pairs = {std::pair{full::tables().mainPage, first::tables().mainPage},
                      std::pair{full::tables().settingsPage, first::tables().settingsPage},
                      std::pair{full::tables().presetStrip, first::tables().presetStrip}};
  for (const auto& [fullTable, firstTable] : pairs) {
    // The full table without the WEQ button, in its original order, is what the first edition's
    // table must match entry for entry.
    std::vector<const ControlSpec*> kept;
    for (const ControlSpec& control : fullTable)
      if (control.field != "weqButton") kept.push_back(&control);
    // The sizes must match first so that the index loop can read both sides.
    ASSERT_EQ(firstTable.size(), kept.size());
    // Tag, parameter, bitmap and labels are not compared here; the tests below check the first
    // edition's own numbers and pictures.
    for (std::size_t i = 0; i < kept.size(); ++i) {
      SCOPED_TRACE(std::string(kept[i]->field));
      EXPECT_EQ(firstTable[i].field, kept[i]->field);
      EXPECT_EQ(firstTable[i].kind, kept[i]->kind);
      EXPECT_EQ(firstTable[i].rect, kept[i]->rect);
      EXPECT_EQ(firstTable[i].frames, kept[i]->frames);
      EXPECT_EQ(firstTable[i].frameHeight, kept[i]->frameHeight);
      EXPECT_EQ(firstTable[i].defaultValue, kept[i]->defaultValue);
      EXPECT_EQ(firstTable[i].wheelIncrement, kept[i]->wheelIncrement);
      EXPECT_EQ(firstTable[i].initial, kept[i]->initial);
      EXPECT_EQ(firstTable[i].converter, kept[i]->converter);
    }
  }
  EXPECT_EQ(first::tables().mainPage.size(), 29u);
  EXPECT_EQ(first::tables().findControl("weqButton"), nullptr);
}

TEST(FirstEditionLayout, ControlsCarryTheFirstEditionsNumbers) {
  // Expected tag and parameter for each control; the -1 entries are compared as plain values, and
  // meterLeft and meterRight share tag 35.
  const struct {
    const char* field;
    std::int32_t tag;
    std::int32_t parameter;
  } cases[] = {
      {"processButton", 0, 0},          {"modeButton", 1, 1},
      {"linkButton", 3, 3},             {"meterTypeButton", 22, 22},
      {"metersSwitch", 21, 21},         {"driveKnob", 4, 4},
      {"outputKnob", 14, 14},           {"lowSatKnob", 15, 15},
      {"highRelDisplay", -1, 20},       {"longButton", 32, 32},
      {"autoButton", 33, 33},           {"brickwallButton", 34, 34},
      {"meterLeft", 35, -1},            {"meterRight", 35, -1},
      {"channelButton", 65, 65},        {"readout", 56, -1},
      {"valueEntry", 66, -1},           {"ledLeft", 62, -1},
      {"ledRight", 63, -1},             {"latencyArea", 64, -1},
      {"mainPageSwitch", 60, -1},       {"settingsPageSwitch", 61, -1},
      {"vuIntegrationKnob", 49, 49},    {"vuReferenceDisplay", -1, 50},
      {"ppmIntegrationKnob", 51, 51},   {"ppmReturnKnob", 52, 52},
      {"overIndicatorKnob", 53, 53},    {"overIndicatorDisplay", -1, 53},
      {"fineTuneKnob", 28, 28},         {"fineTuneDisplay", -1, 28},
      {"knobModeSwitch", 54, 54},       {"nameField", 67, -1},
      {"programMenu", 79, -1},          {"recallMemoB", 85, -1},
  };
  // A missing field fails with ASSERT, so the member reads below never go through a null pointer.
  for (const auto& c : cases) {
    const ControlSpec* control = first::tables().findControl(c.field);
    ASSERT_NE(control, nullptr) << c.field;
    EXPECT_EQ(control->tag, c.tag) << c.field;
    EXPECT_EQ(control->parameter, c.parameter) << c.field;
  }
}

TEST(FirstEditionLayout, NoControlAnswersToANumberTheFirstEditionGivesNoControl) {
  // 26 and 31 are the WEQ slots of the two editions; 25, 57 and 58 only the full edition's tags.
  for (const ControlSpec* control : firstEditionControls())
    for (const std::int32_t number : {25, 26, 31, 57, 58}) {
      // Both the tag and the parameter of every control, value entry included, are checked against
      // each number.
      EXPECT_NE(control->tag, number) << control->field;
      EXPECT_NE(control->parameter, number) << control->field;
    }
}

TEST(FirstEditionLayout, RenumberedParametersKeepTheirMeaning) {
  const effect::EffectConfig& fullConfig = emberline2::config();
  const effect::EffectConfig& firstConfig = emberline::config();
  // Walks the full edition's parameter indexes and skips those with no meaning. The WEQ and
  // program-only indexes must map to kNoTag; every other one must map to a first-edition index
  // with the same meaning.
  for (std::int32_t index = 0; index < fullConfig.presets.numParams + 16; ++index) {
    const effect::ParamId meaning = fullConfig.meaningOf(index);
    if (meaning == effect::ParamId::None) continue;
    const std::int32_t renumbered = first::tagFromFullEdition(index);
    SCOPED_TRACE(index);
    if (meaning == effect::ParamId::Weq || meaning == effect::ParamId::ProgramOnly) {
      EXPECT_EQ(renumbered, first::kNoTag);
      continue;
    }
    EXPECT_EQ(firstConfig.meaningOf(renumbered), meaning);
  }
  // Conversely, every parameter that a first-edition control names must mean something in the
  // first edition's config.
  for (const ControlSpec* control : firstEditionControls())
    if (control->parameter != first::kNoParameter) {
      EXPECT_NE(firstConfig.meaningOf(control->parameter), effect::ParamId::None) << control->field;
    }
}

TEST(FirstEditionLayout, UsesItsOwnBackgroundAndProcessButtonAndNoWeqPicture) {
  // The expected set is the full edition's numbers minus 19000, 19014 and 19034, plus the first
  // edition's own 19100 and 19114.
  std::set<std::int32_t> expected;
  for (const BitmapSpec& spec : full::tables().bitmaps) expected.insert(spec.id);
  expected.erase(19000);
  expected.erase(19014);
  expected.erase(19034);
  expected.insert(19100);
  expected.insert(19114);
  std::set<std::int32_t> ids;
  for (const BitmapSpec& spec : first::tables().bitmaps) ids.insert(spec.id);
  EXPECT_EQ(ids, expected);

  const BitmapSpec* background = first::tables().findBitmap(first::bitmap::kMainBackground);
  ASSERT_NE(background, nullptr);
  // The first edition's main background is 450x460, taller than the reduced edition's 450x377.
  EXPECT_EQ(background->width, 450);
  EXPECT_EQ(background->height, 460);
  const BitmapSpec* process = first::tables().findBitmap(first::bitmap::kProcessButton);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(process->width, 36);
  EXPECT_EQ(process->height, 80);
  EXPECT_EQ(process->frames, 2);

  for (const ControlSpec* control : firstEditionControls()) {
    // Controls without a bitmap are skipped; every other bitmap number a control names must be in
    // the first edition's table.
    if (control->bitmap == first::kNoBitmap) continue;
    EXPECT_NE(first::tables().findBitmap(control->bitmap), nullptr) << control->field;
  }
  EXPECT_EQ(first::tables().findControl("processButton")->bitmap, 19114);
  // These controls draw from the main background itself rather than from a bitmap of their own.
  for (const char* field : {"msDisplay", "samplesDisplay", "nameField", "programMenu"})
    EXPECT_EQ(first::tables().findControl(field)->bitmap, 19100) << field;
}

// Both editions' preset strips.

struct StripCase {
  const char* edition;
  // Held as a function rather than a table reference, so the test fetches the tables only when it
  // runs.
  const editor::layout::LayoutTables& (*tables)() noexcept;
  // The edition's strip placement, from which the tag base, the background number and the menu
  // entries per column are read.
  presets::StripLayout layout;
};

class PresetStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P(PresetStrip, LiesWhereTheEditionsStripLayoutPutsIt) {
  const StripCase& c = GetParam();
  const auto controls = c.tables().presetStrip;
  // Controls and kStripRows are matched by position, so both must have the same count and order.
  ASSERT_EQ(controls.size(), presets::kStripRows.size());
  const double nameFont = static_cast<double>(full::FontSize::Small);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const presets::StripRow& row = presets::kStripRows[i];
    const ControlSpec& control = controls[i];
    SCOPED_TRACE(std::string(control.field));
    // A control's tag is its row's tag offset by the edition's tagBase.
    EXPECT_EQ(control.tag, c.layout.tagBase + row.tag);
    // The rect is derived by stripRowRect from the row, the edition's layout and the small font
    // size.
    EXPECT_EQ(control.rect, presets::stripRowRect(c.layout, row, nameFont));
    // A negative bitmapId means the row draws on the strip's background: a bitmapId of -1 expects
    // c.layout.backgroundId.
    EXPECT_EQ(control.bitmap, row.bitmapId < 0 ? c.layout.backgroundId : row.bitmapId);
    if (control.kind == ControlClass::OptionMenu) {
      EXPECT_EQ(control.menuEntriesPerColumn, c.layout.menuEntriesPerColumn);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, PresetStrip,
                         ::testing::Values(StripCase{"emberline", first::tables, presets::kEmberlineStrip},
                                           StripCase{"emberlet", reduced::tables, presets::kEmberletStrip}),
                         [](const ::testing::TestParamInfo<StripCase>& info) { return info.param.edition; });

// The reduced edition.

constexpr ExpectedBitmap kReducedBitmaps[] = {
    {19100, 450, 377, 1, 0, 0},  {19002, 450, 360, 1, 0, 0},  {19005, 41, 150, 3, 41, 50},
    {19006, 38, 94, 2, 38, 47},  {19007, 62, 2542, 41, 62, 62}, {19008, 62, 2542, 41, 62, 62},
    {19009, 114, 5586, 49, 114, 114}, {19011, 62, 3038, 49, 62, 62}, {19013, 62, 3038, 49, 62, 62},
    {19014, 42, 98, 2, 42, 49},  {19016, 40, 98, 2, 40, 49},  {19017, 40, 98, 2, 40, 49},
    {19021, 9, 306, 18, 9, 17},  {19022, 62, 3038, 49, 62, 62}, {19024, 62, 1550, 25, 62, 62},
    {19026, 21, 63, 3, 21, 21},  {19028, 145, 78, 1, 0, 0},   {19029, 146, 41, 1, 0, 0},
    {19030, 145, 78, 1, 0, 0},   {19031, 146, 41, 1, 0, 0},   {19032, 38, 1887, 51, 38, 37},
    {19990, 37, 30, 3, 37, 10},  {19899, 47, 30, 3, 47, 10},  {19991, 12, 42, 3, 12, 14},
    {19992, 12, 42, 3, 12, 14},  {19993, 12, 42, 3, 12, 14},  {19994, 12, 42, 3, 12, 14},
    {19995, 12, 42, 3, 12, 14},  {19996, 12, 42, 3, 12, 14},  {19997, 31, 70, 5, 31, 14},
    {19998, 12, 42, 3, 12, 14},  {19999, 12, 42, 3, 12, 14},
};

TEST(ReducedEditionLayout, HoldsExactlyTheEditorsBitmapsWithTheirSizesAndFrames) {
  // The count check keeps the table from holding more bitmaps than the list names.
  ASSERT_EQ(reduced::tables().bitmaps.size(), std::size(kReducedBitmaps));
  expectBitmaps(reduced::tables(), kReducedBitmaps);
}

TEST(ReducedEditionLayout, EveryControlMatchesTheFramesOfItsBitmap) {
  for (const ControlSpec* control : reducedEditionControls()) {
    // Controls without a bitmap and those drawing on the main background are skipped.
    if (control->bitmap == reduced::kNoBitmap || control->bitmap == reduced::bitmap::kMainBackground) continue;
    SCOPED_TRACE(std::string(control->field));
    const BitmapSpec* spec = reduced::tables().findBitmap(control->bitmap);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(control->frames, spec->frames);
    EXPECT_EQ(control->frameHeight, spec->frameHeight);
    // Counters only need to be at least six bitmap widths wide, so a 12-pixel-wide bitmap needs a
    // rect of 72 or more. Every other control must be exactly one frame in size.
    if (control->kind == ControlClass::Counter) {
      EXPECT_GE(control->rect.getWidth(), 6 * spec->width);
      continue;
    }
    EXPECT_EQ(control->rect.getWidth(), spec->frameWidth);
    EXPECT_EQ(control->rect.getHeight(), spec->frameHeight);
  }
}

TEST(ReducedEditionLayout, NeedleMetersSpanTheirScaleAndReachDownToTheirCover) {
  ASSERT_EQ(reduced::tables().needleMeters.size(), 2u);
  for (const reduced::NeedleMeterSpec& meter : reduced::tables().needleMeters) {
    SCOPED_TRACE(std::string(meter.field));
    const BitmapSpec* scale = reduced::tables().findBitmap(meter.scaleBitmap);
    const BitmapSpec* cover = reduced::tables().findBitmap(meter.coverBitmap);
    const BitmapSpec* led = reduced::tables().findBitmap(meter.ledBitmap);
    ASSERT_TRUE(scale && cover && led);
    // Each meter is as wide as its scale, and its cover sits at its left edge and reaches its
    // bottom: bottom = cover y + cover height.
    EXPECT_EQ(meter.rect.getWidth(), scale->width);
    EXPECT_EQ(meter.rect.bottom, meter.coverPosition.y + cover->height);
    EXPECT_EQ(meter.coverPosition.x, meter.rect.left);
    EXPECT_TRUE(meter.rect.pointInside(meter.pivot));
    EXPECT_TRUE(meter.rect.pointInside(meter.ledPosition));
    EXPECT_EQ(meter.tag, 17);
    EXPECT_EQ(meter.maximum, 2.0f);
  }
  // The right meter's pivot is pinned at (328, 119), and an unknown field yields nullptr rather
  // than failing.
  EXPECT_EQ(reduced::tables().findNeedleMeter("meterRight")->pivot, CPoint(328, 119));
  EXPECT_EQ(reduced::tables().findNeedleMeter("noSuchMeter"), nullptr);
}

// Every control must lie inside its page's rect: the meters on the main page, and the strip inside
// its band, which itself lies inside the editor.
TEST(ReducedEditionLayout, ControlsLieOnTheirPages) {
  for (const ControlSpec& control : reduced::tables().mainPage)
    EXPECT_TRUE(reduced::kMainPageRect.contains(control.rect)) << control.field;
  for (const reduced::NeedleMeterSpec& meter : reduced::tables().needleMeters)
    EXPECT_TRUE(reduced::kMainPageRect.contains(meter.rect)) << meter.field;
  for (const ControlSpec& control : reduced::tables().settingsPage)
    EXPECT_TRUE(reduced::kSettingsPageRect.contains(control.rect)) << control.field;
  for (const ControlSpec& control : reduced::tables().presetStrip)
    EXPECT_TRUE(reduced::kPresetStripBand.contains(control.rect)) << control.field;
  EXPECT_TRUE(reduced::kEditorRect.contains(reduced::kPresetStripBand));
  EXPECT_TRUE(reduced::tables().valueEntry.rect.contains(reduced::tables().findControl("readout")->rect));
}

TEST(ReducedEditionLayout, TagsAreDistinctAndKnobsHaveTheirSteps) {
  // A multiset counts repeats: tag 17 must occur exactly twice, once for each needle meter, and
  // every other tag once. Controls with kNoTag are left out.
  std::multiset<std::int32_t> tags;
  for (const ControlSpec* control : reducedEditionControls())
    if (control->tag != reduced::kNoTag) tags.insert(control->tag);
  for (const reduced::NeedleMeterSpec& meter : reduced::tables().needleMeters) tags.insert(meter.tag);
  for (const std::int32_t tag : tags) EXPECT_EQ(tags.count(tag), tag == 17 ? 2u : 1u) << tag;

  // Expected tag, default and wheel step for each knob; an empty wheel means the knob must have no
  // wheel increment.
  const struct {
    const char* field;
    std::int32_t tag;
    float defaultValue;
    std::optional<float> wheel;
  } knobs[] = {
      {"kneeKnob", 12, 0.5f, 0.03125f},          {"speedKnob", 4, 0.5f, 0.03125f},
      {"driveKnob", 6, 0.5f, 0.01302084f},       {"highAdjustKnob", 11, 0.5f, 0.02604167f},
      {"lowAdjustKnob", 9, 0.5f, 0.02604167f},   {"outputKnob", 13, 0.5f, 0.02604167f},
      {"releaseKnob", 5, 0.5f, 0.02604167f},     {"vuIntegrationKnob", 23, 0.5f, {}},
      {"vuReferenceKnob", 24, 0.5f, {}},         {"ppmIntegrationKnob", 25, 0.52f, {}},
      {"ppmReturnKnob", 26, 0.72365f, {}},       {"overIndicatorKnob", 27, 0.2222222f, {}},
  };
  for (const auto& knob : knobs) {
    const ControlSpec* control = reduced::tables().findControl(knob.field);
    ASSERT_NE(control, nullptr) << knob.field;
    EXPECT_EQ(control->kind, ControlClass::AnimKnob2) << knob.field;
    EXPECT_EQ(control->tag, knob.tag) << knob.field;
    // Each knob's parameter must equal its tag.
    EXPECT_EQ(control->parameter, knob.tag) << knob.field;
    EXPECT_EQ(control->defaultValue, knob.defaultValue) << knob.field;
    EXPECT_EQ(control->wheelIncrement, knob.wheel) << knob.field;
  }
}

// Labels, in both editions.

// The reduced edition's main page with its meters as rows, as the background shows them.
std::vector<ControlSpec> reducedMainPage() {
  // Copies the main page and appends each needle meter as a MovieMeter row with its field, rect
  // and labels, so the meters' labels are checked along with the page.
  std::vector<ControlSpec> page(reduced::tables().mainPage.begin(), reduced::tables().mainPage.end());
  for (const reduced::NeedleMeterSpec& meter : reduced::tables().needleMeters)
    page.push_back({.field = meter.field, .kind = ControlClass::MovieMeter, .rect = meter.rect, .labels = meter.labels});
  return page;
}

// Each page runs in its own block so that its SCOPED_TRACE marks only that page's failures. Main
// pages are passed their preset strip and the editor rect; settings pages are passed an empty
// strip and their own page rect.
TEST(Labels, NeitherCollideNorHideUnderControlsOnAnyPage) {
  {
    SCOPED_TRACE("first edition, main page");
    expectLabelsReadable(first::tables().mainPage, first::tables().presetStrip, first::kEditorRect);
  }
  {
    SCOPED_TRACE("first edition, settings page");
    expectLabelsReadable(first::tables().settingsPage, {}, first::kSettingsPageRect);
  }
  {
    SCOPED_TRACE("reduced edition, main page");
    expectLabelsReadable(reducedMainPage(), reduced::tables().presetStrip, reduced::kEditorRect);
  }
  {
    SCOPED_TRACE("reduced edition, settings page");
    expectLabelsReadable(reduced::tables().settingsPage, {}, reduced::kSettingsPageRect);
  }
}

}  // namespace
