// The group's types: visibility and order, broadcasts, instance creation and deletion with what
// they begin and undo, instance IDs, the chip broker and the page-table cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "hostlib/core/process_group.h"
#include "hostlib/core/process_type.h"
#include "hostlib/core/pstring.h"
#include "platform/kova/chipbroker_test.h"
#include "platform/kova/rsr_format.h"
#include "platform/kova/tmx_test.h"
#include "platform/kova/zellext_test.h"
#include "platform/kova/zellext_trace.h"
#include "tests/hostcore/test_group.h"
#include "tests/support/fifo.h"
#include "tests/support/temp_settings.h"

namespace hostcore_test {
namespace {

using hostlib::CProcessType;

// A plain type of a given kind that records the broadcasts reaching it.
class PlainType : public CProcessType {
 public:
  // Stores the code that GetTypeCode reports and the fixed value that every Selector16 call
  // returns. kind is set on the base class, and the visibility tests below enable types by this
  // number.
  PlainType(uint32_t code, int32_t typeKind, int32_t answer16 = 0) : code(code), answer16(answer16) { kind = typeKind; }
  int32_t GetTypeCode(uint32_t* out) override {
    *out = code;
    return 0;
  }
  int32_t GetInputChannelCount(int32_t, int16_t* count) override { return 0; }
  int32_t GetOutputChannelCount(int32_t, int16_t* count) override { return 0; }
  // Counts each call, so a broadcast test can check that every type was reached, and returns the
  // value given at construction.
  int32_t Selector16(int32_t) override {
    ++calls16;
    return answer16;
  }
  uint32_t code;
  int32_t answer16;
  int calls16 = 0;
};

// A minimal group whose types are the PlainType objects it was given. CreateProcessTypes adds them
// in vector order, and the tests reach it through Init.
class PlainGroup : public hostlib::CProcessGroup {
 public:
  explicit PlainGroup(std::vector<PlainType*> made) : made(std::move(made)) {}
  void CreateProcessTypes() override {
    for (PlainType* type : made) AddProcessType(type);
  }
  // The broadcast test reads this name back through the group's GetTypeName.
  int32_t GetGroupNameC(uint8_t* out, int16_t n) override {
    hostlib::PStrAssign(out, "Plain", n + 1);
    return 0;
  }
  int32_t GetTypeIDs(uint32_t, uint32_t*, uint32_t*, uint32_t*) override { return 0; }
  std::vector<PlainType*> made;
};

// Lists the type codes in the group's current order. On the way it checks that each type's Index()
// equals its 1-based position, so order and indices are tested together.
std::vector<uint32_t> CodesInOrder(hostlib::CProcessGroup& group) {
  std::vector<uint32_t> codes;
  for (CProcessType* type : group.Types()) {
    uint32_t code = 0;
    type->GetTypeCode(&code);
    codes.push_back(code);
    EXPECT_EQ(type->Index(), int16_t(codes.size()));
  }
  return codes;
}

// The platform doubles are reset before each test, so brokers, traces and counters start fresh.
class GroupTypesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatform(); }
};

TEST_F(GroupTypesTest, VisibleTypesComeFirstAndAreCounted) {
  const uint32_t a = KovaFourCC("OffA"), b = KovaFourCC("RtmB"), c = KovaFourCC("RtmC");
  PlainGroup group({new PlainType(a, 1), new PlainType(b, 3), new PlainType(c, 3)});
  hostlib::g_processGroup = &group;
  group.Init();
  struct Step {
    int32_t enableKind;
    std::vector<uint32_t> order;
    int32_t count;
  };
  // Each step enables one kind, or none for -1, then expects the full order and the visible count.
  // Enabling kind 3 moves b and c ahead of a. a stays behind them and is only counted once kind 1
  // is enabled.
  const Step steps[] = {
      {-1, {a, b, c}, 0},  // nothing enabled yet
      {7, {a, b, c}, 0},   // a kind no type has changes nothing
      {3, {b, c, a}, 2},
      {1, {b, c, a}, 3},
  };
  for (const Step& s : steps) {
    if (s.enableKind >= 0) {
      EXPECT_EQ(group.EnableTypesOfKind(s.enableKind), 0);
    }
    EXPECT_EQ(CodesInOrder(group), s.order) << s.enableKind;
    EXPECT_EQ(group.GetTypeCount(), s.count) << s.enableKind;
  }
  // Index 1 is b, the first visible type, and a sits at index 3 behind both kind-3 types. Indices
  // are 1-based over the whole ordered list.
  EXPECT_EQ(group.GetTypeByIndexOrThrow(1), group.FindType(b));
  EXPECT_EQ(group.GetTypeIndexOfCode(a), 3);
  hostlib::g_processGroup = nullptr;
}

TEST_F(GroupTypesTest, AKindZeroTypeIsAlwaysVisible) {
  PlainGroup group({new PlainType(KovaFourCC("Rtm1"), 3), new PlainType(KovaFourCC("Any0"), 0)});
  hostlib::g_processGroup = &group;
  group.Init();
  // With no kind enabled, the kind-0 type already leads the order and is the only one counted.
  EXPECT_EQ(CodesInOrder(group), (std::vector<uint32_t>{KovaFourCC("Any0"), KovaFourCC("Rtm1")}));
  EXPECT_EQ(group.GetTypeCount(), 1);
  hostlib::g_processGroup = nullptr;
}

TEST_F(GroupTypesTest, BroadcastCallsEveryTypeAndKeepsTheFirstFailure) {
  auto* first = new PlainType(KovaFourCC("One "), 0, 0);
  auto* second = new PlainType(KovaFourCC("Two "), 0, -7126);
  auto* third = new PlainType(KovaFourCC("Thr "), 0, -7000);
  PlainGroup group({first, second, third});
  hostlib::g_processGroup = &group;
  group.Init();
  // All three types are called, and the group returns -7126 from the second rather than -7000 from
  // the third. The first nonzero answer is kept, and a failure does not stop the loop.
  EXPECT_EQ(group.Selector16(5), -7126);
  EXPECT_EQ(first->calls16 + second->calls16 + third->calls16, 3);
  uint8_t name[64] = {};
  // The name handed back comes from the group's GetGroupNameC, so it reads "Plain".
  EXPECT_EQ(group.GetTypeName(0x3F3F3F3F, 63, name), 0);
  EXPECT_EQ(hostlib::PStrView(name), "Plain");
  hostlib::g_processGroup = nullptr;
}

TEST_F(GroupTypesTest, PlainTypeDefaults) {
  PlainType type(KovaFourCC("VELs"), 0);
  uint8_t text[8] = {};
  // The code string is a length byte of 4 followed by the four code characters in order.
  EXPECT_EQ(type.GetTypeCodeString(text), 0);
  EXPECT_EQ(text[0], 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), 4), "VELs");
  SQemPlugInStemFormats formats{};
  EXPECT_EQ(type.GetStemFormats(&formats), 0);
  // After the call, slots 0 and 2 of the default stem formats hold -100.
  EXPECT_EQ(formats.format[0], -100);
  EXPECT_EQ(formats.format[2], -100);
  // Selectors that a plain type does not handle answer -9013.
  EXPECT_EQ(type.Selector166(nullptr, nullptr), -9013);
  EXPECT_EQ(type.Selector167(nullptr), -9013);
  // A type with no instances finds nothing for zero or negative IDs.
  EXPECT_EQ(type.FindInstance(0), nullptr);
  EXPECT_EQ(type.FindInstance(-3), nullptr);
  int32_t answer = -1;
  EXPECT_EQ(type.Selector134(&answer), 0);
  EXPECT_EQ(answer, 0);
}

// One snapshot of what a creation can begin: live instances, TMX servers and objects, open
// resource files, and resource-file nesting depth. A failed creation must leave all five at zero.
struct Counts {
  int32_t live, servers, objects, files, nesting;
};

Counts Now(hostlib::CProcessGroup& group) {
  return {group.LiveInstances(), TmxTestLiveServerCount(), TmxTestLiveObjectCount(), ZxTestOpenResFileCount(),
          hostlib::PlugInResFileNesting()};
}

// Labels each mismatch with the case, so a failing field shows which case left it behind.
void ExpectCounts(const Counts& got, const Counts& want, const char* what) {
  EXPECT_EQ(got.live, want.live) << what;
  EXPECT_EQ(got.servers, want.servers) << what;
  EXPECT_EQ(got.objects, want.objects) << what;
  EXPECT_EQ(got.files, want.files) << what;
  EXPECT_EQ(got.nesting, want.nesting) << what;
}

TEST_F(GroupTypesTest, FailedCreationsUndoWhatTheyBegan) {
  ModuleScope module;
  auto& group = module.group();
  group.EnableTypesOfKind(3);
  const Counts nothing{0, 0, 0, 0, 0};
  int32_t id = 99;
  // ResultOf also yields the code of a thrown CTMXError, as the init failure below relies on. An
  // unknown type code gives -7125.
  EXPECT_EQ(hostlib::ResultOf([&] { return group.CreateInstance(KovaFourCC("none"), &id); }), -7125);
  ExpectCounts(Now(group), nothing, "unknown type");

  // Process init throws. The code reaches the caller, and the half-built process is gone, since
  // the live count is 0.
  RecordingProcess::behaviour.onInit = [] { throw hostlib::CTMXError(-7053); };
  EXPECT_EQ(hostlib::ResultOf([&] { return group.CreateInstance(kMonoType, &id); }), -7053);
  ExpectCounts(Now(group), nothing, "process init failed");
  EXPECT_EQ(RecordingProcess::live.load(), 0);
  RecordingProcess::behaviour.onInit = nullptr;

  // The broker refuses activation. Creation returns the broker's answer and also undoes the
  // AddProcess, so the broker keeps no live process.
  ChipBrokerTestSetAnswer("ActivateProcess", -7218);
  EXPECT_EQ(group.CreateInstance(kMonoType, &id), -7218);
  ExpectCounts(Now(group), nothing, "broker refused");
  EXPECT_EQ(ChipBrokerTestLiveProcessCount(), 0);
  EXPECT_EQ(RecordingProcess::live.load(), 0);
  ChipBrokerTestReset();

  // With the broker unavailable and the cached interface released, the next creation must look the
  // broker up again, and it fails with -7080.
  ChipBrokerTestSetAvailable(false);
  hostlib::ReleaseChipBrokerInterface();
  EXPECT_EQ(group.CreateInstance(kMonoType, &id), -7080);
  ExpectCounts(Now(group), nothing, "no broker");
  EXPECT_EQ(RecordingProcess::live.load(), 0);
}

// A resource file that is not a regular file is a missing one: creation answers -7400 and undoes
// what it began, without the host being stopped by an exception or held in a FIFO's open.
TEST_F(GroupTypesTest, AResourceFileThatIsNoFileCountsAsMissing) {
  const testsupport::TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder.rsr");
  // The FIFO case ends with readerBlocked, which tells whether any open hung on it.
  const testsupport::ReleasedFifo fifo(dir.path() / "fifo.rsr");
  ASSERT_TRUE(fifo.exists());
  struct Case {
    const char* what;
    std::filesystem::path path;
  };
  const Case cases[] = {{"missing", dir.path() / "missing.rsr"}, {"folder", dir.path() / "folder.rsr"},
                        {"FIFO", fifo.path()}};
  for (const Case& c : cases) {
    // The path is set before each fresh module scope is built, so no case sees another's state. It
    // is put back to the test default at the end so later tests find their file.
    hostlib::SetPlugInResourcePath(c.path.string());
    ModuleScope module;
    auto& group = module.group();
    group.EnableTypesOfKind(3);
    int32_t id = 0;
    EXPECT_EQ(hostlib::ResultOf([&] { return group.CreateInstance(kMonoType, &id); }), -7400) << c.what;
    ExpectCounts(Now(group), {0, 0, 0, 0, 0}, c.what);
    EXPECT_EQ(RecordingProcess::live.load(), 0) << c.what;
  }
  EXPECT_FALSE(fifo.readerBlocked()) << "the open waited in the FIFO's open";
  hostlib::SetPlugInResourcePath(TestResourcePath());
}

TEST_F(GroupTypesTest, DeletionCountsOnlyWhatItDeleted) {
  ModuleScope module;
  auto& group = module.group();
  group.EnableTypesOfKind(3);
  int32_t id = 0;
  ASSERT_EQ(group.CreateInstance(kMonoType, &id), 0);
  // One live instance holds one server and one open resource file. A delete must return these
  // counts to zero.
  const Counts one = Now(group);
  EXPECT_EQ(one.live, 1);
  EXPECT_EQ(one.servers, 1);
  EXPECT_EQ(one.files, 1);
  // An ID one past the live one is unknown. It answers -7126 and changes no count.
  EXPECT_EQ(group.DeleteInstance(kMonoType, id + 1), -7126);
  ExpectCounts(Now(group), one, "missing instance");
  EXPECT_EQ(group.DeleteInstance(kMonoType, id), 0);
  ExpectCounts(Now(group), {0, 0, 0, 0, 0}, "deleted");
  // Deleting the same ID again is the same unknown-instance case.
  EXPECT_EQ(group.DeleteInstance(kMonoType, id), -7126);
  EXPECT_EQ(group.LiveInstances(), 0);
  EXPECT_EQ(RecordingProcess::live.load(), 0);
  EXPECT_EQ(ChipBrokerTestLiveProcessCount(), 0);
}

TEST_F(GroupTypesTest, InstanceIdsReuseTheSmallestFreeNumber) {
  ModuleScope module;
  auto& group = module.group();
  group.EnableTypesOfKind(3);
  std::vector<int32_t> ids;
  for (int i = 0; i < 3; ++i) {
    int32_t id = 0;
    ASSERT_EQ(group.CreateInstance(kStereoType, &id), 0);
    ids.push_back(id);
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
  // Freeing 2 leaves a gap that the next creation fills, even though 3 is still in use.
  ASSERT_EQ(group.DeleteInstance(kStereoType, 2), 0);
  CProcessType* type = group.FindType(kStereoType);
  EXPECT_EQ(type->FindInstance(2), nullptr);
  int32_t again = 0;
  ASSERT_EQ(group.CreateInstance(kStereoType, &again), 0);
  EXPECT_EQ(again, 2);
  int32_t other = 0;
  ASSERT_EQ(group.CreateInstance(kMonoType, &other), 0);
  EXPECT_EQ(other, 1);  // numbers are per type
  EXPECT_EQ(group.LiveInstances(), 4);
  // This counter covers creations since load across all tests and is not lowered by deletes, so
  // only a lower bound is checked.
  EXPECT_EQ(hostlib::InstancesCreatedSinceLoad() >= 5, true);
}

TEST_F(GroupTypesTest, InTheHostOpenModeTheBrokerIsNeitherUsedNorNeeded) {
  hostlib::SetHostOpenMode(true);
  ModuleScope module;
  auto& group = module.group();
  group.EnableTypesOfKind(3);
  int32_t id = 0;
  ASSERT_EQ(group.CreateInstance(kMonoType, &id), 0);
  EXPECT_EQ(ZxTestOpenResFileCount(), 0);  // nor the resource file
  // The broker is made unavailable before the delete, which shows the delete does not need it in
  // this mode. The call log at the end shows creation did not use it either.
  ChipBrokerTestSetAvailable(false);
  hostlib::ReleaseChipBrokerInterface();
  EXPECT_EQ(group.DeleteInstance(kMonoType, id), 0);
  EXPECT_TRUE(ChipBrokerTestCalls().empty());
  // Set back so that later tests run with the broker.
  hostlib::SetHostOpenMode(false);
}

TEST_F(GroupTypesTest, BrokerSeesAddActivateThenDeactivateRemove) {
  ModuleScope module;
  auto& group = module.group();
  group.EnableTypesOfKind(3);
  int32_t id = 0;
  ASSERT_EQ(group.CreateInstance(kMonoType, &id), 0);
  ASSERT_EQ(group.DeleteInstance(kMonoType, id), 0);
  std::vector<std::string> names;
  for (const auto& call : ChipBrokerTestCalls()) names.push_back(call.operation);
  // Creation adds and then activates the process, and deletion reverses that order.
  EXPECT_EQ(names, (std::vector<std::string>{"AddProcess", "ActivateProcess", "DeactivateProcess", "RemoveProcess"}));
}

// A group that goes while instances live takes each off the broker as a delete would, so the
// broker keeps no record of a process that no longer exists.
TEST_F(GroupTypesTest, DeletingTheGroupTakesItsLiveInstancesOffTheBroker) {
  {
    ModuleScope module;
    auto& group = module.group();
    group.EnableTypesOfKind(3);
    group.EnableTypesOfKind(1);
    // Four instances over three types. Kind 1 is enabled as well, so the offline type can be
    // created.
    for (uint32_t type : {kMonoType, kMonoType, kStereoType, kOfflineType}) {
      int32_t id = 0;
      ASSERT_EQ(group.CreateInstance(type, &id), 0);
    }
    ASSERT_EQ(ChipBrokerTestLiveProcessCount(), 4);
  }
  EXPECT_EQ(ChipBrokerTestLiveProcessCount(), 0);
  // Calls are grouped by the process object they name. Each of the four processes must show the
  // full add, activate, deactivate, remove sequence on its own.
  std::map<const void*, std::vector<std::string>> seenBy;
  for (const auto& call : ChipBrokerTestCalls()) seenBy[call.object].push_back(call.operation);
  EXPECT_EQ(seenBy.size(), 4u);
  for (const auto& [process, operations] : seenBy) {
    EXPECT_EQ(operations,
              (std::vector<std::string>{"AddProcess", "ActivateProcess", "DeactivateProcess", "RemoveProcess"}));
  }
}

// A delete that cannot reach the broker changes nothing: the instance, the counts and the
// broker's record stay, so a later delete with the broker back finishes the job.
TEST_F(GroupTypesTest, ADeleteWithoutTheBrokerLeavesEverythingAsItWas) {
  ModuleScope module;
  auto& group = module.group();
  group.EnableTypesOfKind(3);
  int32_t id = 0;
  ASSERT_EQ(group.CreateInstance(kMonoType, &id), 0);
  const Counts one = Now(group);
  ChipBrokerTestSetAvailable(false);
  hostlib::ReleaseChipBrokerInterface();
  // Two failing deletes in a row show that the first leaves nothing half-done that would change
  // the second.
  for (const char* attempt : {"first delete", "second delete"}) {
    EXPECT_EQ(hostlib::ResultOf([&] { return group.DeleteInstance(kMonoType, id); }), -7080) << attempt;
    EXPECT_NE(group.FindType(kMonoType)->FindInstance(id), nullptr) << attempt;
    ExpectCounts(Now(group), one, attempt);
  }
  EXPECT_EQ(ChipBrokerTestLiveProcessCount(), 1);
  // The broker is restored and the interface released again, so the next delete looks the broker
  // up afresh.
  ChipBrokerTestSetAvailable(true);
  hostlib::ReleaseChipBrokerInterface();
  EXPECT_EQ(group.DeleteInstance(kMonoType, id), 0);
  EXPECT_EQ(ChipBrokerTestLiveProcessCount(), 0);
  ExpectCounts(Now(group), {0, 0, 0, 0, 0}, "deleted with the broker back");
  EXPECT_EQ(RecordingProcess::live.load(), 0);
}

// A type whose code names its page tables, over a resource file that holds some of them.
class PageType : public PlainType {
 public:
  // Its code VELm is the name the page-table resources below carry. The entry named VELx under
  // codes[0] must not be picked up, which table[0] being 0 confirms.
  PageType() : PlainType(KovaFourCC("VELm"), 0) {}
};

// Counts the trace entries equal to 289. The cache checks below expect exactly one per table read
// from the file.
int LoadsIn(const std::vector<uint16_t>& trace) {
  return int(std::count(trace.begin(), trace.end(), uint16_t(289)));
}

TEST_F(GroupTypesTest, PageTableCacheEvictsTheOldestAndKeepsFailedLoads) {
  std::vector<RsrResource> resources;
  std::vector<uint32_t> codes;
  // There are eleven codes, one more than the ten entries the loop fills. Code 3 has no resource,
  // so its load fails, yet that failure is still cached.
  for (int i = 0; i < 11; ++i) {
    const uint32_t code = KovaFourCC("Pg00") + uint32_t(i);
    codes.push_back(code);
    if (i != 3) resources.push_back({code, 128, "VELm", {uint8_t(i), 0, 0, 0}});
  }
  resources.push_back({codes[0], 129, "VELx", {9}});  // same type, another name
  ASSERT_TRUE(RsrWriteFile(TestResourcePath(), resources));
  uint32_t tick = 100;
  ZxTestSetTicks(tick);  // empty entries carry the tick of the type's construction
  PageType type;
  // Each lookup runs at a new tick. This gives codes[0] the oldest use time.
  for (int i = 0; i < 10; ++i) {
    ZxTestSetTicks(++tick);
    const uint8_t* table = type.GetPageTable(codes[size_t(i)]);
    if (i == 3) {
      EXPECT_EQ(table, nullptr);
      EXPECT_EQ(type.GetPageTableLength(codes[size_t(i)]), 0u);
    } else {
      ASSERT_NE(table, nullptr) << i;
      EXPECT_EQ(table[0], i);
      // The four data bytes are followed by two zero bytes. The reported length of 6 counts them.
      EXPECT_EQ(table[4], 0);  // two zero bytes after the data
      EXPECT_EQ(table[5], 0);
      EXPECT_EQ(type.GetPageTableLength(codes[size_t(i)]), 6u);  // walks are bounded by it
    }
  }
  // After the loads, no file, nesting level or handle remains open.
  EXPECT_EQ(ZxTestOpenResFileCount(), 0);
  EXPECT_EQ(hostlib::PlugInResFileNesting(), 0);
  EXPECT_EQ(ZxTestLiveHandleCount(), 0);

  // Cached: no further loads, also for the code whose load failed.
  ZxTestClearTrace();
  ZxTestSetTicks(++tick);
  // Only codes 1 and 3 are touched at this tick, so codes[0] keeps the oldest use.
  EXPECT_NE(type.GetPageTable(codes[1]), nullptr);
  EXPECT_EQ(type.GetPageTable(codes[3]), nullptr);
  EXPECT_EQ(LoadsIn(ZxTestTrace()), 0);

  // The eleventh code replaces the entry used longest ago: codes[0].
  ZxTestSetTicks(++tick);
  // The ten entries are full, so this load evicts codes[0], and reading codes[0] again costs
  // another load.
  EXPECT_NE(type.GetPageTable(codes[10]), nullptr);
  EXPECT_EQ(LoadsIn(ZxTestTrace()), 1);
  ZxTestClearTrace();
  EXPECT_NE(type.GetPageTable(codes[0]), nullptr);
  EXPECT_EQ(LoadsIn(ZxTestTrace()), 1);
  EXPECT_EQ(ZxTestLiveHandleCount(), 0);
}

}  // namespace
}  // namespace hostcore_test
