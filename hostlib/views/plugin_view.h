// The node of the view tree: a rectangle in a host drawing port with a parent, an ordered child
// list (drawing and hit-test order), an ID, colours, a highlight state and, on the root, the
// keyboard focus. Every view class of the library derives from it.
#pragma once

#include <cstdint>

#include "platform/kova/zellext_draw.h"

struct ItemListEntry;

namespace hostlib {

class CPlugInView;

inline constexpr std::uint32_t kNoViewId = 0x4E4F4E45;  // 'NONE'
inline constexpr int kDrawingStackDepth = 4;
inline constexpr int kInvalidationQueueSize = 128;

// Colours the views share.
inline constexpr RGBColor kDefaultForeColor{0x0000, 0x0000, 0x2222};
inline constexpr RGBColor kDefaultBackColor{0x8888, 0x8888, 0x8888};
inline constexpr RGBColor kHighlightColor{0x0000, 0x6666, 0xFFFF};

bool RectsIntersect(const Rect& a, const Rect& b, Rect* out = nullptr);
bool RectContains(const Rect& outer, const Rect& inner);
bool RectIsEmpty(const Rect& r);

// Queues a view to be drawn again once the overlay is gone; a queued view unites its rectangles.
void InvalidateView(CPlugInView* view, const Rect* rect);
// Installs the overlay (a port and a rectangle in that port) or, with a null port, removes it and
// draws the queued views.
void FlushInvalidViews(OpaqueGrafPtr port, const Rect* rect);
int InvalidationQueueCount();
// Forgets queued views (a view being destroyed must not stay queued).
void ForgetInvalidView(const CPlugInView* view);

class CPlugInView {
 public:
  CPlugInView();
  virtual ~CPlugInView();
  CPlugInView(const CPlugInView&) = delete;
  CPlugInView& operator=(const CPlugInView&) = delete;

  virtual void Open();
  virtual void SetSourceItem(const ItemListEntry* item);
  virtual void AddSubView(CPlugInView* view, bool nest);
  virtual void AddSibling(CPlugInView* view);
  virtual void SetParent(CPlugInView* view);
  virtual CPlugInView* FindViewAt(Point point);
  virtual void ChildMoved(CPlugInView* child);
  virtual void Deactivate();
  virtual void Activate();
  virtual void SetPort(OpaqueGrafPtr port);
  virtual void GetBounds(Rect* bounds) const;
  virtual void Show();
  virtual void Hide();
  virtual void KeyDown(char character, std::uint8_t* handled);
  virtual void EndFocus(bool commit);
  virtual void BeginFocus();
  virtual bool CanFocus();
  virtual void HandleKey(const EventRecord* event, std::uint8_t* handled);
  virtual void MouseDown(const EventRecord* event);
  virtual bool TrackMouse(const EventRecord* event, bool synthesized);
  virtual void DragTrack(const EventRecord* event, CPlugInView* child);
  virtual void Draw(const Rect* area);
  virtual void Update(const Rect* area);
  virtual void Tick(std::int32_t n);
  virtual void SetHighlight(bool on);
  virtual void SetClickable(bool on);
  virtual bool IsClickable();
  virtual void Offset(std::int16_t dh, std::int16_t dv);
  virtual void GetForeColor(RGBColor* color);
  virtual void GetBackColor(RGBColor* color);
  virtual void SetForeColor(const RGBColor* color);
  virtual void SetBackColor(const RGBColor* color);
  virtual ZPixPat* GetBackPattern();
  virtual void BeginPattern();
  virtual void EndPattern();
  virtual void GetControlIndex(std::int32_t* index);
  virtual bool IsProcessControlView();
  virtual bool IsControlHighlighted();
  virtual void GetControlHighlight(std::int16_t* colour, std::int16_t* value, char* text);
  virtual ZPixPat* LoadPattern(std::int16_t id);
  virtual void Load();
  virtual void Opened();
  virtual void Closing();
  virtual void DrawBackground(const Rect* area);
  virtual void DrawSelf(const Rect* area);
  virtual void Click(const EventRecord* event);

  CPlugInView* GetFirstChild() const noexcept { return firstChild; }
  CPlugInView* GetNextSibling() const noexcept { return nextSibling; }
  CPlugInView* GetParent() const noexcept { return parent; }
  std::uint32_t GetID() const noexcept { return id; }
  void SetID(std::uint32_t code) noexcept { id = code; }
  OpaqueGrafPtr GetPort() const noexcept { return port; }
  const Rect& Bounds() const noexcept { return bounds; }
  void SetBounds(const Rect* rect) noexcept { bounds = *rect; }
  void SetLimitRect(const Rect* rect) noexcept { limit = *rect; }
  void GetVisibleRect(Rect* out) const;
  bool IsHighlighted() const noexcept { return highlighted; }
  bool IsDraggable() const noexcept { return draggable; }
  void SetDraggable(bool on) noexcept { draggable = on; }
  bool IsDragging() const noexcept { return dragging; }
  void SetDragging(bool on) noexcept { dragging = on; }
  bool IsActive() const noexcept { return active; }
  CPlugInView* GetFocus() const noexcept { return focus; }
  void RemoveSubView(CPlugInView* view);
  CPlugInView* FindSubViewByID(std::uint32_t code);
  CPlugInView* GetRootView();
  void MoveTo(std::int16_t h, std::int16_t v);
  void MoveBy(std::int16_t dh, std::int16_t dv);
  void MoveByRedrawing(std::int16_t dh, std::int16_t dv);
  void InvalidateBounds();
  void BeginDrawing(const Rect* area);
  void EndDrawing();
  int DrawingDepth() const noexcept { return depth; }

 protected:
  bool highlighted = false;
  bool clickable = false;

 private:
  struct DrawingState {
    OpaqueGrafPtr port = nullptr;
    std::int16_t top = 0;
    std::int16_t left = 0;
    ZRegion* clip = nullptr;
  };

  RGBColor foreColor = kDefaultForeColor;
  RGBColor backColor = kDefaultBackColor;
  OpaqueGrafPtr port = nullptr;
  CPlugInView* parent = nullptr;
  CPlugInView* focus = nullptr;
  bool active = false;
  std::int16_t originTop = 0;
  std::int16_t originLeft = 0;
  Rect bounds{};
  Rect limit{-32000, -32000, 32000, 32000};
  bool draggable = false;
  bool dragging = false;
  std::uint32_t id = kNoViewId;
  CPlugInView* firstChild = nullptr;
  CPlugInView* nextSibling = nullptr;
  DrawingState stack[kDrawingStackDepth];
  int depth = 0;
};

// BeginDrawing and EndDrawing as a pair that also holds when something throws in between.
class DrawingScope {
 public:
  DrawingScope(CPlugInView& view, const Rect* area) : view(view) { view.BeginDrawing(area); }
  ~DrawingScope() { view.EndDrawing(); }
  DrawingScope(const DrawingScope&) = delete;
  DrawingScope& operator=(const DrawingScope&) = delete;

 private:
  CPlugInView& view;
};

}  // namespace hostlib
