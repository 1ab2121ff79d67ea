// A stand-in for the edition's editor until it has controls: the preset operations of the strip, and
// the editor-open flag that lets the kernels run the meters.
#pragma once

#include "editions/emberlet/emberlet.h"
#include "effect/emberline_effect.h"
#include "presets/preset_system_editor.h"

namespace emberlet {

class PresetOnlyEditor : public CPresetSystemEditor, public effect::EffectEditorLink {
 public:
  explicit PresetOnlyEditor(Emberlet& effect) : CPresetSystemEditor(&effect), handOff(effect.meters()) {}

  bool open(void* parentWindow) override {
    handOff.editorOpen.store(1, std::memory_order_relaxed);
    return CPresetSystemEditor::open(parentWindow);
  }
  void close() override {
    handOff.editorOpen.store(0, std::memory_order_relaxed);
    CPresetSystemEditor::close();
  }

  void parameterChanged(VstInt32 index, float value) override {}
  void resetMeters() override {}
  void updateLatencyDisplays() override {}

 private:
  effect::MeterHandOff& handOff;
};

}  // namespace emberlet
