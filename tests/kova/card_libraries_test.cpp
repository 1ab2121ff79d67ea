// The DSP-card library and DSP manager stand-ins: no cards, a broker that accepts and records.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/kova/chipbroker_test.h"
#include "platform/kova/klp_test.h"

namespace {

TEST(CardLibrariesTest, NoCardsAndAControllableDriverStart) {
  KlpTestReset();
  // Seeded with a non-null value so that the check below proves GetCardList wrote nullptr and did
  // not just leave the pointer alone.
  KlpRef first = reinterpret_cast<KlpRef>(1);
  EXPECT_EQ(GetCardList(&first), 0);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(InitSADriver(), 0);
  KlpTestSetDriverStartResult(-7054);
  EXPECT_EQ(InitSADriver(), -7054);
  // Counts both InitSADriver calls: the default start that returned 0 and the one returning the
  // set -7054.
  EXPECT_EQ(KlpTestDriverStartCount(), 2);
  KlpPrintf("card %d", 18);
  ASSERT_EQ(KlpTestPrinted().size(), 1u);
  EXPECT_EQ(KlpTestPrinted()[0], "card 18");
  // Every name a module binds at run time is there.
  void* library = dlopen(KOVA_KLP_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD only finds a library that is already loaded, so a null handle means the test
  // binary is not linked against it.
  ASSERT_NE(library, nullptr);
#define KOVA_EXPECT_BOUND(name, n) EXPECT_NE(dlsym(library, #name), nullptr) << #name;
  KOVA_KLP_BOUND_FUNCTIONS(KOVA_EXPECT_BOUND)
#undef KOVA_EXPECT_BOUND
  dlclose(library);
  KlpTestReset();
}

TEST(CardLibrariesTest, BrokerAcceptsAndRecords) {
  ChipBrokerTestReset();
  KRM::IUnknown* manager = GetChipBroker();
  ASSERT_NE(manager, nullptr);
  void* out = nullptr;
  ASSERT_EQ(manager->QueryInterface(IID_IChipBroker, &out), 0);
  auto* broker = static_cast<IChipBroker*>(out);
  int process = 0;
  auto* unknown = reinterpret_cast<KRM::IUnknown*>(&process);
  EXPECT_EQ(broker->AddProcess(unknown), 0);
  EXPECT_EQ(ChipBrokerTestLiveProcessCount(), 1);
  ChipBrokerTestSetAnswer("ActivateProcess", -5);
  EXPECT_EQ(broker->ActivateProcess(unknown), -5);
  EXPECT_EQ(broker->RemoveProcess(unknown), 0);
  EXPECT_EQ(ChipBrokerTestLiveProcessCount(), 0);
  // The three recorded calls are AddProcess, ActivateProcess and RemoveProcess in that order, so
  // index 1 is the activation.
  ASSERT_EQ(ChipBrokerTestCalls().size(), 3u);
  EXPECT_EQ(ChipBrokerTestCalls()[1].operation, "ActivateProcess");
  const KRM::GUID other{1, 2, 3, {}};
  EXPECT_EQ(manager->QueryInterface(other, &out), KRM::kE_NOINTERFACE);
  broker->Release();
  manager->Release();
  // Once the broker is marked unavailable, GetChipBroker answers null instead of a manager.
  ChipBrokerTestSetAvailable(false);
  EXPECT_EQ(GetChipBroker(), nullptr);
  ChipBrokerTestReset();
}

}  // namespace
