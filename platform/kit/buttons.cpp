/*
 * Implements four film-strip controls on top of CControl. Each draw picks a source offset from the
 * current value, passes it to background->draw, then clears the dirty flag. Listener notices are
 * bracketed by beginEdit and endEdit. The on-off button and key presses on the vertical switch
 * open and close an edit around each change. The kick button and rocker open an edit on press and
 * close it on release, checking isEditing so a release without a matching press closes nothing.
 * The vertical switch holds its edit from mouse down to mouse up.
 */
#include "platform/kit/buttons.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/draw_context.h"

namespace {
// Matches Return, Enter or Space by virtual code, or a Space that arrives as a plain character
// with no virtual code.
bool isPressKey(const VstKeyCode& keyCode) {
  return keyCode.virt == VKEY_RETURN || keyCode.virt == VKEY_ENTER || keyCode.virt == VKEY_SPACE ||
         (keyCode.virt == 0 && keyCode.character == ' ');
}
}  // namespace

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
                           std::int32_t style)
    : CControl(size, listener, tag, background), style(style) {}

void COnOffButton::draw(CDrawContext* context) {
  if (background) {
    // The strip holds two frames of half its height each; for a 60-high bitmap the on frame starts
    // at y 30.
    const CCoord frameHeight = background->getHeight() / 2;
    background->draw(context, size, CPoint(0, value == vmax ? frameHeight : 0));
  }
  setDirty(false);
}

void COnOffButton::toggle() {
  // Any value other than vmax, including one in between, toggles to vmax.
  value = value == vmax ? vmin : vmax;
  invalid();
  beginEdit();
  valueChanged();
  endEdit();
}

CMouseEventResult COnOffButton::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  toggle();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

std::int32_t COnOffButton::onKeyDown(VstKeyCode& keyCode) {
  if (!isPressKey(keyCode) || keyCode.modifier != 0) return kKeyNotHandled;
  toggle();
  return kKeyHandled;
}

bool COnOffButton::isTypeOf(const char* type) const {
  return kit::sameType(type, "COnOffButton") || CControl::isTypeOf(type);
}

CKickButton::CKickButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
                         const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset) {
  autoComputeHeightOfOneImage(background, size.getHeight());
}

CKickButton::CKickButton(const CRect& size, CControlListener* listener, std::int32_t tag, CCoord heightOfOneImage,
                         CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset) {
  setHeightOfOneImage(heightOfOneImage);
  // Two frames: released, then pressed.
  setNumSubPixmaps(2);
}

void CKickButton::draw(CDrawContext* context) {
  if (background) background->draw(context, size, offset + CPoint(0, value == vmax ? getHeightOfOneImage() : 0));
  setDirty(false);
}

void CKickButton::changeTo(float newValue) {
  // An unchanged value skips the redraw and the notice, so moving about inside the button while it
  // is held does not repeat the press.
  if (value == newValue) return;
  value = newValue;
  invalid();
  valueChanged();
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  // The edit stays open until onMouseUp.
  beginEdit();
  changeTo(vmax);
  return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  // Leaving the button while it is held reports a release, and coming back reports a press again.
  changeTo(size.pointInside(where) ? vmax : vmin);
  return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint& where, const CButtonState& buttons) {
  changeTo(vmin);
  if (isEditing()) endEdit();
  return kMouseEventHandled;
}

std::int32_t CKickButton::onKeyDown(VstKeyCode& keyCode) {
  if (!isPressKey(keyCode) || keyCode.modifier != 0) return kKeyNotHandled;
  // Auto-repeated key downs press again but open no second edit.
  if (!isEditing()) beginEdit();
  changeTo(vmax);
  return kKeyHandled;
}

std::int32_t CKickButton::onKeyUp(VstKeyCode& keyCode) {
  if (!isPressKey(keyCode) || keyCode.modifier != 0) return kKeyNotHandled;
  changeTo(vmin);
  if (isEditing()) endEdit();
  return kKeyHandled;
}

bool CKickButton::isTypeOf(const char* type) const {
  return kit::sameType(type, "CKickButton") || CControl::isTypeOf(type);
}

CVerticalSwitch::CVerticalSwitch(const CRect& size, CControlListener* listener, std::int32_t tag,
                                 CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset) {
  autoComputeHeightOfOneImage(background, size.getHeight());
  // The position count is taken from the sub-pixmap count; positions() itself reads only the
  // sub-pixmap count, never maxPositions.
  maxPositions = getNumSubPixmaps();
}

CVerticalSwitch::CVerticalSwitch(const CRect& size, CControlListener* listener, std::int32_t tag,
                                 std::int32_t subPixmaps, CCoord heightOfOneImage, std::int32_t maxPositions,
                                 CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset), maxPositions(maxPositions) {
  setNumSubPixmaps(subPixmaps);
  setHeightOfOneImage(heightOfOneImage);
}

// At least 2, so the n - 1 used as a divisor is never zero.
std::int32_t CVerticalSwitch::positions() const noexcept { return std::max(getNumSubPixmaps(), 2); }

void CVerticalSwitch::draw(CDrawContext* context) {
  if (background) {
    // Rounds to the nearest frame: with 5 positions and a normalised value of 0.7, 0.7 * 4 + 0.5 =
    // 3.3, which gives frame 3.
    const auto frame = static_cast<std::int32_t>(normalizedValue() * (positions() - 1) + 0.5f);
    background->draw(context, size, offset + CPoint(0, frame * getHeightOfOneImage()));
  }
  setDirty(false);
}

CMouseEventResult CVerticalSwitch::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  // When the default-value click applies, no edit is opened and tracking stays off.
  if (checkDefaultValue(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  beginEdit();
  // onMouseMoved ignores moves unless tracking was set by an accepted mouse down.
  tracking = true;
  return onMouseMoved(where, buttons);
}

CMouseEventResult CVerticalSwitch::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (!tracking || !buttons.isLeftButton()) return kMouseEventNotHandled;
  const std::int32_t n = positions();
  const double step = getHeight() / n;
  // Each position takes an equal band of the height: with height 100 and 4 positions the step is
  // 25, so a point 60 below the top gives floor(2.4) = 2 and the value vmin + 2/3 of the range;
  // points outside are clamped to the first or last position.
  const auto position = std::clamp(static_cast<std::int32_t>(std::floor((where.y - size.top) / step)), 0, n - 1);
  value = vmin + static_cast<float>(position) / static_cast<float>(n - 1) * getRange();
  if (isDirty()) {
    invalid();
    valueChanged();
  }
  return kMouseEventHandled;
}

CMouseEventResult CVerticalSwitch::onMouseUp(CPoint& where, const CButtonState& buttons) {
  tracking = false;
  endEdit();
  return kMouseEventHandled;
}

std::int32_t CVerticalSwitch::onKeyDown(VstKeyCode& keyCode) {
  if (keyCode.virt != VKEY_UP && keyCode.virt != VKEY_DOWN) return kKeyNotHandled;
  // One position of the range; a range of 1 over 5 positions gives 0.25.
  const float step = getRange() / static_cast<float>(positions() - 1);
  // Positions count from the top, so Up lowers the value.
  value += keyCode.virt == VKEY_UP ? -step : step;
  bounceValue();
  if (isDirty()) {
    invalid();
    beginEdit();
    valueChanged();
    endEdit();
  }
  return kKeyHandled;
}

bool CVerticalSwitch::isTypeOf(const char* type) const {
  return kit::sameType(type, "CVerticalSwitch") || CControl::isTypeOf(type);
}

CRockerSwitch::CRockerSwitch(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
                             const CPoint& offset, std::int32_t style)
    : CRockerSwitch(size, listener, tag, size.getHeight(), background, offset, style) {}

CRockerSwitch::CRockerSwitch(const CRect& size, CControlListener* listener, std::int32_t tag,
                             CCoord heightOfOneImage, CBitmap* background, const CPoint& offset,
                             std::int32_t style)
    : CControl(size, listener, tag, background), offset(offset), style(style) {
  setHeightOfOneImage(heightOfOneImage);
  // Three frames, a range of -1..1, and 0 as both the resting and the default value.
  setNumSubPixmaps(3);
  vmin = -1.0f;
  vmax = 1.0f;
  value = 0.0f;
  defaultValue = 0.0f;
}

void CRockerSwitch::draw(CDrawContext* context) {
  if (background) {
    // Frame 0 at rest, 1 at vmin, 2 at vmax.
    const int frame = value == vmin ? 1 : value == vmax ? 2 : 0;
    background->draw(context, size, offset + CPoint(0, frame * getHeightOfOneImage()));
  }
  setDirty(false);
}

void CRockerSwitch::changeTo(float newValue) {
  value = newValue;
  // No equality test here; the redraw and notice depend only on isDirty.
  if (!isDirty()) return;
  invalid();
  valueChanged();
}

CMouseEventResult CRockerSwitch::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  beginEdit();
  onMouseMoved(where, buttons);
  return kMouseEventHandled;
}

CMouseEventResult CRockerSwitch::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  const CPoint centre = size.getCenter();
  // A pointer outside the control lets the rocker rest at 0.
  float side = 0.0f;
  if (size.pointInside(where)) {
    // Vertical: the upper half pushes to vmax. Horizontal: the left half pushes to vmin.
    if (style & kVertical)
      side = where.y < centre.y ? vmax : vmin;
    else
      side = where.x < centre.x ? vmin : vmax;
  }
  changeTo(side);
  return kMouseEventHandled;
}

CMouseEventResult CRockerSwitch::onMouseUp(CPoint& where, const CButtonState& buttons) {
  // Releasing always returns the rocker to rest.
  changeTo(0.0f);
  if (isEditing()) endEdit();
  return kMouseEventHandled;
}

float CRockerSwitch::keyDirection(const VstKeyCode& keyCode) const noexcept {
  if (keyCode.modifier != 0) return 0.0f;
  // Answers the side value itself, so 0 can stand for "not this rocker's key" only because vmin
  // and vmax are nonzero.
  if (style & kVertical) return keyCode.virt == VKEY_UP ? vmax : keyCode.virt == VKEY_DOWN ? vmin : 0.0f;
  return keyCode.virt == VKEY_LEFT ? vmin : keyCode.virt == VKEY_RIGHT ? vmax : 0.0f;
}

std::int32_t CRockerSwitch::onKeyDown(VstKeyCode& keyCode) {
  const float side = keyDirection(keyCode);
  if (side == 0.0f) return kKeyNotHandled;
  if (!isEditing()) beginEdit();
  // Unlike the mouse path, every key down, auto-repeats included, redraws and notifies the
  // listener.
  value = side;
  invalid();
  valueChanged();
  return kKeyHandled;
}

std::int32_t CRockerSwitch::onKeyUp(VstKeyCode& keyCode) {
  // Any arrow of the rocker's direction releases it, the opposite arrow included.
  if (keyDirection(keyCode) == 0.0f) return kKeyNotHandled;
  value = 0.0f;
  invalid();
  valueChanged();
  if (isEditing()) endEdit();
  return kKeyHandled;
}

bool CRockerSwitch::isTypeOf(const char* type) const {
  return kit::sameType(type, "CRockerSwitch") || CControl::isTypeOf(type);
}
