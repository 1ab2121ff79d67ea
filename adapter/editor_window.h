// The window the shim embeds a plug-in's editor in: an X11 child window of the host's window, on a
// display connection of its own. The plug-in opens its editor as a child of this window, so the shim
// can place and size the editor inside the host's window without knowing how the plug-in draws.
//
// X errors on our connection (the host destroyed its window first) are recorded, never left to the
// process's handler, whose default ends the process; the X server going away closes the window as
// the host's window going first does.
#pragma once

#include <memory>
#include <optional>

namespace adapter {

struct WindowRect {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

class EditorWindow {
 public:
  // A mapped child of parent (an X11 window id) at x, y; null without a display or such a window.
  static std::unique_ptr<EditorWindow> create(unsigned long parent, int x, int y, int width, int height);
  // A child of the screen's root window, for asking an editor its size when no host window exists.
  static std::unique_ptr<EditorWindow> createOnDesktop(int x, int y, int width, int height);
  // The client area of a window: top and left 0, bottom and right its height and width.
  static std::optional<WindowRect> clientRect(unsigned long window);

  ~EditorWindow();
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  unsigned long id() const noexcept;
  // The window as the VST interface passes it to effEditOpen.
  void* handle() const noexcept;
  void moveResize(int x, int y, int width, int height);
  void invalidate();
  // Reads what the server reported; true once the window is gone (its parent went first, or the
  // server did).
  bool gone();

 private:
  class State;
  explicit EditorWindow(std::unique_ptr<State> state);
  std::unique_ptr<State> state;
};

}  // namespace adapter
