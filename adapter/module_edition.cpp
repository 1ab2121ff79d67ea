// Compiled once per module with ADAPTER_EDITION naming the edition's record.
#include "adapter/edition.h"
#include "adapter/wrapper_group.h"

#ifndef ADAPTER_EDITION
#error "ADAPTER_EDITION names the edition this module adapts"
#endif

namespace adapter {

const AdapterEdition& ModuleEdition() {
  return ADAPTER_EDITION;
}

}  // namespace adapter
