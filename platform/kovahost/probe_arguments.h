// Arguments for calling any entry without knowing what it does: integers 0, flags off, and for
// every pointer a zeroed buffer of its own, large enough for any host record or text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kova/selector_table.h"

namespace kovahost {

class ProbeArguments {
 public:
  // The type and instance arguments (where the selector has them) take the values given.
  ProbeArguments(const KovaSelectorInfo& info, uint32_t type, int32_t instance);
  const KovaArgValue* values() const { return arguments.data(); }

  static constexpr std::size_t kBufferBytes = 4096;

 private:
  std::vector<KovaArgValue> arguments;
  std::vector<std::unique_ptr<std::array<std::max_align_t, kBufferBytes / sizeof(std::max_align_t)>>> buffers;
};

}  // namespace kovahost
