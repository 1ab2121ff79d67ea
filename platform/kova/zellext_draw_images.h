// The picture, icon and pixel-pattern resource data the stand-in draws, in the machine's byte order:
// - picture (`PICT`): int16 size, Rect frame, then frame height x width pixels of 3 bytes (R, G, B),
//   row by row; drawn scaled into the destination rectangle;
// - icon (`ICON`): 32 x 32 pixels of 1 bit, 4 bytes a row, the most significant bit leftmost;
// - pixel pattern (`ppat`): int16 width, int16 height (1 to 64 each), then the pixels as R, G, B.
// Decoding is bounded: data shorter than it announces decodes to nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/kit/image.h"
#include "platform/kova/kova_types.h"
#include "platform/kova/zellext_draw_types.h"

namespace zellext {

inline constexpr int kMaxPictureSide = 2048;
inline constexpr int kMaxPatternSide = 64;

KOVA_EXPORT std::optional<kit::Image> DecodePicture(std::span<const std::uint8_t> data);
KOVA_EXPORT std::optional<kit::Image> DecodeIcon(std::span<const std::uint8_t> data, CColor ink, CColor paper);
KOVA_EXPORT std::optional<kit::Image> DecodePattern(std::span<const std::uint8_t> data);

KOVA_EXPORT std::vector<std::uint8_t> EncodePicture(const kit::Image& image);
KOVA_EXPORT std::vector<std::uint8_t> EncodePattern(const kit::Image& image);

}  // namespace zellext
