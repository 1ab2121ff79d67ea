// Peak and RMS levels of a channel, measured block by block and told in dB relative to full scale.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vsthostcli {

// What the file the samples go to does with those beyond full scale.
enum class Overs { Kept, Clipped };

class LevelMeter {
 public:
  // For a file that clips, the levels are those of what it holds: an over counts at full scale, and
  // is counted as clipped.
  explicit LevelMeter(Overs overs = Overs::Kept) noexcept : overs(overs) {}

  void add(std::span<const float> samples) noexcept;
  void add(std::span<const double> samples) noexcept;
  // The samples another meter took, as if this one had taken them too.
  void add(const LevelMeter& other) noexcept;

  double peak() const noexcept { return peakMagnitude; }
  // A full-scale sine reads 1/sqrt(2), so -3.01 dBFS.
  double rms() const noexcept;
  // NaNs and infinities count here and nowhere else, so one bad sample does not hide the rest.
  std::int64_t nonFiniteSamples() const noexcept { return nonFinite; }
  bool clips() const noexcept { return overs == Overs::Clipped; }
  std::int64_t clippedSamples() const noexcept { return clipped; }

 private:
  template <typename Sample>
  void addSamples(std::span<const Sample> samples) noexcept;

  Overs overs;
  double peakMagnitude = 0.0;
  double sumOfSquares = 0.0;
  std::int64_t finite = 0;
  std::int64_t nonFinite = 0;
  std::int64_t clipped = 0;
};

// 20 log10 of the magnitude; minus infinity for silence.
double toDbfs(double magnitude) noexcept;
// Two decimals with a sign ("-6.02", "+0.50", "0.00"), or "-inf".
std::string formatDbfs(double magnitude);
// "peak -6.02 dBFS, RMS -9.03 dBFS", and the counts of samples that were not numbers and of those
// clipped, if any.
std::string describeLevels(const LevelMeter& meter);

// Fixed-point text with the given number of decimals, independent of the locale.
std::string formatFixed(double value, int decimals);

}  // namespace vsthostcli
