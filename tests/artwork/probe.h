// Looking at painted bitmaps: their frames, and where their light and dark pixels lie.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/emberline2_layout.h"
#include "platform/kit/image.h"
#include "platform/kit/resources.h"
#include "resources/emberline2_artwork.h"

namespace artworktest {

using emberline2::layout::BitmapSpec;

// The registry paints on first use and keeps the result, so the tests of a process share one
// painting of each bitmap they look at.
inline std::shared_ptr<const kit::Image> painted(std::int32_t id) {
  registerEmberline2Artwork();
  return kit::ResourceRegistry::instance().find(id);
}

inline const BitmapSpec& specOf(std::int32_t id) {
  const BitmapSpec* spec = emberline2::layout::tables().findBitmap(id);
  if (!spec) throw std::logic_error("no such bitmap");
  return *spec;
}

inline double luminance(CColor c) {
  return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
}

// One frame of a film strip, or of a grid of columns, as its own image.
inline kit::Image frameOf(const kit::Image& image, const BitmapSpec& spec, int frame) {
  const int perColumn = spec.layout == emberline2::layout::FrameLayout::Columns ? spec.rowsPerColumn : spec.frames;
  const int left = (frame / perColumn) * spec.frameWidth;
  const int top = (frame % perColumn) * spec.frameHeight;
  kit::Image result(spec.frameWidth, spec.frameHeight);
  for (int y = 0; y < spec.frameHeight; ++y)
    for (int x = 0; x < spec.frameWidth; ++x) result.setPixel(x, y, image.pixel(left + x, top + y));
  return result;
}

inline bool samePixels(const kit::Image& a, const kit::Image& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin());
}

// Luminance as seen over black, so that transparent pixels count as dark.
inline double seenLuminance(CColor c) {
  return luminance(c) * c.alpha / 255.0;
}

// The largest difference of one channel, both colours seen over black.
inline double colourDistance(CColor a, CColor b) {
  const double fa = a.alpha / 255.0;
  const double fb = b.alpha / 255.0;
  return std::max(
      {std::abs(a.red * fa - b.red * fb), std::abs(a.green * fa - b.green * fb), std::abs(a.blue * fa - b.blue * fb)});
}

inline double meanSeenLuminance(const kit::Image& image) {
  double sum = 0;
  for (const CColor c : image.pixels()) sum += seenLuminance(c);
  return sum / static_cast<double>(image.pixels().size());
}

// Angle in radians of `point` around `centre`, clockwise from the right (y grows downwards).
inline double angleAround(double cx, double cy, double x, double y) {
  return std::atan2(y - cy, x - cx);
}

// The difference of two angles, in -pi..pi.
inline double angleDifference(double a, double b) {
  double d = std::fmod(a - b, 2 * M_PI);
  if (d > M_PI) d -= 2 * M_PI;
  if (d < -M_PI) d += 2 * M_PI;
  return d;
}

inline double degrees(double radians) {
  return radians * 180.0 / M_PI;
}

}  // namespace artworktest
