/*
 * Keeps a control's value within vmin..vmax and tracks dirtiness by comparing the value with
 * oldValue. It also brackets user changes with begin and end edit calls that reach both the frame
 * and the listener. checkDefaultValue shows the order: begin the edit, set and bound the value,
 * redraw and notify only when dirty, then end the edit.
 */
#include "platform/kit/control.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/frame.h"

CControl::CControl(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* backgroundBitmap)
    : CView(size), listener(listener), tag(tag) {
  setWantsFocus(true);
  if (backgroundBitmap) setBackground(backgroundBitmap);
}

CControl::CControl(const CControl& other)
    : CView(other),
      listener(other.listener),
      tag(other.tag),
      value(other.value),
      oldValue(other.oldValue),
      defaultValue(other.defaultValue),
      vmin(other.vmin),
      vmax(other.vmax),
      wheelInc(other.wheelInc) {}

void CControl::setValue(float newValue) {
  value = newValue;
  bounceValue();
}

void CControl::bounceValue() {
  if (value > vmax)
    value = vmax;
  else if (value < vmin)
    value = vmin;
}

void CControl::beginEdit() {
  editing = true;
  // The frame hears first and the listener second; endEdit reverses that order, so the two calls
  // nest.
  if (CFrame* frame = getFrame()) frame->beginEdit(tag);
  if (listener) listener->controlBeginEdit(this);
}

void CControl::endEdit() {
  editing = false;
  if (listener) listener->controlEndEdit(this);
  if (CFrame* frame = getFrame()) frame->endEdit(tag);
}

void CControl::valueChanged() {
  if (listener) listener->valueChanged(this);
}

bool CControl::checkDefaultValue(CButtonState buttons) {
  if (!buttons.isLeftButton() || !(buttons & kControl)) return false;
  beginEdit();
  value = defaultValue;
  bounceValue();
  if (isDirty()) {
    invalid();
    valueChanged();
  }
  endEdit();
  return true;
}

bool CControl::isDirty() const { return CView::isDirty() || value != oldValue; }

void CControl::setDirty(bool state) {
  CView::setDirty(state);
  if (state)
    oldValue = value == -1.0f ? 0.0f : -1.0f;
  else
    oldValue = value;
}

float CControl::normalizedValue() const noexcept {
  const float range = vmax - vmin;
  // With vmin 20, vmax 120 and value 70 this gives 0.5; a zero range gives 0 instead of dividing
  // by zero.
  return range != 0.0f ? std::clamp((value - vmin) / range, 0.0f, 1.0f) : 0.0f;
}

bool CControl::isTypeOf(const char* type) const { return kit::sameType(type, "CControl") || CView::isTypeOf(type); }

void IMultiBitmapControl::autoComputeHeightOfOneImage(const CBitmap* bitmap, CCoord controlHeight) {
  heightOfOneImage = controlHeight;
  // A 300-pixel bitmap and a 50-pixel control give 6 frames; the division truncates, and a null
  // bitmap or a height of zero or less gives 0.
  subPixmaps = bitmap && controlHeight > 0 ? static_cast<std::int32_t>(bitmap->getHeight() / controlHeight) : 0;
}
