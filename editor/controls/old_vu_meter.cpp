/*
 * Draws an analogue needle meter from a level and keeps its three-state over LED. The idle feeds
 * setLevelAndOver, which clamps the level into the control's value and steps the LED state with
 * nextLedState. Draw then pins the value to the needle's range and computes the angle. It paints
 * the scale, shadow, needle, cover and LED in that order, so the cover hides the pivot end of the
 * needle.
 */
#include "editor/controls/old_vu_meter.h"

#include <algorithm>

#include "platform/kit/draw_context.h"

namespace {

constexpr CColor kNeedleColor{100, 100, 105, 255};
constexpr CColor kShadowColor{120, 120, 125, 70};

// The effect hands over levels up to 3; the range clamp of the control follows.
constexpr float kQuietest = 0.00000001f;
constexpr float kQuietFloor = 0.000000001f;
constexpr float kLoudest = 3.0f;

// The negated comparison also catches NaN, which becomes the quiet floor together with every level
// below 1e-8.
float fedLevel(float level) noexcept {
  if (!(level >= kQuietest)) return kQuietFloor;
  return std::min(level, kLoudest);
}

constexpr float kLedOff = 0.0000001f;

}  // namespace

COldVuMeter::COldVuMeter(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* scale,
                         CBitmap* cover, const CPoint& ledPosition, CCoord coverX, CCoord coverY, CBitmap* led,
                         CCoord pivotX, CCoord pivotY, float innerRadius, float outerRadius)
    : CControl(size, listener, tag),
      scale(scale),
      cover(cover),
      coverPosition(coverX, coverY),
      innerRadius(innerRadius),
      outerRadius(outerRadius),
      pivot(pivotX, pivotY),
      led(led),
      ledState(0.00000001f) {
  const CCoord left = std::trunc(size.left);
  const CCoord top = std::trunc(size.top);
  const CCoord scaleWidth = scale ? scale->getWidth() : 0;
  const CCoord scaleHeight = scale ? scale->getHeight() : 0;
  scaleRect = CRect(left, top, left + scaleWidth, top + scaleHeight);
  if (led) {
    // Each LED row is a third of the bitmap's height, lit at the top. ledRows holds the rows in
    // OverLed order (Lit 0, Held 1, Off 2), and draw indexes it by that enum.
    const CCoord row = led->getHeight() / 3;
    for (int k = 0; k < 3; ++k) ledRows[k] = CPoint(0, k * row);
    const CCoord x = std::trunc(ledPosition.x);
    const CCoord y = std::trunc(ledPosition.y);
    ledRect = CRect(x, y, x + led->getWidth(), y + row);
  }
  setValue(0.00000001f);
}

void COldVuMeter::setLevelAndOver(float level, float over) {
  setValue(fedLevel(level));
  ledState = controls::nextLedState(ledState, over);
  setDirty(true);
}

// The state goes through fedLevel, so any state below 1e-8 becomes 1e-9 and shows off, and a held
// state cannot be set here; 0.5 to 3 shows lit.
void COldVuMeter::setOverState(float state) {
  ledState = fedLevel(state);
  setDirty(true);
}

void COldVuMeter::resetOverIndicator() {
  ledState = kLedOff;
  setDirty(true);
}

void COldVuMeter::draw(CDrawContext* context) {
  value = controls::pinnedNeedleLevel(value);
  // At full scale 1.44 the angle is 30 degrees, so a point at radius r lies r times 0.866 right of
  // and r times 0.5 above the pivot plus its offset.
  const double angle = controls::needleAngle(value);
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // Screen y grows downwards; the needle runs through the centres of the pivot's pixels.
  const auto at = [&](double dx, double dy, double radius) {
    return CPoint(pivot.x + dx + radius * c, pivot.y + dy - radius * s);
  };

  if (scale) scale->draw(context, scaleRect, CPoint(0, 0), 1.0f);
  context->setDrawMode(kAntiAliasing);
  context->setLineStyle(kLineSolid);
  context->setLineWidth(1);
  context->setFrameColor(kShadowColor);
  // The translucent shadow sits 3 pixels right of and 2 below the needle and is drawn first, so
  // the needle covers it.
  context->drawLine(at(3.5, 2.5, innerRadius), at(3.5, 2.5, outerRadius));
  context->setLineWidth(2);
  context->setFrameColor(kNeedleColor);
  context->drawLine(at(0.5, 0.5, innerRadius), at(0.5, 0.5, outerRadius));
  context->setDrawMode(kAliasing);
  if (cover) {
    const CRect coverRect(coverPosition, CPoint(cover->getWidth(), cover->getHeight()));
    cover->draw(context, coverRect, CPoint(0, 0), 1.0f);
  }
  if (led) led->draw(context, ledRect, ledRows[static_cast<int>(controls::overLedOf(ledState))], 1.0f);
  setDirty(false);
}

CMouseEventResult COldVuMeter::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  // The needle keeps showing its level; whoever stores the value brings it into a parameter's range.
  valueChanged();
  return kMouseEventHandled;
}

bool COldVuMeter::isTypeOf(const char* type) const {
  return kit::sameType(type, "COldVuMeter") || CControl::isTypeOf(type);
}
