/*
 * Answers a plug-in's requests to its host from the configured hostAnswers and, while recording is
 * on, logs each call. answer is the entry. With recording off it costs one relaxed load before
 * respond, so no lock is taken. answerAndRecord responds first and then logs under logLock. The
 * call log, automation list and per-request counts are all bounded. Readers copy them out under
 * the same lock, so another thread can inspect them while the plug-in keeps calling.
 */
#include "platform/vsthost/host_callbacks.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vsthost {

namespace {

// Text handed to the plug-in: the buffers of these requests are 64 bytes by convention. Out of line,
// like every answer that calls something, so the answers a plug-in asks for every block need no frame.
[[gnu::noinline]] VstIntPtr copyToPlugin(void* ptr, std::string_view text) noexcept {
  // A null buffer still answers 1.
  if (ptr == nullptr) return 1;
  // With a 64-byte bound, a 70-character vendor name is cut to 63 characters and then terminated.
  const std::size_t length = std::min(text.size(), kHostTextBytes - 1);
  auto* destination = static_cast<char*>(ptr);
  std::memcpy(destination, text.data(), length);
  destination[length] = 0;
  return 1;
}

// A capability name from the plug-in; bounded so a missing terminator cannot run away.
std::string_view capabilityText(const void* ptr) noexcept {
  if (ptr == nullptr) return {};
  const auto* text = static_cast<const char*>(ptr);
  // No more than 256 bytes are read, so an unterminated buffer is not scanned further, and longer
  // names are cut to that length.
  return {text, ::strnlen(text, 256)};
}

[[gnu::noinline]] VstIntPtr canDoAnswer(const HostAnswers& a, const void* ptr) noexcept {
  // An unlisted capability answers 0.
  const auto found = a.canDo.find(capabilityText(ptr));
  return found != a.canDo.end() ? found->second : 0;
}

VstIntPtr pinAnswer(const std::vector<VstIntPtr>& pins, VstInt32 index) noexcept {
  // An index that is negative or past the list answers 0, which the pin request treats as
  // connected.
  return index >= 0 && static_cast<std::size_t>(index) < pins.size() ? pins[static_cast<std::size_t>(index)] : 0;
}

}  // namespace

VstIntPtr HostCallbacks::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt,
                                bool beforeEntryReturned) noexcept {
  // Relaxed is enough here because recording is only a switch. A call that races with flipping it
  // may or may not be logged.
  if (!recording.load(std::memory_order_relaxed)) return respond(opcode, index, value, ptr);
  return answerAndRecord(opcode, index, value, ptr, opt, beforeEntryReturned);
}

VstIntPtr HostCallbacks::answerAndRecord(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt,
                                         bool beforeEntryReturned) noexcept {
  // Responding first means the log holds exactly the value the plug-in received.
  const VstIntPtr result = respond(opcode, index, value, ptr);
  record(opcode, index, value, ptr, opt, result, beforeEntryReturned);
  return result;
}

void HostCallbacks::record(VstInt32 opcode, VstInt32 index, VstIntPtr value, const void* ptr, float opt,
                           VstIntPtr result, bool beforeEntryReturned) noexcept {
  try {
    const std::lock_guard guard(logLock);
    countCall(opcode);
    // Automations have their own bound, and both they and the counts keep growing after the call
    // log is full.
    if (opcode == audioMasterAutomate && automationLog.size() < kLoggedAutomations)
      automationLog.push_back({index, opt});
    // Calls beyond the log's bound are only counted in dropped.
    if (log.size() >= kLoggedCalls) {
      ++dropped;
      return;
    }
    HostCall call{.opcode = opcode,
                  .index = index,
                  .value = value,
                  .opt = opt,
                  .answer = result,
                  .beforeEntryReturned = beforeEntryReturned,
                  .text = {}};
    // Only canDo's pointer is read as text; the other requests' pointers are buffers or
    // structures.
    if (opcode == audioMasterCanDo) call.text = capabilityText(ptr);
    log.push_back(std::move(call));
  } catch (...) {
    // Nothing may be thrown into the plug-in; a failed log entry only costs the entry.
  }
}

void HostCallbacks::countCall(VstInt32 opcode) {
  // Known requests are always counted. A new request number gets an entry only while fewer than
  // kCountedOpcodes distinct numbers are held.
  if (const auto found = counts.find(opcode); found != counts.end()) {
    ++found->second;
    return;
  }
  // A plug-in inventing request numbers must not grow the table without end.
  if (counts.size() < kCountedOpcodes) counts.emplace(opcode, 1);
}

VstIntPtr HostCallbacks::respond(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr) noexcept {
  const HostAnswers& a = hostAnswers;
  switch (opcode) {
    case audioMasterAutomate: return a.automate;
    case audioMasterVersion: return a.version;
    case audioMasterCurrentId: return a.currentId;
    case audioMasterIdle: return a.idle;
    case audioMasterPinConnected:
      // value 0 asks about an input, anything else about an output.
      return pinAnswer(value == 0 ? a.inputPins : a.outputPins, index);
    case audioMasterGetTime:
      if (!a.provideTime) return 0;
      // The plug-in gets a pointer into this object, so the structure stays valid while the object
      // lives. The sample rate is refreshed on each request.
      time.sampleRate = a.sampleRate;
      return reinterpret_cast<VstIntPtr>(&time);
    // The cast drops the fraction, so 88200.5 answers 88200.
    case audioMasterGetSampleRate: return static_cast<VstIntPtr>(a.sampleRate);
    case audioMasterGetBlockSize: return a.blockSize;
    case audioMasterGetInputLatency: return a.inputLatency;
    case audioMasterGetOutputLatency: return a.outputLatency;
    case audioMasterUpdateDisplay: return a.updateDisplay;
    case audioMasterBeginEdit: return a.beginEdit;
    case audioMasterEndEdit: return a.endEdit;
    case audioMasterIOChanged: return a.ioChanged;
    case audioMasterSizeWindow: return a.sizeWindow;
    case audioMasterGetVendorString: return copyToPlugin(ptr, a.vendor);
    case audioMasterGetProductString: return copyToPlugin(ptr, a.product);
    case audioMasterGetVendorVersion: return a.vendorVersion;
    case audioMasterCanDo: return canDoAnswer(a, ptr);
    case audioMasterGetCurrentProcessLevel: return a.processLevel;
    // Any request not listed above answers 0.
    default: return 0;
  }
}

std::vector<HostCall> HostCallbacks::calls() const {
  const std::lock_guard guard(logLock);
  // A copy is returned so the caller reads it without holding the lock.
  return log;
}

std::vector<AutomationEvent> HostCallbacks::automations() const {
  const std::lock_guard guard(logLock);
  return automationLog;
}

std::size_t HostCallbacks::count(VstInt32 opcode) const {
  const std::lock_guard guard(logLock);
  const auto found = counts.find(opcode);
  return found != counts.end() ? found->second : 0;
}

std::size_t HostCallbacks::droppedCalls() const {
  const std::lock_guard guard(logLock);
  return dropped;
}

// Counts and dropped are reset as well, so the next recording starts from zero; the recording
// switch is left unchanged.
void HostCallbacks::clearLog() {
  const std::lock_guard guard(logLock);
  log.clear();
  automationLog.clear();
  counts.clear();
  dropped = 0;
}

}  // namespace vsthost
