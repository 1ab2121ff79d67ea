// The rule of every broadcast to types or instances: each element is called in order, also after
// a failure, and the first non-zero result is the answer.
#pragma once

#include <cstdint>

namespace hostlib {

template <class Range, class Fn>
int32_t BroadcastAll(const Range& elements, Fn&& fn) {
  int32_t kept = 0;
  for (auto* element : elements) {
    const int32_t result = fn(element);
    if (kept == 0) kept = result;
  }
  return kept;
}

}  // namespace hostlib
