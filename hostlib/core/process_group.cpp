/*
 * Implements the group. Types live in a heap vector guarded by InstanceListGuard, and Types()
 * hands out a copy so callers can iterate without holding the guard. Selectors that name a type
 * code go through GetTypeOrThrow to that type, and broadcasts reach every type through
 * BroadcastAll. The live-instance count rising from zero creates the shared-data server and enters
 * the plug-in resource file, and its return to zero undoes both. The group lock is a host mutex
 * with a depth counter and owning thread kept here. Init must run before any type is added.
 */
#include "hostlib/core/process_group.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostlib/core/broadcast.h"
#include "hostlib/core/module_state.h"
#include "hostlib/core/process_type.h"
#include "hostlib/core/pstring.h"
#include "hostlib/core/tmx_error.h"
#include "hostlib/process/dsp.h"
#include "hostlib/process/dsp_process.h"
#include "platform/kova/klp.h"
#include "platform/kova/zellext.h"

namespace hostlib {

// For each selector whose route is P or T, this defines a member that finds the type by code t and
// forwards the remaining arguments, with the type code dropped by HOSTLIB_DROP1; all other routes
// expand to nothing here.
#define HOSTLIB_DEFINE_GROUP_ROUTE_P(Op, params, args) \
  int32_t CProcessGroup::Op params {                   \
    return GetTypeOrThrow(t)->Op(HOSTLIB_DROP1 args);  \
  }
#define HOSTLIB_DEFINE_GROUP_ROUTE_T HOSTLIB_DEFINE_GROUP_ROUTE_P
#define HOSTLIB_DEFINE_GROUP_ROUTE_PX(Op, params, args)
#define HOSTLIB_DEFINE_GROUP_ROUTE_TX(Op, params, args)
#define HOSTLIB_DEFINE_GROUP_ROUTE_G(Op, params, args)
#define HOSTLIB_DEFINE_GROUP_ROUTE_B(Op, params, args)
#define HOSTLIB_DEFINE_GROUP_ROUTE_N(Op, params, args)
#define HOSTLIB_DEFINE_GROUP_ROUTE_PR(Op, params, args)
#define HOSTLIB_DEFINE_GROUP_ROUTE(number, Entry, Op, route, lock, kind, dflt, params, args) \
  HOSTLIB_DEFINE_GROUP_ROUTE_##route(Op, params, args)
KOVA_SELECTORS(HOSTLIB_DEFINE_GROUP_ROUTE)

namespace {

// Opened by Init at most once per module, shared by every group, and closed by the group
// destructor.
void* dspCardLibrary = nullptr;

// Visible means enabled, or of kind 0 whether enabled or not; visible types sort first and are the
// only ones GetTypeCount counts.
bool IsVisible(const CProcessType* type) {
  return type->IsEnabled() || type->Kind() == 0;
}

}  // namespace

namespace {
std::atomic<ITmxMutexService*> mutexService{nullptr};
std::atomic<bool> mutexServiceAsked{false};
}  // namespace

// The gestalt is asked once and its answer is cached, null included, until ForgetHostMutexService
// clears it; the service pointer arrives as the gestalt's integer out value.
ITmxMutexService* GetHostMutexService() {
  if (!mutexServiceAsked.load()) {
    intptr_t value = 0;
    mutexService = QemGestalt(kGestaltMutexService, &value) == 0 ? reinterpret_cast<ITmxMutexService*>(value) : nullptr;
    mutexServiceAsked = true;
  }
  return mutexService.load();
}

void ForgetHostMutexService() {
  mutexServiceAsked = false;
  mutexService = nullptr;
}

CProcessGroup::CProcessGroup() = default;

// Instances and types go first, then the server and the resource file they may use, then the lock;
// the service is forgotten so the next group asks the gestalt again.
CProcessGroup::~CProcessGroup() {
  CProcessGroup::ReleaseAllInstances();
  CProcessGroup::DeleteSDSServer();
  if (enteredResFile) {
    enteredResFile = false;
    LeavePlugInResFile(rememberedResFile);
  }
  CProcessGroup::DeleteLock();
  ForgetHostMutexService();
  if (dspCardLibrary) {
    dlclose(dspCardLibrary);
    dspCardLibrary = nullptr;
  }
}

// Init answers 0 even when CreateLock fails. CreateProcessTypes, where a subclass adds its types
// through AddProcessType, needs the vector made just before it; sorting and indexing follow, and
// the lock is created last.
int32_t CProcessGroup::Init() {
  if (!dspCardLibrary) dspCardLibrary = dlopen(kKlpLibraryName, RTLD_NOW | RTLD_LOCAL);
  // Binding notes which card kinds the machine has, which the types' capability query follows.
  LoadKlpLibrary();
  {
    std::lock_guard guard(InstanceListGuard());
    types = new std::vector<CProcessType*>;
  }
  CreateProcessTypes();
  OrderTypesByEnabled();
  CreateLock();
  return 0;
}

std::vector<CProcessType*> CProcessGroup::Types() const {
  std::lock_guard guard(InstanceListGuard());
  return types ? *types : std::vector<CProcessType*>{};
}

void CProcessGroup::AddProcessType(CProcessType* type) {
  // Throws when the type is null or Init has not yet made the vector. InitType runs before the
  // type is listed and outside the guard.
  if (!type || !types) throw AddProcessTypeEx{};
  type->InitType();
  std::lock_guard guard(InstanceListGuard());
  types->push_back(type);
}

CProcessType* CProcessGroup::FindType(uint32_t typeCode) {
  for (CProcessType* type : Types()) {
    // The code is preset so that a type which writes nothing is compared with the preset value.
    // With duplicate codes, the first type in current order wins.
    uint32_t code = 0x20202020;
    type->GetTypeCode(&code);
    if (code == typeCode) return type;
  }
  return nullptr;
}

CProcessType* CProcessGroup::GetTypeOrThrow(uint32_t typeCode) {
  CProcessType* type = FindType(typeCode);
  if (!type) ThrowTMXError(kErrUnknownType);
  return type;
}

// Indices are the 1-based values from AssignTypeIndices; an index no type has throws
// kErrUnknownType.
CProcessType* CProcessGroup::GetTypeByIndexOrThrow(int32_t index) {
  for (CProcessType* type : Types()) {
    if (type->Index() == index) return type;
  }
  ThrowTMXError(kErrUnknownType);
}

int16_t CProcessGroup::GetTypeIndexOfCode(uint32_t typeCode) {
  return GetTypeOrThrow(typeCode)->Index();
}

// stable_partition keeps the relative order inside the visible and hidden sets. For example, [A
// hidden, B enabled, C kind 0] becomes [B, C, A], and AssignTypeIndices then gives them 1, 2 and 3
// after the guard is released.
void CProcessGroup::OrderTypesByEnabled() {
  {
    std::lock_guard guard(InstanceListGuard());
    if (!types) return;
    std::stable_partition(types->begin(), types->end(), IsVisible);
  }
  AssignTypeIndices();
}

// Each type is pointed back at this group and numbered from 1 in Types() order.
void CProcessGroup::AssignTypeIndices() {
  int16_t index = 1;
  for (CProcessType* type : Types()) {
    type->SetGroup(this);
    type->SetTypeIndex(index++);
  }
}

// The vector is swapped out under the guard, so a concurrent Types() sees an empty list while the
// types are deleted outside it; each type releases its instances before it is deleted.
void CProcessGroup::DeleteAllTypes() {
  std::vector<CProcessType*>* all = nullptr;
  {
    std::lock_guard guard(InstanceListGuard());
    std::swap(all, types);
  }
  if (!all) return;
  for (CProcessType* type : *all) {
    type->ReleaseInstances();
    delete type;
  }
  delete all;
}

void CProcessGroup::ReleaseAllInstances() {
  DeleteAllTypes();
}

int32_t CProcessGroup::GetTypeCount() {
  const auto all = Types();
  // The count is narrowed to 16 bits before widening to the 32-bit answer.
  return int32_t(int16_t(std::count_if(all.begin(), all.end(), IsVisible)));
}

// Enables every disabled type of the kind and reorders only when something changed; the answer is
// always 0.
int32_t CProcessGroup::EnableTypesOfKind(int32_t kind) {
  bool changed = false;
  for (CProcessType* type : Types()) {
    if (type->Kind() == kind && !type->IsEnabled()) {
      type->SetEnabled(true);
      changed = true;
    }
  }
  if (changed) OrderTypesByEnabled();
  return 0;
}

int32_t CProcessGroup::GetTypeName(uint32_t t, int16_t n, uint8_t* name) {
  // This type code asks for the group's own name instead of a type's.
  if (t == 0x3F3F3F3F) return GetGroupNameC(name, n);
  return GetTypeOrThrow(t)->GetName(n, name);
}

int32_t CProcessGroup::GetTypeStemFormats(uint32_t t, SQemPlugInStemFormats* formats) {
  return GetTypeOrThrow(t)->GetStemFormats(formats);
}

// madeServer is true only when neither shared-data handle exists yet, and enteredHere only when
// this call entered the resource file. undo acts only while no instance lives, so a failure after
// earlier successes tears nothing down.
int32_t CProcessGroup::CreateInstance(uint32_t t, int32_t* instance) {
  // Whatever this call began for the group's first instance is undone when it fails, also when
  // the failure is thrown.
  const bool first = liveInstances == 0;
  const bool madeServer = !SDSServer() && !SDSObject();
  bool enteredHere = false;
  auto undo = [&] {
    if (liveInstances != 0) return;
    if (madeServer) DeleteSDSServer();
    if (enteredHere) {
      enteredResFile = false;
      LeavePlugInResFile(rememberedResFile);
    }
  };
  try {
    if (madeServer) CreateSDSServer();
    // Entered only outside host-open mode and only for the first instance. The file that was
    // current is then made current again, so the plug-in file stays open but not current.
    if (!IsHostOpenMode() && first && !enteredResFile) {
      rememberedResFile = EnterPlugInResFile();
      enteredResFile = enteredHere = true;
      ZxUseResFile(rememberedResFile);
    }
    int32_t result = PreCreateInstance();
    if (result == 0) result = GetTypeOrThrow(t)->CreateInstance(instance);
    // Both the since-load count and the live count rise only on success.
    if (result == 0) {
      CountCreatedInstance();
      ++liveInstances;
    } else {
      undo();
    }
    return result;
  } catch (...) {
    undo();
    throw;
  }
}

int32_t CProcessGroup::DeleteInstance(uint32_t t, int32_t i) {
  const int32_t result = GetTypeOrThrow(t)->DeleteInstance(i);
  // Only a delete that happened lowers the count; the resource file and the server stay while an
  // instance lives.
  if (result == 0 && liveInstances > 0 && --liveInstances == 0) {
    DeleteSDSServer();
    if (enteredResFile) {
      enteredResFile = false;
      LeavePlugInResFile(rememberedResFile);
    }
  }
  return result;
}

int32_t CProcessGroup::QueryCapability(uint32_t t, int32_t query, int32_t* answer) {
  CProcessType* type = FindType(t);
  // Unlike the other routes, an unknown type answers the error instead of throwing.
  if (!type) return kErrUnknownType;
  return type->QueryCapability(query, answer);
}

int32_t CProcessGroup::GetInfoString(uint32_t t, int32_t i, int32_t key, uint8_t* text) {
  CProcessType* type = GetTypeOrThrow(t);
  const int32_t result = type->GetInfoString(i, key, text);
  // The stereo fallback runs only when the type itself failed for key 2. A type with 2 inputs and
  // 2 outputs then gets the text "stereo mode" with its length byte, and the answer becomes 0;
  // text must hold 12 bytes.
  if (result == 0 || key != 2) return result;
  int16_t inputs = 0;
  int16_t outputs = 0;
  if (type->GetInputChannelCount(i, &inputs) != 0 || type->GetOutputChannelCount(i, &outputs) != 0) return result;
  if (inputs != 2 || outputs != 2 || !text) return result;
  uint8_t buffer[32];
  CStringToPStr31("stereo mode", buffer);
  std::memcpy(text, buffer, size_t(buffer[0]) + 1);
  return 0;
}

int32_t CProcessGroup::Selector36(int32_t* outA, int32_t* outB, uint32_t t, int32_t i, int32_t extra) {
  constexpr int32_t kRequestCode = 0x47892354;
  CProcessType* type = GetTypeOrThrow(t);
  // When outB carries the request code on entry, the call asks the instance for its value instead
  // of running the two parts. A missing or non-DSP instance leaves *outB as it was and still
  // answers 0.
  if (outB && *outB == kRequestCode) {
    if (auto* process = dynamic_cast<CDSPProcess*>(type->FindInstance(i))) *outB = process->GetValue();
    return 0;
  }
  // Both outputs are zeroed first, and Part2 runs only when Part1 answered 0.
  if (outA) *outA = 0;
  if (outB) *outB = 0;
  const int32_t result = type->Selector36Part1(i, outA);
  return result == 0 ? type->Selector36Part2(i, outB) : result;
}

int32_t CProcessGroup::Selector73(uint32_t t, int32_t i, int32_t a, int32_t* result) {
  return GetTypeOrThrow(t)->Selector73(i, a);
}

int32_t CProcessGroup::Selector74(uint32_t t, int32_t i, int32_t a, int32_t* result) {
  return GetTypeOrThrow(t)->Selector74(i, a);
}

int32_t CProcessGroup::Selector37(int32_t* outA, int32_t* outB, uint32_t t, int32_t i, int32_t extra) {
  // Selector37 shares Selector36's handling, the request-code query included.
  return Selector36(outA, outB, t, i, extra);
}

int32_t CProcessGroup::SetSampleRate(int32_t rate) {
  // The rate is stored before the broadcast, so the group keeps it even when a type fails.
  sampleRate = rate;
  return BroadcastAll(Types(), [&](CProcessType* type) { return type->SetSampleRate(rate); });
}

int32_t CProcessGroup::Selector125(int32_t value) {
  return BroadcastAll(Types(), [&](CProcessType* type) { return type->Selector125(value); });
}

int32_t CProcessGroup::SetTimeCodeInfo(SQemTimeCodeInfo* info) {
  // A null info changes nothing stored but is still broadcast to every type.
  if (info) {
    timeCodeA = info->valueA;
    timeCodeB = info->valueB;
  }
  return BroadcastAll(Types(), [&](CProcessType* type) { return type->SetTimeCodeInfo(info); });
}

int32_t CProcessGroup::Selector16(int32_t value) {
  return BroadcastAll(Types(), [&](CProcessType* type) { return type->Selector16(value); });
}

int32_t CProcessGroup::Selector18(int32_t value) {
  return BroadcastAll(Types(), [&](CProcessType* type) { return type->Selector18(value); });
}

int32_t CProcessGroup::Selector69(KovaFlagArg on) {
  return BroadcastAll(Types(), [&](CProcessType* type) { return type->Selector69(on); });
}

int32_t CProcessGroup::Selector72(KovaFlagArg on) {
  return BroadcastAll(Types(), [&](CProcessType* type) { return type->Selector72(on); });
}

int32_t CProcessGroup::SetAuxValue(int32_t a, int32_t b) {
  return BroadcastAll(Types(), [&](CProcessType* type) { return type->SetAuxValue(a, b); });
}

bool CProcessGroup::OwnsLock() const noexcept {
  return owner.load() == std::this_thread::get_id();
}

// Without a usable lock and service (either missing, or a version of 0 or below), only the depth
// counts and nothing blocks. The owner is set after Lock returns, and the answer is the new depth.
int32_t CProcessGroup::EnterLock() {
  ITmxMutexService* service = GetHostMutexService();
  if (lock && service && service->Version() > 0) {
    service->Lock(lock);
    owner = std::this_thread::get_id();
  }
  return ++depth;
}

bool CProcessGroup::TryEnterLock() {
  ITmxMutexService* service = GetHostMutexService();
  // Unlike EnterLock, a missing or unusable lock fails here without changing the depth.
  if (!lock || !service || service->Version() <= 0 || !service->TryLock(lock)) return false;
  owner = std::this_thread::get_id();
  ++depth;
  return true;
}

int32_t CProcessGroup::LeaveLock() {
  ITmxMutexService* service = GetHostMutexService();
  const bool locked = lock && service && service->Version() > 0;
  // Leaving at depth 0, or leaving a lock another thread holds, changes nothing.
  if (depth.load() <= 0 || (locked && !OwnsLock())) return depth.load();
  // Each Leave unlocks the host mutex once, pairing with one Lock per Enter. For example, depth 2
  // drops to 1 with the owner kept, and the next Leave drops to 0, clearing the owner before the
  // unlock.
  const int32_t now = --depth;
  if (locked) {
    if (now == 0) owner = std::thread::id();
    service->Unlock(lock);
  }
  return now;
}

int32_t CProcessGroup::LockDepth() const {
  return depth.load();
}

// Without a service the lock stays as it was, null on first use, and kErrNoLock is answered.
// Version 1 gets an unnamed lock. Version 2 and up gets a name "CProcessGroup<name>" from the
// group name of up to 63 characters, falling back to "<unknown>" when that lookup answers nonzero
// or is empty.
int32_t CProcessGroup::CreateLock() {
  depth = 0;
  ITmxMutexService* service = GetHostMutexService();
  if (service) {
    const int32_t version = service->Version();
    if (version <= 0) return kErrMutexServiceVersion;
    if (version < 2) {
      lock = service->CreateLock();
    } else {
      uint8_t name[64] = {};
      std::string text;
      if (ResultOf([&] { return GetGroupNameC(name, 63); }) == 0 && name[0] != 0) text.assign(PStrView(name));
      if (text.empty()) text = "<unknown>";
      lock = service->CreateNamedLock(("CProcessGroup<" + text + ">").c_str());
    }
  }
  return lock ? 0 : kErrNoLock;
}

void CProcessGroup::DeleteLock() {
  ITmxMutexService* service = GetHostMutexService();
  if (lock && service && service->Version() > 0) service->DeleteLock(lock);
  lock = nullptr;
}

int32_t CProcessGroup::CreateSDSServer() {
  intptr_t value = 0;
  // Answers 0 in every case. When shared data is unavailable or not alive, or server creation
  // fails, no handles are stored.
  if (QemGestalt(kGestaltSharedData, &value) != 0 || !QemIsAlive()) return 0;
  QemRef server = nullptr;
  QemRef type = nullptr;
  QemRef object = nullptr;
  if (QemNewServer(&server) != 0 || !server) return 0;
  // If the standard type isn't found, the server is stored with a null object.
  if (QemFindStandardType(server, 57, &type) == 0) QemNewObject(server, type, &object);
  SetSDSHandles(server, object);
  return 0;
}

void CProcessGroup::DeleteSDSServer() {
  // The object is deleted before its server, and both handles are then cleared.
  if (QemRef object = SDSObject()) QemDelete(object);
  if (QemRef server = SDSServer()) QemDelete(server);
  SetSDSHandles(nullptr, nullptr);
}

IKovaObjectRegistry* CProcessGroup::GetObjectRegistry() {
  if (objectRegistryAsked) return objectRegistry;
  // The first call settles it for the group's life: an absent or failing callback caches null, and
  // later calls do not ask again.
  objectRegistryAsked = true;
  const KovaHostCallbackProc proc = HostCallbackProc();
  if (!proc) return nullptr;
  IKovaObjectRegistry* registry = nullptr;
  if (proc(kHostRequestObjectRegistry, nullptr, &registry) != 0) registry = nullptr;
  objectRegistry = registry;
  return objectRegistry;
}

int32_t CProcessGroup::ObjectRegistryRegister(void* object, int32_t kind) {
  IKovaObjectRegistry* registry = GetObjectRegistry();
  // Without a registry these calls answer 0, as if they had succeeded.
  return registry ? registry->Register(object, kind) : 0;
}

int32_t CProcessGroup::ObjectRegistryUnregister(void* object) {
  IKovaObjectRegistry* registry = GetObjectRegistry();
  return registry ? registry->Unregister(object) : 0;
}

int32_t CProcessGroup::ObjectRegistryNotify(void* object, const uintptr_t* words, int32_t count) {
  IKovaObjectRegistry* registry = GetObjectRegistry();
  return registry ? registry->Notify(object, words, count) : 0;
}

int32_t GroupInfoEntry(void* object, int16_t request, void* out) {
  CProcessGroupInterface* group = ModuleGroup();
  // The error is zero-extended through 16 bits, so callers see a positive value rather than a
  // negative one.
  if (!group) return int32_t(uint16_t(int16_t(kErrMissingObject)));
  return group->GetGroupInfo(object, request, out);
}

}  // namespace hostlib
