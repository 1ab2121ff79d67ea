// Knobs. The kit-wide knob mode decides how a drag moves them: circularly (the value follows the
// angle of the pointer around the centre), relative circularly (the angle turned since the click), or
// linearly (up and right increase). Angles are in radians, clockwise from the right: the scale starts
// at 3/4 pi (lower left) and spans 3/2 pi, leaving the gap at the bottom.
#pragma once

#include "platform/kit/control.h"
#include "platform/kit/knob_mode.h"

class CKnob : public CControl {
 public:
  // A linear drag over this many pixels spans the range; Shift divides the speed by the zoom factor.
  static constexpr float kLinearDragPixels = 200.0f;

  CKnob(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background, CBitmap* handle,
        const CPoint& offset = CPoint(0, 0));
  CKnob(const CKnob& other);

  void draw(CDrawContext* context) override;
  // Ctrl with the left button sets the default value; the left button drags. The drag is one edit.
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
  // Ends the edit.
  CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
  // One unit moves the value by the wheel increment, a tenth of it with Shift.
  bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
  // Right and up add the wheel increment, left and down subtract it; a tenth of it with Shift.
  std::int32_t onKeyDown(VstKeyCode& keyCode) override;

  // The value at a point given relative to the knob's top-left corner.
  virtual float valueFromPoint(CPoint& point) const;
  // The handle's end for the current value, relative to the top-left corner.
  virtual void valueToPoint(CPoint& point) const;

  void setStartAngle(float radians) { startAngle = radians; }
  float getStartAngle() const noexcept { return startAngle; }
  void setRangeAngle(float radians) { rangeAngle = radians; }
  float getRangeAngle() const noexcept { return rangeAngle; }
  void setZoomFactor(float factor) { zoomFactor = factor; }
  float getZoomFactor() const noexcept { return zoomFactor; }
  void setInsetValue(CCoord value) { inset = value; }
  void setHandleBitmap(CBitmap* bitmap) { handle = SharedPointer<CBitmap>(bitmap); }
  CBitmap* getHandleBitmap() const noexcept { return handle.get(); }
  void setColorHandle(const CColor& color) { colorHandle = color; }
  void setColorShadowHandle(const CColor& color) { colorShadowHandle = color; }
  // Offset into the background bitmap.
  const CPoint& getOffset() const noexcept { return offset; }

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CKnob(*this); }

 protected:
  CPoint offset;
  SharedPointer<CBitmap> handle;
  float startAngle;
  float rangeAngle;
  float zoomFactor = 10.0f;
  CCoord inset = 3;
  CColor colorHandle = kWhiteCColor;
  CColor colorShadowHandle = kGreyCColor;

 private:
  CPoint localPoint(const CPoint& where) const { return where - size.getTopLeft(); }

  bool dragging = false;
  std::int32_t dragMode = kCircularMode;
  CPoint firstPoint;
  float entryValue = 0.0f;
  float firstAngleValue = 0.0f;
  float lastValue = 0.0f;
  float coef = 0.0f;
  std::int32_t dragButtons = 0;
};

// A knob drawn from a film strip: frame k of n shows the value (k / (n - 1)) of the range.
class CAnimKnob : public CKnob, public IMultiBitmapControl {
 public:
  // Frames as high as the control, as many as the bitmap holds.
  CAnimKnob(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
            const CPoint& offset = CPoint(0, 0));
  CAnimKnob(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t subPixmaps,
            CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));

  void draw(CDrawContext* context) override;
  // Frames in reverse order: the last frame for the minimum.
  void setInverseBitmap(bool state) { inverseBitmap = state; }
  bool getInverseBitmap() const noexcept { return inverseBitmap; }

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CAnimKnob(*this); }

 private:
  bool inverseBitmap = false;
};
