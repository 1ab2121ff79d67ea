// How a hosted plug-in's parameter becomes a host control. Nothing tells the adapter what kind of
// value a VST 2 parameter holds, so it sets the parameter to 0, 0.49, 0.5 and 1, reads the display
// text after each and decides from the texts: a linear number range, two states, or a table of texts
// learned by sweeping the parameter.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace adapter {

class CPluginWrapperInterface;

enum class ControlKind : std::int32_t { Linear = 0, SteppedLearned = 2, OnOff = 3, Detect = 99 };

// One entry of the adapter's parameter table: a prescribed control, or a request to detect one.
struct ParameterTableEntry {
  ControlKind kind = ControlKind::Detect;
  double minimum = 0.0;
  double maximum = 1.0;
  double step = 0.01;
  double defaultValue = 0.5;
  double decimalPlaces = 2.0;
  bool flag = true;
};
inline constexpr std::size_t kParameterTableSize = 1024;
// Every entry asks for detection in both adapters.
const std::array<ParameterTableEntry, kParameterTableSize>& ParameterTable();

// The four display texts of a probe; A, B and C are cut two characters after their first '.'.
struct ProbeTexts {
  std::string atZero;        // A
  std::string atAlmostHalf;  // T, uncut
  std::string atHalf;        // B
  std::string atOne;         // C
};
inline constexpr std::array<float, 4> kProbeValues{0.0f, 0.49f, 0.5f, 1.0f};

// A number's text keeps two decimals at most: "12.3456 dB" -> "12.34".
std::string cutAfterDecimalPoint(std::string_view text);
// The decimal number at the start of text (leading blanks skipped), 0 when there is none.
double leadingNumber(std::string_view text);

// Kind Linear (displayMinimum..displayMaximum), OnOff (onText, offText) or SteppedLearned; never
// Detect. The detected learned control is the 0..1 sweep of 101 texts.
struct DetectedControl {
  ControlKind kind = ControlKind::SteppedLearned;
  double displayMinimum = 0.0;
  double displayMaximum = 1.0;
  std::string onText;
  std::string offText;
};
DetectedControl detectControl(const ProbeTexts& texts);

// Sets the parameter to the probe values through the shim (which skips unchanged values), reads the
// texts and restores the value it had.
ProbeTexts probeParameter(CPluginWrapperInterface& shim, std::int32_t index);

inline constexpr std::size_t kLearnedTextLength = 8;
inline constexpr std::size_t kMaxLearnedSteps = 256;
// A display as a learned text: from the first character outside ' '..'z' on the text reads "oo dB"
// (so "-" and an infinity sign read "-oo dB"), then at most 8 characters.
std::string learnedText(std::string_view display);
// Steps of a learned control over its range: (max - min) / step + 1, at most 256.
std::int32_t learnedStepCount(double minimum, double maximum, double step);
// Sweeps the parameter over 0..1 in count steps and keeps each display; characterRule applies
// learnedText, otherwise the texts are only cut to 8 characters. The value is restored.
std::vector<std::string> learnTexts(CPluginWrapperInterface& shim, std::int32_t index, std::int32_t count,
                                    bool characterRule);
// The learned text shown for a control position x in minimum..maximum; rounded to the nearest step
// or truncated, clamped to the table.
std::int32_t learnedTextIndex(double x, double minimum, double maximum, std::int32_t count, bool rounded);

// "i: name\nfirst 5 of name\nfirst 3 of name\n": the host takes the first line that fits.
std::string controlName(std::int32_t index, std::string_view parameterName);
inline constexpr std::string_view kMasterBypassName = "Master Bypass\nMstr Byp\nMBYP";

// Control IDs and 1-based control indices: the master bypass is 1, parameter i is i + 2.
inline constexpr std::int32_t kMasterBypassControl = 1;
constexpr std::int32_t controlOfParameter(std::int32_t parameter) noexcept {
  return parameter + 2;
}
constexpr std::int32_t parameterOfControl(std::int32_t control) noexcept {
  return control - 2;
}

}  // namespace adapter
