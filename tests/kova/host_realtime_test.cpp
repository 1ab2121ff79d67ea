// The real-time road through our host: a real-time instance publishes itself to the host's object
// registry, and the engine renders it through the published callback with the engine's count
// when the module takes it, else 32 samples; a render that cannot run leaves silence.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hostlib/process/offline_connections.h"
#include "platform/kova/tmx_test.h"
#include "platform/kovahost/kova_host.h"
#include "platform/kovahost/realtime_engine.h"
#include "tools/kova/test_module/test_module_identity.h"

namespace {

using namespace kovahost;
using namespace kovatestmodule;

// Loads the test module both ways. TearDown requires close() to report no leak and resets the
// quantum gestalt to 0, so no case's value carries into a later test.
class HostRealtime : public ::testing::Test {
 protected:
  void load() {
    std::string error;
    host = KovaHost::load(EMBERLINE_KOVA_TEST_MODULE, OpenWay::Both, error);
    ASSERT_TRUE(host) << error;
  }
  void TearDown() override {
    if (host) {
      EXPECT_FALSE(host->close().leaked());
    }
    TmxTestSetGestaltValue(kGestaltQuantum, 0);
  }
  // Gives each port, numbered from 1, a connection record through selector 30 for inputs and 31
  // for outputs. in and out are sized once before any address is handed over, so those addresses
  // stay valid.
  void connect(uint32_t type, int32_t id, int ports) {
    in.assign(static_cast<std::size_t>(ports), {});
    out.assign(static_cast<std::size_t>(ports), {});
    for (int p = 0; p < ports; ++p) {
      ASSERT_EQ(host->call<30>(type, id, p + 1, static_cast<void*>(&in[static_cast<std::size_t>(p)])), 0);
      ASSERT_EQ(host->call<31>(type, id, p + 1, static_cast<void*>(&out[static_cast<std::size_t>(p)])), 0);
    }
  }

  std::unique_ptr<KovaHost> host;
  std::vector<hostlib::SQemConnection> in, out;
};

TEST_F(HostRealtime, RealTimeInstancesPublishPortsCallbackAndCustomDataAndWithdrawThemOnDelete) {
  load();
  struct Case {
    uint32_t type;
    int32_t ports;
    bool published;
  };
  // The offline type creates an instance but publishes nothing. Every type must leave no live
  // objects and no published plug-in after deletion.
  for (const Case& c : {Case{kMonoType, 1, true}, Case{kStereoType, 2, true}, Case{kOfflineType, 1, false}}) {
    int32_t id = 0;
    ASSERT_EQ(host->createInstance(c.type, id), 0);
    PublishedPlugIn plugIn;
    ASSERT_EQ(host->objectRegistry().findPlugIn(c.type, id, plugIn), c.published);
    if (c.published) {
      EXPECT_EQ(plugIn.manufacturer, kManufacturerId);
      EXPECT_EQ(plugIn.product, kProductId);
      // The published token must be the host's own group token.
      EXPECT_EQ(plugIn.groupToken, host->groupToken());
      EXPECT_EQ(plugIn.inputPorts, c.ports);
      EXPECT_EQ(plugIn.outputPorts, c.ports);
      EXPECT_NE(plugIn.renderCallback, 0u);
      EXPECT_NE(plugIn.customData, nullptr);
    }
    ASSERT_EQ(host->deleteInstance(c.type, id), 0);
    EXPECT_EQ(host->objectRegistry().liveObjectCount(), 0);
    EXPECT_TRUE(host->objectRegistry().plugIns().empty());
  }
  EXPECT_EQ(host->objectRegistry().malformedNotices(), 0);
}

TEST_F(HostRealtime, TheCallbackRendersTheEnginesCountOnlyWhenTheEngineTellsIt) {
  struct Case {
    intptr_t quantum;  // the engine's gestalt answer; 0 is none
    int32_t engineFrames;
    int32_t rendered;
  };
  // With no gestalt answer the callback renders 32 frames even when the engine runs 64, as in {0,
  // 64, 32}. An answer of 48 makes it render 48.
  for (const Case& c : {Case{0, 32, 32}, Case{0, 64, 32}, Case{48, 48, 48}}) {
    TmxTestSetGestaltValue(kGestaltQuantum, c.quantum);
    load();
    int32_t id = 0;
    ASSERT_EQ(host->createInstance(kStereoType, id), 0);
    connect(kStereoType, id, 2);
    PublishedPlugIn plugIn;
    ASSERT_TRUE(host->objectRegistry().findPlugIn(kStereoType, id, plugIn));
    RealtimeEngine engine(plugIn, c.engineFrames);
    // Outputs start at 9.0, so any frame the callback skips stays 9 and fails the pass-through
    // checks. The inputs 0.25 and -0.5 must reach the outputs unchanged.
    std::vector<float> left(64, 0.25f), right(64, -0.5f), outLeft(64, 9.0f), outRight(64, 9.0f);
    const float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    EXPECT_EQ(engine.render(inputs, outputs), 0);
    // The sample counts the callback put on the connection records show how many frames it
    // rendered.
    EXPECT_EQ(in[0].sampleCount, c.rendered) << c.quantum;
    EXPECT_EQ(out[1].sampleCount, c.rendered);
    for (int32_t i = 0; i < c.rendered; ++i) {
      ASSERT_EQ(outLeft[static_cast<std::size_t>(i)], 0.25f);
      ASSERT_EQ(outRight[static_cast<std::size_t>(i)], -0.5f);
    }
    // Each case closes and drops its host, so the next load sees the new gestalt value and
    // TearDown finds nothing left to close.
    host->close();
    host.reset();
  }
}

// No ports are connected here. Outputs start at 7.0, so reading 0.0 proves the callback wrote the
// silence.
TEST_F(HostRealtime, AnInstanceWhosePortsAreNotConnectedRendersSilence) {
  load();
  int32_t id = 0;
  ASSERT_EQ(host->createInstance(kMonoType, id), 0);
  PublishedPlugIn plugIn;
  ASSERT_TRUE(host->objectRegistry().findPlugIn(kMonoType, id, plugIn));
  RealtimeEngine engine(plugIn, 32);
  std::vector<float> input(32, 0.5f), output(32, 7.0f);
  const float* inputs[] = {input.data()};
  float* outputs[] = {output.data()};
  EXPECT_EQ(engine.render(inputs, outputs), 1) << "the callback answers the number of outputs it left silent";
  for (const float sample : output) EXPECT_EQ(sample, 0.0f);
}

}  // namespace
