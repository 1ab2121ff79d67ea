// The preset strip's buttons and rocker. They tell their listener about the press only, never
// about the release, and draw a hover frame of their own. None of them opens an edit gesture: their
// tags are not host parameters.
#pragma once

#include <cstdint>

#include "platform/kit/buttons.h"

// Frames: 0 at rest, 1 hovered, 2 pressed. With the double-click option only a double click presses
// it, and Control makes the value 0.5 instead of 1 (delete instead of store).
class CPresetKickButton : public CKickButton {
 public:
  CPresetKickButton(const CRect& size, CControlListener* listener, std::int32_t tag, CCoord heightOfOneImage,
                    CBitmap* background, const CPoint& offset = CPoint(0, 0), bool doubleClick = false);

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
  // Held, it stays as it is: the listener already acted on the press, and a drag out must not
  // turn a store into a delete.
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
  std::int32_t onKeyDown(VstKeyCode& keyCode) override { return kKeyNotHandled; }
  std::int32_t onKeyUp(VstKeyCode& keyCode) override { return kKeyNotHandled; }

  bool isHovered() const noexcept { return hovered; }
  bool isPressed() const noexcept { return pressed; }
  bool needsDoubleClick() const noexcept { return doubleClick; }

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CPresetKickButton(*this); }

 private:
  bool hovered = false;
  bool pressed = false;
  bool doubleClick;
};

// Load and save: the listener runs inside the click (a modal file dialog), with the value 0.5 for a
// plain right click (an endian-reversed load) and 1 otherwise, and the value is 0 again afterwards.
// Frames: 0 at rest, 1 hovered, 2 while the listener runs.
class CSaveLoadButton : public CKickButton {
 public:
  CSaveLoadButton(const CRect& size, CControlListener* listener, std::int32_t tag, CCoord heightOfOneImage,
                  CBitmap* background, const CPoint& offset = CPoint(0, 0));

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
  std::int32_t onKeyDown(VstKeyCode& keyCode) override { return kKeyNotHandled; }
  std::int32_t onKeyUp(VstKeyCode& keyCode) override { return kKeyNotHandled; }

  bool isHovered() const noexcept { return hovered; }

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CSaveLoadButton(*this); }

 private:
  bool hovered = false;
};

// Previous and next program: a press on the left half is -1, on the right half (the centre
// included) +1; the release goes back to 0 without telling the listener. Keeps the kit rocker's
// arrow keys. Frames: 0 at rest, 1 and 2 hovering the left and right half, 3 and 4 pushed left and
// right.
class CPresetRockerSwitch : public CRockerSwitch {
 public:
  CPresetRockerSwitch(const CRect& size, CControlListener* listener, std::int32_t tag, CCoord heightOfOneImage,
                      CBitmap* background);

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;

  // -1 over the left half, +1 over the right half, 0 when the pointer is elsewhere.
  int getHoverSide() const noexcept { return hoverSide; }

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CPresetRockerSwitch(*this); }

 private:
  int sideOf(const CPoint& where) const noexcept;
  int hoverSide = 0;
};
