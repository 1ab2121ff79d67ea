// The reduced edition's editor: needle meters fed on idle and acknowledged by a click, its own
// tags, readout modes and value-entry laws, the settings page of meter preferences, and the value a
// meter click stores surviving the host chunk and a preset file. In process behind our host, and
// inside the built VOQ Emberlet library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

#include "editions/emberlet/emberlet.h"
#include "editions/emberlet/emberlet_editor.h"
#include "editor/controls/old_vu_meter.h"
#include "editor/emberlet_layout.h"
#include "platform/kit/knob_mode.h"
#include "tests/editor/edition_editor_fixture.h"
#include "tests/editor/library_editor_check.h"

namespace {

using controls::OverLed;
using editortest::automated;
using editortest::HostEvent;

// The needle meters have a table of their own.
CRect rectOf(std::string_view field) {
  // A null result means the field is not one of the needle meters, so the lookup falls back to the
  // general layout tables; one rect function then serves every control the fixture looks up by
  // field.
  const auto* meter = emberlet::layout::tables().findNeedleMeter(field);
  return meter ? meter->rect : editortest::layoutRect<emberlet::layout::tables>(field);
}

// The parameter index that a click on either needle meter writes its level into; the tests read it
// back directly, through a reloaded host's chunk and through a preset file.
constexpr std::int32_t kMeterTag = 17;

class EmberletEditor : public editortest::EditionEditorTest<emberlet::Emberlet, emberlet::EmberlineEditor, rectOf> {
 protected:
  // Every test starts with the editor open on its main page, so controls can be found by layout
  // field straight away.
  void SetUp() override {
    EditionEditorTest::SetUp();
    open();
  }

  COldVuMeter& meter(const char* field) const { return control<COldVuMeter>(field); }
  CCounter& readout() const { return control<CCounter>("readout"); }

  // Writes into the effect's hand-off what the audio side would publish: two levels and two over
  // flags. The editor reads them only on a later idle.
  void handOver(float left, float right, float overLeft, float overRight) {
    effect::MeterHandOff& handOff = effect().meters();
    handOff.level[0].store(left);
    handOff.level[1].store(right);
    handOff.overFlag[0].store(overLeft);
    handOff.overFlag[1].store(overRight);
  }
};

TEST(EmberletEditorInPlugin, OpensIdlesAndClosesThroughTheHost) {
  // Loads the built library and expects a window 450 wide and 377 tall.
  editortest::expectEditorThroughTheHost({"VOQ Emberlet.so", 450, 377, 1});
}

TEST_F(EmberletEditor, OpensItsSmallWindowWithTheNeedleMetersAmongTheMainPageControls) {
  ERect* rect = nullptr;
  // getRect hands back a pointer to the editor's own rect, so bottom and right give the window's
  // height and width.
  ASSERT_TRUE(editor().getRect(&rect));
  EXPECT_EQ(rect->bottom, 377);
  EXPECT_EQ(rect->right, 450);
  EXPECT_EQ(frame().getViewSize(), CRect(0, 0, 450, 377));
  EXPECT_EQ(editor().mainPage()->getViewSize(), CRect(0, 0, 450, 361));
  EXPECT_EQ(editor().settingsPage()->getViewSize(), CRect(0, 0, 450, 358));
  // Opening the editor raises the hand-off's editorOpen flag, which is how the audio side learns
  // that an editor is showing the meters.
  EXPECT_EQ(effect().meters().editorOpen.load(), 1);

  // After the knobs, under the readout and the page switch.
  const CViewContainer& main = *editor().mainPage();
  ASSERT_EQ(main.getNbViews(), 18);
  EXPECT_EQ(main.getView(14), &meter("meterLeft"));
  EXPECT_EQ(main.getView(15), &meter("meterRight"));
  EXPECT_EQ(main.getView(16), editor().view("readout"));
  // Needles take levels up to 2, although a meter click stores at most 1 (see the click test
  // below).
  EXPECT_EQ(meter("meterLeft").getMax(), 2.0f);
  EXPECT_EQ(meter("meterLeft").getOverLed(), OverLed::Off);
  EXPECT_EQ(editor().settingsPage()->getNbViews(), 12);
  // The entry field's tag, 65, is also the upper bound passed to the automation split below.
  EXPECT_EQ(editor().valueEntryField()->getTag(), 65);
  // One page, then the strip.
  EXPECT_EQ(frame().getNbViews(), 14);
}

TEST_F(EmberletEditor, KnobModeFromTheUsersSettingAndTheHostsToo) {
  // The preference's default, 1, drags linearly.
  EXPECT_EQ(effect().getParameter(emberlet::kKnobMode), 1.0f);
  EXPECT_EQ(kit::knobMode(), kLinearMode);

  // The test closes and reopens the editor so that it picks up the new preference; 0.4 then gives
  // circular dragging.
  effect().setParameter(emberlet::kKnobMode, 0.4f);
  editor().close();
  open();
  EXPECT_EQ(kit::knobMode(), kCircularMode);

  // The host's knob-mode request returns 1 and takes effect at once, without a reopen, overriding
  // the preference.
  EXPECT_EQ(host.dispatch(effSetEditKnobMode, 0, kLinearMode), 1);
  EXPECT_EQ(kit::knobMode(), kLinearMode);
}

TEST_F(EmberletEditor, IdleFeedsTheNeedlesOnlyWhileTheMainPageIsShown) {
  // After one idle the left LED is lit from its flag of 1, and the hand-off's left flag reads 0
  // again: the editor acknowledges a flag once it has shown it.
  handOver(0.5f, 1.2f, 1.0f, 0.0f);
  idle();
  EXPECT_FLOAT_EQ(meter("meterLeft").getValue(), 0.5f);
  EXPECT_FLOAT_EQ(meter("meterRight").getValue(), 1.2f);
  EXPECT_EQ(meter("meterLeft").getOverLed(), OverLed::Lit);
  EXPECT_EQ(meter("meterRight").getOverLed(), OverLed::Off);
  EXPECT_EQ(effect().meters().overFlag[0].load(), 0.0f);

  // The settings page: nothing read, cleared or shown, and no hover readout.
  click("mainPageSwitch");
  // New values handed over while the settings page is up. The checks below show that none reach
  // the needles and that the right flag of 1 stays in the hand-off unacknowledged.
  handOver(0.1f, 0.1f, 0.0f, 1.0f);
  readout().setValue(3.0f, kReadoutDecibel);
  window().mouseMove(centreOf("vuIntegrationKnob"));
  idle(emberline2::HoverReadout::kIdleCallsPerLook * 12);
  EXPECT_FLOAT_EQ(meter("meterLeft").getValue(), 0.5f);
  EXPECT_EQ(meter("meterLeft").getOverLed(), OverLed::Lit);
  EXPECT_EQ(meter("meterRight").getOverLed(), OverLed::Off);
  EXPECT_EQ(effect().meters().overFlag[1].load(), 1.0f);
  EXPECT_EQ(readout().getMode(), kReadoutDecibel);
  EXPECT_EQ(readout().getValue(), 3.0f);

  // Back on the main page, one idle reads the waiting values. The left flag is now 0 after a lit
  // LED, which gives Held; the right LED lights from the flag that was kept waiting.
  click("settingsPageSwitch");
  idle();
  EXPECT_FLOAT_EQ(meter("meterLeft").getValue(), 0.1f);
  // The over has ended on the left: its LED keeps the record.
  EXPECT_EQ(meter("meterLeft").getOverLed(), OverLed::Held);
  EXPECT_EQ(meter("meterRight").getOverLed(), OverLed::Lit);
}

TEST_F(EmberletEditor, ClickingEitherMeterClearsBothLedsAndStoresItsLevelWithinRange) {
  struct Case {
    const char* clicked;
    float level;
    float stored;
  };
  // A level of 0.3 is stored as it is, while 1.8 lies beyond the parameter's range and is stored
  // as 1.
  for (const Case& c : {Case{"meterLeft", 0.3f, 0.3f}, Case{"meterRight", 1.8f, 1.0f}}) {
    SCOPED_TRACE(c.clicked);
    handOver(c.level, c.level, 1.0f, 1.0f);
    idle();
    ASSERT_EQ(meter("meterLeft").getOverLed(), OverLed::Lit);
    ASSERT_EQ(meter("meterRight").getOverLed(), OverLed::Lit);
    // The log is cleared so that the empty-events check afterwards covers only the click: a meter
    // click is not reported to the host.
    host.callbacks().clearLog();

    click(c.clicked);
    EXPECT_EQ(meter("meterLeft").getOverLed(), OverLed::Off);
    EXPECT_EQ(meter("meterRight").getOverLed(), OverLed::Off);
    EXPECT_FLOAT_EQ(effect().getParameter(kMeterTag), c.stored);
    EXPECT_FLOAT_EQ(meter(c.clicked).getValue(), c.level) << "the needle stays where it was";
    EXPECT_TRUE(hostEvents().empty());
  }
}

TEST_F(EmberletEditor, AValueStoredByAMeterClickSurvivesTheChunkAndAPresetFile) {
  handOver(1.8f, 1.8f, 0.0f, 0.0f);
  idle();
  click("meterLeft");
  ASSERT_EQ(effect().getParameter(kMeterTag), 1.0f);

  vsthost::Host reloaded;
  // A second host around a fresh Emberlet; only the chunk carries the stored value across to it.
  ASSERT_TRUE(reloaded.attach(
      [](audioMasterCallback audioMaster) { return (new emberlet::Emberlet(audioMaster))->getAeffect(); }));
  ASSERT_EQ(reloaded.setChunk(host.getChunk()), 0);
  EXPECT_EQ(reloaded.getParameter(kMeterTag), 1.0f);

  const std::filesystem::path file = settings.path() / "after a meter click.voq";
  // Queues the path the file dialog will return, so the save and load buttons run without a real
  // dialog.
  window().scriptFileChoice({file.string()});
  click("savePreset");
  ASSERT_TRUE(std::filesystem::exists(file));
  // Zeroing first means that the 1 read after loading can only have come from the file.
  effect().setParameter(kMeterTag, 0.0f);
  window().scriptFileChoice({file.string()});
  click("loadPreset");
  EXPECT_EQ(effect().getParameter(kMeterTag), 1.0f);
}

TEST_F(EmberletEditor, ControlChangesBelow22ReachTheHostAsAutomation) {
  // The meter delay and a meter click are the editor's own; above 21 the meter preferences, the
  // readout, the page switches and the entry field.
  expectAutomationSplit(22, 65, {16, kMeterTag});

  host.callbacks().clearLog();
  click("stereoMonoButton");
  // A button click reaches the host as BeginEdit, the automated value and EndEdit for parameter 2,
  // in that order.
  EXPECT_EQ(hostEvents(),
            (std::vector<HostEvent>{{HostEvent::BeginEdit, 2}, automated(2)[0], {HostEvent::EndEdit, 2}}));
}

TEST_F(EmberletEditor, EffectChangesReachTheControlsAndTheReadoutInTheParametersUnit) {
  struct Case {
    VstInt32 index;
    const char* knob;
    std::int32_t readoutMode;
  };
  for (const Case& c : {Case{4, "speedKnob", kReadoutPercent}, Case{5, "releaseKnob", kReadoutPlain},
                        Case{6, "driveKnob", kReadoutDecibel}, Case{9, "lowAdjustKnob", kReadoutDecibel},
                        Case{11, "highAdjustKnob", kReadoutDecibel}, Case{12, "kneeKnob", kReadoutPercent},
                        Case{13, "outputKnob", kReadoutDecibel}}) {
    SCOPED_TRACE(c.knob);
    // Setting a parameter from the effect side moves its knob and switches the readout to that
    // parameter's unit and display value.
    effect().setParameter(c.index, 0.3f);
    EXPECT_EQ(control(c.knob).getValue(), effect().getParameter(c.index));
    EXPECT_EQ(readout().getMode(), c.readoutMode);
    EXPECT_EQ(readout().getValue(), effect().getValueForDisplay(c.index));
  }

  effect().setParameter(emberlet::kPpmReturn, 0.9f);
  EXPECT_EQ(control("ppmReturnKnob").getValue(), effect().getParameter(emberlet::kPpmReturn));
  EXPECT_EQ(control("ppmReturnDisplay").getValue(), effect().getValueForDisplay(emberlet::kPpmReturn));

  // Speed sets the latency.
  control("samplesDisplay").setValueUnbounded(-1.0f);
  // The -1 planted just before is no latency value, so a match afterwards shows that the Speed
  // change rewrote the display.
  effect().setParameter(4, 0.9f);
  EXPECT_EQ(control("samplesDisplay").getValue(), effect().latencyInSamples());

  // The stored meter value moves no needle.
  effect().setParameter(kMeterTag, 0.8f);
  EXPECT_NE(meter("meterLeft").getValue(), 0.8f);
}

// The latency readout shows the latency the audio has, however the host changes the rate: at once on
// the editor's thread, at the next idle from another thread (which never touches the controls, the
// meters that the rate change's suspend rests included).
TEST_F(EmberletEditor, TheLatencyReadoutFollowsARateChange) {
  struct Case {
    const char* how;
    bool otherThread;
    void (*change)(vsthost::Host&);
  };
  const Case cases[] = {
      {"rate alone", false, [](vsthost::Host& h) { h.setSampleRate(96000.0f); }},
      {"suspend, rate, resume", false,
       [](vsthost::Host& h) {
         h.mainsChanged(false);
         h.setSampleRate(96000.0f);
         h.mainsChanged(true);
       }},
      {"rate from another thread", true, [](vsthost::Host& h) { h.setSampleRate(96000.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    host.setSampleRate(44100.0f);
    host.mainsChanged(true);
    // At 44,100 Hz the latency is 63 samples. At 96,000 Hz it is 127, which the checks below
    // expect in ms as 127 * 1000 / 96000, about 1.323.
    ASSERT_EQ(control("samplesDisplay").getValue(), 63.0f);

    if (c.otherThread) {
      // A needle value planted before the change: if it is still there afterwards, nothing on the
      // other thread touched the meters.
      meter("meterLeft").setValue(0.7f);
      // join waits until the change is complete, so the checks see its whole effect before the
      // idle that applies it to the controls.
      std::thread([&] { c.change(host); }).join();
      EXPECT_EQ(control("samplesDisplay").getValue(), 63.0f) << "touched off the editor's thread";
      EXPECT_EQ(meter("meterLeft").getValue(), 0.7f) << "touched off the editor's thread";
      idle();
    } else {
      c.change(host);
    }
    EXPECT_EQ(host.effect()->initialDelay, 127);
    EXPECT_EQ(effect().latencyInSamples(), 127.0f);
    EXPECT_EQ(control("samplesDisplay").getValue(), 127.0f);
    EXPECT_EQ(control("msDisplay").getValue(), effect().latencyInMs());
    EXPECT_NEAR(control("msDisplay").getValue(), 127.0 * 1000.0 / 96000.0, 1e-5);
  }
}

TEST_F(EmberletEditor, ResetMetersRestsGainReductionAtOneAndLevelsAtZero) {
  // Of the three Meters values, 0.5 is the one whose rest is 1, the gain-reduction rest; 0 and 1
  // show levels and rest at 0.
  for (const auto& [meters, rest] : {std::pair{0.0f, 0.0f}, std::pair{0.5f, 1.0f}, std::pair{1.0f, 0.0f}}) {
    SCOPED_TRACE(meters);
    effect().setParameter(emberlet::kMeters, meters);
    meter("meterLeft").setValue(0.7f);
    editor().resetMeters();
    EXPECT_EQ(meter("meterLeft").getValue(), rest);
    EXPECT_EQ(meter("meterRight").getValue(), rest);
  }
}

TEST_F(EmberletEditor, TheNeedleMetersCountAsMissesUnderThePointer) {
  readout().setValue(3.0f, kReadoutDecibel);
  window().mouseMove(centreOf("meterRight"));
  // After eleven looks over a needle meter the readout goes blank, as it does over empty space.
  idle(emberline2::HoverReadout::kIdleCallsPerLook * 11);
  EXPECT_EQ(readout().getMode(), kReadoutBlank);

  window().mouseMove(centreOf("driveKnob"));
  // A single look over the drive knob is enough to bring the readout back, in dB with drive's
  // display value.
  idle(emberline2::HoverReadout::kIdleCallsPerLook);
  EXPECT_EQ(readout().getMode(), kReadoutDecibel);
  EXPECT_EQ(readout().getValue(), effect().getValueForDisplay(6));
}

TEST_F(EmberletEditor, TypedValuesFollowThisEditionsLaws) {
  struct Case {
    std::int32_t tag;
    const char* text;
    float expected;
  };
  // Text that does not parse ("abc") enters as 0, the same as the out-of-range "-1" for Release. A
  // knee of 150 enters as 1, since 0.5 already reads 50.0 in the entry test below.
  const Case cases[] = {
      {6, "3", 0.5625f}, {12, "150", 1.0f}, {4, "25", 0.25f}, {5, "1", 0.5f},     {5, "-1", 0.0f},
      {5, "abc", 0.0f},  {9, "-6", 0.25f},  {11, "12", 1.0f}, {13, "-3", 0.375f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << c.tag << " \"" << c.text << '"');
    // Starting from 0.9, a value that no case expects, so each check shows that the typed text
    // really changed the parameter.
    effect().setParameter(c.tag, 0.9f);
    host.callbacks().clearLog();
    editor().openValueEdit(c.tag);
    // The entry field has to sit on the main page before text is typed into it.
    ASSERT_EQ(editor().valueEntryField()->getParentContainer(), editor().mainPage());
    editor().valueEntryField()->setText(c.text);
    window().pressKey(VKEY_RETURN);
    EXPECT_FLOAT_EQ(effect().getParameter(c.tag), c.expected);
    EXPECT_TRUE(hostEvents().empty());
  }
}

TEST_F(EmberletEditor, TheEntryOpensWithTwoDecimalsForDriveAndRelease) {
  struct Case {
    std::int32_t tag;
    const char* text;
  };
  // At 0.5, Drive opens as 0.00 and Release as 1.00, while Knee and Output show one decimal.
  // Typing "1" for Release gives 0.5 back, as in the table above.
  for (const Case& c : {Case{6, "0.00"}, Case{5, "1.00"}, Case{12, "50.0"}, Case{13, "0.0"}}) {
    SCOPED_TRACE(c.tag);
    effect().setParameter(c.tag, 0.5f);
    editor().openValueEdit(c.tag);
    EXPECT_STREQ(editor().valueEntryField()->getText(), c.text);
    // Return closes each entry before the next case opens another.
    window().pressKey(VKEY_RETURN);
  }
}

TEST_F(EmberletEditor, DoubleClickingASettingsKnobOpensNothing) {
  click("mainPageSwitch");
  // Kept so the test can show that the double-click left the value alone, along with the field
  // unparented, unfocused and editing no tag (-1).
  const float before = effect().getParameter(emberlet::kVuIntegr);
  doubleClick("vuIntegrationKnob");
  EXPECT_EQ(editor().valueEntryField()->getParentContainer(), nullptr);
  EXPECT_NE(frame().getFocusView(), editor().valueEntryField());
  EXPECT_EQ(editor().valueEntryField()->getEditedTag(), -1);
  EXPECT_EQ(effect().getParameter(emberlet::kVuIntegr), before);
}

}  // namespace
