// Test control of the DSP manager stand-in: it accepts every request and records it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kova/chipbroker.h"

struct ChipBrokerCall {
  std::string operation;  // "AddProcess", "RemoveProcess", ...
  const void* object;
};

KOVA_EXPORT void ChipBrokerTestReset();
// Without a manager GetChipBroker answers null.
KOVA_EXPORT void ChipBrokerTestSetAvailable(bool available);
// The answer of one operation by name (0 by default).
KOVA_EXPORT void ChipBrokerTestSetAnswer(const std::string& operation, int32_t answer);
KOVA_EXPORT std::vector<ChipBrokerCall> ChipBrokerTestCalls();
// Processes added and not removed.
KOVA_EXPORT int32_t ChipBrokerTestLiveProcessCount();
// References the module holds on the broker and the manager object.
KOVA_EXPORT int32_t ChipBrokerTestReferenceCount();
