/*
 * Supplies the window the kit falls back to without a window system, and the factory that picks
 * between it and an X11 window. The headless window only keeps state: presents are counted and
 * their rects recorded, pop-ups and file dialogs take answers from first-in first-out scripts and
 * log each request, and a fake millisecond clock fires the client's timers only when advance is
 * called. Injected mouse and key events go to the client set by setClient, and while none is set
 * they are dropped with a not-handled result.
 */
#include "platform/kit/headless_window.h"

#include "platform/kit/frame.h"
#include "platform/kit/utf8.h"
#ifdef EMBERLINE_KIT_X11
#include "platform/kit/x11_window.h"
#endif

namespace kit {

namespace {
// Only its address matters.
const char headlessParent = 0;
}  // namespace

// The returned address lets a caller ask for a headless window on purpose: createPlatformWindow
// compares against it and never hands it to X11.
void* headlessParentWindow() noexcept { return const_cast<char*>(&headlessParent); }

// Without X11 compiled in, or with a null parent, the result is always headless, sized from the
// rect's width and height.
std::unique_ptr<PlatformWindow> createPlatformWindow(void* systemWindow, const CRect& size) {
#ifdef EMBERLINE_KIT_X11
  // A host's parent is an X11 window id. When no display can be opened (no $DISPLAY, or the server
  // refuses us) or the parent is no window there, the editor still opens and works, invisibly, on a
  // headless window rather than failing the host's open.
  if (systemWindow && systemWindow != headlessParentWindow())
    if (auto window = X11Window::open(systemWindow, size)) return window;
#endif
  return std::make_unique<HeadlessWindow>(size.getWidth(), size.getHeight());
}

HeadlessWindow* headlessWindowOf(const CFrame* frame) noexcept {
  return frame ? dynamic_cast<HeadlessWindow*>(frame->getPlatformWindow()) : nullptr;
}

bool HeadlessWindow::setSize(CCoord width, CCoord height) {
  size = CPoint(width, height);
  return true;
}

// The picture itself is not kept; only the rects of the latest present are stored, replacing those
// before.
void HeadlessWindow::present(const Image&, const std::vector<CRect>& rects) {
  ++presents;
  presented = rects;
}

std::optional<std::int32_t> HeadlessWindow::runPopupMenu(const PopupMenuRequest& request) {
  menus.push_back(request);
  // A scripted entry may itself be nullopt, so a script can dismiss a particular pop-up while
  // later ones still get answers.
  if (menuScript.empty()) return std::nullopt;
  const auto answer = menuScript.front();
  menuScript.pop_front();
  return answer;
}

std::vector<std::string> HeadlessWindow::runFileSelector(const FileSelectorRequest& request) {
  files.push_back(request);
  if (fileScript.empty()) return {};
  auto answer = std::move(fileScript.front());
  fileScript.pop_front();
  return answer;
}

// Example: clock 100, advance(50) gives target 150; timers due at 120 and 140 fire with the clock
// set to 120, then 140, and the clock ends at 150. The next due time is asked again after each
// firing, so a timer that reschedules itself within the target fires again in the same call.
void HeadlessWindow::advance(std::uint64_t ms) {
  const std::uint64_t target = clock + ms;
  while (client) {
    const auto due = client->platformNextTimerDue();
    if (!due || *due > target) break;
    // An overdue timer fires without moving the clock back.
    if (*due > clock) clock = *due;
    client->platformFireTimers();
  }
  clock = target;
}

CMouseEventResult HeadlessWindow::mouseDown(CPoint where, CButtonState buttons) {
  return client ? client->platformOnMouseDown(where, buttons) : kMouseEventNotHandled;
}

CMouseEventResult HeadlessWindow::mouseMove(CPoint where, CButtonState buttons) {
  return client ? client->platformOnMouseMoved(where, buttons) : kMouseEventNotHandled;
}

CMouseEventResult HeadlessWindow::mouseUp(CPoint where, CButtonState buttons) {
  return client ? client->platformOnMouseUp(where, buttons) : kMouseEventNotHandled;
}

CMouseEventResult HeadlessWindow::click(CPoint where, CButtonState buttons) {
  // The up is sent whatever the down answered, so every click is a complete press.
  const CMouseEventResult result = mouseDown(where, buttons);
  mouseUp(where, buttons);
  return result;
}

void HeadlessWindow::mouseLeave() {
  if (client) client->platformOnMouseExited();
}

bool HeadlessWindow::wheel(CPoint where, float distance, CButtonState buttons, CMouseWheelAxis axis) {
  return client && client->platformOnMouseWheel(where, axis, distance, buttons);
}

std::int32_t HeadlessWindow::keyDown(VstKeyCode key) {
  return client ? client->platformOnKeyDown(key) : kKeyNotHandled;
}

std::int32_t HeadlessWindow::keyUp(VstKeyCode key) { return client ? client->platformOnKeyUp(key) : kKeyNotHandled; }

std::int32_t HeadlessWindow::pressKey(VstVirtualKey key, std::uint8_t modifiers) {
  const VstKeyCode code{0, key, modifiers};
  const std::int32_t result = keyDown(code);
  keyUp(code);
  return result;
}

void HeadlessWindow::typeText(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    // The loop has no increment of its own: utf8::decodeNext moves `at` past the character it
    // decodes, which is sent with no virtual key.
    const VstKeyCode code{utf8::decodeNext(text, at), 0, 0};
    keyDown(code);
    keyUp(code);
  }
}

}  // namespace kit
