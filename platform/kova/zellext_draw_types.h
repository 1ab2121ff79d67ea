// Host records of the system extension's drawing and text services, in the host's layout; the
// geometry and event records are the host's common ones (kova_types.h).
#pragma once

#include <cstdint>

#include "platform/kova/kova_types.h"

#pragma pack(push, 2)

struct RGBColor {
  std::uint16_t red = 0;
  std::uint16_t green = 0;
  std::uint16_t blue = 0;
};

struct FontInfo {
  std::int16_t ascent = 0;
  std::int16_t descent = 0;
  std::int16_t widMax = 0;
  std::int16_t leading = 0;
};

#pragma pack(pop)

static_assert(sizeof(RGBColor) == 6 && sizeof(FontInfo) == 8);

inline constexpr std::uint16_t kMouseDownEvent = 1;
inline constexpr std::int32_t kSynthesizedClickMessage = 0x12345678;
inline constexpr std::uint16_t kButtonStateModifier = 0x0080;
inline constexpr std::uint16_t kCommandKeyModifier = 0x0100;
inline constexpr std::uint16_t kShiftKeyModifier = 0x0200;
inline constexpr std::uint16_t kOptionKeyModifier = 0x0800;
