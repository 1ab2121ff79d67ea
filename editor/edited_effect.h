// What an editor asks of its effect beyond the host's parameter calls. The editions' effects share
// these operations by name but not by base class, so each editor reaches its own through a small
// adapter.
#pragma once

#include <cstdint>

#include "effect/dsp_engine.h"

namespace editor {

class EditedEffect {
 public:
  virtual ~EditedEffect() = default;

  virtual float displayValue(std::int32_t index) = 0;
  virtual float latencyInMs() = 0;
  virtual float latencyInSamples() = 0;
  virtual void latencyHook() = 0;
  // The face and curve the film-strip meters use; editions without them answer 0.
  virtual std::int32_t meterScaleFlag() = 0;
  // The levels and over flags the audio thread hands over, and the editor-open flag.
  virtual effect::MeterHandOff& meters() = 0;
};

template <class Effect>
class EditedEffectOf final : public EditedEffect {
 public:
  explicit EditedEffectOf(Effect& effect) noexcept : edited(effect) {}

  float displayValue(std::int32_t index) override { return edited.getValueForDisplay(index); }
  float latencyInMs() override { return edited.latencyInMs(); }
  float latencyInSamples() override { return edited.latencyInSamples(); }
  void latencyHook() override { edited.latencyHook(); }
  std::int32_t meterScaleFlag() override {
    if constexpr (requires { edited.currentWorkingValues().meterScaleFlag; })
      return edited.currentWorkingValues().meterScaleFlag;
    else
      return 0;
  }
  effect::MeterHandOff& meters() override { return edited.meters(); }

 private:
  Effect& edited;
};

}  // namespace editor
