/*
 * Implements the plug-in type. The constructor copies the sample rate and time codes from the
 * module group. Instances live in a heap vector guarded by InstanceListGuard, and lookups,
 * snapshots and broadcasts all read it. Deleting an instance removes it from the list, waits on a
 * shared condition variable until no pinned call still uses it, then uninitialises and destroys
 * it. Page tables are loaded on demand into a fixed cache that evicts the oldest tick. They are
 * read from resources named by the type code as a Pascal string. Many selector operations here
 * only give fixed default answers.
 */
#include "hostlib/core/process_type.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "hostlib/core/broadcast.h"
#include "hostlib/core/process_group.h"
#include "hostlib/core/pstring.h"
#include "platform/kova/zellext.h"

namespace hostlib {

// One condition variable shared by every type: Unpin notifies it and RemoveInstance waits on it,
// and the pin list is only read or changed under InstanceListGuard, so a removed process is
// destroyed only after its last pinned call ends.
std::condition_variable& InstanceUnpinned() noexcept {
  static std::condition_variable unpinned;
  return unpinned;
}

// Each selector whose route column is P or PX gets a type operation whose body is Route<number>
// with the selector's arguments; the other route kinds define nothing in this file.
#define HOSTLIB_DEFINE_TYPE_OP_P(number, Op, params, args) \
  int32_t CProcessType::Op(HOSTLIB_DROP1 params) {         \
    return Route<number>(HOSTLIB_DROP1 args);              \
  }
#define HOSTLIB_DEFINE_TYPE_OP_PX HOSTLIB_DEFINE_TYPE_OP_P
#define HOSTLIB_DEFINE_TYPE_OP_T(number, Op, params, args)
#define HOSTLIB_DEFINE_TYPE_OP_TX(number, Op, params, args)
#define HOSTLIB_DEFINE_TYPE_OP_G(number, Op, params, args)
#define HOSTLIB_DEFINE_TYPE_OP_B(number, Op, params, args)
#define HOSTLIB_DEFINE_TYPE_OP_N(number, Op, params, args)
#define HOSTLIB_DEFINE_TYPE_OP_PR(number, Op, params, args)
// The route column is pasted onto the macro name, so a route kind without a matching macro here
// fails to compile.
#define HOSTLIB_DEFINE_TYPE_OP(number, Entry, Op, route, lock, kind, dflt, params, args) \
  HOSTLIB_DEFINE_TYPE_OP_##route(number, Op, params, args)
KOVA_SELECTORS(HOSTLIB_DEFINE_TYPE_OP)

CProcessType::CProcessType() : instances(new std::vector<CProcess*>) {
  // A type made while a module group exists starts from that group's sample rate and time codes;
  // otherwise the member defaults stay.
  if (CProcessGroupInterface* owner = ModuleGroup()) {
    sampleRate = owner->GetSampleRate();
    timeCodeA = owner->GetTimeCodeA();
    timeCodeB = owner->GetTimeCodeB();
  }
  // Every slot gets the same starting tick, so unused slots are the oldest and ties go to the
  // first position; empty slots therefore fill in order from slot 0.
  const uint32_t now = ZxTickCount();
  for (auto& entry : pageTables) entry.tick = now;
}

// Remaining instances are destroyed before the list that holds them, then each cached buffer is
// freed (delete[] on a null slot does nothing).
CProcessType::~CProcessType() {
  ReleaseInstances();
  delete instances;
  for (auto& entry : pageTables) delete[] entry.buffer;
}

// Linear search under the guard; unlike CallPinned, the process found is not pinned once the guard
// drops.
CProcess* CProcessType::FindInstance(int32_t instanceId) const {
  if (instanceId <= 0) return nullptr;
  std::lock_guard lock(InstanceListGuard());
  for (CProcess* process : *instances) {
    if (process->GetInstanceID() == instanceId) return process;
  }
  return nullptr;
}

std::vector<CProcess*> CProcessType::InstanceSnapshot() const {
  std::lock_guard lock(InstanceListGuard());
  return *instances;
}

int32_t CProcessType::GetInstanceCount() const {
  std::lock_guard lock(InstanceListGuard());
  return int32_t(instances->size());
}

void CProcessType::AppendInstance(CProcess* process) {
  std::lock_guard lock(InstanceListGuard());
  instances->push_back(process);
}

// Erases the process, then waits with the guard released until pins has no entry for it; calling
// it from inside a pinned call on the same process would wait forever.
void CProcessType::RemoveInstance(CProcess* process) {
  std::unique_lock lock(InstanceListGuard());
  std::erase(*instances, process);
  InstanceUnpinned().wait(lock, [&] {
    return std::none_of(pins.begin(), pins.end(), [&](const auto& pin) { return pin.first == process; });
  });
}

// The entry is erased when its count reaches 0; notify_all runs after the guard is released and
// wakes every remover, each of which rechecks its own process.
void CProcessType::Unpin(CProcess* process) {
  {
    std::lock_guard lock(InstanceListGuard());
    for (auto it = pins.begin(); it != pins.end(); ++it) {
      if (it->first == process) {
        if (--it->second == 0) pins.erase(it);
        break;
      }
    }
  }
  InstanceUnpinned().notify_all();
}

void CProcessType::DestroyProcess(CProcess* process) {
  process->Uninit();
  if (KRM::IUnknown* component = process->GetComponentInterface()) {
    // That reference and the creation reference: the second release destroys the process.
    component->Release();
    component->Release();
  } else {
    delete process;
  }
}

// Works on a copy because RemoveInstance takes the guard and waits on it; each process is removed,
// with pinned calls waited out, before it is destroyed.
void CProcessType::ReleaseInstances() {
  std::vector<CProcess*> all;
  {
    std::lock_guard lock(InstanceListGuard());
    all = *instances;
  }
  for (CProcess* process : all) {
    RemoveInstance(process);
    DestroyProcess(process);
  }
}

void CProcessType::SetTypeIndex(int16_t newIndex) {
  index = newIndex;
  std::lock_guard lock(InstanceListGuard());
  for (CProcess* process : *instances) process->SetTypeID(newIndex);
}

int32_t CProcessType::Selector25(int32_t* out) {
  if (out) *out = 0;
  return 0;
}

int32_t CProcessType::Selector79(int32_t* out) {
  if (out) *out = 0;
  return 0;
}

int32_t CProcessType::GetName(int16_t n, uint8_t* name) {
  if (name) std::memcpy(name, "Unnamed", 8);
  return 0;
}

// The rate is stored first, so SampleRate() reports it even when there are no instances, and then
// it is handed to each instance.
int32_t CProcessType::SetSampleRate(int32_t rate) {
  sampleRate = rate;
  return BroadcastAll(*instances, [&](CProcess* p) { return p->SetSampleRate(rate); });
}

int32_t CProcessType::Selector125(int32_t value) {
  value125 = value;
  return BroadcastAll(*instances, [&](CProcess* p) { return p->Selector125(value); });
}

// A null info keeps the stored time codes but still re-sends them to every instance.
int32_t CProcessType::SetTimeCodeInfo(SQemTimeCodeInfo* info) {
  if (info) {
    timeCodeA = info->valueA;
    timeCodeB = info->valueB;
  }
  return BroadcastAll(*instances, [&](CProcess* p) { return p->SetTimeCodeInfo(timeCodeA, timeCodeB); });
}

// Any nonzero flag reaches the instances as 1.
int32_t CProcessType::Selector69(KovaFlagArg on) {
  return BroadcastAll(*instances, [&](CProcess* p) { return p->Selector69(uint8_t(on != 0)); });
}

int32_t CProcessType::Selector72(KovaFlagArg on) {
  return BroadcastAll(*instances, [&](CProcess* p) { return p->Selector72(uint8_t(on != 0)); });
}

int32_t CProcessType::SetAuxValue(int32_t a, int32_t b) {
  return BroadcastAll(*instances, [&](CProcess* p) { return p->SetAuxValue(a, b); });
}

int32_t CProcessType::GetTypeCode(uint32_t* code) {
  if (code) *code = KovaFourCC("swCl");
  return 0;
}

// All three formats start as -100; a nonzero answer to query 29 turns the call into
// kErrNoStemFormats, which the default QueryCapability never gives.
int32_t CProcessType::GetStemFormats(SQemPlugInStemFormats* formats) {
  if (formats) formats->format[0] = formats->format[1] = formats->format[2] = -100;
  int32_t answer = 0;
  QueryCapability(29, &answer);
  return answer != 0 ? kErrNoStemFormats : 0;
}

int32_t CProcessType::QueryCapability(int32_t query, int32_t* answer) {
  if (answer) *answer = 0;
  return 0;
}

int32_t CProcessType::Selector134(int32_t* out) {
  return QueryCapability(21, out);
}

int32_t CProcessType::Selector133(int32_t* out) {
  if (out) *out = 1;
  return 0;
}

// Both outputs are required, unlike the defaults here that skip a null pointer.
int32_t CProcessType::Selector166(uint8_t* outByte, int32_t* outLong) {
  if (!outByte || !outLong) return kErrNullOutArgument;
  *outByte = 0;
  *outLong = 0;
  return 0;
}

int32_t CProcessType::Selector167(int32_t* out) {
  if (!out) return kErrNullOutArgument;
  *out = 0;
  return 0;
}

int32_t CProcessType::GetTypeKind(int32_t* out) {
  if (out) *out = kind;
  return 0;
}

// The index is also the return value, so a type not yet given one answers -1.
int32_t CProcessType::GetTypeIndex(int16_t* out) {
  if (out) *out = index;
  return index;
}

int32_t CProcessType::Selector36Part1(int32_t instanceId, int32_t* out) {
  CProcess* process = FindInstance(instanceId);
  if (!process) return kErrUnknownInstance;
  if (out) *out = process->GetInfoValue1();
  return 0;
}

int32_t CProcessType::Selector36Part2(int32_t instanceId, int32_t* out) {
  CProcess* process = FindInstance(instanceId);
  if (!process) return kErrUnknownInstance;
  if (out) *out = process->GetInfoValue2();
  return 0;
}

// out becomes a Pascal string of length 4 with the code's bytes from the most significant one:
// 0x11223344 gives 4, 0x11, 0x22, 0x33, 0x44. On an error it is left empty. out needs 5 bytes.
int32_t CProcessType::GetTypeCodeString(uint8_t* out) {
  if (!out) return kErrNullOutArgument;
  out[0] = 0;
  uint32_t code = 0;
  const int32_t result = GetTypeCode(&code);
  if (result != 0) return result;
  out[0] = 4;
  for (int i = 0; i < 4; ++i) out[1 + i] = uint8_t(code >> (24 - 8 * i));
  return 0;
}

// Unless IsHostOpenMode() holds, the page tables are loaded before the instance is made, so later
// lookups find them cached.
int32_t CProcessType::CreateInstance(int32_t* instanceId) {
  if (!IsHostOpenMode()) LoadPageTables();
  return NewInstance(instanceId);
}

int32_t CProcessType::NewInstance(int32_t* instanceId) {
  if (instanceId) *instanceId = 0;
  return 0;
}

// Lookup, removal and destruction happen in that order; RemoveInstance blocks while a pinned call
// on this process runs.
int32_t CProcessType::DeleteInstance(int32_t instanceId) {
  CProcess* process = FindInstance(instanceId);
  if (!process) return kErrUnknownInstance;
  RemoveInstance(process);
  DestroyProcess(process);
  return 0;
}

int16_t CProcessType::GetInputChannelCountOrThrow() {
  int16_t count = 0;
  ThrowIfNonZero(GetInputChannelCount(-1, &count));
  return count;
}

int16_t CProcessType::GetOutputChannelCountOrThrow() {
  int16_t count = 0;
  ThrowIfNonZero(GetOutputChannelCount(-1, &count));
  return count;
}

void CProcessType::LoadPageTables() {
  static constexpr uint32_t kCodes[] = {KovaFourCC("QaTL"), KovaFourCC("QbTL"), KovaFourCC("QcTL"), KovaFourCC("QdTL"),
                                        KovaFourCC("QeTL"), KovaFourCC("QfEQ"), KovaFourCC("QfCP"), KovaFourCC("QfGT"),
                                        KovaFourCC("QgCS"), KovaFourCC("QgSF")};
  for (uint32_t code : kCodes) GetPageTable(code);
}

// A hit refreshes the tick and returns the slot's buffer, which is null if the earlier load found
// nothing; a miss evicts a slot.
const uint8_t* CProcessType::GetPageTable(uint32_t code) {
  for (auto& entry : pageTables) {
    if (entry.code == code) {
      entry.tick = ZxTickCount();
      return entry.buffer;
    }
  }
  // The least recently used entry (unsigned ticks; the first position wins ties) is replaced.
  PageTableEntry* oldest = &pageTables[0];
  for (auto& entry : pageTables) {
    if (entry.tick < oldest->tick) oldest = &entry;
  }
  // The slot takes the new code before loading, so a failed load leaves a null buffer of length 0
  // that later requests hit instead of reloading.
  delete[] oldest->buffer;
  oldest->buffer = nullptr;
  oldest->length = 0;
  oldest->code = code;
  oldest->buffer = LoadPageTableResource(code, &oldest->length);
  // The tick is read after the load, making this slot the newest.
  oldest->tick = ZxTickCount();
  return oldest->buffer;
}

// The length includes the two trailing zero bytes.
size_t CProcessType::GetPageTableLength(uint32_t code) const {
  for (const auto& entry : pageTables)
    if (entry.code == code && entry.buffer != nullptr) return entry.length;
  return 0;
}

uint8_t* CProcessType::LoadPageTableResource(uint32_t code, size_t* length) {
  *length = 0;
  // If GetTypeCodeString fails, the name stays empty (length 0).
  uint8_t name[256] = {};
  GetTypeCodeString(name);
  // The plug-in resource file is current during the lookup, and the previous file is restored
  // before the single return path below.
  const int16_t previous = EnterPlugInResFile();
  auto matches = [&](KovaHandle resource) {
    uint8_t found[256] = {};
    int16_t id = 0;
    uint32_t type = 0;
    ZxGetResInfo(resource, &id, &type, found);
    return PStrEqual(found, name);
  };
  // If the named lookup returns a resource whose own name differs, it is released and the
  // resources of this type are scanned from the highest index down, keeping the first match; a
  // null named lookup skips the scan.
  KovaHandle resource = ZxGet1NamedResource(code, name);
  if (resource && !matches(resource)) {
    ZxReleaseResource(resource);
    resource = nullptr;
    for (int16_t i = ZxCount1Resources(code); i >= 1 && !resource; --i) {
      KovaHandle candidate = ZxGet1IndResource(code, i);
      if (!candidate) continue;
      if (matches(candidate)) {
        resource = candidate;
      } else {
        ZxReleaseResource(candidate);
      }
    }
  }
  if (resource) ZxDetachResource(resource);
  LeavePlugInResFile(previous);
  if (!resource) return nullptr;
  ZxHLock(resource);
  // A negative size counts as 0; 100 bytes of data give a 102-byte buffer ending in two zeros and
  // *length 102. If the allocation fails, null returns with *length still 0.
  const int32_t size = std::max(ZxGetHandleSize(resource), 0);
  auto* buffer = new (std::nothrow) uint8_t[size_t(size) + 2];
  if (buffer) {
    std::memcpy(buffer, *resource, size_t(size));
    buffer[size] = 0;
    buffer[size + 1] = 0;
    *length = size_t(size) + 2;
  }
  ZxHUnlock(resource);
  ZxDisposeHandle(resource);
  return buffer;
}

}  // namespace hostlib
