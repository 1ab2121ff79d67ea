// What the preset layer's effect asks of its open editor: to show a program name the host set, and
// to load the stored defaults. The effect knows its editor only through this, so the effect side
// never depends on the editor side.
#pragma once

namespace presets {

class PresetView {
 public:
  // The host renamed the current program.
  virtual void showProgramName(const char* name) = 0;
  // Stored default bank, then stored default preset, then file locations.
  virtual void loadDefaults() = 0;

 protected:
  ~PresetView() = default;
};

}  // namespace presets
