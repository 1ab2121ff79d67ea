// Fonts of the GUI kit. A font description names a family, a size in pixels and a style; the kit
// renders every description with one of its built-in pixel fonts (ASCII 32 to 126; anything else
// shows as '?'), picked by size.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/geometry.h"

enum CTxtFace : std::int32_t { kNormalFace = 0, kBoldFace = 1 << 1, kItalicFace = 1 << 2, kUnderlineFace = 1 << 3 };

class CFontDesc {
 public:
  constexpr CFontDesc(std::string_view name = "Sans", CCoord size = 12, std::int32_t style = kNormalFace)
      : family(name), fontSize(size), fontStyle(style) {}

  std::string_view getName() const noexcept { return family; }
  CCoord getSize() const noexcept { return fontSize; }
  std::int32_t getStyle() const noexcept { return fontStyle; }
  void setSize(CCoord size) noexcept { fontSize = size; }
  void setStyle(std::int32_t style) noexcept { fontStyle = style; }
  friend bool operator==(const CFontDesc&, const CFontDesc&) = default;

 private:
  std::string_view family;
  CCoord fontSize;
  std::int32_t fontStyle;
};

// Fonts are handed around by pointer; whoever keeps one copies the description.
using CFontRef = const CFontDesc*;

extern const CFontRef kSystemFont;
extern const CFontRef kNormalFontVeryBig;
extern const CFontRef kNormalFontBig;
extern const CFontRef kNormalFont;  // 12 px
extern const CFontRef kNormalFontSmall;
extern const CFontRef kNormalFontSmaller;
extern const CFontRef kNormalFontVerySmall;  // 9 px
extern const CFontRef kSymbolFont;

namespace kit {

// One glyph: up to 9 rows of up to 8 pixels, bit 0 the leftmost column.
struct Glyph {
  std::array<std::uint8_t, 9> rows{};
  int width = 0;
};

using GlyphTable = std::array<Glyph, 95>;

// A built-in pixel font. Rows of a glyph start at the cap line; `bodyRows` rows lie above the baseline.
class PixelFont {
 public:
  constexpr PixelFont(const GlyphTable& glyphs, int topPadding, int bodyRows, int descent, int scale)
      : glyphs(&glyphs), topPadding(topPadding), bodyRows(bodyRows), below(descent), scale(scale) {}

  // 9 px and below take the small font, larger sizes the 12 px one, doubled from 21 px up.
  static const PixelFont& forSize(CCoord size) noexcept;

  int ascent() const noexcept { return (topPadding + bodyRows) * scale; }
  int descent() const noexcept { return below * scale; }
  int lineHeight() const noexcept { return ascent() + descent(); }
  int advance(char c) const noexcept { return (glyph(c).width + 1) * scale; }
  // Without the gap after the last character.
  int textWidth(std::string_view text) const noexcept;

  // Calls plot(x, y) for every pixel of c, for a glyph whose line box starts at (left, lineTop).
  template <class Plot>
  void drawGlyph(char c, int left, int lineTop, Plot&& plot) const {
    const Glyph& g = glyph(c);
    for (int row = 0; row < static_cast<int>(g.rows.size()); ++row)
      for (int col = 0; col < g.width; ++col)
        if (g.rows[static_cast<std::size_t>(row)] & (1u << col))
          for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx)
              plot(left + col * scale + dx, lineTop + (topPadding + row) * scale + dy);
  }

 private:
  const Glyph& glyph(char c) const noexcept {
    const unsigned code = static_cast<unsigned char>(c);
    return (*glyphs)[code >= 32 && code <= 126 ? code - 32 : '?' - 32];
  }

  const GlyphTable* glyphs;
  int topPadding;
  int bodyRows;
  int below;
  int scale;
};

}  // namespace kit
