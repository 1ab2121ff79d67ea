/*
 * Adapts VST 2 editor calls to a CFrame. The destructor and close close the frame, and idle
 * forwards to the frame's idle. Key events become a VstKeyCode for the frame's focus view. Edit
 * gestures reach the effect only when it is an AudioEffectX, and the knob mode is stored kit-wide.
 */
#include "platform/kit/gui_editor.h"

#include "platform/kit/knob_mode.h"
#include "platform/vst2/audioeffect.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() {
  if (frame) frame->close();
}

bool AEffGUIEditor::getRect(ERect** rectangle) {
  *rectangle = &rect;
  return true;
}

bool AEffGUIEditor::open(void* parentWindow) {
  AEffEditor::open(parentWindow);
  return true;
}

void AEffGUIEditor::close() {
  if (frame) {
    // Moving the frame out leaves the member null while the frame closes, and the local keeps the
    // frame alive until close returns.
    const SharedPointer<CFrame> closing = std::move(frame);
    closing->close();
  }
  AEffEditor::close();
}

void AEffGUIEditor::idle() {
  if (frame) frame->idle();
}

namespace {
// Modifiers come as a float; one that the modifier byte cannot hold (negative, too large, NaN) means
// none rather than an undefined conversion.
std::uint8_t modifierByte(float modifiers) noexcept {
  // E.g. 3.0 gives 3, while 300.0 or -1.0 give 0.
  return modifiers >= 0.0f && modifiers < 256.0f ? static_cast<std::uint8_t>(modifiers) : 0;
}

VstKeyCode keyCode(VstInt32 character, VstIntPtr virtualKey, float modifiers) {
  // The virtual key is cut to its low byte.
  return {character, static_cast<std::uint8_t>(virtualKey), modifierByte(modifiers)};
}
}  // namespace

bool AEffGUIEditor::onKeyDown(VstInt32 character, VstIntPtr virtualKey, float modifiers) {
  VstKeyCode key = keyCode(character, virtualKey, modifiers);
  // Without a frame the key is reported as unhandled.
  return frame && frame->platformOnKeyDown(key) == kKeyHandled;
}

bool AEffGUIEditor::onKeyUp(VstInt32 character, VstIntPtr virtualKey, float modifiers) {
  VstKeyCode key = keyCode(character, virtualKey, modifiers);
  return frame && frame->platformOnKeyUp(key) == kKeyHandled;
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode) {
  kit::setKnobMode(mode);
  return true;
}

std::int32_t AEffGUIEditor::getKnobMode() const { return kit::knobMode(); }

void AEffGUIEditor::beginEdit(std::int32_t index) {
  if (auto* effectX = dynamic_cast<AudioEffectX*>(effect)) effectX->beginEdit(index);
}

void AEffGUIEditor::endEdit(std::int32_t index) {
  if (auto* effectX = dynamic_cast<AudioEffectX*>(effect)) effectX->endEdit(index);
}

void AEffGUIEditor::doIdleStuff() {
  if (effect) effect->masterIdle();
}
