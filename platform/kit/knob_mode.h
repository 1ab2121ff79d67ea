// The kit-wide knob mode (kCircularMode, kRelativCircularMode or kLinearMode): how knobs follow a
// drag. One per process (in practice per plug-in library, each having its own copy of the kit);
// any thread, as a host may open each editor on a thread of its own.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kCircularMode = 0;
inline constexpr std::int32_t kRelativCircularMode = 1;
inline constexpr std::int32_t kLinearMode = 2;

namespace kit {
std::int32_t knobMode() noexcept;
void setKnobMode(std::int32_t mode) noexcept;
}  // namespace kit
