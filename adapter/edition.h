// What tells the two adapter modules apart: everything else is one source. Each module is built
// with one of these records (module_edition.cpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/vst2/aeffect.h"

namespace adapter {

struct AdapterEdition {
  // The group's product name and the name of all three effect types.
  std::string_view productName;
  // Also what the hosted plug-in learns as the host's current ID.
  std::uint32_t productId;
  std::uint32_t monoTypeId;     // real time, one input and one output
  std::uint32_t stereoTypeId;   // real time, two inputs and two outputs
  std::uint32_t offlineTypeId;  // offline, one input and one output
  // Loaded from the adapter's own folder.
  std::string_view pluginFileName;
};

constexpr std::uint32_t fourCC(const char (&code)[5]) {
  return static_cast<std::uint32_t>(fourCharCode(code[0], code[1], code[2], code[3]));
}

inline constexpr AdapterEdition kEmberlineAdapter{
    .productName = "VOQ Emberline",
    .productId = fourCC("VqEl"),
    .monoTypeId = fourCC("VELs"),
    .stereoTypeId = fourCC("VELm"),
    .offlineTypeId = fourCC("VELa"),
    .pluginFileName = "VOQ Emberline.so",
};

inline constexpr AdapterEdition kEmberletAdapter{
    .productName = "VOQ Emberlet",
    .productId = fourCC("VqEt"),
    .monoTypeId = fourCC("VETm"),
    .stereoTypeId = fourCC("VETs"),
    .offlineTypeId = fourCC("VETa"),
    .pluginFileName = "VOQ Emberlet.so",
};

// The manufacturer the adapters name themselves to the host and to the hosted plug-in.
inline constexpr std::string_view kManufacturerNames = "VOQtonesmith\nVOQ";
inline constexpr std::uint32_t kManufacturerId = fourCC("VOQa");

}  // namespace adapter
