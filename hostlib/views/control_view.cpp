/*
 * Keeps a control's 32-bit value, step count, default, name and control-surface highlight, and a
 * singly linked list of editors threaded through each editor's next link. Value and highlight
 * changes reach editors through UpdateEditors or Update. A process control view forwards reads and
 * writes to one control of a bound process and falls back to the base storage while unbound. A
 * scroll control view turns its value into a scroll offset of an item list. Native control views
 * own a native control that is created whenever a port is set and disposed when the port is
 * cleared or the view is destroyed.
 */
#include "hostlib/views/control_view.h"

#include <algorithm>
#include <cstring>

#include "hostlib/core/pstring.h"
#include "hostlib/core/tmx_error.h"
#include "hostlib/process/control_value_mapping.h"
#include "hostlib/process/process.h"
#include "hostlib/views/control_editor.h"
#include "hostlib/views/item_list_view.h"
#include "hostlib/views/view_host.h"
#include "platform/kova/zellext.h"

namespace hostlib {

CControlView::CControlView() = default;

CControlView::~CControlView() {
  // Detaching clears each editor's binding and link, so no editor is left pointing at this view
  // once it is destroyed.
  DetachAllEditors();
}

std::int32_t CControlView::GetNumSteps() {
  return numSteps;
}
std::int32_t CControlView::GetDefaultValue() {
  return defaultValue;
}
std::int32_t CControlView::GetValue() {
  return value;
}
void CControlView::SetValue(std::int32_t newValue) {
  value = newValue;
}

void CControlView::GetName(std::uint8_t* out) {
  PStrCopyMax63(name, out);
}

void CControlView::SetName(std::string_view text) {
  // The name is a Pascal string in a 64-byte buffer, so only 63 characters fit after the length
  // byte.
  PStrAssign(name, text.substr(0, 63), kPStrCapacity64);
}

void CControlView::ValueToText(std::int32_t v, std::uint8_t* text, std::int16_t length) {
  text[0] = 0;
  // Only the high 16 bits of the value are shown, with the sign kept by the shift. The capacity
  // counts the length byte, so length 10 gives capacity 11. It is clamped to 1..256.
  PStrAppendNumber(v >> 16, text, 0, std::clamp<std::int32_t>(length + 1, 1, kPStrCapacity256));
}

std::int32_t CControlView::TextToValue(std::int32_t* out, const char*) {
  *out = 0;
  // The base view parses no text; it always reports value 0 and returns 0.
  return 0;
}

void CControlView::IsValidChar(char, std::uint8_t* ok) {
  *ok = 0;
}

void CControlView::SetControlHighlighted(bool on) {
  // Returning early on no change avoids redrawing every editor.
  if (controlHighlighted == on) return;
  controlHighlighted = on;
  for (CControlEditor* editor = firstEditor; editor; editor = editor->GetNextEditor()) editor->Update(nullptr);
}

void CControlView::SetControlHighlightValues(std::int16_t colour, std::int16_t v, const char* text) {
  // Only colour and value count as a change. The text is always stored, but a text-only change
  // redraws no editor.
  const bool changed = colour != highlightColour || v != highlightValue;
  highlightColour = colour;
  highlightValue = v;
  // The text is truncated to 255 characters plus the terminator. A null text is stored as empty.
  std::snprintf(highlightText, sizeof highlightText, "%s", text ? text : "");
  if (!changed) return;
  for (CControlEditor* editor = firstEditor; editor; editor = editor->GetNextEditor()) editor->Update(nullptr);
}

void CControlView::GetControlHighlight(std::int16_t* colour, std::int16_t* v, char* text) {
  *colour = highlightColour;
  *v = static_cast<std::int16_t>(highlightValue);
  // All 256 bytes are copied, so a non-null text buffer must hold at least that many.
  if (text) std::memcpy(text, highlightText, sizeof highlightText);
}

void CControlView::ReadDescription(DescriptionCursor& cursor) {
  CCustomView::ReadDescription(cursor);
  // The description list holds the name, the step count, the value and an optional default value,
  // in that order.
  DescriptionList list = cursor.NextList();
  SetName(list.TakeString());
  numSteps = list.TakeInteger();
  // SetValue is virtual here, so a bound process control view also pushes the described value to
  // its process.
  SetValue(list.TakeInteger());
  if (!list.AtEnd()) defaultValue = list.TakeInteger();
  list.ExpectEnd();
}

// The editor is bound before it is linked, so a refused editor never stays in this list.
void CControlView::AttachEditor(CControlEditor* editor) {
  // The new editor becomes the tail of the list.
  editor->SetBoundView(this);
  if (!firstEditor) {
    firstEditor = editor;
  } else {
    CControlEditor* last = firstEditor;
    while (last->GetNextEditor()) last = last->GetNextEditor();
    last->SetNextEditor(editor);
  }
  // The editor learns the current value right away instead of waiting for the next change.
  editor->ValueChanged();
  // Clearing the link keeps any stale next pointer the editor carried from extending this list.
  editor->SetNextEditor(nullptr);
}

// An editor that is not in the list is not found by the walk. Only its binding and link are
// cleared.
void CControlView::DetachEditor(CControlEditor* editor) {
  if (firstEditor == editor) {
    firstEditor = editor->GetNextEditor();
  } else {
    for (CControlEditor* e = firstEditor; e; e = e->GetNextEditor())
      if (e->GetNextEditor() == editor) {
        e->SetNextEditor(editor->GetNextEditor());
        break;
      }
  }
  // Unbinding and clearing the link leave the editor free to be attached to another view.
  editor->SetBoundView(nullptr);
  editor->SetNextEditor(nullptr);
}

void CControlView::DetachAllEditors() {
  while (firstEditor) DetachEditor(firstEditor);
}

void CControlView::UpdateEditors() {
  for (CControlEditor* editor = firstEditor; editor; editor = editor->GetNextEditor()) editor->ValueChanged();
}

// With fewer than two steps every step maps to kControlMin. With an odd count the middle step is
// exactly 0: for five steps, step 2 gives 0. Any other step is spread over 0..n-1 by
// IndexToControl.
std::int32_t CControlView::StepToValue(std::int32_t step) {
  const std::int32_t n = GetNumSteps();
  if (n < 2) return kControlMin;
  if (n % 2 == 1 && step == n / 2) return 0;
  return IndexToControl(step, 0, n - 1);
}

// This is the inverse of StepToValue. Value 0 with an odd count maps back to the middle step, and
// fewer than two steps always give step 0.
std::int32_t CControlView::ValueToStep(std::int32_t v) {
  const std::int32_t n = GetNumSteps();
  if (n < 2) return 0;
  if (n % 2 == 1 && v == 0) return n / 2;
  return ControlToIndex(v, 0, n - 1);
}

std::int32_t CProcessControlView::GetNumSteps() {
  if (!process) return CControlView::GetNumSteps();
  std::int32_t steps = 0;
  // If the process leaves the count unset, the result is 0.
  process->GetControlNumSteps(controlIndex, &steps);
  return steps;
}

std::int32_t CProcessControlView::GetDefaultValue() {
  if (!process) return CControlView::GetDefaultValue();
  std::int32_t v = 0;
  // A bound view takes its default from the process's object value, not from the described
  // default.
  process->GetControlObjectValue(controlIndex, &v);
  return v;
}

std::int32_t CProcessControlView::GetValue() {
  if (!process) return CControlView::GetValue();
  std::int32_t v = 0;
  process->GetControlValue(controlIndex, &v);
  return v;
}

void CProcessControlView::SetValue(std::int32_t newValue) {
  // The value is cached locally first, so it stays current even while no process is bound.
  CControlView::SetValue(newValue);
  if (process) process->SetControlValueFromHost(controlIndex, newValue);
}

void CProcessControlView::ValueToText(std::int32_t v, std::uint8_t* text, std::int16_t length) {
  if (!process) {
    CControlView::ValueToText(v, text, length);
    return;
  }
  // The length is cleared before the process writes it, so a process that writes nothing yields an
  // empty string.
  text[0] = 0;
  process->ControlValueToText(controlIndex, v, text, length);
  // The process's length byte is capped at the requested length, and a negative length gives 0.
  // For example, 20 characters written with length 12 become 12.
  text[0] = static_cast<std::uint8_t>(std::min<int>(text[0], std::max<int>(0, length)));
}

std::int32_t CProcessControlView::TextToValue(std::int32_t* out, const char* text) {
  if (!process) return CControlView::TextToValue(out, text);
  return process->TextToControlValue(controlIndex, out, text);
}

void CProcessControlView::IsValidChar(char character, std::uint8_t* ok) {
  if (!process) {
    CControlView::IsValidChar(character, ok);
    return;
  }
  *ok = 0;
  process->IsValidControlChar(controlIndex, character, ok);
}

void CProcessControlView::Tick(std::int32_t n) {
  if (process) process->Idle();
  ViewIdleNotice();
  CControlView::Tick(n);
}

void CProcessControlView::BindToProcessControl(CProcess* bound, std::int32_t index, bool notify) {
  process = bound;
  controlIndex = index;
  // A bound process supplies the current value to the cache. A null process unbinds and leaves the
  // cached value as it was.
  if (process) process->GetControlValue(index, &value);
  if (notify) UpdateEditors();
}

void CProcessControlView::ControlValueChanged(std::int32_t newValue) {
  // The value is written to the cache directly rather than through SetValue, so it is not sent
  // back to the process.
  value = newValue;
  UpdateEditors();
}

bool CScrollControlView::Measure(int* extent, int* visible, int* offset) const {
  if (!target) return false;
  Rect content;
  target->GetContentBounds(&content);
  const Rect& bounds = target->Bounds();
  // Orientation 1 measures horizontally and any other value vertically. The offset is how far the
  // visible bounds start past the content's start.
  if (orientation == 1) {
    *extent = content.right - content.left;
    *visible = bounds.right - bounds.left;
    *offset = bounds.left - content.left;
  } else {
    *extent = content.bottom - content.top;
    *visible = bounds.bottom - bounds.top;
    *offset = bounds.top - content.top;
  }
  return true;
}

// Offset 0 is the minimum value and the largest offset (extent - visible) the maximum.
void CScrollControlView::LinkTarget(CItemListView* list, std::int16_t newOrientation) {
  target = list;
  orientation = newOrientation;
  int extent = 0, visible = 0, offset = 0;
  if (!Measure(&extent, &visible, &offset)) return;
  // The target must not be scrolled before the start of its content.
  ThrowIfFalse(offset >= 0);
  // When everything fits, or nothing is visible, there is one page and the value is the minimum.
  if (visible >= extent || visible <= 0) {
    pageCount = 1;
    value = kControlMin;
    return;
  }
  // This is the page count rounded up: extent 250 with visible 100 gives 349 / 100 = 3.
  pageCount = (extent + visible - 1) / visible;
  value = IndexToControl(offset, 0, extent - visible);
}

void CScrollControlView::SetValue(std::int32_t newValue) {
  int extent = 0, visible = 0, offset = 0;
  if (Measure(&extent, &visible, &offset) && visible < extent && visible > 0) {
    // The wanted offset is found from the value over the scrollable range 0..extent-visible. The
    // target is scrolled by the difference from its current offset: offset 40 and wanted 100
    // scroll by -60.
    const int wanted = ControlToIndex(newValue, 0, extent - visible);
    const auto delta = static_cast<std::int16_t>(offset - wanted);
    if (orientation == 1)
      target->Scroll(delta, 0);
    else
      target->Scroll(0, delta);
  }
  // The value is stored even when the target cannot scroll.
  value = newValue;
}

CMacControlView::~CMacControlView() {
  if (control) ZX_DisposeControl(control);
}

std::int16_t CMacControlView::GetProcID() {
  // The base view has no procID. Subclasses supply one, unless they replace CreateControl as
  // CResControlView does.
  ThrowTMXError(kErrAssertion);
}

ZControl* CMacControlView::CreateControl() {
  std::uint8_t pascalTitle[256] = {};
  PStrAssign(pascalTitle, title);
  // The view pointer is passed as the control's reference value. The false argument pairs with
  // showOnFirstDraw, and DrawSelf shows the control on its first draw.
  return ZX_NewControl(ZX_GetWindowFromPort(GetPort()), &Bounds(), pascalTitle, false, controlValue, minimum, maximum,
                       GetProcID(), reinterpret_cast<std::intptr_t>(this));
}

void CMacControlView::SetPort(OpaqueGrafPtr newPort) {
  // Any old control is disposed before a new one is made, so one port change never leaves two
  // native controls.
  CPlugInView::SetPort(newPort);
  if (newPort) {
    if (control) ZX_DisposeControl(control);
    control = CreateControl();
    ThrowIfNull(control);
    showOnFirstDraw = true;
  } else if (control) {
    ZX_DisposeControl(control);
    control = nullptr;
  }
}

void CMacControlView::Offset(std::int16_t dh, std::int16_t dv) {
  CCustomView::Offset(dh, dv);
  // The native control is kept at the view's top-left after every move.
  if (control) ZX_MoveControl(control, Bounds().left, Bounds().top);
}

void CMacControlView::DrawSelf(const Rect*) {
  if (!control) return;
  if (showOnFirstDraw) {
    ZX_ShowControl(control);
    showOnFirstDraw = false;
  } else {
    ZX_Draw1Control(control);
  }
}

void CMacControlView::Click(const EventRecord* event) {
  // Tracking is left to the native control with no action procedure.
  if (control) ZX_TrackControl(control, event->where, nullptr);
}

void CMacControlView::ReadDescription(DescriptionCursor& cursor) {
  CCustomView::ReadDescription(cursor);
  DescriptionList list = cursor.NextList();
  title = list.TakeString();
  // The range and value are narrowed to 16 bits for the native control.
  minimum = static_cast<std::int16_t>(list.TakeInteger());
  maximum = static_cast<std::int16_t>(list.TakeInteger());
  controlValue = static_cast<std::int16_t>(list.TakeInteger());
  list.ExpectEnd();
}

void CMacControlView::SetTitle(std::string_view text) {
  // The cap of 255 characters lets the title fit the 256-byte Pascal buffer in CreateControl.
  title = std::string(text.substr(0, 255));
}

CResControlView::CResControlView() {
  // The range and value start at 0 here; the control resource supplies the real ones.
  minimum = maximum = controlValue = 0;
}

ZControl* CResControlView::CreateControl() {
  // A resource ID must have been set; -1 means none.
  ThrowIfFalse(resourceId != -1);
  ZControl* created = nullptr;
  {
    // The scope object lives only for the resource lookup and ends before the null check.
    PlugInResFileScope resources;
    created = ZX_GetNewControl(resourceId, ZX_GetWindowFromPort(GetPort()));
  }
  ThrowIfNull(created);
  // The control is moved to the view's origin, and then the view takes the control's bounds, so
  // the resource's size wins.
  ZX_MoveControl(created, Bounds().left, Bounds().top);
  Rect rect;
  ZX_GetControlBounds(created, &rect);
  SetBounds(&rect);
  return created;
}

}  // namespace hostlib
