#include "tools/test_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>

namespace vsthostcli {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kStepSeconds = 0.125;  // sixteenth notes at 120 BPM
constexpr int kStepsPerBar = 16;
constexpr double kSweepLow = 30.0;
constexpr double kSweepHigh = 16000.0;
constexpr double kSweepLevel = 0.12;
constexpr double kTargetPeak = 0.977;  // -0.2 dBFS
constexpr double kFadeOutSeconds = 0.01;
constexpr double kSharedNoise = 0.8;
constexpr double kOwnNoise = 0.6;

enum class Voice { Kick, Snare, ClosedHat, OpenHat };

struct Hit {
  int step;
  Voice voice;
  double velocity;
};

// One bar; the hats of every second bar run in sixteenths.
constexpr Hit kBar[] = {
    {0, Voice::Kick, 1.0},        {8, Voice::Kick, 0.92},     {10, Voice::Kick, 0.8},     {4, Voice::Snare, 0.95},
    {12, Voice::Snare, 1.0},      {15, Voice::Snare, 0.3},    {0, Voice::ClosedHat, 0.7}, {2, Voice::ClosedHat, 0.5},
    {4, Voice::ClosedHat, 0.65},  {6, Voice::ClosedHat, 0.5}, {8, Voice::ClosedHat, 0.7}, {10, Voice::ClosedHat, 0.5},
    {12, Voice::ClosedHat, 0.65}, {14, Voice::OpenHat, 0.6},
};
constexpr Hit kBusyBarExtras[] = {
    {1, Voice::ClosedHat, 0.3}, {3, Voice::ClosedHat, 0.35},  {5, Voice::ClosedHat, 0.3},  {7, Voice::ClosedHat, 0.35},
    {9, Voice::ClosedHat, 0.3}, {11, Voice::ClosedHat, 0.35}, {13, Voice::ClosedHat, 0.3}, {7, Voice::Kick, 0.55},
};

struct Placement {
  double left;
  double right;
};

struct VoiceShape {
  Voice voice;
  double seconds;  // how long a hit sounds
  Placement placement;
};

constexpr VoiceShape kVoices[] = {
    {Voice::Kick, 0.5, {1.25, 1.25}},
    {Voice::Snare, 0.35, {1.0, 0.85}},
    {Voice::ClosedHat, 0.08, {0.7, 0.9}},
    {Voice::OpenHat, 0.4, {0.65, 0.9}},
};

const VoiceShape& shapeOf(Voice voice) {
  return *std::find_if(std::begin(kVoices), std::end(kVoices),
                       [voice](const VoiceShape& s) { return s.voice == voice; });
}

// xorshift32: small, and the same numbers on every machine.
class NoiseSource {
 public:
  explicit NoiseSource(std::uint32_t seed) noexcept : state(seed) {}
  double next() noexcept {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state;
};

class OnePole {
 public:
  OnePole(double cutoff, double rate) noexcept : coefficient(std::exp(-kTwoPi * cutoff / rate)) {}
  double lowPass(double x) noexcept { return state = x + coefficient * (state - x); }
  double highPass(double x) noexcept { return x - lowPass(x); }

 private:
  double coefficient;
  double state = 0.0;
};

// Hits on one side. Their noise is mostly shared with the other side and partly the side's own, so
// the two sides are alike but not the same.
class HitRenderer {
 public:
  HitRenderer(double rate, std::uint32_t ownSeed) noexcept : rate(rate), own(ownSeed) {}

  void add(Voice voice, double velocity, double gain, std::uint32_t sharedSeed, std::vector<double>& channel,
           std::size_t start) {
    NoiseSource shared(sharedSeed);
    const std::size_t length = static_cast<std::size_t>(shapeOf(voice).seconds * rate);
    const std::size_t end = std::min(channel.size(), start + length);
    OnePole low(voice == Voice::Snare ? 8000.0 : 16000.0, rate);
    OnePole high1(voice == Voice::Snare ? 1000.0 : 7000.0, rate);
    OnePole high2(voice == Voice::Snare ? 1000.0 : 7000.0, rate);
    double phase = 0.0;
    for (std::size_t i = start; i < end; ++i) {
      const double t = static_cast<double>(i - start) / rate;
      const double n = kSharedNoise * shared.next() + kOwnNoise * own.next();
      double sample = 0.0;
      switch (voice) {
        case Voice::Kick: {
          phase += kTwoPi * (45.0 + 110.0 * std::exp(-t / 0.03)) / rate;
          const double click = t < 0.002 ? 0.3 * n : 0.0;
          sample = std::sin(phase) * std::exp(-t / 0.18) + click;
          break;
        }
        case Voice::Snare: {
          const double tone = 0.5 * std::sin(kTwoPi * 185.0 * t) + 0.25 * std::sin(kTwoPi * 330.0 * t);
          const double rattle = high1.highPass(low.lowPass(n));
          sample = tone * std::exp(-t / 0.06) + 1.4 * rattle * std::exp(-t / 0.09);
          break;
        }
        case Voice::ClosedHat:
        case Voice::OpenHat: {
          const double decay = voice == Voice::OpenHat ? 0.12 : 0.015;
          sample = 1.2 * high2.highPass(high1.highPass(n)) * std::exp(-t / decay);
          break;
        }
      }
      channel[i] += gain * velocity * sample;
    }
  }

 private:
  double rate;
  NoiseSource own;
};

void addSweep(std::vector<double>& channel, double rate, double phaseOffset) {
  const double top = std::min(kSweepHigh, 0.45 * rate);
  const double duration = static_cast<double>(channel.size()) / rate;
  const double ratio = top / kSweepLow;
  const double scale = kTwoPi * kSweepLow * duration / std::log(ratio);
  for (std::size_t i = 0; i < channel.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    channel[i] += kSweepLevel * std::sin(scale * (std::pow(ratio, t / duration) - 1.0) + phaseOffset);
  }
}

void addHits(std::array<std::vector<double>, 2>& mix, double rate) {
  HitRenderer left(rate, 0x2545F491u);
  HitRenderer right(rate, 0x9E3779B9u);
  const auto stepFrames = kStepSeconds * rate;
  const auto frames = static_cast<double>(mix[0].size());
  std::uint32_t hitNumber = 0;
  const auto addAll = [&](std::span<const Hit> hits, int bar) {
    for (const Hit& hit : hits) {
      const double position = static_cast<double>(bar * kStepsPerBar + hit.step) * stepFrames;
      if (position >= frames) continue;
      const auto start = static_cast<std::size_t>(position);
      const Placement& place = shapeOf(hit.voice).placement;
      // Never 0, which would leave xorshift stuck.
      const std::uint32_t seed = (++hitNumber * 0x85EBCA6Bu) | 1u;
      left.add(hit.voice, hit.velocity, place.left, seed, mix[0], start);
      right.add(hit.voice, hit.velocity, place.right, seed, mix[1], start);
    }
  };
  for (int bar = 0; static_cast<double>(bar * kStepsPerBar) * stepFrames < frames; ++bar) {
    addAll(kBar, bar);
    if (bar % 2 == 1) addAll(kBusyBarExtras, bar);
  }
}

}  // namespace

StereoSignal makeTestSignal(int sampleRate, double seconds) {
  const double rate = static_cast<double>(sampleRate);
  const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
  std::array<std::vector<double>, 2> mix{std::vector<double>(frames, 0.0), std::vector<double>(frames, 0.0)};
  if (frames == 0) return {};

  addSweep(mix[0], rate, 0.0);
  addSweep(mix[1], rate, 0.2);
  addHits(mix, rate);

  const auto fadeFrames = std::min(frames, static_cast<std::size_t>(kFadeOutSeconds * rate));
  double peak = 0.0;
  for (auto& channel : mix) {
    for (std::size_t i = 0; i < fadeFrames; ++i)
      channel[frames - 1 - i] *= static_cast<double>(i) / static_cast<double>(fadeFrames);
    for (const double x : channel) peak = std::max(peak, std::fabs(x));
  }

  const double gain = peak > 0.0 ? kTargetPeak / peak : 1.0;
  StereoSignal signal;
  for (std::size_t c = 0; c < signal.size(); ++c) {
    signal[c].resize(frames);
    std::transform(mix[c].begin(), mix[c].end(), signal[c].begin(),
                   [gain](double x) { return static_cast<float>(x * gain); });
  }
  return signal;
}

}  // namespace vsthostcli
