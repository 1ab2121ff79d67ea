/*
 * Implements knobs: the kit-wide knob mode as a relaxed atomic, CKnob's mapping between values and
 * angles with its drag, wheel and key editing, and CAnimKnob's film-strip drawing. A drag runs
 * from onMouseDown, which fixes the mode and records the starting value, pointer and angle,
 * through onMouseMoved, which computes the value for that mode, to onMouseUp, which ends the edit.
 * Wheel and key changes each make a separate edit, and only when the control is dirty afterwards.
 */
#include "platform/kit/knob.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "platform/kit/draw_context.h"
#include "platform/kit/frame.h"

namespace {
// The kit-wide knob mode; see knob_mode.h. Every editor sets it as it opens, on its own thread.
std::atomic<std::int32_t> currentKnobMode{kCircularMode};

constexpr double kPi = std::numbers::pi;
}  // namespace

namespace kit {
// Relaxed order is enough because only the mode value is shared; no other data is published along
// with it.
std::int32_t knobMode() noexcept {
  return currentKnobMode.load(std::memory_order_relaxed);
}
void setKnobMode(std::int32_t mode) noexcept {
  currentKnobMode.store(mode, std::memory_order_relaxed);
}
}  // namespace kit

// With y pointing down, the scale starts at 3/4 pi (lower left) and ends at 9/4 pi, the same angle
// as 1/4 pi (lower right).
CKnob::CKnob(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
             CBitmap* handleBitmap, const CPoint& offset)
    : CControl(size, listener, tag, background),
      offset(offset),
      handle(handleBitmap),
      startAngle(static_cast<float>(3 * kPi / 4)),
      rangeAngle(static_cast<float>(3 * kPi / 2)) {}

CKnob::CKnob(const CKnob& other)
    : CControl(other),
      offset(other.offset),
      handle(other.handle),
      startAngle(other.startAngle),
      rangeAngle(other.rangeAngle),
      zoomFactor(other.zoomFactor),
      inset(other.inset),
      colorHandle(other.colorHandle),
      colorShadowHandle(other.colorShadowHandle) {}

// Without a handle bitmap, a shadow line offset by (1, 1) is drawn first so that the handle line
// lies on top of it.
void CKnob::draw(CDrawContext* context) {
  if (background) background->draw(context, size, offset);
  CPoint tip;
  valueToPoint(tip);
  tip += size.getTopLeft();
  if (handle) {
    const CPoint half(handle->getWidth() / 2, handle->getHeight() / 2);
    handle->draw(context, CRect(tip - half, CPoint(handle->getWidth(), handle->getHeight())));
  } else {
    const CPoint centre = size.getCenter();
    context->setLineWidth(1);
    context->setFrameColor(colorShadowHandle);
    context->drawLine(centre + CPoint(1, 1), tip + CPoint(1, 1));
    context->setFrameColor(colorHandle);
    context->drawLine(centre, tip);
  }
  setDirty(false);
}

// Example: on a 40 by 40 knob, the point (20, 0) at the top centre gives atan2(-20, 0) = -pi/2;
// minus the start this is -5/4 pi, which wraps to 3/4 pi, half of the 3/2 pi range, so the value
// is the middle of the range.
float CKnob::valueFromPoint(CPoint& point) const {
  const double angle = std::atan2(point.y - getHeight() / 2, point.x - getWidth() / 2);
  double turned = std::fmod(angle - startAngle, 2 * kPi);
  if (turned < 0) turned += 2 * kPi;
  // A point in the gap snaps to the nearer end: for turned = 1.6 pi, it is 0.1 pi past the end but
  // 0.4 pi short of the start, so it becomes the maximum.
  if (turned > rangeAngle) turned = turned - rangeAngle < 2 * kPi - turned ? rangeAngle : 0.0;
  return static_cast<float>(vmin + turned / rangeAngle * (vmax - vmin));
}

void CKnob::valueToPoint(CPoint& point) const {
  const double angle = startAngle + normalizedValue() * rangeAngle;
  // The handle's end lies inside the knob, at half the smaller side minus the inset.
  const double radius = std::min(getWidth(), getHeight()) / 2 - inset;
  point = CPoint(getWidth() / 2 + std::cos(angle) * radius, getHeight() / 2 + std::sin(angle) * radius);
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  // When checkDefaultValue takes the click, no drag and no edit start here.
  if (checkDefaultValue(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  beginEdit();
  const CFrame* frame = getFrame();
  // The mode is read once per drag, so changing it during a drag has no effect until the next
  // press.
  dragMode = frame ? frame->getKnobMode() : kit::knobMode();
  dragging = true;
  dragButtons = buttons();
  entryValue = value;
  lastValue = value;
  firstPoint = where;
  // Value per pixel: a range of 1 gives 0.005 per pixel, or 0.0005 with Shift at the default zoom
  // of 10.
  coef = getRange() / (buttons & kShift ? kLinearDragPixels * zoomFactor : kLinearDragPixels);
  CPoint local = localPoint(where);
  firstAngleValue = valueFromPoint(local);
  // In circular mode the value jumps to the pointed angle at once through a simulated move; the
  // other modes wait for motion.
  if (dragMode == kLinearMode || dragMode == kRelativCircularMode) return kMouseEventHandled;
  onMouseMoved(where, buttons);
  return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (!dragging || !buttons.isLeftButton()) return kMouseEventNotHandled;
  if (dragMode == kLinearMode) {
    // Up and right both count positive: 10 pixels up plus 10 right gives 20.
    const float diff = static_cast<float>((firstPoint.y - where.y) + (where.x - firstPoint.x));
    if (buttons() != dragButtons) {
      // Shift changes the speed from here on without moving the value.
      const float newCoef = getRange() / (buttons & kShift ? kLinearDragPixels * zoomFactor : kLinearDragPixels);
      // Rebasing the entry value keeps the value continuous: with diff 100, a coefficient going
      // from 0.005 to 0.0005 adds 0.45 to the entry, so entry + 100 × 0.0005 equals the old value.
      entryValue += diff * (coef - newCoef);
      coef = newCoef;
      dragButtons = buttons();
    }
    value = entryValue + diff * coef;
    bounceValue();
  } else {
    CPoint local = localPoint(where);
    const float pointed = valueFromPoint(local);
    if (dragMode == kRelativCircularMode) {
      value = entryValue + (pointed - firstAngleValue);
      bounceValue();
    } else {
      // A jump across the gap of the scale holds the value at the end it came from.
      const float half = getRange() / 2;
      // Example: for range 0..1, lastValue 0.95 and pointed 0.05, the jump of 0.9 exceeds 0.5, so
      // the value holds at the maximum. lastValue is not updated, so the value stays pinned until
      // the pointer returns within half the range.
      if (lastValue - pointed > half)
        value = vmax;
      else if (pointed - lastValue > half)
        value = vmin;
      else
        value = lastValue = pointed;
    }
  }
  // The listener hears of the change and a redraw is requested only when the control reports
  // itself dirty.
  if (isDirty()) {
    invalid();
    valueChanged();
  }
  return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint& where, const CButtonState& buttons) {
  // Clearing the flag makes onMouseMoved ignore moves until the next press.
  dragging = false;
  endEdit();
  return kMouseEventHandled;
}

bool CKnob::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) {
  value += distance * (buttons & kShift ? wheelInc * 0.1f : wheelInc);
  bounceValue();
  if (isDirty()) {
    invalid();
    beginEdit();
    valueChanged();
    endEdit();
  }
  return true;
}

std::int32_t CKnob::onKeyDown(VstKeyCode& keyCode) {
  float direction = 0.0f;
  switch (keyCode.virt) {
    case VKEY_UP:
    case VKEY_RIGHT:
      direction = 1.0f;
      break;
    case VKEY_DOWN:
    case VKEY_LEFT:
      direction = -1.0f;
      break;
    default:
      return kKeyNotHandled;
  }
  value += direction * (keyCode.modifier & MODIFIER_SHIFT ? wheelInc * 0.1f : wheelInc);
  bounceValue();
  if (isDirty()) {
    invalid();
    beginEdit();
    valueChanged();
    endEdit();
  }
  return kKeyHandled;
}

bool CKnob::isTypeOf(const char* type) const { return kit::sameType(type, "CKnob") || CControl::isTypeOf(type); }

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
                     const CPoint& offset)
    : CKnob(size, listener, tag, background, nullptr, offset) {
  autoComputeHeightOfOneImage(background, size.getHeight());
}

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t subPixmaps,
                     CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CKnob(size, listener, tag, background, nullptr, offset) {
  setNumSubPixmaps(subPixmaps);
  setHeightOfOneImage(heightOfOneImage);
}

void CAnimKnob::draw(CDrawContext* context) {
  if (background) {
    const std::int32_t frames = getNumSubPixmaps();
    // The value is rounded to the nearest frame: with 31 frames and half the range, 0.5 × 30 + 0.5
    // = 15.5 truncates to frame 15.
    std::int32_t frame = frames > 1 ? static_cast<std::int32_t>(normalizedValue() * (frames - 1) + 0.5f) : 0;
    if (inverseBitmap && frames > 1) frame = frames - 1 - frame;
    // Frames are stacked vertically, so a frame is picked by offsetting into the strip by frame ×
    // one image's height.
    background->draw(context, size, offset + CPoint(0, frame * getHeightOfOneImage()));
  }
  setDirty(false);
}

bool CAnimKnob::isTypeOf(const char* type) const { return kit::sameType(type, "CAnimKnob") || CKnob::isTypeOf(type); }
