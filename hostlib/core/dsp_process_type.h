// The process type whose instances are DSP processes: creates the instances, registers each
// with the host's chip broker and offers the host, through IProcessType2, the operations that
// find, create and release DSP objects and resources for them.
#pragma once

#include <cstdint>
#include <set>

#include "hostlib/core/component.h"
#include "hostlib/core/dsp_process_group.h"
#include "hostlib/core/process_type.h"

namespace hostlib {

class CDSPProcess;

inline constexpr KRM::GUID IID_IProcessType{
    0x297F5762, 0x2366, 0x11D2, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}};
// The host's DSP manager reaches a type through this interface (platform/kova/chipbroker.h).
inline constexpr KRM::GUID IID_IProcessType2 = IID_IKovaDSPProcessType;

class IProcessType : public KRM::IUnknown {
 public:
  virtual int32_t ReleaseDSPIfIdleGuarded(CDSP* dsp) = 0;
  virtual int32_t FindOrCreateDSPGuarded(CDSP** out) = 0;
  virtual int32_t GetNameGuarded(int16_t n, uint8_t* name) = 0;
  virtual int32_t ReleaseCardIfIdle(int32_t value) = 0;
  virtual int32_t FindOrCreateResource(int32_t* out) = 0;
  virtual IProcessGroup* GetGroupInterface() = 0;
  virtual int32_t GetTypeCodeDSP(uint32_t* out) = 0;
};

class IProcessType2 : public IProcessType {
 public:
  virtual int32_t CallGroupSelector35(int16_t query, int32_t value, int32_t* out, int32_t* out2) = 0;
  virtual int32_t CallGroupSelector136(int16_t query, int32_t value, int32_t* out, int32_t* out2) = 0;
};

class CDSPProcessType : public IProcessType2, public KRM::CUnknown, public virtual CProcessType {
 public:
  CDSPProcessType();
  ~CDSPProcessType() override;

  KRM_DELEGATE_IUNKNOWN(Outer())
  int32_t NonDelegatingQueryInterface(const KRM::GUID& iid, void** out) override;

  // IProcessType2
  int32_t ReleaseDSPIfIdleGuarded(CDSP* dsp) override;
  int32_t FindOrCreateDSPGuarded(CDSP** out) override;
  int32_t GetNameGuarded(int16_t n, uint8_t* name) override;
  int32_t ReleaseCardIfIdle(int32_t value) override;
  int32_t FindOrCreateResource(int32_t* out) override;
  IProcessGroup* GetGroupInterface() override { return dspGroup; }
  int32_t GetTypeCodeDSP(uint32_t* out) override;
  int32_t CallGroupSelector35(int16_t query, int32_t value, int32_t* out, int32_t* out2) override;
  int32_t CallGroupSelector136(int16_t query, int32_t value, int32_t* out, int32_t* out2) override;

  virtual bool IsDSPIdle(CDSP* dsp);
  virtual int32_t ReleaseDSPIfIdle(CDSP* dsp);
  virtual int32_t FindOrCreateDSP(CDSP** out);
  virtual void SetGroupInterface(CDSPProcessGroup* owner) { dspGroup = owner; }
  virtual void SetCardList(CardList* list) { cards = list; }
  virtual void SetResourceList(ResourceList* list) { resources = list; }
  virtual void SetDSPList(DSPList* list) { dsps = list; }
  virtual int32_t GetCardUsage(KlpRef descriptor, int16_t* a, int16_t* b);
  virtual int32_t GetDSPRequirements(int16_t* a, int16_t* b, int16_t* c, int16_t* d);
  virtual void NumberInstancesPerDSP();
  // An instance of this type took or let go a DSP object (its info values say which); 0.
  virtual int32_t ProcessDSPNotice(CDSPProcess* process) { return 0; }
  virtual int32_t QueryGroupCapability();
  virtual int32_t CreateDSPForCard(KlpRef* descriptor, int32_t* value);
  virtual int32_t AttachDSPForDescriptor(KlpRef descriptor, CDSP** out);
  virtual int32_t CreateResource(int32_t* out);
  virtual bool DSPAccepted(KlpRef descriptor) { return false; }
  virtual bool ResourceFits(int32_t value);
  virtual bool DSPFits(KlpRef descriptor);
  virtual bool ResourceFits2(int32_t value);
  virtual int32_t GetOwnUsage(int16_t* a, int16_t* b);
  // The new process of this type, or null; the effect types call their creation callback.
  virtual CDSPProcess* CreateProcessObject() { return nullptr; }
  virtual int32_t GetDSPMode() { return 0; }
  virtual int32_t ReleaseCard(KlpRef descriptor, int32_t value);
  virtual int32_t ReleaseResource(int32_t value);
  virtual int32_t AttachNotice(KlpRef descriptor, CDSP* dsp) { return 0; }

  int32_t GetTypeCode(uint32_t* code) override;
  void ReleaseInstances() override;
  int32_t CreateInstance(int32_t* instanceId) override;
  int32_t DeleteInstance(int32_t instanceId) override;
  int32_t NewInstance(int32_t* instanceId) override;

  CardList* GetTypeCardList() const noexcept { return cards; }
  ResourceList* GetTypeResourceList() const noexcept { return resources; }
  DSPList* GetTypeDSPList() const noexcept { return dsps; }

 protected:
  CardList* cards = nullptr;
  ResourceList* resources = nullptr;
  DSPList* dsps = nullptr;
  CDSPProcessGroup* dspGroup = nullptr;

 private:
  // Deactivates the instance at the broker and removes it there, if the broker holds it.
  void LeaveBroker(CProcess* process, IChipBroker* broker);

  // Instances registered with the chip broker: only these are unregistered at deletion.
  std::set<CProcess*> brokered;
};

}  // namespace hostlib
