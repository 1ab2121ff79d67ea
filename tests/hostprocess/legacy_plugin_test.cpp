// The legacy plug-in object of a real-time instance and the render callback the engine calls.
#include "hostlib/process/legacy_plugin.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/kova/tmx_test.h"
#include "tests/hostprocess/test_effect.h"

namespace {

using namespace hostlib;
using namespace hostprocesstest;

// What the engine owns for one instance: the buffers, the slots that point at them, the record
// and the context of a render call.
struct Engine {
  // Buffers of 512 samples: inputs hold 0.25 and 0.5, and outputs hold -9 to mark samples never
  // written.
  std::vector<float> in[2], out[2];
  std::vector<float> silence;
  // Slots 0 and 1 point at the inputs and 2 and 3 at the outputs; the record points at these slots
  // so the callback can repoint an output.
  float* slots[4];
  SKovaRenderRecord record{};
  SKovaEngineContext context{};

  Engine(CAdaptorPlugIn& adaptor, int32_t frames) : silence(512, 0.0f) {
    for (int c = 0; c < 2; ++c) {
      in[c].assign(512, 0.25f * (c + 1));
      out[c].assign(512, -9.0f);
      slots[c] = in[c].data();
      slots[2 + c] = out[c].data();
    }
    // The custom-data block ties the render record to the adaptor's instance.
    record.customData = adaptor.CustomData().LocalBlock();
    for (int i = 0; i < 4; ++i) record.slots[i] = &slots[i];
    context.silenceBuffer = silence.data();
    // The count the engine asks for, which the callback may replace.
    context.sampleCount = frames;
  }
};

struct RealTimeInstance {
  FakeType& type;
  TestEffect effect;
  SQemConnection records[4] = {};
  // By default the shared type answers option 48; the instance creates its adaptor plug-in as it
  // is built and checks that this succeeds.
  explicit RealTimeInstance(std::set<int32_t> options = {48}) : type(SharedType(3, options)) {
    effect.SetProcessType(&type);
    effect.Init();
    EXPECT_EQ(effect.CreateAdaptorPlugIn(KovaFourCC("ZELL"), KovaFourCC("Test"), KovaFourCC("TstS"), 0, 1), 0);
  }
  // Records 0 and 1 serve inputs 1 and 2, records 2 and 3 outputs 1 and 2.
  void Connect() {
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(effect.ConnectInput(i + 1, &records[i]), 0);
      EXPECT_EQ(effect.ConnectOutput(i + 1, &records[2 + i]), 0);
    }
  }
  // Uninit runs first, then the platform test state is reset so the next test starts clean.
  ~RealTimeInstance() {
    effect.Uninit();
    TmxTestReset();
  }
};

TEST(LegacyPlugIn, StereoAdaptorDescribesItsPortsAndData) {
  RealTimeInstance instance;
  CAdaptorPlugIn* adaptor = instance.effect.AdaptorPlugIn();
  ASSERT_NE(adaptor, nullptr);
  EXPECT_EQ(adaptor->InputPortCount(), 2);
  EXPECT_EQ(adaptor->OutputPortCount(), 2);
  EXPECT_EQ(adaptor->inputs.Count(), 2);
  EXPECT_EQ(adaptor->outputs.Count(), 2);
  EXPECT_EQ(adaptor->GetInputPort(1)->Number(), 1);
  EXPECT_EQ(adaptor->GetInputPort(2)->Number(), 2);
  EXPECT_EQ(adaptor->Name(), "Test Stereo");
  EXPECT_EQ(adaptor->Worker().callback, &StandardRenderCallback);
  EXPECT_EQ(adaptor->Worker().inputs.Count(), 2);
  // The block is read in the layout of the custom-data view, whose size is also its recorded
  // length.
  const auto* data = static_cast<const SKovaCustomDataView*>(static_cast<void*>(adaptor->CustomData().LocalBlock()));
  EXPECT_EQ(data->process, static_cast<CProcess*>(&instance.effect));
  EXPECT_EQ(data->inputCount, 2);
  EXPECT_EQ(data->outputCount, 2);
  EXPECT_EQ(data->sideChainPort, 0);
  EXPECT_EQ(data->hostCountFlag, 0);  // the engine gives no quantum: 32 samples a call
  EXPECT_EQ(adaptor->CustomData().Length(), static_cast<int32_t>(sizeof(SKovaCustomDataView)));
}

TEST(LegacyPlugIn, SideChainPortComesLastAmongTheInputs) {
  // With option 5 the adaptor gets a third input, the side chain, after the two audio inputs.
  RealTimeInstance instance({5});
  CAdaptorPlugIn* adaptor = instance.effect.AdaptorPlugIn();
  EXPECT_EQ(adaptor->InputPortCount(), 3);
  EXPECT_EQ(adaptor->GetInputPort(1)->Number(), 1);
  EXPECT_NE(adaptor->GetInputPort(1), nullptr);
  const auto* data = static_cast<const SKovaCustomDataView*>(static_cast<void*>(adaptor->CustomData().LocalBlock()));
  EXPECT_EQ(data->sideChainPort, 1);  // the fake type answers 1 to query 5
}

struct QuantumCase {
  const char* what;
  intptr_t quantum;  // 0: the engine does not answer 'vqta'
  int32_t engineCount;
  int32_t rendered;
};

TEST(LegacyPlugIn, RenderCallbackHandsTheInstanceTheRightCount) {
  // With no quantum, 32 samples are rendered whatever the engine asks; with a quantum, the
  // engine's count is used, and 0 stays 0.
  const QuantumCase cases[] = {
      {"no quantum gestalt", 0, 100, 32},
      {"quantum gestalt", 64, 100, 100},
      {"quantum gestalt, empty call", 64, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmxTestReset();
    // Each case starts from a reset, so a quantum set in one case does not leak into the next.
    if (c.quantum != 0) TmxTestSetGestaltValue(kGestaltQuantum, c.quantum);
    RealTimeInstance instance;
    instance.Connect();
    Engine engine(*instance.effect.AdaptorPlugIn(), c.engineCount);
    instance.effect.ClearRenderedFlag();
    EXPECT_EQ(StandardRenderCallback(&engine.record, &engine.context), 0);
    EXPECT_TRUE(instance.effect.GetRenderedFlag());
    EXPECT_EQ(instance.records[0].buffer, engine.in[0].data());
    EXPECT_EQ(instance.records[0].sampleCount, c.rendered);
    EXPECT_EQ(instance.records[3].buffer, engine.out[1].data());
    EXPECT_EQ(instance.effect.renders, 1);
    EXPECT_EQ(engine.slots[2], engine.out[0].data());
    // 0.5 is what the second input holds, so the second output carries the second input.
    for (int32_t i = 0; i < c.rendered; ++i) ASSERT_EQ(engine.out[1][static_cast<size_t>(i)], 0.5f) << i;
    // The sample just past the rendered count keeps its -9 mark, so no more than that count was
    // written; with 0 rendered, the first sample stays untouched.
    EXPECT_EQ(engine.out[0][static_cast<size_t>(c.rendered)], -9.0f);
  }
}

// A render that fails returns 2 and points every output slot at the engine's silence buffer.
TEST(LegacyPlugIn, FailedRenderPointsEveryOutputAtSilence) {
  RealTimeInstance instance;
  Engine engine(*instance.effect.AdaptorPlugIn(), 32);
  // Without connection records there is nothing to render into.
  EXPECT_EQ(StandardRenderCallback(&engine.record, &engine.context), 2);
  EXPECT_EQ(engine.slots[2], engine.silence.data());
  EXPECT_EQ(engine.slots[3], engine.silence.data());
  EXPECT_EQ(instance.effect.renders, 0);

  // Once rendering has stopped (the instance is going away), the engine gets silence too.
  instance.Connect();
  // Each call gets a new Engine, so slots left pointing at silence by an earlier call cannot
  // affect it.
  Engine fresh(*instance.effect.AdaptorPlugIn(), 32);
  EXPECT_EQ(StandardRenderCallback(&fresh.record, &fresh.context), 0);
  instance.effect.StopRendering();
  Engine late(*instance.effect.AdaptorPlugIn(), 32);
  EXPECT_EQ(StandardRenderCallback(&late.record, &late.context), 2);
  EXPECT_EQ(late.slots[3], late.silence.data());
  // Only the one successful call rendered.
  EXPECT_EQ(instance.effect.renders, 1);
}

}  // namespace
