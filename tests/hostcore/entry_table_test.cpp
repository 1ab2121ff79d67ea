// The module's routine table: descriptors, routing of every selector, error conversion at the
// boundary and the lock balance after every entry.
#include <gtest/gtest.h>

#include <array>
#include <new>
#include <stdexcept>

#include "hostlib/core/process_group.h"
#include "hostlib/core/tmx_error.h"
#include "platform/kova/selector_table.h"
#include "platform/kova/tmx_test.h"
#include "tests/hostcore/test_group.h"

// The module's exported lookup from selector to entry point, called directly by these tests.
extern "C" int32_t _PI_GetRoutineDescriptor(uint32_t selector, void** entry);

namespace hostcore_test {
namespace {

// A missing descriptor fails the test without stopping it, and nullptr is returned.
void* EntryOf(uint32_t selector) {
  void* entry = nullptr;
  EXPECT_EQ(_PI_GetRoutineDescriptor(selector, &entry), 0) << selector;
  return entry;
}

// Buffers big enough for any pointer argument of any selector.
struct ArgumentBuffers {
  // One 512-byte buffer per argument slot, indexed by argument position.
  std::array<std::array<uint8_t, 512>, 8> bytes{};
};

// Pointer arguments each get their own buffer and flag arguments 1, and every other slot stays
// zero. The type and instance slots are written after the loop, so they win over anything the loop
// put there.
std::array<KovaArgValue, 8> ArgumentsFor(const KovaSelectorInfo& info, uint32_t type, int32_t instance,
                                         ArgumentBuffers& buffers) {
  std::array<KovaArgValue, 8> args{};
  for (size_t k = 0; k < info.args.size(); ++k) {
    if (info.args[k].kind == KovaArgKind::Pointer) args[k].pointer = buffers.bytes[k].data();
    // Chunk headers name this module, so that they pass the manufacturer and product checks.
    if (info.args[k].pointeeSize == sizeof(SQemPlugInChunk)) {
      auto* chunk = reinterpret_cast<SQemPlugInChunk*>(buffers.bytes[k].data());
      chunk->manufacturerId = kManufacturer;
      chunk->productId = kProduct;
    }
    if (info.args[k].kind == KovaArgKind::Flag) args[k].value = 1;
  }
  // A negative typeArg or instanceArg means the selector takes no such argument.
  if (info.typeArg >= 0) args[size_t(info.typeArg)].value = type;
  if (info.instanceArg >= 0) args[size_t(info.instanceArg)].value = instance;
  return args;
}

class EntryTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatform(); }
};

TEST_F(EntryTableTest, DescriptorsExistExactlyForTheTableSelectors) {
  struct Case {
    uint32_t selector;
    int32_t result;
  };
  const Case cases[] = {{0, 0},      {11, -9007}, {13, -9007},  {21, -9007},         {26, -9007}, {34, -9007},
                        {60, -9007}, {61, -9007}, {106, -9007}, {107, -9007},        {173, 0},    {174, -9007},
                        {105, 0},    {98, 0},     {200, -9007}, {0xFFFFFFFFu, -9007}};
  for (const Case& c : cases) {
    // entry is preset to non-null, so the next check shows that a refused selector writes nullptr.
    void* entry = reinterpret_cast<void*>(1);
    EXPECT_EQ(_PI_GetRoutineDescriptor(c.selector, &entry), c.result) << c.selector;
    EXPECT_EQ(entry != nullptr, c.result == 0) << c.selector;
  }
  int entries = 0;
  // Selectors 0 to 173, minus the nine refused ones in that range (11, 13, 21, 26, 34, 60, 61,
  // 106, 107), give 165 descriptors; 174 to 200 have none.
  for (uint32_t s = 0; s <= 200; ++s) {
    void* entry = nullptr;
    if (_PI_GetRoutineDescriptor(s, &entry) == 0) ++entries;
  }
  EXPECT_EQ(entries, 174 - 9);
  // A null out pointer from the host is refused, not written through.
  EXPECT_EQ(_PI_GetRoutineDescriptor(0, nullptr), -9013);
}

// Every selector that takes a type is called with the type "none", then again with the mono type
// and instance 0, which was never created.
TEST_F(EntryTableTest, EveryRoutedSelectorAnswersUnknownTypeAndMissingInstanceWithTheLockReleased) {
  ModuleScope module;
  ASSERT_EQ(module.initResult, 0);
  for (const KovaSelectorInfo& info : KovaSelectorTable()) {
    if (info.typeArg < 0) continue;
    void* entry = EntryOf(info.number);
    ArgumentBuffers buffers;
    auto args = ArgumentsFor(info, KovaFourCC("none"), 1, buffers);
    const int32_t unknown = KovaCallEntry(info.number, entry, args.data());
    // 73 and 74 answer 0 and put the code in the fourth argument's buffer.
    if (info.number == 73 || info.number == 74) {
      EXPECT_EQ(unknown, 0) << info.entryName;  // the entry answers 0; the code goes to the result slot
      EXPECT_EQ(*reinterpret_cast<int32_t*>(buffers.bytes[3].data()), -7125) << info.entryName;
    } else {
      EXPECT_EQ(unknown, -7125) << info.entryName;
    }
    // The lock must be back at depth zero and not held, even after a failing call.
    EXPECT_EQ(module.group().LockDepth(), 0) << info.entryName;
    EXPECT_FALSE(TmxTestLockHeldByCaller(module.group().Lock())) << info.entryName;
    if (info.instanceArg < 0 || info.number == 20) continue;
    ArgumentBuffers more;
    args = ArgumentsFor(info, kMonoType, 0, more);
    const int32_t missing = KovaCallEntry(info.number, entry, args.data());
    // 73, 74, 120, 121, 129, 10 and 17 answer 0 for a missing instance; every other selector, 15
    // included, answers -7126.
    const bool answersZero = info.number == 73 || info.number == 74 || info.number == 120 || info.number == 121 ||
                             info.number == 129 || info.number == 10 || info.number == 17 || info.number == 15;
    EXPECT_EQ(missing, answersZero ? (info.number == 15 ? -7126 : 0) : -7126) << info.entryName;
    EXPECT_EQ(module.group().LockDepth(), 0) << info.entryName;
  }
}

// Each exception kind thrown from selector 49 is turned into a result code: CTMXError keeps its
// own code, bad_alloc gives -9006, kContainerError and runtime_error give -7401, and a plain
// return passes through.
TEST_F(EntryTableTest, ExceptionsBecomeResultCodesAndTheLockStaysBalanced) {
  ModuleScope module;
  module.group().EnableTypesOfKind(3);
  int32_t id = 0;
  ASSERT_EQ(module.group().CreateInstance(kMonoType, &id), 0);
  struct Case {
    const char* what;
    std::function<int32_t()> thrower;
    int32_t expected;
  };
  const Case cases[] = {
      {"CTMXError", []() -> int32_t { throw hostlib::CTMXError(-7157); }, -7157},
      {"bad_alloc", []() -> int32_t { throw std::bad_alloc(); }, -9006},
      {"bare -1", []() -> int32_t { throw hostlib::kContainerError; }, -7401},
      {"runtime_error", []() -> int32_t { throw std::runtime_error("unrecognized sample rate"); }, -7401},
      {"plain answer", [] { return int32_t(-7000); }, -7000},
  };
  auto entry = reinterpret_cast<int32_t (*)(uint32_t, int32_t, int32_t, int32_t)>(EntryOf(49));
  for (const Case& c : cases) {
    // The behaviour hook is shared by all RecordingProcess objects, so each case replaces the
    // previous thrower.
    RecordingProcess::behaviour.onSelector49 = c.thrower;
    EXPECT_EQ(entry(kMonoType, id, 0, 0), c.expected) << c.what;
    EXPECT_EQ(module.group().LockDepth(), 0) << c.what;
    EXPECT_FALSE(TmxTestLockHeldByCaller(module.group().Lock())) << c.what;
  }
}

TEST_F(EntryTableTest, FlagsReachTheProcessAsZeroOrOne) {
  ModuleScope module;
  module.group().EnableTypesOfKind(3);
  int32_t id = 0;
  ASSERT_EQ(module.group().CreateInstance(kMonoType, &id), 0);
  auto entry = reinterpret_cast<int32_t (*)(uint32_t, int32_t, KovaFlagArg)>(EntryOf(39));
  auto* process = dynamic_cast<RecordingProcess*>(module.group().FindType(kMonoType)->FindInstance(id));
  ASSERT_NE(process, nullptr);
  // 2, -1 and 256 must arrive as 1; only 0 arrives as 0.
  for (int32_t flag : {2, 0, -1, 256, 1}) {
    ASSERT_EQ(entry(kMonoType, id, KovaFlagArg(flag)), 0);
    EXPECT_EQ(process->lastBypass, flag != 0 ? 1 : 0) << flag;
  }
}

// No ModuleScope is built, so there is no group: entries 22 and 7 answer -7026 and create no lock.
TEST_F(EntryTableTest, WithoutAGroupEntriesAnswerMissingObjectWithoutLocking) {
  ASSERT_EQ(hostlib::ModuleGroup(), nullptr);
  auto count = reinterpret_cast<int32_t (*)()>(EntryOf(22));
  EXPECT_EQ(count(), -7026);
  auto rate = reinterpret_cast<int32_t (*)(int32_t)>(EntryOf(7));
  EXPECT_EQ(rate(48000), -7026);
  EXPECT_EQ(TmxTestLiveLockCount(), 0);
}

TEST_F(EntryTableTest, SpecialEntries) {
  ModuleScope module;
  // 38 stores the token directly; 14 answers 0 whatever happened; 98 clears its byte.
  reinterpret_cast<int32_t (*)(KovaToken)>(EntryOf(38))(KovaToken(0x1234));
  EXPECT_EQ(module.group().GroupToken(), KovaToken(0x1234));
  EXPECT_EQ(reinterpret_cast<int32_t (*)(KovaHostCallbackProc)>(EntryOf(14))(nullptr), 0);
  uint8_t byte = 7;
  EXPECT_EQ(reinterpret_cast<int32_t (*)(int32_t, int32_t, int32_t, uint8_t*, int32_t)>(EntryOf(98))(1, 2, 3, &byte, 5),
            0);
  EXPECT_EQ(byte, 0);
  // A null byte pointer is refused with -9013.
  EXPECT_EQ(
      reinterpret_cast<int32_t (*)(int32_t, int32_t, int32_t, uint8_t*, int32_t)>(EntryOf(98))(1, 2, 3, nullptr, 5),
      -9013);
  // Entry 75 takes no arguments and answers 3.
  EXPECT_EQ(reinterpret_cast<int32_t (*)()>(EntryOf(75))(), 3);
  // A null result pointer for 73 is refused with -9013 instead of being written through.
  EXPECT_EQ(reinterpret_cast<int32_t (*)(uint32_t, int32_t, int32_t, int32_t*)>(EntryOf(73))(kMonoType, 1, 0, nullptr),
            -9013);
}

}  // namespace
}  // namespace hostcore_test
