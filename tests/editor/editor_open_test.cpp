// Opening and closing the editor: the frame, the two pages built in table order at their places,
// every control starting from the effect's values, the knob mode, the editor-open flag, and a
// close that leaves nothing behind.
#include <gtest/gtest.h>

#include <atomic>
#include <span>

#include "platform/kit/draw_log.h"
#include "tests/editor/editor_fixture.h"

namespace {

using editortest::EditorTest;
using emberline2::layout::ControlSpec;
using emberline2::layout::Initial;

// Fixture whose two table-driven checks compare a built page against its layout table rows; tests
// call them only after open(), since the lookups go through the open editor.
class EditorOpen : public EditorTest {
 protected:
  // Every control's value is the effect's, as each row says where it comes from.
  void expectValuesFromEffect(std::span<const ControlSpec> table) {
    // Each row's initial kind picks which effect value its control must hold; Fixed and None rows
    // assert nothing here.
    for (const ControlSpec& spec : table) {
      SCOPED_TRACE(std::string(spec.field));
      // ASSERT_NE returns from this helper only, so one missing or non-control view ends the check
      // for the rows after it, not the whole test.
      const auto* control = dynamic_cast<const CControl*>(editor().view(spec.field));
      ASSERT_NE(control, nullptr);
      switch (spec.initial) {
        case Initial::Parameter: EXPECT_EQ(control->getValue(), effect().getParameter(spec.parameter)); break;
        case Initial::DisplayValue:
          EXPECT_EQ(control->getValue(), effect().getValueForDisplay(spec.parameter));
          break;
        case Initial::LatencyMs: EXPECT_EQ(control->getValue(), effect().latencyInMs()); break;
        case Initial::LatencySamples: EXPECT_EQ(control->getValue(), effect().latencyInSamples()); break;
        case Initial::Fixed:
        case Initial::None: break;
      }
    }
  }

  // The page holds the table's views, in the table's order (later rows on top), at their places.
  void expectBuiltInOrder(const CViewContainer& page, std::span<const ControlSpec> table) {
    // The count check comes first so the loop never asks the page for an index past its last view.
    ASSERT_EQ(page.getNbViews(), static_cast<std::int32_t>(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
      SCOPED_TRACE(std::string(table[i].field));
      const CView* view = page.getView(static_cast<std::int32_t>(i));
      // Comparing pointers with the editor's lookup by field checks at once that row i sits at
      // position i and that the name lookup returns that same object.
      EXPECT_EQ(view, editor().view(table[i].field));
      EXPECT_EQ(view->getViewSize(), table[i].rect);
    }
  }
};

TEST_F(EditorOpen, ShowsTheMainPageAboveTheStripWithTheOtherPageAndTheEntryFieldAside) {
  // The editor answers getRect before any frame exists, so a host can size its window (450 by 460
  // here) before opening; the open flag stays 0 until open().
  ERect* rect = nullptr;
  ASSERT_TRUE(editor().getRect(&rect));
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 460);
  EXPECT_EQ(rect->right, 450);
  EXPECT_EQ(effect().meters().editorOpen.load(), 0);

  open();
  EXPECT_EQ(frame().getViewSize(), CRect(0, 0, 450, 460));
  EXPECT_EQ(effect().meters().editorOpen.load(), 1);

  CViewContainer* main = editor().mainPage();
  CViewContainer* settings = editor().settingsPage();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(settings, nullptr);
  // Both pages start at the frame's origin and are shorter than its 460 rows; the settings page is
  // one row shorter than the main one.
  EXPECT_EQ(main->getViewSize(), CRect(0, 0, 450, 444));
  EXPECT_EQ(settings->getViewSize(), CRect(0, 0, 450, 443));
  EXPECT_EQ(editor().shownPage(), main);

  // One page, then the strip's thirteen controls.
  EXPECT_EQ(frame().getNbViews(), 14);
  EXPECT_EQ(frame().getView(0), main);
  // The settings page and the entry field are built at open but kept with no parent, so only one
  // page is ever a frame child; tag 58 is the entry field's.
  EXPECT_FALSE(frame().isChild(settings));
  EXPECT_EQ(settings->getParentContainer(), nullptr);
  ASSERT_NE(editor().valueEntryField(), nullptr);
  EXPECT_EQ(editor().valueEntryField()->getParentContainer(), nullptr);
  EXPECT_EQ(editor().valueEntryField()->getTag(), 58);

  expectBuiltInOrder(*main, emberline2::layout::tables().mainPage);
  expectBuiltInOrder(*settings, emberline2::layout::tables().settingsPage);
}

TEST_F(EditorOpen, ControlsStartFromTheEffectsValues) {
  // Away from the defaults, so a control that kept its constructed value shows.
  const std::pair<VstInt32, float> changes[] = {{0, 0.0f},   {1, 1.0f},   {3, 0.0f},  {4, 0.8f},  {5, 0.3f},
                                                {7, 0.9f},   {10, 0.2f},  {12, 0.6f}, {15, 0.7f}, {19, 0.1f},
                                                {21, 1.0f},  {22, 1.0f},  {24, 0.0f}, {26, 1.0f}, {28, 1.0f},
                                                {43, 0.25f}, {44, 0.75f}, {46, 0.9f}, {57, 0.67f}};
  for (const auto& [index, value] : changes) effect().setParameter(index, value);
  open();
  expectValuesFromEffect(emberline2::layout::tables().mainPage);
  expectValuesFromEffect(emberline2::layout::tables().settingsPage);

  // Set but unchanged by the effect: the readout's opening value limited by the kit, LEDs dark.
  EXPECT_EQ(control<CCounter>("readout").getValue(), 1.0f);
  EXPECT_EQ(control<CCounter>("readout").getMode(), kReadoutDecibel);
  EXPECT_EQ(control("ledLeft").getValue(), 0.0f);
  EXPECT_EQ(control("ledRight").getValue(), 0.0f);
  for (const char* meter : {"meterLeft", "meterRight"}) {
    // Meter levels above 1.44 show as 1.44, as the idle test's level of 2.0 confirms.
    EXPECT_EQ(control(meter).getMax(), 1.44f);
    EXPECT_EQ(control<CMovieMeter>(meter).getScaleFlag(), effect().currentWorkingValues().meterScaleFlag);
  }
}

TEST_F(EditorOpen, MetersStartOnTheEffectsMeterScale) {
  effect().setParameter(25, 1.0f);
  ASSERT_EQ(effect().currentWorkingValues().meterScaleFlag, 1);
  open();
  EXPECT_EQ(control<CMovieMeter>("meterLeft").getScaleFlag(), 1);
  EXPECT_EQ(control<CMovieMeter>("meterRight").getScaleFlag(), 1);
}

TEST_F(EditorOpen, KnobModeFollowsTheSettingFromHalfUpAndTheHostCannotChangeIt) {
  struct Case {
    float knobMode;
    std::int32_t expected;
  };
  // The cases sit on both sides of the 0.5 threshold: 0.5 already gives linear, 0.4999 still gives
  // circular.
  for (const Case& c : {Case{0.5f, kLinearMode}, Case{0.4999f, kCircularMode}, Case{1.0f, kLinearMode},
                        Case{0.0f, kCircularMode}}) {
    SCOPED_TRACE(c.knobMode);
    // The kit is first put in the opposite mode so a pass cannot come from a mode left over by the
    // previous case.
    kit::setKnobMode(c.expected == kLinearMode ? kCircularMode : kLinearMode);
    effect().setParameter(48, c.knobMode);
    open();
    EXPECT_EQ(kit::knobMode(), c.expected);
    EXPECT_EQ(frame().getKnobMode(), c.expected);
    editor().close();
  }

  open();
  for (const Case& c : {Case{0.5f, kLinearMode}, Case{0.49f, kCircularMode}}) {
    SCOPED_TRACE(c.knobMode);
    // While open, the editor's setParameter for 48 changes the kit's mode at once and the switch
    // shows the raw value, not the mode.
    editor().setParameter(48, c.knobMode);
    EXPECT_EQ(kit::knobMode(), c.expected);
    EXPECT_EQ(control("knobModeSwitch").getValue(), c.knobMode);
  }

  const std::int32_t before = kit::knobMode();
  // Both the editor call and the host's opcode are refused, so only parameter 48 decides the knob
  // mode.
  EXPECT_FALSE(editor().setKnobMode(kLinearMode));
  EXPECT_EQ(host.dispatch(effSetEditKnobMode, 0, kLinearMode), 0);
  EXPECT_EQ(kit::knobMode(), before);
}

TEST_F(EditorOpen, DisplaysDrawThePagePictureUnderThemselves) {
  open();
  kit::DrawLog log;
  // The log is attached after open so it records only the redraw that idle() triggers.
  frame().setDrawLog(&log);
  idle();
  for (const char* field : {"msDisplay", "samplesDisplay"}) {
    SCOPED_TRACE(field);
    const auto records = log.of(editor().view(field));
    ASSERT_FALSE(records.empty());
    // Each display's first draw copies the main background from its own rectangle's corner, which
    // matches because pages lie at the frame's origin.
    EXPECT_EQ(records.front().bitmapId, emberline2::layout::bitmap::kMainBackground);
    EXPECT_EQ(records.front().source, emberline2::layout::tables().findControl(field)->rect.getTopLeft());
  }

  log.clear();
  click("mainPageSwitch");
  idle();
  for (const ControlSpec& spec : emberline2::layout::tables().settingsPage) {
    // Only BackDisplay rows paint the page picture; other settings controls are skipped.
    if (spec.kind != emberline2::layout::ControlClass::BackDisplay) continue;
    SCOPED_TRACE(std::string(spec.field));
    const auto records = log.of(editor().view(spec.field));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().bitmapId, emberline2::layout::bitmap::kSettingsBackground);
    EXPECT_EQ(records.front().source, spec.rect.getTopLeft());
  }
  // Detached before the local log goes out of scope, so the frame keeps no pointer to it.
  frame().setDrawLog(nullptr);
}

TEST_F(EditorOpen, CloseLeavesNothingAndReopeningShowsTheCurrentValues) {
  open();
  editor().close();
  EXPECT_EQ(editor().getFrame(), nullptr);
  EXPECT_EQ(effect().meters().editorOpen.load(), 0);
  EXPECT_EQ(editor().mainPage(), nullptr);
  EXPECT_EQ(editor().settingsPage(), nullptr);
  EXPECT_EQ(editor().shownPage(), nullptr);
  EXPECT_EQ(editor().valueEntryField(), nullptr);
  for (const ControlSpec& spec : emberline2::layout::tables().mainPage) EXPECT_EQ(editor().view(spec.field), nullptr);
  EXPECT_FALSE(editor().isIdleTimerRunning());

  // Closed: nothing is read, cleared or touched.
  effect().meters().overFlag[0].store(1.0f);
  effect().meters().level[0].store(0.7f);
  idle(20);
  // Each call is made with no frame; only the untouched flag is checked afterwards.
  editor().setParameter(4, 0.3f);
  editor().setParameter(52, 1.0f);
  editor().resetMeters();
  editor().updateLatencyDisplays();
  editor().openValueEdit(4);
  EXPECT_EQ(effect().meters().overFlag[0].load(), 1.0f);

  // Changes made while closed must show when the editor is reopened, because every control is
  // rebuilt from the effect's values.
  effect().setParameter(4, 0.85f);
  effect().setParameter(21, 0.0f);
  open();
  EXPECT_EQ(effect().meters().editorOpen.load(), 1);
  EXPECT_EQ(control("driveKnob").getValue(), 0.85f);
  EXPECT_EQ(control("metersSwitch").getValue(), 0.0f);
  EXPECT_EQ(editor().shownPage(), editor().mainPage());
  EXPECT_TRUE(editor().isIdleTimerRunning());
  idle();
  // The level stored while closed is first read at this idle, which also clears the over flag.
  EXPECT_EQ(control("meterLeft").getValue(), 0.7f);
  EXPECT_EQ(effect().meters().overFlag[0].load(), 0.0f);
}

TEST_F(EditorOpen, OpeningAgainWhileOpenBuildsAFreshWindow) {
  open();
  click("mainPageSwitch");
  ASSERT_EQ(editor().shownPage(), editor().settingsPage());
  // A second open without close starts over on the main page, and the frame holds 14 views rather
  // than keeping the old views next to the new ones.
  open();
  EXPECT_EQ(editor().shownPage(), editor().mainPage());
  EXPECT_EQ(frame().getNbViews(), 14);
}

}  // namespace
