// The audio thread renders while another thread restores the per-parameter state, writes it,
// changes the sample rate or unloads the plug-in. The plug-in below reads its parameters and its
// rate while processing and writes them while being restored or given a rate, with no lock of its
// own: under ThreadSanitizer any overlap the shim lets through is a reported race, and the plug-in
// also counts overlaps itself.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <thread>
#include <vector>

#include "adapter/plugin_wrapper.h"
#include "adapter/state_chunk.h"

namespace adapter {
namespace {

constexpr VstInt32 kParameters = 8;
constexpr VstInt32 kPrograms = 3;

struct Unlocked {
  AEffect effect{};
  float values[kPrograms][kParameters]{};
  VstInt32 program = 0;
  bool closed = false;
  float rate = 44100.0f;
  bool suspended = false;
  std::atomic<int> processedWhileSuspended{0};
  std::atomic<int> inside{0};  // calls of either side running now
  std::atomic<int> overlaps{0};
  std::atomic<int> processed{0};

  static Unlocked& self(AEffect* e) { return *static_cast<Unlocked*>(e->object); }

  void enter() {
    if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
  }
  void leave() { inside.fetch_sub(1); }

  static VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32, VstIntPtr value, void* ptr, float opt) {
    Unlocked& plugin = self(e);
    switch (opcode) {
      case effClose: plugin.closed = true; return 0;
      case effSetSampleRate:
        plugin.enter();
        plugin.rate = opt;
        plugin.leave();
        return 0;
      case effMainsChanged:
        plugin.enter();
        plugin.suspended = value == 0;
        plugin.leave();
        return 0;
      case effSetProgram:
        plugin.enter();
        if (value >= 0 && value < kPrograms) plugin.program = static_cast<VstInt32>(value);
        plugin.leave();
        return 0;
      case effGetProgram: return plugin.program;
      case effGetProgramName: static_cast<char*>(ptr)[0] = 'P'; return 0;
      default: return 0;
    }
  }
  static void set(AEffect* e, VstInt32 index, float v) {
    Unlocked& plugin = self(e);
    plugin.enter();
    plugin.values[plugin.program][index] = v;
    plugin.leave();
  }
  static float get(AEffect* e, VstInt32 index) {
    Unlocked& plugin = self(e);
    return plugin.values[plugin.program][index];
  }
  static void process(AEffect* e, float** inputs, float** outputs, VstInt32 count) {
    Unlocked& plugin = self(e);
    plugin.enter();
    float sum = plugin.closed ? 100.0f : 0.0f;
    if (plugin.suspended) plugin.processedWhileSuspended.fetch_add(1);
    sum += plugin.rate * 0.0f;
    // Long enough that a restore let through meanwhile is likely to be counted here too.
    for (int pass = 0; pass < 64; ++pass)
      for (const float v : plugin.values[plugin.program]) sum += v * 0.015625f;
    for (VstInt32 s = 0; s < count; ++s) outputs[0][s] = inputs[0][s] + sum;
    plugin.processed.fetch_add(1);
    plugin.leave();
  }
};

Unlocked* nextPlugin = nullptr;
AEffect* entry(audioMasterCallback) {
  Unlocked& plugin = *nextPlugin;
  plugin.effect.magic = kEffectMagic;
  plugin.effect.dispatcher = &Unlocked::dispatch;
  plugin.effect.setParameter = &Unlocked::set;
  plugin.effect.getParameter = &Unlocked::get;
  plugin.effect.processReplacing = &Unlocked::process;
  plugin.effect.numParams = kParameters;
  plugin.effect.numPrograms = kPrograms;
  plugin.effect.numInputs = 2;
  plugin.effect.numOutputs = 2;
  plugin.effect.object = &plugin;
  return &plugin.effect;
}

// Blocks one after another until stopped; calls counts the blocks asked for, rendered or not.
void renderUntil(CPluginWrapper& shim, const std::atomic<bool>& stop, std::atomic<int>* calls = nullptr) {
  std::vector<float> left(32, 0.5f), right(32, 0.5f);
  float* channels[] = {left.data(), right.data(), left.data(), left.data()};
  while (!stop.load()) {
    shim.Process(channels, 32);
    if (calls) calls->fetch_add(1);
  }
}

TEST(ShimThreads, StateRestoreNeverOverlapsRendering) {
  Unlocked plugin;
  nextPlugin = &plugin;
  CPluginWrapper shim(0);
  ASSERT_TRUE(shim.AttachEntry(&entry));
  std::vector<std::uint8_t> payload(static_cast<std::size_t>(shim.GetStateSize()));
  ASSERT_EQ(shim.GetState(payload), payload.size());

  // A second state that differs in every value, so that each restore writes every parameter.
  std::vector<std::uint8_t> other = payload;
  for (std::size_t at = 8 + 64; at + 8 < other.size(); at += 4) {
    if ((at - 8) % (64 + 4 * kParameters) < 64) continue;
    writeBigEndian32(other.data() + at, std::bit_cast<std::uint32_t>(static_cast<float>(at % 13) / 13.0f + 0.01f));
  }

  std::atomic<bool> stop{false};
  std::thread audio([&] { renderUntil(shim, stop); });
  // At least 200 restores, and on until the audio thread has rendered between them a while.
  for (int round = 0; round < 200 || (plugin.processed.load() < 100 && round < 1000000); ++round) {
    std::this_thread::yield();
    shim.SetState(round % 2 == 0 ? other : payload);
    std::vector<std::uint8_t> saved(payload.size());
    ASSERT_EQ(shim.GetState(saved), saved.size());
    EXPECT_EQ(saved, round % 2 == 0 ? other : payload);
  }
  stop.store(true);
  audio.join();
  EXPECT_GT(plugin.processed.load(), 0);
  EXPECT_EQ(plugin.overlaps.load(), 0);
}

// A rate change while the audio thread renders: suspended, given the rate and resumed, as a VST
// host does it, with no block processed in between.
TEST(ShimThreads, ARateChangeNeverOverlapsRendering) {
  Unlocked plugin;
  nextPlugin = &plugin;
  CPluginWrapper shim(0);
  ASSERT_TRUE(shim.AttachEntry(&entry));
  shim.Resume();
  std::atomic<bool> stop{false};
  std::thread audio([&] { renderUntil(shim, stop); });
  constexpr float kRates[] = {48000.0f, 96000.0f, 44100.0f};
  for (int round = 0; round < 200 || (plugin.processed.load() < 100 && round < 1000000); ++round) {
    std::this_thread::yield();
    shim.ChangeSampleRate(kRates[round % 3]);
  }
  stop.store(true);
  audio.join();
  EXPECT_GT(plugin.processed.load(), 0);
  EXPECT_EQ(plugin.overlaps.load(), 0);
  EXPECT_EQ(plugin.processedWhileSuspended.load(), 0);
  EXPECT_FALSE(plugin.suspended);
}

TEST(ShimThreads, UnloadWaitsForTheRenderAndStopsFurtherOnes) {
  for (int round = 0; round < 20; ++round) {
    Unlocked plugin;
    nextPlugin = &plugin;
    CPluginWrapper shim(0);
    ASSERT_TRUE(shim.AttachEntry(&entry));
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::thread audio([&] { renderUntil(shim, stop, &calls); });
    while (plugin.processed.load() == 0) std::this_thread::yield();
    shim.UnloadPlugin();
    const int after = plugin.processed.load();
    // A thousand more blocks asked for, none of them rendered. Counted on the audio thread's side:
    // where both threads share one core, each yield here hands it a whole time slice, and a count
    // of yields made this wait last a minute.
    const int asked = calls.load();
    while (calls.load() < asked + 1000) std::this_thread::yield();
    EXPECT_EQ(plugin.processed.load(), after);
    stop.store(true);
    audio.join();
  }
}

}  // namespace
}  // namespace adapter
