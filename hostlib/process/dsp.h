// A DSP of the host's card platform as the library sees it: the descriptor the host names, the
// number of processes using it and the client value the group gave it. Without cards only the
// host-kind object takes part.
#pragma once

#include <cstdint>

#include "platform/kova/klp.h"

namespace hostlib {

class CDSP {
 public:
  CDSP() = default;
  CDSP(const CDSP&) = delete;
  CDSP& operator=(const CDSP&) = delete;
  virtual ~CDSP();

  virtual void AttachDescriptor(KlpRef descriptor);
  virtual bool Enter() { return false; }
  virtual void Leave() {}
  // Loads the DSP code resource of the module into the DSP; nothing without a descriptor.
  virtual void LoadDSPCode(void* module, int16_t resourceId) {}
  virtual int32_t GetCardType() const { return 0; }
  virtual int32_t GetKind() const { return 2; }
  virtual KlpRef GetDescriptor() const { return descriptor; }
  virtual void SetDescriptor(KlpRef d) { descriptor = d; }
  virtual void* GetShellClient() const { return shellClient; }
  virtual int32_t GetClientValue() const { return clientValue; }
  virtual void SetClientValue(int32_t value) { clientValue = value; }
  virtual int16_t SInitShell() { return 0; }
  virtual void Detach() { descriptor = nullptr; }

  int16_t UseCount() const noexcept { return useCount; }
  void AddUse() noexcept { ++useCount; }
  void DropUse() noexcept { --useCount; }

 protected:
  KlpRef descriptor = nullptr;
  void* shellClient = nullptr;
  int16_t useCount = 0;
  int32_t clientValue = 0;
  int32_t hostCommandBase = 18;
};

// The host-kind DSP (card type 18): its host commands tell the host where an instance's inputs
// and outputs are connected.
class CProcessDSP : public CDSP {
 public:
  CProcessDSP() { hostCommandBase = 18; }
  int32_t GetCardType() const override { return 18; }
  virtual int32_t ConnectInput(int16_t typeId, int16_t dspIndex, int32_t input, int32_t address) { return 0; }
  virtual int32_t ConnectOutput(int16_t typeId, int16_t dspIndex, int32_t output, int32_t address) { return 0; }
  virtual int32_t DisconnectInput(int16_t typeId, int16_t dspIndex, int32_t input) { return 0; }
  virtual int32_t DisconnectOutput(int16_t typeId, int16_t dspIndex, int32_t output) { return 0; }
};

// The DSP object for a descriptor's card type; throws std::runtime_error for an unknown one.
CDSP* GetNewCProcessDSP(KlpRef descriptor);

}  // namespace hostlib
