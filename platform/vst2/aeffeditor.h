// Plug-in side editor base of the VST 2 interface: the host asks for the editor's rectangle, opens it
// into a parent window, calls idle while it is open and closes it.
#pragma once

#include "platform/vst2/aeffect.h"

class AudioEffect;

class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
  virtual ~AEffEditor() = default;

  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

  virtual AudioEffect* getEffect() const noexcept { return effect; }
  virtual bool getRect(ERect** rect) {
    *rect = nullptr;
    return false;
  }
  virtual bool open(void* parentWindow) {
    systemWindow = parentWindow;
    return false;
  }
  virtual void close() { systemWindow = nullptr; }
  virtual bool isOpen() const noexcept { return systemWindow != nullptr; }
  virtual void idle() {}
  virtual bool onKeyDown(VstInt32 character, VstIntPtr virtualKey, float modifiers) { return false; }
  virtual bool onKeyUp(VstInt32 character, VstIntPtr virtualKey, float modifiers) { return false; }
  virtual bool setKnobMode(VstInt32 mode) { return false; }

 protected:
  AudioEffect* effect;
  void* systemWindow = nullptr;
};
