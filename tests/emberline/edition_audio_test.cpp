// The first edition's audio path from the outside: every kernel delays by the ring length less one at
// each rate band, the mono kernels pass the other channel through at its own level, and the WEQ slot
// never reaches the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "effect/parameter_laws.h"
#include "tests/emberline/edition_instance.h"
#include "tests/support/signals.h"

namespace {

using editiontest::Instance;
using testsupport::noise;

struct Stereo {
  std::vector<double> left;
  std::vector<double> right;
};

// n must be at least 1, because the first sample is always written.
std::vector<double> impulse(std::size_t n, double height) {
  std::vector<double> x(n, 0.0);
  x[0] = height;
  return x;
}

// Index of the first sample whose magnitude passes the threshold, or -1.
int firstAbove(const std::vector<double>& x, double threshold) {
  const auto at = std::find_if(x.begin(), x.end(), [&](double v) { return std::abs(v) > threshold; });
  return at == x.end() ? -1 : static_cast<int>(at - x.begin());
}

// The edition at a sample rate, running with the given settings, fed in host blocks of 256.
class Rig {
 public:
  // Settings are applied before mainsChanged(true), so the effect resumes with its kernel already
  // chosen.
  explicit Rig(float rate, const std::vector<std::pair<VstInt32, float>>& settings) {
    instance.host.open();
    instance.host.setSampleRate(rate);
    instance.host.setBlockSize(256);
    for (const auto& [index, value] : settings) instance.host.setParameter(index, value);
    instance.host.mainsChanged(true);
  }

  Stereo run(const Stereo& in) {
    Stereo out{std::vector<double>(in.left.size()), std::vector<double>(in.left.size())};
    for (std::size_t done = 0; done < in.left.size();) {
      const std::size_t n = std::min<std::size_t>(256, in.left.size() - done);
      vsthost::ChannelBuffers<double> inputs{{in.left.begin() + done, in.left.begin() + done + n},
                                             {in.right.begin() + done, in.right.begin() + done + n}};
      // Unlike the reduced edition's rig, outputs start at zero here, so silence before the
      // latency cannot be told apart from unwritten samples.
      vsthost::ChannelBuffers<double> outputs{std::vector<double>(n), std::vector<double>(n)};
      EXPECT_TRUE(instance.host.processDoubleReplacing(inputs, outputs, static_cast<VstInt32>(n)));
      std::copy(outputs[0].begin(), outputs[0].end(), out.left.begin() + done);
      std::copy(outputs[1].begin(), outputs[1].end(), out.right.begin() + done);
      done += n;
    }
    return out;
  }

  // Declared before instance, so the settings root is built first and outlives the instance when
  // it is destroyed.
  testsupport::TempSettingsRoot settings;
  Instance instance;
};

// Process, Mode, Mono Stereo, Link: the switches that choose the kernel.
struct KernelChoice {
  const char* name;
  float process;
  float mode;
  float monoStereo;
  float link;
};
// Process at 0 chooses bypass whatever the other switches say. Mode 0 is single band and 1 is
// multiband, and Mono Stereo at 0 chooses a mono kernel.
constexpr KernelChoice kKernels[] = {
    {"Bypass", 0, 1, 1, 1},
    {"LinkedSingleBand", 1, 0, 1, 1},
    {"UnlinkedSingleBand", 1, 0, 1, 0},
    {"MonoSingleBand", 1, 0, 0, 1},
    {"LinkedMultiBand", 1, 1, 1, 1},
    {"UnlinkedMultiBand", 1, 1, 1, 0},
    {"MonoMultiBand", 1, 1, 0, 1},
};

struct RateBand {
  float rate;
  int latency;
};
// Each latency is a power of two less one: 128 - 1 at 44.1 kHz, 256 - 1 at 96 kHz and 512 - 1 at
// 192 kHz.
constexpr RateBand kRateBands[] = {{44100.0f, 127}, {96000.0f, 255}, {192000.0f, 511}};

TEST(EditionAudio, ImpulseLeavesEveryKernelAfterTheLatencyAtEveryRateBand) {
  for (const RateBand& band : kRateBands) {
    for (const KernelChoice& k : kKernels) {
      SCOPED_TRACE(testing::Message() << k.name << " at " << band.rate << " Hz");
      Rig rig(band.rate, {{0, k.process}, {1, k.mode}, {2, k.monoStereo}, {3, k.link}});
      ASSERT_EQ(rig.instance.host.effect()->initialDelay, band.latency);
      const std::size_t n = static_cast<std::size_t>(band.latency) + 300;
      // The channels get impulses of different heights (0.5 and 0.25), and 300 samples past the
      // latency leave room for the impulse to arrive.
      const Stereo out = rig.run({impulse(n, 0.5), impulse(n, 0.25)});
      EXPECT_EQ(firstAbove(out.left, 1e-9), band.latency);
      EXPECT_EQ(firstAbove(out.right, 1e-9), band.latency);
      // The impulse itself arrives there, not only a filter's skirt.
      EXPECT_GT(std::abs(out.left[band.latency]), 0.1);
    }
  }
}

TEST(EditionAudio, ProcessOffPassesTheInputDelayedAtItsOwnLevel) {
  const std::vector<double> x = noise(2000, 0.9, 1), y = noise(2000, 0.6, 2);
  // Even with indices 14 and 4 at their maximum, bypass must reproduce the input exactly, 127
  // samples late.
  Rig rig(44100.0f, {{0, 0.0f}, {14, 1.0f}, {4, 1.0f}});
  const Stereo out = rig.run({x, y});
  for (std::size_t i = 0; i < x.size(); ++i) {
    ASSERT_NEAR(out.left[i], i < 127 ? 0.0 : x[i - 127], 1e-15) << i;
    ASSERT_NEAR(out.right[i], i < 127 ? 0.0 : y[i - 127], 1e-15) << i;
  }
}

// Mono with L R 0.5: the left channel is processed and scaled by the output gain, the right one only
// delayed, whatever Output is set to.
TEST(EditionAudio, MonoPassThroughKeepsTheInputLevel) {
  const Stereo in{noise(3000, 0.9, 3), noise(3000, 0.9, 4)};
  for (const float mode : {0.0f, 1.0f}) {
    // Index 2 at 0 selects mono in both modes. Output, at index 14, is the only value that changes
    // between runs.
    const auto settingsWith = [&](float output) {
      return std::vector<std::pair<VstInt32, float>>{{2, 0.0f}, {36, 0.5f}, {1, mode}, {4, 1.0f}, {14, output}};
    };
    // The run at output 0.5 is the reference. Each other output must scale only the processed left
    // channel by levelGain.
    const Stereo unity = Rig(44100.0f, settingsWith(0.5f)).run(in);
    for (const float output : {0.0f, 0.25f, 0.75f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", output " << output);
      const double gain = effect::levelGain(output, 1.0);
      const Stereo out = Rig(44100.0f, settingsWith(output)).run(in);
      for (std::size_t i = 0; i < in.right.size(); ++i) {
        // The right channel must equal the input delayed by 127 samples at every output setting,
        // so Output never reaches it.
        ASSERT_NEAR(out.right[i], i < 127 ? 0.0 : in.right[i - 127], 1e-15) << "sample " << i;
        ASSERT_NEAR(out.left[i], gain * unity.left[i], 1e-12) << "sample " << i;
      }
    }
  }
}

TEST(EditionAudio, WeqSlotChangesNothingInTheSound) {
  const Stereo in{noise(4000, 0.8, 5), noise(4000, 0.7, 6)};
  for (const KernelChoice& k : kKernels) {
    SCOPED_TRACE(k.name);
    const std::vector<std::pair<VstInt32, float>> base{{0, k.process}, {1, k.mode}, {2, k.monoStereo}, {3, k.link},
                                                       {4, 0.9f}, {33, 1.0f}};
    // The same settings are run without and with index 31, and the outputs must match bit for bit
    // in every kernel.
    const Stereo off = Rig(44100.0f, base).run(in);
    auto withWeq = base;
    withWeq.push_back({31, 1.0f});
    Rig rig(44100.0f, withWeq);
    const Stereo on = rig.run(in);
    EXPECT_EQ(on.left, off.left);
    EXPECT_EQ(on.right, off.right);
    EXPECT_EQ(rig.instance.host.parameterDisplay(31), "-");
    EXPECT_EQ(rig.instance.effect->engineForAudioThread().working().weqOn, 0);
  }
}

TEST(EditionAudio, WeqSlotChangedWhileRunningLeavesTheSoundAlone) {
  const Stereo in{noise(4000, 0.8, 7), noise(4000, 0.7, 8)};
  // The input is split at sample 2000, so index 31 can be changed between the two halves.
  const Stereo first{{in.left.begin(), in.left.begin() + 2000}, {in.right.begin(), in.right.begin() + 2000}};
  const Stereo second{{in.left.begin() + 2000, in.left.end()}, {in.right.begin() + 2000, in.right.end()}};
  Rig steady(44100.0f, {{1, 1.0f}, {4, 0.9f}});
  Rig switched(44100.0f, {{1, 1.0f}, {4, 0.9f}});
  // Both rigs must process the first half, so their state is the same before only one of them is
  // switched.
  EXPECT_EQ(switched.run(first).left, steady.run(first).left);
  switched.instance.host.setParameter(31, 1.0f);
  const Stereo a = steady.run(second), b = switched.run(second);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.right, b.right);
}

}  // namespace
