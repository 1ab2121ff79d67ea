// Requests to the host through its callback (selectors 10 to 20): the record each sends, the
// system-extension calls around it and the failures; and the effect group's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "hostlib/core/effect_group.h"
#include "hostlib/core/pstring.h"
#include "platform/kova/tmx_test.h"
#include "platform/kova/zellext_test.h"
#include "platform/kova/zellext_trace.h"
#include "tests/hostcore/test_group.h"

namespace hostcore_test {
namespace {

// Records one callback call: its selector and the handle's contents copied out as machine words.
// The copy is taken during the call because each request frees its handle afterwards, as the final
// live-handle check shows.
struct Seen {
  int16_t selector = 0;
  std::vector<uintptr_t> words;
};
// Shared with the callback. SetUp clears seen and answer before each test.
std::vector<Seen> seen;
int16_t answer = 0;

// For every selector except 18, a non-null handle is copied whole. Its size is read with
// ZxGetHandleSize and rounded down to full words. The test's chosen answer is returned.
int16_t RecordingCallback(int16_t selector, ComponentRecord*, void* handle) {
  Seen s;
  s.selector = selector;
  if (handle && selector != 18) {
    const auto size = size_t(ZxGetHandleSize(static_cast<KovaHandle>(handle)));
    s.words.resize(size / sizeof(uintptr_t));
    std::memcpy(s.words.data(), *static_cast<KovaHandle>(handle), s.words.size() * sizeof(uintptr_t));
  }
  seen.push_back(s);
  return answer;
}

class HostRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatform();
    seen.clear();
    answer = 0;
    // Installs the recording callback, so every request in the tests below reaches it.
    hostlib::SetHostCallbackProc(&RecordingCallback);
  }
};

TEST_F(HostRequestTest, EachRequestSendsItsRecordInAHandle) {
  ModuleScope module;
  auto& group = module.group();
  // The stored token appears as the third word of the records for requests 10 and 11.
  group.StoreGroupToken(0x7777);
  uintptr_t a = 5, b = 6;
  int32_t result15 = 0;
  struct Case {
    const char* what;
    std::function<int32_t()> send;
    int16_t selector;
    std::vector<uintptr_t> firstWords;
    std::vector<uint16_t> trace;
  };
  // The two expected traces differ only by the extra entry 6057 after the first one. Requests 10
  // and 15 produce it.
  const std::vector<uint16_t> plain{383, 5001, 5002, 250};
  const std::vector<uint16_t> marked{383, 6057, 5001, 5002, 250};
  // Each case gives the expected selector and the leading words of its record. Requests 14, 19 and
  // 20 leave their unused trailing words zero.
  const Case cases[] = {
      {"10",
       [&] { return group.HostRequest10(&a, &b, 1, 2, 3, 4); },
       10,
       {reinterpret_cast<uintptr_t>(&a), reinterpret_cast<uintptr_t>(&b), 0x7777},
       marked},
      {"11", [&] { return group.HostRequest11(1, 2); }, 11, {1, 2, 0x7777}, plain},
      {"12", [&] { return group.HostRequest12(1, 2, 3, &a); }, 12, {1, 2, 3, reinterpret_cast<uintptr_t>(&a)}, plain},
      {"14", [&] { return group.HostRequest14(1, 2); }, 14, {1, 2, 0, 0}, plain},
      {"19", [&] { return group.HostRequest19(1, 2, 3); }, 19, {1, 2, 3, 0}, plain},
      {"20", [&] { return group.HostRequest20(1, 2); }, 20, {1, 2, 0, 0}, plain},
      {"15",
       [&] { return group.HostRequest15(9, &result15); },
       15,
       {9, reinterpret_cast<uintptr_t>(&result15)},
       marked},
      {"13", [&] { return group.NotifyHostDSP(1, 2, 3); }, 13, {1, 2, 3}, plain},
  };
  for (const Case& c : cases) {
    seen.clear();
    ZxTestClearTrace();
    answer = -42;
    // The callback's answer, -42, is passed back unchanged as each request's result.
    EXPECT_EQ(c.send(), -42) << c.what;
    ASSERT_EQ(seen.size(), 1u) << c.what;
    EXPECT_EQ(seen[0].selector, c.selector) << c.what;
    ASSERT_GE(seen[0].words.size(), c.firstWords.size()) << c.what;
    // Only the leading words are compared, because a record may be longer than the case lists.
    EXPECT_EQ(std::vector<uintptr_t>(seen[0].words.begin(), seen[0].words.begin() + long(c.firstWords.size())),
              c.firstWords)
        << c.what;
    auto trace = ZxTestTrace();
    std::erase(trace, uint16_t(301));  // the callback above reads the handle's size
    EXPECT_EQ(trace, c.trace) << c.what;
  }
  EXPECT_EQ(ZxTestLiveHandleCount(), 0);
}

TEST_F(HostRequestTest, TheFullFormOfRequest10CarriesItsShortsInReverse) {
  ModuleScope module;
  // A host request form of 1 sends request 10 as selector 17, carrying its four shorts.
  TmxTestSetGestaltValue(kGestaltHostRequestForm, 1);
  uintptr_t a = 1, b = 1;
  module.group().HostRequest10(&a, &b, 1, 2, 3, 4);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].selector, 17);
  EXPECT_EQ(a, 0u);  // out pointers cleared before anything else
  int16_t shorts[4];
  // The shorts are packed from the fourth word, last argument first, so 4 comes first and 1 last.
  std::memcpy(shorts, &seen[0].words[3], sizeof shorts);
  EXPECT_EQ(shorts[0], 4);
  EXPECT_EQ(shorts[3], 1);
}

TEST_F(HostRequestTest, FailuresBeforeTheHostIsAsked) {
  ModuleScope module;
  hostlib::SetHostCallbackProc(nullptr);
  // With no callback installed, the request fails with -7175.
  EXPECT_EQ(module.group().HostRequest11(1, 2), -7175);
  hostlib::SetHostCallbackProc(&RecordingCallback);
  // The first allocation fails, so the record's handle cannot be made, giving -7176. Passing -1
  // afterwards lets allocations succeed again.
  ZxTestFailAllocationsAfter(0);
  EXPECT_EQ(module.group().HostRequest11(1, 2), -7176);
  ZxTestFailAllocationsAfter(-1);
  // Neither failure reached the host.
  EXPECT_TRUE(seen.empty());
}

TEST_F(HostRequestTest, TheObjectRegistryIsAskedOnce) {
  ModuleScope module;
  // The lookup comes back null, yet neither the second lookup nor the register call asks the host
  // again. Only one selector-18 call is seen.
  EXPECT_EQ(module.group().GetObjectRegistry(), nullptr);
  EXPECT_EQ(module.group().GetObjectRegistry(), nullptr);
  EXPECT_EQ(module.group().ObjectRegistryRegister(this, 3), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].selector, 18);
}

class EffectGroupTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatform(); }
};

TEST_F(EffectGroupTest, NamesAndIdentity) {
  ModuleScope module;
  auto& group = module.group();
  struct Case {
    int16_t n;
    const char* expected;
  };
  // Each case pins how the length limit shortens the group name: 4 gives three letters, 40 the
  // whole name, and 2 gives two.
  for (const Case& c : {Case{4, "VOQ"}, Case{40, "VOQtonesmith"}, Case{2, "VO"}}) {
    uint8_t name[64] = {};
    EXPECT_EQ(group.GetGroupName(c.n, name), 0);
    EXPECT_EQ(hostlib::PStrView(name), c.expected) << c.n;
  }
  uint8_t base[256] = {};
  group.GetBaseName(base);
  EXPECT_EQ(hostlib::PStrView(base), "Plug-Ins/VOQtonesmith/VOQ Emberline/1");
  uint32_t manufacturer = 0, product = 0, type = 0;
  // GetTypeIDs fills the manufacturer, the product and the type code itself.
  EXPECT_EQ(group.GetTypeIDs(kStereoType, &manufacturer, &product, &type), 0);
  EXPECT_EQ(manufacturer, kManufacturer);
  EXPECT_EQ(product, kProduct);
  EXPECT_EQ(type, kStereoType);
}

TEST_F(EffectGroupTest, CapabilityQueries) {
  ModuleScope module;
  auto& group = module.group();
  struct Case {
    uint32_t type;
    int32_t query;
    int32_t slotBefore;
    int32_t result;
    int32_t answer;
  };
  // slotBefore is written into the slot before the query. Query 28 answers 2 only when the slot
  // already holds the midi code, and 0 otherwise. An unknown type gives -7125 and leaves the slot
  // at 0.
  const Case cases[] = {
      {kMonoType, 14, 0, 0, 1},  // a handled selector
      {kMonoType, 28, int32_t(KovaFourCC("midi")), 0, 2},
      {kMonoType, 28, 0, 0, 0},
      {kMonoType, 7, 0, 0, 1},  // the constructor's option
      {kMonoType, 5, 0, 0, 0},
      {kMonoType, 21, 0, 0, 2},
      {kMonoType, 29, 0, 0, 1},  // stem formats set
      {KovaFourCC("none"), 7, 0, -7125, 0},
  };
  for (const Case& c : cases) {
    int32_t slot = c.slotBefore;
    EXPECT_EQ(group.QueryCapability(c.type, c.query, &slot), c.result) << c.query;
    EXPECT_EQ(slot, c.answer) << c.query;
  }
}

TEST_F(EffectGroupTest, ChunkHeadersAreStampedAndChecked) {
  ModuleScope module;
  auto& group = module.group();
  group.EnableTypesOfKind(3);
  int32_t id = 0;
  ASSERT_EQ(group.CreateInstance(kMonoType, &id), 0);
  SQemPlugInChunk header{};
  // The name is filled with 'x' so that the cleared first byte after GetChunk is visible.
  std::memset(header.name, 'x', sizeof header.name);
  // The plain process knows no chunk; the header is stamped on the way.
  EXPECT_EQ(group.GetChunk(kMonoType, id, KovaFourCC("elck"), &header), -7157);
  EXPECT_EQ(header.version, 1u);
  EXPECT_EQ(header.manufacturerId, kManufacturer);
  EXPECT_EQ(header.productId, kProduct);
  EXPECT_EQ(header.typeId, kMonoType);
  EXPECT_EQ(header.chunkId, KovaFourCC("elck"));
  EXPECT_EQ(header.name[0], 0);

  struct Case {
    uint32_t manufacturer;
    uint32_t product;
    int32_t result;
  };
  uint8_t equal = 9;
  // Only manufacturer and product are compared. A mismatch in either gives -7157, while a
  // different type ID still matches.
  for (const Case& c : {Case{kManufacturer, kProduct, 0}, Case{KovaFourCC("Othr"), kProduct, -7157},
                        Case{kManufacturer, KovaFourCC("VqEt"), -7157}}) {
    SQemPlugInChunk chunk = header;
    chunk.manufacturerId = c.manufacturer;
    chunk.productId = c.product;
    chunk.typeId = kStereoType;  // the type ID is not compared
    EXPECT_EQ(group.CompareChunk(kMonoType, id, &chunk, &equal), c.result);
  }
  // SetChunk with no data answers -9013.
  EXPECT_EQ(group.SetChunk(kMonoType, id, KovaFourCC("elck"), nullptr), -9013);
}

TEST_F(EffectGroupTest, SiblingTypesByChannelLayout) {
  ModuleScope module;
  auto& group = module.group();
  group.EnableTypesOfKind(3);
  SQemPlugInSpec spec{};
  spec.manufacturerId = kManufacturer;
  spec.typeId = kMonoType;
  // Asking for 2 in and 2 out from the mono type rewrites the spec to the stereo type. 1 in and 2
  // out has no match and gives -7055.
  EXPECT_EQ(group.Selector68(&spec, 2, 2), 0);
  EXPECT_EQ(spec.typeId, kStereoType);
  spec.typeId = kMonoType;
  EXPECT_EQ(group.Selector68(&spec, 1, 2), -7055);
  spec.typeId = kMonoType;
  EXPECT_EQ(group.Selector68(&spec, 3, 2), 0);  // out of range: nothing changes
  EXPECT_EQ(spec.typeId, kMonoType);
  spec.manufacturerId = KovaFourCC("Othr");
  // A spec from another manufacturer is refused with -7055.
  EXPECT_EQ(group.Selector138(&spec, 3, 1, 1, 0, 0), -7055);
}

}  // namespace
}  // namespace hostcore_test
