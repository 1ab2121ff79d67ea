// An edition's effect hosted in-process by our host (so every call to the host is logged), with
// its editor opened on a headless window that the tests drive with mouse and keys. An edition is
// given by its effect, its editor and where its layout puts a control.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/emberline2_layout.h"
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

// A control's rectangle from an edition's layout, in frame pixels (the pages lie at the frame's
// origin); empty for a field the layout does not have.
template <const editor::layout::LayoutTables& (*tables)() noexcept>
CRect layoutRect(std::string_view field) {
  const auto* spec = tables().findControl(field);
  return spec ? spec->rect : CRect();
}

template <class Effect, class Editor, CRect (*rectOf)(std::string_view)>
class EditionEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.attach([](audioMasterCallback audioMaster) {
      auto* plugin = new Effect(audioMaster, [](auto& e) { return std::make_unique<Editor>(&e); });
      return plugin->getAeffect();
    })) << host.error();
  }

  Effect& effect() const { return *static_cast<Effect*>(host.effect()->object); }
  Editor& editor() const { return dynamic_cast<Editor&>(*effect().getEditor()); }
  CFrame& frame() const { return *editor().getFrame(); }
  kit::HeadlessWindow& window() const { return *kit::headlessWindowOf(editor().getFrame()); }

  void open() {
    ASSERT_TRUE(editor().open(kit::headlessParentWindow()));
    ASSERT_NE(kit::headlessWindowOf(editor().getFrame()), nullptr);
    // Hosts size their window to the rectangle they are told: it must hold all the frame draws.
    const auto told = host.editorRect();
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(CRect(told->left, told->top, told->right, told->bottom), frame().getViewSize());
    host.callbacks().clearLog();
  }

  template <class View = CControl>
  View& control(std::string_view field) const {
    auto* view = dynamic_cast<View*>(editor().view(field));
    EXPECT_NE(view, nullptr) << field;
    return *view;
  }

  static CPoint centreOf(std::string_view field) { return rectOf(field).getCenter(); }
  void click(std::string_view field, CButtonState buttons = kLButton) { window().click(centreOf(field), buttons); }
  void doubleClick(std::string_view field) {
    window().mouseDown(centreOf(field), CButtonState(kLButton | kDoubleClick));
    window().mouseUp(centreOf(field));
  }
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

  // What the host hears when a control of this tag changes: nothing, one automation, or the hidden
  // channel selector's gesture for the two parameters it sets.
  std::vector<HostEvent> hostEventsOfChange(std::int32_t tag, float value = 0.25f) {
    host.callbacks().clearLog();
    const auto stand = owned(new CControl(CRect(0, 0, 10, 10), nullptr, tag));
    stand->setValue(value);
    editor().valueChanged(stand.get());
    return hostEvents();
  }

  // For every tag from 0 to lastTag: a change reaches the host as automation below hostParameters
  // unless the tag is one of the editor's own settings, not at all from there on, and as its own
  // gesture where `gestures` lists one.
  void expectAutomationSplit(std::int32_t hostParameters, std::int32_t lastTag,
                             std::initializer_list<std::int32_t> ownSettings,
                             const std::vector<std::pair<std::int32_t, std::vector<HostEvent>>>& gestures = {}) {
    for (std::int32_t tag = 0; tag <= lastTag; ++tag) {
      const bool own = std::find(ownSettings.begin(), ownSettings.end(), tag) != ownSettings.end();
      std::vector<HostEvent> expected;
      if (tag < hostParameters && !own) expected.push_back({HostEvent::Automate, tag});
      for (const auto& [gestureTag, events] : gestures)
        if (gestureTag == tag) expected = events;
      EXPECT_EQ(hostEventsOfChange(tag), expected) << "tag " << tag;
    }
  }

  testsupport::TempSettingsRoot settings;
  vsthost::Host host;
};

inline std::vector<HostEvent> automated(VstInt32 index) {
  return {{HostEvent::Automate, index}};
}

inline std::vector<HostEvent> channelGesture(VstInt32 monoStereo, VstInt32 leftRight) {
  return {{HostEvent::BeginEdit, monoStereo}, {HostEvent::BeginEdit, leftRight}, {HostEvent::Automate, monoStereo},
          {HostEvent::Automate, leftRight},   {HostEvent::EndEdit, monoStereo},  {HostEvent::EndEdit, leftRight}};
}

}  // namespace editortest
