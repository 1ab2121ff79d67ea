// The draw context: bitmaps with source offsets and alpha, clipping, lines, rectangles, the pixel
// fonts and string alignment.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/kit/kit.h"
#include "tests/kit/kit_fixture.h"

namespace {

using kittest::filmStrip;
using kittest::stripColor;

// Draws into small in-memory images through the kit's draw context and checks the resulting
// pixels. It covers bitmap frames picked by source offset and blended by alpha, offset and clip
// rectangles, aliased and smoothed lines, stroked rectangles, and the pixel fonts with their
// alignment and clipping. Ink and inkOf reduce an image to the count and bounding box of the
// pixels of one colour. Most tests compare these against expected extents.
struct Ink {
  int count = 0;
  // The extremes start beyond any real coordinate, so the first matching pixel sets them. With no
  // match they stay reversed, left greater than right.
  int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
};

Ink inkOf(const kit::Image& image, CColor color) {
  Ink ink;
  // Matching is exact equality, so blended pixels on a smoothed edge are not counted.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == color) {
        ++ink.count;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

TEST(Drawing, BitmapFrameFromSourceOffsetWithAlpha) {
  kit::Image target(20, 20, kBlackCColor);
  CDrawContext context(target);
  // The strip stacks four 4 × 5 frames vertically, so frame n starts at row 5n.
  const auto strip = makeOwned<CBitmap>(filmStrip(4, 5, 4));

  strip->draw(&context, CRect(2, 2, 6, 7), CPoint(0, 10));  // frame 2
  EXPECT_EQ(target.pixel(2, 2), stripColor(2));
  // (5, 6) is the destination's last column and row, since right and bottom are exclusive.
  EXPECT_EQ(target.pixel(5, 6), stripColor(2));
  EXPECT_EQ(target.pixel(6, 6), kBlackCColor) << "nothing beyond the destination";

  // Destination larger than what the source has left: only the bitmap's pixels are drawn.
  strip->draw(&context, CRect(10, 0, 20, 20), CPoint(0, 15));
  // Starting at row 15 leaves only the last frame's 5 rows and 4 columns. Rows 5 and below and
  // columns 14 and beyond therefore stay black.
  EXPECT_EQ(target.pixel(10, 4), stripColor(3));
  EXPECT_EQ(target.pixel(10, 5), kBlackCColor);
  EXPECT_EQ(target.pixel(14, 0), kBlackCColor);

  // Alpha 0.5 mixes frame 0 half and half with the black beneath.
  strip->draw(&context, CRect(0, 12, 4, 17), CPoint(0, 0), 0.5f);
  const CColor half = target.pixel(0, 12);
  EXPECT_NEAR(half.blue, 100, 1) << "half of 200 over black";
  // The blend keeps the target fully opaque.
  EXPECT_EQ(half.alpha, 255);
}

TEST(Drawing, ClipAndOffsetLimitEveryOperation) {
  kit::Image target(20, 20, kBlackCColor);
  CDrawContext context(target);
  // The offset shifts every coordinate by (5, 5), and the clip is given in the shifted
  // coordinates.
  context.setOffset(CPoint(5, 5));
  context.setClipRect(CRect(0, 0, 4, 4));  // image pixels 5..8
  EXPECT_EQ(context.getClipRect(), CRect(0, 0, 4, 4));

  context.setFillColor(kRedCColor);
  // A fill far larger than the image touches only the 4 × 4 clipped square: 16 pixels.
  context.drawRect(CRect(-10, -10, 30, 30), kDrawFilled);
  EXPECT_EQ(inkOf(target, kRedCColor).count, 16);
  EXPECT_EQ(target.pixel(5, 5), kRedCColor);
  EXPECT_EQ(target.pixel(9, 9), kBlackCColor);

  // The clip is cut to the image: its 0..20 span minus the offset of 5 gives −5..15.
  context.setClipRect(CRect(-100, -100, 100, 100));
  EXPECT_EQ(context.getClipRect(), CRect(-5, -5, 15, 15)) << "never beyond the image";
}

TEST(Drawing, AliasedLinesCoverWholePixelsAndSmoothLinesBlend) {
  kit::Image target(20, 20, kBlackCColor);
  CDrawContext context(target);
  context.setFrameColor(kWhiteCColor);
  // The aliased line includes both end points, so columns 2 to 11 make 10 pixels on row 5.
  context.drawLine(CPoint(2, 5), CPoint(11, 5));
  const Ink line = inkOf(target, kWhiteCColor);
  EXPECT_EQ(line.count, 10);
  EXPECT_EQ(line.top, 5);
  EXPECT_EQ(line.bottom, 5);
  EXPECT_EQ(line.left, 2);
  EXPECT_EQ(line.right, 11);

  kit::Image smoothTarget(20, 20, kBlackCColor);
  CDrawContext smooth(smoothTarget);
  smooth.setDrawMode(kAntiAliasing);
  smooth.setFrameColor(kWhiteCColor);
  // A sloped line covers many pixels only partly, and the anti-aliasing mode blends those.
  smooth.drawLine(CPoint(1.5, 1.5), CPoint(15.5, 8.5));
  int partial = 0;
  // This counts pixels whose red lies strictly between black and full white.
  for (const CColor& p : smoothTarget.pixels()) partial += p.red > 0 && p.red < 255;
  EXPECT_GT(partial, 0) << "edge pixels are blended";
}

TEST(Drawing, StrokedRectangleIsItsInnerBorder) {
  kit::Image target(10, 10, kBlackCColor);
  CDrawContext context(target);
  context.setFrameColor(kWhiteCColor);
  // The rectangle covers columns 1 to 5 and rows 1 to 4. Two full rows of 5 plus two middle rows
  // with one pixel at each side make 14, and (5, 4) is its inside bottom-right corner.
  context.drawRect(CRect(1, 1, 6, 5), kDrawStroked);
  EXPECT_EQ(inkOf(target, kWhiteCColor).count, 2 * 5 + 2 * 2);
  EXPECT_EQ(target.pixel(3, 3), kBlackCColor);
  EXPECT_EQ(target.pixel(5, 4), kWhiteCColor);
}

TEST(Fonts, BothSizesRenderEveryPrintableCharacter) {
  struct FontCase {
    CFontRef font;
    int lineHeight;
  };
  for (const auto& c : {FontCase{kNormalFont, 12}, FontCase{kNormalFontVerySmall, 9}}) {
    // The glyph table is chosen by the font's size alone.
    const kit::PixelFont& pixels = kit::PixelFont::forSize(c.font->getSize());
    EXPECT_EQ(pixels.lineHeight(), c.lineHeight);
    // 33 to 126 are the printable ASCII characters except the space, which would leave no ink.
    for (char ch = 33; ch < 127; ++ch) {
      kit::Image target(20, 20, kBlackCColor);
      CDrawContext context(target);
      context.setFont(c.font);
      context.setFontColor(kWhiteCColor);
      const char text[] = {ch, 0};
      context.drawString(text, CRect(0, 0, 20, 20), kLeftText);
      EXPECT_GT(inkOf(target, kWhiteCColor).count, 0) << "character " << ch << " at " << c.font->getSize();
    }
    // Equal digit widths keep numbers from shifting as they change, while i being narrower than m
    // shows the font is proportional.
    EXPECT_EQ(pixels.textWidth("0"), pixels.textWidth("1")) << "digits line up";
    EXPECT_LT(pixels.textWidth("i"), pixels.textWidth("m"));
  }
  EXPECT_EQ(kit::PixelFont::forSize(24).lineHeight(), 24) << "large sizes double the 12 px font";
}

TEST(Fonts, StringAlignmentWithinTheRectangle) {
  const CRect box(0, 0, 100, 20);
  const char* text = "Gain 12";
  // The measured width must equal the inked span, so the checks below can locate the text by its
  // ink.
  const int width = kit::PixelFont::forSize(12).textWidth(text);
  for (CHoriTxtAlign align : {kLeftText, kCenterText, kRightText}) {
    kit::Image target(100, 20, kBlackCColor);
    CDrawContext context(target);
    context.setFont(kNormalFont);
    context.setFontColor(kWhiteCColor);
    context.drawString(text, box, align);
    const Ink ink = inkOf(target, kWhiteCColor);
    ASSERT_GT(ink.count, 0);
    EXPECT_EQ(ink.right - ink.left + 1, width);
    if (align == kLeftText) {
      EXPECT_EQ(ink.left, 0);
    } else if (align == kRightText) {
      EXPECT_EQ(ink.right, 99);
    } else {
      // The centre of a 100 px box is 49.5, and one pixel of slack allows for an odd leftover when
      // centring.
      EXPECT_NEAR((ink.left + ink.right) / 2.0, 49.5, 1.0);
    }
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 9.5, 3.0) << "vertically centred";
  }
}

TEST(Fonts, StringsAreClippedToTheirRectangle) {
  kit::Image target(60, 20, kBlackCColor);
  CDrawContext context(target);
  context.setFontColor(kWhiteCColor);
  // No font is set here, so the context's default font is used. The last check shows it measures
  // like the 12 px font.
  context.drawString("WWWWWWWWWW", CRect(10, 0, 30, 20), kLeftText);
  const Ink ink = inkOf(target, kWhiteCColor);
  // Ten W's overflow the 20 px box, yet no ink falls outside columns 10 to 29.
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 29);
  EXPECT_EQ(context.getStringWidth("ab"), kit::PixelFont::forSize(12).textWidth("ab"));
}

}  // namespace
