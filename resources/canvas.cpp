/*
 * Implements the parts of the canvas that are not inline: the signed distances of the shapes, the
 * colour and noise helpers, and the Canvas operations that write pixels straight into the frame.
 * The header's fill, glow and shade turn each shape's distance into pixel coverage. The noise
 * helpers are pure functions of their arguments and seed, so a repaint gives identical pixels.
 * Every Canvas operation offsets by the frame's left and top, and text is clipped to the frame.
 */
#include "resources/canvas.h"

#include <numbers>
#include <string>

#include "platform/kit/draw_context.h"
#include "platform/kit/font.h"

namespace emberline2::artwork {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The point is projected onto the segment, with t clamped to 0..1 so that beyond an end it
// measures to that end. A zero-length segment uses t = 0. Example: a=(0,0), b=(10,0), point (15,3)
// gives t=1.5, clamped to 1, so the distance is hypot(-5,-3) ≈ 5.83.
double segmentDistance(double x, double y, Point a, Point b) noexcept {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  const double t = lengthSquared > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / lengthSquared, 0.0, 1.0) : 0.0;
  return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}

// Clamps before rounding, so 300 gives 255, -4 gives 0 and 127.5 gives 128.
std::uint8_t channel(double value) noexcept {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}

// Unsigned arithmetic wraps modulo 2^32, so the multiplies are well defined for every input.
std::uint32_t hash(std::uint32_t value) noexcept {
  value ^= value >> 16;
  value *= 0x7feb352dU;
  value ^= value >> 15;
  value *= 0x846ca68bU;
  value ^= value >> 16;
  return value;
}

}  // namespace

// The round ends come from the clamped projection in segmentDistance.
double Stroke::distance(double x, double y) const noexcept {
  return segmentDistance(x, y, from, to) - width / 2;
}

// The box is shrunk by the radius, and the radius is taken off the distance again. Example: box
// 0..20 by 0..10 with radius 2 gives hx=8 and hy=3. At the centre qx=-8 and qy=-3, so the result
// is -3-2 = -5, which is 5 px inside the nearer edge.
double RoundRect::distance(double x, double y) const noexcept {
  const double cx = (box.left + box.right) / 2;
  const double cy = (box.top + box.bottom) / 2;
  const double hx = (box.right - box.left) / 2 - radius;
  const double hy = (box.bottom - box.top) / 2 - radius;
  const double qx = std::abs(x - cx) - hx;
  const double qy = std::abs(y - cy) - hy;
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

double Arc::distance(double x, double y) const noexcept {
  // Off the circle by more than a pixel or two: that bounds the distance well enough, and skips the angle.
  const double offCircle = std::abs(std::hypot(x - centre.x, y - centre.y) - radius) - width / 2;
  if (offCircle > 4) return offCircle;
  double angle = std::atan2(y - centre.y, x - centre.x);
  // Bring the angle into [from, from + 2 pi).
  angle = from + std::fmod(std::fmod(angle - from, kTwoPi) + kTwoPi, kTwoPi);
  // Inside the angular span the distance is radial. Outside it, the nearer end cap counts.
  // Example: from=0, to=pi/2, and a point straight above the centre has angle -pi/2, which wraps
  // to 3pi/2 > to, so the ends are used.
  if (angle <= to) return offCircle;
  const Point a = polar(centre, radius, from);
  const Point b = polar(centre, radius, to);
  return std::min(std::hypot(x - a.x, y - a.y), std::hypot(x - b.x, y - b.y)) - width / 2;
}

// The sign tests accept either winding order. A point on an edge, where some side value is 0,
// counts as inside, and its distance is 0 either way.
double Triangle::distance(double x, double y) const noexcept {
  const double edge = std::min({segmentDistance(x, y, a, b), segmentDistance(x, y, b, c), segmentDistance(x, y, c, a)});
  auto side = [&](Point p, Point q) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
  const double s1 = side(a, b);
  const double s2 = side(b, c);
  const double s3 = side(c, a);
  const bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
  return inside ? -edge : edge;
}

// The uint8 operands are promoted to int, so b - a may be negative. Example: a red of 200 mixed
// toward 100 at 0.25 gives 175.
CColor mix(CColor from, CColor to, double amount) noexcept {
  const double t = std::clamp(amount, 0.0, 1.0);
  auto lerp = [t](std::uint8_t a, std::uint8_t b) { return channel(a + (b - a) * t); };
  return {lerp(from.red, to.red), lerp(from.green, to.green), lerp(from.blue, to.blue), lerp(from.alpha, to.alpha)};
}

// Alpha is kept. Factors above 1 brighten, saturating at 255.
CColor scaled(CColor color, double factor) noexcept {
  return {channel(color.red * factor), channel(color.green * factor), channel(color.blue * factor), color.alpha};
}

// Alpha runs from 0 to 1, so 0.5 gives 128.
CColor withAlpha(CColor color, double alpha) noexcept {
  color.alpha = channel(alpha * 255.0);
  return color;
}

// The weights sum to 1, so the result stays in 0..255.
double luminance(CColor color) noexcept {
  return 0.2126 * color.red + 0.7152 * color.green + 0.0722 * color.blue;
}

// Negative coordinates wrap when cast. The low 24 bits divided by 2^24 give values in [0, 1),
// never reaching 1.
double hashNoise(std::int32_t x, std::int32_t y, std::uint32_t seed) noexcept {
  const std::uint32_t h =
      hash(static_cast<std::uint32_t>(x) * 0x9e3779b1U ^ hash(static_cast<std::uint32_t>(y) + seed * 0x85ebca6bU));
  return (h & 0xffffff) / static_cast<double>(0x1000000);
}

// Blends the lattice values at floor(x) and floor(x)+1 with smoothstep, so the noise is continuous
// and flat at lattice points. Example: x=2.5 averages cells 2 and 3. x=-0.3 uses cell -1 with
// t=0.7.
double smoothNoise(double x, std::int32_t row, std::uint32_t seed) noexcept {
  const double cell = std::floor(x);
  const double t = x - cell;
  const double s = t * t * (3 - 2 * t);
  const auto i = static_cast<std::int32_t>(cell);
  return hashNoise(i, row, seed) * (1 - s) + hashNoise(i + 1, row, seed) * s;
}

// Holds a reference, so the image must outlive the canvas.
Canvas::Canvas(kit::Image& image, int left, int top, int width, int height) noexcept
    : image(image), left(left), top(top), w(width), h(height) {}

void Canvas::clear(CColor color) noexcept {
  image.fillRect(left, top, left + w, top + h, color);
}

// Copies only the overlap of the frame and the layer. Layer pixel (x,y) lands at frame pixel
// (x,y).
void Canvas::copy(const kit::Image& layer) noexcept {
  for (int y = 0; y < std::min(h, layer.height()); ++y)
    for (int x = 0; x < std::min(w, layer.width()); ++x) image.setPixel(left + x, top + y, layer.pixel(x, y));
}

void Canvas::blend(const kit::Image& layer) noexcept {
  for (int y = 0; y < std::min(h, layer.height()); ++y)
    for (int x = 0; x < std::min(w, layer.width()); ++x) {
      const CColor c = layer.pixel(x, y);
      // Fully transparent pixels are skipped.
      if (c.alpha > 0) image.blendPixel(left + x, top + y, c, 1.0f);
    }
}

void Canvas::text(std::string_view text, const CRect& area, double size, layout::Align align, CColor color) {
  CDrawContext context(image);
  context.setOffset(CPoint(left, top));
  context.setClipRect(CRect(0, 0, w, h));
  const CFontDesc font("Sans", size);
  context.setFont(&font);
  context.setFontColor(color);
  // Any alignment other than Left or Right centres the text.
  const CHoriTxtAlign kitAlign = align == layout::Align::Left    ? kLeftText
                                 : align == layout::Align::Right ? kRightText
                                                                 : kCenterText;
  // drawString takes a C string, and a string_view need not be null-terminated.
  const std::string owned(text);
  context.drawString(owned.c_str(), area, kitAlign);
}

int Canvas::textWidth(std::string_view text, double size) noexcept {
  return kit::PixelFont::forSize(size).textWidth(text);
}

}  // namespace emberline2::artwork
