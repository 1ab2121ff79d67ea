/*
 * Throw-if helpers that turn a failed check, an operating-system code or a host error query into a
 * thrown CTMXError, and one function that turns the exception being handled back into a result
 * code.
 */
#include "hostlib/core/tmx_error.h"

#include <new>

#include "platform/kova/zellext.h"

namespace hostlib {

void ThrowTMXError(int32_t code) {
  throw CTMXError(code);
}

void ThrowIfNull(const void* pointer) {
  if (!pointer) ThrowTMXError(kErrNullPointer);
}

void ThrowIfNull(intptr_t value) {
  if (value == 0) ThrowTMXError(kErrNullPointer);
}

int32_t ThrowIfError(int32_t code) {
  if (code != 0) ThrowTMXError(code);
  return 0;
}

void ThrowIfNonZero(int32_t code) {
  if (code != 0) ThrowTMXError(code);
}

// Example: operating-system error 35 is thrown as -9165, while 100 or more is thrown unchanged.
int32_t ThrowIfOSError(int32_t code) {
  if (code == 0) return 0;
  ThrowTMXError(code >= 100 ? code : code + kErrOSBase);
}

namespace {

// The query may clear its error once read; the first non-zero answer is the one to report.
int32_t ThrowIfQueryFails(int16_t (*query)()) {
  // A second read happens only after a failure, and its answer wins when it is non-zero.
  const int16_t first = query();
  if (first == 0) return 0;
  const int16_t second = query();
  ThrowTMXError(second != 0 ? second : first);
}

}  // namespace

int32_t ThrowIfHostError() {
  return ThrowIfQueryFails(&ZxResError);
}
int32_t ThrowIfHostError2() {
  return ThrowIfQueryFails(&ZxMemError);
}

int32_t CurrentExceptionCode() noexcept {
  // Rethrows the exception being handled so the catch clauses can sort it by type: bad_alloc
  // first, then CTMXError, then anything else.
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return kErrOutOfMemory;
  } catch (const CTMXError& error) {
    return error.Code();
  } catch (...) {
    return kErrUnexpected;
  }
}

}  // namespace hostlib
