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

// The host's part in activating a process: a host with DSPs places the process on one there. The
// broker calls it after recording an activation that it accepts, without holding its own lock, as
// the placement calls back into the module.
class ChipBrokerPlacer {
 public:
  virtual void place(KRM::IUnknown* process) = 0;

 protected:
  ~ChipBrokerPlacer() = default;
};

KOVA_EXPORT void ChipBrokerTestReset();
// Null for a broker that only records (the start).
KOVA_EXPORT void ChipBrokerTestSetPlacer(ChipBrokerPlacer* placer);
// Without a manager GetChipBroker answers null.
KOVA_EXPORT void ChipBrokerTestSetAvailable(bool available);
// The answer of one operation by name (0 by default).
KOVA_EXPORT void ChipBrokerTestSetAnswer(const std::string& operation, int32_t answer);
KOVA_EXPORT std::vector<ChipBrokerCall> ChipBrokerTestCalls();
// Processes added and not removed.
KOVA_EXPORT int32_t ChipBrokerTestLiveProcessCount();
// References the module holds on the broker and the manager object.
KOVA_EXPORT int32_t ChipBrokerTestReferenceCount();
