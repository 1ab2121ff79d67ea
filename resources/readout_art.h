// The readout's glyph strip: amber seven-segment numerals and signs on the dark display glass, one
// cell per glyph, in the readout's order.
#pragma once

#include "editor/emberline2_layout.h"
#include "platform/kit/image.h"

namespace emberline2::artwork {

enum class ReadoutGlyph : int {
  Digit0 = 0,  // 0-9 follow in order
  Point = 10,
  Kilo = 11,
  Plus = 12,
  Minus = 13,
  Percent = 14,
  Decibel = 15,
  Hertz = 16,
  Blank = 17,
};

inline constexpr int kReadoutGlyphCount = 18;

kit::Image paintReadoutGlyphs(const layout::BitmapSpec& bitmap);

}  // namespace emberline2::artwork
