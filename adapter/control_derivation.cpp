/*
 * Turns a hosted parameter's display texts into a description of a host control. probeParameter
 * sets the parameter to each probe value, collects the display texts and restores the old value.
 * detectControl reads numbers from those texts and returns Linear when the half text sits exactly
 * midway between the zero and one texts, OnOff when the texts fall into two matching pairs, and
 * otherwise the default learned kind. For learned controls, learnTexts sweeps the parameter into a
 * table of texts, and learnedTextIndex maps a control position back to one entry of that table.
 */
#include "adapter/control_derivation.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "adapter/plugin_wrapper.h"

namespace adapter {

const std::array<ParameterTableEntry, kParameterTableSize>& ParameterTable() {
  // Built once on the first call; every entry keeps its defaults, so each one asks for detection.
  static const std::array<ParameterTableEntry, kParameterTableSize> table = [] {
    std::array<ParameterTableEntry, kParameterTableSize> entries;
    entries.fill(ParameterTableEntry{});
    return entries;
  }();
  return table;
}

std::string cutAfterDecimalPoint(std::string_view text) {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return std::string(text);
  // Keeps at most two characters after the first '.': in "12.3456 dB" the point is at 2, so the
  // first 5 characters "12.34" remain; "5." keeps "5.".
  return std::string(text.substr(0, std::min(text.size(), point + 3)));
}

double leadingNumber(std::string_view text) {
  // from_chars skips no blanks and rejects a leading '+', so both are stripped here first; a
  // leading '-' is parsed as a sign.
  const std::size_t start = text.find_first_not_of(" \t\n\r\f\v");
  if (start == std::string_view::npos) return 0.0;
  std::string_view rest = text.substr(start);
  if (rest.starts_with('+')) rest.remove_prefix(1);
  double value = 0.0;
  // Parsing stops at the first character that is not part of the number, so "-6.00 dB" gives -6.0
  // and "Off" gives 0.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // "inf" and "nan" are words of a display, not numbers on its scale.
  if (error != std::errc() || !std::isfinite(value)) return 0.0;
  return value;
}

DetectedControl detectControl(const ProbeTexts& texts) {
  const double a = leadingNumber(texts.atZero);
  const double b = leadingNumber(texts.atHalf);
  const double c = leadingNumber(texts.atOne);
  DetectedControl control;
  // The midpoint must match exactly: "0.00", "50.00", "100.00" give 0 + 100 * 0.5 == 50, so Linear
  // 0..100. Descending displays and texts with no numbers (all 0) fail a < c.
  if (a < c && a + (c - a) * 0.5 == b) {
    control.kind = ControlKind::Linear;
    control.displayMinimum = a;
    control.displayMaximum = c;
  } else if (texts.atOne == texts.atHalf && texts.atZero == texts.atAlmostHalf && texts.atZero != texts.atOne) {
    control.kind = ControlKind::OnOff;
    control.onText = texts.atOne;
    control.offText = texts.atZero;
  }
  return control;
}

ProbeTexts probeParameter(CPluginWrapperInterface& shim, std::int32_t index) {
  // Saved before probing and written back at the end, so probing leaves the plug-in's state as it
  // was.
  const float value = shim.GetParameter(index);
  std::array<std::string, kProbeValues.size()> texts;
  for (std::size_t probe = 0; probe < kProbeValues.size(); ++probe) {
    shim.SetParameter(index, kProbeValues[probe]);
    // texts follows the order of kProbeValues: 0, 0.49, 0.5, 1.
    texts[probe] = shim.GetParameterDisplay(index);
  }
  shim.SetParameter(index, value);
  return ProbeTexts{.atZero = cutAfterDecimalPoint(texts[0]),
                    .atAlmostHalf = texts[1],
                    .atHalf = cutAfterDecimalPoint(texts[2]),
                    .atOne = cutAfterDecimalPoint(texts[3])};
}

std::string learnedText(std::string_view display) {
  std::string text(display);
  // Both control characters and bytes above 'z' stop the text, including '{' through '~'.
  const auto outside = std::find_if(text.begin(), text.end(), [](char c) { return c < ' ' || c > 'z'; });
  // Such a character is the plug-in's infinity sign (or garbage): what follows is not on the scale.
  if (outside != text.end()) text.replace(outside, text.end(), "oo dB");
  // The cut comes after the replacement, so "-oo dB" (6 characters) always fits.
  if (text.size() > kLearnedTextLength) text.resize(kLearnedTextLength);
  return text;
}

std::int32_t learnedStepCount(double minimum, double maximum, double step) {
  // For example 0..1 with step 0.01 gives 101 steps, and 0..10 with step 0.5 gives 21.
  const double steps = (maximum - minimum) / step + 1.0;
  // A negative or NaN count (such as 0 / 0 on an empty range with step 0) gives 1; a positive
  // range with step 0 gives infinity, which is clamped to 256.
  if (!(steps >= 1.0)) return 1;
  return static_cast<std::int32_t>(std::min(steps, static_cast<double>(kMaxLearnedSteps)));
}

std::vector<std::string> learnTexts(CPluginWrapperInterface& shim, std::int32_t index, std::int32_t count,
                                    bool characterRule) {
  const float value = shim.GetParameter(index);
  std::vector<std::string> texts;
  // Dividing by count - 1 makes the last sample land at about 1; with count 1 only 0 is read, and
  // a count of zero or less returns an empty table.
  const double increment = count > 1 ? 1.0 / (count - 1) : 0.0;
  double x = 0.0;
  for (std::int32_t k = 0; k < count; ++k, x += increment) {
    shim.SetParameter(index, static_cast<float>(x));
    std::string display = shim.GetParameterDisplay(index);
    if (characterRule) {
      texts.push_back(learnedText(display));
    } else {
      if (display.size() > kLearnedTextLength) display.resize(kLearnedTextLength);
      texts.push_back(std::move(display));
    }
  }
  shim.SetParameter(index, value);
  return texts;
}

std::int32_t learnedTextIndex(double x, double minimum, double maximum, std::int32_t count, bool rounded) {
  if (count <= 1 || !(maximum != minimum)) return 0;
  // With a range of 0..1 and 101 texts, x = 0.257 gives position 25.7, so index 25 when truncated
  // and 26.2, so index 26, when rounded.
  const double position = (x - minimum) * (count - 1) / (maximum - minimum) + (rounded ? 0.5 : 0.0);
  // Catches positions below the table and NaN positions alike.
  if (!(position >= 0.0)) return 0;
  if (position >= count - 1) return count - 1;
  return static_cast<std::int32_t>(position);
}

std::string controlName(std::int32_t index, std::string_view parameterName) {
  // Index 3 with name "Cutoff Freq" gives "3: Cutoff Freq\nCutof\nCut\n"; shorter names are kept
  // whole on every line.
  std::string name = std::to_string(index) + ": " + std::string(parameterName) + "\n";
  name += parameterName.substr(0, 5);
  name += "\n";
  name += parameterName.substr(0, 3);
  name += "\n";
  return name;
}

}  // namespace adapter
