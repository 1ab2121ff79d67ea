// The first edition's editor: the full edition's editor under this edition's parameter numbering,
// without the WEQ button. In process behind our host, and inside the built VOQ Emberline library.
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "editions/emberline/emberline.h"
#include "editions/emberline/emberline_editor.h"
#include "editor/emberline1_layout.h"
#include "platform/kit/knob_mode.h"
#include "tests/editor/edition_editor_fixture.h"
#include "tests/editor/library_editor_check.h"

namespace {

using editortest::channelGesture;

// Binds the shared layout lookup to the first edition's layout tables; the fixture receives it as
// a template argument and the selector test uses it to find the channel button's rectangle.
constexpr auto rectOf = editortest::layoutRect<emberline::layout::tables>;

// Runs the shared editor fixture with the first edition's effect, editor and layout, so every
// lookup by field name resolves against this edition's layout.
class FirstEditionEditor
    : public editortest::EditionEditorTest<emberline::Emberline, emberline::EmberlineEditor, rectOf> {
 protected:
  // The base set-up runs first and `open()` follows it, so every test starts with the editor
  // already open; a test that needs a fresh open calls `editor().close()` and `open()` itself.
  void SetUp() override {
    EditionEditorTest::SetUp();
    open();
  }

  // Every control value on both pages, the meters' faces, the page shown and the readout.
  std::vector<float> editorState() const {
    // The snapshot's order is fixed: main-page controls in view order, then settings-page
    // controls, then the two meter faces, the shown page, the readout mode and the knob mode. Two
    // snapshots compare equal only if the views and their order are unchanged between them.
    std::vector<float> state;
    for (CViewContainer* page : {editor().mainPage(), editor().settingsPage()})
      for (std::int32_t i = 0; i < page->getNbViews(); ++i)
        if (const auto* control = dynamic_cast<const CControl*>(page->getView(i))) state.push_back(control->getValue());
    // Meter faces are not control values, so their scale flags are appended separately, stored as
    // floats.
    for (const char* meter : {"meterLeft", "meterRight"})
      state.push_back(static_cast<float>(control<CMovieMeter>(meter).getScaleFlag()));
    // Records 1 when the main page is shown and 0 for any other page.
    state.push_back(editor().shownPage() == editor().mainPage() ? 1.0f : 0.0f);
    state.push_back(static_cast<float>(control<CCounter>("readout").getMode()));
    // The knob mode is process-wide kit state rather than a control value. It is captured so that
    // a stray write through index 54 would show up in the snapshot.
    state.push_back(static_cast<float>(kit::knobMode()));
    return state;
  }
};

// The library file name and the 450 by 460 size match the frame size checked in the next test.
TEST(FirstEditionEditorInPlugin, OpensIdlesAndClosesThroughTheHost) {
  editortest::expectEditorThroughTheHost({"VOQ Emberline.so", 450, 460, 0});
}

TEST_F(FirstEditionEditor, OpensWithItsOwnPicturesAndWithoutTheWeqButton) {
  EXPECT_EQ(frame().getViewSize(), CRect(0, 0, 450, 460));
  // Pictures are identified by resource ID, so these IDs must match the first edition's own
  // resources.
  EXPECT_EQ(frame().getBackground()->getResourceDescription().id, 19100);
  EXPECT_EQ(control("processButton").getBackground()->getResourceDescription().id, 19114);

  // The main page has exactly 29 views; adding or removing a view in this edition's layout changes
  // this count.
  EXPECT_EQ(editor().mainPage()->getNbViews(), 29);
  EXPECT_EQ(editor().view("weqButton"), nullptr);
  // The full edition's WEQ number and this edition's WEQ slot are bound to nothing.
  for (CViewContainer* page : {editor().mainPage(), editor().settingsPage()})
    for (std::int32_t i = 0; i < page->getNbViews(); ++i)
      if (const auto* control = dynamic_cast<const CControl*>(page->getView(i))) {
        // Every control on both pages is checked, not only the named fields, so no unnamed view
        // can carry either number.
        EXPECT_NE(control->getTag(), 26);
        EXPECT_NE(control->getTag(), 31);
      }
}

TEST_F(FirstEditionEditor, ControlsCarryTheFirstEditionsNumbers) {
  struct Case {
    const char* field;
    std::int32_t tag;
  };
  // Maps layout field names to the tags they must carry. Both meters share 35, the two page
  // switches take 60 and 61, and the channel button takes the hidden selector 65.
  const Case cases[] = {
      {"processButton", 0},
      {"modeButton", 1},
      {"linkButton", 3},
      {"meterTypeButton", 22},
      {"metersSwitch", 21},
      {"driveKnob", 4},
      {"kneeKnob", 5},
      {"speedKnob", 6},
      {"releaseKnob", 7},
      {"highAdjustKnob", 8},
      {"lowAdjustKnob", 9},
      {"highFreqKnob", 10},
      {"lowFreqKnob", 11},
      {"mixKnob", 12},
      {"ceilingKnob", 13},
      {"outputKnob", 14},
      {"lowSatKnob", 15},
      {"midSatKnob", 16},
      {"highSatKnob", 17},
      {"lowRelKnob", 18},
      {"midRelKnob", 19},
      {"highRelKnob", 20},
      {"longButton", 32},
      {"autoButton", 33},
      {"brickwallButton", 34},
      {"meterLeft", 35},
      {"meterRight", 35},
      {"channelButton", 65},
      {"readout", 56},
      {"ledLeft", 62},
      {"ledRight", 63},
      {"latencyArea", 64},
      {"mainPageSwitch", 60},
      {"settingsPageSwitch", 61},
      {"vuIntegrationKnob", 49},
      {"vuReferenceKnob", 50},
      {"ppmIntegrationKnob", 51},
      {"ppmReturnKnob", 52},
      {"overIndicatorKnob", 53},
      {"fineTuneKnob", 28},
      {"knobModeSwitch", 54},
  };
  // The streamed field name identifies which row failed.
  for (const Case& c : cases) EXPECT_EQ(control(c.field).getTag(), c.tag) << c.field;
  // The value entry field is reached through the editor rather than by field name, so it is
  // checked apart from the table; it carries 66.
  EXPECT_EQ(editor().valueEntryField()->getTag(), 66);

  // The settings displays follow their parameters under the new numbers, in display units.
  struct Display {
    std::int32_t index;
    const char* knob;
    const char* display;
  };
  // Each row pairs an index with its knob and its readout text. The knob must show the normalized
  // value, and the display must show the effect's display value for the same index.
  for (const Display& d :
       {Display{49, "vuIntegrationKnob", "vuIntegrationDisplay"}, Display{52, "ppmReturnKnob", "ppmReturnDisplay"},
        Display{53, "overIndicatorKnob", "overIndicatorDisplay"}, Display{28, "fineTuneKnob", "fineTuneDisplay"}}) {
    SCOPED_TRACE(d.knob);
    // The value is set on the effect, not on the editor, so the test passes only if the effect
    // pushes the change out to both views.
    effect().setParameter(d.index, 0.8f);
    EXPECT_EQ(control(d.knob).getValue(), effect().getParameter(d.index));
    EXPECT_EQ(control(d.display).getValue(), effect().getValueForDisplay(d.index));
  }
}

TEST_F(FirstEditionEditor, TheRenumberedSpecialIndicesDoWhatTheFullEditionsDo) {
  // A single write to 35 turns both meters' scale flag to 1.
  effect().setParameter(35, 1.0f);
  EXPECT_EQ(control<CMovieMeter>("meterLeft").getScaleFlag(), 1);
  EXPECT_EQ(control<CMovieMeter>("meterRight").getScaleFlag(), 1);

  // Both LEDs are lit first, so that clearing them is observable; one write to 63 must then clear
  // the left LED as well as the right.
  control("ledLeft").setValue(1.0f);
  control("ledRight").setValue(1.0f);
  effect().setParameter(63, 1.0f);
  EXPECT_EQ(control("ledLeft").getValue(), 0.0f);
  EXPECT_EQ(control("ledRight").getValue(), 0.0f);

  // Values of 0.5 and above select linear mode and 0.49 selects circular, so the threshold lies
  // between them. The switch must keep the exact value it was sent.
  for (const auto& [value, mode] : {std::pair{0.5f, kLinearMode}, std::pair{0.49f, kCircularMode}}) {
    // This write goes through the editor's `setParameter`, not through the effect.
    editor().setParameter(54, value);
    EXPECT_EQ(kit::knobMode(), mode);
    EXPECT_EQ(control("knobModeSwitch").getValue(), value);
  }

  // Index 60 shows the settings page and 61 shows the main page; the order makes each write change
  // the shown page.
  effect().setParameter(60, 1.0f);
  EXPECT_EQ(editor().shownPage(), editor().settingsPage());
  effect().setParameter(61, 1.0f);
  EXPECT_EQ(editor().shownPage(), editor().mainPage());

  // Whether Mono Stereo, L R or the selector itself changes, the button follows the selector's
  // answer at 65 rather than the raw value written.
  for (const VstInt32 index : {2, 36, 65}) {
    effect().setParameter(index, index == 65 ? 0.67f : 1.0f);
    EXPECT_EQ(control("channelButton").getValue(), effect().getParameter(65)) << index;
  }
}

// Sends 25, 26, 31 and 57 through the editor and requires the whole snapshot to stay the same, so
// none of the full edition's special indices has any effect here.
TEST_F(FirstEditionEditor, TheFullEditionsSpecialIndicesChangeNothing) {
  // Away from what the full edition's rules would set: the selector from index 57, the meters' face
  // from the effect's meter scale.
  effect().setParameter(65, 0.67f);
  // Flips the left meter's face away from the effect's own meter scale, so any index that
  // re-synced the meter from the effect would change the snapshot. The flip `1 - flag` relies on
  // the flag being 0 or 1.
  control<CMovieMeter>("meterLeft").setScaleFlag(1 - effect().currentWorkingValues().meterScaleFlag);
  const std::vector<float> before = editorState();
  // Every index is sent the same value, 1.0, and each is compared against one snapshot taken
  // before the loop.
  for (const VstInt32 index : {25, 26, 31, 57}) {
    SCOPED_TRACE(index);
    editor().setParameter(index, 1.0f);
    EXPECT_EQ(editorState(), before);
  }
}

TEST_F(FirstEditionEditor, TheChannelSelectorSpeaksForMonoStereoAndLeftRight) {
  const CRect selector = rectOf("channelButton");
  // Clicks two pixels inside the selector's left edge, at its vertical centre.
  window().click(CPoint(selector.left + 2, selector.getCenter().y));
  // The host sees the click as a gesture on Mono Stereo (2) and L R (36), not as a change on the
  // hidden index 65.
  EXPECT_EQ(hostEvents(), channelGesture(2, 36));
  EXPECT_EQ(control("channelButton").getValue(), effect().getParameter(65));
}

TEST_F(FirstEditionEditor, HostParametersEndAt47) {
  // The editor's own settings: the kept time, FineTune and the meter scale; above 47 the meter
  // preferences, the knob mode, the fields, switches, LEDs and the latency area.
  expectAutomationSplit(48, 66, {27, 28, 35}, {{65, channelGesture(2, 36)}});
}

TEST_F(FirstEditionEditor, KnobModeAndTypedDecibelsReadTheirNewIndices) {
  // The knob mode is stored in 54 while the editor is open. The kit is then forced to circular
  // while the editor is closed, so the linear mode seen after `open()` can only come from reading
  // 54.
  effect().setParameter(54, 1.0f);
  editor().close();
  kit::setKnobMode(kCircularMode);
  open();
  EXPECT_EQ(kit::knobMode(), kLinearMode);

  // FineTune narrows the decibel ranges: +6 dB of Drive lies further up the knob.
  effect().setParameter(28, 0.0f);
  // The assertion stops the test unless fine tune at 0 gives a factor below 1; with a factor of 1
  // the narrowing would not be exercised.
  const float fineTune = effect().getValueForDisplay(28);
  ASSERT_LT(fineTune, 1.0f);
  // Opens value entry on Drive (4), types 6 dB and confirms with Return, as a user would.
  editor().openValueEdit(4);
  editor().valueEntryField()->setText("6");
  window().pressKey(VKEY_RETURN);
  // Expects 6 dB placed on a range of minus to plus 24 times the factor, clamped at 1. For a
  // factor of 0.5 that is (6 + 12) / 24 = 0.75; for 0.125 it is (6 + 3) / 6 = 1.5, which clamps to
  // 1.
  EXPECT_FLOAT_EQ(effect().getParameter(4), std::min(1.0f, (6.0f + 24.0f * fineTune) / (48.0f * fineTune)));
}

TEST_F(FirstEditionEditor, MetersAndLedsCountAsMissesUnderThePointer) {
  auto& readout = control<CCounter>("readout");
  // Covers one meter, one LED and one page switch.
  for (const char* quiet : {"meterLeft", "ledRight", "mainPageSwitch"}) {
    SCOPED_TRACE(quiet);
    // Sets the readout to a decibel value first, so a blank readout afterwards proves the hover
    // cleared it.
    readout.setValue(3.0f, kReadoutDecibel);
    window().mouseMove(centreOf(quiet));
    // Idles for eleven looks' worth of calls, using the full edition's per-look idle count.
    idle(emberline2::HoverReadout::kIdleCallsPerLook * 11);
    EXPECT_EQ(readout.getMode(), kReadoutBlank);
  }
}

}  // namespace
