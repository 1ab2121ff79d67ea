// The system-extension stand-in: handles with injectable allocation failure, resource files,
// ticks, events, keys, strings, and the ordinal table with its call trace.
#include "platform/kova/zellext_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "platform/kova/rsr_format.h"
#include "platform/kova/zellext_trace.h"

namespace {

// The process id in the name keeps test processes running at the same time from sharing a file.
std::filesystem::path TempFile(const char* name) {
  return std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()) + ".rsr");
}

// Builds a Pascal string, a length byte followed by the bytes with no terminator, as
// ZxMakeFileSpec takes it.
ZxFileSpec SpecOf(const std::filesystem::path& path) {
  const std::string text = path.string();
  uint8_t pstr[256] = {uint8_t(text.size())};
  std::memcpy(pstr + 1, text.data(), text.size());
  ZxFileSpec spec{};
  EXPECT_EQ(ZxMakeFileSpec(pstr, &spec), 0);
  return spec;
}

// Reset on both sides so an injected allocation failure or an open resource file cannot leak into
// another test.
class ZellExtTest : public ::testing::Test {
 protected:
  void SetUp() override { ZxTestReset(); }
  void TearDown() override { ZxTestReset(); }
};

TEST_F(ZellExtTest, HandlesAndInjectedAllocationFailure) {
  const int32_t live = ZxTestLiveHandleCount();
  // With failure after 2, the first two allocations succeed, even the zero-sized one, and the
  // third returns null with -108.
  ZxTestFailAllocationsAfter(2);
  KovaHandle a = ZxNewHandle(16);
  KovaHandle b = ZxNewHandle(0);
  KovaHandle c = ZxNewHandle(16);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(ZxMemError(), -108);
  EXPECT_EQ(ZxGetHandleSize(a), 16);
  ZxHLock(a);
  std::memset(*a, 0x5A, 16);
  ZxHUnlock(a);
  EXPECT_EQ(ZxTestLiveHandleCount(), live + 2);
  ZxDisposeHandle(a);
  ZxDisposeHandle(b);
  // Disposing the same handle again is refused with -109, and the live count is not lowered a
  // second time.
  ZxDisposeHandle(a);  // twice: refused, not freed again
  EXPECT_EQ(ZxMemError(), -109);
  EXPECT_EQ(ZxTestLiveHandleCount(), live);
  EXPECT_EQ(ZxNewHandle(-1), nullptr);
}

TEST_F(ZellExtTest, ResourceFilesNestAndReleaseWhatTheyHold) {
  const auto path = TempFile("zellext");
  // The STR# data holds a count of 2 in its first two bytes, then the Pascal strings "hi" and
  // "you"; index 2 reads "you" and index 3, past the end, reads empty.
  ASSERT_TRUE(RsrWriteFile(path, {{KovaFourCC("QaTL"), 128, "VELm", {1, 2, 3}},
                                  {KovaFourCC("QaTL"), 129, "VELs", {4}},
                                  {KovaFourCC("STR#"), 200, "", {0, 2, 2, 'h', 'i', 3, 'y', 'o', 'u'}}}));
  const int16_t before = ZxCurResFile();
  const ZxFileSpec spec = SpecOf(path);
  // Opening a resource file makes it the current one, which the Get1 lookups below search.
  const int16_t ref = ZxFSpOpenResFile(&spec, 1);
  ASSERT_GT(ref, 0);
  EXPECT_EQ(ZxCurResFile(), ref);
  EXPECT_EQ(ZxCount1Resources(KovaFourCC("QaTL")), 2);
  const uint8_t name[] = {4, 'V', 'E', 'L', 's'};
  KovaHandle found = ZxGet1NamedResource(KovaFourCC("QaTL"), name);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(ZxGetHandleSize(found), 1);
  int16_t id = 0;
  uint32_t type = 0;
  uint8_t back[256] = {};
  ZxGetResInfo(found, &id, &type, back);
  EXPECT_EQ(id, 129);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back + 1), back[0]), "VELs");
  KovaHandle second = ZxGet1IndResource(KovaFourCC("QaTL"), 1);
  ASSERT_NE(second, nullptr);
  ZxDetachResource(second);  // the caller owns it now
  EXPECT_EQ(ZxGet1IndResource(KovaFourCC("QaTL"), 3), nullptr);
  uint8_t text[256];
  ZxGetIndString(text, 200, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "you");
  ZxGetIndString(text, 200, 3);
  EXPECT_EQ(text[0], 0);
  // Closing the file disposes the resources still attached to it (found), but not the detached
  // one, so the live count drops by exactly one.
  const int32_t live = ZxTestLiveHandleCount();
  ZxUseResFile(before);
  ZxCloseResFile(ref);
  EXPECT_EQ(ZxTestLiveHandleCount(), live - 1);  // the attached resource went with its file
  ZxDisposeHandle(second);
  EXPECT_EQ(ZxTestOpenResFileCount(), 0);
  // Selecting a file that has been closed sets -193.
  ZxUseResFile(ref);
  EXPECT_EQ(ZxResError(), -193);

  const ZxFileSpec missing = SpecOf(TempFile("missing"));
  EXPECT_EQ(ZxFSpOpenResFile(&missing, 1), -1);
  std::filesystem::remove(path);
}

struct HookCount {
  int calls = 0;
};

TEST_F(ZellExtTest, TicksEventsKeysAndStrings) {
  // A value just below the 32-bit wrap; the clock mode afterwards must not run backwards between
  // two reads.
  ZxTestSetTicks(0xFFFFFFF0u);
  EXPECT_EQ(ZxTickCount(), 0xFFFFFFF0u);
  ZxTestUseClockTicks();
  const uint32_t a = ZxTickCount();
  EXPECT_GE(ZxTickCount(), a);

  HookCount count;
  // GetNextEvent calls the hook once and answers a null event: what is cleared to 0 and the result
  // is 0.
  ZxTestSetEventHook([](void* c) { ++static_cast<HookCount*>(c)->calls; }, &count);
  EventRecord event{};
  event.what = 7;
  EXPECT_EQ(ZxGetNextEvent(0, &event), 0);
  EXPECT_EQ(event.what, 0);
  EXPECT_EQ(count.calls, 1);

  uint8_t keys[16];
  // Key 56 maps to byte 56 / 8 = 7, bit 56 % 8 = 0; key 59 would be bit 3 of the same byte, but it
  // was released, so byte 7 reads exactly 1.
  ZxTestSetKeyDown(56, true);
  ZxTestSetKeyDown(59, true);
  ZxTestSetKeyDown(59, false);
  ZxGetKeys(keys);
  EXPECT_EQ(keys[7], 1u << 0);

  struct NumberCase {
    int32_t value;
    const char* text;
  };
  // INT32_MIN is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
  for (const NumberCase& c : {NumberCase{0, "0"}, NumberCase{-5, "-5"}, NumberCase{2147483647, "2147483647"},
                              NumberCase{-2147483647 - 1, "-2147483648"}}) {
    uint8_t out[256];
    ZxNumToString(c.value, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), c.text);
  }
  char buffer[16] = "stereo";
  // The conversion works in place: the length byte 6 takes the first character's slot, and P2CStr
  // shifts it back.
  ZxC2PStr(buffer);
  EXPECT_EQ(buffer[0], 6);
  ZxP2CStr(reinterpret_cast<uint8_t*>(buffer));
  EXPECT_STREQ(buffer, "stereo");
  // 0x18000 in 16.16 fixed point is 1 in the high half plus 0x8000 / 0x10000 = 0.5.
  EXPECT_EQ(ZxFixedToDouble(0x18000), 1.5);
  const uint8_t message[] = {3, 'a', 'b', 'c'};
  ZxDebugStr(message);
  ASSERT_EQ(ZxTestDebugMessages().size(), 1u);
  EXPECT_EQ(ZxTestDebugMessages()[0], "abc");
}

// Ordinals must be unique, and a lookup by ordinal must find the same function the table lists.
TEST_F(ZellExtTest, EveryFunctionIsInTheOrdinalTableAndTraced) {
  const auto table = ZxOrdinalTable();
  std::set<uint16_t> ordinals;
  for (const auto& entry : table) {
    EXPECT_TRUE(ordinals.insert(entry.ordinal).second) << entry.ordinal;
    EXPECT_NE(entry.function, nullptr) << entry.name;
    EXPECT_EQ(ZxFindOrdinal(entry.ordinal)->function, entry.function);
  }
  // Ordinals the table must provide.
  for (uint16_t needed :
       {238, 961, 532,  229,  6562, 6563, 955,  289, 316, 455, 235, 288, 242, 301, 383, 5001, 5002, 250, 6057, 521, 267,
        305, 389, 1244, 7186, 7187, 239,  6500, 719, 586, 387, 465, 248, 582, 982, 983, 985,  6526, 7,   290,  302}) {
    EXPECT_NE(ZxFindOrdinal(needed), nullptr) << needed;
  }
  EXPECT_EQ(ZxFindOrdinal(1), nullptr);
  // The trace records every call in order, whether it comes through the table or directly, so the
  // handle calls add their ordinals 383 and 250 after the tick's 521.
  ZxTestClearTrace();
  auto tick = reinterpret_cast<uint32_t (*)()>(ZxFindOrdinal(521)->function);
  tick();
  KovaHandle h = ZxNewHandle(4);
  ZxDisposeHandle(h);
  EXPECT_EQ(ZxTestTrace(), (std::vector<uint16_t>{521, 383, 250}));
}

}  // namespace
