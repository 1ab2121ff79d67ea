/*
 * Implements the DSP process type: it numbers and creates instances, registers each new one with
 * the host's chip broker and, at deletion, takes it off the broker and frees its DSP object once
 * no instance still uses it. A DSP object is reused from the DSP list when one fits, else the
 * group is asked for a card descriptor and a new CDSP is attached to it. Resources, the integer
 * values the chip broker registration gives, are found or registered the same way. The card,
 * resource and DSP lists come in through the setters and may be null, and each list step is
 * skipped when they are. The host-facing Guarded entry points turn any exception into an error
 * code.
 */
#include "hostlib/core/dsp_process_type.h"

#include <algorithm>

#include "hostlib/core/module_state.h"
#include "hostlib/core/tmx_error.h"
#include "hostlib/process/dsp.h"
#include "hostlib/process/dsp_process.h"

namespace hostlib {

namespace {

// Runs fn and returns its result. Any exception, including those ThrowTMXError raises below,
// becomes kErrUnexpected, so none leaves through the noexcept entry points.
template <class Fn>
int32_t Guarded(Fn&& fn) noexcept {
  try {
    return fn();
  } catch (...) {
    return kErrUnexpected;
  }
}

}  // namespace

CDSPProcessType::CDSPProcessType() = default;
CDSPProcessType::~CDSPProcessType() = default;

int32_t CDSPProcessType::NonDelegatingQueryInterface(const KRM::GUID& iid, void** out) {
  if (out && (KRM::SameGUID(iid, IID_IProcessType) || KRM::SameGUID(iid, IID_IProcessType2))) {
    IProcessType2* self = this;
    *out = self;
    self->AddRef();
    return 0;
  }
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

int32_t CDSPProcessType::ReleaseDSPIfIdleGuarded(CDSP* dsp) {
  return Guarded([&] { return ReleaseDSPIfIdle(dsp); });
}

int32_t CDSPProcessType::FindOrCreateDSPGuarded(CDSP** out) {
  return ResultOrUnexpected([&] { return FindOrCreateDSP(out); });
}

int32_t CDSPProcessType::GetNameGuarded(int16_t n, uint8_t* name) {
  return Guarded([&] { return GetName(n, name); });
}

// While any instance of the group still uses the value on a DSP, the resource stays registered and
// 0 is returned; otherwise it is unregistered. Without a group the result is 0 and nothing is
// released.
int32_t CDSPProcessType::ReleaseCardIfIdle(int32_t value) {
  return Guarded([&] { return dspGroup && dspGroup->IsAnyInstanceOnDSP(value) ? 0 : ReleaseResource(value); });
}

int32_t CDSPProcessType::FindOrCreateResource(int32_t* out) {
  return Guarded([&]() -> int32_t {
    if (resources) {
      for (int32_t value : *resources) {
        // The first listed resource that passes both fit tests is reused. A new one is registered
        // only when none does or no list is set.
        if (ResourceFits(value) && ResourceFits2(value)) {
          if (out) *out = value;
          return 0;
        }
      }
    }
    return CreateResource(out);
  });
}

int32_t CDSPProcessType::GetTypeCodeDSP(uint32_t* out) {
  if (out) *out = KovaFourCC("swDS");
  return 0;
}

int32_t CDSPProcessType::GetTypeCode(uint32_t* code) {
  return GetTypeCodeDSP(code);
}

// Forwards through the group's CProcessGroupInterface view. With no group the answer is 0 and out
// and out2 stay untouched.
int32_t CDSPProcessType::CallGroupSelector35(int16_t query, int32_t value, int32_t* out, int32_t* out2) {
  return Guarded(
      [&] { return group ? static_cast<CProcessGroupInterface*>(group)->Selector35(query, value, out, out2) : 0; });
}

int32_t CDSPProcessType::CallGroupSelector136(int16_t query, int32_t value, int32_t* out, int32_t* out2) {
  return Guarded(
      [&] { return group ? static_cast<CProcessGroupInterface*>(group)->Selector136(query, value, out, out2) : 0; });
}

bool CDSPProcessType::IsDSPIdle(CDSP* dsp) {
  return dsp && dsp->UseCount() == 0;
}

// A null DSP, or one whose use count is not zero, is kept and 0 is returned. The descriptor and
// client value are read first, because ReleaseCard needs them after the object is deleted. The
// result is the group hook's answer, taken while the object still exists. The card release result
// is dropped.
int32_t CDSPProcessType::ReleaseDSPIfIdle(CDSP* dsp) {
  if (!dsp || dsp->UseCount() != 0) return 0;
  KlpRef descriptor = dsp->GetDescriptor();
  const int32_t value = dsp->GetClientValue();
  const int32_t answer = dspGroup ? dspGroup->ReleaseDSPHook(dsp) : 0;
  if (dsps) std::erase(*dsps, dsp);
  dsp->Detach();
  delete dsp;
  ReleaseCard(descriptor, value);
  return answer;
}

// *out is null on every failure path. DSPAccepted is false in this class, so here the search never
// matches and every call creates a new card and DSP.
int32_t CDSPProcessType::FindOrCreateDSP(CDSP** out) {
  if (out) *out = nullptr;
  if (dsps) {
    for (CDSP* dsp : *dsps) {
      if (DSPAccepted(dsp->GetDescriptor()) && DSPFits(dsp->GetDescriptor())) {
        if (out) *out = dsp;
        return 0;
      }
    }
  }
  KlpRef descriptor = nullptr;
  int32_t value = 0;
  const int32_t result = CreateDSPForCard(&descriptor, &value);
  if (result != 0) return result;
  return AttachDSPForDescriptor(descriptor, out);
}

int32_t CDSPProcessType::GetCardUsage(KlpRef descriptor, int16_t* a, int16_t* b) {
  if (a) *a = 0;
  if (b) *b = 0;
  return 0;
}

// These four values are what CreateDSPForCard passes to the host's request 10.
int32_t CDSPProcessType::GetDSPRequirements(int16_t* a, int16_t* b, int16_t* c, int16_t* d) {
  if (a) *a = 1;
  if (b) *b = 1;
  if (c) *c = 0;
  if (d) *d = 0;
  return 0;
}

// Gives each DSP process a 1-based index among consecutive instances that share its DSP tag. Only
// a change from the previous tag restarts the count, so tags A,A,B,A give 1,2,1,1. Non-DSP
// processes are skipped and do not reset the count.
void CDSPProcessType::NumberInstancesPerDSP() {
  intptr_t previous = -1;
  int16_t counter = 1;
  for (CProcess* process : InstanceSnapshot()) {
    auto* dspProcess = dynamic_cast<CDSPProcess*>(process);
    if (!dspProcess) continue;
    const intptr_t tag = reinterpret_cast<intptr_t>(dspProcess->GetDSPTag());
    if (tag != previous) counter = 1;
    previous = tag;
    dspProcess->SetDSPIndex(counter++);
  }
}

int32_t CDSPProcessType::QueryGroupCapability() {
  int32_t out = 0;
  int32_t out2 = 0;
  // The out values are discarded; only the selector's status is returned.
  return CallGroupSelector136(IsKlpPathForAllDescriptors() ? 29 : 21, 10, &out, &out2);
}

// Outputs are cleared first, so a failure leaves null and 0. A success status with a zero first
// answer counts as no DSP, and throws when there is no group.
int32_t CDSPProcessType::CreateDSPForCard(KlpRef* descriptor, int32_t* value) {
  if (descriptor) *descriptor = nullptr;
  if (value) *value = 0;
  if (!dspGroup) ThrowTMXError(kErrNoGroupInterface);
  int16_t a = 0, b = 0, c = 0, d = 0;
  GetDSPRequirements(&a, &b, &c, &d);
  uintptr_t outA = 0;
  uintptr_t outB = 0;
  const int32_t result = dspGroup->HostRequest10(&outA, &outB, a, b, c, d);
  if (result != 0) return result;
  if (!outA) return kErrNoDSPInstance;
  if (descriptor) *descriptor = reinterpret_cast<KlpRef>(outA);
  if (value) *value = int32_t(outB);
  return 0;
}

// If a DSP is already listed for this descriptor it is returned, so this path gives a descriptor
// no second object.
int32_t CDSPProcessType::AttachDSPForDescriptor(KlpRef descriptor, CDSP** out) {
  if (out) *out = nullptr;
  if (dsps) {
    for (CDSP* dsp : *dsps) {
      if (dsp->GetDescriptor() == descriptor) {
        if (out) *out = dsp;
        return 0;
      }
    }
  }
  if (!dspGroup) ThrowTMXError(kErrNoGroupInterface);
  const auto word = reinterpret_cast<uintptr_t>(descriptor);
  CDSP* made = nullptr;
  int32_t value = 0;
  // The card is listed first, then the host gives it a value, the group creates the CDSP, and the
  // optional mask and query-35 setups run. A throw anywhere in this sequence is undone in the
  // catch below.
  try {
    if (cards) cards->push_back(descriptor);
    value = dspGroup->HostRequest15OrThrow(GetDSPCardType(descriptor));
    ThrowIfError(dspGroup->CreateInstanceDSP(descriptor, &made, word, value));
    ThrowIfError(AttachNotice(descriptor, made));
    if (const int32_t mode = GetDSPMode(); mode != 0) {
      // Mode 2 sends mask -1024 and any other non-zero mode sends -1. The two values the host
      // fills are stored on the DSP.
      const int16_t mask = mode == 2 ? int16_t(-1024) : int16_t(-1);
      int32_t masks[2] = {};
      ThrowIfError(dspGroup->HostRequest12(word, uintptr_t(value), uintptr_t(intptr_t(mask)), masks));
      made->SetMaskValues(masks[0], masks[1]);
    }
    int32_t query35 = 0;
    // The status is ignored. If the query fails, query35 stays 0 and the step is skipped.
    QueryCapability(35, &query35);
    if (query35 != 0) {
      // An answer of 1 sends step -1024; any other non-zero answer sends 0.
      const int32_t step = query35 == 1 ? -1024 : 0;
      made->SetQuery35Result(dspGroup->HostRequest19(word, uintptr_t(value), uintptr_t(intptr_t(step))));
    }
    if (out) *out = made;
    return 0;
  } catch (...) {
    // Undoes the card, then the object: it leaves both lists (erase is a no-op where absent), is
    // detached, hooked and deleted. The host is then asked to release the card before the
    // exception continues.
    if (cards) std::erase(*cards, descriptor);
    if (made) {
      if (dsps) std::erase(*dsps, made);
      made->Detach();
      dspGroup->ReleaseDSPHook(made);
      delete made;
    }
    // The same value a normal release sends: the one the host gave the card (none yet when the
    // host refused to give it).
    dspGroup->HostRequest11(word, uintptr_t(value));
    throw;
  }
}

// The registered value is written out even on failure. A success that yields value 0 counts as no
// DSP instance.
int32_t CDSPProcessType::CreateResource(int32_t* out) {
  if (!dspGroup) ThrowTMXError(kErrNoGroupInterface);
  int32_t value = 0;
  const int32_t result = dspGroup->RegisterWithChipBroker(&value);
  if (out) *out = value;
  if (result != 0) return result;
  if (value == 0) return kErrNoDSPInstance;
  try {
    if (resources) resources->push_back(value);
  } catch (...) {
    // If listing fails, the registration is undone, so the broker keeps no value the list lacks.
    dspGroup->UnregisterFromChipBroker(value);
    throw;
  }
  return 0;
}

// Sums the output channels of every DSP process bound to this value, across all types of the
// group, plus this type's own output count. It fits when that sum is at most the group's capacity
// for the value. With the base capacity of 1, an existing mono instance plus a new mono one gives
// 2 > 1, so there is no fit. Without a group there is never a fit.
bool CDSPProcessType::ResourceFits(int32_t value) {
  int32_t channels = 0;
  if (dspGroup) {
    for (CProcessType* type : dspGroup->Types()) {
      for (CProcess* process : type->InstanceSnapshot()) {
        auto* dspProcess = dynamic_cast<CDSPProcess*>(process);
        if (dspProcess && dspProcess->GetValue() == value) channels += process->GetNumOutputsOrThrow();
      }
    }
  }
  channels += GetOutputChannelCountOrThrow();
  return dspGroup && channels <= dspGroup->GetDSPCapacity(value);
}

// There is a fit only while the budget is strictly above the two group totals plus this type's two
// own figures. Budget 100 with totals 60 and 30 and own figures 5 and 5 gives 100 > 100, so there
// is no fit.
bool CDSPProcessType::DSPFits(KlpRef descriptor) {
  if (!dspGroup) return false;
  int32_t a = 0, b = 0;
  dspGroup->GetDSPUsageTotals(descriptor, &a, &b);
  int16_t own1 = 0, own2 = 0;
  GetOwnUsage(&own1, &own2);
  return dspGroup->GetDSPBudgetPerSample(descriptor) > a + b + own1 + own2;
}

// Applies the budget test to the descriptor that GetDSPAtPosition gives for the value.
bool CDSPProcessType::ResourceFits2(int32_t value) {
  return DSPFits(GetDSPAtPosition(value));
}

int32_t CDSPProcessType::GetOwnUsage(int16_t* a, int16_t* b) {
  if (a) *a = 0;
  if (b) *b = 0;
  return 0;
}

// Sends the release counterparts of the optional attach steps in the same order: request 14 for a
// mode, request 20 for query 35, then request 11. An earlier failure returns at once, leaving the
// card listed and request 11 unsent.
int32_t CDSPProcessType::ReleaseCard(KlpRef descriptor, int32_t value) {
  if (!dspGroup) return 0;
  const auto word = reinterpret_cast<uintptr_t>(descriptor);
  if (GetDSPMode() != 0) {
    if (int32_t result = dspGroup->HostRequest14(word, uintptr_t(value)); result != 0) return result;
  }
  int32_t query35 = 0;
  QueryCapability(35, &query35);
  if (query35 != 0) {
    if (int32_t result = dspGroup->HostRequest20(word, uintptr_t(value)); result != 0) return result;
  }
  const int32_t result = dspGroup->HostRequest11(word, uintptr_t(value));
  if (cards) std::erase(*cards, descriptor);
  return result;
}

int32_t CDSPProcessType::ReleaseResource(int32_t value) {
  if (!dspGroup) return 0;
  const int32_t result = dspGroup->UnregisterFromChipBroker(value);
  // The value leaves the list only when unregistration succeeds, so a failed one stays listed.
  if (result == 0 && resources) std::erase(*resources, value);
  return result;
}

int32_t CDSPProcessType::NewInstance(int32_t* instanceId) {
  if (instanceId) *instanceId = 0;
  CDSPProcess* process = NullIfOutOfMemory([&] { return CreateProcessObject(); });
  if (!process) return kErrNullPointer;
  // The smallest positive number no instance of the type uses.
  int32_t id = 1;
  const auto current = InstanceSnapshot();
  for (bool clash = true; clash;) {
    clash = std::any_of(current.begin(), current.end(), [&](CProcess* p) { return p->GetInstanceID() == id; });
    if (clash) ++id;
  }
  // The process is made whole before it joins the list: the unlocked render finds instances
  // there without the group lock.
  try {
    process->SetProcessType(this);
    process->SetOwnerType(static_cast<IProcessType2*>(this));
    process->SetTypeID(Index());
    process->SetInstanceID(int16_t(id));
    process->Init();
    process->SetSampleRate(SampleRate());
    process->Selector125(Selector125Value());
    AppendInstance(process);
  } catch (...) {
    // The failed process is cleaned, taken off the list, destroyed and the exception rethrown;
    // *instanceId stays 0.
    process->CleanUp();
    RemoveInstance(process);
    DestroyProcess(process);
    throw;
  }
  if (instanceId) *instanceId = id;
  return 0;
}

int32_t CDSPProcessType::CreateInstance(int32_t* instanceId) {
  const int32_t result = CProcessType::CreateInstance(instanceId);
  // In the host's open mode the base creation is the whole job.
  if (result != 0 || IsHostOpenMode()) return result;
  const int32_t id = instanceId ? *instanceId : 0;
  CProcess* process = FindInstance(id);
  // A null or non-DSP instance with no broker makes drop do what it can and returns
  // kErrNoChipBroker.
  auto* dspProcess = dynamic_cast<CDSPProcess*>(process);
  auto drop = [&] {
    if (!process) return;
    process->CleanUp();
    RemoveInstance(process);
    DestroyProcess(process);
    if (instanceId) *instanceId = 0;
  };
  IChipBroker* broker = GetChipBrokerInterface();
  if (!broker || !dspProcess) {
    drop();
    return kErrNoChipBroker;
  }
  IProcess2* face = dspProcess;
  if (const int32_t added = broker->AddProcess(face); added != 0) {
    drop();
    return added;
  }
  if (const int32_t activated = broker->ActivateProcess(face); activated != 0) {
    // A failed activation first undoes the add, so the broker keeps no half-registered process.
    broker->RemoveProcess(face);
    drop();
    return activated;
  }
  // Only instances that pass both broker steps are recorded, and only those are unregistered
  // later.
  brokered.insert(process);
  return 0;
}

void CDSPProcessType::LeaveBroker(CProcess* process, IChipBroker* broker) {
  // Erasing first makes a second call for the same process do nothing.
  if (brokered.erase(process) == 0) return;
  IProcess2* face = dynamic_cast<CDSPProcess*>(process);
  broker->DeactivateProcess(face);
  broker->RemoveProcess(face);
}

void CDSPProcessType::ReleaseInstances() {
  // Instances that go with their type leave the broker first, as a delete takes them off; the
  // broker would otherwise keep records of processes that no longer exist.
  if (!brokered.empty()) {
    if (IChipBroker* broker = GetChipBrokerInterface()) {
      for (CProcess* process : InstanceSnapshot()) LeaveBroker(process, broker);
    }
    // Cleared even when no broker is found, since the instances are about to go.
    brokered.clear();
  }
  CProcessType::ReleaseInstances();
}

int32_t CDSPProcessType::DeleteInstance(int32_t instanceId) {
  CProcess* process = FindInstance(instanceId);
  if (auto* dspProcess = dynamic_cast<CDSPProcess*>(process)) {
    // An instance made without the broker (the host's own open mode) is deleted without it. One
    // the broker holds is not touched while the broker is missing, so the host can delete it
    // again once the broker is back.
    IChipBroker* broker = nullptr;
    if (brokered.count(process) != 0) {
      broker = GetChipBrokerInterface();
      if (!broker) ThrowTMXError(kErrNoChipBroker);
    }
    // The DSP is read before it is detached. The idle check then frees the object and its card
    // only when this instance was its last user. Non-DSP processes go straight to the base
    // deletion.
    CDSP* dsp = dspProcess->GetDSP();
    if (broker) LeaveBroker(process, broker);
    if (dsp) {
      dspProcess->DetachDSP();
      ReleaseDSPIfIdle(dsp);
    }
  }
  return CProcessType::DeleteInstance(instanceId);
}

}  // namespace hostlib
