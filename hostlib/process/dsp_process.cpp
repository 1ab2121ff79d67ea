#include "hostlib/process/dsp_process.h"

namespace hostlib {

CDSPProcess::CDSPProcess() = default;
CDSPProcess::~CDSPProcess() = default;

int32_t CDSPProcess::NonDelegatingQueryInterface(const KRM::GUID& iid, void** out) {
  if (out && (KRM::SameGUID(iid, IID_IProcess2) || KRM::SameGUID(iid, IID_IProcess))) {
    *out = static_cast<IProcess2*>(this);
    static_cast<IProcess2*>(this)->AddRef();
    return 0;
  }
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

KRM::IUnknown* CDSPProcess::GetComponentInterface() {
  void* out = nullptr;
  if (NonDelegatingQueryInterface(IID_IProcess2, &out) != 0) return nullptr;
  return static_cast<IProcess2*>(out);
}

void CDSPProcess::Uninit() {
  CProcess::Uninit();
}

int32_t CDSPProcess::ConnectInput(int32_t index, void* connection) {
  return 0;
}
int32_t CDSPProcess::ConnectOutput(int32_t index, void* connection) {
  return 0;
}
int32_t CDSPProcess::DisconnectInput(int32_t index) {
  return 0;
}
int32_t CDSPProcess::DisconnectOutput(int32_t index) {
  return 0;
}

int32_t CDSPProcess::AttachDSPObject(CDSP* object) {
  if (!object) return 0;
  SetInfoValue1(object->GetClientValue());
  SetInfoValue2(int32_t(reinterpret_cast<intptr_t>(object->GetDescriptor())));
  SetDSP(object->GetDescriptor(), object);
  connected = 1;
  return 0;
}

int32_t CDSPProcess::DetachDSP() {
  connected = 0;
  SetDSP(nullptr, nullptr);
  SetInfoValue1(0);
  SetInfoValue2(0);
  return 0;
}

void CDSPProcess::SetDSP(KlpRef newDescriptor, CDSP* object) {
  if (object) {
    object->AddUse();
  } else if (dsp) {
    dsp->DropUse();
  }
  descriptor = newDescriptor;
  dsp = object;
}

}  // namespace hostlib
