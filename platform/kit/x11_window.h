// The kit on X11. A host opens the editor with an X11 window id as its parent; the frame gets a child
// window of that parent on a display connection of its own (one per editor). Everything happens on
// the host's GUI thread from its idle calls: pump() reads the connection's events, hands them to the
// frame and fires the frame's due timers by a monotonic clock; present() copies the dirty parts of
// the back buffer to the window. No thread is started.
//
// The host may destroy the parent before it closes the editor. X errors of our connection are
// therefore caught and recorded, never left to the process's handler (Xlib's default one exits);
// once the window is gone the editor goes on invisibly until it is closed.
//
// Pop-up menus are drawn by the kit (PopupMenuView) in an override-redirect window while a nested
// event loop runs; file dialogs are a desktop dialog program (zenity or kdialog) run without a shell.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/platform_window.h"

class CFrame;

namespace kit {

// How a TrueColor visual packs red, green and blue into a pixel value; the alpha mask names bits
// beyond the colours that must be set to show the pixel opaque (32-bit visuals).
struct PixelFormat {
  std::uint32_t redMask = 0xff0000;
  std::uint32_t greenMask = 0x00ff00;
  std::uint32_t blueMask = 0x0000ff;
  std::uint32_t alphaMask = 0;
};

// Alpha is dropped: the back buffer is opaque.
std::uint32_t packPixel(const PixelFormat& format, CColor color) noexcept;
CColor unpackPixel(const PixelFormat& format, std::uint32_t pixel) noexcept;

// X's key-and-button state bits as the kit's held buttons and modifiers (Shift, Control, Alt = Mod1).
CButtonState buttonStateFromX(unsigned int state) noexcept;
// The kit bit of X button 1, 2 or 3; 0 for any other button.
std::int32_t buttonFromX(unsigned int button) noexcept;
// X's state bits as VstKeyCode modifiers.
std::uint8_t keyModifiersFromX(unsigned int state) noexcept;
// A key sym as XLookupString gives it (shift already applied) as the host would send it: the named
// keys as virtual keys, printable ones as their character (space as both); all zero for keys the kit
// has no use for, such as the modifier keys themselves.
VstKeyCode keyCodeFromX(unsigned long keySym, unsigned int state) noexcept;

// Tells double clicks: a second press of the same button, soon enough and close enough to the first.
// A third press starts counting again.
class ClickCounter {
 public:
  static constexpr std::uint32_t kMaxIntervalMs = 400;
  static constexpr int kMaxDistance = 4;

  // timeMs is the X server's event time, which wraps round.
  bool press(unsigned int button, std::uint32_t timeMs, int x, int y) noexcept;

 private:
  bool pending = false;
  unsigned int button = 0;
  std::uint32_t time = 0;
  int x = 0;
  int y = 0;
};

// Desktop file dialogs, as programs the user's desktop installs.
enum class FileDialogProgram { Zenity, KDialog };

// Zenity first; nothing when neither is on $PATH.
std::optional<FileDialogProgram> findFileDialogProgram();
// The program's argument list, its name first.
std::vector<std::string> fileDialogArguments(FileDialogProgram program, const FileSelectorRequest& request);
// The same program's error message box; the text is shown as it is, never as markup.
std::vector<std::string> messageDialogArguments(FileDialogProgram program, const MessageRequest& request);
// The chosen paths from what the program printed: one a line. A saved name without an extension
// gets the default extension.
std::vector<std::string> parseFileDialogOutput(std::string_view output, const FileSelectorRequest& request);
// Runs arguments[0], looked up on $PATH, with the rest as its arguments — no shell — and stdin and
// stderr on /dev/null. Calls whileWaiting about every 50 ms until the program ends. Its standard
// output when it exits with 0; nothing when it cannot be started, fails or is cancelled.
std::optional<std::string> runProgram(const std::vector<std::string>& arguments,
                                      const std::function<void()>& whileWaiting = {});
// The whole dialog: empty when cancelled or when no dialog program is installed.
std::vector<std::string> runDesktopFileDialog(const FileSelectorRequest& request,
                                              const std::function<void()>& whileWaiting = {});
// The message box; the message goes to standard error when no dialog program is installed.
void runDesktopMessage(const MessageRequest& request, const std::function<void()>& whileWaiting = {});

class X11Window final : public PlatformWindow {
 public:
  // A mapped child window of parent (an X11 window id) on a new connection to $DISPLAY; null when no
  // display can be opened or parent is no window there.
  static std::unique_ptr<X11Window> open(void* parent, const CRect& size);
  // Destroys the window (unless the server already did) and closes the connection.
  ~X11Window() override;
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  void setClient(PlatformWindowClient* newClient) override;
  bool setSize(CCoord width, CCoord height) override;
  void present(const Image& backBuffer, const std::vector<CRect>& rects) override;
  // X grabs the pointer for the window between a press and its release by itself.
  void setMouseCapture(bool captured) override;
  std::uint64_t currentTimeMs() const override;
  void pump() override;
  // Modal: the list is shown under the anchor (above it where the screen ends) until an entry is
  // clicked, or a click outside, Escape or the window's end dismisses it. Up, Down and Return choose
  // by keyboard. The editor's window keeps repainting meanwhile; its input is dropped.
  std::optional<std::int32_t> runPopupMenu(const PopupMenuRequest& request) override;
  // Modal: a desktop dialog program; the editor's window keeps repainting while it runs and its input
  // is dropped. Cancel when no dialog program is installed.
  std::vector<std::string> runFileSelector(const FileSelectorRequest& request) override;
  // Modal in the same way, through the same desktop program.
  void showMessage(const MessageRequest& request) override;

  // The child window's id.
  unsigned long nativeWindow() const noexcept;
  // False once the server destroyed the window (its parent went first) or the connection was lost.
  bool isAlive() const noexcept;
  // X errors caught on this window's connection so far.
  int caughtErrors() const noexcept;

 private:
  class State;
  explicit X11Window(std::unique_ptr<State> state);
  std::unique_ptr<State> state;
};

// The X11 window of a frame, or null when the frame has another kind or none.
X11Window* x11WindowOf(const CFrame* frame) noexcept;

}  // namespace kit
