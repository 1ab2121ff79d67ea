#include "adapter/editor_window.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace adapter {

namespace {

// Connections whose errors the trap swallows, with what it saw on each.
struct ErrorRecord {
  Display* display = nullptr;
  bool failed = false;
};

std::mutex& registryLock() {
  static std::mutex lock;
  return lock;
}
std::vector<ErrorRecord*>& registry() {
  static std::vector<ErrorRecord*> list;
  return list;
}

// Installed only around our own Xlib calls, so the host's handler stays in place otherwise; errors
// of other connections meanwhile go on to the handler that was there before.
class ErrorTrap {
 public:
  ErrorTrap() : guard(trapLock()) { previous = XSetErrorHandler(&onError); }
  ~ErrorTrap() {
    if (const XErrorHandler current = XSetErrorHandler(previous); current != &onError) XSetErrorHandler(current);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  static std::recursive_mutex& trapLock() {
    static std::recursive_mutex lock;
    return lock;
  }
  static int onError(Display* display, XErrorEvent* error) {
    {
      const std::lock_guard lock(registryLock());
      for (ErrorRecord* record : registry())
        if (record->display == display) {
          record->failed = true;
          return 0;
        }
    }
    return previous ? previous(display, error) : 0;
  }

  std::lock_guard<std::recursive_mutex> guard;
  static inline XErrorHandler previous = nullptr;
};

}  // namespace

class EditorWindow::State {
 public:
  State() : display(XOpenDisplay(nullptr)) {
    if (!display) return;
    record.display = display;
    const std::lock_guard lock(registryLock());
    registry().push_back(&record);
  }
  ~State() {
    if (!display) return;
    {
      const ErrorTrap trap;
      if (window && !destroyed) XDestroyWindow(display, window);
      XCloseDisplay(display);
    }
    const std::lock_guard lock(registryLock());
    std::erase(registry(), &record);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  bool create(Window parent, int x, int y, int width, int height) {
    if (!display) return false;
    const ErrorTrap trap;
    XSetWindowAttributes attributes{};
    attributes.event_mask = StructureNotifyMask;
    window = XCreateWindow(display, parent, x, y, static_cast<unsigned>(std::max(width, 1)),
                           static_cast<unsigned>(std::max(height, 1)), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWEventMask, &attributes);
    XMapWindow(display, window);
    XSync(display, False);
    return !record.failed;
  }

  Display* display;
  Window window = 0;
  bool destroyed = false;
  ErrorRecord record;
};

std::unique_ptr<EditorWindow> EditorWindow::create(unsigned long parent, int x, int y, int width, int height) {
  if (parent == 0) return nullptr;
  auto state = std::make_unique<State>();
  if (!state->create(parent, x, y, width, height)) return nullptr;
  return std::unique_ptr<EditorWindow>(new EditorWindow(std::move(state)));
}

std::unique_ptr<EditorWindow> EditorWindow::createOnDesktop(int x, int y, int width, int height) {
  auto state = std::make_unique<State>();
  if (!state->display) return nullptr;
  if (!state->create(DefaultRootWindow(state->display), x, y, width, height)) return nullptr;
  return std::unique_ptr<EditorWindow>(new EditorWindow(std::move(state)));
}

std::optional<WindowRect> EditorWindow::clientRect(unsigned long window) {
  State probe;
  if (!probe.display || window == 0) return std::nullopt;
  const ErrorTrap trap;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(probe.display, window, &attributes) || probe.record.failed) return std::nullopt;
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
  const ErrorTrap trap;
  XMoveResizeWindow(state->display, state->window, x, y, static_cast<unsigned>(std::max(width, 1)),
                    static_cast<unsigned>(std::max(height, 1)));
  XSync(state->display, False);
}

void EditorWindow::invalidate() {
  if (gone()) return;
  const ErrorTrap trap;
  XClearArea(state->display, state->window, 0, 0, 0, 0, True);
  XFlush(state->display);
}

bool EditorWindow::gone() {
  if (state->destroyed) return true;
  const ErrorTrap trap;
  while (XPending(state->display) > 0) {
    XEvent event;
    XNextEvent(state->display, &event);
    if (event.type == DestroyNotify && event.xdestroywindow.window == state->window) state->destroyed = true;
  }
  if (state->record.failed) state->destroyed = true;
  return state->destroyed;
}

}  // namespace adapter
