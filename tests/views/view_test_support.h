// A port and a scripted mouse for view tests, and a view that records what reaches it.
#pragma once

#include <string>
#include <vector>

#include "hostlib/views/plugin_view.h"
#include "platform/kova/zellext_draw_world.h"

namespace viewtest {

inline Rect R(int left, int top, int right, int bottom) {
  return {static_cast<std::int16_t>(top), static_cast<std::int16_t>(left), static_cast<std::int16_t>(bottom),
          static_cast<std::int16_t>(right)};
}
inline Point P(int h, int v) {
  return {static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)};
}

inline EventRecord MouseDownAt(Point where, std::uint16_t modifiers = 0, std::uint32_t message = 0) {
  EventRecord event{};
  event.what = 1;
  event.message = message;
  event.where = where;
  event.modifiers = modifiers;
  return event;
}

inline EventRecord KeyEvent(char character, std::uint16_t modifiers = 0) {
  EventRecord event{};
  event.what = 3;
  event.message = static_cast<unsigned char>(character);
  event.modifiers = modifiers;
  return event;
}

// A fresh drawing world with one window port of the given size at the screen's top-left.
class PortFixture {
 public:
  explicit PortFixture(int width = 200, int height = 150) {
    zellext::ResetDrawWorld();
    port = zellext::NewOffscreenPort(width, height);
  }
  ~PortFixture() {
    zellext::DisposeOffscreenPort(port);
    zellext::ResetDrawWorld();
  }
  // Press at `where` and release there.
  void Click(Point where) {
    const zellext::MouseSample samples[] = {{where, true}, {where, false}};
    zellext::SetMousePosition(where, true);
    zellext::QueueMouse(samples);
  }

  OpaqueGrafPtr port = nullptr;
};

class RecordingView : public hostlib::CPlugInView {
 public:
  explicit RecordingView(std::vector<std::string>* log = nullptr, const char* name = "") : log(log), name(name) {}

  bool CanFocus() override { return focusable; }
  void BeginFocus() override { Note("begin"); }
  void EndFocus(bool commit) override { Note(commit ? "end+" : "end-"); }
  void KeyDown(char c, std::uint8_t* handled) override {
    Note(std::string("key ") + c);
    *handled = 1;
  }
  void Click(const EventRecord* event) override {
    Note("click");
    CPlugInView::Click(event);
  }
  void SetHighlight(bool on) override {
    if (on) Note("highlight");
    CPlugInView::SetHighlight(on);
  }
  void DrawSelf(const Rect* area) override {
    Note("draw");
    CPlugInView::DrawSelf(area);
  }

  bool focusable = false;

 private:
  void Note(const std::string& what) {
    if (log) log->push_back(name + ":" + what);
  }
  std::vector<std::string>* log;
  std::string name;
};

inline RecordingView* AddChild(hostlib::CPlugInView& parent, Rect bounds, std::vector<std::string>* log = nullptr,
                               const char* name = "", bool clickable = true) {
  auto* view = new RecordingView(log, name);
  view->SetBounds(&bounds);
  view->SetClickable(clickable);
  parent.AddSubView(view, false);
  return view;
}

}  // namespace viewtest
