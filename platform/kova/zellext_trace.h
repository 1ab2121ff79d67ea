// The ordinal table of the system-extension stand-in and the call trace that tests read. Every
// source file of the library registers its functions with their ordinals, and every function
// records its ordinal when called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/kova/kova_types.h"

struct ZxOrdinalEntry {
  uint16_t ordinal;
  const char* name;
  void* function;
};

// Adds a file's entries to the table at load time.
class KOVA_EXPORT ZxOrdinalRegistrar {
 public:
  explicit ZxOrdinalRegistrar(std::span<const ZxOrdinalEntry> entries);
};

// Records one call; every function of the library calls it first.
KOVA_EXPORT void ZxTraceCall(uint16_t ordinal);

// The entry of an ordinal, null when the library has none.
KOVA_EXPORT const ZxOrdinalEntry* ZxFindOrdinal(uint16_t ordinal);
// All entries, ordered by ordinal.
KOVA_EXPORT std::vector<ZxOrdinalEntry> ZxOrdinalTable();

// The ordinals called since the last clear, in call order.
KOVA_EXPORT std::vector<uint16_t> ZxTestTrace();
KOVA_EXPORT void ZxTestClearTrace();
