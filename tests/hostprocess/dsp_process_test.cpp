// Attaching a DSP object to a process and the engine connections around it; the DSP-card layer on
// a machine without cards.
#include "hostlib/process/dsp_process.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hostlib/core/dsp_process_type.h"
#include "hostlib/core/process_group.h"
#include "hostlib/core/tmx_error.h"
#include "hostlib/process/dsp.h"
#include "platform/kova/klp_test.h"
#include "tests/hostprocess/test_effect.h"

namespace {

using namespace hostlib;
using namespace hostprocesstest;

// Records every engine call; one call can be made to fail or to throw.
class RecordingConnections : public SPIQemConnectionsAPI {
 public:
  // Each activation override logs a tag built from its kind and the connection index, so listener
  // 2 being woken is logged as "+L2". The expected vectors in the tests compare directly against
  // these tags.
  int32_t ReactivateTalker(const SQemPlugInSpec*, int32_t k) override { return Record("+T", k); }
  int32_t DeactivateTalker(const SQemPlugInSpec*, int32_t k) override { return Record("-T", k); }
  int32_t ReactivateListener(const SQemPlugInSpec*, int32_t k) override { return Record("+L", k); }
  int32_t DeactivateListener(const SQemPlugInSpec*, int32_t k) override { return Record("-L", k); }
  // The manager value is 1 only while manager is set and nullManager is clear. The result is 0
  // with a manager and -5551 without. The ChangeConnections cases expect -5551 raised when there
  // is no manager, and -1 when the gestalt answers but reports no manager.
  int32_t Gestalt(uint32_t selector, intptr_t* value) override {
    *value = manager && !nullManager ? 1 : 0;
    return manager ? 0 : -5551;
  }
  // Logs the bracket around a batch of activations: a nonzero begin records "open" and zero
  // records "close".
  int32_t PrepareForConnections(int32_t begin) override {
    calls.push_back(begin ? "open" : "close");
    return 0;
  }
  int32_t PrepareForConnectionsStatus() override { return 0; }
  int32_t CreatePlugInSpec(uint32_t, uint32_t, uint32_t, SQemPlugInSpec*) override { return 0; }

  // The tag is logged before the throw check, so a call that throws still shows up in calls. A
  // call whose tag matches throwing raises std::runtime_error. Any other call answers its scripted
  // code from answers, or 0 when none is scripted.
  int32_t Record(const std::string& what, int32_t k) {
    const std::string call = what + std::to_string(k);
    calls.push_back(call);
    if (call == throwing) throw std::runtime_error("engine call " + call);
    auto found = answers.find(call);
    return found == answers.end() ? 0 : found->second;
  }

  bool manager = true;
  bool nullManager = false;  // the gestalt answers, but with no manager
  // Scripted return codes keyed by tag, such as "+L2"; calls not listed succeed.
  std::map<std::string, int32_t> answers;
  // Tag of the single call that throws; tests clear it to let every call through.
  std::string throwing;
  std::vector<std::string> calls;
};

// Fixture shared by the attach tests: SetUp sets the connections API, gives the DSP client value
// 77 and then calls Init. While the DSP is attached, 77 shows up as the effect's first info value.
struct Attached : testing::Test {
  RecordingConnections engine;
  // The three listeners L1–L3 and three talkers T1–T3 in every expected call list follow from this
  // count of three.
  TestEffect effect{3};
  CProcessDSP dsp;
  void SetUp() override {
    effect.SetConnectionsAPI(&engine);
    dsp.SetClientValue(77);
    effect.Init();
  }
  // Tests that uninitialise the effect themselves call Init again, so this Uninit always runs on
  // an initialised effect.
  void TearDown() override { effect.Uninit(); }
};

// With no connection manager, attach and detach make no engine calls at all, not even the
// open/close bracket. They still set and clear the connected state, the use count and the first
// info value.
TEST_F(Attached, WithoutConnectionManagerNothingIsCalled) {
  engine.manager = false;
  EXPECT_FALSE(effect.IsConnected());
  EXPECT_EQ(effect.AttachDSP(&dsp), 0);
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_TRUE(effect.IsConnected());
  EXPECT_EQ(effect.GetInfoValue1(), 77);
  EXPECT_EQ(dsp.UseCount(), 1);
  EXPECT_EQ(effect.DetachDSP(), 0);
  EXPECT_FALSE(effect.IsConnected());
  EXPECT_EQ(dsp.UseCount(), 0);
  EXPECT_EQ(effect.GetInfoValue1(), 0);
}

// Attach wakes all listeners before any talker. Detach reverses this order, silencing all talkers
// before any listener. Each batch sits inside a single open/close pair.
TEST_F(Attached, AttachWakesListenersThenTalkersInsideOneBracket) {
  EXPECT_EQ(effect.AttachDSP(&dsp), 0);
  const std::vector<std::string> expected = {"open", "+L1", "+L2", "+L3", "+T1", "+T2", "+T3", "close"};
  EXPECT_EQ(engine.calls, expected);
  EXPECT_TRUE(effect.IsConnected());
  engine.calls.clear();
  EXPECT_EQ(effect.DetachDSP(), 0);
  const std::vector<std::string> detached = {"open", "-T1", "-T2", "-T3", "-L1", "-L2", "-L3", "close"};
  EXPECT_EQ(engine.calls, detached);
  EXPECT_FALSE(effect.IsConnected());
}

// Listener 2 fails with -7200. Listener 1 and listener 2 are deactivated in the order they were
// tried; listener 3 and the talkers are never called. The attach is then fully undone and the
// engine's code is returned.
TEST_F(Attached, FailedListenerUndoesItselfAndTheAttach) {
  engine.answers["+L2"] = -7200;
  EXPECT_EQ(effect.AttachDSP(&dsp), -7200);
  const std::vector<std::string> expected = {"open", "+L1", "+L2", "-L1", "-L2", "close"};
  EXPECT_EQ(engine.calls, expected);
  EXPECT_FALSE(effect.IsConnected());
  EXPECT_EQ(effect.GetDSP(), nullptr);
  EXPECT_EQ(dsp.UseCount(), 0);
  EXPECT_EQ(effect.GetInfoValue1(), 0);
  EXPECT_EQ(effect.GetInfoValue2(), 0);
}

// kErrNothingToUndo from talker 1 counts as success. Input 2 is already connected, so its listener
// is skipped, which is why "+L2" is missing from the expected calls.
TEST_F(Attached, NothingToUndoCountsAsSuccessAndConnectedInputsAreSkipped) {
  engine.answers["+T1"] = kErrNothingToUndo;
  SQemConnection record{};
  effect.ConnectInput(2, &record);
  EXPECT_EQ(effect.AttachDSP(&dsp), 0);
  const std::vector<std::string> expected = {"open", "+L1", "+L3", "+T1", "+T2", "+T3", "close"};
  EXPECT_EQ(engine.calls, expected);
  // A failing talker on detach: the talkers come back and the DSP stays attached.
  engine.calls.clear();
  // Talker 2 fails on detach: talkers 1 and 2 are reactivated and the listeners are never touched.
  engine.answers["-T2"] = -7201;
  EXPECT_EQ(effect.DetachDSP(), -7201);
  EXPECT_EQ(effect.GetDSP(), &dsp);
  EXPECT_TRUE(effect.IsConnected());
  const std::vector<std::string> detach = {"open", "-T1", "-T2", "+T1", "+T2", "close"};
  EXPECT_EQ(engine.calls, detach);
}

// Two effects share one DSP. The use count rises once per attach and drops once per Uninit, so
// Uninit also detaches. The manager is switched off so that no engine calls happen.
TEST_F(Attached, LastUserReinitialisesTheShellAtUninit) {
  engine.manager = false;
  TestEffect other;
  other.SetConnectionsAPI(&engine);
  other.Init();
  effect.AttachDSP(&dsp);
  other.AttachDSP(&dsp);
  EXPECT_EQ(dsp.UseCount(), 2);
  other.Uninit();
  EXPECT_EQ(dsp.UseCount(), 1);
  effect.Uninit();
  EXPECT_EQ(dsp.UseCount(), 0);
  // Re-initialises the effect so TearDown's Uninit stays balanced.
  effect.Init();  // for TearDown
}

// IID_IProcess2 yields the effect's IProcess2 base, and each successful query is paired with a
// Release. An unknown GUID gives kE_NOINTERFACE and writes null into out, replacing the pointer
// left from the previous query.
TEST(DspProcess, ComponentInterfaceAnswersItsIdentifiers) {
  TestEffect effect;
  void* out = nullptr;
  EXPECT_EQ(effect.NonDelegatingQueryInterface(IID_IProcess2, &out), 0);
  EXPECT_EQ(out, static_cast<IProcess2*>(&effect));
  static_cast<IProcess2*>(out)->Release();
  EXPECT_EQ(effect.NonDelegatingQueryInterface(IID_IProcess, &out), 0);
  static_cast<IProcess2*>(out)->Release();
  const KRM::GUID other{0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(effect.NonDelegatingQueryInterface(other, &out), KRM::kE_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // The remaining calls check that the value set by SetValue is read back by GetValue and that
  // ClearValue returns it to 0.
  EXPECT_EQ(effect.CallPrecGestalt(), 0);
  EXPECT_EQ(effect.SetValue(9), 0);
  EXPECT_EQ(effect.GetValue(), 9);
  EXPECT_EQ(effect.ClearValue(), 0);
  EXPECT_EQ(effect.GetValue(), 0);
}

// An owner type that answers each capability query with three times the query, fails query 61,
// throws at query 60, and keeps the info values its instances show at every notice.
class OwnerType : public CDSPProcessType {
 public:
  int32_t GetInputChannelCount(int32_t, int16_t*) override { return 0; }
  int32_t GetOutputChannelCount(int32_t, int16_t*) override { return 0; }
  // Query 60 throws CTMXError. Query 61 writes 183 into the answer but returns -5. Every other
  // query answers three times itself, for example 5 gives 15 and -1 gives -3.
  int32_t QueryCapability(int32_t query, int32_t* answer) override {
    if (query == 60) throw CTMXError(-7400);
    *answer = 3 * query;
    return query == 61 ? -5 : 0;
  }
  // Captures both info values at the moment of the notice, so a test sees what the process held
  // when the owner was told.
  int32_t ProcessDSPNotice(CDSPProcess* process) override {
    notices.emplace_back(process->GetInfoValue1(), process->GetInfoValue2());
    return 0;
  }
  std::vector<std::pair<int32_t, int32_t>> notices;
};

// The 64-bit answer repeats the 32-bit answer in both halves: 15 gives 0x0000000F0000000F, and -3
// gives 0xFFFFFFFD in each half. A throw, an error code or a missing owner type answer 0 on both
// paths.
TEST(DspProcess, OwnerTypeQueriesAnswerThroughTheOwnerType) {
  struct Case {
    bool owner;
    int32_t query;
    int32_t answer;
    int64_t answer64;
  } const cases[] = {
      {true, 5, 15, 0x0000000F0000000FLL},
      {true, -1, -3, int64_t(0xFFFFFFFDFFFFFFFDULL)},
      {true, 60, 0, 0},  // the owner throws
      {true, 61, 0, 0},  // the owner answers an error
      {false, 5, 0, 0},
  };
  OwnerType owner;
  for (const auto& c : cases) {
    TestEffect effect;
    // A null owner type covers the case with no owner.
    effect.SetOwnerType(c.owner ? static_cast<IProcessType2*>(&owner) : nullptr);
    // The queries go through the IProcess2 reference, so the interface entry points are the ones
    // tested.
    IProcess2& process = effect;
    EXPECT_EQ(process.OwnerTypeQuery(c.query), c.answer) << c.query;
    EXPECT_EQ(process.OwnerTypeQuery64(c.query), c.answer64) << c.query;
  }
}

TEST_F(Attached, OwnerTypeHearsOfEveryAttachAndDetach) {
  OwnerType owner;
  effect.SetOwnerType(static_cast<IProcessType2*>(&owner));
  int descriptor = 0;
  dsp.SetDescriptor(&descriptor);
  // The second info value is expected to hold the descriptor's address cut to 32 bits, so the
  // expectation is built the same way.
  const auto shown = int32_t(reinterpret_cast<intptr_t>(&descriptor));
  using Notices = std::vector<std::pair<int32_t, int32_t>>;

  ASSERT_EQ(effect.AttachDSP(&dsp), 0);
  EXPECT_EQ(owner.notices, (Notices{{77, shown}}));
  ASSERT_EQ(effect.DetachDSP(), 0);
  EXPECT_EQ(owner.notices, (Notices{{77, shown}, {0, 0}}));

  // A failed attach tells the owner that the DSP went again.
  owner.notices.clear();
  // Talker 1 fails, yet the owner still receives the attach notice and then a (0, 0) notice when
  // the attach is undone.
  engine.answers["+T1"] = -7200;
  EXPECT_EQ(effect.AttachDSP(&dsp), -7200);
  EXPECT_EQ(owner.notices, (Notices{{77, shown}, {0, 0}}));
}

// A group whose type-ID query answers as a test sets it, for the spec fill of every engine call.
class TypeIDsGroup : public CProcessGroup {
 public:
  // Returns the name "IDs" through PStrAssign with a limit of n + 1.
  int32_t GetGroupNameC(uint8_t* out, int16_t n) override {
    PStrAssign(out, "IDs", n + 1);
    return 0;
  }
  // Writes nothing to the out-parameters; a nonzero answer makes the spec fill fail.
  int32_t GetTypeIDs(uint32_t, uint32_t*, uint32_t*, uint32_t*) override { return answer; }
  int32_t answer = 0;
};

// An engine call that throws, or a spec fill whose type-ID query fails, is undone as a failing
// call is: a failed attach leaves no DSP object behind, and a failed detach leaves the DSP
// attached with its talkers and listeners as they were.
TEST_F(Attached, FailuresThatThrowAreUndoneFully) {
  // Types and groups live as long as the module in a host: these outlive every process here.
  static auto* group = new TypeIDsGroup;
  // The lambda runs once, so the type is built and tied to the group only on the first run.
  static auto* type = [] {
    auto* made = new FakeType(0);
    made->SetGroup(group);
    return made;
  }();
  // With a process type set, the spec fill reaches group->GetTypeIDs before the engine calls.
  effect.SetProcessType(type);
  struct Case {
    const char* what;
    bool attach;           // else the DSP is attached first and the detach fails
    const char* throwing;  // the engine call that throws, or null
    int32_t typeIDs;       // the type-ID query's answer
    int32_t result;
    std::vector<std::string> calls;
  } const cases[] = {
      {"attach: a listener throws", true, "+L2", 0, -7401, {"open", "+L1", "+L2", "-L1", "-L2", "close"}},
      {"attach: a talker throws",
       true,
       "+T2",
       0,
       -7401,
       {"open", "+L1", "+L2", "+L3", "+T1", "+T2", "-T1", "-T2", "-L1", "-L2", "-L3", "close"}},
      {"attach: the type-ID query fails", true, nullptr, -7125, -7125, {"open", "close"}},
      {"detach: a talker throws", false, "-T2", 0, -7401, {"open", "-T1", "-T2", "+T1", "+T2", "close"}},
      {"detach: a listener throws",
       false,
       "-L2",
       0,
       -7401,
       {"open", "-T1", "-T2", "-T3", "-L1", "-L2", "+L1", "+L2", "+T1", "+T2", "+T3", "close"}},
      {"detach: the type-ID query fails", false, nullptr, -7125, -7125, {"open", "close"}},
  };
  // Each case first clears the throw and the type-ID failure, so the preparatory attach for the
  // detach cases succeeds. Only then is the case's fault armed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine.throwing.clear();
    group->answer = 0;
    if (!c.attach) {
      ASSERT_EQ(effect.AttachDSP(&dsp), 0);
    }
    engine.calls.clear();
    engine.throwing = c.throwing != nullptr ? c.throwing : "";
    group->answer = c.typeIDs;
    EXPECT_EQ(c.attach ? effect.AttachDSP(&dsp) : effect.DetachDSP(), c.result);
    EXPECT_EQ(engine.calls, c.calls);
    // Only the detach cases leave the DSP attached; they are detached cleanly so the next case
    // starts detached. The type-ID cases show the spec fill failing between open and close, before
    // any activation call.
    const bool stays = !c.attach;
    EXPECT_EQ(effect.GetDSP(), stays ? &dsp : nullptr);
    EXPECT_EQ(dsp.UseCount(), stays ? 1 : 0);
    EXPECT_EQ(effect.IsConnected(), stays);
    EXPECT_EQ(effect.GetInfoValue1(), stays ? 77 : 0);
    if (stays) {
      engine.throwing.clear();
      group->answer = 0;
      ASSERT_EQ(effect.DetachDSP(), 0);
    }
  }
  // Clears the process type before the fixture's TearDown.
  effect.SetProcessType(nullptr);
}

// Unlike detach, ChangeConnections handles listeners before talkers in both directions. A failure
// rolls back only the calls made so far in the current kind and raises CTMXError with the engine's
// code: after "-T2" fails, T1 and T2 come back but the listeners stay deactivated. Without a
// usable manager, nothing reaches the engine.
TEST_F(Attached, ChangeConnectionsRunsListenersThenTalkersInOneBracket) {
  struct Case {
    const char* what;
    bool reactivate;
    const char* failing;  // the call answering -7201, or null
    bool manager, nullManager;
    int32_t raised;  // 0: no exception
    std::vector<std::string> calls;
  } const cases[] = {
      {"reactivate", true, nullptr, true, false, 0, {"open", "+L1", "+L2", "+L3", "+T1", "+T2", "+T3", "close"}},
      {"deactivate", false, nullptr, true, false, 0, {"open", "-L1", "-L2", "-L3", "-T1", "-T2", "-T3", "close"}},
      {"talker fails",
       false,
       "-T2",
       true,
       false,
       -7201,
       {"open", "-L1", "-L2", "-L3", "-T1", "-T2", "+T1", "+T2", "close"}},
      {"listener fails", true, "+L1", true, false, -7201, {"open", "+L1", "-L1", "close"}},
      {"no connection manager", true, nullptr, false, false, -5551, {}},
      {"null connection manager", true, nullptr, true, true, -1, {}},
  };
  for (const auto& c : cases) {
    engine.calls.clear();
    engine.answers.clear();
    if (c.failing != nullptr) engine.answers[c.failing] = -7201;
    engine.manager = c.manager;
    engine.nullManager = c.nullManager;
    int32_t raised = 0;
    // Only CTMXError is caught; any other exception fails the test.
    try {
      effect.ChangeConnections(c.reactivate);
    } catch (const CTMXError& error) {
      raised = error.Code();
    }
    EXPECT_EQ(raised, c.raised) << c.what;
    EXPECT_EQ(engine.calls, c.calls) << c.what;
  }
}

// After KlpTestReset there are no cards, so card types 18 and 29 are absent. A driver start result
// of -3 turns the presence check into a CTMXError.
TEST(DspCardLayer, WithoutCardsNothingIsPresent) {
  KlpTestReset();
  EXPECT_FALSE(IsCardTypePresent(18));
  EXPECT_FALSE(IsCardTypePresent(29));
  KlpTestSetDriverStartResult(-3);
  EXPECT_THROW(IsCardTypePresent(18), CTMXError);
  KlpTestReset();
  // A null descriptor, or one the library cannot identify, makes GetNewCProcessDSP throw
  // std::runtime_error.
  EXPECT_THROW(GetNewCProcessDSP(nullptr), std::runtime_error);
  // A descriptor whose card type the library cannot tell makes no DSP object; a host card does.
  int notADescriptor = 0;
  EXPECT_THROW(GetNewCProcessDSP(&notADescriptor), std::runtime_error);
  // A single type-18 card is installed, and KlpTestDSP(0) supplies a descriptor for it.
  KlpTestCard card;
  card.type = 18;
  KlpTestSetCards({card});
  KlpRef fakeDescriptor = KlpTestDSP(0);
  CDSP* made = GetNewCProcessDSP(fakeDescriptor);
  ASSERT_NE(dynamic_cast<CProcessDSP*>(made), nullptr);
  // After AttachDescriptor the object can be found by its descriptor; deleting it removes it from
  // that lookup.
  made->AttachDescriptor(fakeDescriptor);
  EXPECT_EQ(CDSP::FindByDescriptor(fakeDescriptor), made);
  auto* host = static_cast<CProcessDSP*>(made);
  // The commands reach the card's library and answer without effect on the instance.
  EXPECT_EQ(host->ConnectInput(1, 0, 1, 5), 0);
  EXPECT_EQ(host->DisconnectOutput(1, 0, 2), 0);
  EXPECT_EQ(host->SetAddressPair(3, 4), 0);
  int16_t a = 0, b = 0;
  host->GetAddressPair(&a, &b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(made->GetKind(), 2);
  delete made;
  EXPECT_EQ(CDSP::FindByDescriptor(fakeDescriptor), nullptr);
  KlpTestReset();

  // Card types 25 and 31 share a base, and type 19 has none, giving -1.
  struct Case {
    int32_t card, base;
  } const bases[] = {{10, 1072}, {18, 60960}, {20, 61056}, {21, 61072}, {25, 61120}, {31, 61120}, {19, -1}};
  for (const auto& c : bases) EXPECT_EQ(GetDSPCodeResourceBase(c.card), c.base) << c.card;
  // DSPClientCallback returns a callable; with all-null arguments, selectors 255 and 274 answer 0.
  EXPECT_EQ(DSPClientCallback(255)(nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(DSPClientCallback(274)(nullptr, 0, 0, nullptr), 0);
  // A descriptor without a DSP object of ours gets the library's own answer.
  EXPECT_EQ(DSPClientCallback(266)(nullptr, 0, 0, nullptr), SInitShell(nullptr));
}

// Each case resets the test library, so only that case's printed messages are inspected.
TEST(DspCardLayer, StateDataIsCheckedBeforeAnythingIsSent) {
  KlpTestReset();
  CProcessDSP dsp;
  const std::int32_t state[4] = {1, 2, 3, 4};
  struct Case {
    const std::int32_t* state;
    size_t bytes;
    std::int32_t count;
    std::int32_t result;
    const char* message;
  } const cases[] = {
      {nullptr, 0, 1, -108, ".CProcessDSP::SetStateData anXStateMem == NULL."},
      {state, sizeof state, 5, -108, ";CProcessDSP::SetStateData anXStateMem valid, but too small!"},
      {state, sizeof state, 4, 0, nullptr},
  };
  for (const auto& c : cases) {
    KlpTestReset();
    // Four int32 values fill 16 bytes. A count of 5 exceeds them and is refused with -108 and the
    // "too small" message, while a count of 4 passes silently. A null pointer is refused before
    // its size is looked at.
    EXPECT_EQ(dsp.SetStateData(c.state, c.bytes, c.count, nullptr, 0, 0, 0, 0, 0, 0), c.result) << c.count;
    const auto printed = KlpTestPrinted();
    if (c.message != nullptr) {
      ASSERT_EQ(printed.size(), 1u);
      EXPECT_EQ(printed[0], c.message);
    } else {
      EXPECT_TRUE(printed.empty());
    }
  }
  std::int32_t time = 5;
  // The time of day is written as 0 over the 5 put there beforehand.
  EXPECT_EQ(dsp.GetCurrentTimeOfDay(&time), 0);
  EXPECT_EQ(time, 0);
  EXPECT_EQ(dsp.ReadCounter(1, 0, -1, &time), 0);
  EXPECT_EQ(dsp.HostCommand11(1 << 24 | 5, 2, 3), 0);
  KlpTestReset();
}

// NumberToBitText writes the lowest n bits, most significant first: 5 in 4 bits gives "0101", and
// 0xFF in 3 bits gives "111". BitTextToNumber throws CTMXError on any character other than 0 or 1.
TEST(DspCardLayer, BitTexts) {
  EXPECT_EQ(NumberToBitText(5, 4), "0101");
  EXPECT_EQ(NumberToBitText(0xFF, 3), "111");
  EXPECT_EQ(BitTextToNumber("0101"), 5u);
  EXPECT_THROW(BitTextToNumber("01a"), CTMXError);
}

}  // namespace
