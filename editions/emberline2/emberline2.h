// The full edition: VOQ Emberline2, with 2x oversampling (WEQ), 42 host parameters and 30 factory
// programs.
#pragma once

#include <array>

#include "effect/effect_config.h"
#include "effect/emberline_effect.h"

namespace emberline2 {

constexpr int kNumParams = 42;
constexpr int kNumPrograms = 30;

struct FactoryProgramValues {
  const char* name;
  std::array<float, kNumParams> values;
};

// The factory programs; the other editions derive theirs from these.
extern const std::array<FactoryProgramValues, kNumPrograms> kFactoryPrograms;

const effect::EffectConfig& config();

class Emberline : public effect::EmberlineEffect {
 public:
  explicit Emberline(audioMasterCallback audioMaster, const EditorFactory& makeEditor = {})
      : EmberlineEffect(audioMaster, emberline2::config(), makeEditor) {}
};

}  // namespace emberline2
