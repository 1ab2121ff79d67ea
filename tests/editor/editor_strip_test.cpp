// The preset strip inside the full edition's editor: a preset saved and loaded again through the
// window's file dialog lands in the controls, and a close asked for while a dialog is up waits for
// it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "presets/file_selector.h"
#include "tests/editor/editor_fixture.h"

namespace {

using editortest::EditorTest;

class EditorStrip : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    open();
  }
};

TEST_F(EditorStrip, PresetRoundTripsThroughTheWindowsFileDialog) {
  const std::filesystem::path file = settings.path() / "round trip.voq";
  effect().setParameter(4, 0.8f);
  effect().setParameter(26, 1.0f);

  window().scriptFileChoice({file.string()});
  click("savePreset");
  ASSERT_TRUE(std::filesystem::exists(file));

  effect().setParameter(4, 0.1f);
  effect().setParameter(26, 0.0f);
  ASSERT_EQ(control("driveKnob").getValue(), 0.1f);

  window().scriptFileChoice({file.string()});
  click("loadPreset");
  EXPECT_EQ(effect().getParameter(4), 0.8f);
  EXPECT_EQ(effect().getParameter(26), 1.0f);
  EXPECT_EQ(control("driveKnob").getValue(), 0.8f);
  EXPECT_EQ(control("weqButton").getValue(), 1.0f);

  ASSERT_EQ(window().fileRequests().size(), 2u);
  EXPECT_EQ(window().fileRequests()[0].title, "Save preset");
  EXPECT_EQ(window().fileRequests()[1].title, "Load preset");
  // The strip's buttons are no parameters: the host heard only of the program applied.
  for (const editortest::HostEvent& event : hostEvents()) EXPECT_NE(event.kind, editortest::HostEvent::Automate);
}

// Answers a dialog after doing something to the editor while the dialog is up.
class ActingSelector : public presets::FileSelector {
 public:
  explicit ActingSelector(std::function<void()> act) : act(std::move(act)) {}
  std::optional<std::string> choose(const presets::FileSelectorRequest&) override {
    act();
    return std::nullopt;
  }
  void showError(const std::string&, const std::string&) override {}

 private:
  std::function<void()> act;
};

TEST_F(EditorStrip, CloseDuringAFileDialogWaitsForItThenTearsDown) {
  bool openDuringDialog = false;
  editor().setFileSelector(std::make_shared<ActingSelector>([this, &openDuringDialog] {
    editor().close();
    // The dialog still runs in the window: the controls must stay usable.
    openDuringDialog = editor().getFrame() != nullptr && editor().view("driveKnob") != nullptr;
    effect().setParameter(4, 0.3f);
  }));
  // A press is all the button wants; the window is gone by the time it returns.
  window().mouseDown(editortest::centreOf("loadPreset"));
  EXPECT_TRUE(openDuringDialog);
  EXPECT_EQ(editor().getFrame(), nullptr);
  EXPECT_EQ(editor().view("driveKnob"), nullptr);
  EXPECT_EQ(effect().meters().editorOpen.load(), 0);
  editor().setFileSelector(nullptr);

  open();
  EXPECT_EQ(control("driveKnob").getValue(), 0.3f);
}

}  // namespace
