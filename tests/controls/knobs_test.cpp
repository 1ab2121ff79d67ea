// The product knobs: frames drawn from a strip and from a grid, and the mouse and wheel rules both
// knobs share (linear and circular drags, Alt, Shift, Ctrl-click, double-click, wheel steps).
#include "editor/controls/knobs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/controls/controls_fixture.h"

namespace {

using controlstest::ControlsTest;
using controlstest::frameColor;

constexpr std::int32_t kTag = 4;

// The strip knob rounds value x 100 to the nearest frame: 0.004 gives 0.4, so frame 0; 0.006 gives
// 0.6, so frame 1; 0.996 gives frame 100.
TEST_F(ControlsTest, StripKnobDrawsTheFrameOfItsValue) {
  const auto strip = bitmap(19008, controlstest::strip(60, 50, 101));
  auto* knob = add(new CAnimKnob2(CRect(20, 30, 80, 80), &editor, &editor, kTag, 101, 50, strip.get(), CPoint()));
  const struct {
    float value;
    int frame;
  } cases[] = {{0.0f, 0}, {0.004f, 0}, {0.006f, 1}, {0.5f, 50}, {0.996f, 100}, {1.0f, 100}};
  for (const auto& c : cases) {
    knob->setValue(c.value);
    EXPECT_EQ(drawnSource(knob), CPoint(0, c.frame * 50)) << c.value;
    // (25, 35) lies 5 pixels inside the knob's top-left corner; since each frame has its own
    // colour, this checks the pixels drawn and not only the source point.
    EXPECT_EQ(pixel(25, 35), frameColor(c.frame)) << c.value;
  }
}

// 1243 = 11 x 113 and 930 = 10 x 93: ten rows of frames per column, eleven columns, the last
// holding only frame 100.
TEST_F(ControlsTest, GridKnobWalksDownEachColumnThenToTheNext) {
  // The editors' grid: 101 frames of 113 x 93, ten to a column. Cell k is filled with frameColor(k).
  kit::Image grid(1243, 930);
  for (int k = 0; k < 101; ++k)
    grid.fillRect(k / 10 * 113, k % 10 * 93, k / 10 * 113 + 113, k % 10 * 93 + 93, frameColor(k));
  const auto frames = bitmap(19009, std::move(grid));
  auto* knob =
      add(new CAnimKnob3(CRect(10, 20, 123, 113), &editor, &editor, kTag, 101, 113, 93, frames.get(), CPoint()));
  // The knob works out ten rows per column from the grid it was given.
  EXPECT_EQ(knob->getRowsPerColumn(), 10);

  const struct {
    float value;
    int frame;
    CPoint source;
  } cases[] = {
      {0.0f, 0, {0, 0}},    {0.01f, 1, {0, 93}},       {0.37f, 37, {339, 651}},
      {0.5f, 50, {565, 0}}, {0.999f, 99, {1017, 837}}, {1.0f, 100, {1130, 0}},
  };
  for (const auto& c : cases) {
    knob->setValue(c.value);
    EXPECT_EQ(drawnSource(knob), c.source) << c.value;
    // (11, 21) is one pixel inside the knob's top-left corner.
    EXPECT_EQ(pixel(11, 21), frameColor(c.frame)) << c.value;
  }
}

enum class KnobKind { Strip, Grid };

class KnobGestureTest : public ControlsTest, public ::testing::WithParamInterface<KnobKind> {
 protected:
  static constexpr CRect kRect{100, 100, 160, 160};
  static constexpr CPoint kCentre{130, 130};

  // The default 0.3 is what Ctrl-click restores; the wheel step 0.25 is set so that the wheel test
  // can show it is not used.
  KnobGestureTest() : knob(add(make(&editor, &editor))) {
    knob->setDefaultValue(0.3f);
    knob->setWheelInc(0.25f);  // the product knobs' wheel ignores it
  }

  CKnob* make(ValueEditHost* host, CControlListener* listener) const {
    // No bitmap is given: these tests look only at values and at the editor's records.
    if (GetParam() == KnobKind::Strip) return new CAnimKnob2(kRect, host, listener, kTag, 101, 60, nullptr, CPoint());
    return new CAnimKnob3(kRect, host, listener, kTag, 101, 60, 60, nullptr, CPoint());
  }

  // Sets the value and draws it, so that the knob starts clean; forgets what the editor heard.
  void start(float value) {
    knob->setValue(value);
    redraw(knob);
    editor.changes.clear();
  }

  // The point on the scale, 25 pixels out from the centre, that a circular drag reads as value.
  static CPoint on(float value) {
    // The scale starts at 3pi/4, lower left because y grows downwards, and sweeps 3pi/2 clockwise:
    // on(0.5) is 3pi/2, straight up, and on(1) lies at pi/4, lower right. The gap between the two
    // ends is at the bottom.
    const double angle = 3 * std::numbers::pi / 4 + value * 3 * std::numbers::pi / 2;
    return kCentre + CPoint(25 * std::cos(angle), 25 * std::sin(angle));
  }

  CKnob* knob;
};

TEST_P(KnobGestureTest, LinearDragSpansTheRangeIn300PixelsUpOr600Right) {
  editor.knobMode = kLinearMode;
  const struct {
    CCoord dx, dy;
    bool shift;
    float expected;
  } cases[] = {
      {0, -90, false, 0.5f}, {0, -300, false, 1.0f},  {180, 0, false, 0.5f}, {600, 0, false, 1.0f},
      {0, 60, false, 0.0f},  {0, -450, true, 0.5f},   {900, 0, true, 0.5f},  {0, -1500, true, 1.0f},
      {3000, 0, true, 1.0f}, {-60, -60, false, 0.3f},
  };
  for (const auto& c : cases) {
    start(0.2f);
    const CButtonState buttons(kLButton | (c.shift ? kShift : 0));
    // On the top of the knob, where a circular drag would jump to 0.5.
    const CPoint down(130, 102);
    window->mouseDown(down, buttons);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.2f) << "a linear drag starts without a jump";
    window->mouseMove(down + CPoint(c.dx, c.dy), buttons);
    EXPECT_NEAR(knob->getValue(), c.expected, 1e-5) << c.dx << "," << c.dy << " shift " << c.shift;
    ASSERT_FALSE(editor.changes.empty());
    EXPECT_EQ(editor.changes.back().tag, kTag);
    window->mouseUp(down + CPoint(c.dx, c.dy), buttons);
  }
  EXPECT_EQ(editor.begins, editor.ends) << "every drag is one closed edit";
}

// Toggling Shift moves nothing; the new speed counts from where the pointer was when it changed.
TEST_P(KnobGestureTest, ShiftDuringALinearDragChangesTheSpeedNotTheValue) {
  editor.knobMode = kLinearMode;
  start(0.0f);
  const CButtonState plain(kLButton);
  const CButtonState fine(kLButton | kShift);
  window->mouseDown(CPoint(130, 150), plain);
  window->mouseMove(CPoint(130, 0), plain);
  EXPECT_NEAR(knob->getValue(), 0.5f, 1e-5);
  window->mouseMove(CPoint(130, 0), fine);
  EXPECT_NEAR(knob->getValue(), 0.5f, 1e-5) << "pressing Shift";
  window->mouseMove(CPoint(130, -150), fine);
  EXPECT_NEAR(knob->getValue(), 0.6f, 1e-5) << "150 px at 1500 px per range";
  window->mouseMove(CPoint(130, -150), plain);
  EXPECT_NEAR(knob->getValue(), 0.6f, 1e-5) << "releasing Shift";
  window->mouseMove(CPoint(130, -180), plain);
  EXPECT_NEAR(knob->getValue(), 0.7f, 1e-5) << "30 px at 300 px per range";
  window->mouseUp(CPoint(130, -180), plain);
}

TEST_P(KnobGestureTest, CircularDragJumpsToTheAngleUnderThePointer) {
  editor.knobMode = kCircularMode;
  start(0.2f);
  // 25 px straight up from the centre, the middle of the scale, set on the press itself.
  window->mouseDown(CPoint(130, 105), kLButton);
  EXPECT_NEAR(knob->getValue(), 0.5f, 1e-5) << "straight up is the middle of the scale";
  ASSERT_EQ(editor.changes.size(), 1u);
  // Straight right is angle 2pi on the scale: (2pi - 3pi/4) / (3pi/2) = 5/6.
  window->mouseMove(CPoint(155, 130), kLButton);
  EXPECT_NEAR(knob->getValue(), 5.0f / 6.0f, 1e-5) << "right";
  // Going by 0.6 first keeps each step under half the range, so the knob follows down to 0.25.
  window->mouseMove(on(0.6f), kLButton);
  window->mouseMove(on(0.25f), kLButton);
  EXPECT_NEAR(knob->getValue(), 0.25f, 1e-4) << "in steps of less than half the range";
  window->mouseUp(on(0.25f), kLButton);
  EXPECT_EQ(editor.begins, 1);
  EXPECT_EQ(editor.ends, 1);
}

TEST_P(KnobGestureTest, CircularDragAcrossTheGapPinsTheEndItCameFrom) {
  editor.knobMode = kCircularMode;
  const struct {
    float from, across, further, back;
    float pinned;
  } cases[] = {{0.95f, 0.05f, 0.1f, 0.9f, 1.0f}, {0.05f, 0.95f, 0.9f, 0.1f, 0.0f}};
  for (const auto& c : cases) {
    start(0.5f);
    window->mouseDown(on(c.from), kLButton);
    EXPECT_NEAR(knob->getValue(), c.from, 1e-4);
    window->mouseMove(on(c.across), kLButton);
    EXPECT_EQ(knob->getValue(), c.pinned) << "from " << c.from;
    window->mouseMove(on(c.further), kLButton);
    EXPECT_EQ(knob->getValue(), c.pinned) << "held while the pointer stays across";
    window->mouseMove(on(c.back), kLButton);
    EXPECT_NEAR(knob->getValue(), c.back, 1e-4) << "followed again once back";
    window->mouseUp(on(c.back), kLButton);
  }
}

// Alt swaps linear for circular and the reverse; the relative circular mode behaves as circular
// here and also turns linear with Alt.
TEST_P(KnobGestureTest, AltChoosesTheOtherDragMode) {
  const struct {
    std::int32_t frameMode;
    bool alt;
    bool linear;
  } cases[] = {
      {kLinearMode, false, true},  {kLinearMode, true, false},           {kCircularMode, false, false},
      {kCircularMode, true, true}, {kRelativCircularMode, false, false}, {kRelativCircularMode, true, true},
  };
  for (const auto& c : cases) {
    editor.knobMode = c.frameMode;
    start(0.2f);
    const CButtonState buttons(kLButton | (c.alt ? kAlt : 0));
    window->mouseDown(CPoint(130, 105), buttons);
    // Linear: 30 px up adds 30/300 = 0.1.
    window->mouseMove(CPoint(130, 75), buttons);
    // Linear: 30 px up from 0.2. Circular: the angle straight up, whatever the distance.
    EXPECT_NEAR(knob->getValue(), c.linear ? 0.3f : 0.5f, 1e-5) << "mode " << c.frameMode << " alt " << c.alt;
    window->mouseUp(CPoint(130, 75), buttons);
  }
}

TEST_P(KnobGestureTest, WheelStepsAreFixedAndSilentWhenNothingChanges) {
  const struct {
    float start, distance;
    bool shift;
    float expected;
    bool told;
  } cases[] = {
      {0.5f, 1, false, 0.51f, true},  {0.5f, -3, false, 0.47f, true}, {0.5f, 1, true, 0.501f, true},
      {0.995f, 1, false, 1.0f, true}, {1.0f, 1, false, 1.0f, false},  {0.0f, -1, true, 0.0f, false},
  };
  for (const auto& c : cases) {
    start(c.start);
    const int begins = editor.begins;
    EXPECT_TRUE(window->wheel(kCentre, c.distance, c.shift ? CButtonState(kShift) : CButtonState()));
    EXPECT_NEAR(knob->getValue(), c.expected, 1e-6) << c.start << " by " << c.distance;
    EXPECT_EQ(editor.changes.size(), c.told ? 1u : 0u) << c.start << " by " << c.distance;
    EXPECT_EQ(editor.begins - begins, c.told ? 1 : 0);
    EXPECT_EQ(editor.begins, editor.ends);
  }
}

// Ctrl-click restores the default 0.3 as one reported change, with a plain and with a double
// click, and asks for no further mouse events.
TEST_P(KnobGestureTest, CtrlClickSetsTheDefaultEvenOnADoubleClick) {
  for (const std::int32_t extra : {0, kDoubleClick}) {
    start(0.8f);
    EXPECT_EQ(window->mouseDown(kCentre, kLButton | kControl | extra),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.3f);
    ASSERT_EQ(editor.changes.size(), 1u);
    EXPECT_EQ(editor.changes[0].value, 0.3f);
    window->mouseUp(kCentre, kLButton | kControl | extra);
  }
  // With Ctrl held, the double click never reaches value entry.
  EXPECT_TRUE(editor.opened.empty()) << "Ctrl comes before the double-click";
  EXPECT_EQ(editor.begins, 2);
  EXPECT_EQ(editor.ends, 2);
}

// The double click only asks the editor to open value entry for the knob's tag: the value stays
// and nothing is reported, yet one edit is opened and closed.
TEST_P(KnobGestureTest, DoubleClickAsksTheEditorForValueEntry) {
  start(0.4f);
  EXPECT_EQ(window->mouseDown(kCentre, kLButton | kDoubleClick), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
  window->mouseUp(kCentre, kLButton | kDoubleClick);
  EXPECT_EQ(editor.opened, std::vector<std::int32_t>{kTag});
  EXPECT_FLOAT_EQ(knob->getValue(), 0.4f);
  EXPECT_TRUE(editor.changes.empty());
  EXPECT_EQ(editor.begins, 1);
  EXPECT_EQ(editor.ends, 1);
}

TEST_P(KnobGestureTest, RightClicksAndKnobsWithoutAnEditorAreLeftAlone) {
  start(0.4f);
  // The right button is refused, single or double.
  EXPECT_EQ(window->mouseDown(kCentre, kRButton), kMouseEventNotHandled);
  window->mouseUp(kCentre, kRButton);
  EXPECT_EQ(window->mouseDown(kCentre, kRButton | kDoubleClick), kMouseEventNotHandled);
  window->mouseUp(kCentre, kRButton | kDoubleClick);

  frame->removeView(knob);
  // Made with no host but with a listener, the knob still ends up with no listener and refuses
  // left clicks and double clicks.
  knob = add(make(nullptr, &editor));
  EXPECT_EQ(knob->getListener(), nullptr) << "no editor, no listener";
  EXPECT_EQ(window->mouseDown(kCentre, kLButton | kDoubleClick), kMouseEventNotHandled);
  window->mouseUp(kCentre, kLButton | kDoubleClick);
  EXPECT_EQ(window->mouseDown(kCentre, kLButton), kMouseEventNotHandled);
  window->mouseUp(kCentre, kLButton);

  EXPECT_EQ(editor.begins, 0);
  EXPECT_TRUE(editor.changes.empty());
  EXPECT_TRUE(editor.opened.empty());
}

// Names each instance "Strip" or "Grid" after the kind of knob it builds.
INSTANTIATE_TEST_SUITE_P(BothKnobs, KnobGestureTest, ::testing::Values(KnobKind::Strip, KnobKind::Grid),
                         [](const auto& info) { return info.param == KnobKind::Strip ? "Strip" : "Grid"; });

}  // namespace
