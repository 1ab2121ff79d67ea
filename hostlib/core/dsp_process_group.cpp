/*
 * Implements the DSP process group, which adds three lists, of DSP objects, cards and resources,
 * shared with every DSP process type. Init creates the lists and hands them, with the group
 * itself, to each DSP type; ReleaseAllInstances frees them and nulls the types' pointers.
 * CreateInstanceDSP makes and lists a DSP object, undoing every step on failure, and deleting an
 * instance or releasing all returns idle objects through a DSP type so the card goes back. The
 * chip broker interface is looked up at most once until released, and cached in file-level state.
 */
#include "hostlib/core/dsp_process_group.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "hostlib/core/dsp_process_type.h"
#include "hostlib/core/pstring.h"
#include "hostlib/core/tmx_error.h"
#include "hostlib/process/dsp.h"
#include "hostlib/process/dsp_process.h"

namespace hostlib {

namespace {

// A failed lookup is remembered too, so later calls return null without asking again until the
// release resets both.
IChipBroker* chipBroker = nullptr;
bool chipBrokerAsked = false;

}  // namespace

IChipBroker* GetChipBrokerInterface() {
  if (chipBrokerAsked) return chipBroker;
  chipBrokerAsked = true;
  KRM::IUnknown* manager = GetChipBroker();
  if (!manager) return nullptr;
  void* broker = nullptr;
  // Only a successful query keeps the broker; the manager reference is released either way.
  if (manager->QueryInterface(IID_IChipBroker, &broker) == 0) chipBroker = static_cast<IChipBroker*>(broker);
  manager->Release();
  return chipBroker;
}

void ReleaseChipBrokerInterface() {
  if (chipBroker) chipBroker->Release();
  chipBroker = nullptr;
  chipBrokerAsked = false;
}

CDSPProcessGroup::CDSPProcessGroup() = default;

CDSPProcessGroup::~CDSPProcessGroup() {
  // Instances and DSP objects go first, then whatever the base still holds, and last the cached
  // broker.
  CDSPProcessGroup::ReleaseAllInstances();
  CProcessGroup::ReleaseAllInstances();
  ReleaseChipBrokerInterface();
}

int32_t CDSPProcessGroup::NonDelegatingQueryInterface(const KRM::GUID& iid, void** out) {
  if (out && KRM::SameGUID(iid, IID_IProcessGroup)) {
    IProcessGroup* self = this;
    *out = self;
    // The reference is added through the view handed out; other interfaces fall to the base.
    self->AddRef();
    return 0;
  }
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

void CDSPProcessGroup::FreeLists() noexcept {
  delete listC;
  delete listA;
  delete listB;
  listC = nullptr;
  listA = nullptr;
  listB = nullptr;
}

int32_t CDSPProcessGroup::Init() {
  try {
    listC = NewOrThrowNull<DSPList>();
    listA = NewOrThrowNull<CardList>();
    listB = NewOrThrowNull<ResourceList>();
    ThrowIfError(InitSADriver());
    CProcessGroup::Init();
    for (CProcessType* type : Types()) {
      if (auto* dspType = dynamic_cast<CDSPProcessType*>(type)) {
        dspType->SetCardList(listA);
        dspType->SetResourceList(listB);
        dspType->SetDSPList(listC);
        dspType->SetGroupInterface(this);
      }
    }
  } catch (...) {
    // A failure anywhere, also in the base Init, frees the lists before rethrowing.
    FreeLists();
    throw;
  }
  return 0;
}

int32_t CDSPProcessGroup::DeleteInstance(uint32_t t, int32_t i) {
  int32_t result = CProcessGroup::DeleteInstance(t, i);
  // Nothing to sweep when the base delete failed or the lists are gone.
  if (result != 0 || !listC) return result;
  std::vector<CDSP*> idle;
  for (CDSP* dsp : *listC) {
    // A negative use count stops the sweep before any object is released.
    if (dsp->UseCount() < 0) return kErrDSPUseCount;
    if (dsp->UseCount() == 0) idle.push_back(dsp);
  }
  // An object nobody uses takes its card with it, released as the deleted instance's type
  // releases the DSP its own instance held; the host would otherwise keep the card in use.
  CDSPProcessType* releaser = CardReleaser(t);
  for (CDSP* dsp : idle) {
    if (releaser) {
      // The type decides whether the object goes; the result of the last release is what returns.
      result = releaser->ReleaseDSPIfIdle(dsp);
      continue;
    }
    // Without any DSP type the object is unlisted, detached, passed to the hook and freed here.
    std::erase(*listC, dsp);
    dsp->Detach();
    result = ReleaseDSPHook(dsp);
    delete dsp;
  }
  return result;
}

CDSPProcessType* CDSPProcessGroup::CardReleaser(uint32_t typeCode) {
  // The type with the code wins; otherwise the first DSP type in order.
  if (auto* own = dynamic_cast<CDSPProcessType*>(FindType(typeCode))) return own;
  for (CProcessType* type : Types()) {
    if (auto* dspType = dynamic_cast<CDSPProcessType*>(type)) return dspType;
  }
  return nullptr;
}

int32_t CDSPProcessGroup::Selector35(int16_t query, int32_t value, int32_t* out, int32_t* out2) {
  try {
    return CProcessGroupInterface::Selector35(query, value, out, out2);
  } catch (...) {
    // No exception from the base selector reaches the host.
    return kErrUnexpected;
  }
}

int32_t CDSPProcessGroup::Selector136(int16_t query, int32_t value, int32_t* out, int32_t* out2) {
  try {
    return CProcessGroupInterface::Selector136(query, value, out, out2);
  } catch (...) {
    return kErrUnexpected;
  }
}

int32_t CDSPProcessGroup::GetGroupInfo(void* object, int16_t request, void* out) {
  switch (request) {
    // Request 1 writes the group name, passing 15 as the limit; request 4 writes the usage percent
    // of the object; anything else gives -1.
    case 1: return GetGroupNameC(static_cast<uint8_t*>(out), 15);
    case 4:
      if (out) *static_cast<int32_t*>(out) = GetDSPUsagePercent(static_cast<CDSP*>(object));
      return 0;
    default: return -1;
  }
}

void CDSPProcessGroup::ReleaseAllInstances() {
  // Each DSP object goes back as the type of an instance that used it releases it, as a delete
  // would; an object no instance used goes as the first DSP type releases it.
  std::map<CDSP*, CDSPProcessType*> releasers;
  for (CProcessType* type : Types()) {
    auto* dspType = dynamic_cast<CDSPProcessType*>(type);
    for (CProcess* process : type->InstanceSnapshot()) {
      auto* dspProcess = dynamic_cast<CDSPProcess*>(process);
      // emplace keeps the first entry, so the first type found using an object releases it.
      if (dspType && dspProcess && dspProcess->GetDSP()) releasers.emplace(dspProcess->GetDSP(), dspType);
    }
  }
  // Every instance drops its use of its DSP object while uninitialising, so the instances go
  // before the objects they use.
  for (CProcessType* type : Types()) type->ReleaseInstances();
  if (listC) {
    // Unused now, each object gives its card back: the host would otherwise keep the DSP held
    // after the module has gone.
    CDSPProcessType* firstType = CardReleaser(0);
    // Iterates a copy, since a release may take the object out of the list.
    for (CDSP* dsp : DSPList(*listC)) {
      const auto user = releasers.find(dsp);
      // Objects no type used are skipped when there is no DSP type at all.
      if (CDSPProcessType* releaser = user != releasers.end() ? user->second : firstType)
        releaser->ReleaseDSPIfIdleGuarded(dsp);
    }
    // What could not go that way is detached and, unlike the lists, would otherwise never be freed.
    for (CDSP* dsp : *listC) {
      dsp->Detach();
      delete dsp;
    }
  }
  // The types' pointers are nulled right after, so none keeps a freed list.
  FreeLists();
  std::vector<CProcessType*> types = Types();
  for (CProcessType* type : types) {
    if (auto* dspType = dynamic_cast<CDSPProcessType*>(type)) {
      dspType->SetCardList(nullptr);
      dspType->SetResourceList(nullptr);
      dspType->SetDSPList(nullptr);
    }
  }
}

int32_t CDSPProcessGroup::GetDSPBudgetPerSample(KlpRef descriptor) {
  // The record gives the DSP's instruction cycles per second; an instruction takes two.
  uint8_t record[80];
  if (!GetDSPInfoRecord(descriptor, record)) return 0;
  int32_t cycles = 0;
  // Copied out of the byte record so alignment does not matter; 100000000 cycles at 48000 Hz gives
  // 100000000 / 2 / 48000 = 1041 instructions per sample.
  std::memcpy(&cycles, record + kKlpInfoCyclesOffset, sizeof cycles);
  const int32_t rate = GetSampleRate();
  // A rate of zero or less gives 0 rather than a division by zero.
  return rate > 0 ? cycles / 2 / rate : 0;
}

int32_t CDSPProcessGroup::GetDSPUsageTotals(KlpRef descriptor, int32_t* total1, int32_t* total2) {
  int32_t sum1 = 0;
  int32_t sum2 = 0;
  for (CProcessType* type : Types()) {
    if (auto* dspType = dynamic_cast<CDSPProcessType*>(type)) {
      int16_t a = 0;
      int16_t b = 0;
      // a and b start at zero, so a type that writes nothing adds nothing.
      dspType->GetCardUsage(descriptor, &a, &b);
      sum1 += a;
      sum2 += b;
    }
  }
  if (total1) *total1 = sum1;
  if (total2) *total2 = sum2;
  // The second total is returned as well as written.
  return sum2;
}

int16_t CDSPProcessGroup::GetDSPCodeResourceForCard(int32_t cardType, int32_t flags, KlpRef descriptor) {
  return int16_t(GetDSPCodeResource(cardType));
}

CDSP* CDSPProcessGroup::NewProcessDSP(KlpRef descriptor) {
  return GetNewCProcessDSP(descriptor);
}

int32_t CDSPProcessGroup::CreateInstanceDSP(KlpRef descriptor, CDSP** out, uintptr_t a, int32_t b) {
  // Cleared first so any failure leaves the caller a null.
  if (out) *out = nullptr;
  CDSP* dsp = nullptr;
  bool attached = false;
  try {
    const int16_t resource = GetDSPCodeResourceForCard(GetDSPCardType(descriptor), GetDSPFlags(descriptor), descriptor);
    dsp = NullIfOutOfMemory([&] { return NewProcessDSP(descriptor); });
    ThrowIfNull(dsp);
    ThrowIfNull(listC);
    // Listed before anything else can fail, so the rollback below can unlist it.
    listC->push_back(dsp);
    dsp->AttachDescriptor(descriptor);
    // Tells the rollback whether Detach is needed.
    attached = true;
    dsp->SetClientValue(b);
    const uintptr_t c = reinterpret_cast<uintptr_t>(dsp->GetShellClient());
    // The host learns a, the client value and the shell client; an error code here throws into the
    // rollback.
    ThrowIfError(NotifyHostDSP(a, uintptr_t(b), c));
    dsp->LoadDSPCode(nullptr, resource);
    if (out) *out = dsp;
    return 0;
  } catch (...) {
    // Undoes in reverse: detach, unlist, free, then the exception goes on to the caller.
    if (dsp) {
      if (attached) dsp->Detach();
      if (listC) std::erase(*listC, dsp);
      delete dsp;
    }
    throw;
  }
}

int32_t CDSPProcessGroup::NotifyHostDSP(uintptr_t a, uintptr_t b, uintptr_t c) {
  const uintptr_t words[3] = {a, b, c};
  // Host request 13 with the three words in order.
  return HostRequestWords(13, words, 3);
}

int32_t CDSPProcessGroup::GetDSPUsagePercent(CDSP* dsp) {
  double load = 0;
  for (CProcessType* type : Types()) {
    for (CProcess* process : type->InstanceSnapshot()) {
      auto* dspProcess = dynamic_cast<CDSPProcess*>(process);
      // Sums the usage of every instance whose DSP tag matches the object's descriptor; a null
      // object gives 0.
      if (dsp && dspProcess && dspProcess->GetDSPTag() == dsp->GetDescriptor()) load += dspProcess->GetDSPUsage();
    }
  }
  // Capped at 100 and rounded: 42.6 gives 43.
  return int32_t(std::min(load, 100.0) + 0.5);
}

int32_t CDSPProcessGroup::RegisterWithChipBroker(int32_t* out) {
  // out is zeroed, so without a broker the call reports 0 and registers nothing.
  if (out) *out = 0;
  IChipBroker* broker = GetChipBrokerInterface();
  if (!broker) return 0;
  return broker->RegisterGroup(static_cast<IProcessGroup*>(this), out);
}

int32_t CDSPProcessGroup::UnregisterFromChipBroker(int32_t value) {
  IChipBroker* broker = GetChipBrokerInterface();
  // Without a broker there is nothing to undo, so 0.
  return broker ? broker->UnregisterGroup(value) : 0;
}

bool CDSPProcessGroup::IsAnyInstanceOnDSP(int32_t value) {
  for (CProcessType* type : Types()) {
    for (CProcess* process : type->InstanceSnapshot()) {
      auto* dspProcess = dynamic_cast<CDSPProcess*>(process);
      // The first instance with the value ends the search.
      if (dspProcess && dspProcess->GetValue() == value) return true;
    }
  }
  return false;
}

}  // namespace hostlib
