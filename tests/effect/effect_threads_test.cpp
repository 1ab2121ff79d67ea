// Parameters set from another thread while audio runs: the host's automation and the editor set
// parameters on their threads while the audio thread processes. Run under ThreadSanitizer these tests
// show the hand-over is race-free; in every build they show a change lands at a piece boundary exactly
// as if it had been made between blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "editions/emberline2/emberline2.h"
#include "tests/support/temp_settings.h"

namespace {

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  // Version for the entry; everything else (pins connected, no latency, default block) answers 0.
  return opcode == audioMasterVersion ? kVstVersion : 0;
}

std::vector<float> testSignal(int n, int seed) {
  std::vector<float> x(n);
  unsigned state = 12345u + static_cast<unsigned>(seed);
  for (int i = 0; i < n; ++i) {
    state = state * 1664525u + 1013904223u;
    const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    x[i] = 0.6f * std::sin(0.01f * static_cast<float>(i)) + 0.3f * noise;
  }
  return x;
}

struct Rendered {
  std::vector<float> left, right;
};

// Processes the signal in blocks; `between` runs before block b on the audio thread's side of the
// hand-over (in the caller's choice of thread).
template <typename Between>
Rendered render(emberline2::Emberline& effect, int blocks, int blockSize, Between&& between) {
  const std::vector<float> inL = testSignal(blocks * blockSize, 1);
  const std::vector<float> inR = testSignal(blocks * blockSize, 2);
  Rendered out{std::vector<float>(inL.size()), std::vector<float>(inR.size())};
  for (int b = 0; b < blocks; ++b) {
    between(b);
    float* ins[2] = {const_cast<float*>(inL.data()) + b * blockSize, const_cast<float*>(inR.data()) + b * blockSize};
    float* outs[2] = {out.left.data() + b * blockSize, out.right.data() + b * blockSize};
    effect.processReplacing(ins, outs, blockSize);
  }
  return out;
}

std::unique_ptr<emberline2::Emberline> makeEffect() {
  auto effect = std::make_unique<emberline2::Emberline>(quietHost);
  effect->setSampleRate(48000.0f);
  effect->resume();
  return effect;
}

// The parameters a host typically automates, with two values each.
struct Change {
  VstInt32 index;
  float value;
};
const std::vector<Change> kChanges = {{4, 0.8f}, {5, 0.3f}, {6, 0.2f}, {1, 1.0f}, {26, 1.0f},
                                      {3, 0.0f}, {12, 0.6f}, {10, 0.7f}, {27, 1.0f}, {57, 0.6f}};

TEST(EffectThreads, ChangesFromAnotherThreadBetweenBlocksEqualChangesOnTheAudioThread) {
  testsupport::TempSettingsRoot settings;
  constexpr int kBlocks = 40, kBlockSize = 256;

  auto sameThread = makeEffect();
  const Rendered expected = render(*sameThread, kBlocks, kBlockSize, [&](int b) {
    if (b % 4 == 1 && b / 4 < static_cast<int>(kChanges.size())) {
      const Change c = kChanges[b / 4];
      sameThread->setParameter(c.index, c.value);
    }
  });

  // The other thread makes the same change while the audio thread waits at the block boundary.
  auto otherThread = makeEffect();
  std::atomic<int> requested{-1};
  std::atomic<int> done{-1};
  std::thread setter([&] {
    for (;;) {
      int b;
      while ((b = requested.load(std::memory_order_acquire)) == done.load(std::memory_order_relaxed)) std::this_thread::yield();
      if (b < 0 || b >= kBlocks) {
        done.store(b, std::memory_order_release);
        return;
      }
      if (b % 4 == 1 && b / 4 < static_cast<int>(kChanges.size())) {
        const Change c = kChanges[b / 4];
        otherThread->setParameter(c.index, c.value);
      }
      done.store(b, std::memory_order_release);
    }
  });
  const Rendered actual = render(*otherThread, kBlocks, kBlockSize, [&](int b) {
    requested.store(b, std::memory_order_release);
    while (done.load(std::memory_order_acquire) != b) std::this_thread::yield();
  });
  requested.store(kBlocks, std::memory_order_release);
  setter.join();

  EXPECT_EQ(expected.left, actual.left);
  EXPECT_EQ(expected.right, actual.right);
}

TEST(EffectThreads, ParametersHammeredWhileAudioRunsStayRaceFreeAndFinite) {
  testsupport::TempSettingsRoot settings;
  auto effect = makeEffect();
  effect->meters().editorOpen.store(1, std::memory_order_relaxed);
  std::atomic<bool> stop{false};

  // A host automating parameters, and an editor reading meters and displays, both while audio runs.
  std::thread automation([&] {
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      const Change c = kChanges[static_cast<std::size_t>(i) % kChanges.size()];
      effect->setParameter(c.index, (i / static_cast<int>(kChanges.size())) % 2 == 0 ? c.value : 1.0f - c.value);
    }
  });
  std::thread editor([&] {
    char text[kHostTextBytes];
    while (!stop.load(std::memory_order_relaxed)) {
      for (auto& flag : effect->meters().overFlag) flag.store(0.0f, std::memory_order_relaxed);
      (void)effect->meters().level[0].load(std::memory_order_relaxed);
      effect->getParameterDisplay(4, text);
      (void)effect->getValueForDisplay(13);
    }
  });

  const Rendered out = render(*effect, 60, 128, [](int) {});
  stop.store(true);
  automation.join();
  editor.join();

  for (std::size_t i = 0; i < out.left.size(); ++i) {
    ASSERT_TRUE(std::isfinite(out.left[i])) << i;
    ASSERT_TRUE(std::isfinite(out.right[i])) << i;
  }
}

}  // namespace
