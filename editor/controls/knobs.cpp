/*
 * Holds the mouse and wheel behaviour shared by the two animated knobs. Each knob forwards its
 * presses and drags to its own KnobGesture, which keeps the drag state between events, and
 * forwards wheel events to the static wheel handler. A press either restores the default, opens
 * the value entry, or starts a linear or circular drag. CAnimKnob3 also draws its frames laid out
 * in columns across the bitmap.
 */
#include "editor/controls/knobs.h"

#include "platform/kit/frame.h"

namespace controls {

CMouseEventResult KnobGesture::mouseDown(CKnob& knob, CPoint& where, const CButtonState& buttons) {
  // Cleared on every press, so it only reports a value entry opened by this press.
  valueEntryOpened = false;
  // Knobs built without an editor get no listener, so they refuse every press here.
  if (!buttons.isLeftButton() || !knob.getListener()) return kMouseEventNotHandled;
  knob.beginEdit();

  // Ctrl wins over a double-click: Ctrl+double-click only restores the default.
  if (buttons & kControl) {
    knob.setValueUnbounded(knob.getDefaultValue());
    if (knob.isDirty()) knob.valueChanged();
    knob.endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }
  if (buttons.isDoubleClick()) {
    if (editor) editor->openValueEdit(knob.getTag());
    valueEntryOpened = editor != nullptr;
    knob.endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }

  const float range = knob.getMax() - knob.getMin();
  dragLinear = false;
  dragStartValue = knob.getOldValue();
  dragEntryValue = knob.getValue();
  dragRange = kLinearRangePixels;
  dragButtons = buttons();
  dragMode = kCircularMode;
  dragHalfRange = range * 0.5f;
  dragCoef = range / kLinearRangePixels;

  const CFrame* frame = knob.getFrame();
  const std::int32_t frameMode = frame ? frame->getKnobMode() : kit::knobMode();
  const bool alt = (buttons & kAlt) != 0;
  // Alt inverts the frame's mode: with a linear frame, Alt gives a circular drag, and with a
  // circular frame, a linear one.
  if (frameMode == kLinearMode ? !alt : alt) dragMode = kLinearMode;

  if (dragMode == kLinearMode) {
    if (buttons & kShift) dragRange = kFineLinearRangePixels;
    dragFirstPoint = where;
    dragLinear = true;
    dragCoef = range / dragRange;
  } else {
    CPoint local = where - knob.getViewSize().getTopLeft();
    dragStartValue = knob.valueFromPoint(local);
  }
  // A circular drag jumps to the angle under the pointer at once; a linear one starts where it is.
  return knob.onMouseMoved(where, buttons);
}

CMouseEventResult KnobGesture::mouseMoved(CKnob& knob, CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  if (dragLinear) {
    // Up increases the value; sideways movement counts half.
    const auto diff = static_cast<float>((where.x - dragFirstPoint.x) * 0.5 + (dragFirstPoint.y - where.y));
    if (buttons() != dragButtons) {
      // Shift changes the speed from here on; rebasing the entry value keeps the value where it is.
      dragRange = buttons & kShift ? kFineLinearRangePixels : kLinearRangePixels;
      const float coef = (knob.getMax() - knob.getMin()) / dragRange;
      // Any change of buttons or modifiers reaches this branch, though only Shift picks the range.
      // Adding diff times the difference between the old and new coefficients keeps dragEntryValue
      // + diff * coefficient equal to the value before the switch.
      dragEntryValue += diff * (dragCoef - coef);
      dragCoef = coef;
      dragButtons = buttons();
    }
    knob.setValue(dragEntryValue + diff * dragCoef);
  } else {
    where -= knob.getViewSize().getTopLeft();
    const float pointed = knob.valueFromPoint(where);
    // More than half the range at once means the pointer crossed the gap of the scale: hold the end
    // the value came from until the pointer returns.
    if (dragStartValue - pointed > dragHalfRange) {
      knob.setValueUnbounded(knob.getMax());
    } else if (pointed - dragStartValue > dragHalfRange) {
      knob.setValueUnbounded(knob.getMin());
    } else {
      knob.setValueUnbounded(pointed);
      dragStartValue = pointed;
    }
  }
  if (knob.isDirty()) {
    knob.invalid();
    knob.valueChanged();
  }
  return kMouseEventHandled;
}

bool KnobGesture::wheel(CKnob& knob, float distance, const CButtonState& buttons) {
  // Each wheel unit moves the value by the step, or by the fine step with Shift, whether or not a
  // listener exists, and the event counts as handled either way.
  knob.setValue(knob.getValue() + distance * (buttons & kShift ? kFineWheelStep : kWheelStep));
  if (knob.isDirty() && knob.getListener()) {
    knob.invalid();
    knob.beginEdit();
    knob.valueChanged();
    knob.endEdit();
  }
  return true;
}

}  // namespace controls

// The listener is kept only when there is an editor.
CAnimKnob2::CAnimKnob2(const CRect& size, ValueEditHost* editor, CControlListener* listener, std::int32_t tag,
                       std::int32_t subPixmaps, std::int32_t heightOfOneImage, CBitmap* background,
                       const CPoint& offset)
    : CAnimKnob(size, editor ? listener : nullptr, tag, subPixmaps, heightOfOneImage, background, offset),
      gesture(editor) {}

CMouseEventResult CAnimKnob2::onMouseDown(CPoint& where, const CButtonState& buttons) {
  return gesture.mouseDown(*this, where, buttons);
}

CMouseEventResult CAnimKnob2::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  return gesture.mouseMoved(*this, where, buttons);
}

bool CAnimKnob2::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) {
  return controls::KnobGesture::wheel(*this, distance, buttons);
}

CAnimKnob3::CAnimKnob3(const CRect& size, ValueEditHost* editor, CControlListener* listener, std::int32_t tag,
                       std::int32_t subPixmaps, std::int32_t frameWidth, std::int32_t frameHeight, CBitmap* background,
                       const CPoint& offset)
    : CAnimKnob(size, editor ? listener : nullptr, tag, subPixmaps, frameHeight, background, offset),
      gesture(editor),
      bitmapHeight(background ? static_cast<std::int32_t>(background->getHeight()) : 0),
      frameWidth(frameWidth) {
  setNumSubPixmaps(subPixmaps);
  rowsPerColumn = frameHeight > 0 ? bitmapHeight / frameHeight : 0;
}

// Frames stack down a column until the bitmap's height is reached, then continue in the next
// column, frameWidth further right. For example, with 101 frames 50 pixels high and a value of
// 0.5, total is 5000 and the offset is 2500. In a 1000-pixel-high bitmap, that is column 2 at y
// 500.
CPoint CAnimKnob3::frameOrigin() const noexcept {
  const auto frameHeight = static_cast<std::int32_t>(getHeightOfOneImage());
  std::int32_t offset = 0;
  // A zero or negative value, or a zero frame height, draws the first frame.
  if (value > 0 && frameHeight > 0) {
    const auto total = static_cast<float>((getNumSubPixmaps() - 1) * frameHeight);
    const auto pixels = static_cast<std::int32_t>(total * value);
    offset = frameHeight * (pixels / frameHeight);
  }
  if (bitmapHeight <= 0) return CPoint(0, offset);
  return CPoint((offset / bitmapHeight) * frameWidth, offset % bitmapHeight);
}

void CAnimKnob3::draw(CDrawContext* context) {
  if (background) background->draw(context, size, frameOrigin(), 1.0f);
  setDirty(false);
}

CMouseEventResult CAnimKnob3::onMouseDown(CPoint& where, const CButtonState& buttons) {
  return gesture.mouseDown(*this, where, buttons);
}

CMouseEventResult CAnimKnob3::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  return gesture.mouseMoved(*this, where, buttons);
}

bool CAnimKnob3::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) {
  return controls::KnobGesture::wheel(*this, distance, buttons);
}
