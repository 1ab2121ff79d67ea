/*
 * Turns each row of KOVA_SELECTORS into a KovaSelectorInfo and into a typed call. ArgInfoOf
 * classifies one C parameter type. ArgInfos applies it to every parameter of a selector's
 * KovaSelectorSignature function type, and KOVA_INFO pairs those results with the route, lock and
 * kind parsed from the row's stringized columns. KovaCallEntry goes the other way: it switches on
 * the selector, casts the untyped entry to that selector's exact function type and converts each
 * KovaArgValue back with FromArg. Both paths accept only a Fn of the form int32_t(*)(...).
 */
#include "platform/kova/selector_table.h"

#include <array>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/kova/selector_signatures.h"

namespace {

// The branches are checked top to bottom, so KovaFlagArg, Point and KovaHostCallbackProc are
// claimed before the generic pointer and integer branches. Any type left at the end must be
// int32_t or an enum, or the static_assert stops the build.
template <class T>
constexpr KovaArgInfo ArgInfoOf() {
  if constexpr (std::is_same_v<T, KovaFlagArg>) {
    return {KovaArgKind::Flag, 0};
  } else if constexpr (std::is_same_v<T, Point>) {
    return {KovaArgKind::PointValue, 0};
  } else if constexpr (std::is_same_v<T, KovaHostCallbackProc>) {
    return {KovaArgKind::Callback, 0};
  } else if constexpr (std::is_pointer_v<T>) {
    using Pointee = std::remove_pointer_t<T>;
    if constexpr (std::is_same_v<Pointee, char> || std::is_same_v<Pointee, uint8_t>) {
      return {KovaArgKind::Pointer, 256};  // texts and bytes alike get a full string buffer
    } else if constexpr (std::is_void_v<Pointee> || !requires { sizeof(Pointee); }) {
      return {KovaArgKind::Pointer, 0};
    } else {
      // The uint16_t cast keeps the size modulo 65536, so only pointees below that keep their true
      // size.
      return {KovaArgKind::Pointer, uint16_t(sizeof(Pointee))};
    }
  } else if constexpr (std::is_same_v<T, int16_t>) {
    return {KovaArgKind::Int16, 0};
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    return {KovaArgKind::UInt32, 0};
  } else if constexpr (std::is_same_v<T, KovaToken>) {
    return {KovaArgKind::Token, 0};
  } else {
    static_assert(std::is_same_v<T, int32_t> || std::is_enum_v<T>);
    return {KovaArgKind::Int32, 0};
  }
}

template <class Fn>
struct ArgInfos;
template <class... A>
struct ArgInfos<int32_t (*)(A...)> {
  static constexpr std::array<KovaArgInfo, sizeof...(A)> value{ArgInfoOf<A>()...};
};

// Every type that is neither Point nor a pointer is narrowed from the 64-bit value by static_cast.
// For example, a value of 70000 passed for an int16_t parameter arrives as 4464.
template <class T>
T FromArg(const KovaArgValue& a) {
  if constexpr (std::is_same_v<T, Point>) {
    return a.point;
  } else if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(a.pointer);
  } else {
    return static_cast<T>(a.value);
  }
}

template <class Fn>
struct Caller;
template <class... A>
struct Caller<int32_t (*)(A...)> {
  static int32_t Call(void* entry, const KovaArgValue* args) {
    // index_sequence_for numbers the parameters 0..N-1, so args[I] feeds parameter I. The cast
    // must match the entry's real type, which is why Call is only reached through the selector's
    // own case in KovaCallEntry.
    return CallWith(reinterpret_cast<int32_t (*)(A...)>(entry), args, std::index_sequence_for<A...>{});
  }
  template <size_t... I>
  static int32_t CallWith(int32_t (*fn)(A...), const KovaArgValue* args, std::index_sequence<I...>) {
    return fn(FromArg<A>(args[I])...);
  }
};

// The X and R suffixes are dropped here: PX and PR give Process, and TX gives Type. N, like any
// text not listed, gives None.
constexpr KovaRoute RouteOf(std::string_view route) {
  if (route == "P" || route == "PX" || route == "PR") return KovaRoute::Process;
  if (route == "T" || route == "TX") return KovaRoute::Type;
  if (route == "G") return KovaRoute::Group;
  if (route == "B") return KovaRoute::Broadcast;
  return KovaRoute::None;
}

// Any text other than these three, including Locked, gives Locked.
constexpr KovaLockRule LockOf(std::string_view lock) {
  if (lock == "Above98") return KovaLockRule::Above98;
  if (lock == "From100") return KovaLockRule::From100;
  if (lock == "Never") return KovaLockRule::Never;
  return KovaLockRule::Locked;
}

constexpr KovaEntryKind KindOf(std::string_view kind) {
  if (kind == "Std") return KovaEntryKind::Standard;
  if (kind == "NoOp" || kind == "NoOpByte") return KovaEntryKind::NoOperation;
  // Callback, Token and ResultOut rows all land here as Own.
  return KovaEntryKind::Own;
}

// The type and instance IDs are the first two arguments wherever both appear, except for the
// two selectors that take their out arguments first.
constexpr int TypeArgOf(uint32_t number, std::string_view params) {
  // For selectors 36 and 37 the parameters are (outA, outB, t, i, extra), so the type is argument
  // 2 and the instance is argument 3.
  if (number == 36 || number == 37) return 2;
  // Stringizing does not expand KOVA_TI, so rows written with it still read "(KOVA_TI" here. A row
  // starting with "(uint32_t t" has a type but no instance; for example, selector 5 gives type 0
  // and instance -1.
  return params.starts_with("(KOVA_TI") || params.starts_with("(uint32_t t") ? 0 : -1;
}

constexpr int InstanceArgOf(uint32_t number, std::string_view params) {
  if (number == 36 || number == 37) return 3;
  return params.starts_with("(KOVA_TI") ? 1 : -1;
}

// Expands one row into a KovaSelectorInfo initializer. The args span points at the static ArgInfos
// array of that selector's signature, so it lives as long as the program.
#define KOVA_INFO(number, Entry, Op, route, lock, kind, dflt, params, args)                                    \
  KovaSelectorInfo{number,                                                                                     \
                   #Entry,                                                                                     \
                   #Op,                                                                                        \
                   RouteOf(#route),                                                                            \
                   LockOf(#lock),                                                                              \
                   KindOf(#kind),                                                                              \
                   dflt,                                                                                       \
                   TypeArgOf(number, #params),                                                                 \
                   InstanceArgOf(number, #params),                                                             \
                   std::span<const KovaArgInfo>(ArgInfos<KovaSelectorSignature<number>::Fn>::value)},
const KovaSelectorInfo kTable[] = {KOVA_SELECTORS(KOVA_INFO)};
#undef KOVA_INFO

}  // namespace

std::span<const KovaSelectorInfo> KovaSelectorTable() { return kTable; }

// Linear scan over kTable. A number without a row, such as 11 or anything above 173, gives
// nullptr.
const KovaSelectorInfo* KovaFindSelector(uint32_t selector) {
  for (const auto& info : kTable) {
    if (info.number == selector) return &info;
  }
  return nullptr;
}

int32_t KovaCallEntry(uint32_t selector, void* entry, const KovaArgValue* args) {
  switch (selector) {
// The macro parameter is named args_ because a parameter named args would replace the function's
// own args in the body below.
#define KOVA_CALL(number, Entry, Op, route, lock, kind, dflt, params, args_) \
  case number:                                                              \
    return Caller<KovaSelectorSignature<number>::Fn>::Call(entry, args);
    KOVA_SELECTORS(KOVA_CALL)
#undef KOVA_CALL
    default:
      // Reached for every number without a row, so no entry is called.
      return -9007;
  }
}
