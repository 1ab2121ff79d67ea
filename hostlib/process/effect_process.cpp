#include "hostlib/process/effect_process.h"

#include <new>

namespace hostlib {

CEffectProcess::CEffectProcess() = default;
CEffectProcess::~CEffectProcess() = default;

int32_t CEffectProcess::GetNumInputs(int16_t* count) {
  if (count) *count = numInputs;
  return 0;
}

int32_t CEffectProcess::GetNumOutputs(int16_t* count) {
  if (count) *count = numOutputs;
  return 0;
}

int32_t CEffectProcess::GetMasterBypassControl(int32_t* index) {
  if (index) *index = masterBypassControl;
  return 0;
}

CEffectProcessOL::CEffectProcessOL() = default;

CEffectProcessOL::~CEffectProcessOL() {
  if (processKind == 3) delete adaptor;
}

int32_t CEffectProcessOL::CreateAdaptorPlugIn(uint32_t manufacturer, uint32_t product, uint32_t type,
                                              KovaToken groupToken, int32_t instanceId) {
  adaptor = new (std::nothrow) CAdaptorPlugIn({manufacturer, product, type, groupToken, instanceId}, this);
  return adaptor ? 0 : kErrOutOfMemory;
}

}  // namespace hostlib
