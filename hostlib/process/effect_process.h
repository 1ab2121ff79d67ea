// The process of an audio effect: channel counts from its effect type, a master bypass control,
// meters and named chunks. Derived processes fill in what they support.
#pragma once

#include <cstdint>

#include "hostlib/process/dsp_process.h"

namespace hostlib {

class CEffectProcess : public CDSPProcess {
 public:
  CEffectProcess();
  ~CEffectProcess() override;

  int32_t GetNumInputs(int16_t* count) override;
  int32_t GetNumOutputs(int16_t* count) override;
  int32_t GetMasterBypassControl(int32_t* index) override;

  // The effect type's event hook for routine selector 15; the library's answers 0.
  virtual int32_t HandleEvent(EventRecord* event) { return 0; }
  virtual int32_t QueryReserved() { return 0; }
  virtual void PreInit() {}
  virtual bool HandleKey(EventRecord* event) { return false; }
  virtual void SideChainConnected() { sideChainConnected = 1; }
  virtual void SideChainDisconnected() { sideChainConnected = 0; }

  int32_t ProcessKind() const noexcept { return processKind; }
  void SetProcessKind(int32_t kind) noexcept { processKind = kind; }

 protected:
  int32_t processKind = 0;
  uint8_t sideChainConnected = 0;
  int32_t sideChainInput = 0;
  int32_t masterBypassControl = 0;
};

class CAdaptorPlugIn;

// An effect process that can also run offline; its real-time instances are rendered through a
// legacy plug-in object that it owns.
class CEffectProcessOL : public CEffectProcess {
 public:
  CEffectProcessOL();
  ~CEffectProcessOL() override;

  // Creates the legacy plug-in object through which the host's real-time engine renders this
  // instance, from the five specification words.
  virtual int32_t CreateAdaptorPlugIn(uint32_t manufacturer, uint32_t product, uint32_t type, KovaToken groupToken,
                                      int32_t instanceId);
  CAdaptorPlugIn* AdaptorPlugIn() const noexcept { return adaptor; }

 protected:
  CAdaptorPlugIn* adaptor = nullptr;
};

// The bridge between one real-time instance and the host's older plug-in object model.
class CAdaptorPlugIn {
 public:
  struct Spec {
    uint32_t manufacturer;
    uint32_t product;
    uint32_t type;
    KovaToken groupToken;
    intptr_t instanceId;
  };
  CAdaptorPlugIn(const Spec& spec, CEffectProcessOL* process) : spec(spec), process(process) {}
  virtual ~CAdaptorPlugIn() = default;
  const Spec& Specification() const noexcept { return spec; }
  CEffectProcessOL* Process() const noexcept { return process; }

 private:
  Spec spec;
  CEffectProcessOL* process;
};

}  // namespace hostlib
