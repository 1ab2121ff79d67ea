/*
 * Straight-alpha source-over compositing, plus row-major pixel storage whose writes are clipped to
 * the image.
 */
#include "platform/kit/image.h"

#include <algorithm>
#include <cmath>

namespace kit {

// Example: opaque white over opaque black at coverage 0.5 gives a = 0.5, b = 0.5 and outAlpha = 1,
// so each channel is (255 × 0.5) / 1 = 127.5, which rounds to 128, with alpha 255.
CColor blend(CColor under, CColor over, float coverage) noexcept {
  const float a = std::clamp(coverage, 0.0f, 1.0f) * static_cast<float>(over.alpha) / 255.0f;
  if (a <= 0.0f) return under;
  // The under colour only counts for the part the source leaves uncovered.
  const float b = static_cast<float>(under.alpha) / 255.0f * (1.0f - a);
  const float outAlpha = a + b;
  if (outAlpha <= 0.0f) return kTransparentCColor;
  auto channel = [&](std::uint8_t top, std::uint8_t bottom) {
    const float value = (static_cast<float>(top) * a + static_cast<float>(bottom) * b) / outAlpha;
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f)));
  };
  return {channel(over.red, under.red), channel(over.green, under.green), channel(over.blue, under.blue),
          static_cast<std::uint8_t>(std::lround(outAlpha * 255.0f))};
}

// Negative sizes are clamped to 0, which makes an empty image.
Image::Image(int width, int height, CColor fill)
    : w(std::max(width, 0)),
      h(std::max(height, 0)),
      data(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

void Image::fill(CColor color) noexcept { std::fill(data.begin(), data.end(), color); }

// The rect is half-open and clipped, so an inverted or off-image rect writes nothing.
void Image::fillRect(int left, int top, int right, int bottom, CColor color) noexcept {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, w);
  bottom = std::min(bottom, h);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) data[index(x, y)] = color;
}

}  // namespace kit
