// Hosts automate parameters, restore chunks and the editor changes programs, each on a thread of its
// own, while the audio thread processes. Run under ThreadSanitizer these tests show the program store
// is shared race-free; in every build they show that automation arriving in the middle of a load is
// neither dropped nor left stored without being applied.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editions/emberlet/emberlet.h"
#include "editions/emberline2/emberline2.h"
#include "platform/vst2/aeffeditor.h"
#include "tests/effect/effect_with_editor.h"
#include "tests/support/temp_settings.h"

namespace {

// Told of every value the effect applies, on the thread that applies it. Once, at one index, it runs
// another thread's automation to its end before the applying thread goes on.
class InterruptingEditor : public AEffEditor, public effect::EffectEditorLink {
 public:
  using AEffEditor::AEffEditor;

  void parameterChanged(VstInt32 index, float) override {
    if (index != interruptAt || !interruption) return;
    const std::function<void()> run = std::exchange(interruption, nullptr);
    std::thread(run).join();
  }
  void resetMeters() override {}
  void updateLatencyDisplays() override {}

  VstInt32 interruptAt = -1;
  std::function<void()> interruption;
};

using Built = effecttest::EffectWithEditor<CPresetSystemEffect, InterruptingEditor>;

template <class Effect>
Built build() {
  return effecttest::makeEffectWithEditor<Effect, CPresetSystemEffect, InterruptingEditor>(48000.0f);
}

struct Edition {
  const char* name;
  Built (*make)();
  std::vector<VstInt32> automated;  // indices whose host value is the value the program stores
};

const Edition kEditions[] = {
    {"Emberline2", build<emberline2::Emberline>, {4, 5, 6, 12}},
    {"Emberlet", build<emberlet::Emberlet>, {4, 5, 6, 12, 13}},
};

class ProgramThreads : public testing::TestWithParam<Edition> {
 protected:
  testsupport::TempSettingsRoot settings;
};

std::vector<std::uint8_t> chunkOf(CPresetSystemEffect& effect) {
  void* data = nullptr;
  const VstInt32 size = effect.getChunk(&data);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return {bytes, bytes + size};
}

// The bank header's fourth word names the program a restored chunk selects.
std::vector<std::uint8_t> selecting(std::vector<std::uint8_t> chunk, std::uint32_t program) {
  std::memcpy(chunk.data() + 12, &program, sizeof program);
  return chunk;
}

// Automation of one parameter arrives on another thread while a load applies program 3, before and
// after the load reaches that parameter. It lands on top of the loaded program: applied and stored.
TEST_P(ProgramThreads, AutomationDuringALoadIsAppliedAndStoredInTheLoadedProgram) {
  const VstInt32 automated = GetParam().automated.front();
  constexpr float kAutomatedValue = 0.123f;
  for (const bool chunk : {false, true}) {
    for (const VstInt32 interruptAt : {automated - 2, automated + 5}) {
      SCOPED_TRACE(std::string(chunk ? "chunk" : "program change") + ", interrupted at " + std::to_string(interruptAt));
      Built built = GetParam().make();
      CPresetSystemEffect& effect = *built.effect;
      ASSERT_NE(built.editor, nullptr);
      const std::vector<std::uint8_t> saved = selecting(chunkOf(effect), 3);
      ASSERT_NE(effect.programValue(3, automated), kAutomatedValue);

      built.editor->interruptAt = interruptAt;
      built.editor->interruption = [&] { effect.setParameter(automated, kAutomatedValue); };
      if (chunk)
        ASSERT_EQ(effect.setChunk(const_cast<std::uint8_t*>(saved.data()), static_cast<VstInt32>(saved.size())), 0);
      else
        effect.selectProgram(3);
      ASSERT_FALSE(built.editor->interruption) << "the automation ran";

      EXPECT_EQ(effect.getCurrentProgramIndex(), 3);
      EXPECT_EQ(effect.getParameter(automated), kAutomatedValue) << "applied";
      EXPECT_EQ(effect.programValue(3, automated), kAutomatedValue) << "stored in the loaded program";
    }
  }
}

TEST_P(ProgramThreads, ProgramsChangedFromThreeThreadsWhileAudioRuns) {
  Built built = GetParam().make();
  CPresetSystemEffect& effect = *built.effect;
  const std::vector<VstInt32>& automated = GetParam().automated;
  const int programs = effect.presetConfig().numPrograms;
  const std::vector<std::uint8_t> first = selecting(chunkOf(effect), 1);
  const std::vector<std::uint8_t> second = selecting(chunkOf(effect), 2);
  std::atomic<bool> stop{false};

  std::thread automation([&] {
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      const VstInt32 index = automated[static_cast<std::size_t>(i) % automated.size()];
      effect.setParameter(index, static_cast<float>(i % 17) / 16.0f);
    }
  });
  std::thread chunks([&] {
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      std::vector<std::uint8_t> chunk = i % 2 == 0 ? first : second;
      effect.setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()));
      (void)chunkOf(effect);
    }
  });
  std::thread editor([&] {
    char name[kVstMaxProgNameLen + 1];
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      effect.selectProgram(i % programs);
      effect.getProgramName(name);
      effect.setCurrentProgramName(i % 2 == 0 ? "Edited" : "Caf\xC3\xA9");
      (void)effect.programName(i % programs);
      (void)effect.getParameter(automated.front());
    }
  });

  constexpr int kBlocks = 150, kBlockSize = 64;
  std::vector<float> inL(kBlockSize), inR(kBlockSize), outL(kBlockSize), outR(kBlockSize);
  bool finite = true;
  for (int b = 0; b < kBlocks; ++b) {
    for (int i = 0; i < kBlockSize; ++i) {
      inL[i] = 0.7f * std::sin(0.03f * static_cast<float>(b * kBlockSize + i));
      inR[i] = 0.5f * std::sin(0.011f * static_cast<float>(b * kBlockSize + i));
    }
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    effect.processReplacing(ins, outs, kBlockSize);
    for (int i = 0; i < kBlockSize; ++i) finite = finite && std::isfinite(outL[i]) && std::isfinite(outR[i]);
  }
  stop.store(true);
  automation.join();
  chunks.join();
  editor.join();
  EXPECT_TRUE(finite);

  // Whatever the storm left, a chunk still restores exactly, and automation is stored and applied.
  std::vector<std::uint8_t> restore = first;
  ASSERT_EQ(effect.setChunk(restore.data(), static_cast<VstInt32>(restore.size())), 0);
  EXPECT_EQ(chunkOf(effect), first);
  for (const VstInt32 index : automated) EXPECT_EQ(effect.getParameter(index), effect.programValue(1, index)) << index;
  effect.setParameter(automated.back(), 0.25f);
  EXPECT_EQ(effect.getParameter(automated.back()), 0.25f);
  EXPECT_EQ(effect.programValue(1, automated.back()), 0.25f);
}

INSTANTIATE_TEST_SUITE_P(Editions, ProgramThreads, testing::ValuesIn(kEditions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
