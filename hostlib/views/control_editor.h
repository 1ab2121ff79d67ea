// Control editors: views that show and change the value of one control view named by ID. Several
// editors may edit one control view; it tells each of them when the value changes. A click on an
// editor of a process control touches that control for as long as the button is held.
#pragma once

#include <cstdint>

#include "hostlib/views/control_view.h"
#include "hostlib/views/static_text_view.h"

namespace hostlib {

class CControlEditor : public CCustomView {
 public:
  ~CControlEditor() override;

  virtual std::int32_t GetDefaultValue();
  virtual void SetValue(std::int32_t value);
  virtual void ValueChanged();
  virtual void RangeChanged();
  virtual Point GetCenter();

  void GetControlIndex(std::int32_t* index) override;
  bool IsControlHighlighted() override;
  void GetControlHighlight(std::int16_t* colour, std::int16_t* value, char* text) override;
  void Opened() override;
  void Closing() override;
  void Click(const EventRecord* event) override;
  void ReadDescription(DescriptionCursor& cursor) override;

  std::int32_t GetValue();
  std::int32_t GetNumSteps();
  std::int32_t GetStep() { return ValueToStep(GetValue()); }
  void SetStep(std::int32_t step) { SetValue(StepToValue(step)); }
  std::int32_t StepToValue(std::int32_t step);
  std::int32_t ValueToStep(std::int32_t value);
  void SetBoundView(CControlView* view);
  CControlView* BoundView() const noexcept { return boundView; }
  void SetNextEditor(CControlEditor* editor) noexcept { nextEditor = editor; }
  CControlEditor* GetNextEditor() const noexcept { return nextEditor; }
  std::uint32_t BoundViewId() const noexcept { return boundViewId; }
  void SetBoundViewId(std::uint32_t code) noexcept { boundViewId = code; }

 protected:
  // The bound view when it is a process control view with a process.
  CProcessControlView* BoundProcessView();
  // One pass of a tracking loop: false once the button is up, or when a synthesized click's
  // mouse lies in the bounds but outside the visible part.
  bool NextTrackedMouse(bool synthesized, Point* mouse);

  std::uint32_t boundViewId = kNoViewId;

 private:
  CControlView* boundView = nullptr;
  std::int32_t localValue = 0;
  CControlEditor* nextEditor = nullptr;
};

// The control view an editor binds to: found by ID in the ancestors, else made invisibly.
CControlView* FindOrCreateControlView(CPlugInView* parent, std::uint32_t code);

class CSliderControlEditor : public CControlEditor {
 public:
  virtual void GetThumbRect(Rect* rect);
  virtual std::int32_t GetFineFactor() { return 6; }

  bool TrackMouse(const EventRecord* event, bool synthesized) override;
  void Load() override;
  void DrawBackground(const Rect* area) override;
  void DrawSelf(const Rect* area) override;
  void ValueChanged() override;
  void RangeChanged() override;
  Point GetCenter() override;
  void ReadDescription(DescriptionCursor& cursor) override;

  bool IsVertical() const noexcept;
  CCustomView* Thumb() const noexcept { return thumb; }

 private:
  int Travel() const noexcept;

  CCustomView* thumb = nullptr;
  bool reverse = false;
};

class CDialControlEditor : public CControlEditor {
 public:
  virtual void ErasePointer(Point inner, Point outer);
  virtual void DrawPointer(Point inner, Point outer);

  bool TrackMouse(const EventRecord* event, bool synthesized) override;
  void Offset(std::int16_t dh, std::int16_t dv) override;
  void GetForeColor(RGBColor* color) override;
  void DrawSelf(const Rect* area) override;
  void ValueChanged() override;
  void RangeChanged() override;
  Point GetCenter() override { return outerEnd; }
  void ReadDescription(DescriptionCursor& cursor) override;

  // The pointer's ends for a value; the value for the mouse at an angle.
  void GetPointer(std::int32_t value, Point* inner, Point* outer);
  std::int32_t ValueFromDegrees(int degrees, std::int32_t current) const;
  Point OuterEnd() const noexcept { return outerEnd; }

 private:
  bool cyclical = false;
  bool reverse = false;
  Point innerEnd{};
  Point outerEnd{};
};

class CTextEditEditor : public CControlEditor {
 public:
  ~CTextEditEditor() override;
  bool CanFocus() override { return true; }
  void KeyDown(char character, std::uint8_t* handled) override;
  void EndFocus(bool commit) override;
  bool TrackMouse(const EventRecord* event, bool synthesized) override;
  void Tick(std::int32_t n) override;
  void Activate() override;
  void Deactivate() override;
  bool IsControlHighlighted() override { return false; }
  void ReadDescription(DescriptionCursor& cursor) override;

  bool IsEditing() const noexcept { return record != nullptr; }

 protected:
  ZTERecord* record = nullptr;
  bool reverse = false;
  bool modified = false;
};

class CTextControlEditor : public CTextEditEditor {
 public:
  void BeginFocus() override;
  void EndFocus(bool commit) override;
  void Draw(const Rect* area) override;
  void DrawSelf(const Rect* area) override;
  void Opened() override;
  void Closing() override;
  void ValueChanged() override;

  CStaticTextView* TextView() const noexcept { return textView; }

 private:
  CStaticTextView* textView = nullptr;
  RGBColor savedFore{};
  RGBColor savedBack{};
};

class CRadioGroupControlEditor : public CControlEditor {
 public:
  bool TrackMouse(const EventRecord* event, bool synthesized) override;
  void DrawSelf(const Rect* area) override;
  void ValueChanged() override;
  void RangeChanged() override { ValueChanged(); }
  Point GetCenter() override;
  void ReadDescription(DescriptionCursor& cursor) override;

  CPlugInView* Selected() const noexcept { return selected; }

 private:
  CPlugInView* selected = nullptr;
  bool highlightFrame = false;
  bool frameDrawn = false;
};

}  // namespace hostlib
