// The DSP group, the DSP type and the card layer on a machine with simulated cards: which DSP an
// instance gets, what the host is asked on the way, query 32, the card kinds, code loading and the
// card queries; and a group that goes while an instance still uses a DSP object.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include "hostlib/core/dsp_process_type.h"
#include "hostlib/core/effect_group.h"
#include "hostlib/core/module_state.h"
#include "hostlib/core/pstring.h"
#include "hostlib/process/direct_midi.h"
#include "hostlib/process/dsp.h"
#include "hostlib/process/effect_process.h"
#include "platform/kova/klp_test.h"
#include "platform/kova/rsr_format.h"
#include "platform/kova/tmx_test.h"
#include "platform/kova/zellext.h"
#include "tests/hostcore/test_group.h"

namespace hostcore_test {
namespace {

constexpr uint32_t kCardType = KovaFourCC("Card");
constexpr uint32_t kPlainType = KovaFourCC("Plan");
constexpr int16_t kCodeResource = 128;
constexpr int32_t kCycles = 100000000;   // 1133 instructions a sample at 44.1 kHz
constexpr int16_t kCostPerSample = 600;  // so one instance fits a DSP, two do not
constexpr int32_t kHostValue = 0x1234;

// A type that runs on cards: it takes a DSP that still has room (every instance costs the same),
// asks for masks (mode 2) and answers query 35 with 1.
class CardType : public hostlib::CEffectTypeOL {
 public:
  CardType() : CProcessType(), CEffectTypeOL(kCardType, kProduct) {
    AddOption(35);
    SetDSPFlag(false);
    SetCardOption(5, 26);
  }
  bool DSPAccepted(KlpRef) override { return true; }
  int32_t GetDSPMode() override { return 2; }
  int32_t GetOwnUsage(int16_t* a, int16_t* b) override {
    *a = kCostPerSample;
    *b = 0;
    return 0;
  }
  int32_t GetCardUsage(KlpRef descriptor, int16_t* a, int16_t* b) override {
    int16_t users = 0;
    for (hostlib::CProcess* process : InstanceSnapshot()) {
      auto* dsp = dynamic_cast<hostlib::CDSPProcess*>(process);
      if (dsp && dsp->GetDSPTag() == descriptor) ++users;
    }
    *a = int16_t(users * kCostPerSample);
    *b = 0;
    return 0;
  }
};

hostlib::CDSPProcess* MakeProcess() {
  return new RecordingProcess;
}

class CardGroup : public hostlib::CEffectGroup {
 public:
  CardGroup() {
    SetManufacturer("VOQtonesmith", kManufacturer);
    SetProduct("Cards", 1);
  }
  void CreateEffectTypes() override {
    for (hostlib::CEffectType* type :
         {static_cast<hostlib::CEffectType*>(new CardType),
          static_cast<hostlib::CEffectType*>(new hostlib::CEffectTypeOL(kPlainType, kProduct))}) {
      type->SetName("Card test");
      type->SetFormatSelectors(0, 0, -1);
      type->SetCreateCallback(&MakeProcess);
      AddEffectType(type);
    }
  }
  int32_t GetDSPCodeResource(int32_t) override { return kCodeResource; }
};

// The host's side: request 10 hands out the machine's DSPs in list order, request 15 writes a
// value, request 12 two masks; every request is recorded with its words.
struct Seen {
  int16_t selector;
  std::vector<uintptr_t> words;
};
std::vector<Seen> seen;
int32_t nextFreeDSP = 0;
std::map<int16_t, int16_t> refusals;  // requests the host answers with an error

int16_t HostCallback(int16_t selector, ComponentRecord*, void* handle) {
  Seen s{selector, {}};
  if (handle && selector != 18) {
    const auto size = size_t(ZxGetHandleSize(static_cast<KovaHandle>(handle)));
    s.words.resize(size / sizeof(uintptr_t));
    std::memcpy(s.words.data(), *static_cast<KovaHandle>(handle), s.words.size() * sizeof(uintptr_t));
  }
  seen.push_back(s);
  if (const auto refused = refusals.find(selector); refused != refusals.end()) return refused->second;
  switch (selector) {
    case 10: {
      KlpRef dsp = KlpTestDSP(nextFreeDSP);
      if (dsp) ++nextFreeDSP;
      *reinterpret_cast<uintptr_t*>(s.words[0]) = reinterpret_cast<uintptr_t>(dsp);
      *reinterpret_cast<uintptr_t*>(s.words[1]) = 77;
      return 0;
    }
    case 15: *reinterpret_cast<int32_t*>(s.words[1]) = kHostValue; return 0;
    case 12: {
      auto* masks = reinterpret_cast<int32_t*>(s.words[3]);
      masks[0] = 11;
      masks[1] = 22;
      return 0;
    }
    case 19: return 5;
    default: return 0;
  }
}

std::vector<int16_t> Selectors() {
  std::vector<int16_t> selectors;
  for (const Seen& s : seen) selectors.push_back(s.selector);
  return selectors;
}

// The descriptor and value of every card release (request 11) seen.
std::vector<std::vector<uintptr_t>> CardReleases() {
  std::vector<std::vector<uintptr_t>> releases;
  for (const Seen& s : seen) {
    if (s.selector == 11) releases.push_back({s.words[0], s.words[1]});
  }
  return releases;
}

// Three words of code, high byte first in "DSPC" and low byte first in "SACD".
const std::vector<uint8_t> kCode = {0x12, 0x34, 0x56, 0x80, 0x00, 0x01, 0xFF, 0xFF, 0xFF};

class CardScope {
 public:
  explicit CardScope(const std::vector<KlpTestCard>& cards, std::vector<RsrResource> resources = {}) {
    ResetPlatform();
    seen.clear();
    nextFreeDSP = 0;
    refusals.clear();
    if (resources.empty()) resources.push_back({KovaFourCC("DSPC"), kCodeResource, "", kCode});
    RsrWriteFile(TestResourcePath(), resources);
    KlpTestSetCards(cards);
    hostlib::SetHostCallbackProc(&HostCallback);
    made = new CardGroup;
    hostlib::g_processGroup = made;
    initResult = hostlib::ResultOf([&] { return made->Init(); });
    made->EnableTypesOfKind(1);
  }
  ~CardScope() {
    hostlib::g_processGroup = nullptr;
    delete made;
  }
  CardGroup& group() { return *made; }
  CardType& type() { return *dynamic_cast<CardType*>(made->FindType(kCardType)); }
  hostlib::CDSPProcess* instance(int32_t id) { return dynamic_cast<hostlib::CDSPProcess*>(type().FindInstance(id)); }
  // A new instance of the card type placed on a DSP as the host's chip broker places it.
  int32_t place(int32_t& id, hostlib::CDSP*& dsp) {
    dsp = nullptr;
    if (const int32_t created = made->CreateInstance(kCardType, &id)) return created;
    const int32_t found = type().FindOrCreateDSPGuarded(&dsp);
    if (found != 0) return found;
    return static_cast<hostlib::IProcess2*>(instance(id))->AttachDSP(dsp);
  }
  int32_t initResult = 0;

 private:
  CardGroup* made;
};

KlpTestCard Card(int32_t type, int32_t dsps, int32_t flags = 0) {
  KlpTestCard card;
  card.type = type;
  card.dspCount = dsps;
  card.flags = flags;
  card.info = KlpTestInfoRecord(kCycles);
  return card;
}

TEST(DSPCards, InstancesFindADSPThatFitsOnEachCardSet) {
  struct Case {
    const char* what;
    std::vector<KlpTestCard> cards;
    int32_t query32;  // of the type that follows the cards; -99 for "nothing"
    int32_t firstResult;
    int32_t commandBase;    // of the DSP object the first instance gets
    intptr_t codeResource;  // request 15's argument
    int32_t secondResult;
  };
  const Case cases[] = {
      {"no card", {}, -99, -7077, 0, 0, -7077},
      {"one host card, one DSP: the second instance no longer fits", {Card(18, 1)}, -99, 0, 18, 60960, -7077},
      {"one host card, two DSPs: the second goes to the next DSP", {Card(18, 2)}, -99, 0, 18, 60960, 0},
      {"an HXB2 card and a Quorz card", {Card(26, 2), Card(21, 1)}, 5, 0, 74, 61120, 0},
      {"a Quorz card", {Card(21, 1)}, 1, 0, 58, 61072, -7077},
      {"a 321 DSP", {Card(22, 1, 1 << 9)}, -99, 0, 58, -1, -7077},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardScope scope(c.cards);
    ASSERT_EQ(scope.initResult, 0);
    int32_t answer = -99;
    EXPECT_EQ(scope.type().QueryCapability(32, &answer), 0);
    EXPECT_EQ(answer, c.query32);
    int32_t general = -99;
    scope.type().SetDSPFlag(true);
    scope.type().SetGeneralOption(6);
    scope.type().QueryCapability(32, &general);
    EXPECT_EQ(general, 6) << "a DSP type answers its general option";
    scope.type().SetDSPFlag(false);

    seen.clear();
    int32_t first = 0;
    hostlib::CDSP* firstDSP = nullptr;
    EXPECT_EQ(scope.place(first, firstDSP), c.firstResult);
    if (c.firstResult != 0) {
      EXPECT_EQ(Selectors(), (std::vector<int16_t>{10}));
      continue;
    }
    ASSERT_NE(firstDSP, nullptr);
    EXPECT_EQ(Selectors(), (std::vector<int16_t>{10, 15, 13, 12, 19}));
    const KlpRef descriptor = firstDSP->GetDescriptor();
    const auto word = reinterpret_cast<uintptr_t>(descriptor);
    EXPECT_EQ(intptr_t(seen[1].words[0]), c.codeResource) << "request 15 carries the card's code resource";
    EXPECT_EQ(seen[2].words,
              (std::vector<uintptr_t>{word, kHostValue, reinterpret_cast<uintptr_t>(firstDSP->GetShellClient())}));
    EXPECT_EQ(seen[3].words[0], word);
    EXPECT_EQ(seen[3].words[1], uintptr_t(kHostValue));
    EXPECT_EQ(intptr_t(seen[3].words[2]), -1024) << "mode 2 masks with -1024";
    EXPECT_EQ(intptr_t(seen[4].words[2]), -1024) << "query 35 answering 1 sends -1024";
    EXPECT_EQ(firstDSP->MaskValue(0), 11);
    EXPECT_EQ(firstDSP->MaskValue(1), 22);
    EXPECT_EQ(firstDSP->Query35Result(), 5);
    EXPECT_EQ(firstDSP->GetClientValue(), kHostValue);
    EXPECT_EQ(firstDSP->UseCount(), 1);
    EXPECT_EQ(scope.group().Cards()->size(), 1u);
    EXPECT_EQ(KlpTestLoadedCode(descriptor), (std::vector<int32_t>{0x123456, -0x800000 + 1, -1}));
    // Connections reach the card as host commands on the DSP's command port.
    auto* host = dynamic_cast<hostlib::CProcessDSP*>(firstDSP);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->ConnectInput(7, 1, 2, 5), 0);
    const auto commands = KlpTestCommands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().vector, 13 + c.commandBase);
    EXPECT_EQ(commands.back().words, (std::vector<int32_t>{1, 7, 1, 2, (5 + host->GetPortBase()) & 0xFFFFFF}));

    int32_t second = 0;
    hostlib::CDSP* secondDSP = nullptr;
    EXPECT_EQ(scope.place(second, secondDSP), c.secondResult);
    if (c.secondResult == 0) {
      EXPECT_NE(secondDSP, firstDSP) << "the first DSP has no room for a second instance";
      EXPECT_EQ(scope.group().DSPs()->size(), 2u);
    }
    // The instance goes; its DSP object goes with it and the card is released (request 11).
    seen.clear();
    EXPECT_EQ(scope.group().DeleteInstance(kCardType, first), 0);
    const auto released = Selectors();
    EXPECT_EQ(std::count(released.begin(), released.end(), 11), 1);
  }
}

// A DSP object that no instance uses goes with the next delete, and its card with it, released
// as the type releases it: the mode's request 14, query 35's request 20, then request 11 with
// the card's client value; the card leaves the list.
TEST(DSPCards, ADSPObjectThatNoInstanceUsesReleasesItsCardWhenItGoes) {
  struct Case {
    const char* what;
    bool attach;
  };
  const Case cases[] = {
      {"the host detached the DSP before deleting the instance", true},
      {"a DSP was found for the instance but never attached", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardScope scope({Card(18, 1)});
    int32_t id = 0;
    ASSERT_EQ(scope.group().CreateInstance(kCardType, &id), 0);
    hostlib::CDSP* dsp = nullptr;
    ASSERT_EQ(scope.type().FindOrCreateDSPGuarded(&dsp), 0);
    auto* process = static_cast<hostlib::IProcess2*>(scope.instance(id));
    if (c.attach) {
      ASSERT_EQ(process->AttachDSP(dsp), 0);
      ASSERT_EQ(process->DetachDSP(), 0);
    }
    const auto word = reinterpret_cast<uintptr_t>(dsp->GetDescriptor());
    seen.clear();
    EXPECT_EQ(scope.group().DeleteInstance(kCardType, id), 0);
    EXPECT_EQ(Selectors(), (std::vector<int16_t>{14, 20, 11}));
    EXPECT_EQ(CardReleases(), (std::vector<std::vector<uintptr_t>>{{word, kHostValue}}));
    EXPECT_TRUE(scope.group().DSPs()->empty());
    EXPECT_TRUE(scope.group().Cards()->empty());
  }
}

// A card whose DSP object cannot be set up is released with the client value the host gave it,
// the value a normal release sends; before the host gave one there is none to send.
TEST(DSPCards, AFailedSetUpReleasesTheCardWithItsClientValue) {
  struct Case {
    const char* what;
    int16_t refused;
    uintptr_t value;
  };
  const Case cases[] = {
      {"the host gives no client value (request 15)", 15, 0},
      {"the host refuses the DSP object (request 13)", 13, kHostValue},
      {"the host refuses the masks (request 12)", 12, kHostValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardScope scope({Card(18, 1)});
    int32_t id = 0;
    ASSERT_EQ(scope.group().CreateInstance(kCardType, &id), 0);
    refusals[c.refused] = -7201;
    seen.clear();
    hostlib::CDSP* dsp = nullptr;
    EXPECT_EQ(scope.type().FindOrCreateDSPGuarded(&dsp), -7201);
    EXPECT_EQ(dsp, nullptr);
    const auto word = reinterpret_cast<uintptr_t>(KlpTestDSP(0));
    EXPECT_EQ(CardReleases(), (std::vector<std::vector<uintptr_t>>{{word, c.value}}));
    EXPECT_TRUE(scope.group().DSPs()->empty());
    EXPECT_TRUE(scope.group().Cards()->empty());
    refusals.clear();
    EXPECT_EQ(scope.group().DeleteInstance(kCardType, id), 0);
  }
}

TEST(DSPCards, AFittingDSPIsSharedAndAResourceReused) {
  KlpTestCard big = Card(18, 1);
  big.info = KlpTestInfoRecord(kCycles * 4);  // room for three instances
  CardScope scope({big});
  int32_t a = 0, b = 0;
  hostlib::CDSP* first = nullptr;
  hostlib::CDSP* second = nullptr;
  ASSERT_EQ(scope.place(a, first), 0);
  ASSERT_EQ(scope.place(b, second), 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->UseCount(), 2);
  EXPECT_EQ(scope.group().GetDSPBudgetPerSample(first->GetDescriptor()), kCycles * 4 / 2 / 44100);
  // The broker's registration names the machine's first DSP, which still has room: reused.
  int32_t resource = 0, again = 0;
  EXPECT_EQ(scope.type().FindOrCreateResource(&resource), 0);
  EXPECT_EQ(scope.type().FindOrCreateResource(&again), 0);
  EXPECT_EQ(again, resource);
  EXPECT_EQ(scope.group().Resources()->size(), 1u);
}

TEST(DSPCards, WithoutCardsEveryResourceIsNewAndTheBudgetIsNothing) {
  CardScope scope({});
  EXPECT_EQ(scope.group().GetDSPBudgetPerSample(nullptr), 0);
  int32_t resource = 0, again = 0;
  EXPECT_EQ(scope.type().FindOrCreateResource(&resource), 0);
  EXPECT_EQ(scope.type().FindOrCreateResource(&again), 0);
  EXPECT_NE(again, resource);
}

// The module closes with instances still on their DSPs: the instances go before the DSP objects
// they use (no read of freed memory), and every DSP still held goes back to the host as a delete
// gives it back, with its client value.
TEST(DSPCards, TheGroupGoesWhileAnInstanceStillUsesItsDSPObject) {
  auto* scope = new CardScope({Card(18, 4)});
  std::vector<int32_t> ids(4);
  std::vector<uintptr_t> descriptors;
  for (int32_t& id : ids) {
    hostlib::CDSP* dsp = nullptr;
    ASSERT_EQ(scope->place(id, dsp), 0);
    descriptors.push_back(reinterpret_cast<uintptr_t>(dsp->GetDescriptor()));
  }
  ASSERT_EQ(scope->group().DeleteInstance(kCardType, ids[0]), 0);
  seen.clear();
  delete scope;
  EXPECT_EQ(KlpTestLiveShellCount(), 0);
  EXPECT_EQ(Selectors(), (std::vector<int16_t>{14, 20, 11, 14, 20, 11, 14, 20, 11}));
  EXPECT_EQ(CardReleases(),
            (std::vector<std::vector<uintptr_t>>{
                {descriptors[1], kHostValue}, {descriptors[2], kHostValue}, {descriptors[3], kHostValue}}));
}

TEST(DSPCards, AnUnknownOrUnboundCardTypeMakesNoDSPObject) {
  CardScope scope({Card(40, 1), Card(18, 1)});
  EXPECT_THROW(hostlib::GetNewCProcessDSP(KlpTestDSP(0)), std::runtime_error);
  int descriptor = 0;
  EXPECT_THROW(hostlib::GetNewCProcessDSP(&descriptor), std::runtime_error);
  std::unique_ptr<hostlib::CDSP> host(hostlib::GetNewCProcessDSP(KlpTestDSP(1)));
  EXPECT_NE(dynamic_cast<hostlib::CProcessDSP*>(host.get()), nullptr);
}

TEST(DSPCards, CodeLoadingResetsAForeignShellAndReadsSACDForPENModules) {
  struct Case {
    const char* what;
    uint32_t startShell;
    int32_t startCode;
    std::vector<RsrResource> resources;
    int32_t cardType;
    int32_t result;
    int32_t resets;
    std::vector<int32_t> code;
  };
  const RsrResource dspCode{KovaFourCC("DSPC"), kCodeResource, "", kCode};
  const RsrResource sacd{KovaFourCC("SACD"), kCodeResource, "", kCode};
  const RsrResource pen{KovaFourCC("PEN "), 1, "", {0}};
  const std::vector<int32_t> highFirst{0x123456, -0x800000 + 1, -1};
  const std::vector<int32_t> lowFirst{0x563412, 0x010080, -1};
  const Case cases[] = {
      {"default shell: loaded as is", 0, 0, {dspCode}, 18, 0, 0, highFirst},
      {"another shell runs: reset to the default first", KovaFourCC("Othr"), 0, {dspCode}, 18, 0, 1, highFirst},
      {"no code resource", 0, 0, {pen}, 18, -7061, 0, {}},
      {"'PEN ' module: SACD low byte first", 0, 0, {pen, sacd}, 18, 0, 0, lowFirst},
      {"'PEN ' module on an HXB2 DSP whose shell has code", KovaFourCC("Othr"), 1, {pen, sacd}, 26, -7059, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KlpTestCard card = Card(c.cardType, 1);
    card.shellId = c.startShell;
    card.shellCode = c.startCode;
    CardScope scope({card}, c.resources);
    int32_t id = 0;
    ASSERT_EQ(scope.group().CreateInstance(kPlainType, &id), 0);  // the resource file opens
    // The module's resource file is current while a DSP object is made, as in the host's calls.
    const int16_t previous = hostlib::EnterPlugInResFile();
    std::unique_ptr<hostlib::CDSP> dsp(hostlib::GetNewCProcessDSP(KlpTestDSP(0)));
    hostlib::LeavePlugInResFile(previous);
    dsp->AttachDescriptor(KlpTestDSP(0));
    EXPECT_EQ(hostlib::ResultOf([&] {
                dsp->LoadDSPCode(nullptr, kCodeResource);
                return 0;
              }),
              c.result);
    EXPECT_EQ(KlpTestResetCount(KlpTestDSP(0)), c.resets);
    EXPECT_EQ(KlpTestLoadedCode(KlpTestDSP(0)), c.code);
    dsp.reset();
    scope.group().DeleteInstance(kPlainType, id);
  }
}

TEST(DSPCards, CardQueriesOnEachCardSet) {
  struct Case {
    std::vector<KlpTestCard> cards;
    bool type18, hxb, dsp321, older, hxb2Dsp, type21or20;
  };
  const Case cases[] = {
      {{}, false, false, false, false, false, false},
      {{Card(18, 1, 0x10)}, true, false, false, false, false, false},
      {{Card(26, 2)}, false, true, false, false, true, false},
      {{Card(20, 1), Card(22, 1, 1 << 9)}, false, true, true, true, false, true},
  };
  for (const Case& c : cases) {
    CardScope scope(c.cards);
    const KlpRef first = KlpTestDSP(0);
    EXPECT_EQ(hostlib::IsCardTypePresent(18), c.type18);
    EXPECT_EQ(hostlib::IsHXBCardPresent(), c.hxb);
    EXPECT_EQ(hostlib::IsAnyDSP321Present(), c.dsp321);
    EXPECT_EQ(hostlib::IsOlderCardPresent(), c.older);
    EXPECT_EQ(hostlib::IsHXB2DSP(first), c.hxb2Dsp);
    EXPECT_EQ(hostlib::IsCardType21or20(first), c.type21or20);
    EXPECT_EQ(hostlib::IsCardType18(first), c.type18);
    EXPECT_EQ(hostlib::HasDSPFlagBit4(first), c.type18);
  }
}

// A type's capability query asks query 29 when the card library answers every descriptor query
// (the group found no card of the host's own kind 18 when it bound the library), else query 21.
TEST(DSPCards, CapabilityQueryFollowsTheCardLibraryPath) {
  class AskingType : public CardType {
   public:
    int32_t CallGroupSelector136(int16_t query, int32_t value, int32_t*, int32_t*) override {
      asked.emplace_back(query, value);
      return 0;
    }
    std::vector<std::pair<int16_t, int32_t>> asked;
  };
  struct Case {
    std::vector<KlpTestCard> cards;
    bool klpPath;
    int16_t query;
  };
  const Case cases[] = {
      {{}, true, 29},
      {{Card(18, 1)}, false, 21},
      {{Card(26, 2)}, true, 29},
      {{Card(21, 1), Card(18, 1)}, false, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards.size());
    CardScope scope(c.cards);
    EXPECT_EQ(hostlib::IsKlpPathForAllDescriptors(), c.klpPath);
    AskingType type;
    EXPECT_EQ(type.QueryGroupCapability(), 0);
    EXPECT_EQ(type.asked, (std::vector<std::pair<int16_t, int32_t>>{{c.query, 10}}));
  }
}

TEST(DSPCards, PrgLClientsHearTheMessageUntilOneFails) {
  CardScope scope({});
  KlpTestSetClients({{KovaFourCC("PrgL"), true, -1},
                     {KovaFourCC("Othr"), true, 0},
                     {KovaFourCC("PrgL"), false, 0},
                     {KovaFourCC("PrgL"), true, -50},
                     {KovaFourCC("PrgL"), true, 0}});
  EXPECT_EQ(hostlib::SendPrgLMessage(0x01020304), -50);
  const auto messages = KlpTestMessages();
  ASSERT_EQ(messages.size(), 2u);
  for (const auto& m : messages) {
    EXPECT_EQ(m.creator, KovaFourCC("PrgL"));
    EXPECT_EQ(m.code, 1002);
    EXPECT_EQ(m.argument.size(), 4u);
  }
}

TEST(DSPCards, TheGroupAnswersCodeInfoAndMemoryCallbacksWaitForTheGroupLock) {
  CardScope scope({Card(18, 1)});
  int32_t id = 0;
  hostlib::CDSP* dsp = nullptr;
  ASSERT_EQ(scope.place(id, dsp), 0);
  uint8_t name[32] = {};
  EXPECT_EQ(dsp->SGetDSPCodeInfo(1, name), 0);
  EXPECT_EQ(hostlib::PStrView(name), "Cards");
  int32_t percent = -1;
  EXPECT_EQ(dsp->SGetDSPCodeInfo(4, &percent), 0);
  EXPECT_EQ(percent, 100) << "one instance takes the whole DSP";

  // Selector 256 (an X-memory read) waits while another thread holds the group lock.
  std::atomic<bool> held{false}, done{false};
  std::thread holder([&] {
    scope.group().EnterLock();
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load());
    scope.group().LeaveLock();
  });
  while (!held) std::this_thread::yield();
  EXPECT_EQ(hostlib::DSPClientCallback(256)(dsp->GetDescriptor(), 1, 2, nullptr), 0);
  done = true;
  holder.join();
  EXPECT_EQ(hostlib::DSPClientCallback(300)(dsp->GetDescriptor(), 1, 2, nullptr), 0);
}

TEST(DSPCards, ResourcesReadAs24BitWordsOrRaw) {
  CardScope scope({}, {{KovaFourCC("DSPC"), 5, "", {1, 2, 3, 4}}, {KovaFourCC("SACD"), 5, "", {1, 2, 3}}});
  int32_t id = 0;
  ASSERT_EQ(scope.group().CreateInstance(kPlainType, &id), 0);
  auto words = [](KovaHandle block) {
    int32_t header[2];
    std::memcpy(header, *block, sizeof header);
    std::vector<int32_t> all(size_t(header[0]) + 1);
    std::memcpy(all.data() + 1, *block + sizeof header, size_t(header[0]) * 4);
    all[0] = header[1];
    ZxDisposeHandle(block);
    return all;
  };
  EXPECT_EQ(words(hostlib::ReadResource24(KovaFourCC("DSPC"), 5)), (std::vector<int32_t>{0, 0x010203}));
  EXPECT_EQ(words(hostlib::ReadResource24(KovaFourCC("SACD"), 5)), (std::vector<int32_t>{0, 0x030201}));
  KovaHandle raw = hostlib::ReadResourceRaw(KovaFourCC("DSPC"), 5);
  int32_t length = 0;
  std::memcpy(&length, *raw, 4);
  EXPECT_EQ(length, 4);
  EXPECT_EQ((*raw)[4 + 3], 4);
  ZxDisposeHandle(raw);
  EXPECT_EQ(hostlib::ReadResource24(KovaFourCC("DSPC"), 6), nullptr);
  scope.group().DeleteInstance(kPlainType, id);
}

TEST(DSPCards, DirectMIDIClientsRegisterWithTheInstancesSpecification) {
  CardScope scope({});
  int32_t id = 0;
  ASSERT_EQ(scope.group().CreateInstance(kPlainType, &id), 0);
  auto* process = dynamic_cast<hostlib::CDSPProcess*>(scope.group().FindType(kPlainType)->FindInstance(id));
  EXPECT_EQ(hostlib::RegisterDirectMIDIClient(7, process, 3), 0);
  EXPECT_EQ(hostlib::RegisterDirectMIDIClient(8, nullptr, nullptr, 0), 0);
  EXPECT_EQ(hostlib::UnregisterDirectMIDIClient(7), 0);
  const auto clients = TmxTestDirectMIDIClients();
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_EQ(clients[0].owner, static_cast<void*>(process));
  EXPECT_EQ(clients[0].spec.typeId, kPlainType);
  EXPECT_EQ(clients[0].flags, 3);
  EXPECT_FALSE(clients[0].registered);
  EXPECT_EQ(clients[1].spec.manufacturerId, KovaFourCC("XXXX"));
  EXPECT_TRUE(clients[1].registered);
  EXPECT_EQ(hostlib::UtilityPlaceholderC(), 1);
  scope.group().DeleteInstance(kPlainType, id);
}

TEST(DSPCards, MicrosecondWaitTakesAtLeastItsTime) {
  const uint64_t start = ZxMicroseconds();
  hostlib::WaitMicroseconds(2000);
  EXPECT_GE(ZxMicroseconds() - start, 2000u);
}

}  // namespace
}  // namespace hostcore_test
