#include "hostlib/process/process_spec.h"

#include "hostlib/core/process_group.h"
#include "hostlib/core/process_type.h"
#include "hostlib/core/tmx_error.h"
#include "hostlib/process/process.h"

namespace hostlib {

namespace {

constexpr int32_t kRealTimeKind = 3;
// Selector 68's request to match the type with its own channel counts.
constexpr int32_t kOwnChannelCounts = -3;

}  // namespace

void FillProcessSpec(CProcess& process, SQemPlugInSpec& spec) {
  CProcessType* type = process.GetProcessType();
  ThrowIfNull(type);
  CProcessGroup* group = type->Group();
  ThrowIfNull(group);
  uint32_t code = 0;
  ThrowIfError(type->GetTypeCode(&code));
  ThrowIfError(group->GetTypeIDs(code, &spec.manufacturerId, &spec.productId, &spec.typeId));
  int32_t kind = 0;
  if (type->GetTypeKind(&kind) != 0 || kind != kRealTimeKind) return;
  // The group writes into the process spec record while it searches, also when it finds nothing.
  SQemPlugInSpec completed = spec;
  const int32_t answer = group->Selector68(&completed, kOwnChannelCounts, kind);
  if (answer == 0) {
    spec = completed;
  } else if (answer != kErrNotAvailable) {
    throw CTMXError(answer);
  }
}

}  // namespace hostlib
