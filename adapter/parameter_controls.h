// The host controls of an adapter process: one per parameter of the hosted plug-in, of the kind the
// parameter's display texts suggest (control_derivation.h), beside the master bypass.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapter/control_derivation.h"
#include "hostlib/process/plugin_control.h"

namespace adapter {

class CPluginWrapperInterface;

// Every adapter control offers the same prefixes for its values.
hostlib::UnitPrefixTable AdapterUnitPrefixes();

inline constexpr int kAdapterDecimals = 2;
inline constexpr double kDetectedStep = 0.01;

// A parameter whose display grows linearly over its 0..1 range: texts by formula.
class CPluginControl_VST_linear final : public virtual hostlib::CPluginControl_Continuous {
 public:
  CPluginControl_VST_linear(std::int32_t parameter, std::string name, double displayMinimum, double displayMaximum,
                            double value, std::uint8_t flag, std::string unit);

  std::int32_t GetNumSteps() const override { return stepCount; }
  void ValueToText(char* buffer, int width, std::int32_t value) const override;
  std::int32_t DoubleToValue(double x) const override { return hostlib::ValueToControl(x, GetMin(), GetMax()); }
  double ValueToDouble(std::int32_t value) const override { return hostlib::ControlToValue(value, GetMin(), GetMax()); }

  std::int32_t Parameter() const noexcept { return parameter; }
  double DisplayMinimum() const noexcept { return displayMinimum; }
  double DisplayMaximum() const noexcept { return displayMaximum; }

 private:
  std::int32_t stepCount;
  std::int32_t parameter;
  double displayMinimum;
  double displayMaximum;
};

// What both learned controls share: a text read from the plug-in at each step of the range.
class LearnedTextControl : public virtual hostlib::CPluginControl_Continuous {
 public:
  std::int32_t GetNumSteps() const override { return stepCount; }
  void ValueToText(char* buffer, int width, std::int32_t value) const override = 0;
  std::int32_t DoubleToValue(double x) const override { return hostlib::ValueToControl(x, GetMin(), GetMax()); }
  double ValueToDouble(std::int32_t value) const override { return hostlib::ControlToValue(value, GetMin(), GetMax()); }

  const std::vector<std::string>& Texts() const noexcept { return texts; }
  double Step() const noexcept { return step; }

 protected:
  // Until the plug-in is swept, every step reads "0".
  LearnedTextControl(std::int32_t stepCount, double step);

  // Sweeps the plug-in's parameter over the steps (see learnTexts for the character rule).
  void Learn(CPluginWrapperInterface& shim, std::int32_t parameter, bool characterRule);
  // The text learned at the step of value: the nearest step when rounded, else the one below.
  const std::string& TextAt(std::int32_t value, bool rounded) const;

 private:
  std::vector<std::string> texts;
  std::int32_t stepCount;
  double step;
};

// Texts learned from the plug-in by sweeping the parameter; a number among them is shown in the
// adapter's own format.
class CPluginControl_VST_Learn final : public LearnedTextControl {
 public:
  CPluginControl_VST_Learn(std::int32_t parameter, std::string name, double value, std::uint8_t flag);

  // Sweeps the plug-in's parameter; the label becomes the unit.
  void LearnSteps(CPluginWrapperInterface& shim, std::int32_t parameter);
  void ValueToText(char* buffer, int width, std::int32_t value) const override;
};

// A learned control whose range, step and default the parameter table prescribes.
class CVOQPluginControl_Learn final : public LearnedTextControl {
 public:
  CVOQPluginControl_Learn(std::uint32_t id, std::string name, const ParameterTableEntry& entry);

  // Sweeps the plug-in's 0..1 range; the texts are only cut.
  void LearnSteps(CPluginWrapperInterface& shim, std::int32_t parameter);
  void ValueToText(char* buffer, int width, std::int32_t value) const override;
};

// The control of parameter `parameter` (ID and index parameter + 2), from the parameter table's
// entry or, as in both adapters, by probing the plug-in.
std::unique_ptr<hostlib::CPluginControl> BuildParameterControl(CPluginWrapperInterface& shim, std::int32_t parameter);

// The master bypass: off by default, with the library's texts.
std::unique_ptr<hostlib::CPluginControl> BuildMasterBypassControl();

}  // namespace adapter
