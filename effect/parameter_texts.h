// The texts a host shows for each parameter meaning (name, label, value display), the value in
// display units that the editor's readouts use, and the host-visible switch properties. Hosts and the
// KOVA adapter read these texts to build their controls, so every space matters.
#pragma once

#include "effect/effect_config.h"
#include "effect/parameter_laws.h"
#include "effect/working_values.h"
#include "platform/vst2/aeffect.h"

namespace effect {

struct ParamText {
  const char* name;
  const char* label;
};

ParamText paramText(ParamId id) noexcept;

// Writes the display of a meaning into text (at least 64 bytes). Laws and fine tune come from the
// working values, switch states from the kept values.
void formatParamDisplay(ParamId id, const KeptValues& kept, const WorkingValues& working, const EffectConfig& config,
                        char* text) noexcept;

// The value in display units (dB, %, Hz, ms, multipliers, switch states); 0 where there is none.
float paramValueForDisplay(ParamId id, const KeptValues& kept, const WorkingValues& working) noexcept;

// Fills the properties of the switch-like parameters and answers true; false for all others.
bool paramProperties(ParamId id, VstParameterProperties* properties) noexcept;

}  // namespace effect
