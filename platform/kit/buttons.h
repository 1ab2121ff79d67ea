// Buttons and switches drawn from film strips.
#pragma once

#include "platform/kit/control.h"

inline constexpr std::int32_t kHorizontal = 1 << 0;
inline constexpr std::int32_t kVertical = 1 << 1;

// Two states, min and max; the bitmap holds the off frame above the on frame. A left click (or
// Return, Enter or Space while focused) toggles and tells the listener inside one edit.
class COnOffButton : public CControl {
 public:
  static constexpr std::int32_t kPreListenerUpdate = 1 << 0;
  static constexpr std::int32_t kPostListenerUpdate = 1 << 1;

  COnOffButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
               std::int32_t style = 0);

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  std::int32_t onKeyDown(VstKeyCode& keyCode) override;
  std::int32_t getStyle() const noexcept { return style; }

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new COnOffButton(*this); }

 private:
  void toggle();
  std::int32_t style;
};

// Pressed (max) while held, released (min) otherwise: frame 0 released, frame 1 pressed. The listener
// hears every change: the press, leaving and re-entering while held, and the release.
class CKickButton : public CControl, public IMultiBitmapControl {
 public:
  // Frames as high as the control.
  CKickButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
              const CPoint& offset = CPoint(0, 0));
  CKickButton(const CRect& size, CControlListener* listener, std::int32_t tag, CCoord heightOfOneImage,
              CBitmap* background, const CPoint& offset = CPoint(0, 0));

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  // While held: pressed inside the button, released outside.
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
  // Return, Enter or Space press on key down and release on key up.
  std::int32_t onKeyDown(VstKeyCode& keyCode) override;
  std::int32_t onKeyUp(VstKeyCode& keyCode) override;
  const CPoint& getOffset() const noexcept { return offset; }

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CKickButton(*this); }

 protected:
  void changeTo(float newValue);
  CPoint offset;
};

// A switch of n = sub-pixmap count positions stacked from the top; the value follows the pointer's
// height in steps of 1 / (n - 1) of the range. Ctrl with the left button sets the default value.
class CVerticalSwitch : public CControl, public IMultiBitmapControl {
 public:
  // Frames as high as the control.
  CVerticalSwitch(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
                  const CPoint& offset = CPoint(0, 0));
  CVerticalSwitch(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t subPixmaps,
                  CCoord heightOfOneImage, std::int32_t maxPositions, CBitmap* background,
                  const CPoint& offset = CPoint(0, 0));

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
  // Up moves one position towards the top, down towards the bottom.
  std::int32_t onKeyDown(VstKeyCode& keyCode) override;
  std::int32_t getMaxPositions() const noexcept { return maxPositions; }
  const CPoint& getOffset() const noexcept { return offset; }

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CVerticalSwitch(*this); }

 protected:
  std::int32_t positions() const noexcept;
  CPoint offset;
  std::int32_t maxPositions;
  bool tracking = false;
};

// A three-state rocker, range -1..1 at rest on 0: frame 0 at rest, 1 pushed to the minimum side, 2 to
// the maximum side. Horizontal: the left half is -1. Vertical: the upper half is +1. While focused the
// arrow keys of its direction (without modifiers) push it on key down and let go on key up.
class CRockerSwitch : public CControl, public IMultiBitmapControl {
 public:
  // Frames as high as the control.
  CRockerSwitch(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
                const CPoint& offset = CPoint(0, 0), std::int32_t style = kHorizontal);
  CRockerSwitch(const CRect& size, CControlListener* listener, std::int32_t tag, CCoord heightOfOneImage,
                CBitmap* background, const CPoint& offset = CPoint(0, 0), std::int32_t style = kHorizontal);

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
  std::int32_t onKeyDown(VstKeyCode& keyCode) override;
  std::int32_t onKeyUp(VstKeyCode& keyCode) override;
  std::int32_t getStyle() const noexcept { return style; }
  void setStyle(std::int32_t newStyle) { style = newStyle; }
  const CPoint& getOffset() const noexcept { return offset; }

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CRockerSwitch(*this); }

 protected:
  void changeTo(float newValue);
  // -1, +1, or 0 for a key that is not this rocker's.
  float keyDirection(const VstKeyCode& keyCode) const noexcept;
  CPoint offset;
  std::int32_t style;
};
