// A process that may run on a DSP of the host's card platform: a component object with the
// IProcess2 interface, the DSP object it uses and the connections of its talkers and listeners.
#pragma once

#include <cstdint>

#include "hostlib/core/component.h"
#include "hostlib/process/dsp.h"
#include "hostlib/process/process.h"

namespace hostlib {

inline constexpr KRM::GUID IID_IProcess{0x297F5763, 0x2366, 0x11D2, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}};
inline constexpr KRM::GUID IID_IProcess2{0x51811C95, 0x80D1, 0x11D3, {0xA4, 0xB0, 0x00, 0x60, 0x94, 0xEB, 0x6D, 0x0A}};

class IProcess2 : public KRM::IUnknown {
 public:
  virtual KRM::IUnknown* GetOwnerType() = 0;
  virtual CDSP* GetDSP() = 0;
  virtual int32_t DetachDSP() = 0;
  virtual int32_t AttachDSP(CDSP* dsp) = 0;
  virtual bool IsConnected() = 0;
  virtual int32_t Reserved() = 0;
  virtual int32_t OwnerTypeQuery(int32_t query) = 0;
  virtual int64_t OwnerTypeQuery64(int32_t query) = 0;
  virtual int32_t ClearValue() = 0;
  virtual int32_t SetValue(int32_t value) = 0;
  virtual KlpRef GetDSPTag() = 0;
  virtual int32_t GetValue() = 0;
  virtual int16_t CallPrecGestalt() = 0;
};

class CDSPProcess : public virtual CProcess, public KRM::CUnknown, public IProcess2 {
 public:
  CDSPProcess();
  ~CDSPProcess() override;

  KRM_DELEGATE_IUNKNOWN(Outer())
  int32_t NonDelegatingQueryInterface(const KRM::GUID& iid, void** out) override;

  void Uninit() override;
  int32_t ConnectInput(int32_t index, void* connection) override;
  int32_t ConnectOutput(int32_t index, void* connection) override;
  int32_t DisconnectInput(int32_t index) override;
  int32_t DisconnectOutput(int32_t index) override;
  KRM::IUnknown* GetComponentInterface() override;

  virtual int32_t GetDSPUsage() { return 100; }
  virtual double GetDSPUsageFraction() { return 100.0; }
  virtual int32_t AttachDSPObject(CDSP* dsp);
  virtual void SetDSPIndex(int16_t index) { dspIndex = index; }
  virtual int16_t GetDSPIndex() const { return dspIndex; }
  virtual void SetDSP(KlpRef descriptor, CDSP* dsp);
  virtual void SetOwnerType(KRM::IUnknown* type) { ownerType = type; }

  // IProcess2
  KRM::IUnknown* GetOwnerType() override { return ownerType; }
  CDSP* GetDSP() override { return dsp; }
  int32_t DetachDSP() override;
  int32_t AttachDSP(CDSP* object) override { return AttachDSPObject(object); }
  bool IsConnected() override { return connected != 0; }
  int32_t Reserved() override { return 0; }
  int32_t OwnerTypeQuery(int32_t query) override { return 0; }
  int64_t OwnerTypeQuery64(int32_t query) override { return 0; }
  int32_t ClearValue() override {
    interfaceValue = 0;
    return 0;
  }
  int32_t SetValue(int32_t value) override {
    interfaceValue = value;
    return 0;
  }
  KlpRef GetDSPTag() override { return descriptor; }
  int32_t GetValue() override { return interfaceValue; }
  int16_t CallPrecGestalt() override { return 0; }

 protected:
  CDSP* dsp = nullptr;
  KRM::IUnknown* ownerType = nullptr;
  KlpRef descriptor = nullptr;
  int32_t interfaceValue = 0;
  int16_t dspIndex = -1;
};

}  // namespace hostlib
