// The result codes the library answers the host with. Every code is a signed 16-bit value,
// sign-extended where it crosses a 32-bit interface; 0 is success.
#pragma once

#include <cstdint>

namespace hostlib {

enum ResultCode : int32_t {
  kNoErr = 0,
  kErrUnsupported = -7000,
  kErrLegacyNoInstance = -7001,
  kErrGroupCreation = -7003,
  kErrMissingObject = -7026,
  kErrNoGroupInterface = -7027,
  kErrNullPointer = -7053,
  kErrDSPCodeLoad = -7054,
  kErrNotAvailable = -7055,
  kErrDSPCodeFreed = -7059,
  kErrMutexServiceVersion = -7060,
  kErrDSPCodeMissing = -7061,
  kErrNoLock = -7075,
  kErrNoDSPInstance = -7077,
  kErrNoChipBroker = -7080,
  kErrInputInUse = -7100,
  kErrOutputInUse = -7101,
  kErrUnroutedE = -7102,
  kErrNothingToUndo = -7103,
  kErrOfflineFormat = -7104,
  kErrConnectionIndex = -7106,
  kErrConnectionMissing = -7107,
  kErrNoStemFormats = -7110,
  kErrUnknownType = -7125,
  kErrUnknownInstance = -7126,
  kErrDSPUseCount = -7150,
  kErrFixedInputs = -7152,
  kErrFixedOutputs = -7153,
  kErrWrongChunk = -7157,
  kErrNoHostCallback = -7175,
  kErrNoRequestMemory = -7176,
  kErrChipCommand = -7201,
  kErrChipTimeout = -7218,
  kErrDSPReportsFailure = -7433,
  kErrControlIndex = -7300,
  kErrSelector156 = -7304,
  kErrAssertion = -7400,
  kErrUnexpected = -7401,
  kErrOutOfMemory = -9006,
  kErrBadSelector = -9007,
  kErrNullOutArgument = -9013,
  kErrLegacyDefault = -9060,
  kErrOSBase = -9200,
};

}  // namespace hostlib
