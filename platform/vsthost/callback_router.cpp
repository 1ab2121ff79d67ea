#include "platform/vsthost/callback_router.h"

#include <mutex>
#include <unordered_map>

namespace vsthost {

namespace {

struct Registry {
  std::mutex lock;
  std::unordered_map<const AEffect*, HostCallbacks*> hosts;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

thread_local HostCallbacks* loadingHost = nullptr;

HostCallbacks* boundHost(const AEffect* record) {
  if (record == nullptr) return nullptr;
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  const auto found = r.hosts.find(record);
  return found != r.hosts.end() ? found->second : nullptr;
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
}

void unbindRecord(const AEffect* record) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  r.hosts.erase(record);
}

LoadingScope::LoadingScope(HostCallbacks& callbacks) noexcept : previous(loadingHost) {
  loadingHost = &callbacks;
}

LoadingScope::~LoadingScope() {
  loadingHost = previous;
}

}  // namespace vsthost
