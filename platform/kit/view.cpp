/*
 * Implements the base view: a rectangle kept in the parent's coordinates, mapping to frame
 * coordinates by adding the content origin of every ancestor container, repaint requests forwarded
 * to the frame, and default handlers that decline every mouse, wheel and key event. The parent
 * link is set only by attached and removed, so getFrame, isInside and the coordinate mappings all
 * walk that one chain.
 */
#include "platform/kit/view.h"

#include <cstring>

#include "platform/kit/draw_context.h"
#include "platform/kit/frame.h"
#include "platform/kit/view_container.h"

namespace kit {
bool sameType(const char* type, const char* name) noexcept { return type && std::strcmp(type, name) == 0; }
}  // namespace kit

CView::CView(const CRect& size) : size(size), mouseableArea(size) {}

// The parent link and the dirty flag are not copied, so the copy starts detached and dirty.
CView::CView(const CView& other)
    : CBaseObject(other),
      size(other.size),
      mouseableArea(other.mouseableArea),
      background(other.background),
      visible(other.visible),
      mouseEnabled(other.mouseEnabled),
      transparent(other.transparent),
      focusable(other.focusable) {}

CView::~CView() = default;

void CView::draw(CDrawContext* context) {
  if (background) background->draw(context, size);
  setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect& updateRect) { draw(context); }

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseEntered(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseExited(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
bool CView::onWheel(const CPoint&, const float&, const CButtonState&) { return false; }
std::int32_t CView::onKeyDown(VstKeyCode&) { return kKeyNotHandled; }
std::int32_t CView::onKeyUp(VstKeyCode&) { return kKeyNotHandled; }

bool CView::hitTest(const CPoint& where, const CButtonState&) { return mouseableArea.pointInside(where); }

void CView::invalidRect(const CRect& rect) {
  CFrame* frame = getFrame();
  if (!frame || !visible) return;
  CPoint origin;
  localToFrame(origin);
  CRect inFrame = rect;
  // Example: if the ancestors' content origins add up to (15, 25), the rect (0, 0, 30, 10) is
  // invalidated as (15, 25, 45, 35) in the frame; a hidden or detached view requests nothing.
  frame->invalidRect(inFrame.offset(origin));
}

void CView::setViewSize(const CRect& rect, bool invalidate) {
  // Invalidating both before and after the change repaints the area the view leaves as well as the
  // area it moves to.
  if (invalidate) invalid();
  const CPoint shift = rect.getTopLeft() - size.getTopLeft();
  // The mouseable area follows the view unless it was set apart from it.
  if (mouseableArea == size)
    mouseableArea = rect;
  else
    mouseableArea.offset(shift);
  size = rect;
  if (invalidate) invalid();
  setDirty(true);
}

CPoint& CView::localToFrame(CPoint& point) const {
  for (const CViewContainer* container = parent; container; container = container->getParentContainer())
    point += container->getContentOrigin();
  return point;
}

CPoint& CView::frameToLocal(CPoint& point) const {
  CPoint origin;
  localToFrame(origin);
  return point -= origin;
}

CRect CView::getViewSizeInFrame() const {
  CPoint origin;
  localToFrame(origin);
  CRect rect = size;
  return rect.offset(origin);
}

void CView::setVisible(bool state) {
  if (visible == state) return;
  // Hiding invalidates while the view is still visible, because invalidRect ignores hidden views;
  // showing invalidates only after visible is set, for the same reason.
  if (!state) invalid();
  visible = state;
  if (state) {
    invalid();
    setDirty(true);
  }
}

void CView::setBackground(CBitmap* bitmap) {
  background = SharedPointer<CBitmap>(bitmap);
  setDirty(true);
}

CView* CView::getParentView() const noexcept { return parent; }

CFrame* CView::getFrame() const noexcept {
  const CView* root = this;
  while (root->parent) root = root->parent;
  // Only a tree whose root is a frame has a frame; for any other root asFrame gives null.
  return const_cast<CView*>(root)->asFrame();
}

bool CView::isInside(const CView* view) const noexcept {
  // The loop starts at this view itself, so every view counts as inside itself.
  for (const CView* v = this; v; v = v->parent)
    if (v == view) return true;
  return false;
}

bool CView::isTypeOf(const char* type) const { return kit::sameType(type, "CView"); }

CView* CView::newCopy() const { return new CView(*this); }
