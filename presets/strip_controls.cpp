/*
 * Film-strip buttons and a rocker for the preset strip, built on the kit's kick button and rocker
 * switch. Each control keeps its own hover state, set on mouse enter and exit, and its draw picks
 * one frame of its bitmap from that state and its value through drawFrame. A press sets the value
 * and calls valueChanged at once, so the listener acts on mouse down; the release only resets the
 * value and repaints.
 */
#include "presets/strip_controls.h"

#include "platform/kit/draw_context.h"

namespace {

constexpr float kRightClickValue = 0.5f;
constexpr float kControlDoubleClickValue = 0.5f;

// Frames are stacked vertically, so frame n sits n * frameHeight below offset: frame 2 of a 14 px
// strip starts 28 px down. A null bitmap draws nothing.
void drawFrame(CBitmap* bitmap, CDrawContext* context, const CRect& size, const CPoint& offset, int frame,
               CCoord frameHeight) {
  if (bitmap) bitmap->draw(context, size, offset + CPoint(0, frame * frameHeight));
}

}  // namespace

CPresetKickButton::CPresetKickButton(const CRect& size, CControlListener* listener, std::int32_t tag,
                                     CCoord heightOfOneImage, CBitmap* background, const CPoint& offset,
                                     bool doubleClick)
    : CKickButton(size, listener, tag, heightOfOneImage, background, offset), doubleClick(doubleClick) {
  setNumSubPixmaps(3);
}

void CPresetKickButton::draw(CDrawContext* context) {
  // Pressed takes priority over hover, so a held button keeps frame 2 even while the pointer is
  // outside it.
  const int frame = pressed ? 2 : hovered ? 1 : 0;
  drawFrame(background.get(), context, size, offset, frame, getHeightOfOneImage());
  setDirty(false);
}

CMouseEventResult CPresetKickButton::onMouseDown(CPoint& where, const CButtonState& buttons) {
  // A rejected click returns without setting pressed, and asks for no up event, so no release
  // reset follows.
  if (!buttons.isLeftButton() || (doubleClick && !buttons.isDoubleClick()))
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  pressed = true;
  // Control only counts with the double-click option; a plain kick button always sends vmax.
  value = doubleClick && (buttons & kControl) ? kControlDoubleClickValue : vmax;
  valueChanged();
  invalid();
  return kMouseEventHandled;
}

CMouseEventResult CPresetKickButton::onMouseUp(CPoint& where, const CButtonState& buttons) {
  // The value goes back without valueChanged, so the listener never hears the release.
  value = vmin;
  pressed = false;
  invalid();
  return kMouseEventHandled;
}

CMouseEventResult CPresetKickButton::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  return buttons.isLeftButton() ? kMouseEventHandled : kMouseEventNotHandled;
}

CMouseEventResult CPresetKickButton::onMouseEntered(CPoint& where, const CButtonState& buttons) {
  hovered = true;
  invalid();
  return kMouseEventHandled;
}

CMouseEventResult CPresetKickButton::onMouseExited(CPoint& where, const CButtonState& buttons) {
  hovered = false;
  invalid();
  return kMouseEventHandled;
}

bool CPresetKickButton::isTypeOf(const char* type) const {
  return kit::sameType(type, "CPresetKickButton") || CKickButton::isTypeOf(type);
}

CSaveLoadButton::CSaveLoadButton(const CRect& size, CControlListener* listener, std::int32_t tag,
                                 CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CKickButton(size, listener, tag, heightOfOneImage, background, offset) {
  setNumSubPixmaps(3);
}

void CSaveLoadButton::draw(CDrawContext* context) {
  // Frame 2 shows only while the value is non-zero, which onMouseDown keeps for the duration of
  // valueChanged.
  const int frame = value != 0.0f ? 2 : hovered ? 1 : 0;
  drawFrame(background.get(), context, size, offset, frame, getHeightOfOneImage());
  setDirty(false);
}

CMouseEventResult CSaveLoadButton::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!(buttons.isLeftButton() || buttons.isRightButton()) || listener == nullptr) return kMouseEventNotHandled;
  // Kept alive: the listener may close the editor, and the frame with it, from inside the dialog.
  const SharedPointer<CSaveLoadButton> keep(this);
  // The state must equal kRButton exactly: a right click with a modifier or another button held
  // sends vmax like a left click.
  value = buttons.getState() == kRButton ? kRightClickValue : vmax;
  valueChanged();
  // The value is reset before invalid, so the repaint after the listener returns shows the rest or
  // hover frame.
  value = vmin;
  invalid();
  // The whole action has finished inside the press, so moved and up events are declined.
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult CSaveLoadButton::onMouseEntered(CPoint& where, const CButtonState& buttons) {
  hovered = true;
  invalid();
  return kMouseEventHandled;
}

CMouseEventResult CSaveLoadButton::onMouseExited(CPoint& where, const CButtonState& buttons) {
  hovered = false;
  invalid();
  return kMouseEventHandled;
}

bool CSaveLoadButton::isTypeOf(const char* type) const {
  return kit::sameType(type, "CSaveLoadButton") || CKickButton::isTypeOf(type);
}

CPresetRockerSwitch::CPresetRockerSwitch(const CRect& size, CControlListener* listener, std::int32_t tag,
                                         CCoord heightOfOneImage, CBitmap* background)
    : CRockerSwitch(size, listener, tag, heightOfOneImage, background, CPoint(0, 0), kHorizontal) {
  // Five frames: rest, two hover halves, two pushed sides.
  setNumSubPixmaps(5);
}

int CPresetRockerSwitch::sideOf(const CPoint& where) const noexcept {
  return where.x < size.getCenter().x ? -1 : 1;
}

void CPresetRockerSwitch::draw(CDrawContext* context) {
  int frame = 0;
  if (value == vmin)
    frame = 3;
  else if (value == vmax)
    frame = 4;
  else if (hoverSide != 0)
    frame = hoverSide < 0 ? 1 : 2;
  // The x offset is dropped; only the vertical frame step selects the picture.
  drawFrame(background.get(), context, size, CPoint(0, offset.y), frame, getHeightOfOneImage());
  setDirty(false);
}

CMouseEventResult CPresetRockerSwitch::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  value = sideOf(where) < 0 ? vmin : vmax;
  invalid();
  // The value and repaint request are set before the listener is called, so it sees the side
  // already chosen.
  valueChanged();
  return kMouseEventHandled;
}

CMouseEventResult CPresetRockerSwitch::onMouseUp(CPoint& where, const CButtonState& buttons) {
  // 0 equals neither end, so draw falls back to the hover frames.
  value = 0.0f;
  invalid();
  return kMouseEventHandled;
}

CMouseEventResult CPresetRockerSwitch::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (buttons.isLeftButton()) return kMouseEventHandled;
  // Without a held button a move is treated like entering, keeping the hover side current as the
  // pointer crosses the centre.
  return onMouseEntered(where, buttons);
}

CMouseEventResult CPresetRockerSwitch::onMouseEntered(CPoint& where, const CButtonState& buttons) {
  const int side = sideOf(where);
  // Repaints only when the side changes, not on every move.
  if (side != hoverSide) {
    hoverSide = side;
    invalid();
  }
  return kMouseEventHandled;
}

CMouseEventResult CPresetRockerSwitch::onMouseExited(CPoint& where, const CButtonState& buttons) {
  hoverSide = 0;
  invalid();
  return kMouseEventHandled;
}

bool CPresetRockerSwitch::isTypeOf(const char* type) const {
  return kit::sameType(type, "CPresetRockerSwitch") || CRockerSwitch::isTypeOf(type);
}
