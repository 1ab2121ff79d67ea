// Controls: views with a value, a range, a tag and a listener told about user changes.
#pragma once

#include <cstdint>

#include "platform/kit/view.h"

class CControl;

class CControlListener {
 public:
  virtual ~CControlListener() = default;
  virtual void valueChanged(CControl* control) = 0;
  virtual std::int32_t controlModifierClicked(CControl* control, CButtonState buttons) { return 0; }
  virtual void controlBeginEdit(CControl* control) {}
  virtual void controlEndEdit(CControl* control) {}
};

class CControl : public CView {
 public:
  CControl(const CRect& size, CControlListener* listener = nullptr, std::int32_t tag = -1,
           CBitmap* background = nullptr);
  CControl(const CControl& other);

  // Limited to min..max.
  virtual void setValue(float value);
  virtual float getValue() const { return value; }
  // Stores the value as it is, outside the range too: for displays whose value is in display units.
  void setValueUnbounded(float newValue) noexcept { value = newValue; }
  virtual void setMin(float minimum) { vmin = minimum; }
  virtual float getMin() const { return vmin; }
  virtual void setMax(float maximum) { vmax = maximum; }
  virtual float getMax() const { return vmax; }
  float getRange() const { return vmax - vmin; }
  virtual void setOldValue(float old) { oldValue = old; }
  virtual float getOldValue() const { return oldValue; }
  virtual void setDefaultValue(float defaultValue) { this->defaultValue = defaultValue; }
  virtual float getDefaultValue() const { return defaultValue; }
  // Brings the value back into min..max.
  virtual void bounceValue();
  // The step of the wheel and of the arrow keys.
  virtual void setWheelInc(float increment) { wheelInc = increment; }
  virtual float getWheelInc() const { return wheelInc; }
  virtual void setTag(std::int32_t newTag) { tag = newTag; }
  virtual std::int32_t getTag() const { return tag; }
  virtual void setListener(CControlListener* newListener) { listener = newListener; }
  CControlListener* getListener() const noexcept { return listener; }

  // The gesture around a user change: the host hears of it through the frame's editor, keyed by tag.
  virtual void beginEdit();
  virtual void endEdit();
  bool isEditing() const noexcept { return editing; }
  // Tells the listener.
  virtual void valueChanged();
  // Ctrl with the left button sets the default value and tells the listener; true when it did.
  bool checkDefaultValue(CButtonState buttons);

  // Dirty while the value differs from the old value, or after setDirty(true). setDirty(false) makes
  // the old value the value; setDirty(true) sets the old value to -1 (0 when the value is -1).
  bool isDirty() const override;
  void setDirty(bool state = true) override;

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CControl(*this); }

 protected:
  // The range's share of the value, 0..1.
  float normalizedValue() const noexcept;

  CControlListener* listener;
  std::int32_t tag;
  float value = 0.0f;
  float oldValue = 1.0f;
  float defaultValue = 0.5f;
  float vmin = 0.0f;
  float vmax = 1.0f;
  float wheelInc = 0.1f;
  bool editing = false;
};

// Controls drawn from a film strip: frames of equal height stacked vertically in one bitmap.
class IMultiBitmapControl {
 public:
  virtual ~IMultiBitmapControl() = default;
  virtual void setHeightOfOneImage(const CCoord& height) { heightOfOneImage = height; }
  virtual CCoord getHeightOfOneImage() const { return heightOfOneImage; }
  virtual void setNumSubPixmaps(std::int32_t count) { subPixmaps = count; }
  virtual std::int32_t getNumSubPixmaps() const { return subPixmaps; }
  // Frames of the control's own height: as many as the bitmap holds.
  void autoComputeHeightOfOneImage(const CBitmap* bitmap, CCoord controlHeight);

 protected:
  CCoord heightOfOneImage = 0;
  std::int32_t subPixmaps = 0;
};
