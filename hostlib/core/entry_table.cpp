// The module's routine table: one entry function per routine selector, and the export that
// hands them to the host.
#include <cstring>
#include <string_view>
#include <type_traits>

#include "hostlib/core/deferred_call.h"
#include "hostlib/core/macro_tools.h"
#include "hostlib/core/process_group.h"
#include "hostlib/core/tmx_error.h"
#include "platform/kova/selector_table.h"

namespace hostlib {

// Wraps the record's call in ResultOf, whose int32 status is what each entry routed to a group
// operation reports; being noexcept, an exception escaping here would end the process.
int32_t ExecuteRecord(SGenFuncRetLong& record) noexcept {
  return ResultOf([&] { return record.Call(); });
}

// The same flag decides both EnterLock and LeaveLock, so the lock is taken only when the caller
// asks and the host reports a nonzero interface version, and every enter is paired with a leave.
int32_t GuardedGroupCall(SGenFuncRetLong& record, bool lock) noexcept {
  CProcessGroupInterface* group = ModuleGroup();
  // Without a module group no record runs and the entry reports kErrMissingObject.
  if (!group) return kErrMissingObject;
  const bool entered = lock && HostInterfaceVersion() != 0;
  if (entered) group->EnterLock();
  const int32_t result = ExecuteRecord(record);
  if (entered) group->LeaveLock();
  return result;
}

namespace {

// Turns a selector's lock rule into whether its call takes the group lock; for example, interface
// version 99 locks under Above98 but not under From100, while 100 locks under both.
bool LockFor(KovaLockRule rule) {
  switch (rule) {
    case KovaLockRule::Locked: return true;
    case KovaLockRule::Above98: return HostInterfaceVersion() > 98;
    case KovaLockRule::From100: return HostInterfaceVersion() >= 100;
    case KovaLockRule::Never: return false;
  }
  // Reached only for a value outside the four listed rules, which then locks as Locked does.
  return true;
}

// Flags reach the group as 0 or 1.
template <class T>
T Pass(T value) {
  return value;
}
// This overload beats the template for flag arguments, so any nonzero flag, for example 255,
// reaches the group as 1.
inline KovaFlagArg Pass(KovaFlagArg flag) {
  return KovaFlagArg(flag != 0 ? 1 : 0);
}

// type_identity_t lets only the member pointer deduce A..., so the entry's arguments convert to
// the member's parameter types instead of breaking deduction when their types differ.
template <class... A>
int32_t RunRecord(KovaLockRule rule, int32_t (CProcessGroupInterface::*member)(A...), std::type_identity_t<A>... args) {
  SArgGroupFunc<A...> record(member, Pass(args)...);
  return GuardedGroupCall(record, LockFor(rule));
}

// Chooses the rule at compile time from the spelling of the table's lock column; any spelling
// other than the three named here, "Locked" included, yields Locked.
constexpr KovaLockRule Rule(const char* name) {
  return std::string_view(name) == "Above98"   ? KovaLockRule::Above98
         : std::string_view(name) == "From100" ? KovaLockRule::From100
         : std::string_view(name) == "Never"   ? KovaLockRule::Never
                                               : KovaLockRule::Locked;
}

// Each KOVA_SELECTORS row picks one of these bodies through its kind column; a Std entry returns
// the group operation's status as its own answer.
#define HOSTLIB_ENTRY_Std(number, Entry, Op, lock, params, args)                        \
  int32_t Entry params {                                                                \
    return RunRecord(Rule(#lock), &CProcessGroupInterface::Op HOSTLIB_COMMA_ARGS args); \
  }
// The host callback is stored whatever happens; the entry answers 0.
#define HOSTLIB_ENTRY_Callback(number, Entry, Op, lock, params, args)            \
  int32_t Entry params {                                                         \
    RunRecord(Rule(#lock), &CProcessGroupInterface::Op HOSTLIB_COMMA_ARGS args); \
    return 0;                                                                    \
  }
// The token is stored without a virtual call, under the group lock like every locked entry.
#define HOSTLIB_ENTRY_Token(number, Entry, Op, lock, params, args)            \
  int32_t Entry params {                                                      \
    CProcessGroupInterface* group = ModuleGroup();                            \
    if (!group) return kErrMissingObject;                                     \
    const bool entered = LockFor(Rule(#lock)) && HostInterfaceVersion() != 0; \
    if (entered) group->EnterLock();                                          \
    group->StoreGroupToken(HOSTLIB_UNPAREN args);                             \
    if (entered) group->LeaveLock();                                          \
    return 0;                                                                 \
  }
// The operation's answer goes to the last argument; a null one is refused.
#define HOSTLIB_ENTRY_ResultOut(number, Entry, Op, lock, params, args)                     \
  int32_t Entry params {                                                                   \
    if (!result) return kErrNullOutArgument;                                               \
    *result = RunRecord(Rule(#lock), &CProcessGroupInterface::Op HOSTLIB_COMMA_ARGS args); \
    return 0;                                                                              \
  }
// NoOp entries answer 0 without touching the group, even when no group exists.
#define HOSTLIB_ENTRY_NoOp(number, Entry, Op, lock, params, args) \
  int32_t Entry params {                                          \
    return 0;                                                     \
  }
// Writes 0 into the out byte d and answers 0 without reaching the group; a null d gets
// kErrNullOutArgument.
#define HOSTLIB_ENTRY_NoOpByte(number, Entry, Op, lock, params, args) \
  int32_t Entry params {                                              \
    if (!d) return kErrNullOutArgument;                               \
    *d = 0;                                                           \
    return 0;                                                         \
  }
#define HOSTLIB_DEFINE_ENTRY(number, Entry, Op, route, lock, kind, dflt, params, args) \
  HOSTLIB_ENTRY_##kind(number, Entry, Op, lock, params, args)
// Expands one entry function for each selector row.
KOVA_SELECTORS(HOSTLIB_DEFINE_ENTRY)

struct EntrySlot {
  uint32_t selector;
  void* entry;
};

// A second pass over the same table pairs each selector number with its entry's address, so the
// functions and the slots come from the same rows.
#define HOSTLIB_ENTRY_SLOT(number, Entry, Op, route, lock, kind, dflt, params, args) \
  EntrySlot{number, reinterpret_cast<void*>(&Entry)},
const EntrySlot kEntries[] = {KOVA_SELECTORS(HOSTLIB_ENTRY_SLOT)};

}  // namespace

}  // namespace hostlib

// The host asks for each routine by selector; the out slot is cleared first, so a miss leaves it
// null.
extern "C" KOVA_EXPORT int32_t _PI_GetRoutineDescriptor(uint32_t selector, void** entry) {
  if (!entry) return hostlib::kErrNullOutArgument;
  *entry = nullptr;
  // Linear scan in table order; if a number appeared twice, the first row would win.
  for (const auto& slot : hostlib::kEntries) {
    if (slot.selector == selector) {
      *entry = slot.entry;
      return 0;
    }
  }
  // An unknown selector leaves the entry null and reports kErrBadSelector.
  return hostlib::kErrBadSelector;
}
