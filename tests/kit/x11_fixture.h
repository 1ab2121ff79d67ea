// The host's side of the X11 tests: a display connection of the test's own, a parent window on it,
// input injected as a user's through XTest (so that grabs and focus apply as for real input), and
// screenshots. Every test here is skipped when $DISPLAY is unset; tools/with_xvfb.sh gives one.
// The pointer, the keyboard and the screen are the display's, so tests on one display take turns,
// also across processes (ctest -j).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/kit/kit.h"
#include "platform/kit/x11_window.h"

// After the kit's headers: Xlib's macros must not reach them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace x11test {

inline bool haveDisplay() {
  const char* name = std::getenv("DISPLAY");
  return name && *name;
}

#define SKIP_WITHOUT_DISPLAY() \
  if (!::x11test::haveDisplay()) GTEST_SKIP() << "no X display; run under tools/with_xvfb.sh"

// Held while a test uses the display.
class DisplayLock {
 public:
  DisplayLock() {
    std::string name = std::getenv("DISPLAY");
    for (char& c : name)
      if (c == '/' || c == ':') c = '_';
    const auto path = std::filesystem::temp_directory_path() / ("emberline-x11-tests" + name + ".lock");
    fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) ::flock(fd, LOCK_EX);
  }
  ~DisplayLock() {
    if (fd >= 0) ::close(fd);
  }
  DisplayLock(const DisplayLock&) = delete;
  DisplayLock& operator=(const DisplayLock&) = delete;

 private:
  int fd = -1;
};

// Pixels differing between a screenshot and the expected picture, in their common part; the first
// one is described in where.
inline int countMismatches(const kit::Image& shot, const kit::Image& expected, std::string& where) {
  int count = 0;
  for (int y = 0; y < std::min(shot.height(), expected.height()); ++y)
    for (int x = 0; x < std::min(shot.width(), expected.width()); ++x) {
      const CColor a = shot.pixel(x, y);
      const CColor b = expected.pixel(x, y);
      if (a.red == b.red && a.green == b.green && a.blue == b.blue) continue;
      if (count++ == 0) {
        std::ostringstream text;
        text << '(' << x << ", " << y << "): shown " << int{a.red} << ',' << int{a.green} << ',' << int{a.blue}
             << ", expected " << int{b.red} << ',' << int{b.green} << ',' << int{b.blue};
        where = text.str();
      }
    }
  return count;
}

// One connection to the display, as a host or a user has.
class Connection {
 public:
  Connection() : display(XOpenDisplay(nullptr)) {}
  ~Connection() {
    if (display) XCloseDisplay(display);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* get() const noexcept { return display; }
  Window root() const { return DefaultRootWindow(display); }

  // A mapped top-level window, as a host's editor window.
  Window createWindow(int x, int y, int width, int height) const {
    const Window window = XCreateSimpleWindow(display, root(), x, y, static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), 0, 0, WhitePixel(display, 0));
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    do XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    return window;
  }

  kit::Image screenshot(Window window, int width, int height) const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    kit::PixelFormat format;
    format.redMask = static_cast<std::uint32_t>(attributes.visual->red_mask);
    format.greenMask = static_cast<std::uint32_t>(attributes.visual->green_mask);
    format.blueMask = static_cast<std::uint32_t>(attributes.visual->blue_mask);
    kit::Image shot(width, height);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return shot;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        shot.setPixel(x, y, kit::unpackPixel(format, static_cast<std::uint32_t>(XGetPixel(image, x, y))));
    XDestroyImage(image);
    return shot;
  }

  std::vector<Window> children(Window window) const {
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &root, &parent, &list, &count)) result.assign(list, list + count);
    if (list) XFree(list);
    return result;
  }

  // A mapped override-redirect window on the root: a pop-up.
  Window findPopup() const {
    for (Window window : children(root())) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display, window, &attributes) && attributes.override_redirect &&
          attributes.map_state == IsViewable)
        return window;
    }
    return 0;
  }

  // Input a user makes, at a point of window.
  void moveTo(Window window, int x, int y) const {
    int rx = 0;
    int ry = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, root(), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
    XSync(display, False);
  }
  void button(Window window, int x, int y, unsigned int which, bool down) const {
    moveTo(window, x, y);
    XTestFakeButtonEvent(display, which, down ? True : False, CurrentTime);
    XSync(display, False);
  }
  void click(Window window, int x, int y, unsigned int which = Button1) const {
    button(window, x, y, which, true);
    button(window, x, y, which, false);
  }
  // Keys go where the server's keyboard focus is.
  void key(KeySym keySym, bool down) const {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keySym), down ? True : False, CurrentTime);
    XSync(display, False);
  }
  void type(KeySym keySym) const {
    key(keySym, true);
    key(keySym, false);
  }
  // The pointer's buttons and the modifier keys outlive the client that pressed them: a test that
  // stopped half way must not leave them down for the next.
  void releaseAll() const {
    for (unsigned int which : {Button1, Button2, Button3}) XTestFakeButtonEvent(display, which, False, CurrentTime);
    for (KeySym modifier : {XK_Shift_L, XK_Control_L, XK_Alt_L}) key(modifier, false);
    XSync(display, False);
  }

 private:
  Display* display;
};

// A frame opened into a parent window of the test's own connection, as a host opens an editor.
class X11Test : public ::testing::Test {
 protected:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 120;

  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
    lock.emplace();
    ASSERT_TRUE(host.get()) << "$DISPLAY is set but cannot be opened";
    // As a host would: the tests look at windows that may vanish under them (the pop-up closing).
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    host.releaseAll();
    parent = host.createWindow(40, 30, kWidth, kHeight);
  }
  void TearDown() override {
    if (frame) frame->close();
    if (host.get() && parent) {
      XDestroyWindow(host.get(), parent);
      XSync(host.get(), False);
    }
  }

  void* parentHandle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)); }

  // Opens the frame into the parent window; the view tree is made by build.
  void open(const std::function<void(CFrame&)>& build = {}) {
    frame = owned(new CFrame(CRect(0, 0, kWidth, kHeight), parentHandle(), nullptr));
    window = kit::x11WindowOf(frame.get());
    ASSERT_NE(window, nullptr) << "a real parent gives an X11 window";
    if (build) build(*frame);
  }

  // Idles the frame, as the host's idle calls do, until done or timeoutMs passed.
  bool idleUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      if (frame) frame->idle();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void idleFor(int ms) {
    idleUntil([] { return false; }, ms);
  }

  Window child() const { return static_cast<Window>(window->nativeWindow()); }
  kit::Image screenshot() const { return host.screenshot(child(), kWidth, kHeight); }

  // Idles until the window shows expected (the server may map and expose it a little later).
  ::testing::AssertionResult shows(const kit::Image& expected) {
    std::string where;
    int mismatches = 0;
    const bool same = idleUntil([&] { return (mismatches = countMismatches(screenshot(), expected, where)) == 0; });
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatches << " pixels differ, first at " << where;
  }

  std::optional<DisplayLock> lock;  // first in, last out
  Connection host;
  Window parent = 0;
  SharedPointer<CFrame> frame;
  kit::X11Window* window = nullptr;
};

}  // namespace x11test
