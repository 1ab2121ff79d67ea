/*
 * Draws and drives the editors' custom buttons. Each draw picks one frame of a vertically stacked
 * bitmap from the control's value and then clears the dirty flag. The four-way selector handles
 * its own mouse gesture and brackets the drag from press to release with beginEdit and endEdit.
 * The two invisible areas only report left clicks to their listener.
 */
#include "editor/controls/buttons.h"

#include <array>

CMyOnOffButton::CMyOnOffButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background)
    : COnOffButton(size, listener, tag, background, 0) {}

void CMyOnOffButton::draw(CDrawContext* context) {
  // Values below 0.5 draw the top half of the bitmap and values from 0.5 up draw the lower half,
  // so 0.49 gives the top frame and 0.5 the bottom one.
  if (background) background->draw(context, size, CPoint(0, value >= 0.5f ? background->getHeight() / 2 : 0), 1.0f);
  setDirty(false);
}

CMyVerticalSwitch::CMyVerticalSwitch(const CRect& size, CControlListener* listener, std::int32_t tag,
                                     std::int32_t subPixmaps, CCoord heightOfOneImage, std::int32_t positions,
                                     CBitmap* background, const CPoint& offset)
    : CVerticalSwitch(size, listener, tag, subPixmaps, heightOfOneImage, positions, background, offset),
      positions(positions) {}

void CMyVerticalSwitch::draw(CDrawContext* context) {
  if (background) {
    // The editors' strips hold three frames at most.
    auto frame = static_cast<std::int32_t>(static_cast<float>(positions) * value);
    if (frame >= 3) frame = 2;
    background->draw(context, size, CPoint(0, frame * getHeightOfOneImage()), 1.0f);
  }
  setDirty(false);
}

CMyLRUDButton::CMyLRUDButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background)
    : COnOffButton(size, listener, tag, background, 0) {}

void CMyLRUDButton::draw(CDrawContext* context) {
  if (background) {
    const CCoord h = background->getHeight();
    // Quarter steps pick the frame: 0.33 draws from h/4, 0.67 from h/2, 1.0 from 3h/4, and 0 from
    // the top.
    const CCoord y = value >= 0.75f ? 3 * h / 4 : value >= 0.5f ? h / 2 : value >= 0.25f ? h / 4 : 0;
    background->draw(context, size, CPoint(0, y), 1.0f);
  }
  setDirty(false);
}

float CMyLRUDButton::valueAt(const CPoint& where) const noexcept {
  const CCoord w = size.getWidth();
  const CCoord h = size.getHeight();
  // For a 40-pixel-wide control, the columns run left+0..10, 10..30 and 30..40, and the rows split
  // at the quarters and the half of the height.
  const std::array<CCoord, 4> xs{size.left, size.left + w / 4, size.right - w / 4, size.right};
  const std::array<CCoord, 5> ys{size.top, size.top + h / 4, size.top + h / 2, size.bottom - h / 4, size.bottom};
  // Edges are indices into xs and ys, bounds inclusive; the first zone that holds the point wins,
  // so the side zones take their shared edges with the middle column.
  struct Zone {
    std::size_t left, right, top, bottom;
    float value;
  };
  static constexpr std::array<Zone, 4> kZones{{
      {0, 1, 1, 3, kLeft},
      {2, 3, 1, 3, kRight},
      {1, 2, 2, 4, kDown},
      {1, 2, 0, 2, kUp},
  }};
  // A point exactly on the middle row goes to Down, because Down is checked before Up. A corner
  // point such as left+5, top+2 lies in no zone.
  for (const Zone& zone : kZones)
    if (where.x >= xs[zone.left] && where.x <= xs[zone.right] && where.y >= ys[zone.top] && where.y <= ys[zone.bottom])
      return zone.value;
  return valueAtMouseDown;
}

CMouseEventResult CMyLRUDButton::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  // Remembered so that a drag leaving every zone shows the state from before the press again.
  valueAtMouseDown = value;
  beginEdit();
  // Passing the press on to onMouseMoved selects the zone under the pointer at once.
  return onMouseMoved(where, buttons);
}

CMouseEventResult CMyLRUDButton::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  value = valueAt(where);
  if (isDirty() && listener) listener->valueChanged(this);
  return kMouseEventHandled;
}

CMouseEventResult CMyLRUDButton::onMouseUp(CPoint& where, const CButtonState& buttons) {
  // Ends the edit on the release of any button, without checking which one.
  endEdit();
  return kMouseEventHandled;
}

CViewContainerSwitch::CViewContainerSwitch(const CRect& size, CControlListener* listener, std::int32_t tag)
    : CControl(size, listener, tag, nullptr) {}

CMouseEventResult CViewContainerSwitch::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  // Any nonzero value counts as on, so a click always leaves the value at exactly 0 or 1.
  value = value == 0.0f ? 1.0f : 0.0f;
  valueChanged();
  return kMouseEventHandled;
}

bool CViewContainerSwitch::isTypeOf(const char* type) const {
  return kit::sameType(type, "CViewContainerSwitch") || CControl::isTypeOf(type);
}

CClickRect::CClickRect(const CRect& size, CControlListener* listener, std::int32_t tag)
    : CControl(size, listener, tag, nullptr) {}

CMouseEventResult CClickRect::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  // The value never changes, so the listener sees the same value on every click.
  valueChanged();
  return kMouseEventHandled;
}

bool CClickRect::isTypeOf(const char* type) const {
  return kit::sameType(type, "CClickRect") || CControl::isTypeOf(type);
}
