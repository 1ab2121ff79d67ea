// Anti-aliased painting into one frame of a bitmap. Shapes are signed distance functions (negative
// inside, in pixels), so a pixel's coverage is how far its centre lies inside the edge; that gives
// smooth edges, soft glows and shadows from the same few shapes. Coordinates are local to the frame
// and nothing lands outside it, so a frame never bleeds into its neighbours of a film strip.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "editor/emberline2_layout.h"
#include "platform/kit/geometry.h"
#include "platform/kit/image.h"

namespace emberline2::artwork {

struct Point {
  double x = 0;
  double y = 0;
};

// Angles are in radians, clockwise from the right (y grows downwards), like the kit's knobs.
inline Point polar(Point centre, double radius, double angle) noexcept {
  return {centre.x + std::cos(angle) * radius, centre.y + std::sin(angle) * radius};
}

struct Bounds {
  double left, top, right, bottom;
};

struct Circle {
  Point centre;
  double radius;
  double distance(double x, double y) const noexcept { return std::hypot(x - centre.x, y - centre.y) - radius; }
  Bounds bounds() const noexcept {
    return {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
  }
};

struct Ring {
  Point centre;
  double inner, outer;
  double distance(double x, double y) const noexcept {
    const double r = std::hypot(x - centre.x, y - centre.y);
    return std::abs(r - (inner + outer) / 2) - (outer - inner) / 2;
  }
  Bounds bounds() const noexcept { return {centre.x - outer, centre.y - outer, centre.x + outer, centre.y + outer}; }
};

// A stroke of `width` between two points, with round ends.
struct Stroke {
  Point from, to;
  double width;
  double distance(double x, double y) const noexcept;
  Bounds bounds() const noexcept {
    const double h = width / 2;
    return {std::min(from.x, to.x) - h, std::min(from.y, to.y) - h, std::max(from.x, to.x) + h,
            std::max(from.y, to.y) + h};
  }
};

struct RoundRect {
  Bounds box;
  double radius;
  double distance(double x, double y) const noexcept;
  Bounds bounds() const noexcept { return box; }
};

// A stroke along a circle from `from` to `to` (to >= from), with round ends.
struct Arc {
  Point centre;
  double radius, width, from, to;
  double distance(double x, double y) const noexcept;
  Bounds bounds() const noexcept {
    const double r = radius + width / 2;
    return {centre.x - r, centre.y - r, centre.x + r, centre.y + r};
  }
};

// A filled triangle.
struct Triangle {
  Point a, b, c;
  double distance(double x, double y) const noexcept;
  Bounds bounds() const noexcept {
    return {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y})};
  }
};

// The edge of a shape, `width` wide.
template <class Shape>
struct Outline {
  Shape shape;
  double width;
  double distance(double x, double y) const noexcept { return std::abs(shape.distance(x, y)) - width / 2; }
  Bounds bounds() const noexcept {
    const Bounds b = shape.bounds();
    return {b.left - width, b.top - width, b.right + width, b.bottom + width};
  }
};
template <class Shape>
Outline(Shape, double) -> Outline<Shape>;

// Colours.
CColor mix(CColor from, CColor to, double amount) noexcept;
CColor scaled(CColor color, double factor) noexcept;
CColor withAlpha(CColor color, double alpha) noexcept;
double luminance(CColor color) noexcept;

// Deterministic noise in 0..1: per lattice point, and smooth along one axis.
double hashNoise(std::int32_t x, std::int32_t y, std::uint32_t seed) noexcept;
double smoothNoise(double x, std::int32_t row, std::uint32_t seed) noexcept;

class Canvas {
 public:
  // The frame of `image` that starts at (left, top).
  Canvas(kit::Image& image, int left, int top, int width, int height) noexcept;
  explicit Canvas(kit::Image& image) noexcept : Canvas(image, 0, 0, image.width(), image.height()) {}

  int width() const noexcept { return w; }
  int height() const noexcept { return h; }
  Point centre() const noexcept { return {w / 2.0, h / 2.0}; }

  // Blends paint(x, y) at coverage(x, y) into every pixel of bounds; both get the pixel's centre.
  template <class Coverage, class Paint>
  void shade(Bounds bounds, Coverage&& coverage, Paint&& paint) {
    const int x0 = std::max(0, static_cast<int>(std::floor(bounds.left)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(bounds.top)) - 1);
    const int x1 = std::min(w, static_cast<int>(std::ceil(bounds.right)) + 1);
    const int y1 = std::min(h, static_cast<int>(std::ceil(bounds.bottom)) + 1);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const double px = x + 0.5;
        const double py = y + 0.5;
        const double c = coverage(px, py);
        if (c > 0) image.blendPixel(left + x, top + y, paint(px, py), static_cast<float>(std::min(c, 1.0)));
      }
  }

  template <class Shape, class Paint>
  void fill(const Shape& shape, Paint&& paint) {
    shade(
        shape.bounds(), [&](double x, double y) { return std::clamp(0.5 - shape.distance(x, y), 0.0, 1.0); },
        std::forward<Paint>(paint));
  }
  template <class Shape>
  void fill(const Shape& shape, CColor color) {
    fill(shape, [color](double, double) { return color; });
  }

  // A soft copy of the shape that fades out over `spread` pixels beyond its edge.
  template <class Shape>
  void glow(const Shape& shape, CColor color, double spread) {
    Bounds b = shape.bounds();
    b = {b.left - spread, b.top - spread, b.right + spread, b.bottom + spread};
    shade(
        b,
        [&](double x, double y) {
          const double d = shape.distance(x, y);
          if (d >= spread) return 0.0;
          const double t = std::clamp(1.0 - d / spread, 0.0, 1.0);
          return t * t * (3 - 2 * t);
        },
        [color](double, double) { return color; });
  }

  // Fills the whole frame, replacing what is there.
  void clear(CColor color) noexcept;
  // Replaces the pixels of the frame with paint(x, y).
  template <class Paint>
  void paintAll(Paint&& paint) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.setPixel(left + x, top + y, paint(x + 0.5, y + 0.5));
  }

  // Puts an image of the frame's size over the frame: replacing its pixels, or blended onto them.
  void copy(const kit::Image& layer) noexcept;
  void blend(const kit::Image& layer) noexcept;

  // Text in the kit's pixel font of `size` pixels, centred vertically in `area`.
  void text(std::string_view text, const CRect& area, double size, layout::Align align, CColor color);
  static int textWidth(std::string_view text, double size) noexcept;

 private:
  kit::Image& image;
  int left, top, w, h;
};

// A bitmap of frames stacked from the top, each painted by paint(canvas, frame index).
template <class PaintFrame>
kit::Image paintStackedFrames(const layout::BitmapSpec& bitmap, PaintFrame&& paint) {
  kit::Image image(bitmap.width, bitmap.height);
  for (int k = 0; k < bitmap.frames; ++k) {
    Canvas frame(image, 0, k * bitmap.frameHeight, bitmap.width, bitmap.frameHeight);
    paint(frame, k);
  }
  return image;
}

}  // namespace emberline2::artwork
