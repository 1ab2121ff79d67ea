/*
 * Gives CProcessGroupInterface its default answer for each selector listed in KOVA_SELECTORS, plus
 * the requests a group sends back through the host callback. A selector of kind Std, Callback or
 * ResultOut gets a member that calls GroupDefault with its number, its default code and its
 * arguments. GroupDefault stores a few values on the group, and otherwise zeroes outputs and
 * answers the code. Each host request copies a zeroed, filled record into a locked handle, calls
 * the callback, disposes the handle and answers the callback's 16-bit result.
 */
#include "hostlib/core/process_group_interface.h"

#include <cstring>
#include <tuple>
#include <type_traits>

#include "hostlib/core/macro_tools.h"
#include "hostlib/core/module_state.h"
#include "hostlib/core/tmx_error.h"
#include "hostlib/process/dsp.h"
#include "platform/kova/tmx.h"
#include "platform/kova/zellext.h"

namespace hostlib {

namespace {

// The default answer sets every numeric out argument to 0 and every text to the empty text.
template <class T>
void ZeroOut(T arg) {
  // Only pointers to arithmetic or enum values are written. A byte text gets a zero length byte,
  // while struct pointers and by-value arguments are left untouched.
  if constexpr (std::is_pointer_v<T>) {
    using Pointee = std::remove_pointer_t<T>;
    if constexpr (std::is_arithmetic_v<Pointee> || std::is_enum_v<Pointee>) {
      if (arg) *arg = Pointee{};
    }
  }
}

}  // namespace

template <uint32_t N, class... A>
int32_t GroupDefault(CProcessGroupInterface& group, int32_t code, A... args) {
  if constexpr (N == 7) {
    // The comma fold yields the last argument, which these branches take as their value.
    group.sampleRate = (args, ...);
    return 0;
  } else if constexpr (N == 111) {
    const SQemTimeCodeInfo* info = (args, ...);
    if (info) {
      group.timeCodeA = info->valueA;
      group.timeCodeB = info->valueB;
    }
    return 0;
  } else if constexpr (N == 14) {
    SetHostCallbackProc((args, ...));
    return 0;
  } else if constexpr (N == 122) {
    // The second argument is the one stored as the aux value.
    group.auxValue = std::get<1>(std::tuple<A...>(args...));
    return 0;
  } else if constexpr (N == 12) {
    return 0;  // appends no characters
  } else if constexpr (N == 28 || N == 88) {
    (ZeroOut(args), ...);
    // After zeroing, the last argument is set to 1: a byte flag for 28 and a 32-bit value for 88.
    if constexpr (N == 28) {
      uint8_t* free = std::get<sizeof...(A) - 1>(std::tuple<A...>(args...));
      if (free) *free = 1;
    } else {
      int32_t* value = std::get<sizeof...(A) - 1>(std::tuple<A...>(args...));
      if (value) *value = 1;
    }
    return 0;
  } else if constexpr (N == 35 || N == 136) {
    const auto tuple = std::tuple<A...>(args...);
    int32_t* out = std::get<2>(tuple);
    if (out) *out = 0;
    // For 136, query 21 with a positive second argument answers 1 in the out argument and writes
    // 27 through the fourth.
    if (N == 136 && std::get<0>(tuple) == 21 && std::get<1>(tuple) > 0) {
      if (out) *out = 1;
      if (std::get<3>(tuple)) *std::get<3>(tuple) = 27;
    }
    return 0;
  } else if constexpr (N == 137) {
    SQemPlugInStemFormats* formats = std::get<1>(std::tuple<A...>(args...));
    // All three stem formats are marked -100, and the default code is answered rather than 0.
    if (formats) formats->format[0] = formats->format[1] = formats->format[2] = -100;
    return code;
  } else {
    (ZeroOut(args), ...);
    return code;
  }
}

#define HOSTLIB_DEFINE_DEFAULT_Std(number, Op, dflt, params, args)    \
  int32_t CProcessGroupInterface::Op params {                         \
    return GroupDefault<number>(*this, dflt HOSTLIB_COMMA_ARGS args); \
  }
#define HOSTLIB_DEFINE_DEFAULT_Callback HOSTLIB_DEFINE_DEFAULT_Std
#define HOSTLIB_DEFINE_DEFAULT_ResultOut HOSTLIB_DEFINE_DEFAULT_Std
#define HOSTLIB_DEFINE_DEFAULT_Token(number, Op, dflt, params, args)
#define HOSTLIB_DEFINE_DEFAULT_NoOp(number, Op, dflt, params, args)
#define HOSTLIB_DEFINE_DEFAULT_NoOpByte(number, Op, dflt, params, args)
#define DROP_PARENS_IMPL(...) __VA_ARGS__
#define DROP_PARENS DROP_PARENS_IMPL
#define HOSTLIB_DEFINE_DEFAULT(number, Entry, Op, route, lock, kind, dflt, params, args) \
  HOSTLIB_DEFINE_DEFAULT_##kind(number, Op, dflt, params, args)
KOVA_SELECTORS(HOSTLIB_DEFINE_DEFAULT)

CProcessGroupInterface::CProcessGroupInterface() {
  // Each new group resets the module-wide version to 99 until SetHostInterfaceVersion replaces it.
  SetHostInterfaceVersion(99);
}

CProcessGroupInterface::~CProcessGroupInterface() = default;

bool CProcessGroupInterface::IsValidSelector(int32_t selector) {
  // Only the low 16 bits count, so 0x10000 is checked as selector 0.
  const int16_t s = int16_t(selector);
  return s >= -6 && s <= int16_t(kKovaLastSelector);
}

int32_t CProcessGroupInterface::UnroutedD(int32_t* out) {
  if (out) *out = 0;
  return 0;
}

void CProcessGroupInterface::SetHostInterfaceVersion(int32_t version) {
  StoreHostInterfaceVersion(version);
}

// An Enter and Leave pair learns the current depth; the loop then leaves down to zero, bounded by
// that depth, in case a Leave changes nothing. The event call runs with the lock released, and the
// lock is re-entered as many times as before. For example, depth 2 goes to 3 and back to 2, is
// left to 0, and is entered twice back to 2; depth 0 does nothing but the event call.
int32_t CProcessGroupInterface::YieldLock() {
  EnterLock();
  int32_t depth = LeaveLock();
  const int32_t remembered = depth;
  for (int32_t guard = remembered; depth > 0 && guard > 0; --guard) depth = LeaveLock();
  EventRecord event{};
  ZxGetNextEvent(0, &event);
  for (int32_t i = 0; i < remembered; ++i) EnterLock();
  return 0;
}

template <class Record, class Fill>
int32_t CProcessGroupInterface::SendHostRequest(int16_t selector, Fill&& fill, bool mark) {
  const KovaHostCallbackProc proc = HostCallbackProc();
  // A missing callback or allocation gives its own error without calling the host. The record is
  // zeroed before fill, so fields fill leaves alone reach the host as 0, and marking happens
  // before the lock.
  if (!proc) return kErrNoHostCallback;
  KovaHandle handle = ZxNewHandle(int32_t(sizeof(Record)));
  if (!handle) return kErrNoRequestMemory;
  if (mark) ZxHMarkRequest(handle);
  ZxHLock(handle);
  auto* record = reinterpret_cast<Record*>(*handle);
  std::memset(record, 0, sizeof(Record));
  fill(*record);
  const int16_t answer = proc(selector, nullptr, handle);
  ZxHUnlock(handle);
  ZxDisposeHandle(handle);
  return answer;
}

int32_t CProcessGroupInterface::HostRequestWords(int16_t selector, const uintptr_t* words, int32_t count) {
  const KovaHostCallbackProc proc = HostCallbackProc();
  if (!proc) return kErrNoHostCallback;
  // The handle holds count words copied from words.
  KovaHandle handle = ZxNewHandle(int32_t(sizeof(uintptr_t)) * count);
  if (!handle) return kErrNoRequestMemory;
  ZxHLock(handle);
  std::memcpy(*handle, words, sizeof(uintptr_t) * size_t(count));
  const int16_t answer = proc(selector, nullptr, handle);
  ZxHUnlock(handle);
  ZxDisposeHandle(handle);
  return answer;
}

int32_t CProcessGroupInterface::HostRequest10(uintptr_t* outA, uintptr_t* outB, int16_t a, int16_t b, int16_t c,
                                              int16_t d) {
  // Both outputs are zeroed first, and the record carries their addresses for the host to write.
  if (outA) *outA = 0;
  if (outB) *outB = 0;
  intptr_t hostForm = 0;
  // The full form, selector 17 with the four values in reverse order, is used only when the
  // gestalt answers 0 with a nonzero value; otherwise selector 10 is sent with the values left at
  // 0.
  const bool fullForm = QemGestalt(kGestaltHostRequestForm, &hostForm) == 0 && hostForm != 0;
  return SendHostRequest<SHostRequest10>(
      fullForm ? 17 : 10,
      [&](SHostRequest10& r) {
        r.outA = reinterpret_cast<uintptr_t>(outA);
        r.outB = reinterpret_cast<uintptr_t>(outB);
        r.groupToken = groupToken;
        if (fullForm) {
          r.values[0] = d;
          r.values[1] = c;
          r.values[2] = b;
          r.values[3] = a;
        }
      },
      true);
}

int32_t CProcessGroupInterface::HostRequest11(uintptr_t arg1, uintptr_t arg2) {
  return SendHostRequest<SHostRequest11>(11, [&](SHostRequest11& r) {
    r.arg1 = arg1;
    r.arg2 = arg2;
    r.groupToken = groupToken;
  });
}

int32_t CProcessGroupInterface::HostRequest12(uintptr_t arg1, uintptr_t arg2, uintptr_t arg3, void* pointer) {
  return SendHostRequest<SHostRequest4Words>(12, [&](SHostRequest4Words& r) {
    r.word[0] = arg1;
    r.word[1] = arg2;
    r.word[2] = arg3;
    r.word[3] = reinterpret_cast<uintptr_t>(pointer);
  });
}

int32_t CProcessGroupInterface::HostRequest14(uintptr_t arg1, uintptr_t arg2) {
  return SendHostRequest<SHostRequest4Words>(14, [&](SHostRequest4Words& r) {
    r.word[0] = arg1;
    r.word[1] = arg2;
  });
}

int32_t CProcessGroupInterface::HostRequest19(uintptr_t arg1, uintptr_t arg2, uintptr_t arg3) {
  return SendHostRequest<SHostRequest4Words>(19, [&](SHostRequest4Words& r) {
    r.word[0] = arg1;
    r.word[1] = arg2;
    r.word[2] = arg3;
  });
}

int32_t CProcessGroupInterface::HostRequest20(uintptr_t arg1, uintptr_t arg2) {
  return SendHostRequest<SHostRequest4Words>(20, [&](SHostRequest4Words& r) {
    r.word[0] = arg1;
    r.word[1] = arg2;
  });
}

int32_t CProcessGroupInterface::HostRequest15(uintptr_t arg1, int32_t* result) {
  return SendHostRequest<SHostRequest15>(
      15,
      [&](SHostRequest15& r) {
        r.arg1 = arg1;
        r.result = result;
      },
      true);
}

int32_t CProcessGroupInterface::HostRequest15OrThrow(int32_t cardType) {
  int32_t value = 0;
  // The card type's DSP code resource base, sign-extended to a full word.
  const auto resource = static_cast<uintptr_t>(static_cast<intptr_t>(GetDSPCodeResourceBase(cardType)));
  // A nonzero request result throws; otherwise the answer is the value the host wrote.
  ThrowIfError(HostRequest15(resource, &value));
  return value;
}

}  // namespace hostlib
