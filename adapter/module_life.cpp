/*
 * Puts fixed-offset fields of two resource types into the machine's byte order by reversing each
 * field's bytes in place. Each field is checked on its own, so a short resource keeps the fields
 * that fit swapped and leaves the rest untouched.
 */
#include "adapter/module_life.h"

#include <algorithm>

#include "adapter/edition.h"

namespace adapter {

namespace {

void Reverse(std::span<std::uint8_t> data, std::size_t offset, std::size_t bytes) {
  // A field running past the end is skipped.
  if (offset + bytes > data.size()) return;
  std::reverse(data.begin() + static_cast<std::ptrdiff_t>(offset),
               data.begin() + static_cast<std::ptrdiff_t>(offset + bytes));
}

}  // namespace

bool SwapResourceBytes(std::uint32_t type, std::span<std::uint8_t> data) noexcept {
  if (type == fourCC("cfrg")) {
    Reverse(data, 32, 4);
    return true;
  }
  if (type == fourCC("thng")) {
    for (std::size_t offset = 0; offset < 20; offset += 4) Reverse(data, offset, 4);
    // At each of these offsets a 32-bit field is followed directly by a 16-bit one, six bytes in
    // all.
    for (const std::size_t offset : {20u, 26u, 32u, 38u}) {
      Reverse(data, offset, 4);
      Reverse(data, offset + 4, 2);
    }
    return true;
  }
  return false;
}

}  // namespace adapter
