// The plug-in's editor inside a host window: where the shim puts it, how big it says it is, and what
// happens when the host's window or the X server goes first. Needs an X display (tools/with_xvfb.sh
// gives one); the X server that goes is one of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "adapter/editor_window.h"
#include "adapter/plugin_wrapper.h"
#include "tests/kit/x11_fixture.h"
#include "tests/support/private_x_server.h"

namespace adapter {
namespace {

struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class EditorEmbedding : public ::testing::Test {
 protected:
  static constexpr int kParentWidth = 600;
  static constexpr int kParentHeight = 500;

  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
    lock.emplace();
    ASSERT_TRUE(host.get());
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    parent = host.createWindow(10, 10, kParentWidth, kParentHeight);
  }
  void TearDown() override {
    shim.reset();
    if (host.get() && parent) {
      XDestroyWindow(host.get(), parent);
      XSync(host.get(), False);
    }
  }

  void load(bool offline) {
    shim = std::make_unique<CPluginWrapper>(0);
    shim->SetCallback(nullptr, offline);
    shim->SetLibraryFolder(EMBERLINE_VST_DIR);
    ASSERT_TRUE(shim->LoadPlugin("VOQ Emberlet.so"));
    shim->SetSampleRate(44100.0f);
    shim->SetBlockSize(32);
    shim->Resume();
  }

  void* parentHandle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)); }

  Geometry geometry(Window window) const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(host.get(), window, &attributes);
    return {attributes.x, attributes.y, attributes.width, attributes.height};
  }

  std::optional<x11test::DisplayLock> lock;
  x11test::Connection host;
  Window parent = 0;
  std::unique_ptr<CPluginWrapper> shim;
};

// The reduced edition's editor: 450 x 377.
constexpr int kEditorWidth = 450;
constexpr int kEditorHeight = 377;

TEST_F(EditorEmbedding, EditorSitsAtTheBottomOfTheHostWindow) {
  load(false);
  std::int32_t width = 0, height = 0;
  // Asked before any host window exists: the shim opens the editor where nobody sees it.
  shim->GetEditorSize(&width, &height);
  EXPECT_EQ(width, kEditorWidth);
  EXPECT_EQ(height, kEditorHeight);

  shim->OpenEditor(parentHandle());
  ASSERT_TRUE(shim->IsEditorOpen());
  const Window child = shim->EditorWindowId();
  ASSERT_NE(child, 0u);
  EXPECT_EQ(host.children(parent), std::vector<Window>{child});
  // The plug-in drew its own window into ours.
  EXPECT_EQ(host.children(child).size(), 1u);
  const Geometry placed = geometry(child);
  EXPECT_EQ(placed.x, 0);
  EXPECT_EQ(placed.y, kParentHeight - kEditorHeight);
  EXPECT_EQ(placed.width, kEditorWidth);
  EXPECT_EQ(placed.height, kEditorHeight);
  shim->GetEditorSize(&width, &height);
  EXPECT_EQ(height, kEditorHeight);

  // Opening again while open changes nothing.
  shim->OpenEditor(parentHandle());
  EXPECT_EQ(shim->EditorWindowId(), child);
  shim->CloseEditor();
  EXPECT_FALSE(shim->IsEditorOpen());
  XSync(host.get(), False);
  EXPECT_TRUE(host.children(parent).empty());
}

TEST_F(EditorEmbedding, OfflineEditorKeepsItsSizeOverReopening) {
  load(true);
  for (int open = 0; open < 3; ++open) {
    SCOPED_TRACE(open);
    shim->OpenEditor(parentHandle());
    ASSERT_TRUE(shim->IsEditorOpen());
    std::int32_t width = 0, height = 0;
    shim->GetEditorSize(&width, &height);
    EXPECT_EQ(width, kEditorWidth);
    EXPECT_EQ(height, kEditorHeight + 32);
    const Geometry placed = geometry(shim->EditorWindowId());
    // A strip of 32 pixels stays free below the editor.
    EXPECT_EQ(placed.y, kParentHeight - kEditorHeight - 32);
    EXPECT_EQ(placed.height, kEditorHeight);
    shim->CloseEditor();
  }
}

TEST_F(EditorEmbedding, HostWindowGoingFirstClosesTheEditor) {
  load(false);
  shim->OpenEditor(parentHandle());
  ASSERT_TRUE(shim->IsEditorOpen());
  XDestroyWindow(host.get(), parent);
  XSync(host.get(), False);
  parent = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (shim->IsEditorOpen() && std::chrono::steady_clock::now() < end) {
    shim->EditorIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(shim->IsEditorOpen());
  // Reopening into a window that no longer exists does nothing.
  shim->OpenEditor(reinterpret_cast<void*>(std::uintptr_t{0x7fffff}));
  EXPECT_FALSE(shim->IsEditorOpen());
}

TEST_F(EditorEmbedding, EditorShowsThePluginsPixels) {
  load(false);
  shim->OpenEditor(parentHandle());
  ASSERT_TRUE(shim->IsEditorOpen());
  const Window child = shim->EditorWindowId();
  // Idle as the host does until the editor has painted something other than one colour.
  bool painted = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!painted && std::chrono::steady_clock::now() < end) {
    shim->EditorIdle();
    const kit::Image shot = host.screenshot(child, kEditorWidth, kEditorHeight);
    const CColor first = shot.pixel(0, 0);
    for (int y = 0; y < kEditorHeight && !painted; y += 7)
      for (int x = 0; x < kEditorWidth && !painted; x += 7) {
        const CColor pixel = shot.pixel(x, y);
        painted = pixel.red != first.red || pixel.green != first.green || pixel.blue != first.blue;
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(painted);
}

// The host's error handler, counting what reaches it, and another library's, which like many puts
// its own in place around its Xlib calls and then puts back what it found.
std::atomic<int> hostErrors{0};
int countingHostHandler(Display*, XErrorEvent*) {
  ++hostErrors;
  return 0;
}
int otherLibraryHandler(Display*, XErrorEvent*) {
  return 0;
}

// The shim's windows catch the errors of their own connections and never set the process's
// handler: another library swapping its own in and out meanwhile always finds the host's and puts
// it back, and an error of the host's connection reaches the host.
TEST_F(EditorEmbedding, EditorWindowsLeaveTheProcesssErrorHandlerToTheHost) {
  XSetErrorHandler(&countingHostHandler);
  hostErrors = 0;
  constexpr int kThreads = 3, kRounds = 20;
  std::atomic<bool> done{false};
  std::thread otherLibrary([&] {
    while (!done.load()) {
      const XErrorHandler found = XSetErrorHandler(&otherLibraryHandler);
      std::this_thread::yield();
      XSetErrorHandler(found);
    }
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        const auto window = EditorWindow::create(parent, 0, 0, 100, 80);
        ASSERT_NE(window, nullptr);
        window->moveResize(10, 10, 60, 40);
        EXPECT_FALSE(window->gone());
        EXPECT_TRUE(EditorWindow::clientRect(window->id()).has_value());
      }
    });
  for (std::thread& thread : threads) thread.join();
  done = true;
  otherLibrary.join();

  const XErrorHandler current = XSetErrorHandler(&countingHostHandler);
  EXPECT_EQ(current, &countingHostHandler);
  XSetErrorHandler(current);
  EXPECT_FALSE(EditorWindow::clientRect(0x7fffff).has_value()) << "no such window";
  EXPECT_EQ(hostErrors, 0) << "the shim's errors are its own";
  const Window gone = host.createWindow(0, 0, 10, 10);
  XDestroyWindow(host.get(), gone);
  XMapWindow(host.get(), gone);
  XSync(host.get(), False);
  EXPECT_EQ(hostErrors, 1) << "the host's error reached the host";
}

// A host's I/O error handler that returns, so that the host may live on after a connection of its
// own broke; Xlib then calls the broken connection's exit handler, whose default ends the process.
int returningHostIOErrorHandler(Display*) {
  return 0;
}

// A host with editors open in two shims, in windows on an X server of the test's own, which is then
// killed while the host goes on redrawing and idling the editors. Answers the process's exit status:
// 0 when the host lived on and both editors closed.
int shimEditorsLoseTheirServer() {
  constexpr int kIdlesBeforeTheKill = 3;
  constexpr auto kIdlePeriod = std::chrono::milliseconds(5);
  constexpr auto kTimeToClose = std::chrono::seconds(2);
  testsupport::PrivateServer server;
  if (server.display().empty()) return 3;
  ::setenv("DISPLAY", server.display().c_str(), 1);
  // As a host does: its error handler returns too, and neither is ever the shim's to set.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XSetIOErrorHandler(&returningHostIOErrorHandler);
  std::vector<Window> parents;
  {
    // The host's windows stay when its connection closes, so that only the shims talk to the server.
    const x11test::Connection host;
    if (!host.get()) return 4;
    XSetCloseDownMode(host.get(), RetainPermanent);
    for (int i = 0; i < 2; ++i) parents.push_back(host.createWindow(0, 0, 600, 500));
  }
  std::vector<std::unique_ptr<CPluginWrapper>> shims;
  for (std::size_t i = 0; i < parents.size(); ++i) {
    auto shim = std::make_unique<CPluginWrapper>(0);
    shim->SetCallback(nullptr, false);
    shim->SetLibraryFolder(EMBERLINE_VST_DIR);
    if (!shim->LoadPlugin("VOQ Emberlet.so")) return 5;
    shim->OpenEditor(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parents[i])));
    if (!shim->IsEditorOpen()) return 6;
    shims.push_back(std::move(shim));
  }
  const auto idle = [&] {
    for (const auto& shim : shims) {
      shim->RedrawEditor();
      shim->EditorIdle();
    }
    std::this_thread::sleep_for(kIdlePeriod);
  };
  for (int i = 0; i < kIdlesBeforeTheKill; ++i) idle();
  server.kill();
  const auto open = [&] {
    return std::any_of(shims.begin(), shims.end(), [](const auto& s) { return s->IsEditorOpen(); });
  };
  const auto end = std::chrono::steady_clock::now() + kTimeToClose;
  while (open() && std::chrono::steady_clock::now() < end) idle();
  if (open()) return 7;
  shims.clear();
  return 0;
}

// Run in a process of its own, started afresh rather than forked from this one: a window that lets
// Xlib end the process fails the test instead of ending the test program.
TEST(EditorServerLoss, TheHostLivesOnAndTheEditorsClose) {
  if (!testsupport::PrivateServer::installed()) GTEST_SKIP() << "needs Xvfb";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(shimEditorsLoseTheirServer()), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace adapter
