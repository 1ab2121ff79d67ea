#include "effect/value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

constexpr int32_t kFieldWidth = 8;
constexpr std::size_t kConverterTextSize = 64;

// Beyond this many steps the power is already infinite (or its reciprocal zero), so capping the
// loop changes no result and keeps absurd decimal counts from spinning.
constexpr int32_t kMaxPowerSteps = 400;

double powerOfTen(int32_t exponent) noexcept {
  const auto steps = static_cast<int32_t>(std::min<int64_t>(std::abs(int64_t{exponent}), kMaxPowerSteps));
  double power = 1.0;
  for (int32_t i = 0; i < steps; ++i) power *= 10.0;
  return exponent < 0 ? 1.0 / power : power;
}

// Truncation toward zero that refuses what an int32 cannot hold instead of invoking UB on it.
std::optional<int32_t> truncatedInt(double value) noexcept {
  const double whole = std::trunc(value);
  if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return std::nullopt;
  return static_cast<int32_t>(whole);
}

// Fills `field` (kFieldWidth + 1 bytes) with sign, integer numerals, a point and as many truncated
// fractional numerals as the width leaves room for. Returns the length, or 0 when the integer part
// does not fit (NaN included), in which case `field` holds nothing useful.
int32_t writeFixedField(double value, char* field) noexcept {
  const bool negative = value < 0.0;
  const double magnitude = negative ? -value : value;
  const double integerLimit = negative ? 1e6 : 1e7;
  if (!(magnitude < integerLimit)) return 0;

  const double whole = std::floor(magnitude);
  char* cursor = field;
  if (negative) *cursor++ = '-';
  cursor = std::to_chars(cursor, field + kFieldWidth, static_cast<int32_t>(whole)).ptr;
  *cursor++ = '.';

  const auto room = static_cast<int32_t>(kFieldWidth - (cursor - field));
  if (room > 0) {
    // At most 10^6 - 1, so the cast is in range.
    auto numerals = static_cast<int32_t>((magnitude - whole) * powerOfTen(room));
    for (int32_t i = room - 1; i >= 0; --i) {
      cursor[i] = static_cast<char>('0' + numerals % 10);
      numerals /= 10;
    }
    cursor += room;
  }
  *cursor = '\0';
  return static_cast<int32_t>(cursor - field);
}

// Appends to a converter's text, always keeping it terminated; starts it empty so that any early
// return leaves a blank display.
class TextBuilder {
 public:
  explicit TextBuilder(char* text) noexcept : cursor(text), last(text + kConverterTextSize - 1) { *cursor = '\0'; }

  TextBuilder& operator<<(std::string_view part) noexcept {
    const auto count = std::min<std::size_t>(part.size(), static_cast<std::size_t>(last - cursor));
    std::memcpy(cursor, part.data(), count);
    cursor += count;
    *cursor = '\0';
    return *this;
  }

  TextBuilder& operator<<(int32_t number) noexcept {
    const auto result = std::to_chars(cursor, last, number);
    if (result.ec == std::errc{}) cursor = result.ptr;
    *cursor = '\0';
    return *this;
  }

 private:
  char* cursor;
  char* const last;
};

// Shared by the dB and dBFS displays: one decimal, truncated, with the minus kept for levels
// between -1 and 0 where the integer part alone would lose it.
void writeLevel(float value, float (*toLevel)(float), std::string_view unit, std::string_view silence,
                char* text) noexcept {
  TextBuilder out(text);
  if (!std::isfinite(value)) return;
  if (!(value > 1e-8)) {
    out << silence;
    return;
  }
  const float level = toLevel(value);
  const auto whole = truncatedInt(level);
  if (!whole) return;
  const auto tenth = truncatedInt(std::fabs((level - std::trunc(level)) * 10.0f));
  if (!tenth) return;
  if (level > -1.0f && level < 0.0f) out << "-";
  out << *whole << "." << *tenth << unit;
}

float decibels(float gain) noexcept { return 20.0f * std::log10(gain); }

float decibelsFullScale(float gain) noexcept { return std::log10(gain) / std::log10(2.0f) * 6.0f; }

}  // namespace

double roundToDecimals(double value, int32_t decimals) noexcept {
  const double scaled = value * powerOfTen(decimals);
  const double remainder = scaled - std::trunc(scaled);
  if (remainder >= 0.49999) return (scaled + 1.0) * powerOfTen(-decimals);
  if (remainder <= -0.49999) return (scaled - 1.0) * powerOfTen(-decimals);
  return value;
}

void floatToStringDecimals(float value, int32_t decimals, char* text) noexcept {
  char field[kFieldWidth + 1];
  const int32_t length = writeFixedField(roundToDecimals(value, decimals), field);
  if (length == 0) return;

  const auto point = static_cast<int32_t>(static_cast<const char*>(std::memchr(field, '.', length)) - field);
  const int32_t kept = decimals <= 0 ? point : static_cast<int32_t>(std::min<int64_t>(length, int64_t{point} + 1 + decimals));
  std::memcpy(text, field, static_cast<std::size_t>(kept));
  text[kept] = '\0';
}

void float2string(float value, char* text, int32_t maxLen) noexcept {
  if (maxLen < 1) return;
  char field[kFieldWidth + 1];
  const int32_t length = writeFixedField(value, field);
  const int32_t kept = std::min(length, maxLen - 1);
  std::memcpy(text, field, static_cast<std::size_t>(kept));
  text[kept] = '\0';
}

void percentStringConvert(float value, char* text) noexcept {
  TextBuilder out(text);
  const auto whole = truncatedInt(value * 100.0f);
  if (!whole) return;
  if (value >= 0.2) {
    out << *whole << "%";
    return;
  }
  const auto thousandths = truncatedInt(value * 1000.0f);
  if (!thousandths) return;
  out << *whole << "." << *thousandths % 10 << "%";
}

void dBStringConvert(float value, char* text) noexcept { writeLevel(value, decibels, "dB", "-oo dB", text); }

void dBFSStringConvert(float value, char* text) noexcept {
  writeLevel(value, decibelsFullScale, "dBFS", "-oo dBFS", text);
}

void intStringConvert(float value, char* text) noexcept {
  TextBuilder out(text);
  if (const auto whole = truncatedInt(value)) out << *whole;
}

void multiplierStringConvert(float value, char* text) noexcept {
  TextBuilder out(text);
  const auto whole = truncatedInt(value);
  const auto tenths = truncatedInt(value * 10.0f);
  const auto hundredths = truncatedInt(value * 100.0f);
  if (!whole || !tenths || !hundredths) return;
  out << "x" << *whole << "." << *tenths % 10 << *hundredths % 10;
}

void samplesStringConvert(float value, char* text) noexcept {
  TextBuilder out(text);
  if (!std::isfinite(value)) return;
  if (!(value >= 1.0f)) {
    out << "0smps";
    return;
  }
  if (const auto whole = truncatedInt(value)) out << *whole << "smps";
}

void msStringConvert(float value, char* text) noexcept {
  struct Range {
    float below;
    int32_t decimals;
  };
  // Chosen on the value before rounding, so 9.999 shows as 10.00ms rather than 10.0ms.
  static constexpr Range kMilliseconds[] = {{1.0f, 3}, {10.0f, 2}, {100.0f, 1}, {1000.0f, 0}};

  TextBuilder out(text);
  if (!std::isfinite(value)) return;
  if (value < 0.0001) {
    out << "0ms";
    return;
  }

  char number[kFieldWidth + 1] = "";
  std::string_view unit = "s";
  const auto range = std::find_if(std::begin(kMilliseconds), std::end(kMilliseconds),
                                  [value](const Range& r) { return value < r.below; });
  if (range != std::end(kMilliseconds)) {
    floatToStringDecimals(value, range->decimals, number);
    unit = "ms";
  } else {
    floatToStringDecimals(static_cast<float>(value * 0.001), 3, number);
  }
  if (number[0] != '\0') out << number << unit;
}
