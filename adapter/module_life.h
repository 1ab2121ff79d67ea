// The adapter module's resources in the machine's byte order; its life is the library's ModuleLife,
// driven by the exports and the attach hook (module_exports.cpp).
#pragma once

#include <cstdint>
#include <span>

#include "hostlib/core/module_life.h"

namespace adapter {

// The library's module life serves the adapter as it does every module.
using hostlib::kHostOpenCode;
using hostlib::ModuleLife;

// Reorders a resource read from the resource file into the machine's byte order: 'cfrg' the 32-bit
// field at 32; 'thng' the five 32-bit fields from 0 and a 32-bit and a 16-bit field at 20, 26, 32 and
// 38. Fields beyond the resource's end are left alone. True when the type is one of these.
bool SwapResourceBytes(std::uint32_t type, std::span<std::uint8_t> data) noexcept;

}  // namespace adapter
