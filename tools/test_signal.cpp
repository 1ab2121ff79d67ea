#include "tools/test_signal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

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

// One hit on one side, sounding a block at a time. Its noise is mostly shared with the other side
// and partly the side's own, so the two sides are alike but not the same.
class SoundingHit {
 public:
  SoundingHit(Voice voice, double velocity, double gain, std::uint32_t sharedSeed, NoiseSource own, double rate,
              std::size_t start, std::size_t end) noexcept
      : voice(voice),
        velocity(velocity),
        gain(gain),
        rate(rate),
        shared(sharedSeed),
        own(own),
        low(voice == Voice::Snare ? 8000.0 : 16000.0, rate),
        high1(voice == Voice::Snare ? 1000.0 : 7000.0, rate),
        high2(voice == Voice::Snare ? 1000.0 : 7000.0, rate),
        start(start),
        end(end) {}

  // Adds what sounds in frames [from, from + block's size) to the block.
  void addTo(std::span<double> block, std::size_t from) noexcept {
    const std::size_t last = std::min(end, from + block.size());
    for (std::size_t i = std::max(start, from); i < last; ++i) block[i - from] += gain * velocity * next(i);
  }
  bool overBy(std::size_t frame) const noexcept { return end <= frame; }

 private:
  double next(std::size_t i) noexcept {
    const double t = static_cast<double>(i - start) / rate;
    const double n = kSharedNoise * shared.next() + kOwnNoise * own.next();
    switch (voice) {
      case Voice::Kick: {
        phase += kTwoPi * (45.0 + 110.0 * std::exp(-t / 0.03)) / rate;
        const double click = t < 0.002 ? 0.3 * n : 0.0;
        return std::sin(phase) * std::exp(-t / 0.18) + click;
      }
      case Voice::Snare: {
        const double tone = 0.5 * std::sin(kTwoPi * 185.0 * t) + 0.25 * std::sin(kTwoPi * 330.0 * t);
        const double rattle = high1.highPass(low.lowPass(n));
        return tone * std::exp(-t / 0.06) + 1.4 * rattle * std::exp(-t / 0.09);
      }
      case Voice::ClosedHat:
      case Voice::OpenHat: {
        const double decay = voice == Voice::OpenHat ? 0.12 : 0.015;
        return 1.2 * high2.highPass(high1.highPass(n)) * std::exp(-t / decay);
      }
    }
    return 0.0;
  }

  Voice voice;
  double velocity;
  double gain;
  double rate;
  NoiseSource shared;
  NoiseSource own;
  OnePole low;
  OnePole high1;
  OnePole high2;
  double phase = 0.0;
  std::size_t start;
  std::size_t end;
};

// The sweep and the hits before the signal is brought to its level, a block at a time. Each sample
// is summed in one order whatever the blocks: the sweep, then the hits in the order the bars call
// them. A side's own noise runs on from hit to hit in that order, so each hit takes it where the
// one called before it left off.
class Mix {
 public:
  Mix(double rate, std::size_t frames) noexcept
      : rate(rate),
        frames(frames),
        stepFrames(kStepSeconds * rate),
        fadeFrames(std::min(frames, static_cast<std::size_t>(kFadeOutSeconds * rate))),
        duration(static_cast<double>(frames) / rate),
        sweepRatio(std::min(kSweepHigh, 0.45 * rate) / kSweepLow),
        sweepScale(kTwoPi * kSweepLow * duration / std::log(sweepRatio)) {}

  // The next frames of both sides, as many as the blocks hold or are left; 0 at the end.
  std::size_t next(std::array<std::vector<double>, 2>& blocks) {
    const std::size_t from = position;
    const std::size_t count = std::min(blocks[0].size(), frames - from);
    position += count;
    callBarsBefore(position);
    for (std::size_t c = 0; c < blocks.size(); ++c) {
      const std::span<double> block(blocks[c].data(), count);
      std::fill(block.begin(), block.end(), 0.0);
      addSweep(block, from, kSweepPhases[c]);
      for (SoundingHit& hit : sounding[c]) hit.addTo(block, from);
      std::erase_if(sounding[c], [this](const SoundingHit& hit) { return hit.overBy(position); });
      fadeOut(block, from);
    }
    return count;
  }

 private:
  static constexpr double kSweepPhases[2] = {0.0, 0.2};

  void addSweep(std::span<double> block, std::size_t from, double phaseOffset) const noexcept {
    for (std::size_t i = 0; i < block.size(); ++i) {
      const double t = static_cast<double>(from + i) / rate;
      block[i] += kSweepLevel * std::sin(sweepScale * (std::pow(sweepRatio, t / duration) - 1.0) + phaseOffset);
    }
  }

  void fadeOut(std::span<double> block, std::size_t from) const noexcept {
    for (std::size_t i = std::max(from, frames - fadeFrames); i < from + block.size(); ++i)
      block[i - from] *= static_cast<double>(frames - 1 - i) / static_cast<double>(fadeFrames);
  }

  // Every bar that starts before `frame`: its hits may sound before then.
  void callBarsBefore(std::size_t frame) {
    while (barStart(nextBar) < static_cast<double>(frame)) {
      call(kBar, nextBar);
      if (nextBar % 2 == 1) call(kBusyBarExtras, nextBar);
      ++nextBar;
    }
  }

  double barStart(int bar) const noexcept { return static_cast<double>(bar * kStepsPerBar) * stepFrames; }

  void call(std::span<const Hit> hits, int bar) {
    for (const Hit& hit : hits) {
      const double at = static_cast<double>(bar * kStepsPerBar + hit.step) * stepFrames;
      if (at >= static_cast<double>(frames)) continue;
      const auto start = static_cast<std::size_t>(at);
      const VoiceShape& shape = shapeOf(hit.voice);
      const std::size_t end = std::min(frames, start + static_cast<std::size_t>(shape.seconds * rate));
      // Never 0, which would leave xorshift stuck.
      const std::uint32_t seed = (++hitNumber * 0x85EBCA6Bu) | 1u;
      const double gains[2] = {shape.placement.left, shape.placement.right};
      for (std::size_t c = 0; c < sounding.size(); ++c) {
        sounding[c].emplace_back(hit.voice, hit.velocity, gains[c], seed, own[c], rate, start, end);
        for (std::size_t i = start; i < end; ++i) own[c].next();
      }
    }
  }

  double rate;
  std::size_t frames;
  double stepFrames;
  std::size_t fadeFrames;
  double duration;
  double sweepRatio;
  double sweepScale;
  std::size_t position = 0;
  int nextBar = 0;
  std::uint32_t hitNumber = 0;
  std::array<NoiseSource, 2> own{NoiseSource(0x2545F491u), NoiseSource(0x9E3779B9u)};
  std::array<std::vector<SoundingHit>, 2> sounding;
};

constexpr std::size_t kBlockFrames = 4096;

std::size_t framesFor(int sampleRate, double seconds) {
  return static_cast<std::size_t>(std::llround(seconds * static_cast<double>(sampleRate)));
}

// What brings the loudest peak of the mix to the target: one pass over the whole mix finds it.
double levelGain(double rate, std::size_t frames) {
  Mix mix(rate, frames);
  std::array<std::vector<double>, 2> blocks{std::vector<double>(kBlockFrames), std::vector<double>(kBlockFrames)};
  double peak = 0.0;
  while (const std::size_t count = mix.next(blocks))
    for (const auto& block : blocks)
      for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(block[i]));
  return peak > 0.0 ? kTargetPeak / peak : 1.0;
}

}  // namespace

struct TestSignal::Source {
  Source(double rate, std::size_t frames) : gain(levelGain(rate, frames)), mix(rate, frames) {}
  double gain;
  Mix mix;
  std::array<std::vector<double>, 2> blocks{std::vector<double>(kBlockFrames), std::vector<double>(kBlockFrames)};
};

TestSignal::TestSignal(int sampleRate, double seconds)
    : rate(static_cast<double>(sampleRate)), length(framesFor(sampleRate, seconds)) {}

TestSignal::~TestSignal() = default;

std::size_t TestSignal::read(std::span<float> interleaved) {
  if (!source) source = std::make_unique<Source>(rate, length);
  const std::size_t want = std::min(interleaved.size() / kChannels, kBlockFrames);
  auto& blocks = source->blocks;
  for (auto& block : blocks) block.resize(want);
  const std::size_t count = source->mix.next(blocks);
  for (std::size_t c = 0; c < kChannels; ++c)
    for (std::size_t i = 0; i < count; ++i)
      interleaved[i * kChannels + c] = static_cast<float>(blocks[c][i] * source->gain);
  return count;
}

StereoSignal makeTestSignal(int sampleRate, double seconds) {
  TestSignal signal(sampleRate, seconds);
  StereoSignal whole;
  for (auto& channel : whole) channel.reserve(signal.frames());
  std::vector<float> block(kBlockFrames * TestSignal::kChannels);
  while (const std::size_t count = signal.read(block))
    for (std::size_t i = 0; i < count; ++i)
      for (std::size_t c = 0; c < whole.size(); ++c) whole[c].push_back(block[i * TestSignal::kChannels + c]);
  return whole;
}

}  // namespace vsthostcli
