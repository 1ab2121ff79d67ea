#include "platform/vsthost/callback_router.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace vsthost {

namespace {

struct Registry {
  std::mutex lock;
  std::unordered_map<const AEffect*, HostCallbacks*> hosts;
  // Bumped by every bind and unbind, so a thread's remembered answer is used only while it still holds.
  std::atomic<std::uint64_t> generation{1};
};

Registry& registry() {
  static Registry instance;
  return instance;
}

thread_local HostCallbacks* loadingHost = nullptr;

// The last lookup of this thread. Plug-ins call the host from their audio thread once or twice per
// block; a lock and a table lookup there would be the host's cost charged to every block.
struct RememberedLookup {
  const AEffect* record = nullptr;
  HostCallbacks* host = nullptr;
  std::uint64_t generation = 0;
};
thread_local RememberedLookup remembered;

HostCallbacks* boundHost(const AEffect* record) {
  if (record == nullptr) return nullptr;
  Registry& r = registry();
  const std::uint64_t now = r.generation.load(std::memory_order_acquire);
  if (remembered.record == record && remembered.generation == now) return remembered.host;
  const std::lock_guard guard(r.lock);
  const auto found = r.hosts.find(record);
  HostCallbacks* host = found != r.hosts.end() ? found->second : nullptr;
  remembered = {record, host, r.generation.load(std::memory_order_relaxed)};
  return host;
}

VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt) noexcept {
  try {
    if (HostCallbacks* host = boundHost(effect)) return host->answer(opcode, index, value, ptr, opt, false);
    if (loadingHost != nullptr) return loadingHost->answer(opcode, index, value, ptr, opt, true);
  } catch (...) {
    // Nothing may be thrown into the plug-in; a failed log entry only costs the answer.
  }
  return 0;
}

}  // namespace

audioMasterCallback routedHostCallback() noexcept {
  return hostCallback;
}

void bindRecord(const AEffect* record, HostCallbacks& callbacks) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  r.hosts[record] = &callbacks;
  r.generation.fetch_add(1, std::memory_order_release);
}

void unbindRecord(const AEffect* record) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  r.hosts.erase(record);
  r.generation.fetch_add(1, std::memory_order_release);
}

LoadingScope::LoadingScope(HostCallbacks& callbacks) noexcept : previous(loadingHost) {
  loadingHost = &callbacks;
}

LoadingScope::~LoadingScope() {
  loadingHost = previous;
}

}  // namespace vsthost
