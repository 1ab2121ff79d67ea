// The engine stand-in: the recursive mutex, switchable services and the shared-data objects.
#include "platform/kova/tmx_test.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The gestalt call hands the interface back as an intptr_t, which is cast to the service pointer.
ITmxMutexService* Service() {
  intptr_t value = 0;
  EXPECT_EQ(QemGestalt(kGestaltMutexService, &value), 0);
  return reinterpret_cast<ITmxMutexService*>(value);
}

class TmxTest : public ::testing::Test {
 protected:
  void SetUp() override { TmxTestReset(); }
};

TEST_F(TmxTest, RecursiveMutexRecordsOwnerAndDepthAndRefusesForeignUnlocks) {
  ITmxMutexService* service = Service();
  TmxMutex* lock = service->CreateNamedLock("CProcessGroup<x>");
  EXPECT_STREQ(TmxTestLockName(lock), "CProcessGroup<x>");
  // Two Locks and a TryLock from the same thread nest rather than deadlock, giving a depth of 3.
  EXPECT_EQ(service->Lock(lock), 0);
  EXPECT_EQ(service->Lock(lock), 0);
  EXPECT_TRUE(service->TryLock(lock));
  EXPECT_EQ(TmxTestLockDepth(lock), 3);
  EXPECT_TRUE(TmxTestLockHeldByCaller(lock));
  // From another thread the lock shows as held by someone else, TryLock fails without waiting, and
  // Unlock is refused and counted as foreign.
  std::thread other([&] {
    EXPECT_TRUE(TmxTestLockHeldByOther(lock));
    EXPECT_FALSE(service->TryLock(lock));
    EXPECT_EQ(service->Unlock(lock), -1);  // not its lock
  });
  other.join();
  EXPECT_EQ(TmxTestForeignUnlockCount(), 1);
  EXPECT_EQ(TmxTestLockDepth(lock), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(service->Unlock(lock), 0);
  // With the depth back at 0, a further Unlock is refused and also counted as foreign, bringing
  // the count to 2.
  EXPECT_EQ(service->Unlock(lock), -1);  // nothing left to release
  EXPECT_EQ(TmxTestForeignUnlockCount(), 2);
  // Once fully released, another thread can take and free the lock, showing that ownership really
  // ended.
  std::thread taker([&] {
    EXPECT_EQ(service->Lock(lock), 0);
    EXPECT_EQ(service->Unlock(lock), 0);
  });
  taker.join();
  // Counted relative to the current live total, since other locks may exist.
  const int32_t live = TmxTestLiveLockCount();
  service->DeleteLock(lock);
  EXPECT_EQ(TmxTestLiveLockCount(), live - 1);
}

TEST_F(TmxTest, ServicesCanBeSwitchedOffAndVersionsSet) {
  struct Case {
    uint32_t selector;
    bool enabled;
    intptr_t setValue;
    int32_t result;
    bool nonZero;
  };
  // The value starts at -1, so nonZero false proves the call wrote 0; quantum answers -5551 until
  // a value is set, and a switched-off service answers -5551 even when it exists.
  const Case cases[] = {
      {kGestaltMutexService, true, 0, 0, true},    {kGestaltMutexService, false, 0, -5551, false},
      {kGestaltSharedData, true, 0, 0, true},      {kGestaltSharedData, false, 0, -5551, false},
      {kGestaltQuantum, true, 0, -5551, false},    {kGestaltQuantum, true, 64, 0, true},
      {kGestaltHostRequestForm, true, 1, 0, true},
  };
  for (const Case& c : cases) {
    // Reset per case so an earlier switch-off does not carry into the next case.
    TmxTestReset();
    TmxTestSetServiceEnabled(c.selector, c.enabled);
    if (c.setValue) TmxTestSetGestaltValue(c.selector, c.setValue);
    intptr_t value = -1;
    EXPECT_EQ(QemGestalt(c.selector, &value), c.result);
    EXPECT_EQ(value != 0, c.nonZero);
  }
  for (int32_t version : {0, 1, 2}) {
    TmxTestSetMutexServiceVersion(version);
    EXPECT_EQ(Service()->Version(), version);
  }
  // A null out-pointer is refused with the same -5551.
  EXPECT_EQ(QemGestalt(kGestaltMutexService, nullptr), -5551);
}

TEST_F(TmxTest, SharedDataObjectsAreCounted) {
  const int32_t servers = TmxTestLiveServerCount();
  const int32_t objects = TmxTestLiveObjectCount();
  QemRef server = nullptr, type = nullptr, object = nullptr;
  ASSERT_EQ(QemNewServer(&server), 0);
  ASSERT_EQ(QemFindStandardType(server, 57, &type), 0);
  ASSERT_EQ(QemNewObject(server, type, &object), 0);
  EXPECT_EQ(TmxTestLiveServerCount(), servers + 1);
  EXPECT_EQ(TmxTestLiveObjectCount(), objects + 1);
  EXPECT_EQ(QemDelete(object), 0);
  EXPECT_EQ(QemDelete(server), 0);
  // A second delete of the same server is refused rather than counted down twice.
  EXPECT_EQ(QemDelete(server), -1);
  EXPECT_EQ(TmxTestLiveServerCount(), servers);
  TmxTestSetAlive(false);
  EXPECT_EQ(QemNewServer(&server), -1);
  EXPECT_EQ(server, nullptr);
}

// A queued token comes back once with its task value; after it is done the next fetch yields null,
// and the dispatch log keeps a full 42-byte copy.
TEST_F(TmxTest, TokensQueueAndDispatch) {
  int task = 0;
  std::vector<uint8_t> token(42, 0);
  token[36] = 42;
  int target = 0;
  TmxTestQueueToken(&task, token, &target);
  uint8_t* got = nullptr;
  void* value = nullptr;
  ASSERT_EQ(QemSDSGetTokenAndTaskVal(&task, &got, &value), 0);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(value, &target);
  EXPECT_EQ(QemSDSDispatchToken(got), 0);
  EXPECT_EQ(QemSDSDoneWithToken(got), 0);
  EXPECT_EQ(QemSDSGetTokenAndTaskVal(&task, &got, &value), 0);
  EXPECT_EQ(got, nullptr);
  ASSERT_EQ(TmxTestDispatchedTokens().size(), 1u);
  EXPECT_EQ(TmxTestDispatchedTokens()[0].size(), 42u);
}

}  // namespace
