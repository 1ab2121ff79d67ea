/*
 * Converts between a control's own value and the host's signed 32-bit control number under linear,
 * index, logarithmic and piecewise laws, and formats and parses the control's value text. Each
 * forward law maps a share of the range onto kSpan offset by -2^31, so the low end gives
 * kControlMin and the high end kControlMax; each inverse adds 2^31 back and divides by kSpan, the
 * piecewise pair by 2^32. Every conversion from double to int32 goes through TruncateToControl.
 */
#include "hostlib/process/control_value_mapping.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "hostlib/core/tmx_error.h"

namespace hostlib {

namespace {

constexpr double kSpan = 4294967295.0;  // 2^32 - 1: the number of steps between the two ends
constexpr double kHalf = 2147483648.0;  // 2^31

// std::clamp needs its low bound first; this lets a range be given high to low.
double clampEitherOrder(double x, double a, double b) {
  return a < b ? std::clamp(x, a, b) : std::clamp(x, b, a);
}

// A range end of 0 or below counts as ln 1 instead of giving -inf or NaN.
double logOrZero(double x) {
  return x > 0.0 ? std::log(x) : 0.0;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::int32_t RoundToControl(double x) noexcept {
  return TruncateToControl(std::floor(x + 0.5));
}

// The bounds are checked as doubles before the cast: 3e9 gives kControlMax, and -0.9 truncates to
// 0.
std::int32_t TruncateToControl(double x) noexcept {
  if (std::isnan(x)) return kControlMin;
  if (x <= -kHalf) return kControlMin;
  if (x >= 2147483647.0) return kControlMax;
  return static_cast<std::int32_t>(x);
}

// Example: range 0..10, x = 5: 0.5 × (2^32 − 1) − 2^31 = −0.5, which rounds to 0; x = 10 gives
// kControlMax and x = 0 kControlMin.
std::int32_t ValueToControl(double x, double min, double max) noexcept {
  if (std::isnan(x) || !(min != max)) return kControlMin;
  x = clampEitherOrder(x, min, max);
  return RoundToControl((x - min) / (max - min) * kSpan - kHalf);
}

// No clamping: v = 0 in 0..10 gives about 5.0000000012, since 2^31 is slightly more than half of
// kSpan.
double ControlToValue(std::int32_t v, double min, double max) noexcept {
  return min + (max - min) * ((v + kHalf) / kSpan);
}

// Clamping comes before the empty-range test. Example: 0..2, i = 1: 0.5 × kSpan − 2^31 = −0.5,
// truncated to 0.
std::int32_t IndexToControl(std::int32_t i, std::int32_t min, std::int32_t max) noexcept {
  if (i > max) {
    i = max;
  } else if (i < min) {
    i = min;
  }
  if (min == max) return kControlMin;
  const double share = (static_cast<double>(i) - min) / (static_cast<double>(max) - min);
  return TruncateToControl(kSpan * share - kHalf);
}

// Rounds to the nearest index: 0 in 0..2 gives floor(2 × 0.5000000001 + 0.5) = 1.
std::int32_t ControlToIndex(std::int32_t v, std::int32_t min, std::int32_t max) noexcept {
  const double range = static_cast<double>(max) - min;
  return TruncateToControl(std::floor(min + range * ((v + kHalf) / kSpan) + 0.5));
}

// Clamping comes before the logarithm. Example: 1..1000, x = 10 lies a third of the way in ln,
// giving about −715827883.
std::int32_t LogValueToControl(double x, double min, double max) noexcept {
  if (std::isnan(x)) return kControlMin;
  x = clampEitherOrder(x, min, max);
  return ValueToControl(logOrZero(x), logOrZero(min), logOrZero(max));
}

double LogControlToValue(std::int32_t v, double min, double max) noexcept {
  // The final clamp holds the result inside the range despite exp rounding.
  const double x = std::exp(ControlToValue(v, logOrZero(min), logOrZero(max)));
  return clampEitherOrder(x, min, max);
}

// position adds the weights of whole segments below x, then the share of x's segment. Example:
// points 0, 10, 100, weights 0.5, 0.5, x = 55: 0.5 + 0.5 × 45/90 = 0.75, and 0.75 × 2^32 − 2^31 =
// 1073741824.
std::int32_t PiecewiseValueToControl(double x, const double* points, const double* weights, int n) noexcept {
  if (n < 1 || std::isnan(x)) return kControlMin;
  x = clampEitherOrder(x, points[0], points[n]);
  double position = 0.0;
  for (int i = 0; i < n; ++i) {
    if (points[i] <= x && x < points[i + 1]) {
      position += weights[i] * (x - points[i]) / (points[i + 1] - points[i]);
      // The inverse reads a position as (v + 2^31) / 2^32, so this side scales by 2^32 and rounds:
      // every stored value then comes back from its own double unchanged, save after save.
      return RoundToControl(position * (2.0 * kHalf) - kHalf);
    }
    position += weights[i];
  }
  // Reached when x equals points[n], which no half-open segment contains.
  return kControlMax;
}

double PiecewiseControlToValue(std::int32_t v, const double* points, const double* weights, int n) noexcept {
  // Equals (v + 2^31) / 2^32: kControlMin gives 0, and 1073741824 gives 0.75, which the loop maps
  // back to 10 + 90 × 0.25/0.5 = 55.
  const double position = ((-kHalf - v) / -kHalf) / 2.0;
  double c = 0.0;
  for (int i = 0; i < n; ++i) {
    if (c <= position && position < c + weights[i])
      return points[i] + (points[i + 1] - points[i]) * (position - c) / weights[i];
    c += weights[i];
  }
  return 2147483647.0;
}

double QuantizeToStep(double x, const double* bounds, const double* steps, int n) noexcept {
  int i = 0;
  while (i < n && !(bounds[i] <= x && x < bounds[i + 1])) ++i;
  const double s = steps[i];
  if (s == 0.0 || !std::isfinite(s) || !std::isfinite(x)) return x;
  // Adds half a step and truncates: x = 1.3 with step 0.5 gives 2.6 + 0.5 = 3.1, truncated to 3,
  // so 1.5.
  return s * TruncateToControl(x / s + 0.5);
}

namespace {

std::string fixedText(double x, int decimals) {
  std::array<char, 400> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::fixed, decimals);
  // A failed conversion yields an empty string, not partial text.
  std::string out(text.data(), result.ec == std::errc() ? result.ptr : text.data());
  // A value that rounds to zero shows no sign.
  if (out.size() > 1 && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

}  // namespace

std::string FormatControlValue(double x, int decimals, const std::string& unit, int width, UnitPrefixTable table,
                               bool addSpace) {
  std::string prefix;
  double factor = 1.0;
  // Picks the entry with the largest factor below |x|, or the first entry when none is below; x =
  // 0 gets no prefix. Example: table m 0.001, empty 1, k 1000 and x = 1500 picks k, shown as 1.5.
  if (x != 0.0 && !table.empty()) {
    prefix = table.front().text;
    factor = table.front().factor;
    for (const auto& entry : table) {
      if (entry.factor >= std::fabs(x)) break;
      prefix = entry.text;
      factor = entry.factor;
    }
  }
  int n = std::max(decimals, 0);
  // A negative value above −10^−n, such as −0.004 with two decimals, is formatted as zero.
  if (x < 0.0 && x > -std::pow(10.0, -n)) x = 0.0;
  if (factor == 0.0) factor = 1.0;
  const auto w = static_cast<std::size_t>(std::max(width, 0));
  std::string t = fixedText(x / factor, n);
  while (t.size() + prefix.size() > w && n >= 1) t = fixedText(x / factor, --n);

  const std::size_t q = prefix.size();
  const std::size_t u = unit.size();
  // Falls back in steps: number, space and unit; without the space; without the unit; then "*" in
  // place of the number, through the same steps.
  if (addSpace && t.size() + q + u + 1 <= w) return t + " " + prefix + unit;
  if (t.size() + q + u <= w) return t + prefix + unit;
  if (t.size() + q <= w) return t + prefix;
  if (1 + q + u + 1 <= w) return "* " + prefix + unit;
  if (1 + q + u <= w) return "*" + prefix + unit;
  if (1 + q <= w) return "*" + prefix;
  return "*";
}

double ParseControlText(const char* text, const std::string& unit, UnitPrefixTable table,
                        const std::string& defaultWord) {
  const char* p = text != nullptr ? text : "";
  // From here every read stops at end, not at a terminator.
  const char* end = p + std::strlen(p);
  while (p < end && isBlank(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  double number = 0.0;
  const auto read = std::from_chars(p, end, number, std::chars_format::general);
  // p is still just past the first sign, so a second sign, as in "--5", is refused; from_chars
  // itself takes no leading '+'.
  if (p < end && (*p == '+' || *p == '-')) throw CTMXError(kErrUnexpected);
  if (read.ec != std::errc() || !std::isfinite(number)) throw CTMXError(kErrUnexpected);
  if (negative) number = -number;
  // The prefix and unit may follow the number directly or after blanks: "5kHz" and "5 kHz" both
  // give the word kHz.
  p = read.ptr;

  auto nextWord = [&]() {
    while (p < end && isBlank(*p)) ++p;
    const char* start = p;
    while (p < end && !isBlank(*p)) ++p;
    return std::string(start, p);
  };
  std::string word = nextWord();
  // defaultWord stands in for a missing word and passes the same unit and prefix checks.
  if (word.empty()) word = defaultWord;
  if (!nextWord().empty()) throw CTMXError(kErrUnexpected);

  // Example: unit Hz and a table holding k at 1000: "2.5 kHz" leaves the stem k and gives 2500. A
  // word not ending in the unit is matched whole as a prefix.
  std::string stem = word;
  if (!unit.empty() && stem.size() >= unit.size() && stem.compare(stem.size() - unit.size(), unit.size(), unit) == 0)
    stem.resize(stem.size() - unit.size());

  double factor = 1.0;
  if (!table.empty()) {
    const auto match =
        std::find_if(table.begin(), table.end(), [&](const UnitPrefix& e) { return stem == (e.text ? e.text : ""); });
    if (match == table.end()) throw CTMXError(kErrUnexpected);
    factor = match->factor;
  } else if (!stem.empty()) {
    throw CTMXError(kErrUnexpected);
  }
  return number * factor;
}

}  // namespace hostlib
