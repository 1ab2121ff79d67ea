// Points, rectangles and colours of the GUI kit. Coordinates are doubles; a view's rectangle is in
// its parent container's coordinates.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

using CCoord = double;

// Also serves as a size, with x as width and y as height, as in CRect::getSize and the
// origin-and-size constructor.
struct CPoint {
  CCoord x = 0;
  CCoord y = 0;

  constexpr CPoint() = default;
  constexpr CPoint(CCoord x, CCoord y) : x(x), y(y) {}

  // Returns *this for chaining; the += and -= operators go through it.
  constexpr CPoint& offset(CCoord dx, CCoord dy) {
    x += dx;
    y += dy;
    return *this;
  }
  constexpr CPoint& offset(const CPoint& delta) { return offset(delta.x, delta.y); }

  constexpr CPoint operator+(const CPoint& other) const { return {x + other.x, y + other.y}; }
  constexpr CPoint operator-(const CPoint& other) const { return {x - other.x, y - other.y}; }
  constexpr CPoint& operator+=(const CPoint& other) { return offset(other.x, other.y); }
  constexpr CPoint& operator-=(const CPoint& other) { return offset(-other.x, -other.y); }
  friend constexpr bool operator==(const CPoint&, const CPoint&) = default;
};

struct CRect {
  CCoord left = 0;
  CCoord top = 0;
  CCoord right = 0;
  CCoord bottom = 0;

  constexpr CRect() = default;
  constexpr CRect(CCoord left, CCoord top, CCoord right, CCoord bottom)
      : left(left), top(top), right(right), bottom(bottom) {}
  // E.g. origin (10, 20) and size (30, 40) give (10, 20, 40, 60).
  constexpr CRect(const CPoint& origin, const CPoint& size)
      : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y) {}

  constexpr CCoord getWidth() const { return right - left; }
  constexpr CCoord getHeight() const { return bottom - top; }
  // Keeps the left edge fixed; setHeight likewise keeps the top.
  constexpr CRect& setWidth(CCoord width) {
    right = left + width;
    return *this;
  }
  constexpr CRect& setHeight(CCoord height) {
    bottom = top + height;
    return *this;
  }
  constexpr CPoint getTopLeft() const { return {left, top}; }
  constexpr CPoint getBottomRight() const { return {right, bottom}; }
  constexpr CPoint getSize() const { return {getWidth(), getHeight()}; }
  constexpr CPoint getCenter() const { return {(left + right) / 2, (top + bottom) / 2}; }

  constexpr CRect& offset(CCoord dx, CCoord dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return *this;
  }
  constexpr CRect& offset(const CPoint& delta) { return offset(delta.x, delta.y); }
  // Keeps the size; e.g. (10, 10, 30, 20).moveTo(0, 5) gives (0, 5, 20, 15).
  constexpr CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
  constexpr CRect& moveTo(const CPoint& where) { return moveTo(where.x, where.y); }
  // Moves each edge inward by dx or dy; negative values grow the rectangle. Too large a value
  // inverts it, which isEmpty then reports.
  constexpr CRect& inset(CCoord dx, CCoord dy) {
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
    return *this;
  }
  constexpr CRect& extend(CCoord dx, CCoord dy) { return inset(-dx, -dy); }

  // Zero width or height counts as empty, and so does an inverted rectangle.
  constexpr bool isEmpty() const { return right <= left || bottom <= top; }
  // Half open: the right and bottom edges lie outside.
  constexpr bool pointInside(const CPoint& where) const {
    return where.x >= left && where.x < right && where.y >= top && where.y < bottom;
  }
  // Empty rectangles never overlap, and rectangles that only touch at an edge do not either.
  constexpr bool rectOverlap(const CRect& other) const {
    return !isEmpty() && !other.isEmpty() && other.left < right && other.right > left && other.top < bottom &&
           other.bottom > top;
  }
  // Edges may coincide; emptiness is not checked, so an inverted other with edges inside also
  // passes.
  constexpr bool contains(const CRect& other) const {
    return other.left >= left && other.right <= right && other.top >= top && other.bottom <= bottom;
  }
  // Intersection; an empty result collapses to zero size at the clamped corner.
  constexpr CRect& bound(const CRect& other) {
    left = std::max(left, other.left);
    top = std::max(top, other.top);
    // right is clamped to be at least the new left. E.g. (0, 0, 10, 10) bound (20, 0, 30, 10)
    // gives left 20 and right max(20, min(10, 30)) = 20, so (20, 0, 20, 10).
    right = std::max(left, std::min(right, other.right));
    bottom = std::max(top, std::min(bottom, other.bottom));
    return *this;
  }
  constexpr CRect& unite(const CRect& other) {
    // An empty side is ignored; e.g. (0, 0, 5, 5) united with (3, 3, 3, 9) stays (0, 0, 5, 5).
    if (other.isEmpty()) return *this;
    if (isEmpty()) return *this = other;
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
    return *this;
  }
  friend constexpr bool operator==(const CRect&, const CRect&) = default;
};

struct CColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  // Colours are opaque unless an alpha is given.
  std::uint8_t alpha = 255;

  friend constexpr bool operator==(const CColor&, const CColor&) = default;
};

constexpr CColor MakeCColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255) {
  return {red, green, blue, alpha};
}

// Fully transparent, with white colour channels.
inline constexpr CColor kTransparentCColor{255, 255, 255, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kGreyCColor{127, 127, 127, 255};
inline constexpr CColor kRedCColor{255, 0, 0, 255};
inline constexpr CColor kGreenCColor{0, 255, 0, 255};
inline constexpr CColor kBlueCColor{0, 0, 255, 255};
inline constexpr CColor kYellowCColor{255, 255, 0, 255};

namespace kit {

// Pixel index of a coordinate: pixel n covers [n, n + 1), and a coordinate rounds to the nearest edge.
inline int toPixel(CCoord value) noexcept { return static_cast<int>(std::floor(value + 0.5)); }

// The smallest rectangle of whole pixels that covers rect.
inline CRect pixelBounds(const CRect& rect) noexcept {
  // E.g. (0.5, 1.2, 10.1, 3) gives (0, 1, 11, 3).
  return {std::floor(rect.left), std::floor(rect.top), std::ceil(rect.right), std::ceil(rect.bottom)};
}

}  // namespace kit
