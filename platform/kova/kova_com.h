// The host's component model: COM-style interfaces with QueryInterface, AddRef and Release, and
// 16-byte interface identifiers in the Windows memory layout. Shared by the host's libraries and
// the modules, so both sides agree on the slot order.
#pragma once

#include <cstdint>
#include <cstring>

namespace KRM {

struct GUID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(GUID) == 16);

// Identifiers compare byte for byte.
inline bool SameGUID(const GUID& a, const GUID& b) noexcept {
  return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

constexpr int32_t kE_NOINTERFACE = int32_t(0x80004002u);

inline constexpr GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Slot order: QueryInterface, AddRef, Release, destructor.
class IUnknown {
 public:
  virtual int32_t QueryInterface(const GUID& iid, void** out) = 0;
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;
  virtual ~IUnknown() = default;
};

}  // namespace KRM
