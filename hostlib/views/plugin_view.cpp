/*
 * Implements the base view tree and its drawing support. Each view links to its parent, its first
 * child and its next sibling, and owns its children. A view draws by clipping each child to the
 * part of the requested area that child covers. BeginDrawing and EndDrawing push and pop the port,
 * origin and clip on a per-view stack. While an overlay rect is recorded for another port, drawing
 * that meets it is clipped around it and queued, and FlushInvalidViews with no port redraws the
 * queue. The view that handles keys and clicks also keeps track of the focused view.
 */
#include "hostlib/views/plugin_view.h"

#include <algorithm>
#include <vector>

#include "hostlib/core/tmx_error.h"
#include "hostlib/views/view_host.h"
#include "platform/kova/zellext.h"

namespace hostlib {
namespace {

constexpr std::uint32_t kPatternType = 0x70706174;  // 'ppat'
constexpr std::int16_t kPenPatCopy = 8;

// There is one entry per view: later invalidations widen its rect by union instead of adding
// entries.
struct QueuedView {
  CPlugInView* view;
  Rect rect;
};

// Module-wide and only touched on the user-interface thread, under the group lock.
struct ViewGlobals {
  std::vector<QueuedView> queue;
  OpaqueGrafPtr overlayPort = nullptr;
  Rect overlay{};  // global coordinates
  // A single slot, so BeginPattern and EndPattern are used as a pair, one at a time.
  ZPixPat* savedPattern = nullptr;
};

ViewGlobals& globals() {
  static ViewGlobals state;
  return state;
}

// Point holds the vertical coordinate first.
Point topLeft(const Rect& r) {
  return {r.top, r.left};
}
Point bottomRight(const Rect& r) {
  return {r.bottom, r.right};
}

}  // namespace

// A zero-size or inverted rect counts as empty, so the all-zero Rect{} is empty.
bool RectIsEmpty(const Rect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

// `out` may be null. When it is given, it receives ZX_SectRect's result even when there is no
// overlap.
bool RectsIntersect(const Rect& a, const Rect& b, Rect* out) {
  Rect result;
  const bool overlap = ZX_SectRect(&a, &b, &result);
  if (out) *out = result;
  return overlap;
}

// Edges are inclusive, so a rect contains itself and an equal-sized view passes the nesting test.
bool RectContains(const Rect& outer, const Rect& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

// A view already queued only has its rect widened. A new view beyond kInvalidationQueueSize
// entries raises instead of growing the queue.
void InvalidateView(CPlugInView* view, const Rect* rect) {
  auto& queue = globals().queue;
  for (auto& entry : queue)
    if (entry.view == view) {
      ZX_UnionRect(&entry.rect, rect, &entry.rect);
      return;
    }
  ThrowIfFalse(static_cast<int>(queue.size()) < kInvalidationQueueSize);
  queue.push_back({view, *rect});
}

// With a port, this records the overlay rect in global coordinates and returns without drawing.
// With a null port, it clears the overlay and updates each queued view with its collected rect,
// last queued first. Views queued by BeginDrawing while the overlay covered them are redrawn here.
void FlushInvalidViews(OpaqueGrafPtr port, const Rect* rect) {
  auto& g = globals();
  g.overlayPort = port;
  if (rect) g.overlay = *rect;
  // The rect is in that port's local coordinates, so it is converted with the port made current,
  // and the previous port is restored afterwards.
  if (port) {
    OpaqueGrafPort* saved = nullptr;
    ZX_GetPort(&saved);
    ZX_SetPort(port);
    Point a = topLeft(g.overlay), b = bottomRight(g.overlay);
    ZX_LocalToGlobal(&a);
    ZX_LocalToGlobal(&b);
    g.overlay = {a.v, a.h, b.v, b.h};
    ZX_SetPort(saved);
    return;
  }
  while (!g.queue.empty()) {
    // The entry is copied and popped before Update, which runs with the overlay already cleared.
    const QueuedView entry = g.queue.back();
    g.queue.pop_back();
    entry.view->Update(&entry.rect);
  }
}

int InvalidationQueueCount() {
  return static_cast<int>(globals().queue.size());
}

// Called from the destructor, so the queue never refers to a deleted view.
void ForgetInvalidView(const CPlugInView* view) {
  auto& queue = globals().queue;
  queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const QueuedView& e) { return e.view == view; }),
              queue.end());
}

CPlugInView::CPlugInView() = default;

CPlugInView::~CPlugInView() {
  // Each child is unlinked and deleted, and its destructor does the same for its own children, so
  // deleting a root frees the whole subtree.
  while (CPlugInView* child = firstChild) {
    RemoveSubView(child);
    delete child;
  }
  ForgetInvalidView(this);
}

void CPlugInView::Open() {
  Load();
}
void CPlugInView::SetSourceItem(const ItemListEntry*) {}

// With nest, the view goes into the first direct child whose bounds contain it, recursively.
// Otherwise, or when no child contains it, the view becomes the last child. For example, a
// {10,10,20,20} view added to a parent with child {0,0,50,50} becomes that child's child.
void CPlugInView::AddSubView(CPlugInView* view, bool nest) {
  if (!view) return;
  if (nest)
    for (CPlugInView* child = firstChild; child; child = child->nextSibling)
      if (RectContains(child->bounds, view->bounds)) {
        child->AddSubView(view, nest);
        return;
      }
  if (!firstChild) {
    firstChild = view;
    view->SetParent(this);
    view->nextSibling = nullptr;
  } else {
    firstChild->AddSibling(view);
  }
}

void CPlugInView::AddSibling(CPlugInView* view) {
  CPlugInView* last = this;
  while (last->nextSibling) last = last->nextSibling;
  last->nextSibling = view;
  view->nextSibling = nullptr;
  view->SetParent(parent);
}

void CPlugInView::SetParent(CPlugInView* view) {
  parent = view;
}

// Unlinks without deleting, so the caller then owns the view. A view that is not in the list only
// has its parent and sibling links cleared.
void CPlugInView::RemoveSubView(CPlugInView* view) {
  if (!view) return;
  if (firstChild == view) {
    firstChild = view->nextSibling;
  } else {
    for (CPlugInView* child = firstChild; child; child = child->nextSibling)
      if (child->nextSibling == view) {
        child->nextSibling = view->nextSibling;
        break;
      }
  }
  view->SetParent(nullptr);
  view->nextSibling = nullptr;
}

// The first child in list order that contains the point wins, and the search continues inside it,
// so the deepest view is returned.
CPlugInView* CPlugInView::FindViewAt(Point point) {
  if (!ZX_PtInRect(point, &bounds)) return nullptr;
  for (CPlugInView* child = firstChild; child; child = child->nextSibling)
    if (ZX_PtInRect(point, &child->bounds)) return child->FindViewAt(point);
  return this;
}

// Direct children are checked before any grandchild, then each child's subtree in turn.
CPlugInView* CPlugInView::FindSubViewByID(std::uint32_t code) {
  if (code == kNoViewId) return nullptr;
  for (CPlugInView* child = firstChild; child; child = child->nextSibling)
    if (child->id == code) return child;
  for (CPlugInView* child = firstChild; child; child = child->nextSibling)
    if (CPlugInView* found = child->FindSubViewByID(code)) return found;
  return nullptr;
}

CPlugInView* CPlugInView::GetRootView() {
  CPlugInView* view = this;
  while (view->parent) view = view->parent;
  return view;
}

void CPlugInView::ChildMoved(CPlugInView*) {}

void CPlugInView::Deactivate() {
  active = false;
  for (CPlugInView* child = firstChild; child; child = child->nextSibling) child->Deactivate();
}

void CPlugInView::Activate() {
  active = true;
  for (CPlugInView* child = firstChild; child; child = child->nextSibling) child->Activate();
}

// The port's bounds origin is cached for BeginDrawing's ZX_SetOrigin. Clearing the port ends any
// focus as cancelled, and the new port goes to every child.
void CPlugInView::SetPort(OpaqueGrafPtr newPort) {
  port = newPort;
  if (port) {
    Rect portBounds;
    ZX_GetPortBounds(port, &portBounds);
    originTop = portBounds.top;
    originLeft = portBounds.left;
  } else if (focus) {
    CPlugInView* lost = focus;
    if (lost != this) lost->SetPort(nullptr);
    lost->EndFocus(false);
    focus = nullptr;
  }
  for (CPlugInView* child = firstChild; child; child = child->nextSibling) child->SetPort(newPort);
}

void CPlugInView::GetBounds(Rect* out) const {
  *out = bounds;
}

// Hidden views sit 16384 to the right, and 8192 splits hidden from shown. A left of 100 hides to
// 16484 and shows back to 100, and repeated calls change nothing.
void CPlugInView::Show() {
  if (bounds.left >= 8192) MoveBy(-16384, 0);
}

void CPlugInView::Hide() {
  if (bounds.left < 8192) MoveBy(16384, 0);
}

void CPlugInView::KeyDown(char, std::uint8_t* handled) {
  *handled = 0;
}
void CPlugInView::EndFocus(bool) {}
void CPlugInView::BeginFocus() {}
bool CPlugInView::CanFocus() {
  return false;
}

// Acts only when a focus view is set. The character is the low byte of the event message.
void CPlugInView::HandleKey(const EventRecord* event, std::uint8_t* handled) {
  DrawingScope drawing(*this, nullptr);
  *handled = 0;
  if (!focus) return;
  const auto character = static_cast<char>(event->message & 0xFF);
  switch (static_cast<unsigned char>(character)) {
    // Code 3 commits and restarts editing in the same view, return (13) commits and drops focus,
    // and escape (27) cancels and drops focus.
    case 3:
      focus->EndFocus(true);
      focus->BeginFocus();
      *handled = 1;
      return;
    case 13:
      focus->EndFocus(true);
      focus = nullptr;
      *handled = 1;
      return;
    case 27:
      focus->EndFocus(false);
      focus = nullptr;
      *handled = 1;
      return;
    // Tab commits, then looks among the focused view's siblings for one that can focus and is
    // clickable. Forward takes the next one after focus, wrapping to the start. With shift it
    // takes the last one before focus, otherwise the last one after it. With siblings A, B
    // (focus), C, D where A and D qualify, tab gives D and shift-tab gives A; when none qualifies,
    // focus becomes null.
    case 9: {
      focus->EndFocus(true);
      *handled = 1;
      const auto candidate = [](CPlugInView* v) { return v->CanFocus() && v->IsClickable(); };
      CPlugInView* first = focus->parent ? focus->parent->firstChild : focus;
      CPlugInView* found = nullptr;
      if (event->modifiers & kShiftKeyModifier) {
        CPlugInView* lastBefore = nullptr;
        CPlugInView* lastAfter = nullptr;
        bool after = false;
        for (CPlugInView* v = first; v; v = v->nextSibling) {
          if (v == focus) {
            after = true;
            continue;
          }
          if (!candidate(v)) continue;
          (after ? lastAfter : lastBefore) = v;
        }
        found = lastBefore ? lastBefore : lastAfter;
      } else {
        for (CPlugInView* v = focus->nextSibling; v && !found; v = v->nextSibling)
          if (candidate(v)) found = v;
        for (CPlugInView* v = first; v && v != focus && !found; v = v->nextSibling)
          if (candidate(v)) found = v;
      }
      focus = found;
      if (found) found->BeginFocus();
      return;
    }
    default: focus->KeyDown(character, handled);
  }
}

void CPlugInView::MouseDown(const EventRecord* event) {
  DrawingScope drawing(*this, nullptr);
  // A hit on a non-clickable view passes up to its nearest clickable ancestor.
  CPlugInView* target = FindViewAt(event->where);
  while (target && !target->IsClickable()) target = target->parent;
  // Clicking anywhere else cancels the current focus. Focus moves only to a view that can focus,
  // and only while this view is active.
  if (focus && focus != target) {
    focus->EndFocus(false);
    focus = nullptr;
  }
  if (!target) return;
  if (target->CanFocus() && active) focus = target;
  target->Click(event);
}

// A synthesized click counts as a full click without tracking. Otherwise the highlight follows the
// mouse in and out of the bounds until release, yielding the lock on each pass, and is cleared at
// the end.
bool CPlugInView::TrackMouse(const EventRecord*, bool synthesized) {
  if (!ZX_Button()) return false;
  if (synthesized) return true;
  bool inside = false;
  do {
    Point mouse;
    ZX_GetMouse(&mouse);
    if (ZX_PtInRect(mouse, &bounds) != inside) {
      inside = !inside;
      SetHighlight(inside);
    }
    ViewYieldLock();
  } while (ZX_Button());
  SetHighlight(false);
  return true;
}

void CPlugInView::DragTrack(const EventRecord* event, CPlugInView* child) {
  Rect area = bounds;
  ZX_InsetRect(&area, 1, 1);
  const Point where = event->where;
  const Rect& c = child->bounds;
  // mouseLimit is the mouse range that keeps the child inside the bounds inset by 1. With area
  // {1,1,99,199}, child {10,20,30,60} and a press at v15 h25, v is held in 6..84 and h in 6..164,
  // so at v84 the child's bottom reaches 99.
  const Rect mouseLimit{static_cast<std::int16_t>(area.top + (where.v - c.top)),
                        static_cast<std::int16_t>(area.left + (where.h - c.left)),
                        static_cast<std::int16_t>(area.bottom + (where.v - c.bottom)),
                        static_cast<std::int16_t>(area.right + (where.h - c.right))};
  Point last = where;
  child->SetDragging(true);
  while (ZX_Button()) {
    Point mouse;
    ZX_GetMouse(&mouse);
    // std::max keeps each clamp range ordered when the child is larger than the area, and the
    // mouse is then pinned to the top or left limit.
    mouse.v = std::clamp(mouse.v, mouseLimit.top, std::max(mouseLimit.top, mouseLimit.bottom));
    mouse.h = std::clamp(mouse.h, mouseLimit.left, std::max(mouseLimit.left, mouseLimit.right));
    if (!ZX_EqualPt(mouse, last)) {
      child->MoveByRedrawing(static_cast<std::int16_t>(mouse.h - last.h), static_cast<std::int16_t>(mouse.v - last.v));
      ChildMoved(child);
      last = mouse;
    }
    ViewYieldLock();
  }
  child->SetDragging(false);
}

// The view draws itself first, then each overlapping child on top in list order, each given only
// the overlapping part.
void CPlugInView::Draw(const Rect* area) {
  DrawSelf(area);
  for (CPlugInView* child = firstChild; child; child = child->nextSibling) {
    Rect part;
    if (RectsIntersect(child->bounds, *area, &part)) child->Draw(&part);
  }
}

// Does nothing without a port. A null area means the whole visible rect, and an area outside it
// draws nothing.
void CPlugInView::Update(const Rect* area) {
  if (!port) return;
  Rect r;
  GetVisibleRect(&r);
  if (area && !RectsIntersect(*area, r, &r)) return;
  DrawingScope drawing(*this, &r);
  Draw(&r);
}

// Children tick first, so every view in the tree yields once per Tick.
void CPlugInView::Tick(std::int32_t n) {
  for (CPlugInView* child = firstChild; child; child = child->nextSibling) child->Tick(n);
  ViewYieldLock();
}

// Redraws only when the state changes.
void CPlugInView::SetHighlight(bool on) {
  if (highlighted == on) return;
  highlighted = on;
  Update(nullptr);
}

void CPlugInView::SetClickable(bool on) {
  clickable = on;
}
bool CPlugInView::IsClickable() {
  return clickable;
}

// Moves the view and its whole subtree without invalidating anything.
void CPlugInView::Offset(std::int16_t dh, std::int16_t dv) {
  ZX_OffsetRect(&bounds, dh, dv);
  for (CPlugInView* child = firstChild; child; child = child->nextSibling) child->Offset(dh, dv);
}

void CPlugInView::GetForeColor(RGBColor* color) {
  *color = highlighted ? kHighlightColor : foreColor;
}

// Asks up to the root, so every view in a tree gets the root's colour unless a subclass overrides
// this.
void CPlugInView::GetBackColor(RGBColor* color) {
  if (parent)
    parent->GetBackColor(color);
  else
    *color = backColor;
}

void CPlugInView::SetForeColor(const RGBColor* color) {
  foreColor = *color;
}
void CPlugInView::SetBackColor(const RGBColor* color) {
  backColor = *color;
}
ZPixPat* CPlugInView::GetBackPattern() {
  return parent ? parent->GetBackPattern() : nullptr;
}

// With a pattern, the port's current back pattern is saved for EndPattern before the new one is
// set. Without one, the white back pattern is used and nothing is saved.
void CPlugInView::BeginPattern() {
  ZPixPat* pattern = GetBackPattern();
  if (pattern) {
    ZPixPat* saved = ZX_NewPixPat();
    ZX_GetPortBackPixPat(port, saved);
    globals().savedPattern = saved;
    ZX_SetPortBackPixPat(port, pattern);
  } else {
    ZX_BackPat(ZX_GetQDGlobalsWhite(nullptr));
  }
}

// The saved copy is released once it is back in the port, so nothing piles up per draw.
void CPlugInView::EndPattern() {
  ZPixPat*& saved = globals().savedPattern;
  if (!saved) return;
  ZX_SetPortBackPixPat(port, saved);
  ZX_DisposePixPat(saved);
  saved = nullptr;
}

void CPlugInView::GetControlIndex(std::int32_t* index) {
  *index = 0;
}
bool CPlugInView::IsProcessControlView() {
  return false;
}
bool CPlugInView::IsControlHighlighted() {
  return parent ? parent->IsControlHighlighted() : false;
}

void CPlugInView::GetControlHighlight(std::int16_t* colour, std::int16_t* value, char* text) {
  if (parent) {
    parent->GetControlHighlight(colour, value, text);
    return;
  }
  *colour = 0;
  *value = 0;
  if (text) text[0] = 0;
}

// The resource lookup only tests that the pattern exists; ZX_GetPixPat then loads it and the
// handle is released. The caller owns the result and sets the resource scope, as CDialogView does.
ZPixPat* CPlugInView::LoadPattern(std::int16_t patternId) {
  KovaHandle resource = ZxGetResource(kPatternType, patternId);
  if (!resource) return nullptr;
  ZPixPat* pattern = ZX_GetPixPat(patternId);
  ZxReleaseResource(resource);
  return pattern;
}

// Only the root starts Opened, which then walks the whole tree once.
void CPlugInView::Load() {
  if (!parent) Opened();
}

void CPlugInView::Opened() {
  for (CPlugInView* child = firstChild; child; child = child->nextSibling) child->Opened();
}

void CPlugInView::Closing() {
  for (CPlugInView* child = firstChild; child; child = child->nextSibling) child->Closing();
}

void CPlugInView::DrawBackground(const Rect* area) {
  // Only the root erases, so children show what their ancestors drew. The previous back colour is
  // restored after erasing.
  if (parent) return;
  RGBColor savedBack, back;
  ZX_GetBackColor(&savedBack);
  GetBackColor(&back);
  ZX_RGBBackColor(&back);
  BeginPattern();
  Rect r;
  if (RectsIntersect(*area, bounds, &r)) ZX_EraseRect(&r);
  EndPattern();
  ZX_RGBBackColor(&savedBack);
}

void CPlugInView::DrawSelf(const Rect* area) {
  DrawBackground(area);
}

// A draggable view stays highlighted while its parent drags it. A clickable one tracks the mouse,
// and is told whether the message marks a synthesized click.
void CPlugInView::Click(const EventRecord* event) {
  if (draggable) {
    SetHighlight(true);
    if (parent) parent->DragTrack(event, this);
    SetHighlight(false);
  } else if (IsClickable()) {
    TrackMouse(event, event->message == static_cast<std::uint32_t>(kSynthesizedClickMessage));
  }
}

// Bounds cut by `limit` and by each ancestor's visible rect, up to the root.
void CPlugInView::GetVisibleRect(Rect* out) const {
  Rect r;
  RectsIntersect(bounds, limit, &r);
  if (parent) {
    Rect parentVisible;
    parent->GetVisibleRect(&parentVisible);
    RectsIntersect(r, parentVisible, &r);
  }
  *out = r;
}

void CPlugInView::MoveTo(std::int16_t h, std::int16_t v) {
  MoveBy(static_cast<std::int16_t>(h - bounds.left), static_cast<std::int16_t>(v - bounds.top));
}

// Invalidating before and after the offset makes the window update redraw both the old and new
// spots. Without a port nothing is invalidated.
void CPlugInView::MoveBy(std::int16_t dh, std::int16_t dv) {
  if (dh == 0 && dv == 0) return;
  InvalidateBounds();
  Offset(dh, dv);
  InvalidateBounds();
}

// Redraws at once instead of invalidating: first the view at its new place, then, from the root,
// the strips of the old place it no longer covers. Without a port it only offsets.
void CPlugInView::MoveByRedrawing(std::int16_t dh, std::int16_t dv) {
  if (!port) {
    Offset(dh, dv);
    return;
  }
  if (dh == 0 && dv == 0) return;
  DrawingScope drawing(*this, nullptr);
  const Rect old = bounds;
  Offset(dh, dv);
  const Rect now = bounds;
  Update(&now);
  Rect first = old, second{};
  // When the rects overlap, first becomes the rows the view left and second the columns. Old
  // {0,0,10,10} moved by dh 3, dv 0 gives now {0,3,10,13}, so first is empty and second is
  // {0,0,10,3}. Without overlap the whole old rect is redrawn.
  if (RectsIntersect(old, now)) {
    second = old;
    if (dv > 0)
      first.bottom = now.top;
    else if (dv < 0)
      first.top = now.bottom;
    else
      first = {};
    if (dh > 0)
      second.right = now.left;
    else if (dh < 0)
      second.left = now.right;
    else
      second = {};
    // On a diagonal move the column strip is trimmed to the new rows, so the corner is not drawn
    // twice.
    if (dh != 0 && dv != 0) {
      second.top = std::max(second.top, now.top);
      second.bottom = std::min(second.bottom, now.bottom);
    }
  }
  CPlugInView* root = GetRootView();
  if (!RectIsEmpty(first)) root->Update(&first);
  if (!RectIsEmpty(second)) root->Update(&second);
}

void CPlugInView::InvalidateBounds() {
  if (!port) return;
  DrawingScope drawing(*this, nullptr);
  ZX_InvalWindowRect(ZX_GetWindowFromPort(port), &bounds);
}

// Saves the current port, the port's origin and its clip region on this view's stack, up to
// kDrawingStackDepth deep. It then sets this view's origin and clips to the visible rect cut by
// `area`.
void CPlugInView::BeginDrawing(const Rect* area) {
  ThrowIfNull(port);
  ThrowIfFalse(depth < kDrawingStackDepth);
  ZRegion* saved = ZX_NewRgn();
  ThrowIfNull(saved);
  DrawingState& state = stack[depth];
  ZX_GetPort(&state.port);
  ZX_SetPort(port);
  ZX_PenMode(kPenPatCopy);
  ZX_TextMode(kPenPatCopy);
  ZX_GetClip(saved);
  Rect portBounds;
  ZX_GetPortBounds(port, &portBounds);
  state.top = portBounds.top;
  state.left = portBounds.left;
  state.clip = saved;
  ZX_SetOrigin(originLeft, originTop);
  ++depth;

  Rect r;
  GetVisibleRect(&r);
  // When `area` misses the visible rect, the clip becomes an empty rect, so nothing draws.
  if (area && !RectsIntersect(r, *area, &r)) r = {r.top, r.left, r.top, r.left};
  const ViewGlobals& g = globals();
  // With no overlay, or an overlay on this same port, the visible rect becomes the clip.
  if (!g.overlayPort || g.overlayPort == port) {
    ZX_ClipRect(&r);
    return;
  }
  Point a = topLeft(g.overlay), b = bottomRight(g.overlay);
  ZX_GlobalToLocal(&a);
  ZX_GlobalToLocal(&b);
  const Rect overlay{a.v, a.h, b.v, b.h};
  if (!RectsIntersect(r, overlay)) {
    ZX_ClipRect(&r);
    return;
  }
  // The overlay is cut out of the clip and the view's clipped rect is queued, so FlushInvalidViews
  // with no port redraws it later.
  ZRegion* visible = ZX_NewRgn();
  ZRegion* covered = ZX_NewRgn();
  ZX_RectRgn(visible, &r);
  ZX_RectRgn(covered, &overlay);
  ZX_DiffRgn(visible, covered, visible);
  ZX_SetClip(visible);
  ZX_DisposeRgn(visible);
  ZX_DisposeRgn(covered);
  InvalidateView(this, &r);
}

// Pops in reverse order of BeginDrawing, restoring origin, clip and port. The saved region is
// disposed once it has been set back.
void CPlugInView::EndDrawing() {
  ThrowIfFalse(depth > 0);
  --depth;
  const DrawingState& state = stack[depth];
  ZX_SetOrigin(state.left, state.top);
  ZX_SetClip(state.clip);
  ZX_DisposeRgn(state.clip);
  ZX_SetPort(state.port);
}

}  // namespace hostlib
