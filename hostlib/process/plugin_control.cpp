/*
 * Provides host-facing controls: continuous kinds (linear, log, piecewise) convert between a
 * double and the host's 32-bit control value and parse or format text with a unit and prefix
 * table, while discrete kinds work on integer indices from min to max, with an on/off kind naming
 * its two states. Each derived constructor sets the host value only after its own members are
 * ready, so the conversion sees the finished step count or segments. Text reaches the host through
 * CopyText, which cuts it to the given width.
 */
#include "hostlib/process/plugin_control.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "hostlib/core/pstring.h"

namespace hostlib {

namespace {

// Editing key codes that IsValidChar accepts alongside printable characters.
constexpr char kBackspace = 8;
constexpr char kArrowLeft = 28;
constexpr char kArrowRight = 29;

bool isFigure(char c) {
  return c >= '0' && c <= '9';
}

bool equalsIgnoringCase(const char* a, const std::string& b) {
  if (a == nullptr) return false;
  const std::size_t length = std::strlen(a);
  if (length != b.size()) return false;
  for (std::size_t i = 0; i < length; ++i) {
    // Only ASCII letters fold, so other bytes must match exactly.
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// atol's reading of a text: blanks, a sign, figures; saturating instead of overflowing.
std::int32_t leadingInteger(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  std::int64_t value = 0;
  while (isFigure(*text)) {
    // Capping at 2^32 keeps the 64-bit sum from overflowing on long runs of figures; the final
    // clamp then saturates, so "99999999999" gives INT32_MAX and its negative gives INT32_MIN.
    value = std::min<std::int64_t>(value * 10 + (*text - '0'), std::int64_t{1} << 32);
    ++text;
  }
  if (negative) value = -value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::string cutTo(const char* text, std::size_t length) {
  if (text == nullptr) return {};
  // strnlen stops at length, so text without a terminator within length is not read past it.
  return std::string(text, strnlen(text, length));
}

}  // namespace

void CPluginControl::CopyText(char* buffer, int width, const std::string& text) {
  if (buffer == nullptr) return;
  // The buffer must hold width + 1 bytes; a negative width writes only the terminator.
  const auto length = std::min(text.size(), static_cast<std::size_t>(std::max(width, 0)));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

CPluginControl_Continuous::CPluginControl_Continuous(std::uint32_t id, std::string name, double min, double max,
                                                     double value, std::uint8_t flag, UnitPrefixTable prefixes)
    : id_(id), name_(std::move(name)), min_(min), max_(max), value_(value), flag_(flag), prefixes_(prefixes) {}

std::int32_t CPluginControl_Continuous::TextToValue(const char* text) const {
  return DoubleToValue(ParseControlText(text, unit_, prefixes_, std::string()));
}

bool CPluginControl_Continuous::IsValidChar(char c) const {
  if (isFigure(c) || c == '.' || c == kBackspace || c == kArrowLeft || c == kArrowRight || c == '+' || c == '-')
    return true;
  // '\0' is excluded because strchr finds the terminator of any prefix text, which would accept
  // it.
  if (c != '\0' && unit_.find(c) != std::string::npos) return true;
  return std::any_of(prefixes_.begin(), prefixes_.end(),
                     [c](const UnitPrefix& e) { return c != '\0' && e.text && std::strchr(e.text, c); });
}

void CPluginControl_Continuous::GetName(char* buffer, int size, std::uint32_t) const {
  CopyText(buffer, size, std::string(PickNameLine(name_, size)));
}

void CPluginControl_Continuous::ValueToText(char* buffer, int width, std::int32_t value) const {
  CopyText(buffer, width, FormatControlValue(ValueToDouble(value), decimals_, unit_, width, prefixes_, !unit_.empty()));
}

namespace {

std::int32_t linearSteps(double min, double max, double step) {
  // A zero step divides to infinity or NaN, which the check below rejects. Example: 0 to 10 in
  // steps of 0.5 gives 21.
  const double count = (max - min) / step + 1.0;
  if (step == 0.0 || !std::isfinite(count)) return 0;
  return std::clamp(TruncateToControl(count), 0, INT32_MAX);
}

}  // namespace

CPluginControl_Linear::CPluginControl_Linear(std::uint32_t id, std::string name, double min, double max, double step,
                                             double value, std::uint8_t flag, UnitPrefixTable prefixes)
    : CPluginControl_Continuous(id, std::move(name), min, max, value, flag, prefixes),
      steps_(linearSteps(min, max, step)) {
  SetHostValue(DoubleToValue(value));
}

CPluginControl_Log::CPluginControl_Log(std::uint32_t id, std::string name, double min, double max, std::int32_t steps,
                                       double value, std::uint8_t flag, UnitPrefixTable prefixes)
    : CPluginControl_Continuous(id, std::move(name), min, max, value, flag, prefixes), steps_(steps) {
  SetHostValue(DoubleToValue(value));
}

CPluginControl_Piecewise::CPluginControl_Piecewise(std::uint32_t id, std::string name, std::vector<double> points,
                                                   std::vector<double> weights, std::int32_t steps, double value,
                                                   std::uint8_t flag, UnitPrefixTable prefixes)
    : CPluginControl_Continuous(id, std::move(name), points.empty() ? 0.0 : points.front(),
                                points.empty() ? 0.0 : points.back(), value, flag, prefixes),
      points_(std::move(points)),
      weights_(std::move(weights)),
      steps_(steps) {
  // Segments need a point at each end and a weight each; anything else keeps what forms whole segments.
  const std::size_t segments = points_.empty() ? 0 : std::min(points_.size() - 1, weights_.size());
  // Example: four points with two weights form two segments, so points is trimmed to three.
  points_.resize(segments + (segments > 0 ? 1 : 0));
  weights_.resize(segments);
  SetHostValue(DoubleToValue(value));
}

std::int32_t CPluginControl_Piecewise::DoubleToValue(double x) const {
  return PiecewiseValueToControl(x, points_.data(), weights_.data(), static_cast<int>(weights_.size()));
}

double CPluginControl_Piecewise::ValueToDouble(std::int32_t value) const {
  // With no whole segment the control reads 0.0.
  if (weights_.empty()) return 0.0;
  return PiecewiseControlToValue(value, points_.data(), weights_.data(), static_cast<int>(weights_.size()));
}

CPluginControl_Discrete::CPluginControl_Discrete(std::uint32_t id, std::string name, std::int32_t min, std::int32_t max,
                                                 std::int32_t index, std::uint8_t flag)
    : id_(id), name_(std::move(name)), min_(min), max_(max), index_(index), flag_(flag) {
  SetHostValue(GetValue());
}

std::int32_t CPluginControl_Discrete::GetNumSteps() const {
  // Widening to 64 bits keeps a full-range span from overflowing; a reversed range such as 5 to 3
  // gives 0 steps.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{max_} - min_ + 1, 0, INT32_MAX));
}

std::int32_t CPluginControl_Discrete::TextToValue(const char* text) const {
  // Text without leading figures reads as index 0 before mapping into min to max.
  return IndexToControl(leadingInteger(text), min_, max_);
}

bool CPluginControl_Discrete::IsValidChar(char c) const {
  return isFigure(c) || c == kArrowLeft || c == kArrowRight || c == '+' || c == '-' || c == '.' || c == ':' ||
         c == '|' || c == kBackspace;
}

void CPluginControl_Discrete::GetName(char* buffer, int size, std::uint32_t) const {
  CopyText(buffer, size, std::string(PickNameLine(name_, size)));
}

void CPluginControl_Discrete::ValueToText(char* buffer, int width, std::int32_t value) const {
  char digits[16];
  // Sixteen characters hold any 32-bit number with its sign.
  const auto end = std::to_chars(digits, digits + sizeof digits, ControlToIndex(value, min_, max_)).ptr;
  std::string text(digits, end);
  // A number wider than the field shows as "*": -123 in width 3 gives "*".
  if (text.size() > static_cast<std::size_t>(std::max(width, 0))) text = "*";
  CopyText(buffer, width, text);
}

CPluginControl_OnOff::CPluginControl_OnOff(std::uint32_t id, std::string name, std::int32_t index, std::uint8_t flag,
                                           const char* onText, const char* offText)
    : CPluginControl_Discrete(id, std::move(name), 0, 1, index, flag),
      onText_(onText && offText ? cutTo(onText, 254) : "On"),
      offText_(onText && offText ? cutTo(offText, 254) : "Off") {}

std::int32_t CPluginControl_OnOff::TextToValue(const char* text) const {
  // Any text other than the on text, null included, reads as off.
  return IndexToControl(equalsIgnoringCase(text, onText_) ? 1 : 0, 0, 1);
}

bool CPluginControl_OnOff::IsValidChar(char c) const {
  return c == 'O' || c == 'n' || c == 'o' || CPluginControl_Discrete::IsValidChar(c);
}

void CPluginControl_OnOff::ValueToText(char* buffer, int width, std::int32_t value) const {
  const bool on = ControlToIndex(value, GetMin(), GetMax()) != 0;
  // Fields narrower than two characters show 1 or 0 instead of the state texts.
  if (width < 2) {
    CopyText(buffer, width, on ? "1" : "0");
  } else {
    CopyText(buffer, width, on ? onText_ : offText_);
  }
}

}  // namespace hostlib
