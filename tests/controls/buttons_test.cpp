// Buttons, switches and click areas: the frame each draws, the LRUD zones, and which clicks they
// take.
#include "editor/controls/buttons.h"

#include <gtest/gtest.h>

#include "editor/controls/knobs.h"
#include "editor/controls/meters.h"
#include "tests/controls/controls_fixture.h"

namespace {

using controlstest::ControlsTest;

// The strip has two 40-pixel frames, so the source point's y is 0 for frame 0 and 40 for frame 1;
// 0.49 still shows frame 0.
TEST_F(ControlsTest, OnOffButtonShowsTheLowerHalfFromHalfWay) {
  const auto strip = bitmap(19014, controlstest::strip(36, 40, 2));
  auto* button = add(new CMyOnOffButton(CRect(10, 10, 46, 50), &editor, 20, strip.get()));
  const struct {
    float value;
    CCoord y;
  } cases[] = {{0.0f, 0}, {0.49f, 0}, {0.5f, 40}, {1.0f, 40}};
  for (const auto& c : cases) {
    button->setValue(c.value);
    EXPECT_EQ(drawnSource(button), CPoint(0, c.y)) << c.value;
  }

  // The point lies inside the button at (10, 10)..(46, 50); the loop left the value at 1.0, so the
  // click toggles it to 0 and the editor hears one change.
  window->click(CPoint(20, 20));
  EXPECT_EQ(button->getValue(), 0.0f) << "the kit's toggle: max goes to min";
  EXPECT_EQ(editor.values(), std::vector<float>{0.0f});

  // With no bitmap, the button draws nothing at all.
  auto* bare = add(new CMyOnOffButton(CRect(60, 10, 96, 50), &editor, 21, nullptr));
  EXPECT_TRUE(redraw(bare).empty());
}

TEST_F(ControlsTest, VerticalSwitchDrawsPositionsTimesValueUpToTheThirdFrame) {
  const auto strip = bitmap(19005, controlstest::strip(40, 50, 3));
  // The offset (0, 7) given to this switch does not show in the source points expected below,
  // which are frame times 50 for both switches.
  auto* three = add(new CMyVerticalSwitch(CRect(10, 10, 50, 60), &editor, 22, 3, 50, 3, strip.get(), CPoint(0, 7)));
  auto* five = add(new CMyVerticalSwitch(CRect(60, 10, 100, 60), &editor, 23, 5, 50, 5, strip.get(), CPoint()));
  const struct {
    CMyVerticalSwitch* control;
    float value;
    int frame;
  } cases[] = {
      {three, 0.0f, 0}, {three, 0.33f, 0}, {three, 0.34f, 1}, {three, 0.66f, 1}, {three, 2.0f / 3.0f, 2},
      {three, 1.0f, 2}, {five, 0.5f, 2},   {five, 0.8f, 2},   {five, 1.0f, 2},
  };
  for (const auto& c : cases) {
    c.control->setValue(c.value);
    EXPECT_EQ(drawnSource(c.control), CPoint(0, c.frame * 50)) << c.control->getPositions() << " at " << c.value;
  }
}

class LrudTest : public ControlsTest {
 protected:
  // 80 x 80 at (100, 100): the side zones are x 100..120 and 160..180 between y 120 and 160; the
  // middle column is x 120..160, its lower part from y 140 down.
  LrudTest()
      : strip(bitmap(19016, controlstest::strip(80, 80, 4))),
        button(add(new CMyLRUDButton(CRect(100, 100, 180, 180), &editor, 24, strip.get()))) {}

  // Draws the new value so that nothing is left dirty, then forgets the editor's changes so each
  // case counts only its own.
  void start(float value) {
    button->setValue(value);
    redraw(button);
    editor.changes.clear();
  }

  SharedPointer<CBitmap> strip;
  CMyLRUDButton* button;
};

TEST_F(LrudTest, EachStateHasItsQuarterOfTheStrip) {
  const struct {
    float value;
    CCoord y;
  } cases[] = {{0.0f, 0}, {0.33f, 80}, {0.5f, 160}, {0.67f, 160}, {0.75f, 240}, {1.0f, 240}};
  for (const auto& c : cases) {
    button->setValue(c.value);
    EXPECT_EQ(drawnSource(button), CPoint(0, c.y)) << c.value;
  }
}

// Every press starts at 0.5, a value no zone sets: a press that leaves 0.5 behind landed outside
// every zone and must send no change.
TEST_F(LrudTest, ThePressedZonePicksTheState) {
  const struct {
    CPoint where;
    float expected;
    const char* zone;
  } cases[] = {
      {{105, 140}, 0.33f, "left"},
      {{175, 140}, 0.67f, "right"},
      {{140, 170}, 1.0f, "lower middle"},
      {{140, 110}, 0.0f, "upper middle"},
      {{140, 140}, 1.0f, "centre: the lower part takes the middle line"},
      {{120, 140}, 0.33f, "the left zone's edge with the middle column"},
      {{160, 150}, 0.67f, "the right zone's edge with the middle column"},
      {{100, 120}, 0.33f, "the left zone's upper corner"},
      {{105, 160}, 0.33f, "the left zone's lower edge"},
      {{105, 105}, 0.5f, "upper left corner keeps the state"},
      {{175, 175}, 0.5f, "lower right corner keeps the state"},
  };
  for (const auto& c : cases) {
    start(0.5f);
    EXPECT_EQ(window->mouseDown(c.where, kLButton), kMouseEventHandled) << c.zone;
    EXPECT_EQ(button->getValue(), c.expected) << c.zone;
    EXPECT_EQ(editor.changes.size(), c.expected == 0.5f ? 0u : 1u) << c.zone;
    window->mouseUp(c.where, kLButton);
  }
  // Presses that changed nothing must still close any edit they opened.
  EXPECT_EQ(editor.begins, editor.ends) << "every press is one closed edit";
}

TEST_F(LrudTest, DragFollowsTheZonesAndOutsideRestoresTheStateBeforeThePress) {
  start(0.67f);
  // The editor's idle redraws the button between moves, as it does while a person drags.
  window->mouseDown(CPoint(105, 140), kLButton);
  frame->idle();
  window->mouseMove(CPoint(140, 110), kLButton);
  frame->idle();
  // Leaving the button restores 0.67, the value before the press, not the 0.0 of the last zone,
  // and reports it, hence the third entry of the expected list.
  window->mouseMove(CPoint(300, 300), kLButton);
  EXPECT_EQ(button->getValue(), 0.67f);
  frame->idle();
  window->mouseMove(CPoint(140, 170), kLButton);
  window->mouseUp(CPoint(140, 170), kLButton);
  // A whole drag is one edit, whatever number of values it reports.
  EXPECT_EQ(editor.values(), (std::vector<float>{0.33f, 0.0f, 0.67f, 1.0f}));
  EXPECT_EQ(button->getValue(), 1.0f);
  EXPECT_EQ(editor.begins, 1);
  EXPECT_EQ(editor.ends, 1);
}

// Starting from 0, the switch area alternates 1, 0, 1, while the click area reports its 0.25 on
// every click without changing it; the two kinds of entry interleave in the expected list.
TEST_F(ControlsTest, SwitchAreaAlternatesAndClickAreaKeepsItsValue) {
  auto* pages = add(new CViewContainerSwitch(CRect(0, 0, 50, 20), &editor, 30));
  auto* area = add(new CClickRect(CRect(60, 0, 110, 20), &editor, 31));
  area->setValue(0.25f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(window->click(CPoint(10, 10)), kMouseEventHandled);
    EXPECT_EQ(window->click(CPoint(70, 10)), kMouseEventHandled);
  }
  EXPECT_EQ(editor.values(), (std::vector<float>{1.0f, 0.25f, 0.0f, 0.25f, 1.0f, 0.25f}));
  EXPECT_EQ(pages->getValue(), 1.0f);
  // Neither control draws a bitmap when redrawn.
  EXPECT_TRUE(redraw(pages).empty() && redraw(area).empty()) << "both are invisible";
}

TEST_F(ControlsTest, RightClicksAreNotTakenByAnyControl) {
  const auto strip = bitmap(19014, controlstest::strip(40, 40, 6));
  // All controls share one 40 x 40 strip of six frames; only the right-button press matters here.
  CControl* controls[] = {
      add(new CMyOnOffButton(CRect(0, 0, 40, 40), &editor, 1, strip.get())),
      add(new CMyVerticalSwitch(CRect(50, 0, 90, 40), &editor, 2, 3, 40, 3, strip.get(), CPoint())),
      add(new CMyLRUDButton(CRect(100, 0, 140, 40), &editor, 3, strip.get())),
      add(new CViewContainerSwitch(CRect(150, 0, 190, 40), &editor, 4)),
      add(new CClickRect(CRect(200, 0, 240, 40), &editor, 5)),
      add(new CMovieMeter(CRect(250, 0, 290, 40), &editor, 6, 6, 40, strip.get(), strip.get(), CPoint(), 0)),
      add(new CMovieLED(CRect(300, 0, 340, 40), &editor, 7, 6, 40, strip.get(), CPoint())),
      add(new CAnimKnob2(CRect(350, 0, 390, 40), &editor, &editor, 8, 6, 40, strip.get(), CPoint())),
      add(new CAnimKnob3(CRect(400, 0, 440, 40), &editor, &editor, 9, 6, 40, 40, strip.get(), CPoint())),
  };
  for (CControl* control : controls) {
    const float before = control->getValue();
    // Each control is pressed at the centre of its own rectangle.
    const CPoint centre = control->getViewSize().getCenter();
    EXPECT_EQ(window->mouseDown(centre, kRButton), kMouseEventNotHandled) << control->getTag();
    window->mouseUp(centre, kRButton);
    EXPECT_EQ(control->getValue(), before) << control->getTag();
  }
  EXPECT_TRUE(editor.changes.empty());
  EXPECT_EQ(editor.begins, 0);
}

}  // namespace
