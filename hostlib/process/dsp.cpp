#include "hostlib/process/dsp.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "hostlib/core/tmx_error.h"
#include "platform/kova/zellext.h"

namespace hostlib {

namespace {

constexpr std::int32_t kCommandTimeout = 1000000000;
constexpr std::int32_t kListTimeout = 2000000000;
constexpr std::int32_t kUnbound = -1;

// The functions of the DSP-card library bound at run time; null until bound.
struct KlpBound {
#define KLP_FIELD(name, n) KlpBound##n name = nullptr;
  KOVA_KLP_BOUND_FUNCTIONS(KLP_FIELD)
#undef KLP_FIELD
};

struct KlpBinding {
  void* library = nullptr;
  KlpBound functions;
};

KlpBinding& RawBinding() {
  static KlpBinding binding;
  return binding;
}

// Bound on first use: a DSP object may be made before anyone loaded the library.
KlpBinding& Binding() {
  KlpBinding& binding = RawBinding();
  if (binding.library == nullptr) LoadKlpLibrary();
  return binding;
}

template <class Function, class... Arguments>
std::int32_t CallBound(Function function, Arguments... arguments) {
  return function != nullptr ? function(static_cast<intptr_t>(arguments)...) : kUnbound;
}

intptr_t Ref(KlpRef ref) {
  return reinterpret_cast<intptr_t>(ref);
}
template <class T>
intptr_t Out(T* out) {
  return reinterpret_cast<intptr_t>(out);
}

// The DSP objects alive, so the client callbacks can find the one behind a descriptor.
struct DspRegistry {
  std::mutex guard;
  std::vector<CDSP*> objects;
};

DspRegistry& Registry() {
  static DspRegistry registry;
  return registry;
}

// Whether the module's resource file holds resources of type 'PEN ': such modules answer no
// client callbacks. Counted whenever a DSP object is made.
bool g_hasPenResources = false;

std::int32_t SignExtend24(std::int32_t word) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(word) << 8) >> 8;
}

}  // namespace

CDSP::CDSP() {
  g_hasPenResources = ZxCount1Resources(KovaFourCC("PEN ")) > 0;
  std::lock_guard lock(Registry().guard);
  Registry().objects.push_back(this);
}

CDSP::~CDSP() {
  if (shellClient_ != nullptr) CallBound(Binding().functions.KlpDestroyShell, Ref(shellClient_));
  std::lock_guard lock(Registry().guard);
  auto& objects = Registry().objects;
  objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
}

CDSP* CDSP::FindByDescriptor(KlpRef descriptor) {
  if (descriptor == nullptr) return nullptr;
  std::lock_guard lock(Registry().guard);
  for (CDSP* dsp : Registry().objects) {
    if (dsp->descriptor_ == descriptor) return dsp;
  }
  return nullptr;
}

void CDSP::AttachDescriptor(KlpRef descriptor) {
  useCount_ = 0;
  descriptor_ = descriptor;
  if (descriptor == nullptr) return;
  // This platform maps no card registers: every call goes through the library.
  klpPath_ = true;
  CallBound(Binding().functions.KlpGetDSPInfoRecord, Ref(descriptor), Out(infoRecord_));
  const std::int32_t cardType = GetCardType();
  hostKind18_ = cardType == 18;
  hostKind18or19_ = cardType == 18 || cardType == 19;
  const KlpBound& klp = Binding().functions;
  CallBound(klp.KlpCreateShell, Out(&shellClient_));
  if (shellClient_ != nullptr) {
    CallBound(klp.KlpSetShellID, Ref(shellClient_), KovaFourCC("Zell"));
    CallBound(klp.KlpSetShellIsStandard, Ref(shellClient_), 1);
    CallBound(klp.KlpSetShellDSPCode, Ref(shellClient_), 0);
    CallBound(klp.KlpSetShellHostCodeHandler, Ref(shellClient_), reinterpret_cast<intptr_t>(&DSPClientCallback));
    CallBound(klp.KlpSetShellMaxLocation, Ref(shellClient_), 0);
  }
}

void CDSP::LoadDefaultShell() {
  if (descriptor_ == nullptr) return;
  ClearHostFlag(10);
  KlpRef shell = nullptr;
  if (const std::int16_t error = GetShellList(&shell)) throw CTMXError(error);
  if (const std::int16_t error = KlpLoadShell(descriptor_, shell)) throw CTMXError(error);
  CallBound(Binding().functions.KlpSetDSPClientVal, Ref(descriptor_), 0);
}

KlpRef CDSP::FindFreeDSP() {
  KlpRef dsp = nullptr;
  if (const std::int16_t error = GetDSPList(&dsp)) throw CTMXError(error);
  const KlpBound& klp = Binding().functions;
  while (dsp != nullptr) {
    KlpRef owner = nullptr;
    CallBound(klp.KlpGetDSPClient, Ref(dsp), Out(&owner));
    if (owner == nullptr) return dsp;
    KlpRef next = nullptr;
    if (CallBound(klp.KlpGetNextDSP, Ref(dsp), Out(&next)) != 0) break;
    dsp = next;
  }
  return nullptr;
}

void CDSP::LoadDSPCode(void*, std::int16_t resourceId) {
  if (descriptor_ == nullptr) return;
  KovaHandle code = ZxGetResource(KovaFourCC("DSPC"), resourceId);
  if (code == nullptr) throw CTMXError(kErrDSPCodeMissing);
  const KlpBound& klp = Binding().functions;
  CallBound(klp.KlpSetShellDSPCode, Ref(shellClient_), reinterpret_cast<intptr_t>(code));
  CallBound(klp.KlpSetDSPClientVal, Ref(descriptor_), reinterpret_cast<intptr_t>(this));
  const std::int16_t error = KlpLoadShell(descriptor_, shellClient_);
  CallBound(klp.KlpSetShellDSPCode, Ref(shellClient_), 0);
  ZxReleaseResource(code);
  if (error != 0) throw CTMXError(error);
}

std::int32_t CDSP::SendHostVector(std::int32_t vector) {
  return CallBound(Binding().functions.KlpDoHostCommand, Ref(descriptor_), vector + commandBase_, kCommandTimeout);
}

std::int32_t CDSP::SendHostVectorOnEmptyPort(std::int32_t vector) {
  return CallBound(Binding().functions.KlpDoHostCommandOnEmptyHostPort, Ref(descriptor_), vector + commandBase_,
                   kCommandTimeout);
}

std::int32_t CDSP::DoHostCommandList(std::int32_t vector, int replyCount, std::int32_t* replies, int argumentCount,
                                     const std::int32_t* arguments) {
  return CallBound(Binding().functions.KlpDoHostCommandWithDataList, Ref(descriptor_), vector + commandBase_, 0,
                   argumentCount, Out(arguments), replyCount, Out(replies));
}

std::int32_t CDSP::DoHostCommandArgsFirstList(std::int32_t vector, int replyCount, std::int32_t* replies,
                                              int argumentCount, const std::int32_t* arguments) {
  return CallBound(Binding().functions.KlpDoHostCommandWithDataList, Ref(descriptor_), vector + commandBase_, 1,
                   argumentCount, Out(arguments), replyCount, Out(replies));
}

std::int32_t CDSP::ReadWord() {
  std::int32_t word = 0;
  CallBound(Binding().functions.KlpGetLo24ofS32, Ref(descriptor_), Out(&word), kCommandTimeout);
  return SignExtend24(word);
}

void CDSP::WriteWord(std::int32_t word) {
  CallBound(Binding().functions.KlpSendLo24of32, Ref(descriptor_), word & 0xFFFFFF, kCommandTimeout);
}

void CDSP::WriteWords(const std::int32_t* words, int n) {
  for (int i = 0; i < n; ++i)
    CallBound(Binding().functions.KlpSendLo24of32, Ref(descriptor_), words[i] & 0xFFFFFF, kListTimeout);
}

void CDSP::ReadWords(std::int32_t* words, int n) {
  for (int i = 0; i < n; ++i) words[i] = ReadWord();
}

std::int32_t CDSP::GetCardType() const {
  return CallBound(Binding().functions.KlpGetCardTypeFromDSP, Ref(descriptor_), 0);
}

#define CDSP_CHIP_CALL(name, parameters, ...)        \
  std::int16_t CDSP::name parameters {               \
    Enter();                                         \
    const std::int16_t result = ::name(__VA_ARGS__); \
    Leave();                                         \
    return result;                                   \
  }
CDSP_CHIP_CALL(SGetXWord, (std::int32_t a, std::int32_t b), descriptor_, a, b)
CDSP_CHIP_CALL(SGetYWord, (std::int32_t a, std::int32_t b), descriptor_, a, b)
CDSP_CHIP_CALL(SGetPWord, (std::int32_t a, std::int32_t b), descriptor_, a, b)
CDSP_CHIP_CALL(SChangeXBits, (std::int32_t a, std::int32_t b, std::int32_t c), descriptor_, a, b, c)
CDSP_CHIP_CALL(SChangeYBits, (std::int32_t a, std::int32_t b, std::int32_t c), descriptor_, a, b, c)
CDSP_CHIP_CALL(SChangePBits, (std::int32_t a, std::int32_t b, std::int32_t c), descriptor_, a, b, c)
CDSP_CHIP_CALL(SExecute, (std::int32_t a), descriptor_, a)
CDSP_CHIP_CALL(SSetLeftRightBit, (std::int32_t a), descriptor_, a)
CDSP_CHIP_CALL(SGetControlLatch, (std::int32_t a), descriptor_, a)
CDSP_CHIP_CALL(SSetControlLatch, (std::int32_t a), descriptor_, a)
CDSP_CHIP_CALL(SInitShell, (), descriptor_)
CDSP_CHIP_CALL(SStartShell, (), descriptor_)
CDSP_CHIP_CALL(SPauseShell, (), descriptor_)
CDSP_CHIP_CALL(SResumeShell, (), descriptor_)
CDSP_CHIP_CALL(SSetInputDelay, (std::int32_t a), descriptor_, a)
CDSP_CHIP_CALL(SSetOutputDelay, (std::int32_t a), descriptor_, a)
CDSP_CHIP_CALL(SUpdateDSPPeripheral, (), descriptor_)
CDSP_CHIP_CALL(SGetDSPCodeInfo, (std::int32_t a, void* b), descriptor_, a, b)
#undef CDSP_CHIP_CALL

void CDSP::SetHostFlag(int n) {
  CallBound(Binding().functions.KlpSetHostBit, Ref(descriptor_), n, 1);
}
void CDSP::ClearHostFlag(int n) {
  CallBound(Binding().functions.KlpSetHostBit, Ref(descriptor_), n, 0);
}
bool CDSP::GetHostFlag(int n) const {
  return CallBound(Binding().functions.KlpGetHostBit, Ref(descriptor_), n, 0) > 0;
}

CProcessDSP::~CProcessDSP() {
  if (lock_ != nullptr && mutexService_ != nullptr) mutexService_->DeleteLock(lock_);
}

void CProcessDSP::AttachDescriptor(KlpRef descriptor) {
  CDSP::AttachDescriptor(descriptor);
  depth_ = 0;
  intptr_t service = 0;
  if (QemGestalt(kGestaltMutexService, &service) != 0 || service == 0) return;
  mutexService_ = reinterpret_cast<ITmxMutexService*>(service);
  const std::int32_t version = mutexService_->Version();
  if (version < 1) return;
  if (version < 2) {
    lock_ = mutexService_->CreateLock();
    return;
  }
  char name[128] = {};
  char lockName[160];
  if (CDSP::SGetDSPCodeInfo(1, name) == 0 && name[0] != '\0') {
    name[127] = '\0';
    std::snprintf(lockName, sizeof lockName, "CProcessDSP<%s> cr", name);
  } else {
    std::snprintf(lockName, sizeof lockName, "CProcessDSP <unknown> cr");
  }
  lockName_ = lockName;
  lock_ = mutexService_->CreateNamedLock(lockName);
}

bool CProcessDSP::Enter() {
  if (lock_ != nullptr) mutexService_->Lock(lock_);
  ++depth_;
  const bool first = !inside_;
  inside_ = true;
  return first;
}

void CProcessDSP::Leave() {
  inside_ = false;
  --depth_;
  if (lock_ != nullptr) mutexService_->Unlock(lock_);
}

std::int16_t CProcessDSP::SInitShell() {
  Enter();
  SendHostVector(shellVector_);
  Leave();
  return 0;
}

std::int16_t CProcessDSP::SStartShell() {
  Enter();
  SendHostVector(startVector_);
  Leave();
  return 0;
}

std::int16_t CProcessDSP::SGetDSPCodeInfo(std::int32_t a, void* b) {
  return CDSP::SGetDSPCodeInfo(a, b);
}

std::int32_t CProcessDSP::QueryStatus() {
  std::int32_t reply = 0;
  Command(0, 1, &reply, -1, -1);
  Command(0, 0, nullptr, -1, -1);
  return reply;
}

std::int32_t CProcessDSP::ConnectInput(std::int32_t typeId, std::int16_t dspIndex, std::int32_t input,
                                       std::int32_t address) {
  Command(1, 0, nullptr, typeId, dspIndex, input, address + portBase_);
  return 0;
}

std::int32_t CProcessDSP::ConnectOutput(std::int32_t typeId, std::int16_t dspIndex, std::int32_t output,
                                        std::int32_t address) {
  Command(2, 0, nullptr, typeId, dspIndex, output, address + portBase_);
  return 0;
}

std::int32_t CProcessDSP::DisconnectInput(std::int32_t typeId, std::int16_t dspIndex, std::int32_t input) {
  return ConnectInput(typeId, dspIndex, input, nullInputAddress_);
}

std::int32_t CProcessDSP::DisconnectOutput(std::int32_t typeId, std::int16_t dspIndex, std::int32_t output) {
  return ConnectOutput(typeId, dspIndex, output, nullOutputAddress_);
}

std::int32_t CProcessDSP::HostCommand3(std::int32_t a, std::int32_t b, std::int32_t c) {
  Command(3, 0, nullptr, a, b, c);
  return 0;
}

std::int32_t CProcessDSP::HostCommand4(std::int32_t a, std::int32_t b, std::int32_t c) {
  Command(4, 0, nullptr, a, b, c);
  return 0;
}

std::int32_t CProcessDSP::SetFlag6(std::int32_t a, std::int32_t b, bool on) {
  Command(6, 0, nullptr, a, b, on ? 0xFFFFFF : 0);
  return 0;
}

std::int32_t CProcessDSP::SetFlag7(std::int32_t a, std::int32_t b, bool on) {
  Command(7, 0, nullptr, a, b, on ? 0xFFFFFF : 0);
  return 0;
}

std::int32_t CProcessDSP::SetStateData(const std::int32_t* state, std::size_t stateBytes, std::int32_t count,
                                       const std::int32_t* second, std::int32_t count2, std::int32_t c, std::int32_t d,
                                       std::int32_t e, std::int32_t f, std::int32_t g) {
  if (state == nullptr) {
    KlpPrintf(".CProcessDSP::SetStateData anXStateMem == NULL.");
    return -108;
  }
  if (count < 0 || stateBytes < static_cast<std::size_t>(count) * 4) {
    KlpPrintf(";CProcessDSP::SetStateData anXStateMem valid, but too small!");
    return -108;
  }
  Enter();
  DoHostCommand(commandPort_, 0, nullptr, 9, f, g, e, count, d);
  WriteWords(state, count);
  WriteWord(count2);
  WriteWord(c);
  if (second != nullptr && count2 > 0) WriteWords(second, count2);
  Leave();
  return 0;
}

std::int32_t CProcessDSP::HostCommand12() {
  std::int32_t reply = 0;
  Command(12, 1, &reply, -1, -1);
  return reply;
}

std::int32_t CProcessDSP::HostCommand11(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (HostCommand12() == -1) return kErrDSPReportsFailure;
  Command(11, 0, nullptr, -1, -1, c, b, a >> 24, a & 0xFFFFFF);
  return 0;
}

std::int32_t CProcessDSP::HostCommand13(std::int32_t a, std::int32_t b) {
  std::int32_t reply = 0;
  Command(13, 1, &reply, a, b);
  return reply;
}

std::int32_t CProcessDSP::HostCommand14() {
  return Command(14, 0, nullptr, -1, -1);
}

std::int32_t CProcessDSP::HostCommand15(std::int32_t flag) {
  std::int32_t replies[2] = {};
  return Command(15, 2, replies, -1, -1, flag);
}

namespace {
std::int32_t Join24(const std::int32_t replies[2]) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(replies[0]) << 24) +
                                   (static_cast<std::uint32_t>(replies[1]) & 0xFFFFFF));
}
}  // namespace

std::int32_t CProcessDSP::ReadCounter(std::int32_t flag, std::int32_t a, std::int32_t b, std::int32_t* out) {
  if (b == -1) return 0;
  std::int32_t replies[2] = {};
  Command(15, 0, nullptr, a, b);
  Command(15, 2, replies, a, b, flag);
  if (out != nullptr) *out = Join24(replies);
  return 0;
}

std::int32_t CProcessDSP::GetCurrentTimeOfDay(std::int32_t* out) {
  std::int32_t replies[2] = {};
  Command(16, 2, replies, -1, -1);
  if (replies[0] < 0) KlpPrintf("5CProcessDSP::GetCurrentTimeOfDay TODHi is negative!;g");
  if (out != nullptr) *out = Join24(replies);
  return 0;
}

std::int32_t CProcessDSP::SetAddress(std::int32_t address) {
  address_ = static_cast<std::int16_t>(address);
  Command(7, 0, nullptr, -1, -1, address + portBase_);
  return 0;
}

std::int32_t CProcessDSP::SetAddressPair(std::int32_t a, std::int32_t b) {
  addressA_ = static_cast<std::int16_t>(a);
  addressB_ = static_cast<std::int16_t>(b);
  Command(8, 0, nullptr, -1, -1, a + portBase_, b + portBase_);
  return 0;
}

void CProcessDSP::GetAddressPair(std::int16_t* a, std::int16_t* b) const {
  if (a != nullptr) *a = addressA_;
  if (b != nullptr) *b = addressB_;
}

CDSP* GetNewCProcessDSP(KlpRef descriptor) {
  if (descriptor == nullptr) throw std::runtime_error("unrecognized card type in GetNewCProcessDSP()");
  const std::int32_t cardType = CallBound(Binding().functions.KlpGetCardTypeFromDSP, Ref(descriptor), 0);
  // Only the host-kind DSP takes part in rendering; the register-level chips are not driven here.
  if (cardType == 18 || cardType == kUnbound) return new CProcessDSP;
  throw std::runtime_error("unrecognized card type in GetNewCProcessDSP()");
}

std::int32_t LoadKlpLibrary() {
  KlpBinding& binding = RawBinding();
  if (binding.library == nullptr) binding.library = dlopen(kKlpLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (binding.library == nullptr) return kErrNullPointer;
#define KLP_BIND(name, n) binding.functions.name = reinterpret_cast<KlpBound##n>(dlsym(binding.library, #name));
  KOVA_KLP_BOUND_FUNCTIONS(KLP_BIND)
#undef KLP_BIND
  return binding.functions.KlpSetShellHostCodeHandler != nullptr ? 0 : -7053;
}

void FreeKlpLibrary() {
  KlpBinding& binding = RawBinding();
  if (binding.library != nullptr) dlclose(binding.library);
  binding = KlpBinding();
}

bool IsCardTypePresent(std::int32_t cardType) {
  if (const std::int16_t error = InitSADriver()) throw CTMXError(error);
  KlpRef card = nullptr;
  if (GetCardList(&card) != 0) return false;
  const KlpBound& klp = Binding().functions;
  while (card != nullptr) {
    const std::int32_t type = CallBound(klp.KlpGetCardType, Ref(card), 0);
    if (type == cardType || (cardType == 29 && CallBound(klp.KlpIsCardHXB2, Ref(card), 0) > 0)) return true;
    KlpRef next = nullptr;
    if (CallBound(klp.KlpGetNextCard, Ref(card), Out(&next)) != 0) break;
    card = next;
  }
  return false;
}

std::int32_t GetDSPCodeResourceBase(std::int32_t cardType) {
  switch (cardType) {
    case 10: return 1072;
    case 18: return 60960;
    case 20: return 61056;
    case 21: return 61072;
    case 25:
    case 26:
    case 28:
    case 29:
    case 31: return 61120;
    default: return -1;
  }
}

namespace {

// The client callbacks in selector order from 256. A descriptor without a DSP object of ours gets
// the library's own answer.
template <std::int16_t (CDSP::*Member)(), std::int16_t (*Plain)(KlpRef)>
std::int32_t ClientCall0(KlpRef dsp, std::int32_t, std::int32_t, void*) {
  CDSP* object = CDSP::FindByDescriptor(dsp);
  return object != nullptr ? (object->*Member)() : Plain(dsp);
}
template <std::int16_t (CDSP::*Member)(std::int32_t), std::int16_t (*Plain)(KlpRef, std::int32_t)>
std::int32_t ClientCall1(KlpRef dsp, std::int32_t a, std::int32_t, void*) {
  CDSP* object = CDSP::FindByDescriptor(dsp);
  return object != nullptr ? (object->*Member)(a) : Plain(dsp, a);
}
template <std::int16_t (CDSP::*Member)(std::int32_t, std::int32_t),
          std::int16_t (*Plain)(KlpRef, std::int32_t, std::int32_t)>
std::int32_t ClientCall2(KlpRef dsp, std::int32_t a, std::int32_t b, void*) {
  CDSP* object = CDSP::FindByDescriptor(dsp);
  return object != nullptr ? (object->*Member)(a, b) : Plain(dsp, a, b);
}
template <std::int16_t (CDSP::*Member)(std::int32_t, std::int32_t, std::int32_t),
          std::int16_t (*Plain)(KlpRef, std::int32_t, std::int32_t, std::int32_t)>
std::int32_t ClientCall3(KlpRef dsp, std::int32_t a, std::int32_t b, void* c) {
  CDSP* object = CDSP::FindByDescriptor(dsp);
  const auto third = static_cast<std::int32_t>(reinterpret_cast<intptr_t>(c));
  return object != nullptr ? (object->*Member)(a, b, third) : Plain(dsp, a, b, third);
}
std::int32_t ClientCodeInfo(KlpRef dsp, std::int32_t a, std::int32_t, void* c) {
  CDSP* object = CDSP::FindByDescriptor(dsp);
  return object != nullptr ? object->SGetDSPCodeInfo(a, c) : ::SGetDSPCodeInfo(dsp, a, c);
}
std::int32_t ClientNothing(KlpRef, std::int32_t, std::int32_t, void*) {
  return 0;
}

// Any exception inside a routine answers -1: the host's driver must not see it.
template <DSPClientRoutine Routine>
std::int32_t Guarded(KlpRef dsp, std::int32_t a, std::int32_t b, void* c) {
  try {
    return Routine(dsp, a, b, c);
  } catch (...) {
    return -1;
  }
}

constexpr std::array<DSPClientRoutine, 18> kClientRoutines = {
    Guarded<ClientCall2<&CDSP::SGetXWord, &::SGetXWord>>,
    Guarded<ClientCall2<&CDSP::SGetYWord, &::SGetYWord>>,
    Guarded<ClientCall2<&CDSP::SGetPWord, &::SGetPWord>>,
    Guarded<ClientCall3<&CDSP::SChangeXBits, &::SChangeXBits>>,
    Guarded<ClientCall3<&CDSP::SChangeYBits, &::SChangeYBits>>,
    Guarded<ClientCall3<&CDSP::SChangePBits, &::SChangePBits>>,
    Guarded<ClientCall1<&CDSP::SExecute, &::SExecute>>,
    Guarded<ClientCall1<&CDSP::SSetLeftRightBit, &::SSetLeftRightBit>>,
    Guarded<ClientCall1<&CDSP::SGetControlLatch, &::SGetControlLatch>>,
    Guarded<ClientCall1<&CDSP::SSetControlLatch, &::SSetControlLatch>>,
    Guarded<ClientCall0<&CDSP::SInitShell, &::SInitShell>>,
    Guarded<ClientCall0<&CDSP::SStartShell, &::SStartShell>>,
    Guarded<ClientCall0<&CDSP::SPauseShell, &::SPauseShell>>,
    Guarded<ClientCall0<&CDSP::SResumeShell, &::SResumeShell>>,
    Guarded<ClientCall1<&CDSP::SSetInputDelay, &::SSetInputDelay>>,
    Guarded<ClientCall1<&CDSP::SSetOutputDelay, &::SSetOutputDelay>>,
    Guarded<ClientCall0<&CDSP::SUpdateDSPPeripheral, &::SUpdateDSPPeripheral>>,
    Guarded<ClientCodeInfo>,
};

}  // namespace

DSPClientRoutine DSPClientCallback(std::int32_t selector) {
  if (g_hasPenResources || selector < 256 || selector > 273) return &ClientNothing;
  return kClientRoutines[static_cast<std::size_t>(selector - 256)];
}

std::string NumberToBitText(std::uint32_t value, int places) {
  std::string text;
  for (int bit = places - 1; bit >= 0; --bit) text += (bit < 32 && ((value >> bit) & 1U)) ? '1' : '0';
  return text;
}

std::uint32_t BitTextToNumber(const std::string& text) {
  std::uint32_t value = 0;
  for (char c : text) {
    if (c != '0' && c != '1') throw CTMXError(kErrUnexpected);
    value = (value << 1) | static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

}  // namespace hostlib
