// What the preset layer's effect asks of its open editor: to show what the host changed in the
// store, and to load the stored defaults. The effect knows its editor only through this, so the
// effect side never depends on the editor side. The host calls the effect on threads of its choice:
// the editor shows such changes on its own thread.
#pragma once

namespace presets {

class PresetView {
 public:
  // The host renamed the current program.
  virtual void showProgramName(const char* name) = 0;
  // The host restored the bank: every name and the current program may have changed.
  virtual void programsChanged() = 0;
  // Stored default bank, then stored default preset, then file locations.
  virtual void loadDefaults() = 0;

 protected:
  ~PresetView() = default;
};

}  // namespace presets
