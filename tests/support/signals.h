// Test signals shared by the suites that drive an effect through a host.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vsthost/vst_host.h"

namespace testsupport {

// Two unrelated sines, so a left/right mix-up or a dropped channel shows.
// Fixed-seed uniform noise in [-amplitude, amplitude): the same seed gives the same samples on every
// machine, so measured levels can be compared exactly.
inline std::vector<double> noise(std::size_t n, double amplitude, std::uint64_t seed) {
  std::vector<double> x(n);
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  for (double& v : x) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const std::uint64_t bits = (state * 0x2545F4914F6CDD1Dull) >> 11;
    v = amplitude * (static_cast<double>(bits) / 4503599627370496.0 - 1.0);
  }
  return x;
}

template <typename Sample>
vsthost::ChannelBuffers<Sample> stereoSines(int frames) {
  vsthost::ChannelBuffers<Sample> channels(2, std::vector<Sample>(frames));
  for (int i = 0; i < frames; ++i) {
    channels[0][i] = static_cast<Sample>(0.8 * std::sin(0.07 * i));
    channels[1][i] = static_cast<Sample>(0.6 * std::sin(0.013 * i));
  }
  return channels;
}

template <typename Sample>
bool allFinite(const vsthost::ChannelBuffers<Sample>& channels) {
  for (const auto& channel : channels)
    for (const Sample s : channel)
      if (!std::isfinite(s)) return false;
  return true;
}

}  // namespace testsupport
