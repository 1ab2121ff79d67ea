// The DSP process group: driver start, its component interface, DSP objects that a failed
// creation leaves behind, and the group questions the DSP-card layer and the host ask.
#include <gtest/gtest.h>

#include "hostlib/core/dsp_process_group.h"
#include "hostlib/core/process_type.h"
#include "hostlib/core/pstring.h"
#include "platform/kova/klp_test.h"
#include "tests/hostcore/test_group.h"

namespace hostcore_test {
namespace {

// Each test starts from ResetPlatform, so a driver start result or card list set by an earlier
// test does not carry into the next one.
class DSPGroupTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatform(); }
};

// The driver result is set before ModuleScope is built because the group's Init runs in its
// constructor; the failure code comes back unchanged, the DSP and card lists stay null rather than
// empty, and no type is registered.
TEST_F(DSPGroupTest, ADriverThatDoesNotStartFailsTheGroup) {
  KlpTestSetDriverStartResult(-7054);
  ModuleScope module;
  EXPECT_EQ(module.initResult, -7054);
  EXPECT_EQ(module.group().DSPs(), nullptr);
  EXPECT_EQ(module.group().Cards(), nullptr);
  EXPECT_EQ(module.group().Types().size(), 0u);
}

// The query hands back the group itself and adds a reference, so the count reads 2; a Release
// through the interface answers 1, showing both views share one count.
TEST_F(DSPGroupTest, ComponentInterfaceSharesTheGroupsCount) {
  ModuleScope module;
  auto& group = module.group();
  void* out = nullptr;
  ASSERT_EQ(group.NonDelegatingQueryInterface(hostlib::IID_IProcessGroup, &out), 0);
  auto* face = static_cast<hostlib::IProcessGroup*>(out);
  EXPECT_EQ(face, static_cast<hostlib::IProcessGroup*>(&group));
  EXPECT_EQ(group.ReferenceCount(), 2);
  EXPECT_EQ(face->Release(), 1);
}

TEST_F(DSPGroupTest, AFailedDSPCreationLeavesNoObjectBehind) {
  KlpTestCard card;
  card.type = 18;
  KlpTestSetCards({card});
  ModuleScope module;
  auto& group = module.group();
  // A non-null value is planted first, so the test can see that the failing call writes nullptr
  // back.
  hostlib::CDSP* dsp = reinterpret_cast<hostlib::CDSP*>(1);
  // No host callback: the host cannot be told, so the object made for the card goes again.
  EXPECT_EQ(hostlib::ResultOf([&] { return group.CreateInstanceDSP(KlpTestDSP(0), &dsp, 1, 2); }), -7175);
  EXPECT_EQ(dsp, nullptr);
  EXPECT_TRUE(group.DSPs()->empty());
  // A null descriptor fails with its own code and also leaves no DSP object in the list.
  EXPECT_EQ(hostlib::ResultOf([&] { return group.CreateInstanceDSP(nullptr, &dsp, 1, 2); }), -7401);
  EXPECT_TRUE(group.DSPs()->empty());
}

TEST_F(DSPGroupTest, GroupInformationForTheCardLayer) {
  uint8_t name[32] = {};
  // Before any module exists the entry answers an error code; once the group is built, selector 1
  // fills in the group's name as a Pascal string.
  EXPECT_EQ(hostlib::GroupInfoEntry(nullptr, 1, name), 58510);
  ModuleScope module;
  EXPECT_EQ(hostlib::GroupInfoEntry(nullptr, 1, name), 0);
  EXPECT_EQ(hostlib::PStrView(name), "VOQ Emberline");
  int32_t percent = -1;
  EXPECT_EQ(hostlib::GroupInfoEntry(nullptr, 4, &percent), 0);
  EXPECT_EQ(percent, 0);
  // Selector 2 is answered with -1 in this group.
  EXPECT_EQ(hostlib::GroupInfoEntry(nullptr, 2, &percent), -1);
}

TEST_F(DSPGroupTest, InfoStringsAndInstanceValues) {
  ModuleScope module;
  auto& group = module.group();
  group.EnableTypesOfKind(3);
  int32_t mono = 0, stereo = 0;
  ASSERT_EQ(group.CreateInstance(kMonoType, &mono), 0);
  ASSERT_EQ(group.CreateInstance(kStereoType, &stereo), 0);
  struct Case {
    uint32_t type;
    int32_t id;
    int32_t key;
    int32_t result;
    const char* text;
  };
  // Only key 2 on the stereo type has text; the mono type or key 1 answer -7000 and leave the
  // buffer empty.
  for (const Case& c : {Case{kStereoType, stereo, 2, 0, "stereo mode"}, Case{kMonoType, mono, 2, -7000, ""},
                        Case{kStereoType, stereo, 1, -7000, ""}}) {
    uint8_t text[64] = {};
    EXPECT_EQ(group.GetInfoString(c.type, c.id, c.key, text), c.result) << c.key;
    EXPECT_EQ(hostlib::PStrView(text), c.text) << c.key;
  }

  hostlib::CProcess* process = group.FindType(kStereoType)->FindInstance(stereo);
  process->SetInfoValue1(77);
  process->SetInfoValue2(88);
  int32_t a = -1, b = -1;
  EXPECT_EQ(group.Selector36(&a, &b, kStereoType, stereo, 0), 0);
  EXPECT_EQ(a, 77);
  EXPECT_EQ(b, 88);
  a = -1;
  // b is preset to a nonzero pattern so the overwrite with 0 is visible.
  b = 0x47892354;
  EXPECT_EQ(group.Selector37(&a, &b, kStereoType, stereo, 0), 0);
  EXPECT_EQ(a, -1);  // the request form leaves the first out alone
  EXPECT_EQ(b, 0);   // the process's interface value
  // An instance id that was never created gives -7126.
  EXPECT_EQ(group.Selector36(&a, &b, kStereoType, 9, 0), -7126);
}

}  // namespace
}  // namespace hostcore_test
