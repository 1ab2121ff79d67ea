/*
 * Holds its children as shared references in drawing order, last child on top, and passes drawing
 * and mouse events down to them in their own coordinates by subtracting getContentOrigin. Adding
 * takes over the caller's reference; removing invalidates the child's area, detaches it and tells
 * the frame. A mouse-down goes to the topmost hit child that handles it, which is kept in
 * mouseDownView to get the moves and the up of that click. Drawing and dispatch loop over a copy
 * of the list, so children may change during a callback.
 */
#include "platform/kit/view_container.h"

#include <algorithm>

#include "platform/kit/draw_context.h"
#include "platform/kit/frame.h"

CViewContainer::CViewContainer(const CRect& size, CFrame*, CBitmap* backgroundBitmap) : CView(size) {
  if (backgroundBitmap) setBackground(backgroundBitmap);
}

CViewContainer::CViewContainer(const CViewContainer& other)
    : CView(other), backgroundColor(other.backgroundColor), backgroundOffset(other.backgroundOffset) {
  // Children whose newCopy gives null are left out, and the current mouse-down capture is not
  // copied.
  for (const auto& child : other.children)
    if (CView* copy = child->newCopy()) addView(copy);
}

CViewContainer::~CViewContainer() {
  // Clears each child's parent link before the list, and with it the container's references, is
  // destroyed.
  for (auto& child : children) child->removed(this);
}

bool CViewContainer::insertView(CView* view, std::size_t position) {
  // isInside(view) is true when view is this container or one of its ancestors, where adding it
  // would make a cycle.
  if (!view || view->getParentContainer() || view == this || isInside(view)) return false;
  // A position past the end appends, putting the view on top.
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(std::min(position, children.size())),
                  SharedPointer<CView>::adopt(view));
  // The view is attached before invalid(), since invalidation needs the parent chain to reach the
  // frame.
  view->attached(this);
  view->setDirty(true);
  view->invalid();
  return true;
}

bool CViewContainer::addView(CView* view) { return insertView(view, children.size()); }

bool CViewContainer::addView(CView* view, CView* before) {
  // When before is not a child, find gives the end, and the view is appended on top.
  const auto it = std::find(children.begin(), children.end(), before);
  return insertView(view, static_cast<std::size_t>(it - children.begin()));
}

bool CViewContainer::addView(CView* view, const CRect& area, bool enabled) {
  if (!addView(view)) return false;
  view->setMouseableArea(area);
  view->setMouseEnabled(enabled);
  return true;
}

bool CViewContainer::removeView(CView* view, bool withForget) {
  const auto it = std::find(children.begin(), children.end(), view);
  if (it == children.end()) return false;
  // Keeps the view alive through removed() and onViewRemoved even when the erased entry held its
  // last reference.
  const SharedPointer<CView> keep(view);
  // The frame is found and the view invalidated while it is still linked in, so its old area maps
  // into the frame.
  CFrame* frame = getFrame();
  view->invalid();
  if (!withForget) view->remember();  // the container's reference goes back to the caller
  children.erase(it);
  if (mouseDownView == view) mouseDownView = nullptr;
  view->removed(this);
  if (frame) frame->onViewRemoved(view);
  return true;
}

bool CViewContainer::removeAll(bool withForget) {
  while (!children.empty()) removeView(children.back().get(), withForget);
  return true;
}

bool CViewContainer::isChild(const CView* view, bool deep) const noexcept {
  for (const auto& child : children) {
    if (child == view) return true;
    if (deep)
      if (const CViewContainer* container = child->asViewContainer(); container && container->isChild(view, true))
        return true;
  }
  return false;
}

CView* CViewContainer::getView(std::int32_t index) const noexcept {
  return index >= 0 && index < getNbViews() ? children[static_cast<std::size_t>(index)].get() : nullptr;
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep, bool mouseEnabledOnly) const {
  const CPoint local = where - getContentOrigin();
  // Walking backwards visits the topmost child first; with deep, a container child with no view of
  // its own under the point is itself returned.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    CView* view = it->get();
    if (!view->isVisible() || (mouseEnabledOnly && !view->getMouseEnabled())) continue;
    if (!view->getViewSize().pointInside(local)) continue;
    if (deep)
      if (const CViewContainer* container = view->asViewContainer())
        if (CView* inner = container->getViewAt(local, true, mouseEnabledOnly)) return inner;
    return view;
  }
  return nullptr;
}

void CViewContainer::setBackgroundColor(const CColor& color) {
  backgroundColor = color;
  setDirty(true);
}

void CViewContainer::setBackgroundOffset(const CPoint& offset) {
  backgroundOffset = offset;
  setDirty(true);
}

void CViewContainer::draw(CDrawContext* context) { drawRect(context, size); }

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& updateRect) {
  if (backgroundColor.alpha > 0) {
    context->setFillColor(backgroundColor);
    context->drawRect(size, kDrawFilled);
  }
  if (background) background->draw(context, size, backgroundOffset);
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
  context->saveGlobalState();
  CRect clip = context->getClipRect();
  clip.bound(size).bound(updateRect);
  context->setClipRect(clip);
  drawBackgroundRect(context, updateRect);

  const CPoint origin = getContentOrigin();
  context->setOffset(context->getOffset() + origin);
  CRect localUpdate = updateRect;
  // Example: the update (10, 10, 50, 50) in a container whose content origin is (5, 5) becomes (5,
  // 5, 45, 45) in the children's coordinates, then is cut to the container's own width and height.
  localUpdate.offset(-origin.x, -origin.y).bound(CRect(0, 0, size.getWidth(), size.getHeight()));
  const CRect localClip = context->getClipRect();
  const auto snapshot = children;
  for (const auto& child : snapshot) {
    if (!child->isVisible() || !child->checkUpdate(localUpdate)) continue;
    CRect childUpdate = localUpdate;
    childUpdate.bound(child->getViewSize());
    CRect childClip = localClip;
    context->saveGlobalState();
    context->setClipRect(childClip.bound(child->getViewSize()));
    const CView* previous = context->getCurrentView();
    context->setCurrentView(child.get());
    child->drawRect(context, childUpdate);
    context->setCurrentView(previous);
    context->restoreGlobalState();
    // A child is marked clean only when its whole rectangle lay inside the update; a partly
    // redrawn child stays dirty.
    if (childUpdate.contains(child->getViewSize())) child->setDirty(false);
  }
  context->restoreGlobalState();
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons) {
  const CPoint local = where - getContentOrigin();
  const auto snapshot = children;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    CView* view = it->get();
    if (!view->isVisible() || !view->getMouseEnabled() || !view->hitTest(local, buttons)) continue;
    // Each child gets its own copy of the point, so a child that changes it does not shift the
    // point for the next one.
    CPoint point = local;
    const CMouseEventResult result = view->onMouseDown(point, buttons);
    if (!isHandled(result)) continue;
    // A view removed by its own click gets no more events of it.
    if (result != kMouseDownEventHandledButDontNeedMovedOrUpEvents && isChild(view)) mouseDownView = *it;
    return result;
  }
  return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons) {
  if (!mouseDownView) return kMouseEventNotHandled;
  const SharedPointer<CView> target = mouseDownView;
  // Cleared before the call, so the up event ends the capture even if the target starts a new
  // click or is removed meanwhile.
  mouseDownView = nullptr;
  CPoint point = where - getContentOrigin();
  return target->onMouseUp(point, buttons);
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  const CPoint local = where - getContentOrigin();
  if (mouseDownView) {
    const SharedPointer<CView> target = mouseDownView;
    CPoint point = local;
    const CMouseEventResult result = target->onMouseMoved(point, buttons);
    // Released only if the capture is still this target, since the callback may have set up
    // another.
    if (result == kMouseMoveEventHandledButDontNeedMoreEvents && mouseDownView == target) mouseDownView = nullptr;
    return result;
  }
  // A drag that nobody captured does not press whatever it passes over.
  if (buttons.getButtonState() != 0) return kMouseEventNotHandled;
  const auto snapshot = children;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    CView* view = it->get();
    if (!view->isVisible() || !view->getMouseEnabled() || !view->hitTest(local, buttons)) continue;
    CPoint point = local;
    const CMouseEventResult result = view->onMouseMoved(point, buttons);
    if (isHandled(result)) return result;
  }
  return kMouseEventNotHandled;
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) {
  const CPoint local = where - getContentOrigin();
  const auto snapshot = children;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    CView* view = it->get();
    if (!view->isVisible() || !view->getMouseEnabled() || !view->hitTest(local, buttons)) continue;
    // The wheel stops at the topmost hit child that takes it.
    if (view->onWheel(local, distance, buttons)) return true;
  }
  return false;
}

bool CViewContainer::isDirty() const {
  if (CView::isDirty()) return true;
  // Each child container applies the same rule, so the whole subtree is checked.
  return std::any_of(children.begin(), children.end(), [](const auto& child) { return child->isDirty(); });
}

void CViewContainer::setDirty(bool state) {
  CView::setDirty(state);
  // Only clearing cascades; marking the container dirty leaves its children as they are.
  if (!state)
    for (const auto& child : children) child->setDirty(false);
}

bool CViewContainer::isTypeOf(const char* type) const {
  return kit::sameType(type, "CViewContainer") || CView::isTypeOf(type);
}

CView* CViewContainer::newCopy() const { return new CViewContainer(*this); }
