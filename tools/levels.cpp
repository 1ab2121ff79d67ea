/*
 * Gathers the peak, the sum of squares and the sample counts over blocks of float or double
 * samples, and turns them into dBFS text. Both add overloads share one template. A meter can also
 * take in another meter's totals, so levels measured block by block or per channel combine without
 * keeping any samples.
 */
#include "tools/levels.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "tools/command_line.h"

namespace vsthostcli {

template <typename Sample>
void LevelMeter::addSamples(std::span<const Sample> samples) noexcept {
  for (const Sample sample : samples) {
    const double value = static_cast<double>(sample);
    // Non-finite samples are counted and skipped, so they touch neither the peak nor the RMS.
    if (!std::isfinite(value)) {
      ++nonFinite;
      continue;
    }
    double magnitude = std::fabs(value);
    // Only a clipping meter caps overs: with Kept, a sample of 1.5 sets the peak to 1.5, which is
    // +3.52 dBFS.
    if (overs == Overs::Clipped && magnitude > 1.0) {
      magnitude = 1.0;
      ++clipped;
    }
    if (magnitude > peakMagnitude) peakMagnitude = magnitude;
    sumOfSquares += magnitude * magnitude;
    ++finite;
  }
}

void LevelMeter::add(std::span<const float> samples) noexcept {
  addSamples(samples);
}

void LevelMeter::add(std::span<const double> samples) noexcept {
  addSamples(samples);
}

void LevelMeter::add(const LevelMeter& other) noexcept {
  // The larger peak wins and the sums add, so merging two meters gives the totals of one meter fed
  // both.
  peakMagnitude = std::max(peakMagnitude, other.peakMagnitude);
  sumOfSquares += other.sumOfSquares;
  finite += other.finite;
  nonFinite += other.nonFinite;
  clipped += other.clipped;
}

double LevelMeter::rms() const noexcept {
  // With no finite samples the RMS is 0, which formatDbfs shows as "-inf".
  return finite > 0 ? std::sqrt(sumOfSquares / static_cast<double>(finite)) : 0.0;
}

double toDbfs(double magnitude) noexcept {
  return magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -std::numeric_limits<double>::infinity();
}

std::string formatFixed(double value, int decimals) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

std::string formatDbfs(double magnitude) {
  const double db = toDbfs(magnitude);
  if (std::isinf(db)) return "-inf";
  std::string text = formatFixed(db, 2);
  // Rounding can leave "-0.00" for a level a hair below full scale.
  if (text == "-0.00") text = "0.00";
  // A positive level gets a "+" ("+0.50"), while exactly full scale stays "0.00".
  return text.front() == '-' || text == "0.00" ? text : "+" + text;
}

std::string describeLevels(const LevelMeter& meter) {
  std::string text = "peak " + formatDbfs(meter.peak()) + " dBFS, RMS " + formatDbfs(meter.rms()) + " dBFS";
  if (meter.nonFiniteSamples() > 0)
    text += ", " + formatNumber(meter.nonFiniteSamples()) + " samples not a finite number";
  if (meter.clippedSamples() > 0)
    text += ", " + formatNumber(meter.clippedSamples()) + " samples clipped at full scale";
  return text;
}

}  // namespace vsthostcli
