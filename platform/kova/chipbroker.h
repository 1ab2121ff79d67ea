// The host's DSP manager (ChipBroker). A module gets the manager object from the export
// GetChipBroker and asks it for the broker interface.
#pragma once

#include <cstdint>

#include "platform/kova/kova_com.h"
#include "platform/kova/kova_types.h"

constexpr const char* kChipBrokerLibraryName = "libkova_chipbroker.so";
constexpr const char* kChipBrokerExport = "GetChipBroker";

inline constexpr KRM::GUID IID_IChipBroker{
    0x27B87CA0, 0x2294, 0x11D2, {0x81, 0x7A, 0x01, 0x60, 0x08, 0x9A, 0x89, 0x16}};

// Operations counted in table order from QueryInterface (1): AddProcess is the fifth,
// RemoveProcess the sixth, ActivateProcess the seventh, DeactivateProcess the eighth.
class IChipBroker : public KRM::IUnknown {
 public:
  virtual int32_t AddProcess(KRM::IUnknown* process) = 0;
  virtual int32_t RemoveProcess(KRM::IUnknown* process) = 0;
  virtual int32_t ActivateProcess(KRM::IUnknown* process) = 0;
  virtual int32_t DeactivateProcess(KRM::IUnknown* process) = 0;
  virtual int32_t RegisterGroup(KRM::IUnknown* group, int32_t* value) = 0;
  virtual int32_t UnregisterGroup(int32_t value) = 0;
};

extern "C" {
// The manager object with one reference for the caller, or null when no manager runs.
KOVA_EXPORT KRM::IUnknown* GetChipBroker();
}
