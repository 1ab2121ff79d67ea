#include "editor/typed_values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace emberline2 {

namespace {

constexpr bool isSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool isDecimalDigit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool isHexDigit(char c) noexcept {
  return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool startsHexNumber(std::string_view text) noexcept {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  return isHexDigit(text[2]) || (text[2] == '.' && text.size() > 3 && isHexDigit(text[3]));
}

// The part of a hexadecimal number (after its "0x") that atof reads: digits with at most one point,
// then a binary exponent only when a digit follows its sign. from_chars alone takes "1p+-2" for
// 2^-2 where atof reads the 1 and stops.
std::string_view hexNumberExtent(std::string_view number) noexcept {
  std::size_t end = 0;
  bool point = false;
  for (; end < number.size(); ++end) {
    if (number[end] == '.' && !point) {
      point = true;
    } else if (!isHexDigit(number[end])) {
      break;
    }
  }
  if (end < number.size() && (number[end] == 'p' || number[end] == 'P')) {
    std::size_t digits = end + 1;
    if (digits < number.size() && (number[digits] == '+' || number[digits] == '-')) ++digits;
    if (digits < number.size() && isDecimalDigit(number[digits])) {
      while (digits < number.size() && isDecimalDigit(number[digits])) ++digits;
      end = digits;
    }
  }
  return number.substr(0, end);
}

// For a number that from_chars found out of range: whether it lies above the double range rather
// than below it. Out of range, the power of its leading digit plus its exponent is far from zero,
// so its sign decides.
bool aboveRange(std::string_view number, bool hex) noexcept {
  constexpr long long kExponentLimit = 1'000'000'000'000LL;
  long long power = 0;
  bool significant = false;
  bool afterPoint = false;
  std::size_t i = 0;
  for (; i < number.size(); ++i) {
    const char c = number[i];
    if (c == '.') {
      afterPoint = true;
      continue;
    }
    if (!(hex ? isHexDigit(c) : isDecimalDigit(c))) break;
    significant = significant || c != '0';
    if (significant && !afterPoint) ++power;
    if (!significant && afterPoint) --power;
  }
  long long exponent = 0;
  bool negativeExponent = false;
  if (i < number.size()) {
    ++i;  // e, E, p or P
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negativeExponent = number[i++] == '-';
    for (; i < number.size() && isDecimalDigit(number[i]); ++i)
      exponent = std::min(exponent * 10 + (number[i] - '0'), kExponentLimit);
  }
  // A hexadecimal digit carries four bits of the binary exponent.
  return (hex ? 4 * power : power) + (negativeExponent ? -exponent : exponent) > 0;
}

const EntryRule* ruleOf(std::span<const EntryRule> rules, std::int32_t tag) noexcept {
  for (const EntryRule& rule : rules)
    if (rule.tag == tag) return &rule;
  return nullptr;
}

}  // namespace

double leadingNumber(std::string_view text) noexcept {
  std::size_t start = 0;
  while (start < text.size() && isSpace(text[start])) ++start;
  bool negative = false;
  if (start < text.size() && (text[start] == '+' || text[start] == '-')) negative = text[start++] == '-';
  std::string_view number = text.substr(start);
  const bool hex = startsHexNumber(number);
  if (hex) number = hexNumberExtent(number.substr(2));
  // from_chars would take a minus of its own, where a second sign means no number.
  if (number.empty() || number.front() == '-') return 0.0;

  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                            hex ? std::chars_format::hex : std::chars_format::general);
  if (error == std::errc::invalid_argument) return 0.0;
  if (error == std::errc::result_out_of_range) {
    const auto length = static_cast<std::size_t>(end - number.data());
    value = aboveRange(number.substr(0, length), hex) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

std::string valueEntryText(std::span<const EntryRule> rules, std::int32_t tag, float displayValue) {
  const EntryRule* rule = ruleOf(rules, tag);
  if (rule == nullptr) return {};
  // Drive and Release move in finer steps than the other knobs show.
  const int decimals = rule->law == EntryLaw::Drive || rule->law == EntryLaw::Release ? 2 : 1;
  // Room for the widest float in fixed notation: 39 integer digits, sign, point and decimals.
  std::array<char, 64> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), static_cast<double>(displayValue),
                                          std::chars_format::fixed, decimals);
  if (error != std::errc{}) return {};
  return std::string(text.data(), end);
}

std::string valueEntryText(std::int32_t tag, float displayValue) {
  return valueEntryText(kFullEditionEntryRules, tag, displayValue);
}

float typedParameterValue(std::span<const EntryRule> rules, std::int32_t tag, float entered,
                          float fineTuneScale) noexcept {
  const EntryRule* rule = ruleOf(rules, tag);
  if (rule == nullptr) return 0.0f;
  const double a = entered;
  const double f = fineTuneScale;
  const double ln16 = std::log(16.0);
  double v = 0.0;
  switch (rule->law) {
    case EntryLaw::Drive: v = (a + 24.0 * f) / (48.0 * f); break;
    case EntryLaw::Percent: v = a / 100.0; break;
    case EntryLaw::Release: v = std::log(4.0 * a) / ln16; break;
    case EntryLaw::Shelf: v = (a + 12.0 * f) / (24.0 * f); break;
    case EntryLaw::HighFreq: v = std::log(a / 1000.0) / ln16; break;
    case EntryLaw::LowFreq: v = std::log(a / 25.0) / ln16; break;
    case EntryLaw::Level: {
      const double spread = std::sqrt(f);
      v = (a + 12.0 * spread) / (24.0 * spread);
      break;
    }
  }
  const auto rounded = static_cast<float>(v);
  if (std::isnan(rounded)) return 0.0f;
  return std::clamp(rounded, 0.0f, 1.0f);
}

float typedParameterValue(std::int32_t tag, float entered, float fineTuneScale) noexcept {
  return typedParameterValue(kFullEditionEntryRules, tag, entered, fineTuneScale);
}

}  // namespace emberline2
