// The open editor at work: which control changes reach the host as automation, the effect's changes
// reaching the controls and the readout, page switching, the meters and LEDs fed from the effect's
// hand-off on idle, the hover readout, and the latency displays.
#include <gtest/gtest.h>

#include <thread>

#include <array>
#include <vector>

#include "tests/editor/editor_fixture.h"

namespace {

using editortest::centreOf;
using editortest::EditorTest;
using editortest::HostEvent;

class EditorBehaviour : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    open();
  }

  std::array<float, emberline2::EmberlineEditor::kParameterCount> allParameters() const {
    std::array<float, emberline2::EmberlineEditor::kParameterCount> values{};
    for (VstInt32 i = 0; i < emberline2::EmberlineEditor::kParameterCount; ++i) values[i] = effect().getParameter(i);
    return values;
  }

  CCounter& readout() const { return control<CCounter>("readout"); }
};

std::vector<HostEvent> automated(VstInt32 index) {
  return {{HostEvent::Automate, index}};
}

TEST_F(EditorBehaviour, OnlyHostParametersReachTheHostAsAutomation) {
  struct Case {
    std::int32_t tag;
    std::vector<HostEvent> expected;
  };
  const std::vector<HostEvent> channelGesture{{HostEvent::BeginEdit, 2},  {HostEvent::BeginEdit, 30},
                                              {HostEvent::Automate, 2},   {HostEvent::Automate, 30},
                                              {HostEvent::EndEdit, 2},    {HostEvent::EndEdit, 30}};
  std::vector<Case> cases;
  for (std::int32_t tag = 0; tag <= 41; ++tag)
    if (tag < 23 || tag > 25) cases.push_back({tag, automated(tag)});
  // The meter settings, the editor's own settings, the page switches, LEDs, latency area and entry
  // field, and the hidden channel selector, which speaks for Mono Stereo and L R instead.
  for (std::int32_t tag : {23, 24, 25, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 58})
    cases.push_back({tag, {}});
  cases.push_back({57, channelGesture});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    host.callbacks().clearLog();
    const auto stand = owned(new CControl(CRect(0, 0, 10, 10), nullptr, c.tag));
    stand->setValue(0.25f);
    editor().valueChanged(stand.get());
    EXPECT_EQ(hostEvents(), c.expected);
  }
}

TEST_F(EditorBehaviour, ClicksTellTheHostOfEditGesturesOnlyForItsOwnParameters) {
  host.callbacks().clearLog();
  click("processButton");
  EXPECT_EQ(hostEvents(), (std::vector<HostEvent>{{HostEvent::BeginEdit, 0}, automated(0)[0], {HostEvent::EndEdit, 0}}));
  EXPECT_EQ(effect().getParameter(0), control("processButton").getValue());

  // The selector's own gesture (57) stays inside; the host sees the two parameters it sets.
  host.callbacks().clearLog();
  const CRect selector = emberline2::layout::tables().findControl("channelButton")->rect;
  window().click(CPoint(selector.left + 2, selector.getCenter().y));
  EXPECT_EQ(hostEvents(), (std::vector<HostEvent>{{HostEvent::BeginEdit, 2},
                                                  {HostEvent::BeginEdit, 30},
                                                  {HostEvent::Automate, 2},
                                                  {HostEvent::Automate, 30},
                                                  {HostEvent::EndEdit, 2},
                                                  {HostEvent::EndEdit, 30}}));
  // The left zone: stereo off, the left channel.
  EXPECT_EQ(effect().getParameter(2), 0.0f);
  EXPECT_EQ(effect().getParameter(30), 0.5f);
  EXPECT_EQ(control("channelButton").getValue(), effect().getParameter(57));

  // A meter click swaps its scale: the effect's meter scale, not a host parameter.
  host.callbacks().clearLog();
  const int flag = control<CMovieMeter>("meterLeft").getScaleFlag();
  click("meterLeft");
  EXPECT_TRUE(hostEvents().empty());
  EXPECT_EQ(effect().currentWorkingValues().meterScaleFlag, 1 - flag);
  EXPECT_EQ(control<CMovieMeter>("meterLeft").getScaleFlag(), 1 - flag);
  EXPECT_EQ(control<CMovieMeter>("meterRight").getScaleFlag(), 1 - flag);

  // A settings knob dragged: the effect follows, the host hears nothing.
  click("mainPageSwitch");
  host.callbacks().clearLog();
  const CRect knob = emberline2::layout::tables().findControl("vuIntegrationKnob")->rect;
  const float before = effect().getParameter(43);
  window().mouseDown(knob.getCenter());
  window().mouseMove(knob.getCenter() + CPoint(0, -40), kLButton);
  window().mouseUp(knob.getCenter() + CPoint(0, -40));
  EXPECT_NE(effect().getParameter(43), before);
  EXPECT_EQ(effect().getParameter(43), control("vuIntegrationKnob").getValue());
  EXPECT_TRUE(hostEvents().empty());
}

TEST_F(EditorBehaviour, LatencyAreaLiesOverTheDisplaysAndItsClickChangesNothing) {
  for (const char* display : {"msDisplay", "samplesDisplay"})
    EXPECT_EQ(editor().mainPage()->getViewAt(centreOf(display)), editor().view("latencyArea")) << display;

  const auto before = allParameters();
  const float ms = control("msDisplay").getValue();
  host.callbacks().clearLog();
  click("latencyArea");
  EXPECT_EQ(allParameters(), before);
  EXPECT_TRUE(hostEvents().empty());
  EXPECT_EQ(control("msDisplay").getValue(), ms);
}

TEST_F(EditorBehaviour, EffectChangesReachTheControlsAndTheReadoutInTheParametersUnit) {
  struct Case {
    VstInt32 index;
    const char* knob;
    std::int32_t readoutMode;
  };
  const Case cases[] = {
      {4, "driveKnob", kReadoutDecibel},        {8, "highAdjustKnob", kReadoutDecibel},
      {9, "lowAdjustKnob", kReadoutDecibel},    {13, "ceilingKnob", kReadoutDecibel},
      {14, "outputKnob", kReadoutDecibel},      {10, "highFreqKnob", kReadoutFrequency},
      {11, "lowFreqKnob", kReadoutFrequency},   {5, "kneeKnob", kReadoutPercent},
      {12, "mixKnob", kReadoutPercent},         {6, "speedKnob", kReadoutPercent},
      {7, "releaseKnob", kReadoutPlain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.knob);
    effect().setParameter(c.index, 0.3f);
    EXPECT_EQ(control(c.knob).getValue(), effect().getParameter(c.index));
    EXPECT_EQ(readout().getMode(), c.readoutMode);
    EXPECT_EQ(readout().getValue(), effect().getValueForDisplay(c.index));
  }

  // Buttons and switches show the parameter and leave the readout alone.
  const float shown = readout().getValue();
  for (const auto& [index, field] : {std::pair{0, "processButton"}, std::pair{1, "modeButton"}, std::pair{3, "linkButton"},
                                     std::pair{21, "metersSwitch"}, std::pair{22, "meterTypeButton"},
                                     std::pair{26, "weqButton"}, std::pair{27, "longButton"},
                                     std::pair{28, "autoButton"}, std::pair{29, "brickwallButton"}}) {
    SCOPED_TRACE(field);
    effect().setParameter(index, effect().getParameter(index) < 0.5f ? 1.0f : 0.0f);
    EXPECT_EQ(control(field).getValue(), effect().getParameter(index));
  }
  EXPECT_EQ(readout().getValue(), shown);

  // Settings knobs with their displays, in display units.
  for (const auto& [index, knob, display] :
       {std::tuple{15, "lowSatKnob", "lowSatDisplay"}, std::tuple{20, "highRelKnob", "highRelDisplay"},
        std::tuple{24, "fineTuneKnob", "fineTuneDisplay"}, std::tuple{44, "vuReferenceKnob", "vuReferenceDisplay"},
        std::tuple{47, "overIndicatorKnob", "overIndicatorDisplay"}}) {
    SCOPED_TRACE(knob);
    effect().setParameter(index, 0.8f);
    EXPECT_EQ(control(knob).getValue(), effect().getParameter(index));
    EXPECT_EQ(control(display).getValue(), effect().getValueForDisplay(index));
  }

  // Mono Stereo and L R move the hidden selector, which reads their combination back.
  effect().setParameter(2, 0.0f);
  EXPECT_EQ(control("channelButton").getValue(), effect().getParameter(57));
  effect().setParameter(30, 1.0f);
  EXPECT_EQ(control("channelButton").getValue(), effect().getParameter(57));

  // The LEDs are cleared by either of their parameters.
  control("ledLeft").setValue(1.0f);
  control("ledRight").setValue(1.0f);
  effect().setParameter(55, 1.0f);
  EXPECT_EQ(control("ledLeft").getValue(), 0.0f);
  EXPECT_EQ(control("ledRight").getValue(), 0.0f);
}

TEST_F(EditorBehaviour, LatencyDisplaysFollowTheEffect) {
  host.setSampleRate(96000.0f);
  EXPECT_EQ(control("msDisplay").getValue(), effect().latencyInMs());
  EXPECT_EQ(control("samplesDisplay").getValue(), effect().latencyInSamples());

  control("msDisplay").setValueUnbounded(-1.0f);
  control("samplesDisplay").setValueUnbounded(-1.0f);
  effect().setParameter(6, 0.7f);
  EXPECT_EQ(control("msDisplay").getValue(), effect().latencyInMs());
  EXPECT_EQ(control("samplesDisplay").getValue(), effect().latencyInSamples());
}

TEST_F(EditorBehaviour, PageSwitchesToggleThePagesAndKeepTheStripOnTop) {
  CViewContainer* main = editor().mainPage();
  CViewContainer* settings = editor().settingsPage();
  click("mainPageSwitch");
  EXPECT_EQ(editor().shownPage(), settings);
  EXPECT_EQ(frame().getView(0), settings);
  EXPECT_FALSE(frame().isChild(main));
  EXPECT_EQ(frame().getNbViews(), 14);

  click("settingsPageSwitch");
  EXPECT_EQ(editor().shownPage(), main);
  EXPECT_EQ(frame().getView(0), main);

  // Every notice swaps, whatever the switch's value: two quick ones come back.
  effect().setParameter(53, 0.0f);
  effect().setParameter(53, 0.0f);
  EXPECT_EQ(editor().shownPage(), main);
  effect().setParameter(52, 1.0f);
  EXPECT_EQ(editor().shownPage(), settings);

  // The pages survive being swapped out: the controls still follow the effect.
  effect().setParameter(4, 0.9f);
  EXPECT_EQ(control("driveKnob").getValue(), 0.9f);
}

TEST_F(EditorBehaviour, IdleFeedsMetersAndLedsFromTheHandOffAndClearsTheOverFlags) {
  effect::MeterHandOff& handOff = effect().meters();
  handOff.level[0].store(0.5f);
  handOff.level[1].store(2.0f);
  handOff.overFlag[0].store(1.0f);
  handOff.overFlag[1].store(0.0f);
  idle();
  EXPECT_EQ(control("meterLeft").getValue(), 0.5f);
  EXPECT_EQ(control("meterRight").getValue(), 1.44f);
  EXPECT_EQ(control("ledLeft").getValue(), 1.0f);
  EXPECT_EQ(control("ledRight").getValue(), 0.0f);
  EXPECT_EQ(handOff.overFlag[0].load(), 0.0f);
  EXPECT_EQ(handOff.level[0].load(), 0.5f);

  // On the settings page nothing is read or cleared.
  click("mainPageSwitch");
  handOff.level[0].store(0.1f);
  handOff.overFlag[1].store(1.0f);
  idle(3);
  EXPECT_EQ(control("meterLeft").getValue(), 0.5f);
  EXPECT_EQ(control("ledRight").getValue(), 0.0f);
  EXPECT_EQ(handOff.overFlag[1].load(), 1.0f);

  click("settingsPageSwitch");
  idle();
  EXPECT_EQ(control("meterLeft").getValue(), 0.1f);
  EXPECT_EQ(control("ledRight").getValue(), 1.0f);
  EXPECT_EQ(handOff.overFlag[1].load(), 0.0f);
}

TEST_F(EditorBehaviour, ResetMetersRestsGainReductionAtOneAndLevelsAtZero) {
  struct Case {
    float meters;
    float rest;
  };
  for (const Case& c : {Case{0.0f, 0.0f}, Case{0.5f, 1.0f}, Case{0.3f, 1.0f}, Case{1.0f, 0.0f}}) {
    SCOPED_TRACE(c.meters);
    effect().setParameter(21, c.meters);
    control("meterLeft").setValue(0.7f);
    control("ledRight").setValue(1.0f);
    editor().resetMeters();
    EXPECT_EQ(control("meterLeft").getValue(), c.rest);
    EXPECT_EQ(control("meterRight").getValue(), c.rest);
    EXPECT_EQ(control("ledRight").getValue(), 0.0f);
  }
}

class HoverReadoutInEditor : public EditorBehaviour {
 protected:
  static constexpr int kLook = emberline2::HoverReadout::kIdleCallsPerLook;

  void restOn(std::string_view field) { window().mouseMove(centreOf(field)); }
  void looks(int count) { idle(kLook * count); }
};

TEST_F(HoverReadoutInEditor, ShowsTheRestingControlOnEveryNinthIdleCall) {
  effect().setParameter(10, 0.25f);
  readout().setValue(0.0f, kReadoutBlank);
  restOn("driveKnob");
  idle(kLook - 1);
  EXPECT_EQ(readout().getMode(), kReadoutBlank);
  idle();
  EXPECT_EQ(readout().getMode(), kReadoutDecibel);
  EXPECT_EQ(readout().getValue(), effect().getValueForDisplay(4));

  // Shown once: a value written meanwhile stays until the pointer moves to another control.
  readout().setValue(7.0f, kReadoutPlain);
  looks(3);
  EXPECT_EQ(readout().getValue(), 7.0f);
  restOn("highFreqKnob");
  looks(1);
  EXPECT_EQ(readout().getMode(), kReadoutFrequency);
  EXPECT_EQ(readout().getValue(), effect().getValueForDisplay(10));
}

TEST_F(HoverReadoutInEditor, BlanksOnTheEleventhMissSinceTheLastBlank) {
  for (const char* quiet : {"meterLeft", "ledRight", "mainPageSwitch"}) {
    SCOPED_TRACE(quiet);
    readout().setValue(3.0f, kReadoutDecibel);
    restOn(quiet);
    looks(10);
    EXPECT_EQ(readout().getMode(), kReadoutDecibel);
    looks(1);
    EXPECT_EQ(readout().getMode(), kReadoutBlank);
  }

  // Showing a control does not restart the count.
  readout().setValue(3.0f, kReadoutDecibel);
  restOn("meterLeft");
  looks(6);
  restOn("kneeKnob");
  looks(1);
  EXPECT_EQ(readout().getMode(), kReadoutPercent);
  window().mouseLeave();
  looks(4);
  EXPECT_EQ(readout().getMode(), kReadoutPercent);
  looks(1);
  EXPECT_EQ(readout().getMode(), kReadoutBlank);
}

TEST_F(HoverReadoutInEditor, LatencyAreaAndDisplaysShowNothingNewAndNeverBlank) {
  restOn("releaseKnob");
  looks(1);
  ASSERT_EQ(readout().getMode(), kReadoutPlain);
  const float shown = readout().getValue();
  window().mouseMove(centreOf("msDisplay"));
  looks(30);
  EXPECT_EQ(readout().getMode(), kReadoutPlain);
  EXPECT_EQ(readout().getValue(), shown);
}

TEST_F(HoverReadoutInEditor, RestsOnlyOnTheMainPage) {
  click("mainPageSwitch");
  readout().setValue(0.0f, kReadoutBlank);
  window().mouseMove(centreOf("lowSatKnob"));
  looks(20);
  EXPECT_EQ(readout().getMode(), kReadoutBlank);
}

TEST(HoverReadout, CountsLooksMissesAndShownControls) {
  emberline2::HoverReadout hover;
  int looks = 0;
  for (int i = 0; i < 27; ++i) looks += hover.countIdleCall() ? 1 : 0;
  EXPECT_EQ(looks, 3);

  const auto knob = owned(new CControl(CRect(), nullptr, 4));
  const auto meter = owned(new CControl(CRect(), nullptr, 25));
  using Action = emberline2::HoverReadout::Action;
  EXPECT_EQ(hover.look(knob.get(), true), Action::Show);
  EXPECT_EQ(hover.look(knob.get(), true), Action::None);
  // Leaving for a quiet control and coming back shows the control again.
  EXPECT_EQ(hover.look(meter.get(), false), Action::None);
  EXPECT_EQ(hover.look(knob.get(), true), Action::Show);
  for (int miss = 2; miss <= 10; ++miss) EXPECT_EQ(hover.look(nullptr, false), Action::None) << miss;
  EXPECT_EQ(hover.look(nullptr, false), Action::Blank);
  EXPECT_EQ(hover.misses(), 0);
  // After nothing was under the pointer, the same control counts as new.
  EXPECT_EQ(hover.look(knob.get(), true), Action::Show);
}

}  // namespace

namespace editortest {
namespace {

// A host automating from its audio thread must not touch the controls the interface thread draws:
// the change is shown at the editor's next idle, on the interface thread.
TEST_F(EditorTest, ParameterChangesFromAnotherThreadAreShownAtTheNextIdle) {
  open();
  CControl& drive = control("driveKnob");
  const float before = drive.getValue();
  std::thread automation([&] { effect().setParameter(4, 0.9f); });
  automation.join();
  EXPECT_EQ(drive.getValue(), before);
  idle();
  EXPECT_FLOAT_EQ(drive.getValue(), 0.9f);
}

}  // namespace
}  // namespace editortest
