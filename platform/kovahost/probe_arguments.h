// Arguments for calling any entry without knowing what it does: integers 0, flags off, and for
// every pointer a zeroed buffer of its own, large enough for any host record or text. A chunk
// header carries the group's manufacturer and the type's product, so that the call gets past the
// group's and the type's header checks to the instance.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kova/selector_table.h"

namespace kovahost {

struct ProbeIdentity {
  uint32_t manufacturer = 0;
  uint32_t product = 0;
};

class ProbeArguments {
 public:
  // The type and instance arguments (where the selector has them) take the values given.
  ProbeArguments(const KovaSelectorInfo& info, uint32_t type, int32_t instance, ProbeIdentity identity = {});
  const KovaArgValue* values() const { return arguments.data(); }

  // The code the call answered: the entry's result, or for the entries that answer 0 and write
  // the operation's result into their last argument, that result.
  int32_t code(int32_t entryResult) const;

  static constexpr std::size_t kBufferBytes = 4096;

 private:
  using Buffer = std::array<std::max_align_t, kBufferBytes / sizeof(std::max_align_t)>;
  uint32_t selector;
  std::vector<KovaArgValue> arguments;
  std::vector<std::unique_ptr<Buffer>> buffers;
};

}  // namespace kovahost
