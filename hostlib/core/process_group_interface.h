// The host-facing abstract group: one virtual operation per routine selector (from the shared
// selector table), each with the answer a group that overrides nothing gives, plus the lock,
// host requests and the module-wide settings the host makes.
#pragma once

#include <cstdint>

#include "hostlib/core/result_codes.h"
#include "platform/kova/selector_table.h"

namespace hostlib {

// Declares the group operation of a selector that runs one (standard entries, the callback
// entry and the entries that write their result out).
#define HOSTLIB_GROUP_OP_Std(Op, params) virtual int32_t Op params;
#define HOSTLIB_GROUP_OP_Callback(Op, params) virtual int32_t Op params;
#define HOSTLIB_GROUP_OP_ResultOut(Op, params) virtual int32_t Op params;
#define HOSTLIB_GROUP_OP_Token(Op, params)
#define HOSTLIB_GROUP_OP_NoOp(Op, params)
#define HOSTLIB_GROUP_OP_NoOpByte(Op, params)
#define HOSTLIB_DECLARE_GROUP_OP(number, Entry, Op, route, lock, kind, dflt, params, args) \
  HOSTLIB_GROUP_OP_##kind(Op, params)

class CProcessGroupInterface {
 public:
  CProcessGroupInterface();
  CProcessGroupInterface(const CProcessGroupInterface&) = delete;
  CProcessGroupInterface& operator=(const CProcessGroupInterface&) = delete;
  virtual ~CProcessGroupInterface();

  virtual int32_t Init() { return 0; }
  // 0..173 and -6..-1, tested as a 16-bit value.
  virtual bool IsValidSelector(int32_t selector);
  virtual int32_t GetGroupAttribute() { return 1; }
  virtual int32_t UnroutedA() { return 0; }
  virtual int32_t UnroutedB() { return 0; }
  virtual int32_t UnroutedC() { return 0; }
  virtual int32_t UnroutedD(int32_t* out);
  virtual int32_t UnroutedE() { return kUnroutedE; }
  virtual int32_t UnroutedF() { return 0; }

  KOVA_SELECTORS(HOSTLIB_DECLARE_GROUP_OP)

  // Requests to the host through its callback procedure (selectors 10 to 20).
  virtual int32_t HostRequest10(uintptr_t* outA, uintptr_t* outB, int16_t a, int16_t b, int16_t c, int16_t d);
  virtual int32_t HostRequest11(uintptr_t arg1, uintptr_t arg2);
  virtual int32_t HostRequest12(uintptr_t arg1, uintptr_t arg2, uintptr_t arg3, void* pointer);
  virtual int32_t HostRequest14(uintptr_t arg1, uintptr_t arg2);
  virtual int32_t HostRequest19(uintptr_t arg1, uintptr_t arg2, uintptr_t arg3);
  virtual int32_t HostRequest20(uintptr_t arg1, uintptr_t arg2);
  virtual int32_t HostRequest15(uintptr_t arg1, int32_t* result);
  // Request 15 for the DSP-code resource number of a card type: the value the host wrote, or the
  // host's answer thrown as a CTMXError.
  int32_t HostRequest15OrThrow(int32_t cardType);
  virtual int32_t GetGroupInfo(void* object, int16_t request, void* out) { return kErrUnsupported; }

  virtual int32_t EnterLock() { return 0; }
  virtual bool TryEnterLock() { return false; }
  virtual int32_t LeaveLock() { return 0; }
  // Releases the lock completely while the host's event service runs, then takes it back to the
  // caller's depth. Bounded by the depth it found: it cannot loop forever.
  virtual int32_t YieldLock();
  virtual void SetHostInterfaceVersion(int32_t version);
  virtual int32_t GetTimeCodeA() { return timeCodeA; }
  virtual int32_t GetTimeCodeB() { return timeCodeB; }
  virtual int32_t GetSampleRate() { return sampleRate; }
  virtual int32_t LockDepth() const { return 0; }

  // Entry selector 38 stores the host's token here without a virtual call.
  void StoreGroupToken(KovaToken token) noexcept { groupToken = token; }
  KovaToken GroupToken() const noexcept { return groupToken; }
  const KovaToken* GroupTokenAddress() const noexcept { return &groupToken; }
  int32_t AuxValue() const noexcept { return auxValue; }

 protected:
  static constexpr int32_t kUnroutedE = -7102;
  // A request whose record is `count` pointer-sized words.
  int32_t HostRequestWords(int16_t selector, const uintptr_t* words, int32_t count);
  // Sends one request whose record has `size` bytes, filled by `fill` while the handle is locked.
  template <class Record, class Fill>
  int32_t SendHostRequest(int16_t selector, Fill&& fill, bool mark = false);

  int32_t auxValue = 0;
  int32_t sampleRate = 44100;
  int32_t timeCodeA = 5;
  int32_t timeCodeB = 0;
  KovaToken groupToken = 0;

  template <uint32_t N, class... A>
  friend int32_t GroupDefault(CProcessGroupInterface& group, int32_t code, A... args);
};

}  // namespace hostlib
