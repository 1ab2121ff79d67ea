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

// What the DSP manager reaches through a process it places and through the process's type, in the
// slot order the modules lay these interfaces out. DSP objects are the module's own: the manager
// only hands the one the type finds to the process.
inline constexpr KRM::GUID IID_IKovaDSPProcess{
    0x297F5761, 0x2366, 0x11D2, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}};
inline constexpr KRM::GUID IID_IKovaDSPProcessType{
    0x51811C94, 0x80D1, 0x11D3, {0xA4, 0xB0, 0x00, 0x60, 0x94, 0xEB, 0x6D, 0x0A}};

class IKovaDSPProcess : public KRM::IUnknown {
 public:
  virtual KRM::IUnknown* GetOwnerType() = 0;
  virtual void* GetDSP() = 0;
  virtual int32_t DetachDSP() = 0;
  virtual int32_t AttachDSP(void* dsp) = 0;
  virtual bool IsConnected() = 0;
  virtual int32_t Reserved() = 0;
  virtual int32_t OwnerTypeQuery(int32_t query) = 0;
  virtual int64_t OwnerTypeQuery64(int32_t query) = 0;
  virtual int32_t ClearValue() = 0;
  virtual int32_t SetValue(int32_t value) = 0;
  // The host's descriptor of the DSP the process runs on, null when none.
  virtual void* GetDSPTag() = 0;
};

class IKovaDSPProcessType : public KRM::IUnknown {
 public:
  // Lets the DSP object go, and its DSP back to the host, when no process uses it.
  virtual int32_t ReleaseDSPIfIdleGuarded(void* dsp) = 0;
  // A DSP object with room for one more process of the type, made on a DSP the host hands out
  // when none has room.
  virtual int32_t FindOrCreateDSPGuarded(void** dsp) = 0;
};

extern "C" {
// The manager object with one reference for the caller, or null when no manager runs.
KOVA_EXPORT KRM::IUnknown* GetChipBroker();
}
