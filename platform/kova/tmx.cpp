// Stand-in for the engine library: real primitives where a module's correctness depends on them
// (the recursive mutex), simple bookkeeping elsewhere so tests can see what a module did.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "platform/kova/tmx_test.h"

// A recursive lock. depth counts nested acquisitions by owner, and guard and released protect both
// fields, so waiters on other threads sleep until depth drops to 0. name is only read back by
// TmxTestLockName.
struct TmxMutex {
  std::mutex guard;
  std::condition_variable released;
  std::thread::id owner;
  int32_t depth = 0;
  std::string name;
};

namespace {

// A token waiting for QemSDSGetTokenAndTaskVal, together with the task value handed back with it.
struct QueuedToken {
  std::vector<uint8_t> bytes;
  void* taskValue;
};

// All bookkeeping behind the extern "C" functions. guard covers the containers and plain fields,
// while the atomics are read and written without it.
struct EngineState {
  std::mutex guard;
  std::set<uint32_t> disabled;
  std::map<uint32_t, intptr_t> values;
  // TmxTestReset puts this back to 2.
  std::atomic<int32_t> mutexVersion{2};
  std::atomic<bool> alive{true};
  std::atomic<int32_t> maximumQuantum{0};
  std::atomic<int32_t> foreignUnlocks{0};
  std::set<TmxMutex*> locks;
  TmxMutex* lastLock = nullptr;
  std::set<void*> servers;
  std::set<void*> objects;
  std::map<int32_t, std::string> names;
  int32_t nextNameId = 1;
  std::vector<std::vector<uint8_t>> dispatched;
  std::map<QemRef, std::deque<QueuedToken>> queued;
  // Token buffers given out by QemSDSGetTokenAndTaskVal and not yet returned; QemSDSDoneWithToken
  // frees only these.
  std::set<uint8_t*> handedOut;
  KovaOpenProc openProc = nullptr;
  KovaCloseProc closeProc = nullptr;
};

// A function-local static, so it is built on first use whatever order other statics start in.
EngineState& State() {
  static EngineState state;
  return state;
}

// Every selector is on until TmxTestSetServiceEnabled turns it off.
bool Enabled(uint32_t selector) {
  std::lock_guard lock(State().guard);
  return State().disabled.count(selector) == 0;
}

class MutexService final : public ITmxMutexService {
 public:
  int32_t Version() override { return State().mutexVersion.load(); }
  TmxMutex* CreateLock() override { return Make(""); }
  TmxMutex* CreateNamedLock(const char* name) override { return Make(name ? name : ""); }
  // Frees only locks made by Make, so an unknown or already deleted pointer is ignored. lastLock
  // is cleared first so TmxTestLastCreatedLock does not return a freed lock.
  void DeleteLock(TmxMutex* lock) override {
    std::lock_guard guard(State().guard);
    if (State().lastLock == lock) State().lastLock = nullptr;
    if (State().locks.erase(lock) != 0) delete lock;
  }
  // Re-entry by the owning thread only deepens the count; any other thread waits on released until
  // the owner's last Unlock. Example: the owner locks twice (depth 2) and unlocks once (depth 1),
  // and a waiting thread wakes only after the second unlock.
  int32_t Lock(TmxMutex* lock) override {
    if (!lock) return -1;
    std::unique_lock guard(lock->guard);
    const auto self = std::this_thread::get_id();
    if (lock->depth > 0 && lock->owner == self) {
      ++lock->depth;
      return 0;
    }
    lock->released.wait(guard, [&] { return lock->depth == 0; });
    lock->owner = self;
    lock->depth = 1;
    return 0;
  }
  // Never blocks. It fails only when another thread holds the lock; otherwise it takes the lock or
  // deepens it like Lock.
  bool TryLock(TmxMutex* lock) override {
    if (!lock) return false;
    std::lock_guard guard(lock->guard);
    const auto self = std::this_thread::get_id();
    if (lock->depth > 0 && lock->owner != self) return false;
    lock->owner = self;
    ++lock->depth;
    return true;
  }
  // A thread that does not own the lock cannot release it; the attempt is counted for the tests.
  int32_t Unlock(TmxMutex* lock) override {
    if (!lock) return -1;
    std::lock_guard guard(lock->guard);
    // An unlock of a free lock is counted here too, not only one held by another thread.
    if (lock->depth == 0 || lock->owner != std::this_thread::get_id()) {
      ++State().foreignUnlocks;
      return -1;
    }
    // Only the final release clears owner and wakes one waiter; earlier releases just lower depth.
    if (--lock->depth == 0) {
      lock->owner = std::thread::id();
      lock->released.notify_one();
    }
    return 0;
  }

 private:
  // Registers the new lock under the engine guard so TmxTestLiveLockCount and
  // TmxTestLastCreatedLock see it.
  static TmxMutex* Make(const std::string& name) {
    auto* lock = new TmxMutex;
    lock->name = name;
    std::lock_guard guard(State().guard);
    State().locks.insert(lock);
    State().lastLock = lock;
    return lock;
  }
};

MutexService& TheMutexService() {
  static MutexService service;
  return service;
}

// Replaces the caller's result with -1 once the engine is marked not alive. The work behind that
// result, such as a name reserved or a token recorded, is kept.
int32_t Sds(int32_t result) {
  return QemIsAlive() ? result : -1;
}

// Direct MIDI clients, kept apart from the engine state: registered ones and those let go.
struct DirectMIDIState {
  std::mutex guard;
  std::vector<TmxDirectMIDIClient> clients;
};
DirectMIDIState& MIDIState() {
  static DirectMIDIState state;
  return state;
}

}  // namespace

extern "C" {

// *value is zeroed first, and -5551 comes back for a null out pointer or a disabled selector. The
// mutex service and the two fixed selectors are answered before the values map is read, so
// TmxTestSetGestaltValue cannot change them.
int32_t QemGestalt(uint32_t selector, intptr_t* value) {
  if (value) *value = 0;
  if (!value || !Enabled(selector)) return -5551;
  // The pointer is cast to the interface type first, so casting the integer back to
  // ITmxMutexService* gives a usable pointer.
  if (selector == kGestaltMutexService) {
    *value = reinterpret_cast<intptr_t>(static_cast<ITmxMutexService*>(&TheMutexService()));
    return 0;
  }
  if (selector == kGestaltSharedData || selector == kGestaltConnections) {
    *value = 1;
    return 0;
  }
  std::lock_guard lock(State().guard);
  auto it = State().values.find(selector);
  if (it == State().values.end()) return -5551;
  *value = it->second;
  return 0;
}

int32_t QemIsAlive() {
  return State().alive.load() ? 1 : 0;
}

int32_t QemNewServer(QemRef* server) {
  if (!server) return -50;
  *server = nullptr;
  if (!QemIsAlive()) return -1;
  // A one-byte heap object serves as a unique handle; being recorded in servers is what lets
  // QemDelete free it.
  auto* made = new char('S');
  std::lock_guard lock(State().guard);
  State().servers.insert(made);
  *server = made;
  return 0;
}

// The type handle is computed from standardType, not allocated, and is written even when server is
// null; QemDelete answers -1 for it.
int32_t QemFindStandardType(QemRef server, int32_t standardType, QemRef* type) {
  if (!type) return -50;
  *type = reinterpret_cast<QemRef>(intptr_t(0x1000 + standardType));
  return server ? 0 : -1;
}

int32_t QemNewObject(QemRef server, QemRef type, QemRef* object) {
  if (!object) return -50;
  *object = nullptr;
  if (!server || !type) return -1;
  auto* made = new char('O');
  std::lock_guard lock(State().guard);
  State().objects.insert(made);
  *object = made;
  return 0;
}

// Frees a handle only if QemNewObject or QemNewServer made it, and drops any tokens still queued
// for it. Any other handle answers -1 and is left alone.
int32_t QemDelete(QemRef ref) {
  std::lock_guard lock(State().guard);
  auto* p = static_cast<char*>(ref);
  if (State().objects.erase(p) != 0 || State().servers.erase(p) != 0) {
    State().queued.erase(ref);
    delete p;
    return 0;
  }
  return -1;
}

// IDs start at 1 and only grow, TmxTestReset does not rewind them, and parentId is not looked at.
int32_t QemSDSReserveName(int32_t parentId, const char* name, int32_t* id) {
  if (!id || !name) return -50;
  std::lock_guard lock(State().guard);
  *id = State().nextNameId++;
  State().names[*id] = name;
  return Sds(0);
}

int32_t QemSDSFreeName(int32_t id) {
  std::lock_guard lock(State().guard);
  return State().names.erase(id) != 0 ? 0 : -1;
}

int32_t QemSDSGetNameId(int32_t parentId, const char* name, int32_t* id) {
  if (!id) return -50;
  *id = parentId == 0 && name && *name == 0 ? 1000000 : 0;
  return Sds(0);
}

int32_t QemSDSGetTokenAndTaskVal(QemRef task, uint8_t** token, void** taskValue) {
  if (!token || !taskValue) return -50;
  *token = nullptr;
  *taskValue = nullptr;
  std::lock_guard lock(State().guard);
  auto it = State().queued.find(task);
  // An empty or unknown queue is not an error: both outputs stay null and the answer is 0.
  if (it == State().queued.end() || it->second.empty()) return 0;
  QueuedToken next = std::move(it->second.front());
  it->second.pop_front();
  // The copy is always kSdsTokenMaxBytes long and zero-filled, so shorter tokens are padded and
  // longer ones cut. The caller must give the copy back through QemSDSDoneWithToken.
  auto* copy = new uint8_t[kSdsTokenMaxBytes]{};
  std::memcpy(copy, next.bytes.data(), std::min<size_t>(next.bytes.size(), kSdsTokenMaxBytes));
  State().handedOut.insert(copy);
  *token = copy;
  *taskValue = next.taskValue;
  return 0;
}

int32_t QemSDSDispatchToken(const uint8_t* token) {
  if (!token) return -50;
  uint16_t size = 0;
  // The length is read from bytes 36 and 37 in host byte order and clamped to kSdsTokenMaxBytes.
  // For example, a stored length of 20 records bytes 0 to 19 of the token.
  std::memcpy(&size, token + 36, 2);
  size = std::min<uint16_t>(size, kSdsTokenMaxBytes);
  std::lock_guard lock(State().guard);
  State().dispatched.emplace_back(token, token + size);
  return Sds(0);
}

int32_t QemSDSDoneWithToken(uint8_t* token) {
  std::lock_guard lock(State().guard);
  // A second call with the same buffer, or a buffer never handed out, answers -1 and frees
  // nothing.
  if (State().handedOut.erase(token) == 0) return -1;
  delete[] token;
  return 0;
}

// Each listener setter only checks that the listener is non-null and stores nothing.
int32_t QemSDSSetListenerName(QemRef listener, int32_t, int32_t) {
  return listener ? 0 : -1;
}
int32_t QemSDSSetListenerType(QemRef listener, uint32_t) {
  return listener ? 0 : -1;
}
int32_t QemSDSSetListenerSubtype(QemRef listener, uint32_t) {
  return listener ? 0 : -1;
}
int32_t QemSDSSetListenerGoal(QemRef listener, int32_t) {
  return listener ? 0 : -1;
}
int32_t QemSDSSetListenerCritical(QemRef listener, int32_t) {
  return listener ? 0 : -1;
}
int32_t QemSDSSetListenerLatest(QemRef listener, int32_t) {
  return listener ? 0 : -1;
}
int32_t QemSDSSetListenerTaskVal(QemRef listener, void*) {
  return listener ? 0 : -1;
}
int32_t QemSDSSetListenerTask(QemRef listener, QemRef) {
  return listener ? 0 : -1;
}
int32_t QemSDSSetListenerProtocol(QemRef listener, uint32_t) {
  return listener ? 0 : -1;
}
int32_t QemSDSSetListenerManufacturer(QemRef listener, uint32_t) {
  return listener ? 0 : -1;
}
int32_t QemPersonalityDoIdle() {
  return 0;
}

int32_t QemPrepareForConnections(int32_t, int32_t) {
  return 0;
}
int32_t QemPrepareForConnectionsStatus(int32_t) {
  return 0;
}
int32_t QemDeactivateTalker(const SQemPlugInSpec* spec, int32_t) {
  return spec ? 0 : -50;
}
int32_t QemReactivateTalker(const SQemPlugInSpec* spec, int32_t) {
  return spec ? 0 : -50;
}
int32_t QemDeactivateListener(const SQemPlugInSpec* spec, int32_t) {
  return spec ? 0 : -50;
}
int32_t QemReactivateListener(const SQemPlugInSpec* spec, int32_t) {
  return spec ? 0 : -50;
}

int32_t QemCreatePlugInSpec(uint32_t manufacturer, uint32_t product, uint32_t type, SQemPlugInSpec* spec) {
  if (!spec) return -50;
  spec->manufacturerId = manufacturer;
  spec->productId = product;
  spec->typeId = type;
  return 0;
}

// Each call appends a copy of spec, so the same client number can be registered more than once.
int32_t QemRegisterDirectMIDIClient(int32_t client, void* owner, const SQemPlugInSpec* spec, int32_t flags) {
  if (!spec) return -50;
  std::lock_guard lock(MIDIState().guard);
  MIDIState().clients.push_back({client, owner, *spec, flags, true});
  return 0;
}
// Marks the first still-registered record with this number as let go but keeps it, so
// TmxTestDirectMIDIClients still shows it. A later call for a number with no live record answers
// -50.
int32_t QemUnRegisterDirectMIDIClient(int32_t client) {
  std::lock_guard lock(MIDIState().guard);
  for (auto& registered : MIDIState().clients) {
    if (registered.client == client && registered.registered) {
      registered.registered = false;
      return 0;
    }
  }
  return -50;
}

void SetPlugInOpenAndCloseProcs(KovaOpenProc open, KovaCloseProc close) {
  std::lock_guard lock(State().guard);
  State().openProc = open;
  State().closeProc = close;
}

int32_t QemGetMaximumKOVAQuantum() {
  return State().maximumQuantum.load();
}

// Always answers -1 with a null result.
int32_t QemGetTMXIZRBUnknown(IZRBUnknown** out) {
  if (out) *out = nullptr;
  return -1;
}

// The MIDI records are cleared under their own guard before the engine guard is taken, so the two
// guards are never held together. Locks, servers, objects, reserved names, queued and handed-out
// tokens and the name counter are left as they are.
void TmxTestReset() {
  {
    std::lock_guard lock(MIDIState().guard);
    MIDIState().clients.clear();
  }
  std::lock_guard lock(State().guard);
  State().disabled.clear();
  State().values.clear();
  State().mutexVersion = 2;
  State().alive = true;
  State().maximumQuantum = 0;
  State().foreignUnlocks = 0;
  State().dispatched.clear();
  State().openProc = nullptr;
  State().closeProc = nullptr;
}

void TmxTestSetServiceEnabled(uint32_t selector, bool enabled) {
  std::lock_guard lock(State().guard);
  if (enabled) {
    State().disabled.erase(selector);
  } else {
    State().disabled.insert(selector);
  }
}

void TmxTestSetGestaltValue(uint32_t selector, intptr_t value) {
  std::lock_guard lock(State().guard);
  State().values[selector] = value;
}

void TmxTestSetMutexServiceVersion(int32_t version) {
  State().mutexVersion = version;
}
void TmxTestSetAlive(bool alive) {
  State().alive = alive;
}
void TmxTestSetMaximumQuantum(int32_t quantum) {
  State().maximumQuantum = quantum;
}

// Answers an empty string for a null lock.
const char* TmxTestLockName(const TmxMutex* lock) {
  return lock ? lock->name.c_str() : "";
}

// The const_cast is needed only to lock the lock's own guard while depth is read.
int32_t TmxTestLockDepth(const TmxMutex* lock) {
  if (!lock) return 0;
  auto* m = const_cast<TmxMutex*>(lock);
  std::lock_guard guard(m->guard);
  return m->depth;
}

bool TmxTestLockHeldByCaller(const TmxMutex* lock) {
  if (!lock) return false;
  auto* m = const_cast<TmxMutex*>(lock);
  std::lock_guard guard(m->guard);
  return m->depth > 0 && m->owner == std::this_thread::get_id();
}

bool TmxTestLockHeldByOther(const TmxMutex* lock) {
  if (!lock) return false;
  auto* m = const_cast<TmxMutex*>(lock);
  std::lock_guard guard(m->guard);
  return m->depth > 0 && m->owner != std::this_thread::get_id();
}

int32_t TmxTestForeignUnlockCount() {
  return State().foreignUnlocks.load();
}

int32_t TmxTestLiveLockCount() {
  std::lock_guard lock(State().guard);
  return int32_t(State().locks.size());
}

TmxMutex* TmxTestLastCreatedLock() {
  std::lock_guard lock(State().guard);
  return State().lastLock;
}

int32_t TmxTestLiveServerCount() {
  std::lock_guard lock(State().guard);
  return int32_t(State().servers.size());
}

int32_t TmxTestLiveObjectCount() {
  std::lock_guard lock(State().guard);
  return int32_t(State().objects.size());
}

int32_t TmxTestReservedNameCount() {
  std::lock_guard lock(State().guard);
  return int32_t(State().names.size());
}

const char* TmxTestReservedName(int32_t id) {
  std::lock_guard lock(State().guard);
  auto it = State().names.find(id);
  return it == State().names.end() ? "" : it->second.c_str();
}

KovaOpenProc TmxTestOpenProc() {
  std::lock_guard lock(State().guard);
  return State().openProc;
}

KovaCloseProc TmxTestCloseProc() {
  std::lock_guard lock(State().guard);
  return State().closeProc;
}

}  // extern "C"

std::vector<std::vector<uint8_t>> TmxTestDispatchedTokens() {
  std::lock_guard lock(State().guard);
  return State().dispatched;
}

// Returns the recorded tokens and leaves the list empty, unlike TmxTestDispatchedTokens, which
// copies it.
std::vector<std::vector<uint8_t>> TmxTestTakeDispatchedTokens() {
  std::lock_guard lock(State().guard);
  return std::exchange(State().dispatched, {});
}

// A task's tokens come out of QemSDSGetTokenAndTaskVal first in, first out.
void TmxTestQueueToken(QemRef task, const std::vector<uint8_t>& token, void* taskValue) {
  std::lock_guard lock(State().guard);
  State().queued[task].push_back({token, taskValue});
}

std::vector<TmxDirectMIDIClient> TmxTestDirectMIDIClients() {
  std::lock_guard lock(MIDIState().guard);
  return MIDIState().clients;
}
