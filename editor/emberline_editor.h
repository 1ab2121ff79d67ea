// The Emberline2 editor. It carries the preset operations of the strip and follows the effect's
// parameters, meters and latency.
#pragma once

#include "effect/emberline_effect.h"
#include "presets/preset_system_editor.h"

namespace emberline2 {

class EmberlineEditor : public CPresetSystemEditor, public effect::EffectEditorLink {
 public:
  explicit EmberlineEditor(effect::EmberlineEffect* effect) : CPresetSystemEditor(effect), effect(effect) {}

  void parameterChanged(VstInt32 index, float value) override {}
  void resetMeters() override {}
  void updateLatencyDisplays() override {}

 private:
  effect::EmberlineEffect* effect;
};

}  // namespace emberline2
