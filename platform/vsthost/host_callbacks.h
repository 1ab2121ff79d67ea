// The host's side of the callback: what it answers a plug-in and the record of what the plug-in
// asked: how often each request came, and the first requests in order. The record stays the same
// size however long the plug-in runs, so a render of any length needs no more memory than a short one.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vst2/aeffect.h"

namespace vsthost {

// What the plug-in may learn about the thread that calls it.
enum ProcessLevel : VstInt32 {
  kProcessLevelUnknown = 0,
  kProcessLevelUser = 1,
  kProcessLevelRealtime = 2,
  kProcessLevelPrefetch = 3,
  kProcessLevelOffline = 4,
};

struct HostAnswers {
  // A plug-in gives up when the host answers version 0.
  VstIntPtr version = kVstVersion;
  VstIntPtr currentId = 0;
  VstIntPtr idle = 1;
  // Per pin, what the pin request answers: 0 means connected. Pins past the end are connected.
  std::vector<VstIntPtr> inputPins;
  std::vector<VstIntPtr> outputPins;
  // Without it the time request answers null, as a host without transport does.
  bool provideTime = true;
  // The interface answers the sample rate as a whole number.
  double sampleRate = 44100.0;
  VstInt32 blockSize = 512;
  VstInt32 inputLatency = 0;
  VstInt32 outputLatency = 0;
  VstIntPtr automate = 0;
  VstIntPtr updateDisplay = 1;
  VstIntPtr beginEdit = 1;
  VstIntPtr endEdit = 1;
  VstIntPtr ioChanged = 1;
  VstIntPtr sizeWindow = 1;
  std::string vendor = "Emberline";
  std::string product = "vst-host";
  VstInt32 vendorVersion = 1;
  // 1 yes, -1 no; anything not listed answers 0 (don't know).
  std::map<std::string, VstIntPtr, std::less<>> canDo{{"sendVstTimeInfo", 1}, {"sizeWindow", 1}, {"supplyIdle", 1}};
  VstInt32 processLevel = kProcessLevelUnknown;
};

struct HostCall {
  VstInt32 opcode = 0;
  VstInt32 index = 0;
  VstIntPtr value = 0;
  float opt = 0.0f;  // for automation, the parameter value
  VstIntPtr answer = 0;
  // Routed by the loading thread because the record was not yet known: the entry had not returned.
  bool beforeEntryReturned = false;
  std::string text;  // the capability asked for, for the can-do request
};

struct AutomationEvent {
  VstInt32 index = 0;
  float value = 0.0f;
};

// Answers may be changed between calls into the plug-in, not while it runs. The log may be read
// from any thread.
class HostCallbacks {
 public:
  // Enough for loading, opening and setting up a plug-in and for any test's burst of requests; a
  // long render only adds to the counts.
  static constexpr std::size_t kLoggedCalls = 4096;
  static constexpr std::size_t kLoggedAutomations = 4096;
  // Far more kinds of request than the interface has.
  static constexpr std::size_t kCountedOpcodes = 256;

  explicit HostCallbacks(HostAnswers answers = {}) : hostAnswers(std::move(answers)) {}

  HostCallbacks(const HostCallbacks&) = delete;
  HostCallbacks& operator=(const HostCallbacks&) = delete;

  // Never throws: a log entry that cannot be made is left out.
  VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt,
                   bool beforeEntryReturned) noexcept;

  HostAnswers& answers() noexcept { return hostAnswers; }
  const HostAnswers& answers() const noexcept { return hostAnswers; }
  // The record the time request hands out; its sample rate follows the answers.
  VstTimeInfo& timeInfo() noexcept { return time; }

  // The first kLoggedCalls requests since the log was last cleared, in order.
  std::vector<HostCall> calls() const;
  // The first kLoggedAutomations parameter changes the plug-in reported.
  std::vector<AutomationEvent> automations() const;
  // Every request of the kind, kept in the list or not.
  std::size_t count(VstInt32 opcode) const;
  // Requests that came after the list was full.
  std::size_t droppedCalls() const;
  void clearLog();
  // With recording off the host only answers: nothing is counted or listed. A benchmark turns it off
  // so that the log's lock is not what it measures; on by default.
  void setRecording(bool on) noexcept { recording.store(on, std::memory_order_relaxed); }

 private:
  VstIntPtr respond(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr) noexcept;
  // Out of the way of the answer, which a benchmark's plug-in asks for every block.
  [[gnu::noinline]] VstIntPtr answerAndRecord(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt,
                                              bool beforeEntryReturned) noexcept;
  void record(VstInt32 opcode, VstInt32 index, VstIntPtr value, const void* ptr, float opt,
                                VstIntPtr result, bool beforeEntryReturned) noexcept;
  void countCall(VstInt32 opcode);

  HostAnswers hostAnswers;
  VstTimeInfo time{.samplePos = 0.0,
                   .sampleRate = 44100.0,
                   .nanoSeconds = 0.0,
                   .ppqPos = 0.0,
                   .tempo = 120.0,
                   .barStartPos = 0.0,
                   .cycleStartPos = 0.0,
                   .cycleEndPos = 0.0,
                   .timeSigNumerator = 4,
                   .timeSigDenominator = 4,
                   .smpteOffset = 0,
                   .smpteFrameRate = 0,
                   .samplesToNextClock = 0,
                   .flags = 0};
  std::atomic<bool> recording{true};
  mutable std::mutex logLock;
  std::vector<HostCall> log;
  std::vector<AutomationEvent> automationLog;
  std::unordered_map<VstInt32, std::size_t> counts;
  std::size_t dropped = 0;
};

}  // namespace vsthost
