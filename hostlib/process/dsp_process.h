// A process that may run on a DSP of the host's card platform: a component object with the
// IProcess2 interface, the DSP object it uses and the connections of its talkers and listeners.
#pragma once

#include <cstdint>

#include "hostlib/core/component.h"
#include "hostlib/process/dsp.h"
#include "hostlib/process/process.h"
#include "platform/kova/chipbroker.h"

namespace hostlib {

inline constexpr KRM::GUID IID_IProcess{0x297F5760, 0x2366, 0x11D2, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}};
// The host's DSP manager reaches a process through this interface (platform/kova/chipbroker.h).
inline constexpr KRM::GUID IID_IProcess2 = IID_IKovaDSPProcess;

// The host engine's connection transactions as the library calls them; one object forwards to
// the engine, tests hand in their own.
class SPIQemConnectionsAPI {
 public:
  virtual ~SPIQemConnectionsAPI() = default;
  virtual int32_t ReactivateTalker(const SQemPlugInSpec* spec, int32_t output) = 0;
  virtual int32_t DeactivateTalker(const SQemPlugInSpec* spec, int32_t output) = 0;
  virtual int32_t ReactivateListener(const SQemPlugInSpec* spec, int32_t input) = 0;
  virtual int32_t DeactivateListener(const SQemPlugInSpec* spec, int32_t input) = 0;
  virtual int32_t Gestalt(uint32_t selector, intptr_t* value) = 0;
  virtual int32_t PrepareForConnections(int32_t begin) = 0;
  virtual int32_t PrepareForConnectionsStatus() = 0;
  virtual int32_t CreatePlugInSpec(uint32_t manufacturer, uint32_t product, uint32_t type, SQemPlugInSpec* spec) = 0;
};

// The one that forwards to the engine library.
SPIQemConnectionsAPI& EngineConnections();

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
  virtual int32_t DeactivateTalkers();
  virtual int32_t DeactivateListeners();
  virtual int32_t ReactivateTalkers();
  virtual int32_t ReactivateListeners();
  virtual int16_t GetFirstOutputIndex() const { return 1; }
  virtual int16_t GetFirstInputIndex() const { return 1; }

  // The host's plug-in specification of this instance: its group's IDs for its type, made into a
  // specification by the engine, with the instance ID in the instance field.
  int32_t FillPlugInSpec(SQemPlugInSpec* spec);
  void SetConnectionsAPI(SPIQemConnectionsAPI* api) { connections = api ? api : &EngineConnections(); }
  // Listeners, then talkers, reactivated or deactivated in one prepare-for-connections bracket.
  // Raises CTMXError: the engine's code, or -1 when it has no connection manager.
  void ChangeConnections(bool reactivate);

  // IProcess2
  KRM::IUnknown* GetOwnerType() override { return ownerType; }
  CDSP* GetDSP() override { return dsp; }
  int32_t DetachDSP() override;
  int32_t AttachDSP(CDSP* object) override { return AttachDSPObject(object); }
  bool IsConnected() override { return connected != 0; }
  int32_t Reserved() override { return 0; }
  // The owner type's capability query; 0 without an owner type or when it throws. The 64-bit form
  // repeats the 32-bit answer in both halves.
  int32_t OwnerTypeQuery(int32_t query) override;
  int64_t OwnerTypeQuery64(int32_t query) override;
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
  int16_t CallPrecGestalt() override;

 protected:
  CDSP* dsp = nullptr;
  KRM::IUnknown* ownerType = nullptr;
  KlpRef descriptor = nullptr;
  int32_t interfaceValue = 0;
  int16_t dspIndex = -1;

 private:
  enum class Side { Talkers, Listeners };
  // Runs one engine call over every output (talkers) or input (listeners); on a failure at port m
  // the opposite call undoes ports 1..m and the failure is returned. -7103 counts as success.
  int32_t ChangePorts(Side side, bool reactivate);
  bool HasConnectionManager();
  // Listeners, then talkers, inside the engine's bracket when it has a connection manager. A
  // failure, answered or thrown, leaves the connections as they were and answers its code.
  int32_t ReactivateConnections();
  // Talkers, then listeners, the same way.
  int32_t DeactivateConnections();
  // Tells the owner type that a DSP object was attached or let go (the info values show which).
  void NotifyOwnerType();
  int32_t SideChainInput();

  SPIQemConnectionsAPI* connections = &EngineConnections();
};

}  // namespace hostlib
