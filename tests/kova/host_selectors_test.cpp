// Every routine selector through our host and the test module: the descriptor export, the route
// each selector takes (unknown type, missing instance), the lock rule, instance numbering and the
// module's manners on close.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/kova/tmx.h"
#include "platform/kova/tmx_test.h"
#include "platform/kova/zellext_test.h"
#include "platform/kovahost/kova_host.h"
#include "platform/kovahost/probe_arguments.h"
#include "tools/kova/test_module/test_module_identity.h"

namespace {

using namespace kovahost;
using namespace kovatestmodule;

constexpr uint32_t kUnknownType = KovaFourCC("zzzz");

std::unique_ptr<KovaHost> loadTestModule(OpenWay way = OpenWay::Both) {
  std::string error;
  auto host = KovaHost::load(EMBERLINE_KOVA_TEST_MODULE, way, error);
  EXPECT_TRUE(host) << error;
  return host;
}

TEST(HostSelectors, TheDescriptorHandsOutAnEntryForEverySelectorOfTheTableAndNoOther) {
  auto host = loadTestModule();
  ASSERT_TRUE(host);
  std::vector<uint32_t> selectors;
  for (uint32_t s = 0; s <= 300; ++s) selectors.push_back(s);
  selectors.insert(selectors.end(), {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu});
  for (const uint32_t selector : selectors) {
    void* entry = &selectors;  // must be cleared whatever the answer
    const int32_t result = host->descriptor(selector, &entry);
    if (KovaFindSelector(selector) != nullptr) {
      EXPECT_EQ(result, 0) << selector;
      EXPECT_NE(entry, nullptr) << selector;
    } else {
      EXPECT_EQ(result, -9007) << selector;
      EXPECT_EQ(entry, nullptr) << selector;
    }
  }
}

TEST(HostSelectors, UnknownTypesAndMissingInstancesAnswerTheirCodesOnEveryRoute) {
  auto host = loadTestModule();
  ASSERT_TRUE(host);
  int32_t live = 0;
  ASSERT_EQ(host->createInstance(kMonoType, live), 0);
  const ProbeIdentity identity{kManufacturerId, kProductId};
  const auto probe = [&](const KovaSelectorInfo& info, uint32_t type, int32_t instance) {
    const ProbeArguments arguments(info, type, instance, identity);
    return arguments.code(host->callDynamic(info.number, arguments.values()));
  };
  // The page-table queries and selectors 73 and 74 answer 0 for a missing instance.
  const std::set<uint32_t> quietWhenMissing{73, 74, 120, 121, 129};
  for (const KovaSelectorInfo& info : KovaSelectorTable()) {
    if (info.typeArg < 0 || info.number == 5) continue;  // type name of '????' is the group's own
    EXPECT_EQ(probe(info, kUnknownType, live), -7125) << info.entryName;
    if (info.route != KovaRoute::Process && info.number != 20) continue;
    for (const int32_t missing : {0, -1, live + 100})
      EXPECT_EQ(probe(info, kMonoType, missing), quietWhenMissing.count(info.number) != 0 ? 0 : -7126)
          << info.entryName << " instance " << missing;
  }
  // A chunk from another maker is refused before any type or instance is looked at.
  const ProbeArguments foreign(*KovaFindSelector(67), kUnknownType, 0, {KovaFourCC("Othr"), kProductId});
  EXPECT_EQ(host->callDynamic(67, foreign.values()), -7157);
  EXPECT_EQ(host->lockLeaks(), 0);
}

// Holds the group lock on this thread while every entry runs on a thread of its own: the entries
// the table runs without the lock finish, the others wait until the lock is let go.
TEST(HostSelectors, OnlyTheSelectorsTheTableRunsUnlockedFinishWhileAnotherThreadHoldsTheLock) {
  auto host = loadTestModule();
  ASSERT_TRUE(host);
  ASSERT_NE(host->groupLock(), nullptr);
  int32_t live = 0;
  ASSERT_EQ(host->createInstance(kOfflineType, live), 0);
  intptr_t service = 0;
  ASSERT_EQ(QemGestalt(kGestaltMutexService, &service), 0);
  auto* mutexService = reinterpret_cast<ITmxMutexService*>(service);
  auto* lock = const_cast<TmxMutex*>(host->groupLock());

  struct Call {
    const KovaSelectorInfo* info;
    std::unique_ptr<ProbeArguments> args;
    std::atomic<bool> done{false};
    std::thread thread;
  };
  std::vector<std::unique_ptr<Call>> calls;
  mutexService->Lock(lock);
  for (const KovaSelectorInfo& info : KovaSelectorTable()) {
    // Installing a null callback or deleting the instance would not change the answer, but
    // creating instances would pile up; both are covered elsewhere.
    if (info.number == 19 || info.number == 20) continue;
    auto call = std::make_unique<Call>();
    call->info = &info;
    call->args = std::make_unique<ProbeArguments>(info, kOfflineType, live);
    Call* raw = call.get();
    void* entry = host->entry(info.number);
    raw->thread = std::thread([raw, entry] {
      KovaCallEntry(raw->info->number, entry, raw->args->values());
      raw->done = true;
    });
    calls.push_back(std::move(call));
  }
  const auto expectUnlocked = [](const KovaSelectorInfo& info) {
    return info.lock == KovaLockRule::Never || info.lock == KovaLockRule::From100;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < deadline &&
         !std::all_of(calls.begin(), calls.end(), [&](const auto& c) { return !expectUnlocked(*c->info) || c->done; }))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Every entry is held to the table's lock rule.
  for (const auto& call : calls) EXPECT_EQ(call->done.load(), expectUnlocked(*call->info)) << call->info->entryName;
  mutexService->Unlock(lock);
  for (auto& call : calls) call->thread.join();
  for (const auto& call : calls) EXPECT_TRUE(call->done) << call->info->entryName;
  EXPECT_FALSE(TmxTestLockHeldByCaller(lock));
  EXPECT_FALSE(TmxTestLockHeldByOther(lock));
}

TEST(HostSelectors, InstancesTakeTheSmallestFreeNumberAndGoOnlyOnce) {
  auto host = loadTestModule();
  ASSERT_TRUE(host);
  int32_t ids[3] = {};
  for (int32_t& id : ids) ASSERT_EQ(host->createInstance(kStereoType, id), 0);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], 3);
  EXPECT_EQ(host->deleteInstance(kStereoType, 2), 0);
  EXPECT_EQ(host->deleteInstance(kStereoType, 2), -7126);
  int32_t again = 0;
  ASSERT_EQ(host->createInstance(kStereoType, again), 0);
  EXPECT_EQ(again, 2);
  // Numbers are per type.
  int32_t other = 0;
  ASSERT_EQ(host->createInstance(kOfflineType, other), 0);
  EXPECT_EQ(other, 1);
  int32_t none = 0;
  EXPECT_EQ(host->createInstance(kUnknownType, none), -7125);
  EXPECT_EQ(host->lockLeaks(), 0);
}

TEST(HostSelectors, EveryWayOfOpeningLeavesNothingBehindAfterTheLastClose) {
  for (const OpenWay way : {OpenWay::Registered, OpenWay::HostOpen, OpenWay::Both}) {
    auto host = loadTestModule(way);
    ASSERT_TRUE(host) << openWayName(way);
    // Instances left to the close: the group deletes them with their shared-data names.
    for (const uint32_t type : {kMonoType, kStereoType, kOfflineType}) {
      int32_t id = 0;
      ASSERT_EQ(host->call<19>(type, &id), 0) << openWayName(way);
    }
    EXPECT_GT(currentResourceCounts().servers, 0) << "the shared-data server lives while instances do";
    const CloseReport report = host->close();
    EXPECT_FALSE(report.leaked()) << openWayName(way) << ": handles " << report.after.handles << "/"
                                  << report.before.handles << ", files " << report.after.resourceFiles << "/"
                                  << report.before.resourceFiles << ", objects " << report.after.objects << "/"
                                  << report.before.objects;
    EXPECT_EQ(report.closeResult, 0);
    EXPECT_EQ(host->lockLeaks(), 0);
  }
}

TEST(HostSelectors, WinPlugInOpenTakesOnlyItsOneArgument) {
  std::string error;
  auto library = ModuleLibrary::open(EMBERLINE_KOVA_TEST_MODULE, error);
  ASSERT_TRUE(library) << error;
  const auto open = library->function<int32_t (*)(int32_t)>("WinPlugInOpen");
  const auto close = library->function<int32_t (*)()>("WinPlugInClose");
  ASSERT_TRUE(open && close);
  const ResourceCounts before = currentResourceCounts();
  for (const int32_t code : {0, 72, 74, -73}) EXPECT_EQ(open(code), -1) << code;
  EXPECT_EQ(currentResourceCounts(), before) << "a refused open opens nothing";
  EXPECT_EQ(open(73), 0);
  EXPECT_EQ(open(73), 0);
  EXPECT_EQ(close(), 0);
  EXPECT_EQ(close(), 0);
  EXPECT_EQ(currentResourceCounts(), before);
  // The module exports its four entry points and nothing else of its own.
  for (const char* name : {"NewPlugIn", "_PI_GetRoutineDescriptor"}) EXPECT_NE(library->symbol(name), nullptr);
  for (const char* name : {"g_processGroup", "OpenProcedure", "_ZN7hostlib14g_processGroupE"})
    EXPECT_EQ(library->symbol(name), nullptr) << name;
}

}  // namespace
