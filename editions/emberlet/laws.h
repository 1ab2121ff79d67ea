// The reduced edition's own conversions: latency by rate, detector time constants, its decibel
// display and the typed release multiplier. The laws it shares with the other editions (drive, shelf
// and output gains, knee, meter preferences) are in effect/parameter_laws.h.
#pragma once

#include <string_view>

namespace emberlet {

// The latency in samples, one less than a power of two: it is also the mask of the kernels' rings.
constexpr int latencyForRate(double rate) noexcept {
  return rate < 50000.0 ? 63 : rate < 100000.0 ? 127 : 255;
}

// A rate outside 20,000..200,000 Hz counts as 44,100.
double latencyMs(int latencySamples, double rate) noexcept;

// The look-ahead in samples, 16^speed * 75 us. It stays within 1..ringMask - 1 whatever the rate, so
// the read position never overtakes the write position.
int attackLength(double speed, double rate, int ringMask) noexcept;

// One-pole coefficient that covers 95 % of a step in the given number of samples.
double detectorCoefficient(double samples) noexcept;
double releaseCoefficient(double speed, double releaseMul, double rate) noexcept;

// The bend a of knee mode 1: 1.4 * 30^(1 - k^(1/8)).
double kneeBend(double amount) noexcept;

// Decibels counted as exactly 6 per doubling, "-oo" for 0 or less. text needs 9 bytes.
void formatDecibels(float value, int decimals, char* text) noexcept;

// The normalised ReleaseMul for a typed multiplier. A negative or unreadable entry counts as 0, which
// like any multiplier below 0.25 gives 0.
float releaseMulFromText(std::string_view text) noexcept;

}  // namespace emberlet
