// The needle meter: where the needle points for a level, what the over LED shows through an over and
// after it, and what a click reports.
#include "editor/controls/old_vu_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/controls/controls_fixture.h"

namespace {

using controls::OverLed;
using controlstest::ControlsTest;

// Bitmap ids of the scale, the cover and the LED strip, matched against each draw record's
// bitmapId.
constexpr std::int32_t kScale = 19028;
constexpr std::int32_t kCover = 19029;
constexpr std::int32_t kLed = 19026;
constexpr std::int32_t kTag = 17;
// The scale is filled with this cream, so a dark pixel over it can only come from the needle.
constexpr CColor kScaleColor{230, 220, 190, 255};

// The left meter of the reduced edition's main page.
constexpr CRect kRect{49, 34, 194, 127};
// The needle turns about the centre of this pixel, (121.5, 119.5), and runs from kInner to kOuter
// pixels out from it.
constexpr CPoint kPivot{121, 119};
constexpr CPoint kLedAt{160, 109};
constexpr CPoint kCoverAt{49, 86};
constexpr float kInner = 3;
constexpr float kOuter = 68;

// Converts the needle's measured angle to degrees for comparison with the cases.
double degrees(double radians) {
  return radians * 180 / std::numbers::pi;
}

// Fixture with one meter, tag 17, drawing a 145 by 78 scale, a 146 by 41 cover and a three-row LED
// strip.
class OldVuMeterTest : public ControlsTest {
 protected:
  OldVuMeterTest()
      : scale(bitmap(kScale, kit::Image(145, 78, kScaleColor))),
        // Clear, so that the needle shows wherever it runs.
        cover(bitmap(kCover, kit::Image(146, 41))),
        led(bitmap(kLed, controlstest::strip(21, 21, 3))),
        meter(add(new COldVuMeter(kRect, &editor, kTag, scale.get(), cover.get(), kLedAt, kCoverAt.x, kCoverAt.y,
                                  led.get(), kPivot.x, kPivot.y, kInner, kOuter))) {
    // With a maximum of 2, levels above 2 clamp to 2, as the range-clamp test checks.
    meter->setMax(2.0f);
  }

  // Invalidates the view and runs one idle pass on an emptied log, so the returned records are
  // this view's draw alone.
  std::vector<kit::DrawRecord> drawn(CView* view) {
    view->invalid();
    log.clear();
    frame->idle();
    return log.of(view);
  }

  struct Line {
    // A line record keeps its end points as the corners of its destination rect: from is the
    // top-left, to the bottom-right.
    CPoint from, to;
  };
  // The meter draws two lines: the shadow, then the needle.
  std::vector<Line> lines() {
    std::vector<Line> result;
    for (const kit::DrawRecord& record : drawn(meter))
      if (record.kind == kit::DrawRecord::Kind::Line)
        result.push_back({record.destination.getTopLeft(), record.destination.getBottomRight()});
    return result;
  }

  // The row of the LED strip the meter drew: 0 lit, 1 held, 2 off.
  int ledRow() {
    for (const kit::DrawRecord& record : drawn(meter))
      if (record.bitmapId == kLed) return static_cast<int>(record.source.y / 21);
    return -1;
  }

  SharedPointer<CBitmap> scale;
  SharedPointer<CBitmap> cover;
  SharedPointer<CBitmap> led;
  COldVuMeter* meter;
};

// The needle runs from 150 degrees at zero to 30 at 1.44, the top of the scale, along 150 - 120 (v
// / 1.44)^1.2; for 0.72 that is 150 - 120 times 0.5^1.2, about 97.8 degrees. The kept value never
// falls below 0.000001, so 0 reads back as 0.000001.
TEST_F(OldVuMeterTest, NeedlePointsAtTheAngleOfItsLevelAndPinsItsValueToTheScale) {
  const struct {
    float value;
    double degrees;
    float kept;
  } cases[] = {
      {0.000001f, 150.0, 0.000001f},
      {0.0f, 150.0, 0.000001f},
      {0.72f, 150.0 - 120.0 * std::pow(0.5, 1.2), 0.72f},
      {1.0f, 150.0 - 120.0 * std::pow(1.0 / 1.44, 1.2), 1.0f},
      {1.44f, 30.0, 1.44f},
      {2.0f, 30.0, 1.44f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    meter->setValue(c.value);
    const std::vector<Line> drawnLines = lines();
    ASSERT_EQ(drawnLines.size(), 2u);
    const Line& needle = drawnLines[1];
    const Line& shadow = drawnLines[0];
    // Screen y grows downwards.
    const double angle = degrees(std::atan2(needle.from.y - needle.to.y, needle.to.x - needle.from.x));
    EXPECT_NEAR(angle, c.degrees, 0.01);
    const CPoint centre(kPivot.x + 0.5, kPivot.y + 0.5);
    EXPECT_NEAR(std::hypot(needle.from.x - centre.x, needle.from.y - centre.y), kInner, 1e-9);
    EXPECT_NEAR(std::hypot(needle.to.x - centre.x, needle.to.y - centre.y), kOuter, 1e-9);
    // The shadow is the needle moved 3 pixels right and 2 down.
    EXPECT_NEAR(shadow.from.x - needle.from.x, 3.0, 1e-9);
    EXPECT_NEAR(shadow.from.y - needle.from.y, 2.0, 1e-9);
    EXPECT_NEAR(shadow.to.x - needle.to.x, 3.0, 1e-9);
    EXPECT_FLOAT_EQ(meter->getValue(), c.kept);
    // Halfway out, the needle's grey replaces the scale's cream.
    const double a = c.degrees * std::numbers::pi / 180;
    // The cream's red is 230, so red below 140 at 35 pixels out along the expected angle shows the
    // scale is covered there.
    const CColor middle = pixel(static_cast<int>(centre.x + 35 * std::cos(a)), static_cast<int>(centre.y - 35 * std::sin(a)));
    EXPECT_LT(middle.red, 140) << "needle drawn at " << c.degrees;
  }
}

// The order is scale, shadow, needle, cover, LED, each bitmap at its own place: the scale at the
// rect's top-left, 145 by 78, the cover at (49,86), 146 by 41, the LED at (160,109), 21 by 21.
TEST_F(OldVuMeterTest, DrawsScaleThenNeedleThenCoverThenLedWhereTheyBelong) {
  std::vector<kit::DrawRecord> records = drawn(meter);
  std::vector<kit::DrawRecord::Kind> kinds;
  for (const kit::DrawRecord& record : records) kinds.push_back(record.kind);
  using K = kit::DrawRecord::Kind;
  ASSERT_EQ(kinds, (std::vector<K>{K::Bitmap, K::Line, K::Line, K::Bitmap, K::Bitmap}));
  EXPECT_EQ(records[0].bitmapId, kScale);
  EXPECT_EQ(records[0].destination, CRect(49, 34, 194, 112));
  EXPECT_EQ(records[3].bitmapId, kCover);
  EXPECT_EQ(records[3].destination, CRect(49, 86, 195, 127));
  EXPECT_EQ(records[4].bitmapId, kLed);
  EXPECT_EQ(records[4].destination, CRect(160, 109, 181, 130));
  EXPECT_EQ(pixel(60, 40), kScaleColor);
}

// OverLed's values equal the LED rows, 0 lit, 1 held, 2 off, so casting the state gives the
// expected row. An over lights the LED, quiet updates after it hold it, and reset turns it off so
// a later quiet update finds nothing to hold.
TEST_F(OldVuMeterTest, LedLightsOnAnOverHoldsAfterItAndGoesOffOnReset) {
  EXPECT_EQ(ledRow(), 2) << "a new meter's LED is off";
  const struct {
    float over;
    OverLed shown;
  } overs[] = {{1, OverLed::Lit}, {0, OverLed::Held}, {0, OverLed::Held}, {1, OverLed::Lit}, {0, OverLed::Held}};
  for (const auto& step : overs) {
    meter->setLevelAndOver(0.5f, step.over);
    EXPECT_EQ(meter->getOverLed(), step.shown) << step.over;
    EXPECT_EQ(ledRow(), static_cast<int>(step.shown));
  }
  meter->resetOverIndicator();
  EXPECT_EQ(ledRow(), 2);
  meter->setLevelAndOver(0.5f, 0);
  EXPECT_EQ(meter->getOverLed(), OverLed::Off) << "no over, nothing to hold";
  meter->setOverState(1);
  EXPECT_EQ(ledRow(), 0);
  // setOverState lights the LED at 1 and leaves it off at 0.001.
  meter->setOverState(0.001f);
  EXPECT_EQ(ledRow(), 2);
}

// Levels pass as they are up to the maximum, 2; above it they clamp to 2, and negative or NaN
// levels become 0.000000001.
TEST_F(OldVuMeterTest, FeedsLevelsThroughTheRangeClamp) {
  const struct {
    float level;
    float value;
  } cases[] = {{0.5f, 0.5f}, {1.7f, 1.7f}, {5.0f, 2.0f}, {-1.0f, 0.000000001f}, {NAN, 0.000000001f}};
  for (const auto& c : cases) {
    meter->setLevelAndOver(c.level, 0);
    EXPECT_FLOAT_EQ(meter->getValue(), c.value) << c.level;
  }
}

// A needle above 0 VU must not jump down on a click: the meter tells its level as it is, and the
// listener brings it into a parameter's range.
TEST_F(OldVuMeterTest, ClickTellsTheListenerItsLevelAndKeepsShowingIt) {
  // Each click reports the meter's current value under tag 17 and leaves that value unchanged.
  for (const float value : {0.4f, 1.0f, 1.3f, 2.0f}) {
    meter->setValue(value);
    editor.changes.clear();
    EXPECT_EQ(window->click(CPoint(100, 60)), kMouseEventHandled);
    ASSERT_EQ(editor.changes.size(), 1u) << value;
    EXPECT_EQ(editor.changes[0].tag, kTag);
    EXPECT_FLOAT_EQ(editor.changes[0].value, value);
    EXPECT_FLOAT_EQ(meter->getValue(), value) << "the needle stays where it was";
  }
}

// The right button is refused, reports nothing and leaves the value at 0.4.
TEST_F(OldVuMeterTest, OtherButtonsAreNotHandledAndTellNobody) {
  meter->setValue(0.4f);
  editor.changes.clear();
  EXPECT_EQ(window->click(CPoint(100, 60), kRButton), kMouseEventNotHandled);
  EXPECT_TRUE(editor.changes.empty());
  EXPECT_FLOAT_EQ(meter->getValue(), 0.4f);
}

// The copy must take one reference to each of the three bitmaps, all checked against the scale's
// count plus one. Drawn into a canvas of its own, its needle must end where the original's did and
// its LED must still be lit.
TEST_F(OldVuMeterTest, CopyHoldsItsOwnBitmapsAndDrawsAlike) {
  meter->setValue(0.72f);
  meter->setLevelAndOver(0.72f, 1);
  const std::vector<Line> original = lines();
  const int references = scale->getNbReference();
  auto copy = owned(static_cast<COldVuMeter*>(meter->newCopy()));
  EXPECT_EQ(scale->getNbReference(), references + 1);
  EXPECT_EQ(cover->getNbReference(), references + 1);
  EXPECT_EQ(led->getNbReference(), references + 1);
  kit::Image canvas(450, 460);
  CDrawContext context(canvas);
  kit::DrawLog copyLog;
  context.setDrawLog(&copyLog);
  copy->draw(&context);
  std::vector<Line> copied;
  for (const kit::DrawRecord& record : copyLog.entries())
    if (record.kind == kit::DrawRecord::Kind::Line)
      copied.push_back({record.destination.getTopLeft(), record.destination.getBottomRight()});
  ASSERT_EQ(copied.size(), original.size());
  EXPECT_EQ(copied[1].to, original[1].to);
  EXPECT_EQ(copy->getOverLed(), OverLed::Lit);
  EXPECT_TRUE(copy->isTypeOf("COldVuMeter"));
  EXPECT_TRUE(copy->isTypeOf("CControl"));
  EXPECT_FALSE(copy->isTypeOf("CMovieMeter"));
}

// A meter given no bitmaps draws only the shadow and the needle.
TEST_F(OldVuMeterTest, WithoutBitmapsOnlyTheNeedleIsDrawn) {
  auto* bare = add(new COldVuMeter(CRect(250, 34, 395, 127), &editor, kTag, nullptr, nullptr, CPoint(367, 109), 256,
                                   86, nullptr, 328, 119, kInner, kOuter));
  std::vector<kit::DrawRecord::Kind> kinds;
  for (const kit::DrawRecord& record : drawn(bare)) kinds.push_back(record.kind);
  EXPECT_EQ(kinds, (std::vector<kit::DrawRecord::Kind>{kit::DrawRecord::Kind::Line, kit::DrawRecord::Kind::Line}));
}

}  // namespace
