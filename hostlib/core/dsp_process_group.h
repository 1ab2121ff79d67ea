// The process group of modules whose processes may run on the host's DSP cards: starts the
// card driver, keeps the DSP objects the DSP types share and answers DSP-usage questions.
#pragma once

#include <cstdint>
#include <vector>

#include "hostlib/core/component.h"
#include "hostlib/core/process_group.h"
#include "platform/kova/chipbroker.h"
#include "platform/kova/klp.h"

namespace hostlib {

class CDSP;
class CDSPProcessType;

inline constexpr KRM::GUID IID_IProcessGroup{
    0xE01FF6A0, 0x3865, 0x11D2, {0xB4, 0xBE, 0xB8, 0x7E, 0x91, 0x8E, 0x1B, 0x5A}};

class IProcessGroup : public KRM::IUnknown {
 public:
  virtual int32_t GroupInfo(void* object, int16_t request, void* out) = 0;
  virtual int32_t UsagePercent(CDSP* dsp) = 0;
};

using CardList = std::vector<KlpRef>;
using DSPList = std::vector<CDSP*>;
using ResourceList = std::vector<int32_t>;

class CDSPProcessGroup : public CProcessGroup, public IProcessGroup, public KRM::CUnknown {
 public:
  CDSPProcessGroup();
  ~CDSPProcessGroup() override;

  KRM_DELEGATE_IUNKNOWN(Outer())
  int32_t NonDelegatingQueryInterface(const KRM::GUID& iid, void** out) override;
  int32_t GroupInfo(void* object, int16_t request, void* out) override { return GetGroupInfo(object, request, out); }
  int32_t UsagePercent(CDSP* dsp) override { return GetDSPUsagePercent(dsp); }

  int32_t Init() override;
  int32_t DeleteInstance(uint32_t t, int32_t i) override;
  int32_t Selector35(int16_t query, int32_t value, int32_t* out, int32_t* out2) override;
  int32_t Selector136(int16_t query, int32_t value, int32_t* out, int32_t* out2) override;
  int32_t GetGroupInfo(void* object, int16_t request, void* out) override;
  void ReleaseAllInstances() override;

  virtual int32_t GetDSPBudgetPerSample(KlpRef descriptor);
  virtual int32_t GetDSPUsageTotals(KlpRef descriptor, int32_t* total1, int32_t* total2);
  virtual int32_t GetDSPCodeResource(int32_t cardType) { return 0; }
  virtual int16_t GetDSPCodeResourceForCard(int32_t cardType, int32_t flags, KlpRef descriptor);
  virtual CDSP* NewProcessDSP(KlpRef descriptor);
  virtual int32_t CreateInstanceDSP(KlpRef descriptor, CDSP** out, uintptr_t a, int32_t b);
  virtual int32_t NotifyHostDSP(uintptr_t a, uintptr_t b, uintptr_t c);
  virtual int32_t GetDSPUsagePercent(CDSP* dsp);
  virtual int32_t RegisterWithChipBroker(int32_t* out);
  virtual int32_t UnregisterFromChipBroker(int32_t value);
  virtual bool IsAnyInstanceOnDSP(int32_t value);
  virtual int32_t ReleaseDSPHook(CDSP* dsp) { return 0; }
  virtual int32_t GetDSPCapacity(int32_t value) { return 1; }

  CardList* Cards() const noexcept { return listA; }
  ResourceList* Resources() const noexcept { return listB; }
  DSPList* DSPs() const noexcept { return listC; }

 private:
  void FreeLists() noexcept;
  // The DSP type that releases the cards of idle DSP objects: the type of that code, else the
  // first DSP type; null when the group has none.
  CDSPProcessType* CardReleaser(uint32_t typeCode);

  CardList* listA = nullptr;
  DSPList* listC = nullptr;
  ResourceList* listB = nullptr;
};

// The host's chip broker, asked once per group life; null without a manager.
IChipBroker* GetChipBrokerInterface();
void ReleaseChipBrokerInterface();

}  // namespace hostlib
