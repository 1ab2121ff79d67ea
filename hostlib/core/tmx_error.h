// The library's error exception and the throw-if helpers. Failures deep in a call chain throw a
// CTMXError; the entry table turns it back into the host's result code.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <type_traits>

#include "hostlib/core/result_codes.h"

namespace hostlib {

// Carries one result code, never 0. No base class and no text: the code is all the host sees.
class CTMXError {
 public:
  explicit CTMXError(int32_t code) noexcept : code(code) {}
  CTMXError(const CTMXError&) = default;
  virtual ~CTMXError() = default;
  int32_t Code() const noexcept { return code; }

 private:
  int32_t code;
};

// The value the containers throw when allocation fails or a reader runs past its end.
using BareContainerError = int16_t;
constexpr BareContainerError kContainerError = -1;

[[noreturn]] void ThrowTMXError(int32_t code);

// Throws -7400 when the value is 0; answers the value. Any integer width is taken whole, so a
// value whose low byte happens to be 0 (such as 256) still counts as true.
template <class T>
requires std::is_integral_v<T> T ThrowIfFalse(T value) {
  if (value == 0) ThrowTMXError(kErrAssertion);
  return value;
}

// Throws -7053 for a null pointer or a zero value.
void ThrowIfNull(const void* pointer);
void ThrowIfNull(intptr_t value);

// Throws the code itself when it is not 0; answers 0. Codes are taken at full width: a 32-bit
// code whose low 16 bits are 0 still throws.
int32_t ThrowIfError(int32_t code);
void ThrowIfNonZero(int32_t code);

// Operating-system errors below 100 become -9200 + n; 100 and more stay as they are.
int32_t ThrowIfOSError(int32_t code);

// The host's error queries (ordinals 719 and 586): throws the first non-zero answer read.
int32_t ThrowIfHostError();
int32_t ThrowIfHostError2();

// The result code of whatever was thrown, as the host boundary answers it: out of memory
// -9006, a CTMXError its code, anything else -7401. Call only inside a catch handler.
int32_t CurrentExceptionCode() noexcept;

// Runs fn and answers its result, or the code of what it threw.
template <class Fn>
int32_t ResultOf(Fn&& fn) noexcept {
  try {
    return fn();
  } catch (...) {
    return CurrentExceptionCode();
  }
}

// As ResultOf for the guards that keep a CTMXError's code and answer -7401 for anything else,
// running out of memory included.
template <class Fn>
int32_t ResultOrUnexpected(Fn&& fn) noexcept {
  try {
    return fn();
  } catch (const CTMXError& error) {
    return error.Code();
  } catch (...) {
    return kErrUnexpected;
  }
}

// Runs a function that answers a new object, and answers null instead when memory ran out: for
// the places that report a failed creation as a null object (-7053), not as -9006.
template <class Fn>
auto NullIfOutOfMemory(Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// A new T, or -7053 thrown when memory ran out.
template <class T>
T* NewOrThrowNull() {
  T* made = new (std::nothrow) T();
  ThrowIfNull(made);
  return made;
}

}  // namespace hostlib
