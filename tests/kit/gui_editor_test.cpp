// The editor base on the kit: its frame in a headless window, edit gestures reaching the host, keys
// from the host, the kit-wide knob mode, and closing.
#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/vst2/audioeffect.h"
#include "tests/kit/kit_fixture.h"

namespace {

// Runs an editor built on the kit against a fake effect whose host callback records begin-edit and
// end-edit calls. It checks opening and closing the editor's frame in a headless window, and edit
// gestures reaching the host with the control's tag. It also checks the kit-wide knob mode and
// keys passed in by the host. On each open, TestEditor builds a 120 × 80 frame holding one knob
// with tag 7.
struct HostCall {
  VstInt32 opcode;
  VstInt32 index;
  friend bool operator==(const HostCall&, const HostCall&) = default;
};

class FakeEffect : public AudioEffectX {
 public:
  // AudioEffectX receives the static host callback, which recovers this object through the
  // effect's object pointer.
  FakeEffect() : AudioEffectX(&FakeEffect::host, 1, 8) {}
  void processReplacing(float**, float**, VstInt32) override {}

  std::vector<HostCall> calls;

 private:
  static VstIntPtr host(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float) {
    // Only begin and end edits are recorded, along with the parameter index, and every opcode gets
    // 0 back.
    if (effect && effect->object && (opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit))
      static_cast<FakeEffect*>(static_cast<AudioEffect*>(effect->object))->calls.push_back({opcode, index});
    return 0;
  }
};

class TestEditor : public AEffGUIEditor {
 public:
  // Only right and bottom are set, so the frame spans from the rect's initial origin.
  explicit TestEditor(AudioEffect* effect) : AEffGUIEditor(effect) {
    rect.right = 120;
    rect.bottom = 80;
  }
  bool open(void* parent) override {
    AEffGUIEditor::open(parent);
    // Each open builds a new frame and a new knob. Tag 7 is the index the host later sees.
    frame = owned(new CFrame(CRect(rect.left, rect.top, rect.right, rect.bottom), parent, this));
    knob = new CKnob(CRect(0, 0, 60, 60), nullptr, 7, nullptr, nullptr);
    frame->addView(knob);
    return true;
  }
  CKnob* knob = nullptr;
};

class GuiEditorTest : public ::testing::Test {
 protected:
  // The knob mode is kit-wide, and the controls tests switch it to linear, so each test here
  // starts from circular.
  GuiEditorTest() { kit::setKnobMode(kCircularMode); }

  FakeEffect effect;
  TestEditor editor{&effect};
};

TEST_F(GuiEditorTest, OpensAHeadlessFrameOfItsRectangle) {
  ERect* rect = nullptr;
  ASSERT_TRUE(editor.getRect(&rect));
  EXPECT_EQ(rect->right, 120);
  EXPECT_FALSE(editor.isOpen());

  ASSERT_TRUE(editor.open(kit::headlessParentWindow()));
  EXPECT_TRUE(editor.isOpen());
  CFrame* frame = editor.getFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->getEditor(), &editor);
  EXPECT_EQ(frame->getSystemWindow(), kit::headlessParentWindow());
  kit::HeadlessWindow* window = kit::headlessWindowOf(frame);
  ASSERT_NE(window, nullptr);
  // The back buffer takes the width of the editor's rect.
  EXPECT_EQ(frame->getBackBuffer().width(), 120);

  editor.idle();
  // The first idle presents the new picture once.
  EXPECT_EQ(window->presentCount(), 1u);
  editor.close();
  EXPECT_FALSE(editor.isOpen());
  EXPECT_EQ(editor.getFrame(), nullptr);
  editor.idle();  // closed: nothing to do
}

TEST_F(GuiEditorTest, ADragIsOneEditGestureForTheHost) {
  editor.open(kit::headlessParentWindow());
  kit::HeadlessWindow* window = kit::headlessWindowOf(editor.getFrame());
  // A press at the knob's top and a drag to its right edge give one begin and one end for tag 7,
  // not one per move.
  window->mouseDown(CPoint(30, 0));
  window->mouseMove(CPoint(59, 30), kLButton);
  window->mouseUp(CPoint(59, 30));
  EXPECT_EQ(effect.calls, (std::vector<HostCall>{{audioMasterBeginEdit, 7}, {audioMasterEndEdit, 7}}));
}

TEST_F(GuiEditorTest, KnobModeIsKitWideAndReadThroughTheFrame) {
  editor.open(kit::headlessParentWindow());
  // Setting the mode on the editor changes it for the whole kit, and the frame reads back the same
  // value.
  EXPECT_TRUE(editor.setKnobMode(kLinearMode));
  EXPECT_EQ(kit::knobMode(), kLinearMode);
  EXPECT_EQ(editor.getFrame()->getKnobMode(), kLinearMode);

  editor.knob->setValue(0.5f);
  kit::HeadlessWindow* window = kit::headlessWindowOf(editor.getFrame());
  window->mouseDown(CPoint(10, 50));  // the lower left: a circular drag would jump to 0
  // Linear mode does not jump, so the value stays 0.5.
  EXPECT_EQ(editor.knob->getValue(), 0.5f);
  window->mouseUp(CPoint(10, 50));
}

TEST_F(GuiEditorTest, HostKeysGoToTheFocusView) {
  editor.open(kit::headlessParentWindow());
  // With no focus view, the host is told the key went unused.
  EXPECT_FALSE(editor.onKeyDown(0, VKEY_UP, 0)) << "no focus view";
  editor.knob->setWheelInc(0.1f);
  editor.knob->setValue(0.5f);
  editor.getFrame()->setFocusView(editor.knob);
  // The key goes to the focus view: 0.5 + 0.1, after which Shift adds a tenth of that step.
  EXPECT_TRUE(editor.onKeyDown(0, VKEY_UP, 0));
  EXPECT_NEAR(editor.knob->getValue(), 0.6f, 1e-6);
  EXPECT_TRUE(editor.onKeyDown(0, VKEY_UP, MODIFIER_SHIFT));
  EXPECT_NEAR(editor.knob->getValue(), 0.61f, 1e-6);
  // Key releases are not consumed.
  EXPECT_FALSE(editor.onKeyUp(0, VKEY_UP, 0));
}

// The host's modifiers come as a float; one that no modifier byte can hold means no modifier.
TEST_F(GuiEditorTest, HostModifiersOutsideTheByteCountAsNone) {
  editor.open(kit::headlessParentWindow());
  editor.knob->setWheelInc(0.1f);
  editor.getFrame()->setFocusView(editor.knob);
  // Negative, too large, infinite and NaN values all fall outside 0 to 255.
  for (const float modifiers :
       {-5.0f, -1.0f, 256.0f, 1e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(modifiers);
    editor.knob->setValue(0.5f);
    EXPECT_TRUE(editor.onKeyDown(0, VKEY_UP, modifiers));
    EXPECT_NEAR(editor.knob->getValue(), 0.6f, 1e-6) << "the coarse step, as without Shift";
    EXPECT_FALSE(editor.onKeyUp(0, VKEY_UP, modifiers));
  }
}

TEST_F(GuiEditorTest, ReopeningAfterCloseBuildsAFreshFrame) {
  editor.open(kit::headlessParentWindow());
  // The keeper holds the old knob alive after close so that its state can still be read.
  const SharedPointer<CKnob> oldKnob(editor.knob);
  editor.close();
  EXPECT_FALSE(oldKnob->isAttached()) << "the frame let go of its views";
  ASSERT_TRUE(editor.open(nullptr));
  // Each open makes a new knob instead of reattaching the old one.
  EXPECT_NE(editor.knob, oldKnob.get());
  EXPECT_NE(kit::headlessWindowOf(editor.getFrame()), nullptr) << "a null parent is headless too";
}

}  // namespace
