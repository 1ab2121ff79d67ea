// A process's plug-in specification from its group: the IDs of its type, and for a real-time
// process the group's completion of a copy.
#include "hostlib/process/process_spec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "hostlib/core/tmx_error.h"
#include "tests/hostcore/test_group.h"

namespace {

using namespace hostcore_test;

constexpr uint32_t kMark = KovaFourCC("Mark");
constexpr int32_t kAskTheGroup = 1;  // the test group's own answer

// Answers selector 68 as told, after writing a mark into the record it was handed.
class CompletingGroup : public TestGroup {
 public:
  int32_t Selector68(SQemPlugInSpec* spec, int32_t a, int32_t b) override {
    ++asked;
    lastA = a;
    lastB = b;
    if (answer == kAskTheGroup) return TestGroup::Selector68(spec, a, b);
    spec->typeId = kMark;
    return answer;
  }
  int32_t answer = 0;
  int32_t asked = 0;
  int32_t lastA = 0, lastB = 0;
};

struct SpecCase {
  const char* what;
  uint32_t type;
  int32_t answer;
  int32_t raised;   // 0: none
  uint32_t typeId;  // in the process spec record afterwards
  bool groupAsked;
};

TEST(ProcessSpec, GroupFillsTheIdsAndCompletesRealTimeSpecs) {
  const SpecCase cases[] = {
      {"real-time, completed", kStereoType, 0, 0, kMark, true},
      {"real-time, the group's own match", kMonoType, kAskTheGroup, 0, kMonoType, true},
      {"real-time, nothing to complete", kStereoType, hostlib::kErrNotAvailable, 0, kStereoType, true},
      {"real-time, the group fails", kStereoType, -33, -33, kStereoType, true},
      {"offline", kOfflineType, 0, 0, kOfflineType, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetPlatform();
    auto* group = new CompletingGroup;
    hostlib::g_processGroup = group;
    ASSERT_EQ(hostlib::ResultOf([&] { return group->Init(); }), 0);
    int32_t id = 0;
    ASSERT_EQ(group->CreateInstance(c.type, &id), 0);
    hostlib::CProcess* process = group->GetTypeOrThrow(c.type)->FindInstance(id);
    ASSERT_NE(process, nullptr);
    group->answer = c.answer;

    SQemPlugInSpec spec{};
    std::memset(spec.leading, 0x11, sizeof spec.leading);
    int32_t raised = 0;
    try {
      hostlib::FillProcessSpec(*process, spec);
    } catch (const hostlib::CTMXError& error) {
      raised = error.Code();
    }
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(spec.manufacturerId, kManufacturer);
    EXPECT_EQ(spec.productId, kProduct);
    EXPECT_EQ(spec.typeId, c.typeId);
    EXPECT_EQ(spec.leading[0], 0x11);
    EXPECT_EQ(group->asked, c.groupAsked ? 1 : 0);
    if (c.groupAsked) {
      EXPECT_EQ(group->lastA, -3);  // the type's own channel counts
      EXPECT_EQ(group->lastB, 3);   // among the real-time types
    }
    EXPECT_EQ(group->DeleteInstance(c.type, id), 0);
    hostlib::g_processGroup = nullptr;
    delete group;
  }
}

TEST(ProcessSpec, ProcessWithoutTypeIsRefused) {
  RecordingProcess process;
  SQemPlugInSpec spec{};
  EXPECT_EQ(hostlib::ResultOf([&] {
              hostlib::FillProcessSpec(process, spec);
              return 0;
            }),
            hostlib::kErrNullPointer);
}

}  // namespace
