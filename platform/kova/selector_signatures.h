// The true C function type of every entry, from the selector table: KovaSelectorSignature<N>::Fn.
#pragma once

#include "platform/kova/selector_table.h"

namespace kova_signatures {
#define KOVA_DECLARE_SIGNATURE(number, Entry, Op, route, lock, kind, dflt, params, args) int32_t Entry params;
KOVA_SELECTORS(KOVA_DECLARE_SIGNATURE)
#undef KOVA_DECLARE_SIGNATURE
}  // namespace kova_signatures

#define KOVA_SIGNATURE_TRAIT(number, Entry, Op, route, lock, kind, dflt, params, args) \
  template <>                                                                        \
  struct KovaSelectorSignature<number> {                                             \
    using Fn = decltype(&kova_signatures::Entry);                                    \
  };
KOVA_SELECTORS(KOVA_SIGNATURE_TRAIT)
#undef KOVA_SIGNATURE_TRAIT
