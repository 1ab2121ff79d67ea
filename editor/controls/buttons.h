// The product editors' buttons, switches and invisible click areas.
#pragma once

#include <cstdint>

#include "platform/kit/buttons.h"

// Two states from a two-frame strip: the lower half from a value of 0.5 up. Mouse and keys are the
// kit's.
class CMyOnOffButton : public COnOffButton {
 public:
  CMyOnOffButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background);

  void draw(CDrawContext* context) override;
};

// The kit's vertical switch drawn by its own rule: frame positions * value, never beyond the third
// frame, ignoring the strip offset. Mouse and keys are the kit's.
class CMyVerticalSwitch : public CVerticalSwitch {
 public:
  CMyVerticalSwitch(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t subPixmaps,
                    CCoord heightOfOneImage, std::int32_t positions, CBitmap* background, const CPoint& offset);

  std::int32_t getPositions() const noexcept { return positions; }
  void draw(CDrawContext* context) override;

 private:
  std::int32_t positions;
};

// A four-state selector, 0, 0.33, 0.67 and 1 (strip states stacked in that order), picked by the
// zone under the pointer: left, right, lower middle, upper middle. The selection follows a drag and
// returns to the state from before the press where no zone is under the pointer.
class CMyLRUDButton : public COnOffButton {
 public:
  static constexpr float kLeft = 0.33f;
  static constexpr float kRight = 0.67f;
  static constexpr float kDown = 1.0f;
  static constexpr float kUp = 0.0f;

  CMyLRUDButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background);

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
  // Ends the edit the press began.
  CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

 private:
  // The zone's value at where (the parent's coordinates), or valueAtMouseDown outside every zone.
  float valueAt(const CPoint& where) const noexcept;

  float valueAtMouseDown = 0.0f;
};

// An invisible area that toggles between 0 and 1 on every left click and tells the listener; the
// editors switch pages with it.
class CViewContainerSwitch : public CControl {
 public:
  CViewContainerSwitch(const CRect& size, CControlListener* listener, std::int32_t tag);

  void draw(CDrawContext* context) override { setDirty(false); }
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CViewContainerSwitch(*this); }
};

// An invisible area that tells the listener of every left click and keeps its value.
class CClickRect : public CControl {
 public:
  CClickRect(const CRect& size, CControlListener* listener, std::int32_t tag);

  void draw(CDrawContext* context) override { setDirty(false); }
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CClickRect(*this); }
};
