#include "resources/readout_art.h"

#include <array>
#include <cstdint>

#include "resources/canvas.h"
#include "resources/palette.h"

namespace emberline2::artwork {

namespace {

namespace p = palette;

// Segment ends inside a 9 x 17 cell: a top, b upper right, c lower right, d bottom, e lower left,
// f upper left, g middle.
constexpr double kLeft = 2.0;
constexpr double kRight = 7.0;
constexpr double kTop = 2.5;
constexpr double kMiddle = 8.5;
constexpr double kBottom = 14.5;
constexpr double kGap = 0.85;
constexpr double kSegmentWidth = 1.45;

struct Segment {
  Point from, to;
};

constexpr std::array<Segment, 7> kSegments{{
    {{kLeft, kTop}, {kRight, kTop}},
    {{kRight, kTop}, {kRight, kMiddle}},
    {{kRight, kMiddle}, {kRight, kBottom}},
    {{kLeft, kBottom}, {kRight, kBottom}},
    {{kLeft, kMiddle}, {kLeft, kBottom}},
    {{kLeft, kTop}, {kLeft, kMiddle}},
    {{kLeft, kMiddle}, {kRight, kMiddle}},
}};

// Bit i lights segment i (a = bit 0).
constexpr std::array<std::uint8_t, 10> kDigitSegments{0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};

// Lights a shape: a soft halo, then the segment itself.
template <class Shape>
void light(Canvas& cell, const Shape& shape) {
  cell.glow(shape, withAlpha(p::kReadoutGlyph, 0.22), 1.6);
  cell.fill(shape, p::kReadoutGlyph);
}

void lightStroke(Canvas& cell, Point from, Point to) {
  light(cell, Stroke{from, to, kSegmentWidth});
}

void paintDigit(Canvas& cell, int digit) {
  const std::uint8_t lit = kDigitSegments[static_cast<std::size_t>(digit)];
  for (std::size_t i = 0; i < kSegments.size(); ++i) {
    if (!(lit & (1u << i))) continue;
    Segment s = kSegments[i];
    // Shorten each segment so that neighbours meet with a hairline gap.
    const double dx = s.to.x - s.from.x;
    const double dy = s.to.y - s.from.y;
    const double length = std::hypot(dx, dy);
    const Point from{s.from.x + dx / length * kGap, s.from.y + dy / length * kGap};
    const Point to{s.to.x - dx / length * kGap, s.to.y - dy / length * kGap};
    lightStroke(cell, from, to);
  }
}

// Units in the small pixel font, standing on the numerals' baseline.
void paintUnit(Canvas& cell, std::string_view text) {
  cell.text(text, CRect(0, 9.5, 9, 18.5), 9, layout::Align::Center, p::kReadoutGlyph);
}

void paintGlyph(Canvas& cell, int glyph) {
  cell.clear(p::kReadoutBack);
  if (glyph <= 9) {
    paintDigit(cell, glyph);
    return;
  }
  switch (static_cast<ReadoutGlyph>(glyph)) {
    case ReadoutGlyph::Point: light(cell, Circle{{4.5, kBottom - 0.2}, 1.15}); break;
    case ReadoutGlyph::Kilo:
      lightStroke(cell, {2.5, kTop + 1.5}, {2.5, kBottom});
      lightStroke(cell, {6.8, 7.2}, {3.0, 11.2});
      lightStroke(cell, {4.4, 10.0}, {6.9, kBottom});
      break;
    case ReadoutGlyph::Plus:
      lightStroke(cell, {1.6, kMiddle}, {7.4, kMiddle});
      lightStroke(cell, {4.5, 5.6}, {4.5, 11.4});
      break;
    case ReadoutGlyph::Minus: lightStroke(cell, {1.6, kMiddle}, {7.4, kMiddle}); break;
    case ReadoutGlyph::Percent:
      light(cell, Ring{{2.6, 4.6}, 0.7, 1.8});
      light(cell, Ring{{6.4, 12.4}, 0.7, 1.8});
      lightStroke(cell, {7.2, 3.2}, {1.8, 13.8});
      break;
    case ReadoutGlyph::Decibel: paintUnit(cell, "dB"); break;
    case ReadoutGlyph::Hertz: paintUnit(cell, "Hz"); break;
    default: break;
  }
}

}  // namespace

kit::Image paintReadoutGlyphs(const layout::BitmapSpec& bitmap) {
  return paintStackedFrames(bitmap, [](Canvas& cell, int glyph) { paintGlyph(cell, glyph); });
}

}  // namespace emberline2::artwork
