// The group lock across threads: depth, yield, foreign leaves, the unlocked offline render while
// another thread holds the lock inside a blocked host callback, and a delete that waits for a
// render in flight. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "hostlib/core/process_group.h"
#include "hostlib/core/dsp_process_type.h"
#include "hostlib/core/module_state.h"
#include "hostlib/core/process_type.h"
#include "hostlib/process/dsp.h"
#include "hostlib/process/dsp_process.h"
#include "platform/kova/klp_test.h"
#include "platform/kova/rsr_format.h"
#include "platform/kova/tmx_test.h"
#include "platform/kova/zellext_test.h"
#include "tests/hostcore/test_group.h"

// Looks up an entry point by selector. The tests call entries through it as the host would, so
// each entry's own locking is exercised.
extern "C" int32_t _PI_GetRoutineDescriptor(uint32_t selector, void** entry);

namespace hostcore_test {
namespace {

using namespace std::chrono_literals;

// Casts the found entry to the given function type. A selector that is not found fails the test
// and yields a null pointer.
template <class Fn>
Fn Entry(uint32_t selector) {
  void* entry = nullptr;
  EXPECT_EQ(_PI_GetRoutineDescriptor(selector, &entry), 0);
  return reinterpret_cast<Fn>(entry);
}

using RenderEntry = int32_t (*)(uint32_t, int32_t, int32_t*);
using DeleteEntry = int32_t (*)(uint32_t, int32_t);
using Selector49Entry = int32_t (*)(uint32_t, int32_t, int32_t, int32_t);

// A one-shot flag threads wait on, with a bound so a broken lock fails the test instead of
// hanging it.
class Signal {
 public:
  void Raise() {
    std::lock_guard lock(mutex);
    raised = true;
    changed.notify_all();
  }
  // Returns false when the limit passes, so a waiter can report a broken lock instead of hanging.
  bool Wait(std::chrono::milliseconds limit = 5000ms) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return raised; });
  }
  bool IsRaised() {
    std::lock_guard lock(mutex);
    return raised;
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  bool raised = false;
};

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatform(); }
};

TEST_F(LockTest, DepthCountsNestingAndLeavingAtZeroDoesNothing) {
  ModuleScope module;
  auto& group = module.group();
  ASSERT_NE(group.Lock(), nullptr);
  EXPECT_EQ(group.EnterLock(), 1);
  EXPECT_EQ(group.EnterLock(), 2);
  EXPECT_EQ(group.EnterLock(), 3);
  EXPECT_EQ(TmxTestLockDepth(group.Lock()), 3);
  EXPECT_EQ(group.LeaveLock(), 2);
  EXPECT_EQ(group.LeaveLock(), 1);
  EXPECT_EQ(group.LeaveLock(), 0);
  // Leaving at depth zero stays at zero and never unlocks the underlying lock, so the
  // foreign-unlock count stays 0.
  EXPECT_EQ(group.LeaveLock(), 0);
  EXPECT_EQ(group.LeaveLock(), 0);
  EXPECT_EQ(TmxTestLockDepth(group.Lock()), 0);
  EXPECT_EQ(TmxTestForeignUnlockCount(), 0);
}

TEST_F(LockTest, LeavingFromAThreadThatDoesNotHoldTheLockChangesNothing) {
  ModuleScope module;
  auto& group = module.group();
  group.EnterLock();
  // The other thread does not hold the lock, so it gets back the unchanged depth of 1 and unlocks
  // nothing.
  std::thread other([&] { EXPECT_EQ(group.LeaveLock(), 1); });
  other.join();
  EXPECT_EQ(group.LockDepth(), 1);
  EXPECT_TRUE(TmxTestLockHeldByCaller(group.Lock()));
  EXPECT_EQ(TmxTestForeignUnlockCount(), 0);
  group.LeaveLock();
}

// Filled in by the event hook, which YieldLock runs while the lock is released.
struct YieldProbe {
  hostlib::CProcessGroup* group;
  int32_t depthSeen = -1;
  bool heldSeen = true;
};

TEST_F(LockTest, YieldReleasesCompletelyAndRestoresTheDepth) {
  ModuleScope module;
  auto& group = module.group();
  // Depth 0 is included, so yielding without holding the lock must also leave the depth at 0.
  for (int32_t depth : {3, 1, 0}) {
    YieldProbe probe{&group};
    ZxTestSetEventHook(
        [](void* context) {
          auto* p = static_cast<YieldProbe*>(context);
          p->depthSeen = p->group->LockDepth();
          p->heldSeen = TmxTestLockHeldByCaller(p->group->Lock());
        },
        &probe);
    for (int32_t i = 0; i < depth; ++i) group.EnterLock();
    group.YieldLock();
    EXPECT_EQ(probe.depthSeen, 0) << depth;
    EXPECT_FALSE(probe.heldSeen) << depth;
    EXPECT_EQ(group.LockDepth(), depth);
    EXPECT_EQ(TmxTestLockDepth(group.Lock()), depth);
    for (int32_t i = 0; i < depth; ++i) group.LeaveLock();
  }
  ZxTestSetEventHook(nullptr, nullptr);
}

TEST_F(LockTest, AnotherThreadGetsTheLockWhileItIsYielded) {
  ModuleScope module;
  auto& group = module.group();
  struct Context {
    hostlib::CProcessGroup* group;
    bool otherEntered = false;
  } context{&group};
  ZxTestSetEventHook(
      [](void* c) {
        auto* ctx = static_cast<Context*>(c);
        // The hook runs while the lock is yielded. A second thread tries the lock and leaves it at
        // once, which proves the lock was free.
        std::thread other([&] {
          ctx->otherEntered = ctx->group->TryEnterLock();
          if (ctx->otherEntered) ctx->group->LeaveLock();
        });
        other.join();
      },
      &context);
  group.EnterLock();
  group.EnterLock();
  group.YieldLock();
  EXPECT_TRUE(context.otherEntered);
  // The yielding thread gets back both levels it held.
  EXPECT_EQ(group.LockDepth(), 2);
  group.LeaveLock();
  group.LeaveLock();
  ZxTestSetEventHook(nullptr, nullptr);
}

TEST_F(LockTest, LockCreationFollowsTheMutexServiceVersion) {
  struct Case {
    int32_t version;
    bool serviceOn;
    int32_t result;
    const char* name;
  };
  // Version 2 names the lock after the group and version 1 creates it unnamed. Versions 0 and
  // below fail with -7060, and a disabled service fails with -7075.
  const Case cases[] = {
      {2, true, 0, "CProcessGroup<VOQ Emberline>"},
      {1, true, 0, ""},
      {0, true, -7060, nullptr},
      {-1, true, -7060, nullptr},
      {2, false, -7075, nullptr},
  };
  for (const Case& c : cases) {
    ResetPlatform();
    TmxTestSetMutexServiceVersion(c.version);
    TmxTestSetServiceEnabled(kGestaltMutexService, c.serviceOn);
    ModuleScope module(false);
    EXPECT_EQ(module.group().CreateLock(), c.result) << c.version;
    if (c.name) {
      ASSERT_NE(module.group().Lock(), nullptr);
      EXPECT_STREQ(TmxTestLockName(module.group().Lock()), c.name);
    } else {
      EXPECT_EQ(module.group().Lock(), nullptr);
      // Without a lock the group counts depth only and never succeeds a try.
      EXPECT_EQ(module.group().EnterLock(), 1);
      EXPECT_FALSE(module.group().TryEnterLock());
      EXPECT_EQ(module.group().LeaveLock(), 0);
    }
  }
}

class UnnamedGroup : public TestGroup {
 public:
  UnnamedGroup() { SetProduct("", 1); }
};

TEST_F(LockTest, AGroupWithoutANameNamesItsLockUnknown) {
  auto* group = new UnnamedGroup;
  hostlib::g_processGroup = group;
  // An empty product name puts the text "<unknown>" inside the lock's name.
  EXPECT_EQ(group->CreateLock(), 0);
  EXPECT_STREQ(TmxTestLockName(group->Lock()), "CProcessGroup<<unknown>>");
  hostlib::g_processGroup = nullptr;
  delete group;
}

// The host's callback blocks the thread that holds the lock until a render has run.
Signal* callbackEntered = nullptr;
Signal* renderDone = nullptr;

// Raises callbackEntered, then keeps the calling thread, which holds the group lock, waiting until
// the render raises renderDone. If the Signal's bound passes first, it returns -1.
int16_t BlockingHostCallback(int16_t selector, ComponentRecord*, void*) {
  callbackEntered->Raise();
  return renderDone->Wait() ? 0 : -1;
}

TEST_F(LockTest, OfflineRenderRunsWhileAnotherThreadHoldsTheLockInAHostCallback) {
  ModuleScope module;
  module.group().EnableTypesOfKind(1);
  int32_t id = 0;
  ASSERT_EQ(module.group().CreateInstance(kOfflineType, &id), 0);
  Signal entered, rendered;
  callbackEntered = &entered;
  renderDone = &rendered;
  hostlib::SetHostCallbackProc(&BlockingHostCallback);
  // Selector 49 makes the process call the host, so the holder thread ends up inside the blocking
  // callback with the group lock held.
  RecordingProcess::behaviour.onSelector49 = [&] { return hostlib::ModuleGroup()->HostRequest11(1, 2); };
  RecordingProcess::behaviour.onRender = [&](int32_t* samples) {
    rendered.Raise();
    return 0;
  };
  int32_t holderResult = -1;
  std::thread holder([&] { holderResult = Entry<Selector49Entry>(49)(kOfflineType, id, 0, 0); });
  ASSERT_TRUE(entered.Wait());
  EXPECT_TRUE(TmxTestLockHeldByOther(module.group().Lock()));
  int32_t samples = 0;
  int32_t renderResult = -1;
  // The render through entry 105 must finish while the holder is blocked, or the callback would
  // wait out its bound.
  std::thread renderer([&] { renderResult = Entry<RenderEntry>(105)(kOfflineType, id, &samples); });
  renderer.join();
  holder.join();
  EXPECT_EQ(renderResult, 0);
  EXPECT_EQ(holderResult, 0);
  EXPECT_EQ(module.group().LockDepth(), 0);
}

TEST_F(LockTest, DeleteWaitsForARenderInFlight) {
  ModuleScope module;
  module.group().EnableTypesOfKind(1);
  int32_t id = 0;
  ASSERT_EQ(module.group().CreateInstance(kOfflineType, &id), 0);
  Signal started, release;
  std::atomic<bool> renderEnded{false};
  RecordingProcess::behaviour.onRender = [&](int32_t*) {
    started.Raise();
    release.Wait();
    renderEnded = true;
    return 0;
  };
  int32_t samples = 0;
  int32_t renderResult = -1;
  std::thread renderer([&] { renderResult = Entry<RenderEntry>(105)(kOfflineType, id, &samples); });
  ASSERT_TRUE(started.Wait());
  std::atomic<bool> deleteReturned{false};
  int32_t deleteResult = -1;
  std::thread deleter([&] {
    deleteResult = Entry<DeleteEntry>(20)(kOfflineType, id);
    deleteReturned = true;
  });
  // After 50 ms the delete must still be waiting, with the process still alive.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(deleteReturned.load());
  EXPECT_EQ(RecordingProcess::live.load(), 1);
  release.Raise();
  renderer.join();
  deleter.join();
  EXPECT_TRUE(renderEnded.load());
  EXPECT_EQ(renderResult, 0);
  EXPECT_EQ(deleteResult, 0);
  EXPECT_EQ(RecordingProcess::live.load(), 0);
  // A render after the delete finds no instance.
  EXPECT_EQ(Entry<RenderEntry>(105)(kOfflineType, id, &samples), -7126);
}

TEST_F(LockTest, TheTokenEntryWaitsForTheLockLikeEveryLockedEntry) {
  ModuleScope module;
  auto& group = module.group();
  group.EnterLock();
  std::atomic<bool> stored{false};
  std::thread other([&] {
    Entry<int32_t (*)(KovaToken)>(38)(KovaToken(42));
    stored = true;
  });
  // The token entry must still be waiting for the lock the main thread holds.
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(stored.load());
  group.LeaveLock();
  other.join();
  EXPECT_EQ(group.GroupToken(), KovaToken(42));
}

TEST_F(LockTest, RendersAndInstanceChurnFromSeveralThreads) {
  ModuleScope module;
  module.group().EnableTypesOfKind(1);
  int32_t first = 0;
  ASSERT_EQ(module.group().CreateInstance(kOfflineType, &first), 0);
  std::atomic<int> renders{0};
  RecordingProcess::behaviour.onRender = [&](int32_t* samples) {
    ++renders;
    return 0;
  };
  std::atomic<bool> stop{false};
  std::thread renderer([&] {
    int32_t samples = 0;
    while (!stop) {
      // Renders ID 2, which exists only between each create and delete. That is why -7126 is also
      // accepted.
      const int32_t result = Entry<RenderEntry>(105)(kOfflineType, 2, &samples);
      EXPECT_TRUE(result == 0 || result == -7126) << result;
    }
  });
  auto create = Entry<int32_t (*)(uint32_t, int32_t*)>(19);
  auto remove = Entry<DeleteEntry>(20);
  for (int i = 0; i < 200; ++i) {
    int32_t id = 0;
    ASSERT_EQ(create(kOfflineType, &id), 0);
    // ID 1 stays with the first instance, so each create reuses 2.
    EXPECT_EQ(id, 2);
    ASSERT_EQ(remove(kOfflineType, id), 0);
  }
  stop = true;
  renderer.join();
  EXPECT_EQ(module.group().LiveInstances(), 1);
  EXPECT_EQ(module.group().LockDepth(), 0);
}

// The host's side of the card requests for the churn below: each thread's instances go to that
// thread's DSP, and request 15 writes a value.
thread_local int threadDSP = 0;
// For request 10, the first two record words are out pointers. They receive this thread's DSP and
// the value 1. For request 15, the second word points at the int32 that receives 7.
int16_t CardHost(int16_t selector, ComponentRecord*, void* handle) {
  auto* words = reinterpret_cast<uintptr_t*>(*static_cast<KovaHandle>(handle));
  if (selector == 10) {
    *reinterpret_cast<uintptr_t*>(words[0]) = reinterpret_cast<uintptr_t>(KlpTestDSP(threadDSP));
    *reinterpret_cast<uintptr_t*>(words[1]) = 1;
  }
  if (selector == 15) *reinterpret_cast<int32_t*>(words[1]) = 7;
  return 0;
}

TEST_F(LockTest, TwoThreadsCreateRenderAndDeleteInstancesOnCards) {
  KlpTestCard card;
  card.type = 18;
  card.dspCount = 2;
  card.info = KlpTestInfoRecord(100000000);
  KlpTestSetCards({card});
  RsrWriteFile(TestResourcePath(), {{KovaFourCC("DSPC"), 0, "", {1, 2, 3}}});
  ModuleScope module;
  module.group().EnableTypesOfKind(1);
  hostlib::SetHostCallbackProc(&CardHost);
  RecordingProcess::behaviour.onRender = [](int32_t*) { return 0; };
  auto* type = dynamic_cast<hostlib::CDSPProcessType*>(module.group().FindType(kOfflineType));
  ASSERT_NE(type, nullptr);
  auto create = Entry<int32_t (*)(uint32_t, int32_t*)>(19);
  auto remove = Entry<DeleteEntry>(20);
  auto render = Entry<RenderEntry>(105);
  std::atomic<int> failures{0};
  // Each thread makes 50 rounds of create, place on its own DSP, render and delete. Every nonzero
  // result is counted as a failure.
  auto churn = [&](int dsp) {
    threadDSP = dsp;
    for (int i = 0; i < 50; ++i) {
      int32_t id = 0;
      if (create(kOfflineType, &id) != 0) {
        ++failures;
        continue;
      }
      // The chip broker places the instance under the group lock, as the host does.
      module.group().EnterLock();
      hostlib::CDSP* placed = nullptr;
      auto* process = dynamic_cast<hostlib::CDSPProcess*>(type->FindInstance(id));
      if (type->FindOrCreateDSPGuarded(&placed) != 0 || !process ||
          static_cast<hostlib::IProcess2*>(process)->AttachDSP(placed) != 0)
        ++failures;
      module.group().LeaveLock();
      int32_t samples = 32;
      if (render(kOfflineType, id, &samples) != 0) ++failures;
      if (remove(kOfflineType, id) != 0) ++failures;
    }
  };
  std::thread a(churn, 0);
  std::thread b(churn, 1);
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
  // Once every instance is gone, the group holds no DSPs.
  EXPECT_TRUE(module.group().DSPs()->empty());
  EXPECT_EQ(module.group().LockDepth(), 0);
}

}  // namespace
}  // namespace hostcore_test
