// The one selector table: it covers every selector, and our host calls each entry with the
// entry's true argument types.
#include "platform/kova/selector_table.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/kova/selector_signatures.h"

namespace {

// Every selector either has an entry here or is listed in kKovaSelectorsWithoutEntry, so together
// they must fill 0 to kKovaLastSelector with no gap and no duplicate.
TEST(SelectorTableTest, CoversEverySelectorOnce) {
  std::set<uint32_t> seen;
  uint32_t previous = 0;
  bool first = true;
  for (const KovaSelectorInfo& info : KovaSelectorTable()) {
    EXPECT_TRUE(seen.insert(info.number).second) << info.number;
    // Numbers must strictly rise; the first entry is exempt, so a table starting at selector 0
    // does not fail against the initial previous of 0.
    EXPECT_TRUE(first || info.number > previous) << "order at " << info.number;
    first = false;
    previous = info.number;
    EXPECT_LE(info.number, kKovaLastSelector);
    // The lookup must hand back the address of the table's own entry, not a copy, which is why
    // pointers are compared.
    EXPECT_EQ(KovaFindSelector(info.number), &info);
    // Process-routed entries need both an instance and a type position, Type-routed ones a type
    // position; a negative index means the entry has no such argument.
    if (info.route == KovaRoute::Process) {
      EXPECT_GE(info.instanceArg, 0) << info.entryName;
    }
    if (info.route == KovaRoute::Process || info.route == KovaRoute::Type) {
      EXPECT_GE(info.typeArg, 0) << info.entryName;
    }
    // An entry that does nothing is never run under the group lock.
    if (info.kind == KovaEntryKind::NoOperation) {
      EXPECT_EQ(info.lock, KovaLockRule::Never) << info.entryName;
    }
  }
  for (uint32_t none : kKovaSelectorsWithoutEntry) {
    EXPECT_EQ(KovaFindSelector(none), nullptr) << none;
    seen.insert(none);
  }
  // Entries plus listed gaps cover 0 through kKovaLastSelector, which is kKovaLastSelector + 1
  // numbers; a selector missing from both would leave the set short.
  EXPECT_EQ(seen.size(), size_t(kKovaLastSelector + 1));
  EXPECT_EQ(KovaFindSelector(174), nullptr);
  struct LockCase {
    uint32_t selector;
    KovaLockRule lock;
  };
  // Spot checks of each lock rule at fixed selectors, so a table change that shifts a rule is
  // caught.
  for (const LockCase& c :
       {LockCase{0, KovaLockRule::Above98}, LockCase{47, KovaLockRule::Above98}, LockCase{75, KovaLockRule::From100},
        LockCase{105, KovaLockRule::From100}, LockCase{144, KovaLockRule::From100}, LockCase{7, KovaLockRule::Locked},
        LockCase{43, KovaLockRule::Never}}) {
    EXPECT_EQ(KovaFindSelector(c.selector)->lock, c.lock) << c.selector;
  }
}

// Shared record the probe entries fill, read back by the test after each call.
struct Received {
  uint32_t t = 0;
  int32_t i = 0;
  int16_t shorts[4] = {};
  int32_t last = 0;
  Point point{};
  int32_t flag = 0;
};
Received received;

int32_t Probe97(uint32_t t, int32_t i, int16_t a, int16_t b, int16_t c, int16_t d, int32_t e) {
  // Assigning the whole aggregate also zeroes point and flag, so a stale value from an earlier
  // probe cannot pass a later check.
  received = {t, i, {a, b, c, d}, e};
  return 97;
}

int32_t Probe48(uint32_t t, int32_t i, Point where) {
  received.point = where;
  return 48;
}

int32_t Probe39(uint32_t t, int32_t i, KovaFlagArg on) {
  received.flag = on;
  return 39;
}

TEST(SelectorTableTest, EntriesAreCalledWithTheirTrueTypes) {
  static_assert(std::is_same_v<KovaSelectorSignature<97>::Fn, decltype(&Probe97)>);
  static_assert(std::is_same_v<KovaSelectorSignature<48>::Fn, decltype(&Probe48)>);
  // KovaCallEntry converts each slot to the argument type the signature gives selector 97, so the
  // int16 slots below must arrive narrowed with their sign kept.
  KovaArgValue args[7];
  args[0].value = KovaFourCC("VELs");
  args[1].value = 3;
  args[2].value = -2;
  // 32767 and -32768 are the int16 limits; -100000 only fits the final int32 argument.
  args[3].value = 32767;
  args[4].value = -32768;
  args[5].value = 0;
  args[6].value = -100000;
  EXPECT_EQ(KovaCallEntry(97, reinterpret_cast<void*>(&Probe97), args), 97);
  EXPECT_EQ(received.t, KovaFourCC("VELs"));
  EXPECT_EQ(received.i, 3);
  EXPECT_EQ(received.shorts[0], -2);
  EXPECT_EQ(received.shorts[1], 32767);
  EXPECT_EQ(received.shorts[2], -32768);
  EXPECT_EQ(received.last, -100000);

  // Only the third slot is set; the type and instance slots stay default.
  KovaArgValue pointArgs[3];
  pointArgs[2].point = Point{-4, 9};
  EXPECT_EQ(KovaCallEntry(48, reinterpret_cast<void*>(&Probe48), pointArgs), 48);
  EXPECT_EQ(received.point.v, -4);
  EXPECT_EQ(received.point.h, 9);

  KovaArgValue flagArgs[3];
  flagArgs[2].value = 2;
  EXPECT_EQ(KovaCallEntry(39, reinterpret_cast<void*>(&Probe39), flagArgs), 39);
  EXPECT_EQ(received.flag, 2);  // the host's raw flag; the module narrows it
  // -9007 is also what the descriptor answers for a selector with no table entry.
  EXPECT_EQ(KovaCallEntry(11, reinterpret_cast<void*>(&Probe39), flagArgs), -9007);

  const KovaSelectorInfo* info = KovaFindSelector(97);
  ASSERT_EQ(info->args.size(), 7u);
  EXPECT_EQ(info->args[2].kind, KovaArgKind::Int16);
  EXPECT_EQ(info->args[6].kind, KovaArgKind::Int32);
  EXPECT_EQ(KovaFindSelector(66)->args[3].pointeeSize, sizeof(SQemPlugInChunk));
  EXPECT_EQ(KovaFindSelector(14)->args[0].kind, KovaArgKind::Callback);
  // Type and instance need not be the first two arguments: for selector 36 they sit at positions 2
  // and 3.
  EXPECT_EQ(KovaFindSelector(36)->typeArg, 2);
  EXPECT_EQ(KovaFindSelector(36)->instanceArg, 3);
}

}  // namespace
