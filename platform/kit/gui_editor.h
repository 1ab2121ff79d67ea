// The plug-in editor on the kit: an AEffEditor that owns a frame. A product editor sets `rect`,
// creates `frame` in its open (after calling this open) and builds its views into it.
#pragma once

#include <cstdint>

#include "platform/kit/frame.h"
#include "platform/vst2/aeffeditor.h"

class AEffGUIEditor : public AEffEditor, public VSTGUIEditorInterface {
 public:
  explicit AEffGUIEditor(AudioEffect* effect);
  // Closes a frame still open.
  ~AEffGUIEditor() override;

  bool getRect(ERect** rect) override;
  bool open(void* parentWindow) override;
  // Closes and drops the frame.
  void close() override;
  // Redraws what became dirty.
  void idle() override;
  // Keys from the host go to the frame's focus view.
  bool onKeyDown(VstInt32 character, VstIntPtr virtualKey, float modifiers) override;
  bool onKeyUp(VstInt32 character, VstIntPtr virtualKey, float modifiers) override;
  // Sets the kit-wide knob mode, shared by every editor of the library.
  bool setKnobMode(VstInt32 mode) override;
  std::int32_t getKnobMode() const override;

  // The effect changed a parameter; product editors mirror it into their controls.
  virtual void setParameter(VstInt32 index, float value) {}

  // VSTGUIEditorInterface: the edit gesture goes to the effect, which tells the host.
  void beginEdit(std::int32_t index) override;
  void endEdit(std::int32_t index) override;
  CFrame* getFrame() const override { return frame.get(); }
  void doIdleStuff() override;

 protected:
  ERect rect{};
  SharedPointer<CFrame> frame;
};
