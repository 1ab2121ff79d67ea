// The host callback procedure on its own: each request 10 to 20 is recorded with its record and
// answered as a host without DSP cards answers; request 18 hands out the object registry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/kova/zellext.h"
#include "platform/kovahost/host_requests.h"
#include "platform/kovahost/object_registry.h"

namespace {

using namespace kovahost;

// The static callback answers through the current HostRequests. After release it refuses with
// -9007, as the last test shows.
class HostRequestsTest : public ::testing::Test {
 protected:
  HostRequestsTest() { requests.makeCurrent(); }
  ~HostRequestsTest() override { requests.release(); }

  // Sends a record in a host memory handle, as the module does.
  template <class Record>
  int16_t send(int16_t selector, const Record& record) {
    // Copies the record into a handle of exactly sizeof(Record) bytes. The handle is passed as the
    // third argument with a null second one and disposed after the answer.
    KovaHandle handle = ZxNewHandle(static_cast<int32_t>(sizeof(Record)));
    std::memcpy(*handle, &record, sizeof(Record));
    const int16_t answer = HostRequests::callback()(selector, nullptr, handle);
    ZxDisposeHandle(handle);
    return answer;
  }

  ObjectRegistry registry;
  // Declared after registry, so the registry it refers to is built first and destroyed last.
  HostRequests requests{registry};
};

TEST_F(HostRequestsTest, RecordsAreCopiedWithTheirSizeAndAnsweredAsSet) {
  struct Case {
    int16_t selector;
    std::size_t size;
  };
  // Requests 10 and 17 share the SHostRequest10 layout; the others are counted in pointer words.
  // Since every record sent here is four words, request 13 must keep only three.
  const Case cases[] = {{10, sizeof(SHostRequest10)},  {11, sizeof(SHostRequest11)},  {12, 4 * sizeof(uintptr_t)},
                        {13, 3 * sizeof(uintptr_t)},   {14, 4 * sizeof(uintptr_t)},   {17, sizeof(SHostRequest10)},
                        {19, 4 * sizeof(uintptr_t)},   {20, 4 * sizeof(uintptr_t)}};
  // Only request 11's answer changes; the others keep answering 0.
  requests.setAnswer(11, -5);
  for (const Case& c : cases) {
    SHostRequest4Words record{};
    // Word w of selector s is 0x1000*s+w; for request 12 that is 0xC000 to 0xC003. A copy from the
    // wrong offset or for the wrong request then shows.
    for (std::size_t w = 0; w < 4; ++w) record.word[w] = 0x1000u * static_cast<uintptr_t>(c.selector) + w;
    const int16_t answer = send(c.selector, record);
    EXPECT_EQ(answer, c.selector == 11 ? -5 : 0) << c.selector;
    const HostRequest last = requests.requests().back();
    EXPECT_EQ(last.selector, c.selector);
    EXPECT_TRUE(last.zeroArgument);
    ASSERT_EQ(last.record.size(), c.size) << c.selector;
    // Compares only as many bytes as both the recorded copy and the four-word record hold.
    EXPECT_EQ(std::memcmp(last.record.data(), &record, std::min(c.size, sizeof record)), 0) << c.selector;
  }
  EXPECT_EQ(requests.requests().size(), std::size(cases));
}

// Request 15 writes the configured value through the pointer in its record and still answers 0.
TEST_F(HostRequestsTest, Request15FillsTheResultWordTheModuleNamed) {
  int32_t result = -1;
  requests.setRequest15Value(42);
  EXPECT_EQ(send(15, SHostRequest15{7, &result}), 0);
  EXPECT_EQ(result, 42);
  // A null result pointer is not written through.
  EXPECT_EQ(send(15, SHostRequest15{7, nullptr}), 0);
}

// The third argument is the address of a pointer that receives the registry's interface. With
// offering turned off, the request fails and leaves that pointer untouched; a null third argument
// is refused.
TEST_F(HostRequestsTest, Request18HandsOutTheRegistryUnlessTheHostHasNone) {
  void* registryInterface = nullptr;
  EXPECT_EQ(HostRequests::callback()(18, nullptr, &registryInterface), 0);
  EXPECT_EQ(registryInterface, registry.hostInterface());

  requests.setRegistryOffered(false);
  void* none = nullptr;
  EXPECT_NE(HostRequests::callback()(18, nullptr, &none), 0);
  EXPECT_EQ(none, nullptr);
  EXPECT_NE(HostRequests::callback()(18, nullptr, nullptr), 0);
}

// Selectors 9 and 21 fall outside 10 to 20 and get -9007. Request 16 with a null record is
// accepted and logged as nullRecord. Once released, even 16 is refused.
TEST_F(HostRequestsTest, RequestsOutsideTenToTwentyAndRequestsWithoutAHostAreRefused) {
  EXPECT_EQ(HostRequests::callback()(9, nullptr, nullptr), -9007);
  EXPECT_EQ(HostRequests::callback()(21, nullptr, nullptr), -9007);
  EXPECT_EQ(HostRequests::callback()(16, nullptr, nullptr), 0);
  EXPECT_TRUE(requests.requests().back().nullRecord);
  requests.release();
  EXPECT_EQ(HostRequests::callback()(16, nullptr, nullptr), -9007);
}

}  // namespace
