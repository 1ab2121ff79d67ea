// The process base as a host reaches it: page tables, shared-data names and tokens, control roles.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hostlib/core/module_state.h"
#include "hostlib/process/page_table.h"
#include "hostlib/process/process.h"
#include "platform/kova/tmx_test.h"
#include "tests/hostprocess/shared_data_service.h"
#include "tests/hostprocess/test_effect.h"

namespace {

using namespace hostlib;
using namespace hostprocesstest;

// Words are copied in host byte order, two bytes each, as the page-table reader expects.
std::vector<uint8_t> wordsToBytes(const std::vector<int16_t>& words) {
  std::vector<uint8_t> bytes(words.size() * 2);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// Two sub-tables: 20 pages of size 1 (entries 100..119), then 2 pages of size 4 (200..207).
std::vector<int16_t> sampleTable() {
  // Each sub-table header is page size, page count and entry count; size 1 × 20 pages gives 20
  // entries.
  std::vector<int16_t> words = {1, 20, 20};
  for (int16_t i = 0; i < 20; ++i) words.push_back(static_cast<int16_t>(100 + i));
  words.insert(words.end(), {4, 2, 8});
  for (int16_t i = 0; i < 8; ++i) words.push_back(static_cast<int16_t>(200 + i));
  // A zero page size ends the table.
  words.push_back(0);
  return words;
}

TEST(PageTable, CountsEntriesAndSizes) {
  const auto bytes = wordsToBytes(sampleTable());
  const PageTableView table{bytes.data(), bytes.size()};
  struct CountCase {
    int16_t size;
    int32_t count;
  } const counts[] = {{-1, 20}, {1, 20}, {8, 3}, {4, 2}, {3, 7}, {20, 1}, {0, 0}};
  for (const auto& c : counts) EXPECT_EQ(PageTableCount(table, c.size), c.count) << c.size;
  struct EntryCase {
    int16_t size, page, entry;
    int32_t word;
  } const entries[] = {
      {-1, 0, 0, 100}, {-1, 19, 0, 119}, {-1, 20, 0, 0}, {-1, 0, 1, 0}, {8, 0, 7, 107}, {8, 2, 3, 119},
      {8, 2, 4, 0},    {8, 3, 0, 0},     {4, 1, 3, 207}, {4, 2, 0, 0},  {1, -1, 0, 0},  {8, 0, -2, 0},
  };
  for (const auto& c : entries)
    EXPECT_EQ(PageTableEntry(table, c.size, c.page, c.entry), c.word) << c.size << " " << c.page << " " << c.entry;
  EXPECT_EQ(PageTableHasSize(table, 4), 1);
  EXPECT_EQ(PageTableHasSize(table, 8), 0);
  EXPECT_EQ(PageTableHasSize(table, -1), 1);
  // With no bytes, count and entry report -1 while HasSize reports 0.
  const PageTableView none{nullptr, 0};
  EXPECT_EQ(PageTableCount(none, 1), -1);
  EXPECT_EQ(PageTableEntry(none, 1, 0, 0), -1);
  EXPECT_EQ(PageTableHasSize(none, -1), 0);
}

TEST(PageTable, WalksStopAtTheEndOfTheBytes) {
  struct Case {
    const char* what;
    std::vector<int16_t> words;
  } const cases[] = {
      {"body longer than the table", {1, 20, 30000, 5, 6}},
      {"negative body", {1, 2, -4, 5, 6}},
      {"header cut short", {4, 2}},
      {"no terminator", {2, 1, 2, 7, 8}},
  };
  for (const auto& c : cases) {
    // An exact heap copy: AddressSanitizer reports any read past it.
    const auto bytes = wordsToBytes(c.words);
    std::vector<uint8_t> exact(bytes);
    const PageTableView table{exact.data(), exact.size()};
    PageTableCount(table, 8);
    PageTableEntry(table, 8, 0, 3);
    PageTableEntry(table, -1, 0, 1);
    PageTableHasSize(table, 3);
    SUCCEED() << c.what;
  }
  const auto bytes = wordsToBytes({2, 1, 2, 7, 8});
  // Without a terminator the single sub-table is still read: page 0, entry 1 of a size-2 page is
  // 8.
  EXPECT_EQ(PageTableEntry(PageTableView{bytes.data(), bytes.size()}, -1, 0, 1), 8);
  const auto cut = wordsToBytes({1, 20, 30000, 5, 6});
  // A body claiming 30000 entries in 10 bytes makes the count -1.
  EXPECT_EQ(PageTableCount(PageTableView{cut.data(), cut.size()}, -1), -1);
}

// The process reads its owner's page table; the test knows how long it is.
class PagedEffect : public TestEffect {
 public:
  // The page table's length is whatever the test stores, here the byte count of the type's table.
  size_t GetPageTableLength(uint32_t) override { return length; }
  size_t length = 0;
};

TEST(ProcessBase, PageTablesComeFromTheOwningType) {
  // Option 21 is set, so the type's query 21 answers with roleMask.
  FakeType& type = SharedType(1, {21});
  const auto bytes = wordsToBytes({1,   20,  20,  100, 101, 102, 103, 104, 105, 106, 107, 108,
                                   109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 0});
  type.pageTable = bytes;
  PagedEffect effect;
  effect.SetProcessType(&type);
  effect.length = bytes.size();
  effect.Init();
  EXPECT_EQ(effect.GetPageTableCount(KovaFourCC("QaTL"), 8), 3);
  EXPECT_EQ(effect.GetPageTableEntry(KovaFourCC("QaTL"), 8, 2, 3), 119);
  EXPECT_EQ(effect.HasPageTableSize(KovaFourCC("QaTL"), 1), 1);
  // With mask 4, role 4 resolves to the bypass control, and role 2, not in the mask, resolves to
  // index 0.
  type.roleMask = 4;
  int32_t index = -1;
  EXPECT_EQ(effect.GetControlForRole(4, &index), 0);
  EXPECT_EQ(index, kBypass);
  EXPECT_EQ(effect.GetControlForRole(2, &index), 0);
  EXPECT_EQ(index, 0);
  effect.Uninit();
  // The shared type outlives this test, so its table and mask are reset for later users.
  type.pageTable.clear();
  type.roleMask = 0;
  PagedEffect orphan;
  // A process with no type has no table and reports -1.
  EXPECT_EQ(orphan.GetPageTableCount(KovaFourCC("QaTL"), 8), -1);
}

// With the engine's shared-data service running, the process publishes its controls by name and
// talks to the host in tokens.
struct SharedData : testing::Test {
  // The fixture builds a fresh server and task per test and tears them down after it.
  SharedDataService service;
  QemRef task = service.task;
  // Both helpers read unaligned fields through memcpy, in host byte order.
  static uint32_t Word(const std::vector<uint8_t>& token, size_t at) {
    uint32_t value;
    std::memcpy(&value, token.data() + at, 4);
    return value;
  }
  static int16_t Short(const std::vector<uint8_t>& token, size_t at) {
    int16_t value;
    std::memcpy(&value, token.data() + at, 2);
    return value;
  }
};

TEST_F(SharedData, NamesListenersAndValueTokens) {
  {
    TestEffect effect;
    effect.Init();
    // One name is reserved for the process and one per control.
    EXPECT_EQ(TmxTestReservedNameCount(), 1 + kControlCount);
    int32_t processId = 0;
    effect.GetSDSNameID(&processId);
    EXPECT_NE(processId, 0);
    const std::string name = TmxTestReservedName(processId);
    EXPECT_EQ(name.substr(name.size() - 6, 5), "/Inst");
    int32_t gainId = 0;
    effect.GetControlSDSNameID(kGain, &gainId);
    EXPECT_STREQ(TmxTestReservedName(gainId), "Gain");
    EXPECT_EQ(TmxTestLiveObjectCount(), 1 + 3 * kControlCount);  // the task and three listeners a control

    const auto before = TmxTestDispatchedTokens().size();
    EXPECT_EQ(effect.SetControlValue(kGain, 1234), 0);
    auto tokens = TmxTestDispatchedTokens();
    ASSERT_EQ(tokens.size(), before + 1);
    const auto& current = tokens.back();
    // A value token carries the control's name id in word 0 and the value at byte 38.
    EXPECT_EQ(Word(current, 0), static_cast<uint32_t>(gainId));
    EXPECT_EQ(Word(current, 4), KovaFourCC("CURV"));
    EXPECT_EQ(Word(current, 8), KovaFourCC("CAVL"));
    EXPECT_EQ(Word(current, 12), KovaFourCC("ZLVN"));
    EXPECT_EQ(Word(current, 16), KovaFourCC("Ctrl"));
    EXPECT_EQ(Short(current, 36), 42);
    EXPECT_EQ(Word(current, 38), 1234u);

    // A host write becomes a touched set request; the engine answers it with selector 99.
    EXPECT_EQ(effect.SetControlValueFromHost(kGain, 77), 0);
    tokens = TmxTestDispatchedTokens();
    // A host write sends four tokens: a touch with 1 at byte 38, a 'GIAC' token, a 'SETV' with the
    // value, and a release with 0.
    ASSERT_EQ(tokens.size(), before + 5);
    EXPECT_EQ(Word(tokens[before + 1], 8), KovaFourCC("CTCH"));
    EXPECT_EQ(Short(tokens[before + 1], 38), 1);
    EXPECT_EQ(Word(tokens[before + 2], 8), KovaFourCC("GIAC"));
    EXPECT_EQ(Short(tokens[before + 2], 36), 38);
    EXPECT_EQ(Word(tokens[before + 3], 4), KovaFourCC("SETV"));
    EXPECT_EQ(Word(tokens[before + 3], 38), 77u);
    EXPECT_EQ(Short(tokens[before + 4], 38), 0);
    EXPECT_EQ(effect.ControlAt(kGain)->GetHostValue(), 1234);  // not until the engine answers

    // Touches nest: only the outermost pair is announced.
    const auto nested = TmxTestDispatchedTokens().size();
    effect.TouchControl(kMode);
    effect.TouchControl(kMode);
    effect.ReleaseControl(kMode);
    tokens = TmxTestDispatchedTokens();
    // The outermost touch sends two tokens, as in the host write, while the inner touch and
    // release send none. The last release adds one token, bringing the total to nested + 3.
    ASSERT_EQ(tokens.size(), nested + 2);
    EXPECT_EQ(Short(tokens[nested], 38), 1);
    effect.ReleaseControl(kMode);
    EXPECT_EQ(Short(TmxTestDispatchedTokens().back(), 38), 0);
    // Indices outside the controls are absent, never an array read.
    EXPECT_EQ(effect.SetControlValueFromHost(0, 1), 0);
    EXPECT_EQ(effect.TouchControl(99), 0);
    EXPECT_EQ(TmxTestDispatchedTokens().size(), nested + 3);
    effect.Uninit();
  }
  // Leaving the scope destroys the effect, which frees every name and listener; only the task
  // remains.
  EXPECT_EQ(TmxTestReservedNameCount(), 0);
  EXPECT_EQ(TmxTestLiveObjectCount(), 1);
}

TEST_F(SharedData, IdlePumpAnswersGetRequests) {
  TestEffect effect;
  effect.Init();
  int32_t modeId = 0;
  effect.GetControlSDSNameID(kMode, &modeId);
  effect.ControlAt(kMode)->SetHostValue(555);
  // A 'GETV' token aimed at the Mode name asks for its value; Idle answers with a 'CURV' token
  // carrying 555.
  std::vector<uint8_t> request(42, 0);
  const uint32_t fields[] = {static_cast<uint32_t>(modeId), KovaFourCC("GETV"), KovaFourCC("CAVL")};
  std::memcpy(request.data(), fields, sizeof fields);
  // The listener task value is what the process gave its 'GETV' listener of the Mode control.
  struct Task {
    CProcess* process;
    int32_t index;
  };
  // The target is static and reassigned on each run, so the pointer queued with the token stays
  // valid until Idle.
  static Task target;
  target = {&effect, kMode};
  TmxTestQueueToken(task, request, &target);
  const auto before = TmxTestDispatchedTokens().size();
  effect.Idle();
  const auto tokens = TmxTestDispatchedTokens();
  ASSERT_EQ(tokens.size(), before + 1);
  EXPECT_EQ(Word(tokens.back(), 4), KovaFourCC("CURV"));
  EXPECT_EQ(Word(tokens.back(), 0), static_cast<uint32_t>(modeId));
  EXPECT_EQ(Word(tokens.back(), 38), 555u);
  effect.Uninit();
}

}  // namespace
