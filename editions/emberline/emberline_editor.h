// The first edition's editor, for now only the preset operations of the strip; it follows the
// effect's parameters, meters and latency once it has controls to show them.
#pragma once

#include "effect/emberline_effect.h"
#include "presets/preset_system_editor.h"

namespace emberline {

class EmberlineEditor : public CPresetSystemEditor, public effect::EffectEditorLink {
 public:
  explicit EmberlineEditor(effect::EmberlineEffect* effect) : CPresetSystemEditor(effect) {}

  void parameterChanged(VstInt32 index, float value) override {}
  void resetMeters() override {}
  void updateLatencyDisplays() override {}
};

}  // namespace emberline
