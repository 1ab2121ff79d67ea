#include "hostlib/process/dsp.h"

#include <stdexcept>

namespace hostlib {

CDSP::~CDSP() = default;

void CDSP::AttachDescriptor(KlpRef d) {
  useCount = 0;
  descriptor = d;
}

CDSP* GetNewCProcessDSP(KlpRef descriptor) {
  // Without cards every descriptor the host names is of the host kind.
  if (!descriptor) throw std::runtime_error("unrecognized card type in GetNewCProcessDSP()");
  return new CProcessDSP;
}

}  // namespace hostlib
