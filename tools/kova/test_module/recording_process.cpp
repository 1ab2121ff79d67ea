/*
 * Each overridden operation records its name and integer arguments as the last call, then either
 * forwards to CEffectProcessOL or returns 0. GetInfoString returns that record as a
 * length-prefixed string under kRecordInfoKey. Record also notes whether the calling thread held
 * the module group's lock, so tests can see which calls arrive locked. recordGuard serializes
 * writing and reading lastCall across threads. Selector49 is recorded like the others, then turned
 * by SendHostRequest into one of the group's host requests.
 */
#include "tools/kova/test_module/recording_process.h"

#include <algorithm>

#include "hostlib/core/dsp_process_group.h"
#include "hostlib/core/module_state.h"
#include "hostlib/core/process_group_interface.h"
#include "platform/kova/tmx_test.h"
#include "tools/kova/test_module/test_module_identity.h"

namespace kovatestmodule {

namespace {

// Returned for request numbers SendHostRequest does not handle, and for request 13 when the group
// is not a DSP group.
constexpr int32_t kUnknownRequest = -9007;
// The one-byte length prefix limits the info string to 255 bytes.
constexpr std::size_t kMaxInfoText = 255;

}  // namespace

void CRecordingProcess::Record(const char* operation, std::initializer_list<int64_t> arguments) {
  std::string text = operation;
  // Arguments widen to int64_t, so uint8_t, int16_t and int32_t values all print as decimals. For
  // example, Record("SetAuxValue", {3, -1}) builds "SetAuxValue 3 -1" before the lock suffix.
  for (const int64_t argument : arguments) text += ' ' + std::to_string(argument);
  // The group's own lock: DSP objects on cards make and delete locks of their own.
  const auto* group = dynamic_cast<const hostlib::CProcessGroup*>(hostlib::ModuleGroup());
  // With no process group, or a group without a lock, the call is recorded as unlocked.
  const TmxMutex* lock = group != nullptr ? group->Lock() : nullptr;
  text += lock != nullptr && TmxTestLockHeldByCaller(lock) ? " locked" : " unlocked";
  // Only the assignment is guarded; the text and the lock check are built before recordGuard is
  // taken.
  const std::lock_guard guard(recordGuard);
  lastCall = text;
}

int32_t CRecordingProcess::GetInfoString(int32_t key, uint8_t* text) {
  if (key != kRecordInfoKey) return CEffectProcessOL::GetInfoString(key, text);
  const std::lock_guard guard(recordGuard);
  const std::size_t length = std::min(lastCall.size(), kMaxInfoText);
  // Byte 0 holds the length and the bytes follow with no terminator, so the caller's buffer needs
  // up to 256 bytes. A 300-byte record is cut to 255.
  text[0] = static_cast<uint8_t>(length);
  std::copy_n(lastCall.data(), length, text + 1);
  return 0;
}

int32_t CRecordingProcess::SendHostRequest(int32_t request, int32_t argument) {
  auto* group = hostlib::ModuleGroup();
  // The argument and the numbers after it fill the request's parameters, so a test can recognise
  // them: argument 5 passes 5, 6 and 7.
  const auto a = static_cast<uintptr_t>(argument);
  switch (request) {
    case 10: {
      uintptr_t outA = 1;
      uintptr_t outB = 1;
      // Both outputs start at 1, and fixed values 1, 2, 3 fill the middle; only the request's own
      // return comes back.
      return group->HostRequest10(&outA, &outB, 1, 2, 3, static_cast<int16_t>(argument));
    }
    case 11: return group->HostRequest11(a, a + 1);
    // Request 12 is handed the record string itself.
    case 12: return group->HostRequest12(a, a + 1, a + 2, &lastCall);
    case 13: {
      auto* dspGroup = dynamic_cast<hostlib::CDSPProcessGroup*>(group);
      return dspGroup != nullptr ? dspGroup->NotifyHostDSP(a, a + 1, a + 2) : kUnknownRequest;
    }
    case 14: return group->HostRequest14(a, a + 1);
    case 15: {
      int32_t result = 0;
      const int32_t answer = group->HostRequest15(a, &result);
      // A nonzero answer from the request wins; otherwise the value it wrote into result is
      // returned.
      return answer != 0 ? answer : result;
    }
    case 19: return group->HostRequest19(a, a + 1, a + 2);
    case 20: return group->HostRequest20(a, a + 1);
    default: return kUnknownRequest;
  }
}

int32_t CRecordingProcess::Selector49(int32_t request, int32_t argument) {
  // Recorded before the request is sent, so the record names this selector even if the request
  // fails.
  Record("Selector49", {request, argument});
  return SendHostRequest(request, argument);
}

int32_t CRecordingProcess::SetMasterBypass(uint8_t on) {
  Record("SetMasterBypass", {on});
  return CEffectProcessOL::SetMasterBypass(on);
}

int32_t CRecordingProcess::SetSampleRate(int32_t rate) {
  Record("SetSampleRate", {rate});
  return CEffectProcessOL::SetSampleRate(rate);
}

int32_t CRecordingProcess::Selector125(int32_t value) {
  Record("Selector125", {value});
  return CEffectProcessOL::Selector125(value);
}

int32_t CRecordingProcess::SetTimeCodeInfo(int32_t a, int32_t b) {
  Record("SetTimeCodeInfo", {a, b});
  return CEffectProcessOL::SetTimeCodeInfo(a, b);
}

int32_t CRecordingProcess::SetAuxValue(int32_t a, int32_t b) {
  Record("SetAuxValue", {a, b});
  return CEffectProcessOL::SetAuxValue(a, b);
}

// From here on, the selectors that return 0 only record; they do not call the base class.
int32_t CRecordingProcess::Selector50(int32_t a, uint8_t on) {
  Record("Selector50", {a, on});
  return 0;
}

int32_t CRecordingProcess::Selector55(int32_t a, int32_t b) {
  Record("Selector55", {a, b});
  return 0;
}

int32_t CRecordingProcess::Selector69(uint8_t on) {
  Record("Selector69", {on});
  return 0;
}

int32_t CRecordingProcess::Selector71(int32_t a, uint8_t on) {
  Record("Selector71", {a, on});
  return 0;
}

int32_t CRecordingProcess::Selector72(uint8_t on) {
  Record("Selector72", {on});
  return 0;
}

int32_t CRecordingProcess::Selector96(int16_t a, int16_t b, int16_t c, int32_t d) {
  Record("Selector96", {a, b, c, d});
  return 0;
}

int32_t CRecordingProcess::Selector97(int16_t a, int16_t b, int16_t c, int16_t d, int32_t e) {
  Record("Selector97", {a, b, c, d, e});
  return 0;
}

int32_t CRecordingProcess::Selector102(int32_t a, int32_t b) {
  Record("Selector102", {a, b});
  return 0;
}

int32_t CRecordingProcess::GetInputPosition(int16_t a, int32_t b, int32_t* c) {
  Record("GetInputPosition", {a, b, c != nullptr ? *c : 0});
  return 0;
}

int32_t CRecordingProcess::Selector143(int32_t a, uint8_t on) {
  Record("Selector143", {a, on});
  return 0;
}

int32_t CRecordingProcess::Selector157(uint8_t on) {
  Record("Selector157", {on});
  return 0;
}

int32_t CRecordingProcess::Selector160(int32_t a, int32_t b, uint8_t on) {
  Record("Selector160", {a, b, on});
  return 0;
}

int32_t CRecordingProcess::Selector162(int32_t a, int32_t b, int32_t c) {
  Record("Selector162", {a, b, c});
  return 0;
}

int32_t CRecordingProcess::Selector164(int32_t a, int32_t b) {
  Record("Selector164", {a, b});
  return 0;
}

int32_t CRecordingProcess::Selector170(uint8_t on) {
  Record("Selector170", {on});
  return 0;
}

int32_t CRecordingProcess::SetPageTableValue(int32_t value) {
  Record("SetPageTableValue", {value});
  return CEffectProcessOL::SetPageTableValue(value);
}

}  // namespace kovatestmodule
