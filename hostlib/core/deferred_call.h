// Deferred-call records: an entry function packs the host's arguments into one record naming a
// group operation; the guarded executor runs it on the module's group.
#pragma once

#include <cstdint>
#include <tuple>
#include <utility>

#include "hostlib/core/module_state.h"
#include "hostlib/core/process_group_interface.h"

namespace hostlib {

struct SGenFuncRetLong {
  virtual int32_t Call() = 0;

 protected:
  ~SGenFuncRetLong() = default;
};

// Holds a member operation of the group and its arguments by value; the call runs it on the
// module's one group.
template <class... A>
struct SArgGroupFunc final : SGenFuncRetLong {
  using Member = int32_t (CProcessGroupInterface::*)(A...);
  SArgGroupFunc(Member member, A... args) : member(member), args(args...) {}
  int32_t Call() override {
    return std::apply([this](A... a) { return (ModuleGroup()->*member)(a...); }, args);
  }
  Member member;
  std::tuple<A...> args;
};

using S0ArgGroupFunc = SArgGroupFunc<>;
template <class A1>
using S1ArgGroupFunc = SArgGroupFunc<A1>;
template <class A1, class A2>
using S2ArgGroupFunc = SArgGroupFunc<A1, A2>;
template <class A1, class A2, class A3>
using S3ArgGroupFunc = SArgGroupFunc<A1, A2, A3>;
template <class A1, class A2, class A3, class A4>
using S4ArgGroupFunc = SArgGroupFunc<A1, A2, A3, A4>;
template <class A1, class A2, class A3, class A4, class A5>
using S5ArgGroupFunc = SArgGroupFunc<A1, A2, A3, A4, A5>;
template <class A1, class A2, class A3, class A4, class A5, class A6>
using S6ArgGroupFunc = SArgGroupFunc<A1, A2, A3, A4, A5, A6>;

// Runs the record; nothing escapes: out of memory -9006, a CTMXError its code, anything else
// -7401.
int32_t ExecuteRecord(SGenFuncRetLong& record) noexcept;

// Takes the group lock around the record when asked (and the host interface version is not 0),
// and releases it also when the operation failed. Without a group: -7026, no lock taken.
int32_t GuardedGroupCall(SGenFuncRetLong& record, bool lock) noexcept;

}  // namespace hostlib
