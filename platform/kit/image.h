// An RGBA image with straight (not premultiplied) alpha: bitmap pixels, and the frame's back buffer.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/kit/geometry.h"

namespace kit {

// Source-over composition of `over` onto `under`; coverage scales the source's alpha.
CColor blend(CColor under, CColor over, float coverage) noexcept;

class Image {
 public:
  Image() = default;
  Image(int width, int height, CColor fill = kTransparentCColor);

  int width() const noexcept { return w; }
  int height() const noexcept { return h; }
  bool empty() const noexcept { return w == 0 || h == 0; }
  bool contains(int x, int y) const noexcept { return x >= 0 && y >= 0 && x < w && y < h; }

  // Outside the image: transparent.
  CColor pixel(int x, int y) const noexcept { return contains(x, y) ? data[index(x, y)] : kTransparentCColor; }
  void setPixel(int x, int y, CColor color) noexcept {
    if (contains(x, y)) data[index(x, y)] = color;
  }
  void blendPixel(int x, int y, CColor color, float coverage) noexcept {
    if (contains(x, y)) data[index(x, y)] = blend(data[index(x, y)], color, coverage);
  }
  void fill(CColor color) noexcept;
  void fillRect(int left, int top, int right, int bottom, CColor color) noexcept;

  std::span<const CColor> pixels() const noexcept { return data; }
  std::span<CColor> pixels() noexcept { return data; }

 private:
  std::size_t index(int x, int y) const noexcept {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
  }

  int w = 0;
  int h = 0;
  std::vector<CColor> data;
};

}  // namespace kit
