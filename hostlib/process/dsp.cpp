/*
 * Drives DSP cards through a card library bound at run time with dlopen; most library calls go
 * through CallBound, which answers -1 while a symbol is unbound. Every CDSP registers itself in a
 * process-wide list, so the host's code-handler callbacks, chosen by selector in
 * DSPClientCallback, can find the object behind a descriptor and otherwise fall back to the
 * library's global functions. AttachDescriptor must run before LoadDSPCode: it creates the shell
 * client that the load fills with words read from resources. CProcessDSP adds a host-command
 * protocol over 24-bit words, serialised by an optional lock from the engine's mutex service, and
 * the free functions query the host's card and DSP lists.
 */
#include "hostlib/process/dsp.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "hostlib/core/module_state.h"
#include "hostlib/core/process_group.h"
#include "hostlib/core/tmx_error.h"
#include "platform/kova/zellext.h"

namespace hostlib {

namespace {

// Timeouts handed to the library with single-word and host-command exchanges; WriteWords uses the
// longer kListTimeout.
constexpr std::int32_t kCommandTimeout = 1000000000;
constexpr std::int32_t kListTimeout = 2000000000;
// What CallBound answers for an unbound function, and what the record queries answer for a
// descriptor absent from the host's DSP list.
constexpr std::int32_t kUnbound = -1;

// The functions of the DSP-card library bound at run time; null until bound.
struct KlpBound {
// Each entry of the KOVA_KLP_BOUND_FUNCTIONS list becomes a pointer field typed KlpBound<n>, so
// the fields follow that list.
#define KLP_FIELD(name, n) KlpBound##n name = nullptr;
  KOVA_KLP_BOUND_FUNCTIONS(KLP_FIELD)
#undef KLP_FIELD
};

struct KlpBinding {
  void* library = nullptr;
  KlpBound functions;
};

// The binding without the load-on-use step, used by LoadKlpLibrary and FreeKlpLibrary so loading
// never re-enters itself.
KlpBinding& RawBinding() {
  static KlpBinding binding;
  return binding;
}

// Bound on first use: a DSP object may be made before anyone loaded the library.
KlpBinding& Binding() {
  KlpBinding& binding = RawBinding();
  // A failed load leaves library null, so every later use retries the dlopen.
  if (binding.library == nullptr) LoadKlpLibrary();
  return binding;
}

template <class Function, class... Arguments>
std::int32_t CallBound(Function function, Arguments... arguments) {
  // Every argument is passed as intptr_t; an unbound function answers kUnbound without touching
  // outputs, so an out-parameter keeps the value set before the call.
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

// Whether every descriptor query goes through the card library: noted when the library is bound.
std::atomic<bool> g_klpPathForAll{false};

// Bit 23 becomes the sign: 0x7FFFFF stays 8388607 and 0x800000 becomes -8388608; bits above 23 are
// dropped by the left shift.
std::int32_t SignExtend24(std::int32_t word) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(word) << 8) >> 8;
}

}  // namespace

CDSP::CDSP() {
  // Re-evaluated on every construction, so the flag follows the resource file current at the
  // latest one and steers DSPClientCallback and LoadDSPCode for all objects.
  g_hasPenResources = ZxCount1Resources(KovaFourCC("PEN ")) > 0;
  std::lock_guard lock(Registry().guard);
  // Registration makes the object findable by FindByDescriptor; the destructor removes it, so the
  // list never keeps a destroyed object.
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
  // The descriptor is replaced even when the new one is null, which detaches the object without
  // creating a shell.
  useCount_ = 0;
  descriptor_ = descriptor;
  if (descriptor == nullptr) return;
  // This platform maps no card registers: every call goes through the library.
  klpPath_ = true;
  // The three 32-bit values at byte offsets 32, 44 and 56 of the record are copied out with
  // memcpy, which needs no alignment.
  CallBound(Binding().functions.KlpGetDSPInfoRecord, Ref(descriptor), Out(infoRecord_));
  constexpr int kInfoOffsets[3] = {32, 44, 56};
  for (int i = 0; i < 3; ++i) std::memcpy(&infoValues_[i], infoRecord_ + kInfoOffsets[i], sizeof(std::int32_t));
  // Type 18 sets both host-kind flags, 19 only hostKind18or19_, any other type neither.
  const std::int32_t cardType = GetCardType();
  hostKind18_ = cardType == 18;
  hostKind18or19_ = cardType == 18 || cardType == 19;
  const KlpBound& klp = Binding().functions;
  // If no shell is created, shellClient_ stays null and the configuration below is skipped.
  CallBound(klp.KlpCreateShell, Out(&shellClient_));
  if (shellClient_ != nullptr) {
    CallBound(klp.KlpSetShellID, Ref(shellClient_), KovaFourCC("Zell"));
    CallBound(klp.KlpSetShellIsStandard, Ref(shellClient_), 1);
    CallBound(klp.KlpSetShellDSPCode, Ref(shellClient_), 0);
    // Installing DSPClientCallback as the host code handler is what routes the library's selector
    // callbacks to the routines at the end of this file.
    CallBound(klp.KlpSetShellHostCodeHandler, Ref(shellClient_), reinterpret_cast<intptr_t>(&DSPClientCallback));
    CallBound(klp.KlpSetShellMaxLocation, Ref(shellClient_), 0);
  }
}

void CDSP::LoadDefaultShell() {
  if (descriptor_ == nullptr) return;
  ClearHostFlag(10);
  KlpRef shell = nullptr;
  // The head of the host's shell list is the shell loaded here, the same one LoadDSPCode compares
  // against; an error from either step throws CTMXError with that code.
  if (const std::int16_t error = GetShellList(&shell)) throw CTMXError(error);
  if (const std::int16_t error = KlpLoadShell(descriptor_, shell)) throw CTMXError(error);
  CallBound(Binding().functions.KlpSetDSPClientVal, Ref(descriptor_), 0);
}

KlpRef CDSP::FindFreeDSP() {
  KlpRef dsp = nullptr;
  // A failing list fetch throws; a link the library cannot follow ends the search with null.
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

void CDSP::LoadDSPCode(void* module, std::int16_t resourceId) {
  if (descriptor_ == nullptr) return;
  const KlpBound& klp = Binding().functions;
  KovaHandle code = nullptr;
  // Without 'PEN ' resources the code comes from 'DSPC', read high byte first; with them from
  // 'SACD', read low byte first.
  if (!g_hasPenResources) {
    code = LoadDSPCodeResource(module, resourceId);
    if (code == nullptr) throw CTMXError(kErrDSPCodeMissing);
  } else {
    // A module with 'PEN ' code loads its 'SACD' resource, and only on a DSP whose shell is free.
    if (IsHXB2DSP(descriptor_)) {
      KlpRef shell = nullptr;
      CallBound(klp.KlpGetDSPShell, Ref(descriptor_), Out(&shell));
      // A shell still holding code stops the load; a null shell, or an unbound test answering -1
      // rather than 0, lets it go on.
      if (shell != nullptr && CallBound(klp.KlpShellDSPCodeIsNULL, Ref(shell), 0) == 0) {
        throw CTMXError(kErrDSPCodeFreed);
      }
    }
    code = ReadResource24(KovaFourCC("SACD"), resourceId);
    if (code == nullptr) throw CTMXError(kErrDSPCodeMissing);
  }
  // The code handle is attached to the shell only during the load: both the success path and the
  // catch path detach and dispose of it, so it never outlives this call.
  CallBound(klp.KlpSetShellDSPCode, Ref(shellClient_), reinterpret_cast<intptr_t>(code));
  try {
    KlpRef current = nullptr;
    KlpRef standard = nullptr;
    CallBound(klp.KlpGetDSPShell, Ref(descriptor_), Out(&current));
    // If the shell list cannot be fetched, standard is null and any shell on the DSP forces the
    // reset path.
    if (GetShellList(&standard) != 0) standard = nullptr;
    if (current != standard) {
      // Another shell runs on the DSP: it goes back to the default shell before ours loads.
      CallBound(klp.KlpSetDSPClientVal, Ref(descriptor_), 0);
      if (const std::int16_t error = ResetDSP(descriptor_)) throw CTMXError(error);
      LoadDefaultShell();
    }
    CallBound(klp.KlpSetDSPClientVal, Ref(descriptor_), reinterpret_cast<intptr_t>(this));
    if (const std::int16_t error = KlpLoadShell(descriptor_, shellClient_)) throw CTMXError(error);
  } catch (...) {
    CallBound(klp.KlpSetShellDSPCode, Ref(shellClient_), 0);
    ZxDisposeHandle(code);
    throw;
  }
  CallBound(klp.KlpSetShellDSPCode, Ref(shellClient_), 0);
  ZxDisposeHandle(code);
}

std::int32_t CDSP::SendHostVector(std::int32_t vector) {
  // Vectors are relative: commandBase_, set from the subclass constants, is added before sending,
  // and the library's answer is returned as is.
  return CallBound(Binding().functions.KlpDoHostCommand, Ref(descriptor_), vector + commandBase_, kCommandTimeout);
}

std::int32_t CDSP::SendHostVectorOnEmptyPort(std::int32_t vector) {
  return CallBound(Binding().functions.KlpDoHostCommandOnEmptyHostPort, Ref(descriptor_), vector + commandBase_,
                   kCommandTimeout);
}

// The two list forms differ only in the flag after the vector, 0 here and 1 in
// DoHostCommandArgsFirstList; replies must hold replyCount words.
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
  // Only the low 24 bits are sent: -1 goes out as 0xFFFFFF and 0x1000005 as 5.
  CallBound(Binding().functions.KlpSendLo24of32, Ref(descriptor_), word & 0xFFFFFF, kCommandTimeout);
}

// Words go one at a time with the longer list timeout; n of zero or less sends nothing, and
// failures are not reported.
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

// Each chip call brackets the global library function of the same name with Enter and Leave,
// passing descriptor_ first; the global qualifier keeps the member from calling itself.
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
  // Only a positive answer counts as set, so an unbound library reads as clear.
  return CallBound(Binding().functions.KlpGetHostBit, Ref(descriptor_), n, 0) > 0;
}

CProcessDSP::CProcessDSP() : CProcessDSP(DSPConstants{0xFFC0, 18, 63, 63}) {}

CProcessDSP::CProcessDSP(const DSPConstants& constants)
    : portBase_(constants.portBase),
      nullInputAddress_(constants.nullInputAddress),
      nullOutputAddress_(constants.nullOutputAddress) {
  commandBase_ = constants.commandBase;
}

// Each chip class passes its own constants; the Talvo set differs from the 321 set only in its
// second field.
C321ChipDSP::C321ChipDSP() : CGenericDSP(DSPConstants{0x801800, 58, 511, 510}) {}
CQuorzChipDSP::CQuorzChipDSP() : CGenericDSP(DSPConstants{0x8001C0, 58, 63, 63}) {}
CTalvoChipDSP::CTalvoChipDSP() : CQuorzChipDSP(DSPConstants{0x801800, 74, 511, 510}) {}

CProcessDSP::~CProcessDSP() {
  if (lock_ != nullptr && mutexService_ != nullptr) mutexService_->DeleteLock(lock_);
}

void CProcessDSP::AttachDescriptor(KlpRef descriptor) {
  CDSP::AttachDescriptor(descriptor);
  depth_ = 0;
  intptr_t service = 0;
  // Without a mutex service, or with a version below 1, lock_ stays null and Enter and Leave only
  // count.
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
  // The base query is called directly, skipping the group lookup of CProcessDSP::SGetDSPCodeInfo;
  // a failed query or empty name gives the unknown form.
  if (CDSP::SGetDSPCodeInfo(1, name) == 0 && name[0] != '\0') {
    // Forces termination if all 128 bytes were filled; snprintf then truncates the lock name to
    // 159 characters.
    name[127] = '\0';
    std::snprintf(lockName, sizeof lockName, "CProcessDSP<%s> cr", name);
  } else {
    std::snprintf(lockName, sizeof lockName, "CProcessDSP <unknown> cr");
  }
  lockName_ = lockName;
  lock_ = mutexService_->CreateNamedLock(lockName);
}

bool CProcessDSP::Enter() {
  // The lock is taken before the counters change and Leave clears them before unlocking, so with a
  // lock present they change only while it is held.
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
  // The shell is driven by its own host vectors; the send's result is dropped and 0 is returned.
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
  // The group answers first; only a module without a group leaves the question to the library.
  const std::int32_t answer = GroupInfoEntry(this, static_cast<std::int16_t>(a), b);
  // Selector and answer are compared as 16-bit values; any answer other than kErrMissingObject,
  // success included, ends the lookup.
  if (static_cast<std::int16_t>(answer) != kErrMissingObject) return static_cast<std::int16_t>(answer);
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
  // portBase_ is added to the address before sending, and 0 is returned whatever the DSP answers.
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
  // A set flag is sent as all 24 bits set, a clear one as zero.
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
  // stateBytes must cover count 32-bit words: count 10 needs at least 40 bytes. Either rejection
  // returns -108 before taking the lock.
  if (count < 0 || stateBytes < static_cast<std::size_t>(count) * 4) {
    KlpPrintf(";CProcessDSP::SetStateData anXStateMem valid, but too small!");
    return -108;
  }
  // The command and every following word stay inside one Enter and Leave, so other locked calls
  // cannot put words in between.
  Enter();
  DoHostCommand(commandPort_, 0, nullptr, 9, f, g, e, count, d);
  WriteWords(state, count);
  WriteWord(count2);
  WriteWord(c);
  // count2 and c are always sent; the second block follows only when it exists and count2 is
  // positive.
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
  // A command-12 reply of -1 stops with kErrDSPReportsFailure before command 11 is sent.
  if (HostCommand12() == -1) return kErrDSPReportsFailure;
  // a is split into its top 8 bits and low 24: 0x12345678 goes out as 0x12 and 0x345678.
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
// The low 8 bits of the first reply become the top byte and the low 24 bits of the second the
// rest, so {0x12, 0x345678} gives 0x12345678.
std::int32_t Join24(const std::int32_t replies[2]) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(replies[0]) << 24) +
                                   (static_cast<std::uint32_t>(replies[1]) & 0xFFFFFF));
}
}  // namespace

std::int32_t CProcessDSP::ReadCounter(std::int32_t flag, std::int32_t a, std::int32_t b, std::int32_t* out) {
  // A b of -1 answers 0 at once, sending nothing and leaving *out unchanged.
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
  // A negative high half is only reported; the joined value is still stored.
  if (replies[0] < 0) KlpPrintf("5CProcessDSP::GetCurrentTimeOfDay TODHi is negative!;g");
  if (out != nullptr) *out = Join24(replies);
  return 0;
}

std::int32_t CProcessDSP::SetAddress(std::int32_t address) {
  // address_ keeps the address without the port-base offset, truncated to 16 bits; vector 7 is
  // shared with SetFlag7 but sent here with one argument after the two -1 values.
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
  const KlpBound& klp = Binding().functions;
  const std::int32_t cardType = CallBound(klp.KlpGetCardTypeFromDSP, Ref(descriptor), 0);
  // Card types 18 and 21 are decided from the type alone; only other cards are probed for Talvo
  // and then 321. The caller owns the returned object.
  if (cardType == 18) return new CProcessDSP;
  if (cardType == 21) return new CQuorzChipDSP;
  if (CallBound(klp.KlpIsTalvo, Ref(descriptor), 0) > 0) return new CTalvoChipDSP;
  if (CallBound(klp.KlpIsDSP321, Ref(descriptor), 0) > 0) return new C321ChipDSP;
  throw std::runtime_error("unrecognized card type in GetNewCProcessDSP()");
}

namespace {

// Whether some entry of one of the host's lists passes a test; the walk stops at the first that
// does, and at a link the library cannot follow.
template <class Test>
bool AnyInList(std::int16_t (*first)(KlpRef*), KlpBound2 next, Test test) {
  KlpRef item = nullptr;
  // A failing head fetch answers false, as does an empty list; a link error later also ends with
  // false.
  if (first(&item) != 0) return false;
  while (item != nullptr) {
    if (test(item)) return true;
    KlpRef following = nullptr;
    if (CallBound(next, Ref(item), Out(&following)) != 0) break;
    item = following;
  }
  return false;
}

template <class Test>
bool AnyCard(Test test) {
  return AnyInList(&GetCardList, Binding().functions.KlpGetNextCard, test);
}

template <class Test>
bool AnyDSP(Test test) {
  return AnyInList(&GetDSPList, Binding().functions.KlpGetNextDSP, test);
}

// The host's record behind a descriptor, found in its DSP list so that a descriptor the host
// never handed out is not read.
const KlpDSPRecord* DSPRecord(KlpRef descriptor) {
  const KlpDSPRecord* found = nullptr;
  // The record pointer is the descriptor itself, reinterpreted only once the host's list has shown
  // it.
  if (descriptor == nullptr) return nullptr;
  AnyDSP([&](KlpRef dsp) {
    if (dsp != descriptor) return false;
    found = static_cast<const KlpDSPRecord*>(dsp);
    return true;
  });
  return found;
}

bool CardTypeIn(KlpRef card, std::initializer_list<std::int32_t> types) {
  const std::int32_t type = CallBound(Binding().functions.KlpGetCardType, Ref(card), 0);
  return std::find(types.begin(), types.end(), type) != types.end();
}

bool DSPCardTypeIn(KlpRef descriptor, std::initializer_list<std::int32_t> types) {
  // An unknown descriptor gives -1, which no type list here contains.
  const std::int32_t type = GetDSPCardType(descriptor);
  return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

std::int32_t GetDSPCardType(KlpRef descriptor) {
  const KlpDSPRecord* record = DSPRecord(descriptor);
  return record ? record->cardType : kUnbound;
}

std::int32_t GetDSPSubType(KlpRef descriptor) {
  const KlpDSPRecord* record = DSPRecord(descriptor);
  return record ? record->subType : kUnbound;
}

std::int32_t GetDSPFlags(KlpRef descriptor) {
  const KlpDSPRecord* record = DSPRecord(descriptor);
  return record ? record->flags : kUnbound;
}

KlpRef GetDSPAtPosition(std::int32_t position) {
  KlpRef found = nullptr;
  std::int32_t n = 0;
  AnyDSP([&](KlpRef dsp) {
    // Positions count from 1: position 2 yields the second DSP, while 0, a negative position or
    // one past the end yields null.
    if (++n != position) return false;
    found = dsp;
    return true;
  });
  return found;
}

bool GetDSPInfoRecord(KlpRef descriptor, std::uint8_t (&record)[80]) {
  // Zeroing first means a failed or unbound call leaves 80 zero bytes and answers false.
  std::memset(record, 0, sizeof record);
  return CallBound(Binding().functions.KlpGetDSPInfoRecord, Ref(descriptor), Out(record)) == 0;
}

bool IsHXBCardPresent() {
  // The check for type 29 runs only when no listed card is found, and throws if the driver fails
  // to start.
  return AnyCard([](KlpRef card) { return CardTypeIn(card, {20, 21, 26, 28, 31}); }) || IsCardTypePresent(29);
}

bool IsAnyDSP321Present() {
  return AnyDSP([](KlpRef dsp) { return CallBound(Binding().functions.KlpIsDSP321, Ref(dsp), 0) > 0; });
}

bool IsOlderCardPresent() {
  return AnyCard([](KlpRef card) { return CardTypeIn(card, {22, 15, 28, 31}); });
}

bool IsHXB2DSP(KlpRef descriptor) {
  return DSPCardTypeIn(descriptor, {25, 26, 28, 30, 31});
}

bool IsCardType21or20(KlpRef descriptor) {
  return DSPCardTypeIn(descriptor, {21, 20});
}

bool IsCardType21(KlpRef descriptor) {
  return DSPCardTypeIn(descriptor, {21});
}

bool IsCardType18(KlpRef descriptor) {
  return DSPCardTypeIn(descriptor, {18});
}

bool HasDSPFlagBit4(KlpRef descriptor) {
  const std::int32_t flags = GetDSPFlags(descriptor);
  // kUnbound has all bits set, so it is tested first; flags 0x12 answer true and 0x0F false.
  return flags != kUnbound && (flags & 0x10) != 0;
}

std::int32_t SendPrgLMessage(std::int32_t argument) {
  constexpr std::int32_t kPrgLMessage = 1002;
  KlpRef client = nullptr;
  if (const std::int16_t error = GetClientList(&client)) return error;
  for (; client != nullptr; client = static_cast<const KlpClientRecord*>(client)->next) {
    const auto* record = static_cast<const KlpClientRecord*>(client);
    // Only 'PrgL' clients that take messages are sent message 1002 with the argument's 4 bytes.
    if (record->creator != KovaFourCC("PrgL") || record->takesMessages == 0) continue;
    const std::int16_t answer = KlpSendMsg(client, kPrgLMessage, sizeof argument, &argument);
    // Answers 0 and -1 let the walk go on; any other answer stops it and is returned, so later
    // clients get nothing.
    if (answer != 0 && answer != -1) return answer;
  }
  return 0;
}

void WaitMicroseconds(std::uint32_t n) {
  const std::uint64_t start = ZxMicroseconds();
  while (ZxMicroseconds() - start < n) {
  }
}

namespace {

// A new handle holding the header words and then `payload` bytes; null when memory runs out.
KovaHandle NewBlock(std::int32_t first, std::int32_t second, std::size_t payload) {
  KovaHandle block = ZxNewHandle(static_cast<std::int32_t>(2 * sizeof(std::int32_t) + payload));
  // ReadResource24 catches this throw to release its resource before passing it on.
  if (block == nullptr) throw CTMXError(kErrNullPointer);
  std::memcpy(*block, &first, sizeof first);
  std::memcpy(*block + sizeof first, &second, sizeof second);
  return block;
}

}  // namespace

KovaHandle ReadResource24(std::uint32_t type, std::int16_t id) {
  KovaHandle resource = ZxGetResource(type, id);
  if (resource == nullptr) return nullptr;
  // A negative size counts as zero; three bytes make one word and 1 or 2 trailing bytes are
  // dropped, so 11 bytes give 3 words.
  const auto size = static_cast<std::size_t>(std::max(ZxGetHandleSize(resource), 0));
  const std::size_t count = size / 3;
  // Bytes 01 02 03 read 0x030201 in 'SACD' and 0x010203 elsewhere; each word is then
  // sign-extended, so FF FF FF becomes -1.
  const bool lowFirst = type == KovaFourCC("SACD");
  KovaHandle block = nullptr;
  try {
    block = NewBlock(static_cast<std::int32_t>(count), 0, count * sizeof(std::int32_t));
  } catch (...) {
    ZxReleaseResource(resource);
    throw;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(*resource);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* b = bytes + 3 * i;
    const std::uint32_t word = lowFirst ? (b[0] | (b[1] << 8) | (std::uint32_t(b[2]) << 16))
                                        : ((std::uint32_t(b[0]) << 16) | (b[1] << 8) | b[2]);
    const std::int32_t value = SignExtend24(static_cast<std::int32_t>(word));
    std::memcpy(*block + 2 * sizeof(std::int32_t) + i * sizeof value, &value, sizeof value);
  }
  ZxReleaseResource(resource);
  return block;
}

KovaHandle ReadResourceRaw(std::uint32_t type, std::int16_t id) {
  KovaHandle resource = ZxGetResource(type, id);
  if (resource == nullptr) return nullptr;
  // The block is the 32-bit size followed by the resource's bytes unchanged; the resource is
  // released before a failed allocation throws.
  const std::int32_t size = std::max(ZxGetHandleSize(resource), 0);
  KovaHandle block = ZxNewHandle(static_cast<std::int32_t>(sizeof size) + size);
  if (block != nullptr) {
    std::memcpy(*block, &size, sizeof size);
    std::memcpy(*block + sizeof size, *resource, static_cast<std::size_t>(size));
  }
  ZxReleaseResource(resource);
  if (block == nullptr) throw CTMXError(kErrNullPointer);
  return block;
}

KovaHandle LoadDSPCodeResource(void*, std::int16_t id) {
  // Our modules have one resource file, current while an instance lives.
  return ReadResource24(KovaFourCC("DSPC"), id);
}

std::int32_t LoadKlpLibrary() {
  KlpBinding& binding = RawBinding();
  // dlopen runs only while no library is held, but symbols are looked up again each call; a
  // missing one leaves its field null.
  if (binding.library == nullptr) binding.library = dlopen(kKlpLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (binding.library == nullptr) return kErrNullPointer;
#define KLP_BIND(name, n) binding.functions.name = reinterpret_cast<KlpBound##n>(dlsym(binding.library, #name));
  KOVA_KLP_BOUND_FUNCTIONS(KLP_BIND)
#undef KLP_BIND
  // Only the host's own card kind (18) has structures a module may read directly.
  g_klpPathForAll.store(!AnyCard([](KlpRef card) { return CardTypeIn(card, {18}); }));
  // Success depends only on KlpSetShellHostCodeHandler, which AttachDescriptor needs; the card
  // scan above did not reload, since library was already set.
  return binding.functions.KlpSetShellHostCodeHandler != nullptr ? 0 : -7053;
}

void FreeKlpLibrary() {
  KlpBinding& binding = RawBinding();
  if (binding.library != nullptr) dlclose(binding.library);
  // An empty binding nulls every function, so calls answer -1 until Binding() loads the library
  // again.
  binding = KlpBinding();
  g_klpPathForAll.store(false);
}

bool IsKlpPathForAllDescriptors() noexcept {
  return g_klpPathForAll.load();
}

bool IsCardTypePresent(std::int32_t cardType) {
  // The driver is started on every query; its error throws CTMXError.
  if (const std::int16_t error = InitSADriver()) throw CTMXError(error);
  const KlpBound& klp = Binding().functions;
  // Type 29 also matches any card the library reports as HXB2, whatever its own type.
  return AnyCard([&](KlpRef card) {
    return CallBound(klp.KlpGetCardType, Ref(card), 0) == cardType ||
           (cardType == 29 && CallBound(klp.KlpIsCardHXB2, Ref(card), 0) > 0);
  });
}

std::int32_t GetDSPCodeResourceBase(std::int32_t cardType) {
  // Types 25, 26, 28, 29 and 31 share 61120; an unlisted type answers -1.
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
  // An object of ours gets the member, possibly overridden as in CProcessDSP; any other descriptor
  // gets the library's global function with the same arguments.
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
  // The pointer argument is narrowed to 32 bits for the bit-change calls.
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
    // Exceptions from the group lock, the lookup and the routine all become -1, since Guarded is
    // the outermost wrapper.
    return Routine(dsp, a, b, c);
  } catch (...) {
    return -1;
  }
}

// The memory reads and writes may meet the group's own use of the DSP: they take the group lock,
// always before the DSP's lock.
template <DSPClientRoutine Routine>
std::int32_t UnderGroupLock(KlpRef dsp, std::int32_t a, std::int32_t b, void* c) {
  // The destructor leaves the group lock even when the routine throws; without a module group no
  // lock is taken.
  struct GroupLock {
    CProcessGroupInterface* group = ModuleGroup();
    GroupLock() {
      if (group != nullptr) group->EnterLock();
    }
    ~GroupLock() {
      if (group != nullptr) group->LeaveLock();
    }
  } lock;
  return Routine(dsp, a, b, c);
}

// The index is selector minus 256, so 259 runs SChangeXBits; only the first six take the group
// lock.
constexpr std::array<DSPClientRoutine, 18> kClientRoutines = {
    Guarded<UnderGroupLock<ClientCall2<&CDSP::SGetXWord, &::SGetXWord>>>,
    Guarded<UnderGroupLock<ClientCall2<&CDSP::SGetYWord, &::SGetYWord>>>,
    Guarded<UnderGroupLock<ClientCall2<&CDSP::SGetPWord, &::SGetPWord>>>,
    Guarded<UnderGroupLock<ClientCall3<&CDSP::SChangeXBits, &::SChangeXBits>>>,
    Guarded<UnderGroupLock<ClientCall3<&CDSP::SChangeYBits, &::SChangeYBits>>>,
    Guarded<UnderGroupLock<ClientCall3<&CDSP::SChangePBits, &::SChangePBits>>>,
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
  // Selectors outside 256 to 273 get ClientNothing, which answers 0, so the index below stays
  // within the 18 entries.
  if (g_hasPenResources || selector < 256 || selector > 273) return &ClientNothing;
  return kClientRoutines[static_cast<std::size_t>(selector - 256)];
}

std::string NumberToBitText(std::uint32_t value, int places) {
  std::string text;
  // Most significant first: 5 with places 4 gives 0101; positions from 32 up print 0, and places
  // of 0 or less gives an empty string.
  for (int bit = places - 1; bit >= 0; --bit) text += (bit < 32 && ((value >> bit) & 1U)) ? '1' : '0';
  return text;
}

std::uint32_t BitTextToNumber(const std::string& text) {
  std::uint32_t value = 0;
  for (char c : text) {
    if (c != '0' && c != '1') throw CTMXError(kErrUnexpected);
    // 101 gives 5; beyond 32 digits the earliest are shifted out, and an empty string gives 0.
    value = (value << 1) | static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

}  // namespace hostlib
