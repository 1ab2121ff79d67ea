/*
 * Builds the host control for each hosted parameter. BuildParameterControl looks up the
 * parameter's table entry; prescribed kinds become controls directly, and Detect probes the
 * parameter. Probing yields one of three controls: a linear control mapping 0..1 onto the detected
 * display range, an on/off control using the plug-in's own texts, or a learned control whose text
 * table is swept from the plug-in. LearnedTextControl holds the swept texts and maps a control
 * value to one of them. Its two subclasses differ in how text is cleaned during the sweep, whether
 * positions are rounded, and whether numeric texts are reformatted with a unit.
 */
#include "adapter/parameter_controls.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "adapter/plugin_wrapper.h"

namespace adapter {

namespace {

// Each prefix multiplies by another factor of 1000.
constexpr std::array<hostlib::UnitPrefix, 6> kUnitPrefixes{{
    {"", 1.0},
    {"k", 1e3},
    {"M", 1e6},
    {"G", 1e9},
    {"T", 1e12},
    {"P", 1e15},
}};

// A learned text that is a number through and through ("0.25", not " Pre " or "-oo dB").
std::optional<double> wholeNumber(const std::string& text) {
  // Leading spaces are skipped, but anything after the number rejects the text: " 3" gives 3,
  // while "3 dB", "-oo dB" and an all-blank text give nothing.
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  if (*first == '+') ++first;
  double value = 0.0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string formatDisplay(double x, const std::string& unit, int width) {
  return hostlib::FormatControlValue(x, kAdapterDecimals, unit, width, AdapterUnitPrefixes(), !unit.empty());
}

}  // namespace

hostlib::UnitPrefixTable AdapterUnitPrefixes() {
  return kUnitPrefixes;
}

CPluginControl_VST_linear::CPluginControl_VST_linear(std::int32_t parameter, std::string name, double displayMinimum,
                                                     double displayMaximum, double value, std::uint8_t flag,
                                                     std::string unit)
    : CPluginControl_Continuous(static_cast<std::uint32_t>(controlOfParameter(parameter)), std::move(name), 0.0, 1.0,
                                value, flag, AdapterUnitPrefixes()),
      stepCount(static_cast<std::int32_t>(1.0 / kDetectedStep)),
      parameter(parameter),
      displayMinimum(displayMinimum),
      displayMaximum(displayMaximum) {
  // An equal, inverted or NaN display range falls back to 0..1.
  if (!(displayMinimum < displayMaximum)) {
    this->displayMinimum = 0.0;
    this->displayMaximum = 1.0;
  }
  SetDecimals(kAdapterDecimals);
  SetUnit(std::move(unit));
  // The value is set last, after the decimals and unit are in place.
  SetHostValue(DoubleToValue(value));
}

void CPluginControl_VST_linear::ValueToText(char* buffer, int width, std::int32_t value) const {
  const double x = ValueToDouble(value);
  // With a display range of -60..0, a control value of 0.25 shows -45 with the unit.
  CopyText(buffer, width, formatDisplay(displayMinimum + x * (displayMaximum - displayMinimum), GetUnit(), width));
}

LearnedTextControl::LearnedTextControl(std::int32_t stepCount, double step)
    : texts(static_cast<std::size_t>(stepCount), "0"), stepCount(stepCount), step(step) {}

void LearnedTextControl::Learn(CPluginWrapperInterface& shim, std::int32_t parameter, bool characterRule) {
  texts = learnTexts(shim, parameter, stepCount, characterRule);
}

const std::string& LearnedTextControl::TextAt(std::int32_t value, bool rounded) const {
  // learnedTextIndex clamps to 0..stepCount - 1, which matches the size of texts.
  const std::int32_t k = learnedTextIndex(ValueToDouble(value), GetMin(), GetMax(), stepCount, rounded);
  return texts[static_cast<std::size_t>(k)];
}

CPluginControl_VST_Learn::CPluginControl_VST_Learn(std::int32_t parameter, std::string name, double value,
                                                   std::uint8_t flag)
    : CPluginControl_Continuous(static_cast<std::uint32_t>(controlOfParameter(parameter)), std::move(name), 0.0, 1.0,
                                value, flag, AdapterUnitPrefixes()),
      LearnedTextControl(learnedStepCount(0.0, 1.0, kDetectedStep), kDetectedStep) {
  SetDecimals(kAdapterDecimals);
  SetHostValue(DoubleToValue(value));
}

void CPluginControl_VST_Learn::LearnSteps(CPluginWrapperInterface& shim, std::int32_t parameter) {
  Learn(shim, parameter, true);
  // The label becomes the unit only when the plug-in gives one, so an empty label leaves any
  // earlier unit in place.
  std::string label = shim.GetParameterLabel(parameter);
  if (!label.empty()) SetUnit(std::move(label));
}

void CPluginControl_VST_Learn::ValueToText(char* buffer, int width, std::int32_t value) const {
  // Positions are truncated. A text that is purely a number is reformatted with the unit; any
  // other text is shown as it was learned.
  const std::string& text = TextAt(value, false);
  if (const std::optional<double> number = wholeNumber(text)) {
    CopyText(buffer, width, formatDisplay(*number, GetUnit(), width));
    return;
  }
  CopyText(buffer, width, text);
}

CVOQPluginControl_Learn::CVOQPluginControl_Learn(std::uint32_t id, std::string name, const ParameterTableEntry& entry)
    : CPluginControl_Continuous(id, std::move(name), entry.minimum, entry.maximum, entry.defaultValue,
                                entry.flag ? 1 : 0, AdapterUnitPrefixes()),
      LearnedTextControl(learnedStepCount(entry.minimum, entry.maximum, entry.step), entry.step) {
  SetDecimals(static_cast<int>(entry.decimalPlaces));
  SetHostValue(DoubleToValue(entry.defaultValue));
}

void CVOQPluginControl_Learn::LearnSteps(CPluginWrapperInterface& shim, std::int32_t parameter) {
  Learn(shim, parameter, false);
}

void CVOQPluginControl_Learn::ValueToText(char* buffer, int width, std::int32_t value) const {
  // Positions round to the nearest learned text.
  CopyText(buffer, width, TextAt(value, true));
}

std::unique_ptr<hostlib::CPluginControl> BuildParameterControl(CPluginWrapperInterface& shim, std::int32_t parameter) {
  const auto id = static_cast<std::uint32_t>(controlOfParameter(parameter));
  std::string name = controlName(parameter, shim.GetParameterName(parameter));
  const double value = shim.GetParameter(parameter);
  // The table bounds the adapter to its size; parameters beyond it are detected too.
  const ParameterTableEntry entry = static_cast<std::size_t>(parameter) < kParameterTableSize
                                        ? ParameterTable()[static_cast<std::size_t>(parameter)]
                                        : ParameterTableEntry{};
  const std::uint8_t flag = entry.flag ? 1 : 0;
  switch (entry.kind) {
    case ControlKind::Linear: {
      auto control =
          std::make_unique<hostlib::CPluginControl_Linear>(id, std::move(name), entry.minimum, entry.maximum,
                                                           entry.step, entry.defaultValue, flag, AdapterUnitPrefixes());
      control->SetDecimals(static_cast<int>(entry.decimalPlaces));
      return control;
    }
    case ControlKind::SteppedLearned: {
      auto control = std::make_unique<CVOQPluginControl_Learn>(id, std::move(name), entry);
      control->LearnSteps(shim, parameter);
      return control;
    }
    case ControlKind::OnOff:
      // Adding 0.5 rounds the 0..1 parameter to a state: 0.6 gives 1, 0.4 gives 0.
      return std::make_unique<hostlib::CPluginControl_OnOff>(id, std::move(name),
                                                             static_cast<std::int32_t>(value + 0.5), flag, "On", "Off");
    case ControlKind::Detect: break;
  }
  // The label is read before probing changes the parameter.
  const std::string label = shim.GetParameterLabel(parameter);
  const DetectedControl detected = detectControl(probeParameter(shim, parameter));
  switch (detected.kind) {
    case ControlKind::Linear:
      // Detected controls always get flag 1, whatever the table entry says.
      return std::make_unique<CPluginControl_VST_linear>(parameter, std::move(name), detected.displayMinimum,
                                                         detected.displayMaximum, value, 1, label);
    case ControlKind::OnOff:
      return std::make_unique<hostlib::CPluginControl_OnOff>(id, std::move(name),
                                                             static_cast<std::int32_t>(value + 0.5), 1,
                                                             detected.onText.c_str(), detected.offText.c_str());
    // Covers the learned kind, which detectControl returns when neither other test matched.
    default: {
      auto control = std::make_unique<CPluginControl_VST_Learn>(parameter, std::move(name), value, 1);
      control->LearnSteps(shim, parameter);
      return control;
    }
  }
}

std::unique_ptr<hostlib::CPluginControl> BuildMasterBypassControl() {
  // The bypass starts at state 0, under the fixed control ID that precedes every parameter's.
  return std::make_unique<hostlib::CPluginControl_OnOff>(static_cast<std::uint32_t>(kMasterBypassControl),
                                                         std::string(kMasterBypassName), 0, 1);
}

}  // namespace adapter
