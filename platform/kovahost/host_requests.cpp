/*
 * Answers a module's host requests through one process-wide current HostRequests. The static
 * procedure forwards to whichever instance makeCurrent last installed, and answer logs every
 * request before replying from a per-selector answer table. DSP requests 10, 17 and 11 go to an
 * attached CardPlacement, 18 yields the registry's host interface and 15 writes a set value, all
 * under one mutex.
 */
#include "platform/kovahost/host_requests.h"

#include <atomic>
#include <cstring>

#include "platform/kovahost/card_placement.h"
#include "platform/kovahost/object_registry.h"

namespace kovahost {

namespace {

std::atomic<HostRequests*> current{nullptr};

constexpr int16_t kFirstRequest = 10;
constexpr int16_t kLastRequest = 20;
constexpr int16_t kRegistryRequest = 18;
constexpr int16_t kCardCodeRequest = 15;
constexpr int16_t kDSPRequest = 10;
constexpr int16_t kDSPRequestFull = 17;
constexpr int16_t kDSPReleaseRequest = 11;
// What a host answers to a request it does not know.
constexpr int16_t kUnknownRequest = -9007;

}  // namespace

// Gives the record size for each selector; 0 means no record (16, 18 or an unknown selector), so
// answer copies nothing.
std::size_t hostRequestRecordSize(int16_t selector) {
  switch (selector) {
    case 10:
    case 17: return sizeof(SHostRequest10);
    case 11: return sizeof(SHostRequest11);
    case 13: return sizeof(SHostRequest3Words);
    case 12:
    case 14:
    case 19:
    case 20: return sizeof(SHostRequest4Words);
    case 15: return sizeof(SHostRequest15);
    default: return 0;
  }
}

void HostRequests::setAnswer(int16_t selector, int16_t value) {
  const std::lock_guard guard(mutex);
  if (selector >= 0 && static_cast<std::size_t>(selector) < answers.size()) answers[selector] = value;
}

void HostRequests::setRequest15Value(int32_t value) {
  const std::lock_guard guard(mutex);
  value15 = value;
}

void HostRequests::setCardPlacement(CardPlacement* placement) {
  const std::lock_guard guard(mutex);
  cards = placement;
}

void HostRequests::setRegistryOffered(bool offered) {
  const std::lock_guard guard(mutex);
  registryOffered = offered;
}

std::vector<HostRequest> HostRequests::requests() const {
  const std::lock_guard guard(mutex);
  return log;
}

void HostRequests::clear() {
  const std::lock_guard guard(mutex);
  log.clear();
}

void HostRequests::makeCurrent() { current.store(this); }

void HostRequests::release() {
  HostRequests* expected = this;
  // Clears the slot only while it still holds this instance, so releasing an older host leaves a
  // newer current one in place.
  current.compare_exchange_strong(expected, nullptr);
}

int16_t HostRequests::procedure(int16_t selector, ComponentRecord* zero, void* handleOrPointer) {
  HostRequests* host = current.load();
  return host != nullptr ? host->answer(selector, zero, handleOrPointer) : kUnknownRequest;
}

int16_t HostRequests::answer(int16_t selector, ComponentRecord* zero, void* handleOrPointer) {
  HostRequest request;
  request.selector = selector;
  request.zeroArgument = zero == nullptr;
  request.nullRecord = handleOrPointer == nullptr;
  const std::size_t size = hostRequestRecordSize(selector);
  // Records come in a locked memory handle; the module owns it and disposes of it afterwards.
  const auto* data =
      size != 0 && handleOrPointer != nullptr ? *static_cast<const uint8_t* const*>(handleOrPointer) : nullptr;
  // Copied before locking so the log keeps the bytes after the module disposes of its handle.
  if (data != nullptr) request.record.assign(data, data + size);

  const std::lock_guard guard(mutex);
  log.push_back(request);
  if (selector < kFirstRequest || selector > kLastRequest) return kUnknownRequest;
  if (selector == kRegistryRequest) {
    // Here the argument is the address of a pointer, not a handle, and receives the interface
    // directly.
    if (handleOrPointer == nullptr || !registryOffered) return kUnknownRequest;
    *static_cast<void**>(handleOrPointer) = registry.hostInterface();
    return answers[kRegistryRequest];
  }
  if ((selector == kDSPRequest || selector == kDSPRequestFull) && cards != nullptr && data != nullptr) {
    SHostRequest10 record;
    std::memcpy(&record, data, sizeof record);
    uintptr_t value = 0;
    // outA and outB are addresses receiving the DSP descriptor and its 1-based place; if either is
    // zero or every DSP is held, neither is written.
    KlpRef dsp = record.outA != 0 && record.outB != 0 ? cards->handOut(value) : nullptr;
    if (dsp != nullptr) {
      *reinterpret_cast<uintptr_t*>(record.outA) = reinterpret_cast<uintptr_t>(dsp);
      *reinterpret_cast<uintptr_t*>(record.outB) = value;
    }
  }
  // takeBack ignores a DSP that is not currently held.
  if (selector == kDSPReleaseRequest && cards != nullptr && data != nullptr) {
    SHostRequest11 record;
    std::memcpy(&record, data, sizeof record);
    cards->takeBack(reinterpret_cast<KlpRef>(record.arg1));
  }
  if (selector == kCardCodeRequest && data != nullptr) {
    SHostRequest15 record;
    std::memcpy(&record, data, sizeof record);
    if (record.result != nullptr) *record.result = value15;
  }
  // Handled and plain requests alike return the table value for the selector, which setAnswer
  // changes.
  return answers[selector];
}

}  // namespace kovahost
