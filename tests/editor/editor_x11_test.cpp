// The built VOQ Emberline2 library as a host on X11 meets it: loaded with dlopen, its editor opened
// into a top-level window of the host's own, drawn from the host's idle calls, clicked by a user
// (XTest), closed and opened again. What the window shows is checked against the same editor
// rendered headless in this process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "editions/emberline2/emberline2.h"
#include "editions/emberline2/emberline2_editor.h"
#include "editor/emberline2_layout.h"
#include "platform/kit/headless_window.h"
#include "platform/kit/kit.h"
#include "platform/vsthost/vst_host.h"
#include "tests/support/temp_settings.h"
// Last: it brings in Xlib, whose macros must not reach the headers above.
#include "tests/kit/x11_fixture.h"

namespace {

const std::filesystem::path kLibrary = std::filesystem::path(EMBERLINE_VST_DIR) / "VOQ Emberline2.so";

constexpr int kWidth = 450;
constexpr int kHeight = 460;

kit::Image crop(const kit::Image& image, const CRect& rect) {
  const int left = static_cast<int>(rect.left);
  const int top = static_cast<int>(rect.top);
  kit::Image part(static_cast<int>(rect.getWidth()), static_cast<int>(rect.getHeight()));
  for (int y = 0; y < part.height(); ++y)
    for (int x = 0; x < part.width(); ++x) part.setPixel(x, y, image.pixel(left + x, top + y));
  return part;
}

CRect rectOf(std::string_view field) {
  const auto* control = emberline2::layout::tables().findControl(field);
  EXPECT_NE(control, nullptr) << field;
  return control ? control->rect : CRect();
}

class EditorOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
    lock.emplace();
    ASSERT_TRUE(x.get()) << "$DISPLAY is set but cannot be opened";
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    x.releaseAll();

    ASSERT_TRUE(host.load(kLibrary)) << host.error();
    host.open();
    host.mainsChanged(true);
    const auto rect = host.editorRect();
    ASSERT_TRUE(rect.has_value());
    ASSERT_EQ(rect->right - rect->left, kWidth);
    ASSERT_EQ(rect->bottom - rect->top, kHeight);
    parent = x.createWindow(20, 10, kWidth, kHeight);
    // The pointer off the editor, so that no hover readout shows on one side only.
    x.moveTo(parent, kWidth + 40, kHeight + 40);

    ASSERT_TRUE(twin.attach([](audioMasterCallback audioMaster) {
      auto* plugin = new emberline2::Emberline(
          audioMaster, [](effect::EmberlineEffect& e) { return std::make_unique<emberline2::EmberlineEditor>(&e); });
      return plugin->getAeffect();
    })) << twin.error();
    twin.open();
    twin.mainsChanged(true);
    ASSERT_TRUE(twin.openEditor(kit::headlessParentWindow()));
    ASSERT_NE(kit::headlessWindowOf(twinFrame()), nullptr);
    idleTwin();
  }

  void TearDown() override {
    if (host.hasEffect()) {
      host.closeEditor();
      host.close();
    }
    twin.close();
    if (x.get() && parent) {
      XDestroyWindow(x.get(), parent);
      XSync(x.get(), False);
    }
  }

  void* parentHandle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)); }

  CFrame* twinFrame() const {
    auto* effect = static_cast<emberline2::Emberline*>(twin.effect()->object);
    return dynamic_cast<emberline2::EmberlineEditor&>(*effect->getEditor()).getFrame();
  }
  void idleTwin() {
    for (int i = 0; i < 5; ++i) twin.editorIdle();
  }

  // Idles the plug-in's editor, as a host's timer does, until done or timeoutMs passed.
  bool idleUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      host.editorIdle();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  kit::Image screenshot() const { return x.screenshot(parent, kWidth, kHeight); }

  // Idles until the host's window shows expected within area (the server maps and exposes the
  // editor's window a little after it is made).
  ::testing::AssertionResult shows(const kit::Image& expected, const CRect& area = CRect(0, 0, kWidth, kHeight)) {
    std::string where;
    int mismatches = 0;
    const kit::Image wanted = crop(expected, area);
    const bool same = idleUntil([&] {
      return (mismatches = x11test::countMismatches(crop(screenshot(), area), wanted, where)) == 0;
    });
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatches << " pixels differ, first at " << where << " of the area";
  }

  void clickOnScreen(std::string_view field) {
    const CPoint centre = rectOf(field).getCenter();
    x.click(parent, static_cast<int>(centre.x), static_cast<int>(centre.y));
  }

  std::optional<x11test::DisplayLock> lock;  // first in, last out
  x11test::Connection x;
  testsupport::TempSettingsRoot settings;
  vsthost::Host host;
  vsthost::Host twin;
  Window parent = 0;
};

TEST_F(EditorOnX11, ShowsTheHeadlessRenderInsideTheHostsWindow) {
  ASSERT_TRUE(host.openEditor(parentHandle()));
  EXPECT_TRUE(shows(twinFrame()->getBackBuffer()));
  EXPECT_EQ(x.children(parent).size(), 1u) << "one child window inside the host's";
}

TEST_F(EditorOnX11, AClickOnProcessFlipsParameterZeroAndAutomatesIt) {
  ASSERT_TRUE(host.openEditor(parentHandle()));
  ASSERT_TRUE(shows(twinFrame()->getBackBuffer()));
  const float before = host.getParameter(0);
  host.callbacks().clearLog();

  clickOnScreen("processButton");
  ASSERT_TRUE(idleUntil([&] { return host.getParameter(0) != before; })) << "parameter 0 stayed " << before;
  const float after = host.getParameter(0);
  EXPECT_EQ(after, before < 0.5f ? 1.0f : 0.0f);
  const auto automations = host.callbacks().automations();
  ASSERT_FALSE(automations.empty());
  for (const vsthost::AutomationEvent& event : automations) {
    EXPECT_EQ(event.index, 0);
    EXPECT_EQ(event.value, after);
  }

  // The button's new frame reaches the screen.
  kit::headlessWindowOf(twinFrame())->click(rectOf("processButton").getCenter());
  idleTwin();
  EXPECT_EQ(twin.getParameter(0), after);
  EXPECT_TRUE(shows(twinFrame()->getBackBuffer(), rectOf("processButton")));
}

TEST_F(EditorOnX11, ClosesReopensAndClosesWithThePlugin) {
  ASSERT_TRUE(host.openEditor(parentHandle()));
  ASSERT_TRUE(shows(twinFrame()->getBackBuffer()));
  host.closeEditor();
  XSync(x.get(), False);
  EXPECT_TRUE(x.children(parent).empty()) << "the editor's window goes with it";
  host.editorIdle();

  ASSERT_TRUE(host.openEditor(parentHandle()));
  EXPECT_TRUE(shows(twinFrame()->getBackBuffer())) << "reopened";
  EXPECT_EQ(x.children(parent).size(), 1u);
  host.closeEditor();
  XSync(x.get(), False);
  EXPECT_TRUE(x.children(parent).empty());

  host.mainsChanged(false);
  host.close();
  EXPECT_FALSE(host.hasEffect());
}

}  // namespace
