// Host records of the system extension's drawing, text and event services, in the host's layout.
#pragma once

#include <cstdint>

#pragma pack(push, 2)

struct Rect {
  std::int16_t top = 0;
  std::int16_t left = 0;
  std::int16_t bottom = 0;
  std::int16_t right = 0;
};

// As one 32-bit value, v is the low half and h the high half.
struct Point {
  std::int16_t v = 0;
  std::int16_t h = 0;
};

struct RGBColor {
  std::uint16_t red = 0;
  std::uint16_t green = 0;
  std::uint16_t blue = 0;
};

struct EventRecord {
  std::int16_t what = 0;
  std::int32_t message = 0;
  std::int32_t when = 0;
  Point where{};
  std::uint16_t modifiers = 0;
};

struct FontInfo {
  std::int16_t ascent = 0;
  std::int16_t descent = 0;
  std::int16_t widMax = 0;
  std::int16_t leading = 0;
};

#pragma pack(pop)

static_assert(sizeof(Rect) == 8 && sizeof(Point) == 4 && sizeof(RGBColor) == 6);
static_assert(sizeof(EventRecord) == 16 && sizeof(FontInfo) == 8);

inline constexpr std::int16_t kMouseDownEvent = 1;
inline constexpr std::int32_t kSynthesizedClickMessage = 0x12345678;
inline constexpr std::uint16_t kButtonStateModifier = 0x0080;
inline constexpr std::uint16_t kCommandKeyModifier = 0x0100;
inline constexpr std::uint16_t kShiftKeyModifier = 0x0200;
inline constexpr std::uint16_t kOptionKeyModifier = 0x0800;
