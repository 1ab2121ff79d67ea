// Rate and block-size changes from a host thread while the audio thread is inside a block, in every
// edition. Run under ThreadSanitizer these tests show the change never touches the engine while a block
// uses it; in every build they show that a block that starts while the change is being made passes its
// input through untouched.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editions/emberlet/emberlet.h"
#include "editions/emberline/emberline.h"
#include "editions/emberline2/emberline2.h"
#include "effect/engine_claim.h"
#include "platform/vst2/aeffeditor.h"
#include "tests/effect/effect_with_editor.h"
#include "tests/support/temp_settings.h"

namespace {

// An editor that, once armed, runs something on a thread of its own when the effect resets its meters:
// that is while the effect is being suspended, with its engine half prepared.
class InterruptingEditor : public AEffEditor, public effect::EffectEditorLink {
 public:
  using AEffEditor::AEffEditor;

  void parameterChanged(VstInt32, float) override {}
  void resetMeters() override {
    if (const std::function<void()> run = std::exchange(interruption, nullptr)) std::thread(run).join();
  }
  void updateLatencyDisplays() override {}

  std::function<void()> interruption;
};

using Built = effecttest::EffectWithEditor<AudioEffect, InterruptingEditor>;

template <class Effect>
Built build() {
  return effecttest::makeEffectWithEditor<Effect, AudioEffect, InterruptingEditor>(44100.0f);
}

struct Edition {
  const char* name;
  Built (*make)();
};

const Edition kEditions[] = {
    {"Emberline2", build<emberline2::Emberline>},
    {"Emberline", build<emberline::Emberline>},
    {"Emberlet", build<emberlet::Emberlet>},
};

class RateThreads : public testing::TestWithParam<Edition> {
 protected:
  testsupport::TempSettingsRoot settings;
};

std::vector<float> tone(int n, float step, float amplitude) {
  std::vector<float> x(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = amplitude * std::sin(step * static_cast<float>(i));
  return x;
}

struct Block {
  std::vector<float> left, right;
};

Block process(AudioEffect& effect, const std::vector<float>& inL, const std::vector<float>& inR) {
  Block out{std::vector<float>(inL.size(), 7.0f), std::vector<float>(inR.size(), 7.0f)};
  float* ins[2] = {const_cast<float*>(inL.data()), const_cast<float*>(inR.data())};
  float* outs[2] = {out.left.data(), out.right.data()};
  effect.processReplacing(ins, outs, static_cast<VstInt32>(inL.size()));
  return out;
}

TEST_P(RateThreads, ABlockDuringARateChangePassesItsInputThrough) {
  Built built = GetParam().make();
  AudioEffect& plugin = *built.effect;
  const std::vector<float> inL = tone(256, 0.05f, 0.8f);
  const std::vector<float> inR = tone(256, 0.02f, -0.6f);
  Block during;
  built.editor->interruption = [&] { during = process(plugin, inL, inR); };
  plugin.setSampleRate(96000.0f);
  ASSERT_FALSE(built.editor->interruption) << "the block ran";

  EXPECT_EQ(during.left, inL);
  EXPECT_EQ(during.right, inR);
  // Processed again once the change is made: delayed by the latency, so not the input.
  const Block after = process(plugin, inL, inR);
  EXPECT_NE(after.left, inL);
}

// A host changing rate and block size while audio runs, as Audacity does, and an editor reading the
// latency and the displays meanwhile.
TEST_P(RateThreads, RateAndBlockSizeChangedWhileAudioRuns) {
  Built built = GetParam().make();
  AudioEffect& plugin = *built.effect;
  auto& edited = dynamic_cast<CPresetSystemEffect&>(plugin);
  std::atomic<bool> stop{false};

  std::thread host([&] {
    constexpr float kRates[] = {96000.0f, 44100.0f, 192000.0f, 48000.0f, 22050.0f};
    constexpr VstInt32 kSizes[] = {8192, 64, 1, 512};
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      plugin.setSampleRate(kRates[i % 5]);
      plugin.setBlockSize(kSizes[i % 4]);
      if (i % 3 == 0) {
        plugin.suspend();
        plugin.resume();
      }
      // Room for blocks to run between changes, not only during them.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::thread editor([&] {
    char text[kHostTextBytes];
    while (!stop.load(std::memory_order_relaxed)) {
      edited.getParameterDisplay(4, text);
      if (auto* full = dynamic_cast<effect::EmberlineEffect*>(&plugin)) {
        (void)full->latencyInSamples();
        (void)full->latencyInMs();
      } else if (auto* reduced = dynamic_cast<emberlet::Emberlet*>(&plugin)) {
        (void)reduced->latencyInSamples();
        (void)reduced->latencyInMs();
      }
    }
  });

  const std::vector<float> inL = tone(128, 0.05f, 0.8f);
  const std::vector<float> inR = tone(128, 0.03f, 0.5f);
  bool finite = true;
  int processed = 0;
  // Until enough blocks ran the engine, not only passed through (a bound keeps a fault from hanging).
  for (int b = 0; b < 200 || (processed < 20 && b < 200000); ++b) {
    const Block out = process(plugin, inL, inR);
    for (std::size_t i = 0; i < out.left.size(); ++i)
      finite = finite && std::isfinite(out.left[i]) && std::isfinite(out.right[i]) && out.left[i] != 7.0f;
    processed += out.left != inL ? 1 : 0;
  }
  stop.store(true);
  host.join();
  editor.join();
  EXPECT_TRUE(finite);
  EXPECT_GE(processed, 20);
}

INSTANTIATE_TEST_SUITE_P(Editions, RateThreads, testing::ValuesIn(kEditions),
                         [](const auto& info) { return std::string(info.param.name); });

// The hand-over itself: a claim keeps blocks out without making them wait, and waits for a block in
// flight.
TEST(EngineClaim, ABlockStaysOutWhileClaimedAndAClaimWaitsForTheBlockInFlight) {
  effect::EngineClaim claim;
  {
    const effect::EngineClaim::Block block(claim);
    EXPECT_TRUE(block);
  }
  {
    const effect::EngineClaim::Hold hold(claim);
    bool entered = true;
    std::thread audio([&] {
      const effect::EngineClaim::Block block(claim);
      entered = static_cast<bool>(block);
    });
    audio.join();
    EXPECT_FALSE(entered);
  }

  std::atomic<bool> inBlock{false};
  std::atomic<bool> leave{false};
  int engine = 0;  // what the claim guards: plain, so ThreadSanitizer sees any overlap
  std::thread audio([&] {
    const effect::EngineClaim::Block block(claim);
    ASSERT_TRUE(block);
    inBlock.store(true);
    while (!leave.load()) std::this_thread::yield();
    engine = 1;
  });
  while (!inBlock.load()) std::this_thread::yield();
  std::atomic<bool> held{false};
  std::thread control([&] {
    const effect::EngineClaim::Hold hold(claim);
    held.store(true);
    EXPECT_EQ(engine, 1) << "claimed before the block ended";
    engine = 2;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(held.load());
  leave.store(true);
  audio.join();
  control.join();
  EXPECT_EQ(engine, 2);
}

}  // namespace
