/*
 * Implements the frame. Construction connects a platform window and a timer queue. Idle pumps the
 * window's events, then redraws only the dirty region into the back buffer and presents those
 * rectangles. The platformOn handlers route pointer, wheel and key events into the view tree.
 * Focus, hover and capture are held in SharedPointer fields. Handlers that may run view code hold
 * a SharedPointer to the frame, so it survives being closed from inside a callback. After close,
 * idle does nothing and the timer clock returns the time recorded at close.
 */
#include "platform/kit/frame.h"

#include <utility>

#include "platform/kit/draw_context.h"
#include "platform/kit/knob_mode.h"

// Default for editors that do not override it: the kit-wide knob mode, the same value
// CFrame::getKnobMode falls back to when it has no editor.
std::int32_t VSTGUIEditorInterface::getKnobMode() const { return kit::knobMode(); }

namespace {

// Keeps width and height and moves the corner to (0, 0); e.g. (100, 50, 400, 250) becomes (0, 0,
// 300, 200).
CRect atOrigin(const CRect& rect) { return CRect(0, 0, rect.getWidth(), rect.getHeight()); }

// Sets the flag for the guard's lifetime and sets it back to false on scope exit, including exit
// by exception; idle uses it to refuse reentry.
class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag(flag) { flag = true; }
  ~ScopedFlag() { flag = false; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag;
};

}  // namespace

// Delegates to the other constructor with a window made from systemWindow, then stores the raw
// handle for getSystemWindow.
CFrame::CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor)
    : CFrame(size, kit::createPlatformWindow(systemWindow, size), editor) {
  this->systemWindow = systemWindow;
}

// The back buffer is sized in whole pixels from the frame's size and filled black. The timer
// queue's clock reads the window's time, or the time stored at close once the window is gone.
CFrame::CFrame(const CRect& size, std::unique_ptr<kit::PlatformWindow> platformWindow,
               VSTGUIEditorInterface* editor)
    : CViewContainer(atOrigin(size)),
      editor(editor),
      window(std::move(platformWindow)),
      timers(std::make_shared<kit::TimerQueue>([this] { return window ? window->currentTimeMs() : closedTime; })),
      backBuffer(kit::toPixel(size.getWidth()), kit::toPixel(size.getHeight()), kBlackCColor) {
  // Registering as client makes window events reach the platformOn handlers; invalidating the
  // whole frame makes the first idle paint everything.
  if (window) window->setClient(this);
  invalidRect(getViewSize());
}

CFrame::~CFrame() {
  // Detaching from the window first stops events arriving mid-teardown; focus, hover and capture
  // are cleared before the children are removed.
  if (window) window->setClient(nullptr);
  focusView = nullptr;
  mouseOverView = nullptr;
  mouseDownView = nullptr;
  removeAll(true);
}

void CFrame::close() {
  // Keeps the frame alive while removing views runs view code that may drop the owner's last
  // reference.
  const SharedPointer<CFrame> keep(this);
  focusView = nullptr;
  mouseOverView = nullptr;
  releaseCapture();
  removeAll(true);
  if (window) {
    // Records the last window time so the timer queue's clock keeps answering, with a fixed value,
    // after the window is destroyed.
    closedTime = window->currentTimeMs();
    window->setClient(nullptr);
    window.reset();
  }
}

// Returns at once without a window, or when called again from within its own pump or drawing.
void CFrame::idle() {
  if (!window || inIdle) return;
  const SharedPointer<CFrame> keep(this);
  const ScopedFlag busy(inIdle);
  window->pump();
  if (!window) return;  // closed from an event handler
  collectDirtyViews();
  if (dirtyRegion.empty()) return;
  // The rectangles are copied and the region cleared before drawing, so invalidations made while
  // drawing go into the next idle's region instead of being wiped out.
  const std::vector<CRect> rects = dirtyRegion.getRects();
  dirtyRegion.clear();
  CView::setDirty(false);
  CDrawContext context(backBuffer);
  context.setDrawLog(drawLog);
  for (const CRect& rect : rects) {
    // Each rectangle starts from a fresh clip and zero offset, so state left by drawing the
    // previous one does not carry over.
    context.resetClipRect();
    context.setOffset(CPoint());
    context.setClipRect(rect);
    context.setCurrentView(this);
    drawRect(&context, rect);
  }
  window->present(backBuffer, rects);
}

void CFrame::collectDirtyViews() {
  // A dirty frame already covers every child, so the tree walk is skipped.
  if (ownDirty()) {
    dirtyRegion.add(getViewSize());
    return;
  }
  // Iterates a copy of the child list, so changes to the list during the walk cannot break the
  // loop.
  const auto snapshot = children;
  for (const auto& child : snapshot) collectDirty(*child, CPoint(), getViewSize());
}

// Works in frame coordinates. origin is the parent's content origin and visible is the parent's
// on-screen part. Example: a child (10, 10, 50, 50), origin (100, 0) and visible (100, 0, 130, 40)
// give area (110, 10, 130, 40). A dirty view adds its whole clipped area, and its children are not
// visited.
void CFrame::collectDirty(CView& view, const CPoint& origin, const CRect& visible) {
  if (!view.isVisible()) return;
  CRect area = view.getViewSize();
  area.offset(origin).bound(visible);
  CViewContainer* container = view.asViewContainer();
  const bool dirty = container ? container->ownDirty() : view.isDirty();
  if (dirty) {
    // Out of sight it would stay dirty forever.
    if (area.isEmpty())
      view.setDirty(false);
    else
      dirtyRegion.add(area);
    return;
  }
  if (!container) return;
  // Children's rectangles are relative to the container's content, so its content origin is added;
  // the clipped area becomes their visible limit.
  const CPoint inner = origin + container->getContentOrigin();
  const auto snapshot = container->children;
  for (const auto& child : snapshot) collectDirty(*child, inner, area);
}

// Without an editor, the kit-wide knob mode is used.
std::int32_t CFrame::getKnobMode() const { return editor ? editor->getKnobMode() : kit::knobMode(); }

void CFrame::beginEdit(std::int32_t index) {
  if (editor) editor->beginEdit(index);
}

void CFrame::endEdit(std::int32_t index) {
  if (editor) editor->endEdit(index);
}

// Setting the current focus again succeeds without calling either view; null just clears the
// focus.
bool CFrame::setFocusView(CView* view) {
  if (view == focusView.get()) return true;
  if (view && view->getFrame() != this) return false;
  // The field changes before looseFocus runs, so the losing view already sees the new focus.
  const SharedPointer<CView> old = std::exchange(focusView, SharedPointer<CView>(view));
  if (old) old->looseFocus();
  // The old view may have moved the focus on while losing it.
  if (view && focusView == view) view->takeFocus();
  return true;
}

bool CFrame::getCurrentMouseLocation(CPoint& where) const noexcept {
  where = mouseLocation;
  return mouseInside;
}

void CFrame::invalidRect(const CRect& rect) {
  CRect area = rect;
  // Clipped to the frame, so parts outside it never reach the dirty region.
  area.bound(getViewSize());
  dirtyRegion.add(area);
}

// Uses only the size; the position and the invalidate flag are ignored, and the frame stays at (0,
// 0).
void CFrame::setViewSize(const CRect& rect, bool invalidate) { setSize(rect.getWidth(), rect.getHeight()); }

// If the window refuses the size, the frame stays unchanged and false is returned. The new black
// back buffer loses the old pixels, so the whole frame is made dirty.
bool CFrame::setSize(CCoord width, CCoord height) {
  if (window && !window->setSize(width, height)) return false;
  CView::setViewSize(CRect(0, 0, width, height), false);
  backBuffer = kit::Image(kit::toPixel(width), kit::toPixel(height), kBlackCColor);
  dirtyRegion.clear();
  invalidRect(getViewSize());
  return true;
}

void CFrame::releaseCapture() {
  // Walks down the capture chain, clearing each container's mouseDownView and continuing into it
  // when it is a container; then it releases the window's capture.
  for (CViewContainer* container = this; container;) {
    const SharedPointer<CView> next = std::exchange(container->mouseDownView, nullptr);
    container = next ? next->asViewContainer() : nullptr;
  }
  if (window) window->setMouseCapture(false);
}

void CFrame::updateHover(const CPoint& where, const CButtonState& buttons) {
  // Hover is cleared while the pointer is outside the frame.
  const SharedPointer<CView> over(mouseInside ? getViewAt(where, true, true) : nullptr);
  if (over == mouseOverView) return;
  // The field is updated before the callbacks run. The check below skips onMouseEntered when
  // onMouseExited has already changed the hover.
  const SharedPointer<CView> old = std::exchange(mouseOverView, over);
  if (old && old->isAttached()) {
    CPoint point = where;
    old->onMouseExited(old->frameToLocal(point), buttons);
  }
  if (over && mouseOverView == over && over->isAttached()) {
    CPoint point = where;
    over->onMouseEntered(over->frameToLocal(point), buttons);
  }
}

CMouseEventResult CFrame::platformOnMouseDown(CPoint where, const CButtonState& buttons) {
  const SharedPointer<CFrame> keep(this);
  mouseLocation = where;
  mouseButtons = buttons;
  mouseInside = getViewSize().pointInside(where);
  releaseCapture();  // a click whose up never came
  updateHover(where, buttons);
  // A click outside the focus view drops the focus before the click is dispatched.
  if (focusView && !focusView->getViewSizeInFrame().pointInside(where)) setFocusView(nullptr);
  CPoint point = where;
  const CMouseEventResult result = CViewContainer::onMouseDown(point, buttons);
  // Window capture is requested only when some view kept the mouse-down.
  if (mouseDownView && window) window->setMouseCapture(true);
  // After dispatch, the view under the click takes focus if it wants it and is not already
  // focused.
  if (CView* hit = getViewAt(where, true, true); hit && hit->wantsFocus() && hit != focusView.get())
    setFocusView(hit);
  return result;
}

CMouseEventResult CFrame::platformOnMouseMoved(CPoint where, const CButtonState& buttons) {
  const SharedPointer<CFrame> keep(this);
  mouseLocation = where;
  mouseButtons = buttons;
  mouseInside = getViewSize().pointInside(where);
  CPoint point = where;
  // While captured, moves go only to the capture chain and hover stays frozen. If the handler
  // dropped the capture, it is released fully and hover catches up.
  if (mouseDownView) {
    const CMouseEventResult result = CViewContainer::onMouseMoved(point, buttons);
    if (!mouseDownView) {
      releaseCapture();
      updateHover(where, buttons);
    }
    return result;
  }
  updateHover(where, buttons);
  return CViewContainer::onMouseMoved(point, buttons);
}

CMouseEventResult CFrame::platformOnMouseUp(CPoint where, const CButtonState& buttons) {
  const SharedPointer<CFrame> keep(this);
  mouseLocation = where;
  mouseButtons = buttons;
  mouseInside = getViewSize().pointInside(where);
  CMouseEventResult result = kMouseEventNotHandled;
  // A mouse-up with no capture is reported as not handled. Capture is released and hover updated
  // either way, since hover was frozen during the drag.
  if (mouseDownView) {
    CPoint point = where;
    result = CViewContainer::onMouseUp(point, buttons);
  }
  releaseCapture();
  updateHover(where, buttons);
  return result;
}

void CFrame::platformOnMouseExited() {
  const SharedPointer<CFrame> keep(this);
  mouseInside = false;
  // During a drag hover is kept; otherwise, with mouseInside now false, updateHover clears it.
  if (!mouseDownView) updateHover(mouseLocation, mouseButtons);
}

bool CFrame::platformOnMouseWheel(CPoint where, CMouseWheelAxis axis, float distance, const CButtonState& buttons) {
  const SharedPointer<CFrame> keep(this);
  mouseLocation = where;
  // Only the vertical axis is dispatched; other axes report unhandled.
  if (axis != kMouseWheelAxisY) return false;
  return CViewContainer::onWheel(where, distance, buttons);
}

std::int32_t CFrame::platformOnKeyDown(VstKeyCode& key) {
  const SharedPointer<CFrame> keep(this);
  // A local copy keeps the focus view alive even if its handler moves or clears the focus.
  const SharedPointer<CView> target = focusView;
  return target ? target->onKeyDown(key) : kKeyNotHandled;
}

std::int32_t CFrame::platformOnKeyUp(VstKeyCode& key) {
  const SharedPointer<CFrame> keep(this);
  const SharedPointer<CView> target = focusView;
  return target ? target->onKeyUp(key) : kKeyNotHandled;
}

std::optional<std::uint64_t> CFrame::platformNextTimerDue() const { return timers->nextDue(); }

void CFrame::platformFireTimers() {
  const SharedPointer<CFrame> keep(this);
  // Holds its own reference to the queue for as long as fireDue runs.
  const auto queue = timers;
  queue->fireDue();
}

void CFrame::onViewRemoved(CView* view) {
  // If any view in the capture chain is inside the removed view, according to isInside, the whole
  // capture is released.
  for (const CViewContainer* container = this; container && container->mouseDownView;
       container = container->mouseDownView->asViewContainer()) {
    if (container->mouseDownView->isInside(view)) {
      releaseCapture();
      break;
    }
  }
  if (mouseOverView && mouseOverView->isInside(view)) mouseOverView = nullptr;
  if (focusView && focusView->isInside(view)) setFocusView(nullptr);
}

// Matches its own type name and otherwise asks the base class.
bool CFrame::isTypeOf(const char* type) const { return kit::sameType(type, "CFrame") || CViewContainer::isTypeOf(type); }
