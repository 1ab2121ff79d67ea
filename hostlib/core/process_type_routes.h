// The process operation each routed selector reaches, and the routing templates of the type.
#pragma once

#include <condition_variable>

#include "hostlib/core/module_state.h"

namespace hostlib {

// Pinned calls and removals of every type wait and notify on this one variable.
std::condition_variable& InstanceUnpinned() noexcept;

// Each specialisation records the CProcess member, the answer for a missing instance, whether the
// member's result becomes 0, and whether the call is pinned; Route reads these at compile time, so
// routing a selector without a specialisation fails to compile.
#define HOSTLIB_ROUTE_FULL(N, ProcOp, missingAnswer, ignore, pin) \
  template <>                                                     \
  struct ProcessRoute<N> {                                        \
    static constexpr auto op = &CProcess::ProcOp;                 \
    static constexpr int32_t missing = missingAnswer;             \
    static constexpr bool ignoreResult = ignore;                  \
    static constexpr bool pinned = pin;                           \
  };
// The usual case: kErrUnknownInstance when the instance is missing, the member's own result, and
// no pin.
#define HOSTLIB_ROUTE(N, ProcOp) HOSTLIB_ROUTE_FULL(N, ProcOp, kErrUnknownInstance, false, false)

// Selectors 3, 4, 47 and 48 answer 0 whenever the instance exists; 73, 74, 120, 121 and 129 answer
// 0 when it is missing; 105 and 144 are the only pinned routes.
HOSTLIB_ROUTE(0, DrawView)
HOSTLIB_ROUTE(1, ViewMouseDown)
HOSTLIB_ROUTE(2, ViewKeyDown)
HOSTLIB_ROUTE_FULL(3, DoIdleEvent, kErrUnknownInstance, true, false)
HOSTLIB_ROUTE_FULL(4, GetViewRect, kErrUnknownInstance, true, false)
HOSTLIB_ROUTE(8, ViewActivate)
HOSTLIB_ROUTE(9, ViewDeactivate)
HOSTLIB_ROUTE(23, SetNumInputs)
HOSTLIB_ROUTE(24, SetNumOutputs)
HOSTLIB_ROUTE(27, IsInputConnected)
HOSTLIB_ROUTE(28, IsOutputFree)
HOSTLIB_ROUTE(29, IsOutputConnected)
HOSTLIB_ROUTE(30, ConnectInput)
HOSTLIB_ROUTE(31, ConnectOutput)
HOSTLIB_ROUTE(32, DisconnectInput)
HOSTLIB_ROUTE(33, DisconnectOutput)
HOSTLIB_ROUTE(39, SetMasterBypass)
HOSTLIB_ROUTE(40, GetNumControls)
HOSTLIB_ROUTE(41, GetControlFlag)
HOSTLIB_ROUTE(42, GetControlNumSteps)
HOSTLIB_ROUTE(44, GetControlName)
HOSTLIB_ROUTE(45, GetControlValue)
HOSTLIB_ROUTE(46, SetControlValueFromHost)
HOSTLIB_ROUTE_FULL(47, SetViewPort, kErrUnknownInstance, true, false)
HOSTLIB_ROUTE_FULL(48, SetViewOrigin, kErrUnknownInstance, true, false)
HOSTLIB_ROUTE(49, Selector49)
HOSTLIB_ROUTE(50, Selector50)
HOSTLIB_ROUTE(51, GetMasterBypass)
HOSTLIB_ROUTE(52, Selector52)
HOSTLIB_ROUTE(53, GetNumMeters)
HOSTLIB_ROUTE(54, GetMeterValues)
HOSTLIB_ROUTE(55, Selector55)
HOSTLIB_ROUTE(62, GetNumChunks)
HOSTLIB_ROUTE(63, GetChunkID)
HOSTLIB_ROUTE(64, GetChunkName)
HOSTLIB_ROUTE(65, GetChunkSize)
HOSTLIB_ROUTE(66, GetChunk)
HOSTLIB_ROUTE(67, SetChunk)
HOSTLIB_ROUTE(71, Selector71)
HOSTLIB_ROUTE_FULL(73, Selector73, 0, false, false)
HOSTLIB_ROUTE_FULL(74, Selector74, 0, false, false)
HOSTLIB_ROUTE(80, GetLatencySamples)
HOSTLIB_ROUTE(81, IncrementControlValueFromHost)
HOSTLIB_ROUTE(82, GetControlAttribute1)
HOSTLIB_ROUTE(85, GetSDSNameID)
HOSTLIB_ROUTE(86, GetControlSDSNameID)
HOSTLIB_ROUTE(87, GetControlAtPoint)
HOSTLIB_ROUTE(88, IsControlContinuous)
HOSTLIB_ROUTE(89, GetControlAttribute2)
HOSTLIB_ROUTE(90, GetControlValueText)
HOSTLIB_ROUTE(94, GetOfflineFormat)
HOSTLIB_ROUTE(95, CheckOfflineFormat)
HOSTLIB_ROUTE(96, Selector96)
HOSTLIB_ROUTE(97, Selector97)
HOSTLIB_ROUTE(99, SetControlValue)
HOSTLIB_ROUTE(100, IncrementControlValue)
HOSTLIB_ROUTE(101, ResetOfflinePass)
HOSTLIB_ROUTE(102, Selector102)
HOSTLIB_ROUTE(103, GetInputPosition)
HOSTLIB_ROUTE(104, Selector104)
HOSTLIB_ROUTE_FULL(105, RenderAudio, kErrUnknownInstance, false, true)
HOSTLIB_ROUTE(108, GetInfoString)
HOSTLIB_ROUTE(109, GetControlObjectValue)
HOSTLIB_ROUTE(110, GetControlChangeCount)
HOSTLIB_ROUTE_FULL(120, GetPageTableCount, 0, false, false)
HOSTLIB_ROUTE_FULL(121, GetPageTableEntry, 0, false, false)
HOSTLIB_ROUTE(126, GetControlHighlight)
HOSTLIB_ROUTE(127, SetControlHighlightValue)
HOSTLIB_ROUTE(128, CompareChunk)
HOSTLIB_ROUTE_FULL(129, HasPageTableSize, 0, false, false)
HOSTLIB_ROUTE(130, SetPageTableValue)
HOSTLIB_ROUTE(131, GetControlNameOfSize)
HOSTLIB_ROUTE(132, GetMasterBypassControl)
HOSTLIB_ROUTE(135, GetControlForRole)
HOSTLIB_ROUTE(139, SetPlugInSpec)
HOSTLIB_ROUTE(140, GetPlugInSpec)
HOSTLIB_ROUTE(141, Selector141)
HOSTLIB_ROUTE(142, Selector142)
HOSTLIB_ROUTE(143, Selector143)
HOSTLIB_ROUTE_FULL(144, Selector144, kErrUnknownInstance, false, true)
HOSTLIB_ROUTE(145, GetLatency)
HOSTLIB_ROUTE(146, GetMeterOrientation)
HOSTLIB_ROUTE(147, GetNumMetersOfType)
HOSTLIB_ROUTE(148, GetMeterIndexOfType)
HOSTLIB_ROUTE(149, GetClipState)
HOSTLIB_ROUTE(150, ClearClips)
HOSTLIB_ROUTE(151, Selector151)
HOSTLIB_ROUTE(152, Selector152)
HOSTLIB_ROUTE(153, Selector153)
HOSTLIB_ROUTE(154, Selector154)
HOSTLIB_ROUTE(155, Selector155)
HOSTLIB_ROUTE(156, Selector156)
HOSTLIB_ROUTE(157, Selector157)
HOSTLIB_ROUTE(158, GetNumAuxOutputStems)
HOSTLIB_ROUTE(159, GetAuxOutputStemInfo)
HOSTLIB_ROUTE(160, Selector160)
HOSTLIB_ROUTE(161, Selector161)
HOSTLIB_ROUTE(162, Selector162)
HOSTLIB_ROUTE(163, Selector163)
HOSTLIB_ROUTE(164, Selector164)
HOSTLIB_ROUTE(165, Selector165)
HOSTLIB_ROUTE(168, Selector168)
HOSTLIB_ROUTE(169, Selector169)
HOSTLIB_ROUTE(170, Selector170)
HOSTLIB_ROUTE(171, Selector171)
HOSTLIB_ROUTE(172, Selector172)
HOSTLIB_ROUTE(173, Selector173)
#undef HOSTLIB_ROUTE
#undef HOSTLIB_ROUTE_FULL

template <class Fn>
int32_t CProcessType::CallPinned(int32_t instanceId, int32_t missing, Fn&& fn) {
  CProcess* process = nullptr;
  {
    // The search and the pin share one hold of the guard, so RemoveInstance cannot erase the
    // process and pass its wait between the two steps.
    std::lock_guard lock(InstanceListGuard());
    // IDs of 0 or less never match, as in FindInstance.
    if (instanceId > 0) {
      for (CProcess* p : *instances) {
        if (p->GetInstanceID() == instanceId) {
          process = p;
          break;
        }
      }
    }
    if (!process) return missing;
    auto it = pins.begin();
    while (it != pins.end() && it->first != process) ++it;
    // A process already pinned by another call has its count raised, so pins holds at most one
    // entry per process.
    if (it == pins.end()) {
      pins.emplace_back(process, 1);
    } else {
      ++it->second;
    }
  }
  // The pin is dropped in the destructor, only after fn returns, and even when fn throws.
  struct Unpinner {
    CProcessType* type;
    CProcess* process;
    ~Unpinner() { type->Unpin(process); }
  } unpinner{this, process};
  return fn(process);
}

template <uint32_t N, class... A>
int32_t CProcessType::Route(int32_t instanceId, A... args) {
  using R = ProcessRoute<N>;
  // The member is called with the arguments after the instance ID; for selector 3, any result of
  // DoIdleEvent becomes 0.
  auto call = [&](CProcess* process) -> int32_t {
    const int32_t result = (process->*R::op)(args...);
    return R::ignoreResult ? 0 : result;
  };
  // Chosen at compile time: pinned routes go through CallPinned, and the others call the process
  // found by FindInstance after the guard is released.
  if constexpr (R::pinned) {
    return CallPinned(instanceId, R::missing, call);
  } else {
    CProcess* process = FindInstance(instanceId);
    if (!process) return R::missing;
    return call(process);
  }
}

}  // namespace hostlib
