// The host's plug-in specification of a process, as the group describes the process's type.
#pragma once

#include "platform/kova/kova_types.h"

namespace hostlib {

class CProcess;

// Writes the manufacturer, product and type IDs of the process's type into the process spec record. For
// a real-time process the group then completes a copy, which replaces the process spec record when the
// group answers 0; -7055 (nothing to complete) keeps it. Raises CTMXError for a process without a
// type or group and for any other failure of the group.
void FillProcessSpec(CProcess& process, SQemPlugInSpec& spec);

}  // namespace hostlib
