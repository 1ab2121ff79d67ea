// The engine renders an instance on its own thread while the host's main thread sets controls,
// reads meters and finally takes the instance down: no data race, no render after the stop.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "hostlib/process/legacy_plugin.h"
#include "platform/kova/tmx_test.h"
#include "platform/kova/zellext_test.h"
#include "tests/hostprocess/test_effect.h"

namespace {

using namespace hostlib;
using namespace hostprocesstest;

TEST(RenderThread, ControlsAndMetersWhileTheEngineRenders) {
  TmxTestReset();
  TmxTestSetGestaltValue(kGestaltQuantum, 64);
  TestEffect effect;
  effect.SetProcessType(&SharedType(3, {48}));
  effect.Init();
  ASSERT_EQ(effect.CreateAdaptorPlugIn(KovaFourCC("ZELL"), KovaFourCC("Test"), KovaFourCC("TstS"), 0, 1), 0);
  SQemConnection records[4] = {};
  for (int i = 0; i < 2; ++i) {
    effect.ConnectInput(i + 1, &records[i]);
    effect.ConnectOutput(i + 1, &records[2 + i]);
  }

  // The engine's side: its buffers, slots, record and context, touched only by its thread.
  std::vector<float> in(64, 0.5f), left(64), right(64), silence(64, 0.0f);
  float* slots[4] = {in.data(), in.data(), left.data(), right.data()};
  SKovaRenderRecord record{};
  record.customData = effect.AdaptorPlugIn()->CustomData().LocalBlock();
  for (int i = 0; i < 4; ++i) record.slots[i] = &slots[i];
  SKovaEngineContext context{0, silence.data(), 64};

  std::atomic<bool> done{false};
  std::atomic<int> silentCalls{0};
  std::thread engine([&] {
    while (!done.load()) {
      slots[2] = left.data();
      slots[3] = right.data();
      if (StandardRenderCallback(&record, &context) != 0) ++silentCalls;
    }
  });

  uint32_t ticks = 100;
  for (int i = 0; i < 4000; ++i) {
    effect.SetControlValue(kGain, ValueToControl(-24.0 + (i % 48), -24.0, 24.0));
    effect.SetControlValueFromHost(kInvert, (i & 1) ? kControlMax : kControlMin);
    effect.SetControlValue(kBypass, (i % 7 == 0) ? kControlMax : kControlMin);
    ZxTestSetTicks(ticks += 2);
    int32_t value = 0;
    effect.GetMeterValues(1 + (i & 1), &value);
    uint8_t clipped = 0;
    effect.GetClipState(&clipped);
    if (i % 100 == 0) effect.ClearClips();
    char text[64];
    effect.GetControlValueText(kGain, effect.ControlAt(kGain)->GetHostValue(), text, 63);
  }
  while (effect.renders.load() == 0) std::this_thread::yield();
  effect.Uninit();  // waits for a render in progress; later calls get silence
  const int32_t rendersAtStop = effect.renders.load();
  const int silentBefore = silentCalls.load();
  while (silentCalls.load() == silentBefore) std::this_thread::yield();
  done = true;
  engine.join();
  EXPECT_EQ(effect.renders.load(), rendersAtStop);
  EXPECT_GT(rendersAtStop, 0);
  ZxTestReset();
  TmxTestReset();
}

}  // namespace
