/*
 * Provides on-screen editors that show and change one control through a control view found by its
 * four-char ID, with slider, dial, text and radio-group variants that draw themselves and turn
 * mouse or key input into new values. ReadDescription reads the bound view ID, Opened looks the
 * view up (or makes one) and attaches, and Closing detaches and clears the binding. While bound,
 * value, step, default and highlight reads and writes go to the view. An unbound editor keeps its
 * value in localValue and answers fixed defaults. Subclasses repaint from ValueChanged and
 * RangeChanged, and each TrackMouse loops while the button is held.
 */
#include "hostlib/views/control_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hostlib/core/tmx_error.h"
#include "hostlib/process/process.h"
#include "hostlib/views/view_host.h"

namespace hostlib {
namespace {

// FindOrCreateControlView answers null for any of these codes, so none of them ever binds a view.
constexpr std::uint32_t kNoIdCodes[] = {kNoViewId, 0x4E6F4944 /* NoID */, 0x4E6F4964 /* NoId */};
constexpr std::uint32_t kKnobId = 0x4B6E6F62;  // 'Knob'
constexpr std::uint32_t kTextId = 0x74657874;  // 'text'
constexpr double kPi = 3.1415926538;

constexpr RGBColor Grey(std::uint16_t v) {
  return {v, v, v};
}

// Point stores v before h, so the arguments are swapped into that order; each double is truncated
// toward zero by the int cast.
Point MakePoint(double h, double v) {
  return {static_cast<std::int16_t>(static_cast<int>(v)), static_cast<std::int16_t>(static_cast<int>(h))};
}

void SetFore(const RGBColor& color) {
  ZX_RGBForeColor(&color);
}

}  // namespace

// Searches the parent and then each ancestor for a subview with the code. The first match is cast
// to CControlView, so a match of another kind gives null and nothing is created. Only when no
// ancestor has the code is a new CProcessControlView added under the root view.
CControlView* FindOrCreateControlView(CPlugInView* parent, std::uint32_t code) {
  if (std::find(std::begin(kNoIdCodes), std::end(kNoIdCodes), code) != std::end(kNoIdCodes) || !parent) return nullptr;
  for (CPlugInView* ancestor = parent; ancestor; ancestor = ancestor->GetParent())
    if (CPlugInView* found = ancestor->FindSubViewByID(code)) return dynamic_cast<CControlView*>(found);
  CPlugInView* top = parent->GetRootView();
  // A root view with no children gets no control view, and the answer is null.
  if (!top->GetFirstChild()) return nullptr;
  auto* created = new CProcessControlView;
  created->SetID(code);
  top->AddSubView(created, false);
  created->Open();
  return created;
}

// Closing already detaches and clears boundView, so this call runs only for an editor deleted
// while still bound.
CControlEditor::~CControlEditor() {
  if (boundView) boundView->DetachEditor(this);
}

std::int32_t CControlEditor::GetDefaultValue() {
  return boundView ? boundView->GetDefaultValue() : 0;
}

// An unbound editor still moves: GetValue reads localValue back.
void CControlEditor::SetValue(std::int32_t value) {
  if (boundView)
    boundView->SetValue(value);
  else
    localValue = value;
}

void CControlEditor::ValueChanged() {}
void CControlEditor::RangeChanged() {}

Point CControlEditor::GetCenter() {
  const Rect& b = Bounds();
  return {static_cast<std::int16_t>((b.top + b.bottom) / 2), static_cast<std::int16_t>((b.left + b.right) / 2)};
}

void CControlEditor::GetControlIndex(std::int32_t* index) {
  if (boundView && boundView->IsProcessControlView()) boundView->GetControlIndex(index);
}

bool CControlEditor::IsControlHighlighted() {
  return boundView ? boundView->IsControlHighlighted() : false;
}

// When unbound, both numbers become 0 and the text becomes empty. text may be null, but colour and
// value must point somewhere.
void CControlEditor::GetControlHighlight(std::int16_t* colour, std::int16_t* value, char* text) {
  if (boundView) {
    boundView->GetControlHighlight(colour, value, text);
    return;
  }
  *colour = 0;
  *value = 0;
  if (text) text[0] = 0;
}

void CControlEditor::Opened() {
  // Binding happens before the base Opened runs, so the editor is already attached when that runs.
  if (CControlView* view = FindOrCreateControlView(GetParent(), boundViewId)) view->AttachEditor(this);
  CCustomView::Opened();
}

void CControlEditor::Closing() {
  if (boundView) boundView->DetachEditor(this);
  boundView = nullptr;
  CCustomView::Closing();
}

// Only a process control view with a process counts. Click uses it to touch and release the
// control around the gesture.
CProcessControlView* CControlEditor::BoundProcessView() {
  auto* view = dynamic_cast<CProcessControlView*>(boundView);
  return view && view->BoundProcess() ? view : nullptr;
}

void CControlEditor::Click(const EventRecord* event) {
  CProcessControlView* processView = BoundProcessView();
  // Only a mouse-down touches the control. The release at the end runs whenever processView
  // exists.
  const bool touched = processView && event->what == kMouseDownEvent;
  if (touched) processView->BoundProcess()->TouchControl(processView->BoundIndex());
  // An option-click resets to the view's default (0 when unbound) and then only ticks the view
  // until the button comes up.
  if (event->modifiers & kOptionKeyModifier) {
    SetValue(GetDefaultValue());
    ValueChanged();
    while (ZX_Button())
      if (boundView) boundView->Tick(0);
  } else {
    CCustomView::Click(event);
    // While the button is held, the editor ticks and the process gets idle time, so the process
    // can respond while the mouse is still down.
    while (ZX_Button()) {
      Tick(0);
      if (processView) processView->BoundProcess()->Idle();
    }
  }
  if (processView) processView->BoundProcess()->ReleaseControl(processView->BoundIndex());
}

void CControlEditor::ReadDescription(DescriptionCursor& cursor) {
  CCustomView::ReadDescription(cursor);
  DescriptionList list = cursor.NextList();
  // The list must hold exactly one four-char code, the ID of the view to bind; a second item fails
  // ExpectEnd.
  boundViewId = list.TakeFourChar();
  list.ExpectEnd();
}

std::int32_t CControlEditor::GetValue() {
  return boundView ? boundView->GetValue() : localValue;
}
// Unbound, the editor has one step, and StepToValue and ValueToStep both answer 0.
std::int32_t CControlEditor::GetNumSteps() {
  return boundView ? boundView->GetNumSteps() : 1;
}
std::int32_t CControlEditor::StepToValue(std::int32_t step) {
  return boundView ? boundView->StepToValue(step) : 0;
}
std::int32_t CControlEditor::ValueToStep(std::int32_t value) {
  return boundView ? boundView->ValueToStep(value) : 0;
}

bool CControlEditor::NextTrackedMouse(bool synthesized, Point* mouse) {
  // Tracking ends as soon as the button is up, before the mouse is read.
  if (!ZX_Button()) return false;
  ZX_GetMouse(mouse);
  // Inside a view popup the menu scrolls the editor under the mouse: leave it to the menu.
  Rect visible;
  GetVisibleRect(&visible);
  // Tracking also ends in a synthesized pass when the mouse is inside Bounds but outside the
  // visible rect. For example, if the editor is half scrolled out, pointing at the hidden half
  // stops tracking.
  return !(synthesized && !ZX_PtInRect(*mouse, &visible) && ZX_PtInRect(*mouse, &Bounds()));
}

void CControlEditor::SetBoundView(CControlView* view) {
  // Binding null, binding the current view again, or binding while unbound passes. Switching
  // straight from one view to a different one throws, so the old view must be unbound first.
  ThrowIfFalse(!(view && boundView && boundView != view) ? 1 : 0);
  boundView = view;
}

// Slider.

bool CSliderControlEditor::IsVertical() const noexcept {
  const Rect& b = Bounds();
  // A square slider counts as horizontal.
  return b.bottom - b.top > b.right - b.left;
}

int CSliderControlEditor::Travel() const noexcept {
  const Rect& b = Bounds();
  const int width = b.right - b.left, height = b.bottom - b.top;
  // The thumb is 3/4 of the short side long, and travel is what is left of the long side. For
  // example, a 20-wide by 100-high slider gives 100 - 15 = 85.
  return IsVertical() ? height - static_cast<int>(width * 0.75) : width - static_cast<int>(height * 0.75);
}

void CSliderControlEditor::GetThumbRect(Rect* rect) {
  // Maps the signed 32-bit value onto 0..travel. Adding 0x8000 rounds, and it is skipped near the
  // top so the sum cannot overflow.
  std::int32_t v = GetValue();
  if (v < 0x7FFF8000) v += 0x8000;
  // The shift by 17 gives -16384..16383, and 0x4000 moves that to 0..32767. For example, value 0
  // gives p = 16384, and with travel 85 the position is 16384*85/0x7FFF = 42. INT_MIN gives 0 and
  // INT_MAX gives the full travel.
  const std::int64_t p = (v >> 17) + 0x4000;
  const int travel = Travel();
  int pos = static_cast<int>(p * travel / 0x7FFF);
  if (reverse) pos = travel - pos;
  const Rect& b = Bounds();
  if (IsVertical()) {
    const int thumb = static_cast<int>((b.right - b.left) * 0.75);
    // Vertical positions count up from the bottom, so a larger value raises the thumb.
    rect->bottom = static_cast<std::int16_t>(b.bottom - pos);
    rect->top = static_cast<std::int16_t>(rect->bottom - thumb);
    rect->left = b.left;
    rect->right = b.right;
  } else {
    const int thumb = static_cast<int>((b.bottom - b.top) * 0.75);
    rect->left = static_cast<std::int16_t>(b.left + pos);
    rect->right = static_cast<std::int16_t>(rect->left + thumb);
    rect->top = b.top;
    rect->bottom = b.bottom;
  }
}

void CSliderControlEditor::Load() {
  // The thumb child is placed from the current value and cannot be clicked or dragged itself. Its
  // grips run across the direction of travel.
  thumb = new CCustomView;
  Rect r;
  GetThumbRect(&r);
  thumb->SetBounds(&r);
  thumb->SetClickable(false);
  thumb->SetDraggable(false);
  thumb->SetID(kKnobId);
  thumb->SetPlate(true, 0, IsVertical() ? kEdgeHorizontalGrips : kEdgeVerticalGrips);
  thumb->Open();
  AddSubView(thumb, true);
  CControlEditor::Load();
}

void CSliderControlEditor::DrawBackground(const Rect* area) {
  // A slider inside a parent leaves the background to that parent; only a parentless slider erases
  // with the grey pattern, and it restores the back colour afterwards.
  if (GetParent()) return;
  RGBColor saved;
  ZX_GetBackColor(&saved);
  const RGBColor back = Grey(0x8888);
  ZX_RGBBackColor(&back);
  BeginPattern();
  ZX_EraseRect(area);
  EndPattern();
  ZX_RGBBackColor(&saved);
}

void CSliderControlEditor::DrawSelf(const Rect* area) {
  Rect groove = Bounds();
  Rect widened = *area;
  // The groove is a 2-pixel line centred on the long axis and inset 2 at each end. The repaint
  // area is widened by one pixel across the groove so its edges are repainted too.
  const int halfWidth = (groove.right - groove.left) / 2, halfHeight = (groove.bottom - groove.top) / 2;
  if (halfWidth < halfHeight) {
    groove.left = static_cast<std::int16_t>(groove.left + halfWidth - 1);
    groove.right = static_cast<std::int16_t>(groove.left + 2);
    groove.top = static_cast<std::int16_t>(groove.top + 2);
    groove.bottom = static_cast<std::int16_t>(groove.bottom - 2);
    ZX_InsetRect(&widened, 0, -1);
  } else {
    groove.top = static_cast<std::int16_t>(groove.top + halfHeight - 1);
    groove.bottom = static_cast<std::int16_t>(groove.top + 2);
    groove.left = static_cast<std::int16_t>(groove.left + 2);
    groove.right = static_cast<std::int16_t>(groove.right - 2);
    ZX_InsetRect(&widened, -1, 0);
  }
  ZX_PenNormal();
  ZX_ForeColor(33);
  DrawBackground(&widened);
  // The top and left edges are drawn darker than the right and bottom edges.
  SetFore(Grey(0x3333));
  ZX_MoveTo(groove.left, static_cast<std::int16_t>(groove.bottom - 1));
  ZX_LineTo(groove.left, groove.top);
  ZX_LineTo(static_cast<std::int16_t>(groove.right - 1), groove.top);
  SetFore(Grey(0x9999));
  ZX_MoveTo(groove.right, groove.top);
  ZX_LineTo(groove.right, static_cast<std::int16_t>(groove.bottom - 1));
  ZX_LineTo(groove.left, static_cast<std::int16_t>(groove.bottom - 1));
  ZX_ForeColor(33);
}

void CSliderControlEditor::ValueChanged() {
  // A slider without a thumb, before Load, has nothing to move.
  if (!thumb) return;
  Rect r;
  GetThumbRect(&r);
  // ValueChanged moves the thumb by the offset with a redraw, while RangeChanged places it with
  // MoveTo.
  thumb->MoveByRedrawing(static_cast<std::int16_t>(r.left - thumb->Bounds().left),
                         static_cast<std::int16_t>(r.top - thumb->Bounds().top));
}

void CSliderControlEditor::RangeChanged() {
  if (!thumb) return;
  Rect r;
  GetThumbRect(&r);
  thumb->MoveTo(r.left, r.top);
}

Point CSliderControlEditor::GetCenter() {
  Rect r;
  // The centre reported is the thumb's centre, not the editor's.
  GetThumbRect(&r);
  return {static_cast<std::int16_t>((r.top + r.bottom) / 2), static_cast<std::int16_t>((r.left + r.right) / 2)};
}

bool CSliderControlEditor::TrackMouse(const EventRecord* event, bool synthesized) {
  Rect thumbRect;
  GetThumbRect(&thumbRect);
  // A press off the thumb goes to the base tracking; only a press on the thumb drags.
  if (!ZX_PtInRect(event->where, &thumbRect)) return CControlEditor::TrackMouse(event, synthesized);
  const bool vertical = IsVertical();
  std::int32_t range = Travel();
  // With command held the range is multiplied by the fine factor, so each pixel of mouse motion
  // moves the value by less.
  if (event->modifiers & kCommandKeyModifier) range *= GetFineFactor();
  // Dragging works in index space: start is the value's index within 0..range, and each pixel
  // moves one index from there.
  const std::int32_t start = ControlToIndex(GetValue(), 0, range);
  if (thumb) thumb->SetHighlight(true);
  Point m;
  while (NextTrackedMouse(synthesized, &m)) {
    // Moving up, or moving right on a horizontal slider, increases the value; reverse flips it.
    std::int32_t delta = vertical ? event->where.v - m.v : m.h - event->where.h;
    if (reverse) delta = -delta;
    const std::int32_t value = IndexToControl(start + delta, 0, range);
    // When the value is unchanged the bound view is still ticked, so a held drag keeps it
    // serviced.
    if (value != GetValue())
      SetValue(value);
    else if (BoundView())
      BoundView()->Tick(0);
    ValueChanged();
  }
  if (thumb) thumb->SetHighlight(false);
  return true;
}

void CSliderControlEditor::ReadDescription(DescriptionCursor& cursor) {
  CControlEditor::ReadDescription(cursor);
  DescriptionList list = cursor.NextList();
  if (!list.AtEnd()) {
    if (list.TakeConstant() != kConstReverse) ThrowTMXError(kErrAssertion);
    reverse = true;
  }
  list.ExpectEnd();
}

// Dial.

void CDialControlEditor::GetPointer(std::int32_t value, Point* inner, Point* outer) {
  // Scales the value to -pi..pi. A non-cyclical dial keeps 80% of that, ±144 degrees.
  double angle = value / 2147483647.0 * kPi;
  if (!cyclical) angle *= 0.8;
  if (reverse) angle = -angle;
  // Subtracting pi/2 points value 0 straight up, because screen v grows downward. For example,
  // value 0 puts outer at (cx, cy - ry).
  angle -= kPi / 2;
  Rect r = Bounds();
  // The pointer runs from a quarter of the radius out to the rim of the rect inset by 8.
  ZX_InsetRect(&r, 8, 8);
  const int rx = (r.right - r.left) / 2, ry = (r.bottom - r.top) / 2;
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  *outer = MakePoint(cx + rx * std::cos(angle), cy + ry * std::sin(angle));
  *inner = MakePoint(cx + 0.25 * rx * std::cos(angle), cy + 0.25 * ry * std::sin(angle));
}

std::int32_t CDialControlEditor::ValueFromDegrees(int a, std::int32_t current) const {
  // Inverts GetPointer for the degrees from ZX_PtToAngle, first folding 181..359 into negatives.
  if (a > 180) a -= 360;
  if (reverse) a = -a;
  // A non-cyclical dial scales by 10/8 to undo its 80% sweep, and the clamp keeps the dead zone at
  // the ends.
  if (!cyclical) a = a * 10 / 8;
  a = std::clamp(a, -180, 180);
  // c is the angle as a signed 16-bit fraction of a half turn. For example, 90 degrees gives 16384
  // and 180 gives 0x7FFF.
  const std::int32_t c = a == 180 ? 0x7FFF : a * 0x10000 / 360;
  // If the high 16 bits already match, the current value is kept, so a jitter of a pixel does not
  // throw away its low bits.
  if (c == (current >> 16)) return current;
  if (c <= 0) return static_cast<std::int32_t>(static_cast<std::uint32_t>(c) * 0x10000u);
  // A positive value gets a low half that grows with c, so 180 degrees gives 0x7FFF0000 + 0xFFFE,
  // near INT_MAX. A value of zero or below is c*0x10000 built in unsigned arithmetic; for example,
  // -90 degrees gives -0x40000000.
  return c * 0x10000 + (2 * c) % 0x10000;
}

void CDialControlEditor::Offset(std::int16_t dh, std::int16_t dv) {
  // The cached pointer ends are absolute coordinates, so they must move along with the editor.
  CControlEditor::Offset(dh, dv);
  innerEnd = {static_cast<std::int16_t>(innerEnd.v + dv), static_cast<std::int16_t>(innerEnd.h + dh)};
  outerEnd = {static_cast<std::int16_t>(outerEnd.v + dv), static_cast<std::int16_t>(outerEnd.h + dh)};
}

void CDialControlEditor::GetForeColor(RGBColor* color) {
  // The shaded colour appears only while the control is highlighted and the editor itself is
  // highlighted, which TrackMouse sets while it drags.
  ShadedForeColor(IsControlHighlighted() && IsHighlighted(), color);
}

void CDialControlEditor::DrawSelf(const Rect* area) {
  // Draws the cached pointer ends rather than recomputing them from the value.
  DrawBackground(area);
  Rect r = Bounds();
  ZX_InsetRect(&r, 4, 4);
  const RGBColor face = Grey(0xAAAA);
  ZX_RGBBackColor(&face);
  BeginPattern();
  ZX_EraseOval(&r);
  EndPattern();
  ZX_PenNormal();
  ZX_PenSize(2, 2);
  RGBColor fore;
  GetForeColor(&fore);
  ZX_RGBForeColor(&fore);
  ZX_FrameOval(&r);
  DrawPointer(innerEnd, outerEnd);
}

void CDialControlEditor::DrawPointer(Point a, Point b) {
  RGBColor saved, fore;
  ZX_GetForeColor(&saved);
  GetForeColor(&fore);
  ZX_RGBForeColor(&fore);
  ZX_PenNormal();
  ZX_PenSize(1, 1);
  ZX_MoveTo(a.h, a.v);
  ZX_LineTo(b.h, b.v);
  ZX_RGBForeColor(&saved);
}

// Erasing redraws the same 1-pixel line in the face colour and then restores both colours.
void CDialControlEditor::ErasePointer(Point a, Point b) {
  RGBColor savedFore, savedBack;
  ZX_GetForeColor(&savedFore);
  ZX_GetBackColor(&savedBack);
  const RGBColor face = Grey(0xAAAA);
  ZX_RGBForeColor(&face);
  ZX_RGBBackColor(&face);
  ZX_PenNormal();
  ZX_MoveTo(a.h, a.v);
  ZX_LineTo(b.h, b.v);
  ZX_RGBForeColor(&savedFore);
  ZX_RGBBackColor(&savedBack);
}

void CDialControlEditor::ValueChanged() {
  Point inner, outer;
  GetPointer(GetValue(), &inner, &outer);
  // An unchanged pointer position costs nothing.
  if (ZX_EqualPt(inner, innerEnd) && ZX_EqualPt(outer, outerEnd)) return;
  const Point oldInner = innerEnd, oldOuter = outerEnd;
  // The cached ends update even without a port, so the next DrawSelf shows the new pointer.
  innerEnd = inner;
  outerEnd = outer;
  if (!GetPort()) return;
  DrawingScope drawing(*this, nullptr);
  // Only the pointer line is repainted instead of the whole dial.
  ErasePointer(oldInner, oldOuter);
  DrawPointer(innerEnd, outerEnd);
}

void CDialControlEditor::RangeChanged() {
  Point inner, outer;
  GetPointer(GetValue(), &inner, &outer);
  if (!ZX_EqualPt(inner, innerEnd) || !ZX_EqualPt(outer, outerEnd)) InvalidateBounds();
}

bool CDialControlEditor::TrackMouse(const EventRecord* event, bool synthesized) {
  Point last = event->where;
  // For a real click, last is shifted one pixel, so the first pass is never skipped as unmoved and
  // the value jumps to the clicked angle at once.
  if (!synthesized) last.h = static_cast<std::int16_t>(last.h - 1);
  SetHighlight(true);
  Point m;
  while (NextTrackedMouse(synthesized, &m)) {
    // The view is ticked on every pass, even when the mouse has not moved.
    if (BoundView()) BoundView()->Tick(0);
    if (ZX_EqualPt(m, last)) continue;
    std::int16_t degrees = 0;
    ZX_PtToAngle(&Bounds(), m, &degrees);
    const std::int32_t current = GetValue();
    const std::int32_t value = ValueFromDegrees(degrees, current);
    if (value != current) SetValue(value);
    ValueChanged();
    last = m;
  }
  SetHighlight(false);
  return true;
}

void CDialControlEditor::ReadDescription(DescriptionCursor& cursor) {
  CControlEditor::ReadDescription(cursor);
  DescriptionList list = cursor.NextList();
  // Takes any number of reverse and cyclical constants in any order; any other item asserts.
  while (!list.AtEnd()) {
    const std::int32_t constant = list.TakeConstant();
    if (constant == kConstReverse)
      reverse = true;
    else if (constant == kConstCyclical)
      cyclical = true;
    else
      ThrowTMXError(kErrAssertion);
  }
}

// Text editors.

CTextEditEditor::~CTextEditEditor() {
  if (record) ZX_TEDispose(record);
}

void CTextEditEditor::ReadDescription(DescriptionCursor& cursor) {
  // Skips CControlEditor's list. Here the bound view ID and reverse share one list, and a later
  // four-char code replaces an earlier one.
  CCustomView::ReadDescription(cursor);
  DescriptionList list = cursor.NextList();
  // An empty list is an error.
  if (list.AtEnd()) ThrowTMXError(kErrAssertion);
  while (!list.AtEnd()) {
    if (list.PeekKind() == kNodeFourCharConstant) {
      boundViewId = list.TakeFourChar();
    } else if (list.TakeConstant() == kConstReverse) {
      reverse = true;
    } else {
      ThrowTMXError(kErrAssertion);
    }
  }
}

void CTextEditEditor::KeyDown(char character, std::uint8_t* handled) {
  *handled = 0;
  // Keys count only while a TextEdit record exists and a view is bound.
  if (!record || !BoundView()) return;
  std::uint8_t ok = 0;
  BoundView()->IsValidChar(character, &ok);
  if (ok) {
    ZX_ForeColor(33);
    ZX_BackColor(30);
    ZX_TEKey(character, record);
    Rect visible;
    GetVisibleRect(&visible);
    ZX_TEUpdate(&visible, record);
    // Marks typed text, so EndFocus parses it only when the user typed something.
    modified = true;
    *handled = 1;
    return;
  }
  const auto c = static_cast<unsigned char>(character);
  if (c != 30 && c != 31) return;
  // Code 30 steps up and 31 steps down, swapped when reverse. At either end the step holds, but
  // the key is still handled.
  const bool up = (c == 30) != reverse;
  const std::int32_t step = GetStep();
  if (up && step < GetNumSteps() - 1) SetStep(step + 1);
  if (!up && step > 0) SetStep(step - 1);
  *handled = 1;
  // Stepping clears modified, so text typed before the step is not parsed on commit.
  modified = false;
}

void CTextEditEditor::EndFocus(bool) {
  // This editor drops the record without committing, whatever the argument says.
  if (!record) return;
  ZX_TEDeactivate(record);
  ZX_TEDispose(record);
  record = nullptr;
}

bool CTextEditEditor::TrackMouse(const EventRecord* event, bool) {
  OpaqueGrafPort* port = nullptr;
  ZX_GetPort(&port);
  // Saves the port's text settings, switches to the fixed ones for the click, then restores them;
  // with no port it restores 0s.
  const std::int16_t font = port ? ZX_GetPortTextFont(port) : 0;
  const std::int16_t size = port ? ZX_GetPortTextSize(port) : 0;
  const std::int16_t mode = port ? ZX_GetPortTextMode(port) : 0;
  ZX_TextFont(3);
  ZX_TextSize(9);
  ZX_TextMode(2);
  // A click in an open edit moves the selection, and shift extends it. Without a record, a click
  // starts editing only when the root view is active.
  if (record)
    ZX_TEClick(event->where, (event->modifiers & kShiftKeyModifier) != 0, record);
  else if (GetRootView()->IsActive())
    BeginFocus();
  ZX_TextFont(font);
  ZX_TextSize(size);
  ZX_TextMode(mode);
  return true;
}

void CTextEditEditor::Tick(std::int32_t n) {
  CControlEditor::Tick(n);
  if (record) ZX_TEIdle(record);
}

void CTextEditEditor::Activate() {
  CControlEditor::Activate();
  // A record exists only while editing, so only then is a redraw needed.
  if (record) Update(nullptr);
}

void CTextEditEditor::Deactivate() {
  CControlEditor::Deactivate();
  if (record) Update(nullptr);
}

void CTextControlEditor::Opened() {
  textView = dynamic_cast<CStaticTextView*>(FindSubViewByID(kTextId));
  // Without its text child the editor still edits the control; it just shows no text.
  if (textView) textView->SetBounds(&Bounds());
  CControlEditor::Opened();
}

void CTextControlEditor::Closing() {
  textView = nullptr;
  CControlEditor::Closing();
}

void CTextControlEditor::ValueChanged() {
  std::uint8_t text[256] = {};
  // ValueToText fills a length-prefixed string of at most 255 bytes. Unbound, the text stays
  // empty.
  if (BoundView()) BoundView()->ValueToText(GetValue(), text, 255);
  const std::string_view shown(reinterpret_cast<const char*>(text + 1), text[0]);
  // Nothing happens without a text view or when the text is already shown.
  if (!textView || shown == textView->GetText()) return;
  textView->SetText(shown);
  // During editing the new text replaces the edit buffer and is all selected.
  if (record && GetPort()) {
    DrawingScope drawing(*this, nullptr);
    ZX_ForeColor(33);
    ZX_BackColor(30);
    ZX_TESetText(shown.data(), static_cast<std::int32_t>(shown.size()), record);
    ZX_TESetSelect(0, 32767, record);
    Rect visible;
    GetVisibleRect(&visible);
    ZX_TEUpdate(&visible, record);
  }
}

void CTextControlEditor::BeginFocus() {
  // At most one record exists at a time, and editing needs the text view and a port.
  if (record || !textView || !GetPort()) return;
  DrawingScope drawing(*this, nullptr);
  ZX_TextFont(textView->GetFontID());
  ZX_TextSize(textView->GetFontSize());
  ZX_TextFace(textView->GetFontStyle());
  ZX_TextMode(2);
  Rect r;
  textView->GetEditRect(&r);
  // Saves the colours that EndFocus restores after disposing the record.
  ZX_GetForeColor(&savedFore);
  ZX_GetBackColor(&savedBack);
  ZX_ForeColor(33);
  ZX_BackColor(30);
  record = ZX_TENew(&r, &r);
  // The edit uses the text view's font and is right-aligned, and its whole text starts selected.
  ZX_TESetAlignment(kJustRight, record);
  textView->SetHighlight(true);
  Update(nullptr);
  const std::string& text = textView->GetText();
  ZX_TESetText(text.data(), static_cast<std::int32_t>(text.size()), record);
  ZX_TESetSelect(0, 32767, record);
  ZX_TEUpdate(&r, record);
  ZX_TEActivate(record);
  modified = false;
}

void CTextControlEditor::EndFocus(bool commit) {
  // Without a port the edit is dropped without a commit or a colour restore.
  if (!GetPort()) {
    if (textView) textView->SetHighlight(false);
    if (record) ZX_TEDispose(record);
    record = nullptr;
    return;
  }
  if (!record) return;
  std::int32_t result = -1;
  std::int32_t parsed = 0;
  std::int16_t length = 0;
  // Reads the TextEdit length field at byte offset 60 of the record.
  std::memcpy(&length, reinterpret_cast<const char*>(record) + 60, 2);
  // Only typed text is parsed: the shown text is the value rounded for display, and parsing it
  // back would move a value the user never touched.
  if (length > 0 && modified && commit && BoundView()) {
    char text[31] = {};
    // At most 30 characters are copied, and the buffer keeps a terminating zero.
    std::memcpy(text, *ZX_TEGetText(record), static_cast<std::size_t>(std::min<int>(length, 30)));
    result = BoundView()->TextToValue(&parsed, text);
  }
  ZX_TEDeactivate(record);
  ZX_TEDispose(record);
  record = nullptr;
  ZX_RGBForeColor(&savedFore);
  ZX_RGBBackColor(&savedBack);
  if (textView) textView->SetHighlight(false);
  // A successful parse sets the value. Anything else reshows the current value's text, which
  // discards what was typed.
  if (result == 0)
    SetValue(parsed);
  else
    ValueChanged();
}

void CTextControlEditor::Draw(const Rect* area) {
  // Draws each child clipped to the area, then DrawSelf, so the edit text lands on top of the
  // children.
  for (CPlugInView* child = GetFirstChild(); child; child = child->GetNextSibling()) {
    Rect part;
    if (RectsIntersect(child->Bounds(), *area, &part)) child->Draw(&part);
  }
  DrawSelf(area);
}

void CTextControlEditor::DrawSelf(const Rect* area) {
  // Only an active editor with a record repaints its edit text.
  if (record && IsActive()) ZX_TEUpdate(area, record);
}

// Radio group.

void CRadioGroupControlEditor::ReadDescription(DescriptionCursor& cursor) {
  CControlEditor::ReadDescription(cursor);
  DescriptionList list = cursor.NextList();
  // Each string item is compared with "EnableHighlight" through ZX_CompareString; a match turns
  // the highlight frame on and other strings are ignored.
  while (!list.AtEnd()) {
    const std::string text = list.TakeString();
    std::uint8_t a[256] = {}, b[256] = {};
    a[0] = static_cast<std::uint8_t>(text.size());
    std::memcpy(a + 1, text.data(), text.size());
    static constexpr char kEnable[] = "EnableHighlight";
    b[0] = sizeof kEnable - 1;
    std::memcpy(b + 1, kEnable, sizeof kEnable - 1);
    if (ZX_CompareString(a, b, true, true) == 0) highlightFrame = true;
  }
}

void CRadioGroupControlEditor::ValueChanged() {
  const std::int32_t step = GetStep();
  CPlugInView* child = GetFirstChild();
  // Step n selects the nth child. With fewer children than that, child ends up null and nothing is
  // highlighted.
  for (std::int32_t i = 0; child && i < step; ++i) child = child->GetNextSibling();
  if (child == selected) return;
  if (selected) selected->SetHighlight(false);
  selected = child;
  if (selected) selected->SetHighlight(true);
}

Point CRadioGroupControlEditor::GetCenter() {
  if (!selected) return CControlEditor::GetCenter();
  const Rect& b = selected->Bounds();
  return {static_cast<std::int16_t>((b.top + b.bottom) / 2), static_cast<std::int16_t>((b.left + b.right) / 2)};
}

bool CRadioGroupControlEditor::TrackMouse(const EventRecord*, bool synthesized) {
  Rect visible;
  GetVisibleRect(&visible);
  do {
    Point m;
    ZX_GetMouse(&m);
    // A mouse outside the visible rect ends tracking.
    if (!ZX_PtInRect(m, &visible)) break;
    std::int32_t i = 0;
    CPlugInView* hit = nullptr;
    for (CPlugInView* child = GetFirstChild(); child; child = child->GetNextSibling(), ++i)
      if (ZX_PtInRect(m, &child->Bounds())) {
        hit = child;
        break;
      }
    // Tracking stops on a gap between children or on a child whose index is at or past the step
    // count.
    if (!hit || i >= GetNumSteps()) break;
    if (hit != selected) {
      SetStep(i);
      ValueChanged();
      // A newly hit child sets the step and its highlight right away, then yields the view lock.
      ViewYieldLock();
    }
  } while (synthesized && ZX_Button());
  return true;
}

void CRadioGroupControlEditor::DrawSelf(const Rect* area) {
  DrawBackground(area);
  if (highlightFrame && IsControlHighlighted()) {
    std::int16_t colour = 0, value = 0;
    char text[256];
    GetControlHighlight(&colour, &value, text);
    static constexpr RGBColor kFrames[4] = {{0xFFFF, 0, 0}, {0, 0, 0xAAAA}, {0, 0xDDDD, 0}, {0xFFFF, 0xCCCC, 0}};
    // Colours 0..3 index the table, and any other value uses entry 2.
    ZX_RGBForeColor(&kFrames[colour >= 0 && colour <= 3 ? colour : 2]);
    ZX_FrameRect(&Bounds());
    frameDrawn = true;
  } else if (frameDrawn) {
    frameDrawn = false;
    // When the highlight ends, the bounds are invalidated once so the redraw erases the frame.
    InvalidateBounds();
  }
}

}  // namespace hostlib
