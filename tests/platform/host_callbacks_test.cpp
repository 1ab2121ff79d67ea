// The host services as the plug-in base asks for them: each request reaches the host with its
// arguments where the interface puts them, the host answers what it was told to, and the plug-in
// reads the answer the right way round.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/vst2/audioeffect.h"
#include "platform/vsthost/callback_router.h"
#include "platform/vsthost/vst_host.h"

namespace {

using vsthost::HostAnswers;
using vsthost::HostCall;

// Minimal effect whose using-declaration makes callHost callable by the tests, to send requests
// the base has no method for.
class ServiceEffect : public AudioEffectX {
 public:
  explicit ServiceEffect(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, 2) {}
  void processReplacing(float**, float**, VstInt32) noexcept override {}
  using AudioEffect::callHost;
};

// Distinct values, such as latencies 11 and 22, so each service shows which answer it got; the
// table expects input pin 0 answered 0, input pin 1 answered 1, output pin 0 answered 1 and output
// pin 5 answered 0.
HostAnswers serviceAnswers() {
  HostAnswers answers;
  answers.version = 2300;
  answers.currentId = fourCharCode('A', 'b', 'c', 'd');
  answers.inputPins = {0, 1};
  answers.outputPins = {1};
  answers.sampleRate = 96000.0;
  answers.blockSize = 333;
  answers.inputLatency = 11;
  answers.outputLatency = 22;
  answers.vendorVersion = 5;
  answers.processLevel = vsthost::kProcessLevelRealtime;
  return answers;
}

class HostServices : public ::testing::Test {
 protected:
  // The log is cleared after attaching, so requests made while loading do not count in the tests.
  void SetUp() override {
    ASSERT_TRUE(host.attach([](audioMasterCallback audioMaster) {
      return (new ServiceEffect(audioMaster))->getAeffect();
    })) << host.error();
    host.callbacks().clearLog();
  }
  // The cast holds because the entry in SetUp always builds a ServiceEffect.
  ServiceEffect& effect() { return *static_cast<ServiceEffect*>(host.effect()->object); }

  vsthost::Host host{serviceAnswers()};
};

TEST_F(HostServices, EachServiceArrivesWithItsArgumentsAndIsAnswered) {
  // ask returns nullopt when the plug-in method gives no answer, as for masterIdle; pluginSees is
  // what the method hands back after reading the host's answer.
  struct Service {
    const char* name;
    std::function<std::optional<VstIntPtr>(ServiceEffect&)> ask;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    VstIntPtr hostAnswer;
    std::optional<VstIntPtr> pluginSees;
  };
  // Writable arrays, since the request's pointer argument is not const.
  char capability[] = "sizeWindow";
  char unknownCapability[] = "offline";
  const Service services[] = {
      {"version", [](ServiceEffect& e) { return e.getMasterVersion(); }, audioMasterVersion, 0, 0, 2300, 2300},
      {"current id", [](ServiceEffect& e) { return e.getCurrentUniqueId(); }, audioMasterCurrentId, 0, 0,
       fourCharCode('A', 'b', 'c', 'd'), fourCharCode('A', 'b', 'c', 'd')},
      {"idle", [](ServiceEffect& e) { return e.masterIdle(), std::nullopt; }, audioMasterIdle, 0, 0, 1, std::nullopt},
      {"update display", [](ServiceEffect& e) { return e.updateDisplay(); }, audioMasterUpdateDisplay, 0, 0, 1, 1},
      {"begin edit", [](ServiceEffect& e) { return e.beginEdit(3); }, audioMasterBeginEdit, 3, 0, 1, 1},
      {"end edit", [](ServiceEffect& e) { return e.endEdit(3); }, audioMasterEndEdit, 3, 0, 1, 1},
      {"io changed", [](ServiceEffect& e) { return e.ioChanged(); }, audioMasterIOChanged, 0, 0, 1, 1},
      {"size window", [](ServiceEffect& e) { return e.sizeWindow(300, 200); }, audioMasterSizeWindow, 300, 200, 1, 1},
      {"input latency", [](ServiceEffect& e) { return e.getInputLatency(); }, audioMasterGetInputLatency, 0, 0, 11, 11},
      {"output latency", [](ServiceEffect& e) { return e.getOutputLatency(); }, audioMasterGetOutputLatency, 0, 0, 22,
       22},
      {"sample rate", [](ServiceEffect& e) { return static_cast<VstIntPtr>(e.updateSampleRate()); },
       audioMasterGetSampleRate, 0, 0, 96000, 96000},
      {"block size", [](ServiceEffect& e) { return e.updateBlockSize(); }, audioMasterGetBlockSize, 0, 0, 333, 333},
      // The pin request answers 0 for a connected pin; value 0 asks about an input, 1 an output.
      {"input 0 connected", [](ServiceEffect& e) { return e.isInputConnected(0); }, audioMasterPinConnected, 0, 0, 0,
       1},
      {"input 1 not connected", [](ServiceEffect& e) { return e.isInputConnected(1); }, audioMasterPinConnected, 1, 0,
       1, 0},
      {"output 0 not connected", [](ServiceEffect& e) { return e.isOutputConnected(0); }, audioMasterPinConnected, 0, 1,
       1, 0},
      {"output 5 connected", [](ServiceEffect& e) { return e.isOutputConnected(5); }, audioMasterPinConnected, 5, 1, 0,
       1},
      {"process level", [](ServiceEffect& e) { return e.getCurrentProcessLevel(); }, audioMasterGetCurrentProcessLevel,
       0, 0, vsthost::kProcessLevelRealtime, vsthost::kProcessLevelRealtime},
      {"vendor version", [](ServiceEffect& e) { return e.callHost(audioMasterGetVendorVersion); },
       audioMasterGetVendorVersion, 0, 0, 5, 5},
      {"can do", [&capability](ServiceEffect& e) { return e.callHost(audioMasterCanDo, 0, 0, capability); },
       audioMasterCanDo, 0, 0, 1, 1},
      {"cannot say",
       [&unknownCapability](ServiceEffect& e) { return e.callHost(audioMasterCanDo, 0, 0, unknownCapability); },
       audioMasterCanDo, 0, 0, 0, 0},
      {"unanswered request", [](ServiceEffect& e) { return e.callHost(audioMasterWantMidi, 1, 2); },
       audioMasterWantMidi, 1, 2, 0, 0},
  };

  // Each service must cause exactly one request, made after the entry returned, with its index,
  // value and the host's answer recorded.
  for (const Service& service : services) {
    SCOPED_TRACE(service.name);
    host.callbacks().clearLog();
    const std::optional<VstIntPtr> seen = service.ask(effect());
    const std::vector<HostCall> calls = host.callbacks().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].opcode, service.opcode);
    EXPECT_EQ(calls[0].index, service.index);
    EXPECT_EQ(calls[0].value, service.value);
    EXPECT_EQ(calls[0].answer, service.hostAnswer);
    EXPECT_FALSE(calls[0].beforeEntryReturned);
    EXPECT_EQ(seen, service.pluginSees);
  }
}

// Each automation is logged as index and value in call order; the value arrives through the float
// argument, here 0.75f for the first.
TEST_F(HostServices, AutomationIsRecordedWithIndexAndValueInOrder) {
  effect().setParameterAutomated(1, 0.75f);
  effect().setParameterAutomated(0, 0.125f);
  const auto automations = host.callbacks().automations();
  ASSERT_EQ(automations.size(), 2u);
  EXPECT_EQ(automations[0].index, 1);
  EXPECT_EQ(automations[0].value, 0.75f);
  EXPECT_EQ(automations[1].index, 0);
  EXPECT_EQ(automations[1].value, 0.125f);

  const std::vector<HostCall> calls = host.callbacks().calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].opcode, audioMasterAutomate);
  EXPECT_EQ(calls[0].opt, 0.75f);
  EXPECT_EQ(host.callbacks().count(audioMasterAutomate), 2u);
}

// With kLoggedCalls as N, 6N time and automation requests plus 10000 invented ones arrive, only N
// are kept and the rest are counted as dropped, while per-opcode counts stay exact.
TEST_F(HostServices, TheLogStaysTheSameSizeHoweverLongThePlugInRuns) {
  // A render asks for the time on every block; hours of blocks must not fill the memory.
  constexpr std::size_t kRounds = vsthost::HostCallbacks::kLoggedCalls * 3;
  for (std::size_t round = 0; round < kRounds; ++round) {
    effect().getTimeInfo(0);
    effect().setParameterAutomated(0, 0.5f);
  }
  // Requests the interface does not have, each a new kind.
  for (VstInt32 invented = 100000; invented < 110000; ++invented) effect().callHost(invented);

  // A reference, so the checks after clearLog see the log's new state.
  const vsthost::HostCallbacks& log = host.callbacks();
  EXPECT_EQ(log.calls().size(), vsthost::HostCallbacks::kLoggedCalls);
  EXPECT_EQ(log.automations().size(), vsthost::HostCallbacks::kLoggedAutomations);
  EXPECT_EQ(log.count(audioMasterGetTime), kRounds);
  EXPECT_EQ(log.count(audioMasterAutomate), kRounds);
  EXPECT_EQ(log.droppedCalls(), 2 * kRounds + 10000 - vsthost::HostCallbacks::kLoggedCalls);
  // The list keeps the first requests, in order.
  EXPECT_EQ(log.calls()[0].opcode, audioMasterGetTime);
  EXPECT_EQ(log.calls()[1].opcode, audioMasterAutomate);

  // Clearing also resets the per-opcode counts and the dropped count, and logging starts again
  // from empty.
  host.callbacks().clearLog();
  EXPECT_EQ(log.count(audioMasterGetTime), 0u);
  EXPECT_EQ(log.droppedCalls(), 0u);
  effect().getTimeInfo(0);
  ASSERT_EQ(log.calls().size(), 1u);
  EXPECT_EQ(log.count(audioMasterGetTime), 1u);
}

// The time record is the host's own object, and it follows the sample rate set on the host, here
// 48000; with provideTime off the request answers null.
TEST_F(HostServices, TimeInfoIsTheHostsOwnAndFollowsTheSampleRateItSet) {
  host.setSampleRate(48000.0f);
  VstTimeInfo* time = effect().getTimeInfo(0);
  EXPECT_EQ(time, &host.callbacks().timeInfo());
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->sampleRate, 48000.0);
  EXPECT_EQ(time->timeSigNumerator, 4);
  EXPECT_EQ(effect().updateSampleRate(), 48000.0);

  host.setBlockSize(128);
  EXPECT_EQ(effect().updateBlockSize(), 128);

  host.callbacks().answers().provideTime = false;
  EXPECT_EQ(effect().getTimeInfo(0), nullptr);
}

// A 100-character vendor comes back as 63 characters and a terminator; byte 64 still holds '#', so
// nothing is written past the 64-byte text buffer.
TEST_F(HostServices, HostStringsAreBoundedToTheTextBuffer) {
  host.callbacks().answers().vendor = std::string(100, 'v');
  std::array<char, 128> buffer;
  buffer.fill('#');
  EXPECT_EQ(effect().callHost(audioMasterGetVendorString, 0, 0, buffer.data()), 1);
  EXPECT_EQ(std::string(buffer.data()), std::string(63, 'v'));
  EXPECT_EQ(buffer[64], '#');

  EXPECT_EQ(effect().callHost(audioMasterGetProductString, 0, 0, buffer.data()), 1);
  EXPECT_STREQ(buffer.data(), "vst-host");
}

// answers() gives the live answers, read again on each request, so a change after loading is seen
// at once.
TEST_F(HostServices, AnswersChangedAfterLoadingAreUsed) {
  host.callbacks().answers().outputLatency = 512;
  EXPECT_EQ(effect().getOutputLatency(), 512);
}

// The shared callback finds the host by the record's address; an unknown record or null gets 0 and
// is not logged.
TEST(HostRouting, RecordsNobodyKnowsGetNoAnswerAndAreNotLogged) {
  vsthost::Host host;
  ASSERT_TRUE(host.attach([](audioMasterCallback audioMaster) {
    return (new ServiceEffect(audioMaster))->getAeffect();
  })) << host.error();
  host.callbacks().clearLog();
  AEffect stranger{};
  const audioMasterCallback callback = vsthost::routedHostCallback();
  EXPECT_EQ(callback(&stranger, audioMasterVersion, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(callback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f), 0);
  EXPECT_TRUE(host.callbacks().calls().empty());

  // After close the address is forgotten, even by a thread that has just been routed from it: a new
  // record there must not reach this host.
  AEffect* closed = host.effect();
  // This host uses the default answers, so the version is kVstVersion rather than 2300.
  EXPECT_EQ(callback(closed, audioMasterVersion, 0, 0, nullptr, 0.0f), kVstVersion);
  host.callbacks().clearLog();
  host.close();
  EXPECT_EQ(callback(closed, audioMasterVersion, 0, 0, nullptr, 0.0f), 0);
  EXPECT_TRUE(host.callbacks().calls().empty());

  // A record bound to another host after the last call reaches that host.
  vsthost::HostCallbacks first;
  vsthost::HostCallbacks second;
  // Binding ties a record's address to a set of callbacks; after unbinding, the same address can
  // be bound to another one, and each set counts only its own request.
  vsthost::bindRecord(&stranger, first);
  EXPECT_EQ(callback(&stranger, audioMasterVersion, 0, 0, nullptr, 0.0f), kVstVersion);
  vsthost::unbindRecord(&stranger);
  vsthost::bindRecord(&stranger, second);
  EXPECT_EQ(callback(&stranger, audioMasterVersion, 0, 0, nullptr, 0.0f), kVstVersion);
  vsthost::unbindRecord(&stranger);
  EXPECT_EQ(first.count(audioMasterVersion), 1u);
  EXPECT_EQ(second.count(audioMasterVersion), 1u);
}

// With recording off, requests are still answered but neither logged nor counted, so the count
// after recording resumes is 1, not 2.
TEST_F(HostServices, WithRecordingOffTheHostAnswersButKeepsNoLog) {
  host.callbacks().setRecording(false);
  EXPECT_EQ(effect().getOutputLatency(), 22);
  effect().setParameterAutomated(0, 0.5f);
  EXPECT_TRUE(host.callbacks().calls().empty());
  EXPECT_TRUE(host.callbacks().automations().empty());
  EXPECT_EQ(host.callbacks().count(audioMasterGetOutputLatency), 0u);

  host.callbacks().setRecording(true);
  EXPECT_EQ(effect().getOutputLatency(), 22);
  EXPECT_EQ(host.callbacks().count(audioMasterGetOutputLatency), 1u);
}

}  // namespace
