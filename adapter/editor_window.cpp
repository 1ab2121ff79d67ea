#include "adapter/editor_window.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/x11/connection.h"

namespace adapter {

// A display connection of our own, whose X errors mark it failed instead of reaching the process's
// handler: that one stays the host's, never set by us. The server may close it at any time; it is
// asked before each use, and a window on a lost connection is gone.
class EditorWindow::State {
 public:
  State() : connection(&record, &failed) {}
  ~State() {
    if (window && !destroyed && connection.usable()) XDestroyWindow(display(), window);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  bool create(Window parent, int x, int y, int width, int height) {
    if (!connection.usable()) return false;
    XSetWindowAttributes attributes{};
    attributes.event_mask = StructureNotifyMask;
    window = XCreateWindow(display(), parent, x, y, static_cast<unsigned>(std::max(width, 1)),
                           static_cast<unsigned>(std::max(height, 1)), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWEventMask, &attributes);
    XMapWindow(display(), window);
    XSync(display(), False);
    return !failed && connection.usable();
  }

  Display* display() const noexcept { return connection.get(); }
  bool usable() const noexcept { return connection.usable(); }

  Window window = 0;
  bool destroyed = false;
  bool failed = false;

 private:
  static void record(void* failed, const XErrorEvent&) { *static_cast<bool*>(failed) = true; }

  x11::Connection connection;  // last: it closes before the flag its receiver sets goes
};

std::unique_ptr<EditorWindow> EditorWindow::create(unsigned long parent, int x, int y, int width, int height) {
  if (parent == 0) return nullptr;
  auto state = std::make_unique<State>();
  if (!state->create(parent, x, y, width, height)) return nullptr;
  return std::unique_ptr<EditorWindow>(new EditorWindow(std::move(state)));
}

std::unique_ptr<EditorWindow> EditorWindow::createOnDesktop(int x, int y, int width, int height) {
  auto state = std::make_unique<State>();
  if (!state->usable()) return nullptr;
  if (!state->create(DefaultRootWindow(state->display()), x, y, width, height)) return nullptr;
  return std::unique_ptr<EditorWindow>(new EditorWindow(std::move(state)));
}

std::optional<WindowRect> EditorWindow::clientRect(unsigned long window) {
  State probe;
  if (!probe.usable() || window == 0) return std::nullopt;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(probe.display(), window, &attributes) || probe.failed) return std::nullopt;
  return WindowRect{.top = 0, .left = 0, .bottom = attributes.height, .right = attributes.width};
}

EditorWindow::EditorWindow(std::unique_ptr<State> state) : state(std::move(state)) {}
EditorWindow::~EditorWindow() = default;

unsigned long EditorWindow::id() const noexcept {
  return state->window;
}

void* EditorWindow::handle() const noexcept {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(state->window));
}

void EditorWindow::moveResize(int x, int y, int width, int height) {
  if (gone()) return;
  XMoveResizeWindow(state->display(), state->window, x, y, static_cast<unsigned>(std::max(width, 1)),
                    static_cast<unsigned>(std::max(height, 1)));
  XSync(state->display(), False);
}

void EditorWindow::invalidate() {
  if (gone()) return;
  XClearArea(state->display(), state->window, 0, 0, 0, 0, True);
  XFlush(state->display());
}

bool EditorWindow::gone() {
  if (state->destroyed) return true;
  while (state->usable() && XPending(state->display()) > 0) {
    XEvent event;
    XNextEvent(state->display(), &event);
    if (event.type == DestroyNotify && event.xdestroywindow.window == state->window) state->destroyed = true;
  }
  // The server took every window with it when it closed the connection.
  if (state->failed || !state->usable()) state->destroyed = true;
  return state->destroyed;
}

}  // namespace adapter
