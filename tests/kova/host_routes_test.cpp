// What reaches a process through our host: the arguments of routed and broadcast selectors in
// their widths, flags narrowed to 0 or 1, the lock held; and the host requests 10 to 20 that the
// group sends back, with their records and the system-extension calls around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/kova/tmx_test.h"
#include "platform/kova/zellext_test.h"
#include "platform/kova/zellext_trace.h"
#include "platform/kovahost/kova_host.h"
#include "tools/kova/test_module/test_module_identity.h"

namespace {

using namespace kovahost;
using namespace kovatestmodule;

class HostRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    host = KovaHost::load(EMBERLINE_KOVA_TEST_MODULE, OpenWay::Both, error);
    ASSERT_TRUE(host) << error;
    ASSERT_EQ(host->createInstance(kStereoType, instance), 0);
  }
  void TearDown() override {
    TmxTestSetGestaltValue(kGestaltHostRequestForm, 0);
    ZxTestFailAllocationsAfter(-1);
    if (host) {
      EXPECT_FALSE(host->close().leaked());
    }
  }

  // The last call the instance recorded.
  std::string lastCall(uint32_t type, int32_t id) {
    std::array<uint8_t, 256> text{};
    EXPECT_EQ(host->call<108>(type, id, kRecordInfoKey, text.data()), 0);
    return std::string(reinterpret_cast<const char*>(text.data() + 1), text[0]);
  }
  std::string lastCall() { return lastCall(kStereoType, instance); }

  std::unique_ptr<KovaHost> host;
  int32_t instance = 0;
};

TEST_F(HostRoutes, ArgumentsReachTheProcessInOrderWidthAndWithFlagsNarrowed) {
  const uint32_t t = kStereoType;
  const int32_t i = instance;
  int32_t inputPosition = -7;  // what the process finds in the host's answer word
  struct Case {
    std::function<int32_t()> call;
    const char* recorded;
  };
  const Case cases[] = {
      {[&] { return host->call<39>(t, i, KovaFlagArg{2}); }, "SetMasterBypass 1 locked"},
      {[&] { return host->call<39>(t, i, KovaFlagArg{0}); }, "SetMasterBypass 0 locked"},
      {[&] { return host->call<50>(t, i, -7, KovaFlagArg{-5}); }, "Selector50 -7 1 locked"},
      {[&] { return host->call<55>(t, i, 1, -2); }, "Selector55 1 -2 locked"},
      {[&] { return host->call<71>(t, i, 70000, KovaFlagArg{256}); }, "Selector71 70000 1 locked"},
      {[&] { return host->call<96>(t, i, int16_t{-2}, int16_t{3}, int16_t{4}, 70000); }, "Selector96 -2 3 4 70000 locked"},
      {[&] { return host->call<97>(t, i, int16_t{1}, int16_t{-1}, int16_t{32767}, int16_t{-32768}, -9); },
       "Selector97 1 -1 32767 -32768 -9 locked"},
      {[&] { return host->call<102>(t, i, 5, 6); }, "Selector102 5 6 locked"},
      {[&] { return host->call<103>(t, i, int16_t{-3}, 100000, &inputPosition); }, "GetInputPosition -3 100000 -7 locked"},
      {[&] { return host->call<130>(t, i, 0x12345678); }, "SetPageTableValue 305419896 locked"},
      {[&] { return host->call<143>(t, i, 4, KovaFlagArg{0}); }, "Selector143 4 0 locked"},
      {[&] { return host->call<157>(t, i, KovaFlagArg{9}); }, "Selector157 1 locked"},
      {[&] { return host->call<160>(t, i, 8, 9, KovaFlagArg{INT32_MIN}); }, "Selector160 8 9 1 locked"},
      {[&] { return host->call<162>(t, i, 1, 2, 3); }, "Selector162 1 2 3 locked"},
      {[&] { return host->call<164>(t, i, -1, -2); }, "Selector164 -1 -2 locked"},
      {[&] { return host->call<170>(t, i, KovaFlagArg{1}); }, "Selector170 1 locked"},
      // Broadcasts reach every instance of every type.
      {[&] { return host->call<7>(48000); }, "SetSampleRate 48000 locked"},
      {[&] { return host->call<125>(-11); }, "Selector125 -11 locked"},
      {[&] {
         SQemTimeCodeInfo info{3, -4};
         return host->call<111>(&info);
       },
       "SetTimeCodeInfo 3 -4 locked"},
      {[&] { return host->call<122>(1, 2); }, "SetAuxValue 1 2 locked"},
      {[&] { return host->call<69>(KovaFlagArg{3}); }, "Selector69 1 locked"},
      {[&] { return host->call<72>(KovaFlagArg{0}); }, "Selector72 0 locked"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), 0) << c.recorded;
    EXPECT_EQ(lastCall(), c.recorded);
  }
  EXPECT_EQ(host->lockLeaks(), 0);
}

TEST_F(HostRoutes, ABroadcastReachesInstancesOfEveryType) {
  int32_t offline = 0;
  ASSERT_EQ(host->createInstance(kOfflineType, offline), 0);
  ASSERT_EQ(host->call<7>(96000), 0);
  EXPECT_EQ(lastCall(kStereoType, instance), "SetSampleRate 96000 locked");
  EXPECT_EQ(lastCall(kOfflineType, offline), "SetSampleRate 96000 locked");
  // A new instance gets the rate the type last heard.
  int32_t later = 0;
  ASSERT_EQ(host->createInstance(kStereoType, later), 0);
  EXPECT_EQ(lastCall(kStereoType, later).rfind("Selector125 0", 0), 0u) << "the type's value of selector 125 comes last";
}

// Every control change from the host's side dispatches shared-data tokens that the host answers
// after the entry. The check must take only what arrived since the last one: looking at every
// token of the session again made each entry slower and the engine's list longer as it went on.
TEST_F(HostRoutes, TheAfterEntryCheckTakesOnlyTheTokensNewSinceTheLast) {
  constexpr int32_t kGain = 2;
  constexpr int kChanges = 400;
  int32_t start = 0;
  ASSERT_EQ(host->call<45>(kStereoType, instance, kGain, &start), 0);
  std::size_t mostExamined = 0;
  for (int change = 0; change < kChanges; ++change) {
    const std::size_t before = host->examinedTokenCount();
    ASSERT_EQ(host->call<81>(kStereoType, instance, kGain, 1), 0);
    mostExamined = std::max(mostExamined, host->examinedTokenCount() - before);
  }
  int32_t value = 0;
  ASSERT_EQ(host->call<45>(kStereoType, instance, kGain, &value), 0);
  EXPECT_EQ(value, start + kChanges) << "every request was answered once";
  // One change's touch, request and release, the answer's current value, and the reads around it.
  EXPECT_LE(mostExamined, 8u);
  EXPECT_LE(TmxTestDispatchedTokens().size(), 8u) << "the engine's side keeps only what is unanswered";
}

// The system-extension calls of one host request: a handle for the record (marked for the
// selectors that the host may keep), locked while the host reads it, then unlocked and disposed.
std::vector<uint16_t> requestTrace(bool marked) {
  std::vector<uint16_t> trace{383};
  if (marked) trace.push_back(6057);
  trace.insert(trace.end(), {5001, 5002, 250});
  return trace;
}

TEST_F(HostRoutes, HostRequestsCarryTheirRecordsThroughAHandleTheHostReads) {
  constexpr int32_t a = 100;
  const uintptr_t token = host->groupToken();
  struct Case {
    int32_t request;
    int16_t selector;
    std::vector<uintptr_t> words;  // the record's pointer-sized words; -1 where the value is an address
    bool marked;
  };
  const uintptr_t any = ~uintptr_t{0};
  const Case cases[] = {
      {10, 10, {any, any, token}, true},
      {11, 11, {a, a + 1, token}, false},
      {12, 12, {a, a + 1, a + 2, any}, false},
      {13, 13, {a, a + 1, a + 2}, false},
      {14, 14, {a, a + 1, 0, 0}, false},
      {15, 15, {a, any}, true},
      {19, 19, {a, a + 1, a + 2, 0}, false},
      {20, 20, {a, a + 1, 0, 0}, false},
  };
  host->hostRequests().setRequest15Value(77);
  for (const Case& c : cases) {
    host->hostRequests().clear();
    ZxTestClearTrace();
    const int32_t answer = host->call<49>(kStereoType, instance, c.request, a);
    EXPECT_EQ(answer, c.request == 15 ? 77 : 0) << c.request;
    const auto requests = host->hostRequests().requests();
    ASSERT_EQ(requests.size(), 1u) << c.request;
    EXPECT_EQ(requests[0].selector, c.selector);
    EXPECT_TRUE(requests[0].zeroArgument);
    ASSERT_GE(requests[0].record.size(), c.words.size() * sizeof(uintptr_t)) << c.request;
    for (std::size_t w = 0; w < c.words.size(); ++w) {
      uintptr_t word = 0;
      std::memcpy(&word, requests[0].record.data() + w * sizeof(uintptr_t), sizeof word);
      if (c.words[w] == any)
        EXPECT_NE(word, 0u) << c.request << " word " << w;
      else
        EXPECT_EQ(word, c.words[w]) << c.request << " word " << w;
    }
    auto trace = ZxTestTrace();
    std::erase_if(trace, [](uint16_t ordinal) { return ordinal == 521; });  // ticks of the caller's own
    EXPECT_EQ(trace, requestTrace(c.marked)) << c.request;
  }
  EXPECT_EQ(host->lockLeaks(), 0);
}

TEST_F(HostRoutes, TheEngineFormOfRequest10CarriesTheFourShortsLastFirst) {
  TmxTestSetGestaltValue(kGestaltHostRequestForm, 1);
  host->hostRequests().clear();
  ASSERT_EQ(host->call<49>(kStereoType, instance, 10, 4), 0);
  const auto requests = host->hostRequests().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].selector, 17);
  SHostRequest10 record;
  ASSERT_EQ(requests[0].record.size(), sizeof record);
  std::memcpy(&record, requests[0].record.data(), sizeof record);
  EXPECT_EQ(record.groupToken, host->groupToken());
  EXPECT_EQ(record.values[0], 4);
  EXPECT_EQ(record.values[1], 3);
  EXPECT_EQ(record.values[2], 2);
  EXPECT_EQ(record.values[3], 1);
}

TEST_F(HostRoutes, RequestsWithoutACallbackOrWithoutMemoryFailWithTheirCodes) {
  host->hostRequests().clear();
  ZxTestFailAllocationsAfter(0);
  EXPECT_EQ(host->call<49>(kStereoType, instance, 11, 1), -7176);
  ZxTestFailAllocationsAfter(-1);
  ASSERT_EQ(host->call<14>(KovaHostCallbackProc{nullptr}), 0);
  EXPECT_EQ(host->call<49>(kStereoType, instance, 11, 1), -7175);
  EXPECT_TRUE(host->hostRequests().requests().empty());
  ASSERT_EQ(host->call<14>(HostRequests::callback()), 0);
  EXPECT_EQ(host->call<49>(kStereoType, instance, 11, 1), 0);
  EXPECT_EQ(host->hostRequests().requests().size(), 1u);
}

}  // namespace
