// The base of everything on screen. A view's rectangle is in its parent container's coordinates, and
// so is every point handed to its mouse operations.
#pragma once

#include <cstdint>

#include "platform/kit/base_object.h"
#include "platform/kit/bitmap.h"
#include "platform/kit/events.h"
#include "platform/kit/geometry.h"

class CDrawContext;
class CFrame;
class CViewContainer;

class CView : public CBaseObject {
 public:
  explicit CView(const CRect& size);
  // A detached copy with the same rectangle, flags and background.
  CView(const CView& other);
  CView& operator=(const CView&) = delete;
  ~CView() override;

  // Drawing. The context's offset maps the parent's coordinates; the clip is this view's rectangle.
  virtual void draw(CDrawContext* context);
  virtual void drawRect(CDrawContext* context, const CRect& updateRect);
  virtual bool checkUpdate(const CRect& updateRect) const { return updateRect.rectOverlap(size); }

  // Mouse and keys. Points are in the parent's coordinates.
  virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
  virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
  virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
  virtual CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons);
  virtual CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons);
  // Vertical wheel; distance in wheel units, positive away from the user.
  virtual bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons);
  // kKeyHandled (1) or kKeyNotHandled (-1).
  virtual std::int32_t onKeyDown(VstKeyCode& keyCode);
  virtual std::int32_t onKeyUp(VstKeyCode& keyCode);
  virtual bool hitTest(const CPoint& where, const CButtonState& buttons = CButtonState());

  // Keyboard focus, given by the frame.
  virtual bool wantsFocus() const { return focusable; }
  void setWantsFocus(bool state) { focusable = state; }
  virtual void takeFocus() {}
  virtual void looseFocus() {}

  // A dirty view is redrawn on the frame's next idle; invalid() adds its rectangle to the dirty region
  // at once.
  virtual bool isDirty() const { return dirty; }
  virtual void setDirty(bool state = true) { dirty = state; }
  virtual void invalid() { invalidRect(size); }
  // rect in the parent's coordinates.
  virtual void invalidRect(const CRect& rect);

  const CRect& getViewSize() const noexcept { return size; }
  CRect& getViewSize(CRect& rect) const noexcept { return rect = size; }
  virtual void setViewSize(const CRect& rect, bool invalidate = true);
  CCoord getWidth() const noexcept { return size.getWidth(); }
  CCoord getHeight() const noexcept { return size.getHeight(); }
  const CRect& getMouseableArea() const noexcept { return mouseableArea; }
  CRect& getMouseableArea(CRect& rect) const noexcept { return rect = mouseableArea; }
  virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
  // Between the parent's coordinates and the frame's.
  CPoint& localToFrame(CPoint& point) const;
  CPoint& frameToLocal(CPoint& point) const;
  CRect getViewSizeInFrame() const;

  bool isVisible() const noexcept { return visible; }
  virtual void setVisible(bool state);
  bool getMouseEnabled() const noexcept { return mouseEnabled; }
  virtual void setMouseEnabled(bool state) { mouseEnabled = state; }
  bool getTransparency() const noexcept { return transparent; }
  virtual void setTransparency(bool state) { transparent = state; }

  // The view keeps its own reference to the bitmap.
  virtual void setBackground(CBitmap* bitmap);
  CBitmap* getBackground() const noexcept { return background.get(); }

  // The container this view was added to, and the frame at the root of its tree (null when the tree
  // is not in a frame).
  CView* getParentView() const noexcept;
  CViewContainer* getParentContainer() const noexcept { return parent; }
  CFrame* getFrame() const noexcept;
  bool isAttached() const noexcept { return getFrame() != nullptr; }
  // Called by the container that adds or removes this view.
  virtual void attached(CViewContainer* container) { parent = container; }
  virtual void removed(CViewContainer* container) { parent = nullptr; }
  // True when this view is view or lies inside it.
  bool isInside(const CView* view) const noexcept;

  virtual CViewContainer* asViewContainer() noexcept { return nullptr; }
  virtual const CViewContainer* asViewContainer() const noexcept { return nullptr; }
  virtual CFrame* asFrame() noexcept { return nullptr; }
  virtual const CFrame* asFrame() const noexcept { return nullptr; }
  // True for this class's name and its bases'.
  virtual bool isTypeOf(const char* type) const;
  // A detached copy holding the creation reference, or null for views that cannot be copied.
  virtual CView* newCopy() const;

 protected:
  CRect size;
  CRect mouseableArea;
  SharedPointer<CBitmap> background;

 private:
  friend class CFrame;
  CViewContainer* parent = nullptr;
  bool dirty = true;
  bool visible = true;
  bool mouseEnabled = true;
  bool transparent = false;
  bool focusable = false;
};

namespace kit {
// Compares a class name for isTypeOf.
bool sameType(const char* type, const char* name) noexcept;
}  // namespace kit
