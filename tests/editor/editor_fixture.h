// The full edition's effect hosted in-process by our host (so every call to the host is logged),
// with its editor opened on a headless window that the tests drive with mouse and keys.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "editor/emberline2_layout.h"
#include "editor/emberline_editor.h"
#include "effect/emberline2.h"
#include "platform/kit/headless_window.h"
#include "platform/kit/kit.h"
#include "platform/vsthost/vst_host.h"
#include "tests/support/temp_settings.h"

namespace editortest {

// What the host heard from the plug-in about parameters.
struct HostEvent {
  enum Kind { Automate, BeginEdit, EndEdit };
  Kind kind;
  VstInt32 index;
  friend bool operator==(const HostEvent&, const HostEvent&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const HostEvent& event) {
  constexpr const char* kNames[] = {"automate", "beginEdit", "endEdit"};
  return out << kNames[event.kind] << "(" << event.index << ")";
}

inline CPoint centreOf(std::string_view field) {
  const auto* spec = emberline2::layout::findControl(field);
  EXPECT_NE(spec, nullptr) << field;
  return spec ? spec->rect.getCenter() : CPoint();
}

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.attach([](audioMasterCallback audioMaster) {
      auto* plugin = new emberline2::Emberline(
          audioMaster, [](effect::EmberlineEffect& e) { return std::make_unique<emberline2::EmberlineEditor>(&e); });
      return plugin->getAeffect();
    })) << host.error();
  }

  emberline2::Emberline& effect() const { return *static_cast<emberline2::Emberline*>(host.effect()->object); }
  emberline2::EmberlineEditor& editor() const {
    return dynamic_cast<emberline2::EmberlineEditor&>(*effect().getEditor());
  }
  CFrame& frame() const { return *editor().getFrame(); }
  kit::HeadlessWindow& window() const { return *kit::headlessWindowOf(editor().getFrame()); }

  void open() {
    ASSERT_TRUE(editor().open(kit::headlessParentWindow()));
    ASSERT_NE(kit::headlessWindowOf(editor().getFrame()), nullptr);
    host.callbacks().clearLog();
  }

  template <class View = CControl>
  View& control(std::string_view field) const {
    auto* view = dynamic_cast<View*>(editor().view(field));
    EXPECT_NE(view, nullptr) << field;
    return *view;
  }

  void click(std::string_view field, CButtonState buttons = kLButton) { window().click(centreOf(field), buttons); }
  void idle(int calls = 1) {
    for (int i = 0; i < calls; ++i) editor().idle();
  }

  std::vector<HostEvent> hostEvents() const {
    std::vector<HostEvent> events;
    for (const vsthost::HostCall& call : host.callbacks().calls()) {
      if (call.opcode == audioMasterAutomate) events.push_back({HostEvent::Automate, call.index});
      if (call.opcode == audioMasterBeginEdit) events.push_back({HostEvent::BeginEdit, call.index});
      if (call.opcode == audioMasterEndEdit) events.push_back({HostEvent::EndEdit, call.index});
    }
    return events;
  }

  testsupport::TempSettingsRoot settings;
  vsthost::Host host;
};

}  // namespace editortest
