// The first edition: VOQ Emberline. The full edition's effect without oversampling, with its own
// parameter numbering (48 host parameters), gentler band saturation and release laws, rings a
// quarter as long and a mono pass-through that keeps its level.
#pragma once

#include <array>

#include "effect/effect_config.h"
#include "effect/emberline_effect.h"

namespace emberline {

constexpr int kNumParams = 48;
constexpr int kNumPrograms = 30;

struct FactoryProgramValues {
  const char* name;
  std::array<float, kNumParams> values;
};

// The full edition's factory programs renumbered for this edition, with this edition's own
// exceptions. Built on first use.
const std::array<FactoryProgramValues, kNumPrograms>& factoryPrograms();

const effect::EffectConfig& config();

class Emberline : public effect::EmberlineEffect {
 public:
  explicit Emberline(audioMasterCallback audioMaster, const EditorFactory& makeEditor = {})
      : EmberlineEffect(audioMaster, emberline::config(), makeEditor) {}
};

}  // namespace emberline
