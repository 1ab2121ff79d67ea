// The engine renders a real-time instance on its audio thread while the host's main thread works
// on it through the entry table: sets controls and reads meters, broadcasts a new sample rate, or
// deletes the instance. Under ThreadSanitizer nothing they share may race, and a deleted instance's
// render data must outlive every engine call that may still read it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "hostlib/process/offline_connections.h"
#include "platform/kova/kova_types.h"
#include "platform/kova/object_registry.h"
#include "platform/kovahost/kova_host.h"
#include "platform/kovahost/realtime_engine.h"
#include "tools/kova/test_module/test_module_identity.h"

namespace {

using namespace kovahost;

// One stereo real-time instance of a module, connected, and an audio thread rendering it through
// the engine in blocks of 32 until stopped.
class RenderedInstance {
 public:
  RenderedInstance(KovaHost& host, uint32_t type) {
    if (host.createInstance(type, id) != 0) return;
    for (std::size_t p = 0; p < 2; ++p) {
      if (host.call<30>(type, id, static_cast<int32_t>(p + 1), static_cast<void*>(&in[p])) != 0 ||
          host.call<31>(type, id, static_cast<int32_t>(p + 1), static_cast<void*>(&out[p])) != 0)
        return;
    }
    created = host.objectRegistry().findPlugIn(type, id, plugIn);
  }
  ~RenderedInstance() { stop(); }
  RenderedInstance(const RenderedInstance&) = delete;
  RenderedInstance& operator=(const RenderedInstance&) = delete;

  bool ready() const { return created; }
  int32_t instance() const { return id; }

  // answerCheck sees every render's answer and the first output sample.
  void start(std::function<void(int16_t, float)> answerCheck) {
    audio = std::thread([this, answerCheck = std::move(answerCheck)] {
      RealtimeEngine engine(plugIn, 32);
      std::vector<float> left(32, 0.5f), right(32, 0.5f), outLeft(32), outRight(32);
      const float* inputs[] = {left.data(), right.data()};
      float* outputs[] = {outLeft.data(), outRight.data()};
      while (!stopping.load()) {
        const int16_t answer = engine.render(inputs, outputs);
        answerCheck(answer, outLeft[0]);
        ++renderedBlocks;
      }
    });
  }
  // Returns once the audio thread rendered this many more blocks.
  void waitForBlocks(int count) const {
    const int from = renderedBlocks.load();
    while (renderedBlocks.load() < from + count) std::this_thread::yield();
  }
  int blocks() const { return renderedBlocks.load(); }
  void stop() {
    stopping = true;
    if (audio.joinable()) audio.join();
  }

 private:
  int32_t id = 0;
  bool created = false;
  std::vector<hostlib::SQemConnection> in{2}, out{2};
  PublishedPlugIn plugIn;
  std::thread audio;
  std::atomic<bool> stopping{false};
  std::atomic<int> renderedBlocks{0};
};

std::unique_ptr<KovaHost> loadModule(const char* path) {
  std::string error;
  auto host = KovaHost::load(path, OpenWay::Both, error);
  EXPECT_TRUE(host) << error;
  return host;
}

TEST(HostThreads, RenderingOnTheAudioThreadWhileTheMainThreadSetsControlsAndReadsMeters) {
  using namespace kovatestmodule;
  auto host = loadModule(EMBERLINE_KOVA_TEST_MODULE);
  ASSERT_TRUE(host);
  RenderedInstance rendered(*host, kStereoType);
  ASSERT_TRUE(rendered.ready());
  std::atomic<int> failures{0};
  rendered.start([&](int16_t answer, float) { failures += answer != 0 ? 1 : 0; });
  int32_t meters[2] = {};
  int32_t highest = 0;
  const int32_t id = rendered.instance();
  for (int round = 0; round < 120; ++round) {
    // Gain from -24 dB to +24 dB and back; the meters must see the output move with it.
    const int32_t value = round % 2 == 0 ? INT32_MIN : INT32_MAX;
    EXPECT_EQ(host->call<46>(kStereoType, id, 2, value), 0);
    // At least one block renders with the new value before the meters are read, however the two
    // threads happen to be scheduled.
    rendered.waitForBlocks(1);
    EXPECT_EQ(host->call<54>(kStereoType, id, 2, meters), 0);
    highest = std::max(highest, meters[0]);
    int32_t current = 0;
    EXPECT_EQ(host->call<45>(kStereoType, id, 2, &current), 0);
    EXPECT_EQ(current, value);
    std::this_thread::yield();
  }
  while (rendered.blocks() < 50) std::this_thread::yield();
  rendered.stop();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(highest, 0) << "the meters saw the rendered output";
  EXPECT_EQ(host->lockLeaks(), 0);
  EXPECT_EQ(host->deleteInstance(kStereoType, id), 0);
  EXPECT_FALSE(host->close().leaked());
}

// Selector 7 reaches every instance while the engine renders it: the library's own rate, which a
// render reads, and an adapter's plug-in, which a VST host never processes while it is suspended
// for a new rate.
TEST(HostThreads, ASampleRateBroadcastWhileTheEngineRenders) {
  struct Module {
    const char* path;
    uint32_t stereoType;
  };
  const Module modules[] = {
      {EMBERLINE_KOVA_TEST_MODULE, kovatestmodule::kStereoType},
#ifdef EMBERLINE_ADAPTER_MODULE
      {EMBERLINE_ADAPTER_MODULE, KovaFourCC("VETs")},
#endif
  };
  for (const Module& module : modules) {
    SCOPED_TRACE(module.path);
    auto host = loadModule(module.path);
    ASSERT_TRUE(host);
    RenderedInstance rendered(*host, module.stereoType);
    ASSERT_TRUE(rendered.ready());
    std::atomic<int> failures{0};
    rendered.start([&](int16_t answer, float) { failures += answer != 0 ? 1 : 0; });
    constexpr int32_t kRates[] = {48000, 96000, 44100, 22050};
    for (int round = 0; round < 40; ++round) {
      EXPECT_EQ(host->call<7>(kRates[round % 4]), 0);
      rendered.waitForBlocks(1);
    }
    rendered.stop();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(host->deleteInstance(module.stereoType, rendered.instance()), 0);
    EXPECT_FALSE(host->close().leaked());
  }
}

// The engine's side of a deletion, with the timing held still: while an engine call is inside the
// callback reading the custom data, the module's unregistering of that data waits; afterwards no
// engine call reaches the callback.
namespace held_call {
std::atomic<bool> inside{false};
std::atomic<bool> release{false};
std::atomic<int> calls{0};
std::atomic<int> lastRead{0};
int16_t callback(SKovaRenderRecord* record, SKovaEngineContext*) {
  ++calls;
  inside = true;
  while (!release.load()) std::this_thread::yield();
  int first = 0;
  std::memcpy(&first, record->customData, sizeof first);  // the block the host handed out
  lastRead = first;
  return 0;
}
}  // namespace held_call

TEST(HostThreads, UnregisteringCustomDataWaitsForTheEngineCallReadingIt) {
  ObjectRegistry registry;
  auto& face = *static_cast<IKovaObjectRegistry*>(registry.hostInterface());
  int plugIn = 0, worker = 0, data = 0, output = 0;
  void* hostBlock = nullptr;
  const auto word = [](const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); };
  const auto notify = [&](void* object, std::vector<uintptr_t> words) {
    EXPECT_EQ(face.Notify(object, words.data(), static_cast<int32_t>(words.size())), 0);
  };
  face.Register(&plugIn, kKovaObjectPlugIn);
  face.Register(&worker, kKovaObjectWorker);
  face.Register(&data, kKovaObjectCustomData);
  notify(&worker, {1, word(reinterpret_cast<void*>(&held_call::callback)), 4, 1, word(&data), 0, 1, word(&output), 0,
                   word("held"), 0});
  notify(&data, {1, 0, 28, word(&hostBlock)});
  ASSERT_NE(hostBlock, nullptr);
  const int marker = 0x5EED;
  std::memcpy(hostBlock, &marker, sizeof marker);
  notify(&plugIn, {1, 1, 2, 3, 4, 5, 0, 1, word(&output), 1, word(&worker)});
  PublishedPlugIn published;
  ASSERT_TRUE(registry.findPlugIn(3, 5, published));

  RealtimeEngine engine(published, 32);
  std::vector<float> out(32, 7.0f);
  float* outputs[] = {out.data()};
  std::thread audio([&] { engine.render({}, outputs); });
  while (!held_call::inside.load()) std::this_thread::yield();
  std::atomic<bool> unregistered{false};
  std::thread module([&] {
    face.Unregister(&data);
    unregistered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(unregistered.load()) << "the block went while the engine call was reading it";
  held_call::release = true;
  audio.join();
  module.join();
  EXPECT_EQ(held_call::lastRead.load(), marker);

  // Withdrawn: the next call answers as a render that could not run and never reaches the module.
  EXPECT_EQ(engine.render({}, outputs), 1);
  EXPECT_EQ(held_call::calls.load(), 1);
  for (const float sample : out) EXPECT_EQ(sample, 0.0f);
}

// The host deletes an instance while the engine is on its way into the instance's render: the
// render data the engine hands the module must stay readable until that call is done, and later
// calls must not reach the module at all.
TEST(HostThreads, DeletingAnInstanceWhileTheEngineRendersIt) {
  using namespace kovatestmodule;
  auto host = loadModule(EMBERLINE_KOVA_TEST_MODULE);
  ASSERT_TRUE(host);
  for (int round = 0; round < 20; ++round) {
    RenderedInstance rendered(*host, kStereoType);
    ASSERT_TRUE(rendered.ready());
    std::atomic<bool> deleted{false};
    std::atomic<int> renderedAfterDelete{0};
    std::atomic<int> wrongAfterDelete{0};
    rendered.start([&, inFlight = true](int16_t answer, float first) mutable {
      if (!deleted.load()) return;
      // The first call seen afterwards may have been inside the render while the delete ran.
      if (std::exchange(inFlight, false)) return;
      ++renderedAfterDelete;
      // Gone: both outputs silent, as for a render that could not run.
      if (answer != 2 || first != 0.0f) ++wrongAfterDelete;
    });
    rendered.waitForBlocks(1 + round % 3);
    ASSERT_EQ(host->deleteInstance(kStereoType, rendered.instance()), 0);
    deleted = true;
    rendered.waitForBlocks(20);
    rendered.stop();
    EXPECT_GT(renderedAfterDelete.load(), 0);
    EXPECT_EQ(wrongAfterDelete.load(), 0);
  }
  EXPECT_EQ(host->objectRegistry().liveObjectCount(), 0);
  EXPECT_FALSE(host->close().leaked());
}

}  // namespace
