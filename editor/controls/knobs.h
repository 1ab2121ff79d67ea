// The product knobs: film-strip knobs whose dragging, wheel, Ctrl-click and double-click follow the
// editors' rules rather than the kit's. A drag is circular or linear by the kit-wide knob mode, Alt
// choosing the other one; a linear drag spans the range in 300 pixels (1500 with Shift).
#pragma once

#include <concepts>
#include <cstdint>

#include "editor/controls/value_edit_host.h"
#include "platform/kit/knob.h"

namespace controls {

// The mouse and wheel handling that both product knobs share. Knob coordinates are the knob's
// parent's, as the kit hands them to mouse operations.
class KnobGesture {
 public:
  static constexpr float kLinearRangePixels = 300.0f;
  static constexpr float kFineLinearRangePixels = 1500.0f;
  static constexpr float kWheelStep = 0.01f;
  static constexpr float kFineWheelStep = 0.001f;

  explicit KnobGesture(ValueEditHost* editor) noexcept : editor(editor) {}

  ValueEditHost* getEditor() const noexcept { return editor; }
  // True from a double-click that opened the value entry until the next press: the frame focuses
  // the view it delivered a click to, which would take the keyboard straight back from the entry.
  bool openedValueEntry() const noexcept { return valueEntryOpened; }

  CMouseEventResult mouseDown(CKnob& knob, CPoint& where, const CButtonState& buttons);
  // A circular drag moves `where` into the knob's own coordinates.
  CMouseEventResult mouseMoved(CKnob& knob, CPoint& where, const CButtonState& buttons);
  static bool wheel(CKnob& knob, float distance, const CButtonState& buttons);

 private:
  ValueEditHost* editor;
  bool valueEntryOpened = false;
  float dragEntryValue = 0.0f;
  std::int32_t dragButtons = 0;
  std::int32_t dragMode = kCircularMode;
  CPoint dragFirstPoint;
  float dragRange = kLinearRangePixels;
  bool dragLinear = false;
  float dragStartValue = 0.0f;
  float dragCoef = 0.0f;
  float dragHalfRange = 0.0f;
};

// The editor the knobs talk to is both the value entry's host and their listener.
template <class Editor>
concept KnobEditor = std::derived_from<Editor, ValueEditHost> && std::derived_from<Editor, CControlListener>;

}  // namespace controls

// Frames from a vertical strip, drawn by the kit. Without an editor the knob has no listener and
// ignores the mouse.
class CAnimKnob2 : public CAnimKnob {
 public:
  CAnimKnob2(const CRect& size, ValueEditHost* editor, CControlListener* listener, std::int32_t tag,
             std::int32_t subPixmaps, std::int32_t heightOfOneImage, CBitmap* background, const CPoint& offset);
  template <controls::KnobEditor Editor>
  CAnimKnob2(const CRect& size, Editor* editor, std::int32_t tag, std::int32_t subPixmaps,
             std::int32_t heightOfOneImage, CBitmap* background, const CPoint& offset)
      : CAnimKnob2(size, static_cast<ValueEditHost*>(editor), static_cast<CControlListener*>(editor), tag, subPixmaps,
                   heightOfOneImage, background, offset) {}

  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
  bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
  bool wantsFocus() const override { return !gesture.openedValueEntry() && CAnimKnob::wantsFocus(); }

  ValueEditHost* getEditor() const noexcept { return gesture.getEditor(); }

 private:
  controls::KnobGesture gesture;
};

// Frames from a grid: rowsPerColumn frames down each column, columns side by side from the left.
// Handles the mouse and wheel exactly as CAnimKnob2.
class CAnimKnob3 : public CAnimKnob {
 public:
  CAnimKnob3(const CRect& size, ValueEditHost* editor, CControlListener* listener, std::int32_t tag,
             std::int32_t subPixmaps, std::int32_t frameWidth, std::int32_t frameHeight, CBitmap* background,
             const CPoint& offset);
  template <controls::KnobEditor Editor>
  CAnimKnob3(const CRect& size, Editor* editor, std::int32_t tag, std::int32_t subPixmaps, std::int32_t frameWidth,
             std::int32_t frameHeight, CBitmap* background, const CPoint& offset)
      : CAnimKnob3(size, static_cast<ValueEditHost*>(editor), static_cast<CControlListener*>(editor), tag, subPixmaps,
                   frameWidth, frameHeight, background, offset) {}

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
  bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
  bool wantsFocus() const override { return !gesture.openedValueEntry() && CAnimKnob::wantsFocus(); }

  ValueEditHost* getEditor() const noexcept { return gesture.getEditor(); }
  std::int32_t getRowsPerColumn() const noexcept { return rowsPerColumn; }
  // The source point of the frame the current value shows.
  CPoint frameOrigin() const noexcept;

 private:
  controls::KnobGesture gesture;
  std::int32_t rowsPerColumn;
  std::int32_t bitmapHeight;
  std::int32_t frameWidth;
};
