// Our host places the test module's instances on the machine's simulated DSPs as a host's DSP
// manager does: the broker's activation makes the type find a DSP (request 10), the module loads
// its DSP code there and the process attaches it; the DSP goes back (request 11) with the instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/kova/klp_test.h"
#include "platform/kovahost/kova_host.h"
#include "tools/kova/test_module/test_module_identity.h"

namespace {

using namespace kovahost;
using namespace kovatestmodule;

KlpTestCard Card(int32_t type, int32_t dsps) {
  KlpTestCard card;
  card.type = type;
  card.dspCount = dsps;
  card.info = KlpTestInfoRecord(100000000);
  return card;
}

std::vector<int16_t> Selectors(const std::vector<HostRequest>& requests) {
  std::vector<int16_t> selectors;
  for (const HostRequest& request : requests) selectors.push_back(request.selector);
  return selectors;
}

class HostCards : public ::testing::Test {
 protected:
  void TearDown() override {
    if (host) {
      const CloseReport report = host->close();
      EXPECT_EQ(report.heldDSPs, 0);
      EXPECT_FALSE(report.leaked());
    }
    host.reset();
    KlpTestSetCards({});
  }
  void load(const std::vector<KlpTestCard>& cards, OpenWay way = OpenWay::Registered) {
    KlpTestSetCards(cards);
    std::string error;
    host = KovaHost::load(EMBERLINE_KOVA_TEST_MODULE, way, error);
    ASSERT_TRUE(host) << error;
  }
  std::unique_ptr<KovaHost> host;
};

// Every card kind the library makes a DSP object for takes an instance of each type; a card it
// does not know leaves the instance on the host's processor, with the DSP given back.
TEST_F(HostCards, EachCardKindTakesAnInstanceWithItsCodeAndGetsItsDSPBack) {
  struct Case {
    int32_t cardType;
    int32_t result;  // the module's answer to the placement
  };
  for (const Case c : {Case{18, 0}, Case{21, 0}, Case{26, 0}, Case{28, 0}, Case{31, 0}, Case{22, -7401}}) {
    for (const uint32_t type : {kMonoType, kStereoType, kOfflineType}) {
      SCOPED_TRACE("card type " + std::to_string(c.cardType) + ", type " + std::to_string(type));
      load({Card(c.cardType, 2)});
      host->hostRequests().clear();
      int32_t id = 0;
      ASSERT_EQ(host->createInstance(type, id), 0);
      const auto placed = host->placement(type, id);
      ASSERT_TRUE(placed);
      EXPECT_EQ(placed->result, c.result);
      const auto asked = Selectors(host->hostRequests().requests());
      ASSERT_FALSE(asked.empty());
      EXPECT_EQ(asked.front(), 10) << "the type asks the host for a DSP";
      if (c.result == 0) {
        EXPECT_EQ(placed->card, 1);
        EXPECT_EQ(placed->dsp, 1);
        EXPECT_NE(std::find(asked.begin(), asked.end(), 13), asked.end()) << "the host hears of the DSP object";
        EXPECT_EQ(KlpTestLoadedCode(KlpTestDSP(0)), (std::vector<int32_t>{0x123401, 0x123402, 0x123403, 0x123404}));
        EXPECT_EQ(placed->codeWords, kDSPCodeWords);
        EXPECT_EQ(host->cardPlacement().held(), 1);
      } else {
        EXPECT_EQ(placed->card, 0);
        EXPECT_EQ(host->cardPlacement().held(), 0) << "a DSP the module could not use goes back at once";
      }
      EXPECT_EQ(placed->released, c.result != 0);
      host->hostRequests().clear();
      EXPECT_EQ(host->deleteInstance(type, id), 0);
      EXPECT_EQ(host->cardPlacement().held(), 0);
      EXPECT_TRUE(host->placement(type, id)->released);
      const auto released = Selectors(host->hostRequests().requests());
      EXPECT_EQ(std::count(released.begin(), released.end(), 11), c.result == 0 ? 1 : 0);
      TearDown();
    }
  }
}

// One DSP for two instances: the second runs on the host's processor; once the first goes, its
// DSP takes the next instance.
TEST_F(HostCards, AnInstanceWithoutAFreeDSPRunsOnTheHostAndAFreedDSPIsHandedOutAgain) {
  load({Card(18, 1)});
  int32_t first = 0;
  int32_t second = 0;
  ASSERT_EQ(host->createInstance(kStereoType, first), 0);
  ASSERT_EQ(host->createInstance(kStereoType, second), 0);
  EXPECT_EQ(host->placement(kStereoType, first)->card, 1);
  EXPECT_EQ(host->placement(kStereoType, second)->card, 0);
  EXPECT_EQ(host->placement(kStereoType, second)->result, -7077);
  ASSERT_EQ(host->deleteInstance(kStereoType, first), 0);
  int32_t third = 0;
  ASSERT_EQ(host->createInstance(kMonoType, third), 0);
  EXPECT_EQ(host->placement(kMonoType, third)->card, 1);
  EXPECT_EQ(host->cardPlacement().held(), 1);
}

// The library registers instances with the DSP manager only while the module was not opened by the
// host (WinPlugInOpen), and a machine without DSPs asks the module nothing.
TEST_F(HostCards, NothingIsPlacedInTheHostOpenModeOrWithoutCards) {
  struct Case {
    std::vector<KlpTestCard> cards;
    OpenWay way;
  };
  for (const Case& c :
       {Case{{Card(18, 2)}, OpenWay::Both}, Case{{Card(18, 2)}, OpenWay::HostOpen}, Case{{}, OpenWay::Registered}}) {
    SCOPED_TRACE(openWayName(c.way));
    load(c.cards, c.way);
    host->hostRequests().clear();
    int32_t id = 0;
    ASSERT_EQ(host->createInstance(kStereoType, id), 0);
    EXPECT_FALSE(host->placement(kStereoType, id));
    const auto asked = Selectors(host->hostRequests().requests());
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 10), 0);
    TearDown();
  }
}

}  // namespace
