// The root of an editor's views. The frame keeps a retained back buffer: views that became dirty or
// were invalidated since the last idle are redrawn into it on the next idle, and only the dirty region
// is drawn and presented. It routes the window's events: mouse capture for the view that handled a
// mouse-down, entered/exited for the innermost view under the pointer, keys for the focus view.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/kit/image.h"
#include "platform/kit/platform_window.h"
#include "platform/kit/region.h"
#include "platform/kit/timer.h"
#include "platform/kit/view_container.h"

namespace kit {
class DrawLog;
}

// What the frame needs from the editor that owns it.
class VSTGUIEditorInterface {
 public:
  virtual ~VSTGUIEditorInterface() = default;
  virtual CFrame* getFrame() const = 0;
  // Gesture of a parameter edit, forwarded to the host.
  virtual void beginEdit(std::int32_t index) {}
  virtual void endEdit(std::int32_t index) {}
  virtual std::int32_t getKnobMode() const;
  // Lets the host breathe during long modal work on the GUI thread.
  virtual void doIdleStuff() {}
};

class CFrame : public CViewContainer, public kit::PlatformWindowClient {
 public:
  // The frame's rectangle is moved to (0, 0): its own coordinates are the frame coordinates. A null
  // or headless parent window gives a headless window.
  CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);
  CFrame(const CRect& size, std::unique_ptr<kit::PlatformWindow> window, VSTGUIEditorInterface* editor = nullptr);
  ~CFrame() override;

  // Releases every view and the window; focus is dropped without committing. The owner then drops
  // its reference to the frame.
  void close();
  bool isOpen() const noexcept { return window != nullptr; }
  // Redraws the dirty region into the back buffer and presents it.
  void idle();

  VSTGUIEditorInterface* getEditor() const noexcept { return editor; }
  void* getSystemWindow() const noexcept { return systemWindow; }
  kit::PlatformWindow* getPlatformWindow() const noexcept { return window.get(); }
  std::int32_t getKnobMode() const;
  void beginEdit(std::int32_t index);
  void endEdit(std::int32_t index);

  // The old focus view loses focus before the new one takes it. A view outside this frame is refused.
  bool setFocusView(CView* view);
  CView* getFocusView() const noexcept { return focusView.get(); }
  // Last pointer position seen, in frame coordinates; false while the pointer is outside.
  bool getCurrentMouseLocation(CPoint& where) const noexcept;
  CButtonState getCurrentMouseButtons() const noexcept { return mouseButtons; }
  CView* getMouseOverView() const noexcept { return mouseOverView.get(); }
  bool hasMouseCapture() const noexcept { return mouseDownView != nullptr; }

  // rect in frame coordinates.
  void invalidRect(const CRect& rect) override;
  void setViewSize(const CRect& rect, bool invalidate = true) override;
  bool setSize(CCoord width, CCoord height);
  const kit::Region& getDirtyRegion() const noexcept { return dirtyRegion; }
  // Adds the rectangles of views that report themselves dirty to the dirty region.
  void collectDirtyViews();
  const kit::Image& getBackBuffer() const noexcept { return backBuffer; }
  void setDrawLog(kit::DrawLog* log) noexcept { drawLog = log; }
  const std::shared_ptr<kit::TimerQueue>& getTimerQueue() const noexcept { return timers; }

  // kit::PlatformWindowClient
  CMouseEventResult platformOnMouseDown(CPoint where, const CButtonState& buttons) override;
  CMouseEventResult platformOnMouseMoved(CPoint where, const CButtonState& buttons) override;
  CMouseEventResult platformOnMouseUp(CPoint where, const CButtonState& buttons) override;
  void platformOnMouseExited() override;
  bool platformOnMouseWheel(CPoint where, CMouseWheelAxis axis, float distance,
                            const CButtonState& buttons) override;
  std::int32_t platformOnKeyDown(VstKeyCode& key) override;
  std::int32_t platformOnKeyUp(VstKeyCode& key) override;
  std::optional<std::uint64_t> platformNextTimerDue() const override;
  void platformFireTimers() override;

  // Containers report removed views, so that focus, hover and capture never point at them.
  void onViewRemoved(CView* view);

  CFrame* asFrame() noexcept override { return this; }
  const CFrame* asFrame() const noexcept override { return this; }
  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return nullptr; }

 private:
  void collectDirty(CView& view, const CPoint& origin, const CRect& visible);
  void updateHover(const CPoint& where, const CButtonState& buttons);
  void releaseCapture();

  VSTGUIEditorInterface* editor;
  void* systemWindow = nullptr;
  std::unique_ptr<kit::PlatformWindow> window;
  std::shared_ptr<kit::TimerQueue> timers;
  std::uint64_t closedTime = 0;
  kit::Image backBuffer;
  kit::Region dirtyRegion;
  kit::DrawLog* drawLog = nullptr;
  SharedPointer<CView> focusView;
  SharedPointer<CView> mouseOverView;
  CPoint mouseLocation;
  CButtonState mouseButtons;
  bool mouseInside = false;
  bool inIdle = false;
};
