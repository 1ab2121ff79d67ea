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
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// Bumped by every bind and unbind, so a thread's remembered answer is used only while it still holds.
// Constant-initialised, so the hot path needs no guard for a function-local static.
constinit std::atomic<std::uint64_t> generation{1};

thread_local HostCallbacks* loadingHost = nullptr;

// The last lookup of this thread. Plug-ins call the host from their audio thread once or twice per
// block; a lock and a table lookup there would be the host's cost charged to every block.
struct RememberedLookup {
  const AEffect* record = nullptr;
  HostCallbacks* host = nullptr;
  std::uint64_t generation = 0;
};
// Initial-exec: the host side is never loaded with dlopen, and the default model for position-independent
// code makes the compiler treat every access as a call.
[[gnu::tls_model("initial-exec")]] thread_local RememberedLookup remembered;

HostCallbacks* lookUp(const AEffect* record) {
  if (record == nullptr) return nullptr;
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  const auto found = r.hosts.find(record);
  HostCallbacks* host = found != r.hosts.end() ? found->second : nullptr;
  remembered = {record, host, generation.load(std::memory_order_relaxed)};
  return host;
}

// Any call the remembered lookup does not answer: the first of a thread, after a bind or unbind, and
// from records not bound yet.
[[gnu::noinline]] VstIntPtr answerLookingUp(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt) noexcept {
  HostCallbacks* host = nullptr;
  try {
    host = lookUp(effect);
  } catch (...) {
    // Nothing may be thrown into the plug-in; a failed lock only costs the answer.
    return 0;
  }
  if (host != nullptr) return host->answer(opcode, index, value, ptr, opt, false);
  return loadingHost != nullptr ? loadingHost->answer(opcode, index, value, ptr, opt, true) : 0;
}

// A plug-in's audio thread comes here every block, and whatever the host spends is charged to the
// plug-in's figures: the remembered answer is taken without a frame, everything else out of line.
VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt) noexcept {
  const RememberedLookup& last = remembered;
  HostCallbacks* const host = last.record == effect && last.generation == generation.load(std::memory_order_acquire)
                                  ? last.host
                                  : nullptr;
  if (host != nullptr) [[likely]]
    return host->answer(opcode, index, value, ptr, opt, false);
  return answerLookingUp(effect, opcode, index, value, ptr, opt);
}

}  // namespace

audioMasterCallback routedHostCallback() noexcept {
  return hostCallback;
}

void bindRecord(const AEffect* record, HostCallbacks& callbacks) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  r.hosts[record] = &callbacks;
  generation.fetch_add(1, std::memory_order_release);
}

void unbindRecord(const AEffect* record) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  r.hosts.erase(record);
  generation.fetch_add(1, std::memory_order_release);
}

LoadingScope::LoadingScope(HostCallbacks& callbacks) noexcept : previous(loadingHost) {
  loadingHost = &callbacks;
}

LoadingScope::~LoadingScope() {
  loadingHost = previous;
}

}  // namespace vsthost
