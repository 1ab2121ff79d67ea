// The kit's controls under the mouse, wheel and keys, and what they draw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/kit/kit.h"
#include "tests/kit/kit_fixture.h"

namespace {

using kittest::filmStrip;
using kittest::FrameTest;
using kittest::RecordingListener;
using Values = std::vector<float>;

// Drives the kit's knobs, buttons, switches and parameter display through a headless window's
// mouse, wheel and key events. It checks the values the controls take, what reaches the listener,
// and which bitmap frames or text they draw. ControlTest adds two things to the shared frame
// fixture: registering film-strip bitmaps as resources, and collecting the bitmap draw records one
// view makes in one idle pass. Each test builds controls with add and acts through window. It then
// reads values from the control, begin/end counts and values from listener, and pixels or draw
// records from the frame's log.
class ControlTest : public FrameTest {
 protected:
  // A strip of `frames` frames of `height` pixels, registered for the test.
  SharedPointer<CBitmap> strip(int width, int height, int frames) {
    // Each call takes the next id, offset by how many strips this test has already registered, so
    // two strips in one test never share an id. The vector keeps every resource alive until the
    // fixture goes away.
    resources.push_back(std::make_unique<kit::ScopedResource>(19900 + static_cast<int>(resources.size()),
                                                              filmStrip(width, height, frames)));
    // The bitmap is built from the resource description alone, and later checks compare draw
    // records against this same id.
    return makeOwned<CBitmap>(CResourceDescription(resources.back()->id()));
  }
  // The bitmap records the view drew in the last idle.
  std::vector<kit::DrawRecord> drawnBy(const CView* view) {
    // Clearing first leaves only this idle pass's records. A view that is not dirty draws nothing,
    // so callers change a value or mark the view dirty before asking.
    log.clear();
    frame->idle();
    std::vector<kit::DrawRecord> bitmaps;
    // Only bitmap records are kept, so any text or shape records the view also makes do not count
    // in the size checks.
    for (const auto& record : log.of(view))
      if (record.kind == kit::DrawRecord::Kind::Bitmap) bitmaps.push_back(record);
    return bitmaps;
  }

  std::vector<std::unique_ptr<kit::ScopedResource>> resources;
};

// The scale runs 270 degrees clockwise, from the lower-left diagonal over the top to the
// lower-right diagonal. The left point is 45 degrees in (45/270 = 1/6), the top 135 (0.5) and the
// right 225 (5/6). 35.36 is 50 divided by the square root of two, which puts both ends on the rim
// along the diagonals.
TEST_F(ControlTest, KnobValueFromPointFollowsTheScale) {
  auto* knob = add(new CKnob(CRect(0, 0, 100, 100), &listener, 1, nullptr, nullptr));
  struct PointCase {
    CPoint point;
    float value;
  };
  // Points in the gap below the centre snap to whichever end is nearer, as the 45 and 55 cases on
  // either side of the centre line show.
  const PointCase cases[] = {
      {{50, 0}, 0.5f},                       // top
      {{0, 50}, 1.0f / 6},                   // left
      {{100, 50}, 5.0f / 6},                 // right
      {{50 - 35.36, 50 + 35.36}, 0.0f},      // start of the scale
      {{50 + 35.36, 50 + 35.36}, 1.0f},      // end of the scale
      {{45, 90}, 0.0f},                      // in the gap, nearer the start
      {{55, 90}, 1.0f},                      // in the gap, nearer the end
  };
  for (const auto& c : cases) {
    CPoint point = c.point;
    // The streamed coordinates name the case that failed.
    EXPECT_NEAR(knob->valueFromPoint(point), c.value, 1e-3) << c.point.x << "," << c.point.y;
  }
}

TEST_F(ControlTest, CircularDragJumpsToTheAngleAndHoldsAcrossTheGap) {
  // The page shifts the knob 50 px right. So frame point (100, 0) is its top and (150, 50) its
  // right edge. (140, 80) is local (90, 80), just before the end, and (60, 80) is local (10, 80),
  // just after the start.
  auto* page = add(new CViewContainer(CRect(50, 0, 150, 100)));
  auto* knob = add(new CKnob(CRect(0, 0, 100, 100), &listener, 1, nullptr, nullptr), page);
  knob->setValue(0.0f);

  window->mouseDown(CPoint(100, 0));  // the top: 0.5 at once
  EXPECT_NEAR(knob->getValue(), 0.5f, 1e-4);
  window->mouseMove(CPoint(150, 50), kLButton);
  EXPECT_NEAR(knob->getValue(), 5.0f / 6, 1e-4);
  window->mouseMove(CPoint(140, 80), kLButton);  // just before the end
  EXPECT_GT(knob->getValue(), 0.95f);
  window->mouseMove(CPoint(60, 80), kLButton);  // across the gap, just after the start
  EXPECT_EQ(knob->getValue(), 1.0f) << "held at the end it came from";
  // Coming back onto the scale from the held end makes the value follow the pointer again.
  window->mouseMove(CPoint(150, 50), kLButton);
  EXPECT_NEAR(knob->getValue(), 5.0f / 6, 1e-4);
  window->mouseUp(CPoint(150, 50));
  // The press, the moves and the release form one edit gesture: a single begin and end, with five
  // values sent along the way.
  EXPECT_EQ(listener.begins, 1);
  EXPECT_EQ(listener.ends, 1);
  EXPECT_EQ(listener.values.size(), 5u);
}

TEST_F(ControlTest, LinearDragCountsPixelsUpAndRightAndShiftSlowsItWithoutAJump) {
  // The knob mode is kit-wide, so it applies to every knob made afterwards until it is set again.
  kit::setKnobMode(kLinearMode);
  auto* knob = add(new CKnob(CRect(0, 0, 100, 100), &listener, 1, nullptr, nullptr));
  knob->setValue(0.2f);

  // In linear mode the value follows pointer travel, not position, with 200 px spanning the whole
  // range. Up and right both add, so the later 20 px to the right adds 0.1 (0.7 to 0.8).
  window->mouseDown(CPoint(50, 50));
  EXPECT_FLOAT_EQ(knob->getValue(), 0.2f) << "no jump on the click";
  window->mouseMove(CPoint(50, -50), kLButton);  // 100 px up of 200
  EXPECT_NEAR(knob->getValue(), 0.7f, 1e-6);
  window->mouseMove(CPoint(70, -50), kLButton);  // and 20 px right
  EXPECT_NEAR(knob->getValue(), 0.8f, 1e-6);
  // Switching to Shift mid-drag must not recompute the travel so far at the slow rate, so the
  // value stays where the plain drag left it.
  window->mouseMove(CPoint(70, -50), kLButton | kShift);
  EXPECT_NEAR(knob->getValue(), 0.8f, 1e-6) << "Shift alone does not move the value";
  window->mouseMove(CPoint(70, -60), kLButton | kShift);  // 10 px at a tenth of the speed
  // 10 px at a tenth of 1/200 per pixel adds 0.005, giving 0.805.
  EXPECT_NEAR(knob->getValue(), 0.805f, 1e-6);
  // 440 px further up would add 2.2, but the value stops at the maximum.
  window->mouseMove(CPoint(70, -500), kLButton);
  EXPECT_EQ(knob->getValue(), 1.0f) << "limited to the range";
  window->mouseUp(CPoint(70, -500));
  EXPECT_EQ(listener.ends, 1);
}

TEST_F(ControlTest, KnobWheelAndArrowKeysStepByTheWheelIncrement) {
  auto* knob = add(new CKnob(CRect(0, 0, 100, 100), &listener, 1, nullptr, nullptr));
  knob->setWheelInc(0.1f);
  knob->setValue(0.5f);
  // wheel returns true when a view under the pointer took the event, and one notch adds the 0.1
  // increment.
  EXPECT_TRUE(window->wheel(CPoint(50, 50), 1.0f));
  EXPECT_NEAR(knob->getValue(), 0.6f, 1e-6);
  // Shift divides the step by ten, so one notch down takes 0.01 off 0.6.
  window->wheel(CPoint(50, 50), -1.0f, kShift);
  EXPECT_NEAR(knob->getValue(), 0.59f, 1e-6);
  knob->setValue(1.0f);
  knob->setDirty(false);
  // The count of notifications so far lets the next line show that a wheel event which cannot move
  // the value adds none.
  const std::size_t told = listener.values.size();
  window->wheel(CPoint(50, 50), 3.0f);
  EXPECT_EQ(listener.values.size(), told) << "no change at the end, no notification";
  EXPECT_FALSE(window->wheel(CPoint(150, 50), 1.0f)) << "nothing under the pointer";

  // Keys reach only the focus view. Left and down step down by the wheel increment, Shift again at
  // a tenth, so 1.0 goes to 0.9 and then 0.89.
  frame->setFocusView(knob);
  window->pressKey(VKEY_LEFT);
  EXPECT_NEAR(knob->getValue(), 0.9f, 1e-6);
  window->pressKey(VKEY_DOWN, MODIFIER_SHIFT);
  EXPECT_NEAR(knob->getValue(), 0.89f, 1e-6);
  // Every begin sent by the wheel or the keys is matched by an end.
  EXPECT_EQ(listener.begins, listener.ends);
}

TEST_F(ControlTest, AnimKnobDrawsTheFrameOfItsValue) {
  auto* page = add(new CViewContainer(CRect(10, 20, 110, 120)));
  const auto bitmap = strip(4, 5, 11);
  // The page moves the knob by (10, 20), so its rect (2, 3, 6, 8) lands at (12, 23, 16, 28). With
  // 11 frames of 5 px, value 0.3 picks frame 0.3 × 10 = 3, whose top is row 15.
  auto* knob = add(new CAnimKnob(CRect(2, 3, 6, 8), &listener, 1, 11, 5, bitmap.get()), page);
  knob->setValue(0.3f);
  auto drawn = drawnBy(knob);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].bitmapId, bitmap->getResourceDescription().id);
  EXPECT_EQ(drawn[0].source, CPoint(0, 15));
  EXPECT_EQ(drawn[0].destination, CRect(12, 23, 16, 28)) << "in frame coordinates";
  // The pixel check shows that the frame's colour reached the back buffer, not only the log.
  EXPECT_EQ(pixel(12, 23), kittest::stripColor(3));

  // Inverse counts frames from the end: 10 − 3 = 7, which starts at row 35. setDirty makes the
  // next idle draw again.
  knob->setInverseBitmap(true);
  knob->setDirty(true);
  drawn = drawnBy(knob);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].source, CPoint(0, 35));
}

TEST_F(ControlTest, KickButtonIsPressedWhileHeldInside) {
  const auto bitmap = strip(20, 20, 2);
  auto* button = add(new CKickButton(CRect(0, 0, 20, 20), &listener, 5, bitmap.get()));
  // A right-button press is refused and starts nothing.
  EXPECT_EQ(window->mouseDown(CPoint(10, 10), kRButton), kMouseEventNotHandled);

  window->mouseDown(CPoint(10, 10));
  // The strip's second 20 px frame is the pressed picture.
  EXPECT_EQ(drawnBy(button).at(0).source, CPoint(0, 20)) << "pressed frame";
  window->mouseMove(CPoint(30, 10), kLButton);
  window->mouseMove(CPoint(12, 10), kLButton);
  window->mouseUp(CPoint(12, 10));
  // The listener gets 1 on the press, 0 when the pointer leaves the button, 1 again on coming back
  // and 0 on release, all inside one begin/end pair.
  EXPECT_EQ(listener.values, (Values{1, 0, 1, 0}));
  EXPECT_EQ(listener.begins, 1);
  EXPECT_EQ(listener.ends, 1);
  // Once released, the button draws its first frame again.
  EXPECT_EQ(drawnBy(button).at(0).source, CPoint(0, 0));
}

TEST_F(ControlTest, OnOffButtonTogglesOnEachClickWithoutCapture) {
  const auto bitmap = strip(20, 20, 2);
  auto* button = add(new COnOffButton(CRect(0, 0, 20, 20), &listener, 5, bitmap.get()));
  // The button takes the click on the press and asks for no moves or release, so the frame holds
  // no capture.
  EXPECT_EQ(window->mouseDown(CPoint(5, 5)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
  EXPECT_FALSE(frame->hasMouseCapture());
  window->mouseUp(CPoint(5, 5));
  EXPECT_EQ(drawnBy(button).at(0).source, CPoint(0, 20)) << "the lower half is on";
  // The second click turns the button off.
  window->click(CPoint(5, 5));
  EXPECT_EQ(listener.values, (Values{1, 0}));
  // Each click is its own edit gesture, hence two begins and two ends.
  EXPECT_EQ(listener.begins, 2);
  EXPECT_EQ(listener.ends, 2);
  EXPECT_EQ(window->mouseDown(CPoint(5, 5), kRButton), kMouseEventNotHandled);
  EXPECT_EQ(drawnBy(button).at(0).source, CPoint(0, 0));
}

TEST_F(ControlTest, VerticalSwitchFollowsThePointersHeight) {
  const auto bitmap = strip(20, 10, 3);
  auto* page = add(new CViewContainer(CRect(0, 10, 100, 100)));
  // The page starts at y 10, so the switch covers frame rows 10 to 39 in three 10 px positions. y
  // 12 is local 2 (position 0, value 0), y 25 is local 15 (position 1, value 0.5) and y 39 is
  // local 29 (position 2, value 1.0).
  auto* toggle = add(new CVerticalSwitch(CRect(0, 0, 20, 30), &listener, 21, 3, 10, 3, bitmap.get()), page);
  struct ClickCase {
    CCoord y;
    float value;
  };
  for (const auto& c : {ClickCase{12, 0.0f}, ClickCase{25, 0.5f}, ClickCase{39, 1.0f}}) {
    window->click(CPoint(5, c.y));
    EXPECT_EQ(toggle->getValue(), c.value) << "y " << c.y;
  }
  // While dragging, the switch keeps following the pointer's height even after it leaves the
  // switch.
  window->mouseDown(CPoint(5, 12));
  window->mouseMove(CPoint(5, 80), kLButton);
  EXPECT_EQ(toggle->getValue(), 1.0f) << "below the switch: the last position";
  window->mouseUp(CPoint(5, 80));

  toggle->setValue(0.5f);
  // Value 0.5 is the middle position, drawn from the second 10 px frame.
  EXPECT_EQ(drawnBy(toggle).at(0).source, CPoint(0, 10));
  toggle->setDefaultValue(0.0f);
  // Control-click sets the default value at once, whatever position lies under the pointer, and
  // needs no further events.
  EXPECT_EQ(window->mouseDown(CPoint(5, 35), kLButton | kControl), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
  EXPECT_EQ(toggle->getValue(), 0.0f);
  EXPECT_EQ(listener.begins, listener.ends);
}

TEST_F(ControlTest, RockerPushesToTheSideClickedAndRestsOnRelease) {
  const auto bitmap = strip(40, 20, 3);
  // The rocker runs from −1 to 1 and rests at 0.
  auto* rocker = add(new CRockerSwitch(CRect(0, 0, 40, 20), &listener, 60, 20, bitmap.get()));
  EXPECT_EQ(rocker->getMin(), -1.0f);

  // With a 40 px width, x 19 lies in the left half and pushes to the minimum.
  window->mouseDown(CPoint(19, 10));
  EXPECT_EQ(drawnBy(rocker).at(0).source, CPoint(0, 20)) << "the minimum side's frame";
  window->mouseUp(CPoint(19, 10));
  window->mouseDown(CPoint(20, 10));  // the centre counts as the right half
  EXPECT_EQ(drawnBy(rocker).at(0).source, CPoint(0, 40));
  window->mouseUp(CPoint(20, 10));
  // Each press sends its side's value and each release sends the resting 0.
  EXPECT_EQ(listener.values, (Values{-1, 0, 1, 0}));
  // At rest the first frame is drawn again.
  EXPECT_EQ(drawnBy(rocker).at(0).source, CPoint(0, 0));

  listener.values.clear();
  // The clicks left the rocker as the focus view, so keys go to it.
  EXPECT_EQ(frame->getFocusView(), rocker);
  // Right and left arrows each push and release at once, sending the side's value and then 0.
  // Shift-left and up are not handled.
  EXPECT_EQ(window->pressKey(VKEY_RIGHT), kKeyHandled);
  EXPECT_EQ(window->pressKey(VKEY_LEFT), kKeyHandled);
  EXPECT_EQ(window->pressKey(VKEY_LEFT, MODIFIER_SHIFT), kKeyNotHandled);
  EXPECT_EQ(window->pressKey(VKEY_UP), kKeyNotHandled);
  EXPECT_EQ(listener.values, (Values{1, 0, -1, 0}));
  EXPECT_EQ(listener.begins, listener.ends);
}

// Turns a value of 0.5 or above into "high" and anything below into "low", copying the terminating
// zero as well.
void percent(float value, char* text) {
  const char* result = value >= 0.5f ? "high" : "low";
  std::memcpy(text, result, std::strlen(result) + 1);
}

TEST_F(ControlTest, ParamDisplayShowsConvertedTextOverItsBackground) {
  const auto background = strip(200, 100, 1);
  // The display sits at (120, 40) over a 200 × 100 background. The back offset makes it draw the
  // matching part of that background behind its text.
  auto* display = add(new CParamDisplay(CRect(120, 40, 160, 50), background.get()));
  display->setBackOffset(CPoint(120, 40));
  display->setFont(kNormalFontVerySmall);
  // Built without a tag, the display reports −1. Its default text shows the value with two
  // decimals.
  EXPECT_EQ(display->getTag(), -1);
  EXPECT_EQ(display->valueText(), "0.00");
  display->setValue(0.5f);
  EXPECT_EQ(display->valueText(), "0.50");

  // With a converter set, the converter supplies the text, so 0.5 becomes "high".
  display->setStringConvert(percent);
  log.clear();
  frame->idle();
  const auto drawn = log.of(display);
  // There is one record for the background and one for the text, in that order.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].source, CPoint(120, 40)) << "the background from the back offset";
  EXPECT_EQ(drawn[1].text, "high");

  display->setValueUnbounded(123.0f);  // display units, beyond the range
  // Even a value outside the range marks the display dirty.
  EXPECT_TRUE(display->isDirty());
  // The no-draw style then suppresses both the background and the text in the next idle, although
  // the display is dirty.
  display->setStyle(kNoDrawStyle);
  log.clear();
  frame->idle();
  EXPECT_TRUE(log.of(display).empty());
}

}  // namespace
