// Control views: a 32-bit control value with steps, a default, a name and a control-surface
// highlight, and the list of editors that show and change it. A process control view forwards all
// of it to one control of a process; a scroll control view scrolls an item list.
#pragma once

#include <cstdint>

#include "hostlib/process/control_value_mapping.h"
#include "hostlib/views/custom_view.h"

namespace hostlib {

class CControlEditor;
class CItemListView;
class CProcess;

// The editor list is linked through the editors themselves; this view holds only its head.
class CControlView : public CCustomView {
 public:
  CControlView();
  ~CControlView() override;

  // These are overridden by the process and scroll views to read live data instead of the stored
  // fields.
  virtual std::int32_t GetNumSteps();
  virtual std::int32_t GetDefaultValue();
  virtual std::int32_t GetValue();
  virtual void SetValue(std::int32_t value);
  virtual void GetName(std::uint8_t* name);
  virtual void ValueToText(std::int32_t value, std::uint8_t* text, std::int16_t length);
  virtual std::int32_t TextToValue(std::int32_t* value, const char* text);
  virtual void IsValidChar(char character, std::uint8_t* ok);
  // Both setters redraw the attached editors, but only when the visible highlight actually
  // changes.
  virtual void SetControlHighlighted(bool on);
  virtual void SetControlHighlightValues(std::int16_t colour, std::int16_t value, const char* text);

  bool IsControlHighlighted() override { return controlHighlighted; }
  void GetControlHighlight(std::int16_t* colour, std::int16_t* value, char* text) override;
  bool IsProcessControlView() override { return false; }
  void ReadDescription(DescriptionCursor& cursor) override;

  // AttachEditor appends to the tail, and DetachEditor unlinks from anywhere in the list.
  void AttachEditor(CControlEditor* editor);
  void DetachEditor(CControlEditor* editor);
  void DetachAllEditors();
  void UpdateEditors();
  CControlEditor* FirstEditor() const noexcept { return firstEditor; }
  // A step count below 2 maps every step to kControlMin and every value to step 0.
  std::int32_t StepToValue(std::int32_t step);
  std::int32_t ValueToStep(std::int32_t value);
  std::int32_t GetStep() { return ValueToStep(GetValue()); }
  void SetStep(std::int32_t step) { SetValue(StepToValue(step)); }
  void SetNumSteps(std::int32_t steps) noexcept { numSteps = steps; }
  void SetName(std::string_view text);

 protected:
  // This field is protected so that subclasses can refresh the cache without the side effects of
  // SetValue.
  std::int32_t value = kControlMin;

 private:
  // This is the head of the editor list. The links live in each editor's next pointer.
  CControlEditor* firstEditor = nullptr;
  // The default of one step makes StepToValue return kControlMin until a description sets a count.
  std::int32_t numSteps = 1;
  std::int32_t defaultValue = 0;
  // This is a Pascal string: a length byte plus up to 63 characters.
  std::uint8_t name[64] = {};
  bool controlHighlighted = false;
  std::int16_t highlightColour = 0;
  // The value is stored as 32 bits, but it is only ever set from a 16-bit argument.
  std::int32_t highlightValue = 0;
  // GetControlHighlight copies all 256 bytes to its caller.
  char highlightText[256] = {};
};

// Each override uses the process when one is bound and the base storage otherwise.
class CProcessControlView : public CControlView {
 public:
  std::int32_t GetNumSteps() override;
  std::int32_t GetDefaultValue() override;
  std::int32_t GetValue() override;
  void SetValue(std::int32_t value) override;
  void ValueToText(std::int32_t value, std::uint8_t* text, std::int16_t length) override;
  std::int32_t TextToValue(std::int32_t* value, const char* text) override;
  void IsValidChar(char character, std::uint8_t* ok) override;
  bool IsProcessControlView() override { return true; }
  void GetControlIndex(std::int32_t* index) override { *index = controlIndex; }
  void Tick(std::int32_t n) override;

  void BindToProcessControl(CProcess* process, std::int32_t index, bool notify);
  CProcess* BoundProcess() const noexcept { return process; }
  std::int32_t BoundIndex() const noexcept { return controlIndex; }
  // The process tells the view that its control took a value (from the host or from an editor).
  void ControlValueChanged(std::int32_t newValue);

 private:
  CProcess* process = nullptr;
  // This index is passed with every process call.
  std::int32_t controlIndex = 0;
};

// The value maps the target's scroll offset, and the step count is its page count.
class CScrollControlView : public CControlView {
 public:
  std::int32_t GetNumSteps() override { return pageCount; }
  void SetValue(std::int32_t value) override;
  void LinkTarget(CItemListView* list, std::int16_t orientation);
  CItemListView* Target() const noexcept { return target; }

 private:
  // Extent, visible size and offset of the target along the orientation.
  bool Measure(int* extent, int* visible, int* offset) const;

  // A null target makes every measurement fail, so SetValue only stores the value.
  CItemListView* target = nullptr;
  // Orientation 1 scrolls horizontally; any other value scrolls vertically.
  std::int16_t orientation = 1;
  // This is kept by LinkTarget and is at least 1.
  std::int32_t pageCount = 1;
};

// A native control of the host (push button, check box, radio button, control resource).
class CMacControlView : public CCustomView {
 public:
  ~CMacControlView() override;

  // The base version throws; CreateControl calls it unless it is overridden.
  virtual std::int16_t GetProcID();
  virtual ZControl* CreateControl();

  void SetPort(OpaqueGrafPtr port) override;
  void Offset(std::int16_t dh, std::int16_t dv) override;
  void DrawSelf(const Rect* area) override;
  void Click(const EventRecord* event) override;
  void ReadDescription(DescriptionCursor& cursor) override;

  void SetTitle(std::string_view text);
  ZControl* NativeControl() const noexcept { return control; }

 protected:
  // The control is owned here and disposed by the destructor, by SetPort and before it is
  // replaced.
  ZControl* control = nullptr;
  std::string title;
  std::int16_t minimum = 0;
  std::int16_t maximum = 1;
  std::int16_t controlValue = 0;
  // This is set when a control is created, so the next DrawSelf shows the control instead of
  // drawing it.
  bool showOnFirstDraw = false;
};

class CButtonView : public CMacControlView {
 public:
  // This value is passed to ZX_NewControl as the procID.
  std::int16_t GetProcID() override { return 0; }
};

class CCheckBoxView : public CMacControlView {
 public:
  std::int16_t GetProcID() override { return 1; }
};

class CRadioButtonView : public CMacControlView {
 public:
  std::int16_t GetProcID() override { return 2; }
};

class CResControlView : public CMacControlView {
 public:
  CResControlView();
  ZControl* CreateControl() override;
  void SetResourceID(std::int16_t id) noexcept { resourceId = id; }

 private:
  // -1 means unset; CreateControl throws on it.
  std::int16_t resourceId = -1;
};

}  // namespace hostlib
