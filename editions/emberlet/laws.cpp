/*
 * Conversions from parameter values and the sample rate into latency times, ring lengths, detector
 * coefficients and display texts. Every function stands alone without state, so they can be called
 * in any order and from any thread.
 */
#include "editions/emberlet/laws.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "effect/value_text.h"

namespace emberlet {

double latencyMs(int latencySamples, double rate) noexcept {
  const double counted = rate >= 20000.0 && rate <= 200000.0 ? rate : 44100.0;
  // At 44,100 Hz a latency of 63 samples gives about 1.43 ms.
  return latencySamples * 1000.0 / counted;
}

int attackLength(double speed, double rate, int ringMask) noexcept {
  const double samples = std::pow(16.0, speed) * 0.075 * 0.001 * rate;
  const int longest = std::max(1, ringMask - 1);
  // Written as a negated comparison so a NaN also lands on the longest length. At 48 kHz speed 1
  // gives 57.6 samples, which stays below 62 for mask 63.
  if (!(samples < longest)) return longest;
  return std::max(1, static_cast<int>(samples));
}

double detectorCoefficient(double samples) noexcept {
  // After n samples the remaining part of a step is 0.05^(n/n) = 5 %.
  return 1.0 - std::pow(0.05, 1.0 / samples);
}

double releaseCoefficient(double speed, double releaseMul, double rate) noexcept {
  return detectorCoefficient(std::pow(48.0, speed) * releaseMul * 0.65 * 0.001 * rate);
}

double kneeBend(double amount) noexcept {
  // Amount 1 gives 1.4; amount 0 gives 42.
  return 1.4 * std::pow(30.0, 1.0 - std::sqrt(std::sqrt(std::sqrt(amount))));
}

void formatDecibels(float value, int decimals, char* text) noexcept {
  *text = 0;
  // The negated test also sends NaN to "-oo".
  if (!(value > 0.0f)) {
    std::memcpy(text, "-oo", 4);
    return;
  }
  // A value of 2 shows as 6.00 and 0.5 as -6.00.
  floatToStringDecimals(6.0f * std::log2(value), decimals, text);
}

float releaseMulFromText(std::string_view text) noexcept {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double typed = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), typed);
  // The end position is ignored, so "2x" still reads as 2.
  if (error != std::errc{} || !std::isfinite(typed) || typed < 0.0) typed = 0.0;
  // Inverse of 16^x / 4.
  if (typed <= 0.25) return 0.0f;
  // Typed 1 gives log 4 / log 16 = 0.5, typed 4 gives 1, and anything above 4 is held at 1.
  return static_cast<float>(std::min(1.0, std::log(4.0 * typed) / std::log(16.0)));
}

}  // namespace emberlet
