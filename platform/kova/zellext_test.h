// Test control of the system-extension stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kova/zellext.h"

// Everything back to the defaults: allocations succeed, real ticks, no event hook, no keys down,
// the trace, the debugger and the shown messages cleared. Open resource files stay open.
KOVA_EXPORT void ZxTestReset();

// After `successes` more successful allocations every handle allocation fails; -1 never fails.
KOVA_EXPORT void ZxTestFailAllocationsAfter(int32_t successes);
KOVA_EXPORT int32_t ZxTestLiveHandleCount();

// Ticks: a fixed value that only the test changes, or back to the clock.
KOVA_EXPORT void ZxTestSetTicks(uint32_t ticks);
KOVA_EXPORT void ZxTestUseClockTicks();

// Called by the event service (ordinal 267) on the calling thread, so a test can act while a
// module waits for events.
using ZxEventHook = void (*)(void* context);
KOVA_EXPORT void ZxTestSetEventHook(ZxEventHook hook, void* context);

KOVA_EXPORT void ZxTestSetKeyDown(uint16_t keyCode, bool down);

// Resource files currently open (not counting the host's own file 0).
KOVA_EXPORT int32_t ZxTestOpenResFileCount();

// Messages sent to the debugger (ordinal 239), as plain text.
KOVA_EXPORT std::vector<std::string> ZxTestDebugMessages();

// Messages shown in the message box (ZxShowMessage), caption and text as one line, oldest first.
KOVA_EXPORT std::vector<std::string> ZxTestShownMessages();
