// The engine renders a real-time instance on its audio thread while the host's main thread sets
// controls and reads meters through the entry table: under ThreadSanitizer, nothing they share
// may race, and the audio keeps following the controls.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "hostlib/process/offline_connections.h"
#include "platform/kovahost/kova_host.h"
#include "platform/kovahost/realtime_engine.h"
#include "tools/kova/test_module/test_module_identity.h"

namespace {

using namespace kovahost;
using namespace kovatestmodule;

TEST(HostThreads, RenderingOnTheAudioThreadWhileTheMainThreadSetsControlsAndReadsMeters) {
  std::string error;
  auto host = KovaHost::load(EMBERLINE_KOVA_TEST_MODULE, OpenWay::Both, error);
  ASSERT_TRUE(host) << error;
  int32_t id = 0;
  ASSERT_EQ(host->createInstance(kStereoType, id), 0);
  std::vector<hostlib::SQemConnection> in(2), out(2);
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(host->call<30>(kStereoType, id, p + 1, static_cast<void*>(&in[static_cast<std::size_t>(p)])), 0);
    ASSERT_EQ(host->call<31>(kStereoType, id, p + 1, static_cast<void*>(&out[static_cast<std::size_t>(p)])), 0);
  }
  PublishedPlugIn plugIn;
  ASSERT_TRUE(host->objectRegistry().findPlugIn(kStereoType, id, plugIn));

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::atomic<int> failures{0};
  std::thread audio([&] {
    RealtimeEngine engine(plugIn, 32);
    std::vector<float> left(32, 0.5f), right(32, 0.5f), outLeft(32), outRight(32);
    const float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    while (!stop.load()) {
      if (engine.render(inputs, outputs) != 0) ++failures;
      ++blocks;
    }
  });
  int32_t meters[2] = {};
  int32_t highest = 0;
  for (int round = 0; round < 120; ++round) {
    // Gain from -24 dB to +24 dB and back; the meters must see the output move with it.
    const int32_t value = round % 2 == 0 ? INT32_MIN : INT32_MAX;
    EXPECT_EQ(host->call<46>(kStereoType, id, 2, value), 0);
    // At least one block renders with the new value before the meters are read, however the two
    // threads happen to be scheduled.
    const int rendered = blocks.load();
    while (blocks.load() == rendered) std::this_thread::yield();
    EXPECT_EQ(host->call<54>(kStereoType, id, 2, meters), 0);
    highest = std::max(highest, meters[0]);
    int32_t current = 0;
    EXPECT_EQ(host->call<45>(kStereoType, id, 2, &current), 0);
    EXPECT_EQ(current, value);
    std::this_thread::yield();
  }
  while (blocks.load() < 50) std::this_thread::yield();
  stop = true;
  audio.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(highest, 0) << "the meters saw the rendered output";
  EXPECT_EQ(host->lockLeaks(), 0);
  EXPECT_EQ(host->deleteInstance(kStereoType, id), 0);
  EXPECT_FALSE(host->close().leaked());
}

}  // namespace
