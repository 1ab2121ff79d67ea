// The X11 window under a real X server: the frame's picture on screen pixel for pixel as the
// headless render, the user's mouse, wheel and keys reaching the views, timers from idle, closing
// and reopening, a parent destroyed under the editor, and the fallbacks to a headless window.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kit/headless_window.h"
#include "tests/kit/kit_fixture.h"
#include "tests/kit/x11_fixture.h"
#include "tests/support/private_x_server.h"
#include "tests/support/temp_settings.h"

namespace {

using x11test::X11Test;

constexpr std::int32_t kButtonTag = 5;
constexpr CRect kButtonRect(20, 20, 60, 50);
constexpr CRect kTextRect(80, 20, 180, 40);
constexpr CRect kKnobRect(20, 70, 60, 110);

// The same little editor for the X11 frame and its headless twin.
struct EditorViews {
  COnOffButton* button = nullptr;
  CTextEdit* text = nullptr;
  CKnob* knob = nullptr;

  void build(CFrame& frame, CControlListener* listener) {
    frame.setBackgroundColor(MakeCColor(30, 60, 90));
    const auto strip = makeOwned<CBitmap>(kittest::filmStrip(40, 30, 2));
    button = new COnOffButton(kButtonRect, listener, kButtonTag, strip.get());
    frame.addView(button);
    text = new CTextEdit(kTextRect, listener, 6, "Emberline");
    text->setFontColor(kYellowCColor);
    text->setBackColor(MakeCColor(10, 10, 10));
    frame.addView(text);
    knob = new CKnob(kKnobRect, listener, 7, nullptr, nullptr);
    frame.addView(knob);
  }
};

class X11EditorTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    open([this](CFrame& f) { views.build(f, &listener); });
    twin.build(*headless, nullptr);
    headless->idle();
  }

  kittest::RecordingListener listener;
  EditorViews views;
  SharedPointer<CFrame> headless =
      owned(new CFrame(CRect(0, 0, kWidth, kHeight), std::make_unique<kit::HeadlessWindow>(kWidth, kHeight)));
  EditorViews twin;
};

TEST_F(X11EditorTest, ShowsTheHeadlessRenderPixelForPixel) {
  EXPECT_TRUE(shows(headless->getBackBuffer()));
  EXPECT_EQ(host.children(parent), std::vector<Window>{child()}) << "one child window inside the host's";
  XWindowAttributes attributes{};
  XGetWindowAttributes(host.get(), child(), &attributes);
  EXPECT_EQ(attributes.width, kWidth);
  EXPECT_EQ(attributes.height, kHeight);
}

TEST_F(X11EditorTest, AClickTogglesTheButtonAndTheScreenFollows) {
  ASSERT_TRUE(shows(headless->getBackBuffer()));
  const CPoint centre = kButtonRect.getCenter();
  host.click(child(), static_cast<int>(centre.x), static_cast<int>(centre.y));
  ASSERT_TRUE(idleUntil([&] { return views.button->getValue() == 1.0f; }));
  EXPECT_EQ(listener.values, std::vector<float>{1.0f});
  EXPECT_EQ(listener.begins, 1);
  EXPECT_EQ(listener.ends, 1);

  kit::headlessWindowOf(headless.get())->click(centre);
  headless->idle();
  EXPECT_EQ(twin.button->getValue(), 1.0f);
  EXPECT_TRUE(shows(headless->getBackBuffer()));
}

TEST_F(X11EditorTest, TheWheelTurnsTheKnobAndRepaintsAfterExposure) {
  const float before = views.knob->getValue();
  const CPoint centre = kKnobRect.getCenter();
  host.click(child(), static_cast<int>(centre.x), static_cast<int>(centre.y), Button4);
  ASSERT_TRUE(idleUntil([&] { return views.knob->getValue() > before; }));
  const float up = views.knob->getValue();
  host.click(child(), static_cast<int>(centre.x), static_cast<int>(centre.y), Button5);
  ASSERT_TRUE(idleUntil([&] { return views.knob->getValue() < up; }));

  // Covered and uncovered again, the window is put back from its kept picture without a redraw.
  ASSERT_TRUE(shows(headless->getBackBuffer()));
  const Window cover = host.createWindow(40, 30, kWidth, kHeight);
  XDestroyWindow(host.get(), cover);
  XSync(host.get(), False);
  EXPECT_TRUE(shows(headless->getBackBuffer()));
}

TEST_F(X11EditorTest, ADragFollowsThePointerBeyondTheWindow) {
  kit::setKnobMode(kLinearMode);
  const float before = views.knob->getValue();
  const CPoint centre = kKnobRect.getCenter();
  const int x = static_cast<int>(centre.x);
  const int y = static_cast<int>(centre.y);
  host.button(child(), x, y, Button1, true);
  host.moveTo(child(), x, y - 40);
  host.moveTo(child(), x, -60);  // above the editor: the press keeps the pointer ours
  ASSERT_TRUE(idleUntil([&] { return views.knob->getValue() > before + 0.3f; })) << views.knob->getValue();
  EXPECT_EQ(listener.begins, 1);
  EXPECT_EQ(listener.ends, 0) << "still held";
  host.button(child(), x, -60, Button1, false);
  ASSERT_TRUE(idleUntil([&] { return listener.ends == 1; }));
  EXPECT_FALSE(frame->hasMouseCapture());
  kit::setKnobMode(kCircularMode);
}

TEST_F(X11EditorTest, TypingGoesToTheFocusedTextField) {
  const CPoint centre = kTextRect.getCenter();
  host.click(child(), static_cast<int>(centre.x), static_cast<int>(centre.y));
  ASSERT_TRUE(idleUntil([&] { return views.text->isEditingText(); }));
  host.moveTo(parent, kWidth + 50, kHeight + 50);  // the keys follow the focus, not the pointer
  for (KeySym key : {XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_space, XK_2}) host.type(key);
  host.key(XK_Shift_L, true);
  host.type(XK_x);
  host.key(XK_Shift_L, false);
  ASSERT_TRUE(idleUntil([&] { return views.text->getTypedText() == "Ember 2X"; })) << views.text->getTypedText();
  host.type(XK_Return);
  ASSERT_TRUE(idleUntil([&] { return !views.text->isEditingText(); }));
  EXPECT_STREQ(views.text->getText(), "Ember 2X");
}

TEST_F(X11EditorTest, TimersRunFromIdleOnTheRealClock) {
  int ticks = 0;
  const auto timer = makeOwned<CVSTGUITimer>(
      frame.get(), [&](CVSTGUITimer*) { ++ticks; }, 20);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ticks, 0) << "no idle, no timer";
  const auto start = window->currentTimeMs();
  ASSERT_TRUE(idleUntil([&] { return ticks >= 3; }, 2000));
  EXPECT_GE(window->currentTimeMs() - start, 40u);
}

// A view that records what reached it.
class RecordingView : public CView {
 public:
  explicit RecordingView(const CRect& size) : CView(size) {}
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override {
    events.push_back("down " + describe(where, buttons));
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override {
    events.push_back("up " + describe(where, buttons));
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseExited(CPoint&, const CButtonState&) override {
    events.push_back("exited");
    return kMouseEventHandled;
  }
  bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override {
    events.push_back("wheel " + std::to_string(static_cast<int>(distance)) + " " + describe(where, buttons));
    return true;
  }
  void draw(CDrawContext*) override { setDirty(false); }

  std::vector<std::string> events;

 private:
  static std::string describe(const CPoint& where, const CButtonState& buttons) {
    std::string text = std::to_string(static_cast<int>(where.x)) + "," + std::to_string(static_cast<int>(where.y));
    for (const auto& [bit, name] :
         {std::pair{kLButton, " L"}, std::pair{kMButton, " M"}, std::pair{kRButton, " R"}, std::pair{kShift, " shift"},
          std::pair{kControl, " ctrl"}, std::pair{kAlt, " alt"}, std::pair{kDoubleClick, " double"}})
      if (buttons & bit) text += name;
    return text;
  }
};

TEST_F(X11Test, MouseButtonsModifiersDoubleClicksAndLeaving) {
  RecordingView* view = nullptr;
  open([&](CFrame& f) {
    view = new RecordingView(CRect(0, 0, kWidth, kHeight));
    f.addView(view);
  });
  using Events = std::vector<std::string>;
  host.click(child(), 30, 40);
  host.click(child(), 31, 41);
  ASSERT_TRUE(idleUntil([&] { return view->events.size() >= 4; }));
  EXPECT_EQ(view->events, (Events{"down 30,40 L", "up 30,40 L", "down 31,41 L double", "up 31,41 L"}));

  view->events.clear();
  idleFor(450);  // past the double-click time
  host.key(XK_Shift_L, true);
  host.key(XK_Control_L, true);
  host.click(child(), 50, 60, Button3);
  host.click(child(), 50, 60, Button4);
  host.key(XK_Control_L, false);
  host.key(XK_Shift_L, false);
  host.click(child(), 50, 60, Button2);
  host.click(child(), 50, 60, Button5);
  ASSERT_TRUE(idleUntil([&] { return view->events.size() >= 6; }));
  EXPECT_EQ(view->events, (Events{"down 50,60 R shift ctrl", "up 50,60 R shift ctrl", "wheel 1 50,60 shift ctrl",
                                  "down 50,60 M", "up 50,60 M", "wheel -1 50,60"}));

  view->events.clear();
  host.moveTo(child(), 60, 60);
  host.moveTo(parent, kWidth + 50, kHeight + 50);
  ASSERT_TRUE(idleUntil([&] { return !view->events.empty(); }));
  EXPECT_EQ(view->events, Events{"exited"});
  EXPECT_EQ(frame->getMouseOverView(), nullptr);
}

TEST_F(X11Test, ClosesCleanlyAndReopensIntoTheSameParent) {
  for (int round = 0; round < 3; ++round) {
    open([](CFrame& f) { f.setBackgroundColor(kGreenCColor); });
    EXPECT_TRUE(shows(kit::Image(kWidth, kHeight, kGreenCColor))) << "round " << round;
    frame->close();
    frame = nullptr;
    XSync(host.get(), False);
    EXPECT_TRUE(host.children(parent).empty()) << "the child window is destroyed with the frame";
  }
}

// The host's own error handler: it must stay in place and hear of none of the kit's errors.
int hostErrors = 0;
int hostErrorHandler(Display*, XErrorEvent*) {
  ++hostErrors;
  return 0;
}

TEST_F(X11Test, AParentDestroyedFirstLeavesTheEditorWorkingInvisibly) {
  const XErrorHandler before = XSetErrorHandler(&hostErrorHandler);
  hostErrors = 0;
  for (const bool idleBetween : {true, false}) {
    SCOPED_TRACE(idleBetween ? "idle before closing" : "closed at once");
    open([](CFrame& f) { f.setBackgroundColor(kRedCColor); });
    ASSERT_TRUE(idleUntil([&] { return window->isAlive(); }));
    int ticks = 0;
    const auto timer = makeOwned<CVSTGUITimer>(
        frame.get(), [&](CVSTGUITimer*) { ++ticks; }, 5);
    XDestroyWindow(host.get(), parent);
    XSync(host.get(), False);
    parent = 0;
    if (idleBetween) {
      EXPECT_TRUE(idleUntil([&] { return !window->isAlive(); })) << "the window's end is noticed";
      frame->invalid();
      EXPECT_TRUE(idleUntil([&] { return ticks > 0; })) << "timers go on";
      EXPECT_TRUE(frame->setSize(150, 100));
    }
    frame->close();
    frame = nullptr;
    EXPECT_EQ(XSetErrorHandler(&hostErrorHandler), &hostErrorHandler) << "the host's error handler is back";
    parent = host.createWindow(40, 30, kWidth, kHeight);
  }
  EXPECT_EQ(hostErrors, 0) << "the kit's errors are its own";
  XSetErrorHandler(before);
}

// The user kills the editor's client (xkill on it): only the kit's connection ends. The host's own
// connection and I/O error handler, which hears of nothing, go on.
int hostIOErrors = 0;
int hostIOErrorHandler(Display*) {
  ++hostIOErrors;
  return 0;
}

TEST_F(X11Test, AKilledClientIsNoticedAndTheHostHearsNothing) {
  const XIOErrorHandler before = XSetIOErrorHandler(&hostIOErrorHandler);
  hostIOErrors = 0;
  open([](CFrame& f) { f.setBackgroundColor(kRedCColor); });
  ASSERT_TRUE(idleUntil([&] { return window->isAlive(); }));
  XKillClient(host.get(), window->nativeWindow());
  XSync(host.get(), False);
  EXPECT_TRUE(idleUntil([&] { return !window->isAlive(); })) << "the lost connection is noticed";
  frame->invalid();
  EXPECT_TRUE(frame->setSize(150, 100));
  idleFor(50);
  frame->close();
  frame = nullptr;
  EXPECT_EQ(hostIOErrors, 0) << "the kit's lost connection is its own";
  EXPECT_EQ(XSetIOErrorHandler(before), &hostIOErrorHandler) << "the host's I/O error handler stayed";
  EXPECT_TRUE(host.children(parent).empty()) << "the server took the killed client's window";
}

TEST_F(X11Test, NoWindowOrNoDisplayGivesAHeadlessWindow) {
  const CRect size(0, 0, 100, 50);
  int notAWindow = 0;
  struct Case {
    const char* name;
    void* parent;
  } cases[] = {
      {"the headless sentinel", kit::headlessParentWindow()},
      {"no parent", nullptr},
      {"an id of no window", reinterpret_cast<void*>(std::uintptr_t{0x1234567})},
      {"a pointer, not an id", &notAWindow},
  };
  for (const Case& c : cases) {
    const auto made = kit::createPlatformWindow(c.parent, size);
    EXPECT_NE(dynamic_cast<kit::HeadlessWindow*>(made.get()), nullptr) << c.name;
  }
  EXPECT_NE(dynamic_cast<kit::X11Window*>(kit::createPlatformWindow(parentHandle(), size).get()), nullptr);
}

// Sets or unsets $DISPLAY for as long as it lives.
class ScopedDisplay {
 public:
  explicit ScopedDisplay(const char* value) {
    if (const char* old = std::getenv("DISPLAY")) previous = old;
    if (value)
      ::setenv("DISPLAY", value, 1);
    else
      ::unsetenv("DISPLAY");
  }
  ~ScopedDisplay() {
    if (previous)
      ::setenv("DISPLAY", previous->c_str(), 1);
    else
      ::unsetenv("DISPLAY");
  }
  ScopedDisplay(const ScopedDisplay&) = delete;
  ScopedDisplay& operator=(const ScopedDisplay&) = delete;

 private:
  std::optional<std::string> previous;
};

TEST(X11Fallback, WithoutADisplayAnEditorOpensHeadless) {
  for (const char* display : {static_cast<const char*>(nullptr), ":1999"}) {
    const ScopedDisplay scoped(display);
    const auto frame =
        owned(new CFrame(CRect(0, 0, 100, 50), reinterpret_cast<void*>(std::uintptr_t{0x400001}), nullptr));
    auto* headless = kit::headlessWindowOf(frame.get());
    ASSERT_NE(headless, nullptr) << (display ? display : "unset");
    frame->setBackgroundColor(kBlueCColor);
    frame->idle();
    EXPECT_EQ(headless->presentCount(), 1u) << "the editor works, invisibly";
    frame->close();
  }
}

// The server this test is to kill while the window puts its picture, or none.
std::atomic<testsupport::PrivateServer*> killDuringPut{nullptr};

}  // namespace

// The test's own XPutImage, which the kit linked into this program calls: Xlib's, after which the
// server is killed when the test asks for it. So the server goes at the one moment a check cannot
// catch by chance: after the window's last look at its connection and before the flush that ends
// its drawing.
extern "C" int XPutImage(Display* display, Drawable target, GC gc, XImage* image, int sourceX, int sourceY, int x,
                         int y, unsigned width, unsigned height) {
  using Put = int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned);
  static const auto xlibs = reinterpret_cast<Put>(::dlsym(RTLD_NEXT, "XPutImage"));
  const int result = xlibs(display, target, gc, image, sourceX, sourceY, x, y, width, height);
  if (testsupport::PrivateServer* server = killDuringPut.exchange(nullptr)) server->kill();
  return result;
}

namespace {

// A host that keeps Xlib's default I/O error handler, which ends the process on an I/O error of any
// connection; its server is killed while an editor draws. Answers the process's exit status: 0 when
// the host lived through it.
int hostWhoseServerGoesWhileTheEditorDraws() {
  testsupport::PrivateServer server;
  if (server.display().empty()) return 2;
  const ScopedDisplay scoped(server.display().c_str());
  Window parent = 0;
  {
    // The host's window stays when its connection closes, so that only the kit talks to the server.
    const x11test::Connection host;
    if (!host.get()) return 3;
    XSetCloseDownMode(host.get(), RetainPermanent);
    parent = host.createWindow(0, 0, 8, 8);
  }
  // Small enough that its picture waits in the connection's buffer for the flush.
  const auto frame = owned(new CFrame(CRect(0, 0, 8, 8), reinterpret_cast<void*>(std::uintptr_t{parent}), nullptr));
  auto* window = kit::x11WindowOf(frame.get());
  if (window == nullptr) return 4;
  frame->idle();
  killDuringPut = &server;
  frame->invalid();
  frame->idle();
  if (killDuringPut.load() != nullptr) return 5;  // nothing was drawn
  for (int i = 0; i < 5; ++i) frame->idle();
  const bool noticed = !window->isAlive();
  frame->close();
  return noticed ? 0 : 6;
}

// Run in a process of its own, started afresh: a window that lets Xlib end the process fails the
// test instead of ending the test program.
TEST(X11ServerLoss, AServerThatGoesWhileTheEditorDrawsLeavesTheHostAlive) {
  if (!testsupport::PrivateServer::installed()) GTEST_SKIP() << "needs Xvfb";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(hostWhoseServerGoesWhileTheEditorDraws()), testing::ExitedWithCode(0), "");
}

TEST(X11ServerLoss, TheEditorOutlivesItsXServer) {
  testsupport::PrivateServer server;
  if (server.display().empty()) GTEST_SKIP() << "needs Xvfb";
  const ScopedDisplay scoped(server.display().c_str());
  Window parent = 0;
  {
    // The host's window stays when its connection closes, so that only the kit talks to the server.
    const x11test::Connection host;
    ASSERT_TRUE(host.get());
    XSetCloseDownMode(host.get(), RetainPermanent);
    parent = host.createWindow(0, 0, 100, 80);
  }
  const auto frame = owned(new CFrame(CRect(0, 0, 100, 80), reinterpret_cast<void*>(std::uintptr_t{parent}), nullptr));
  auto* window = kit::x11WindowOf(frame.get());
  ASSERT_NE(window, nullptr);
  int ticks = 0;
  const auto timer = makeOwned<CVSTGUITimer>(
      frame.get(),
      [&](CVSTGUITimer*) {
        ++ticks;
        frame->invalid();
      },
      5);
  frame->idle();
  EXPECT_TRUE(window->isAlive());

  server.stop();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (window->isAlive() && std::chrono::steady_clock::now() < end) {
    frame->idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(window->isAlive()) << "the lost connection is noticed, and the process lives on";
  const int before = ticks;
  for (int i = 0; i < 10; ++i) {
    frame->idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(6));
  }
  EXPECT_GT(ticks, before) << "timers go on";
  frame->close();
}

TEST_F(X11Test, FileSelectorRunsTheDesktopDialog) {
  open();
  testsupport::TempDir programs;
  const auto zenity = programs.path() / "zenity";
  {
    std::FILE* file = std::fopen(zenity.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("#!/bin/sh\n/bin/sleep 0.2\necho /home/user/presets/Chosen\n", file);
    std::fclose(file);
  }
  std::filesystem::permissions(zenity, std::filesystem::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", programs.path().c_str(), 1);

  const auto selector = CNewFileSelector::create(frame.get(), CNewFileSelector::kSelectSaveFile);
  selector->setDefaultExtension({"VOQ Preset", "voq"});
  const bool chosen = selector->runModal();
  ::setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(chosen);
  EXPECT_STREQ(selector->getSelectedFile(0), "/home/user/presets/Chosen.voq");
  EXPECT_TRUE(window->isAlive());
}

}  // namespace
