// A view that holds views. Its children's rectangles are relative to its own top-left corner; it
// draws them clipped to their rectangles and to its own, and passes mouse events to the topmost child
// under the pointer. A child that handled a mouse-down gets the moved and up events of that click.
//
// Views may be added and removed while an event is being dispatched, even the view handling it:
// dispatch works on a copy of the child list and keeps every view it calls alive until it returns.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kit/view.h"

class CViewContainer : public CView {
 public:
  // The frame argument is accepted for familiarity and not needed: a container finds its frame when
  // it is added to one.
  explicit CViewContainer(const CRect& size, CFrame* frame = nullptr, CBitmap* background = nullptr);
  // Copies the children that can be copied.
  CViewContainer(const CViewContainer& other);
  ~CViewContainer() override;

  // Takes over the caller's reference to view. False when view is null or already in a container.
  virtual bool addView(CView* view);
  // Below `before` in the drawing order (drawn earlier, so beneath it).
  virtual bool addView(CView* view, CView* before);
  virtual bool addView(CView* view, const CRect& mouseableArea, bool mouseEnabled = true);
  // With withForget the container's reference is dropped; without, it passes back to the caller.
  virtual bool removeView(CView* view, bool withForget = true);
  virtual bool removeAll(bool withForget = true);
  bool isChild(const CView* view, bool deep = false) const noexcept;
  std::int32_t getNbViews() const noexcept { return static_cast<std::int32_t>(children.size()); }
  CView* getView(std::int32_t index) const noexcept;
  // The topmost visible child under where (in this container's parent coordinates); with deep the
  // innermost view there. Null when there is none.
  virtual CView* getViewAt(const CPoint& where, bool deep = false, bool mouseEnabledOnly = false) const;
  // Where the children's (0, 0) lies in this container's parent coordinates.
  virtual CPoint getContentOrigin() const noexcept { return size.getTopLeft(); }

  void setBackgroundColor(const CColor& color);
  const CColor& getBackgroundColor() const noexcept { return backgroundColor; }
  // Offset into the background bitmap of the container's top-left corner.
  void setBackgroundOffset(const CPoint& offset);
  const CPoint& getBackgroundOffset() const noexcept { return backgroundOffset; }

  void draw(CDrawContext* context) override;
  void drawRect(CDrawContext* context, const CRect& updateRect) override;
  virtual void drawBackgroundRect(CDrawContext* context, const CRect& updateRect);

  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
  bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;

  // Dirty when the container itself or any child is; setDirty(false) cleans the whole tree.
  bool isDirty() const override;
  void setDirty(bool state = true) override;

  CViewContainer* asViewContainer() noexcept override { return this; }
  const CViewContainer* asViewContainer() const noexcept override { return this; }
  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override;

  // The child that receives the moved and up events of the current click, if any.
  CView* getMouseDownView() const noexcept { return mouseDownView.get(); }

 protected:
  bool insertView(CView* view, std::size_t position);
  std::vector<SharedPointer<CView>> children;
  SharedPointer<CView> mouseDownView;
  CColor backgroundColor = kTransparentCColor;
  CPoint backgroundOffset;

 private:
  friend class CFrame;
  bool ownDirty() const noexcept { return CView::isDirty(); }
};
