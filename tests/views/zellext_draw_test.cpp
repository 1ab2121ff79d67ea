// The drawing services the views draw through: geometry, clipping, shapes, text, text editing,
// scrolling, pop-up menus and the scripted mouse, checked on the raster and in the operation log.
#include "platform/kova/zellext_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/kova/rsr_format.h"
#include "platform/kova/zellext.h"
#include "platform/kova/zellext_draw_images.h"
#include "platform/kova/zellext_draw_world.h"

namespace {

// Same argument order and narrowing as viewtest::R: left, top, right, bottom.
Rect R(int left, int top, int right, int bottom) {
  return {static_cast<std::int16_t>(top), static_cast<std::int16_t>(left), static_cast<std::int16_t>(bottom),
          static_cast<std::int16_t>(right)};
}
Point P(int h, int v) {
  return {static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)};
}

constexpr RGBColor kRed{0xFFFF, 0, 0};

// Each test draws into a fresh 40×30 port that is current. At reads the port's image directly.
class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zellext::ResetDrawWorld();
    port = zellext::NewOffscreenPort(40, 30);
    ZX_SetPort(port);
  }
  void TearDown() override {
    zellext::DisposeOffscreenPort(port);
    zellext::ResetDrawWorld();
  }
  CColor At(int x, int y) const { return zellext::PortImage(port).pixel(x, y); }
  bool Red(int x, int y) const { return At(x, y) == MakeCColor(255, 0, 0); }
  // Counts pure red pixels over the whole 40×30 port.
  int CountRed() const {
    int count = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) count += Red(x, y);
    return count;
  }

  OpaqueGrafPort* port = nullptr;
};

TEST(ZellExtGeometryTest, RectanglesAndPoints) {
  Rect out;
  const Rect a = R(0, 0, 10, 10), b = R(5, 5, 20, 20), apart = R(30, 30, 40, 40);
  EXPECT_TRUE(ZX_SectRect(&a, &b, &out));
  // The overlap of (0,0)–(10,10) and (5,5)–(20,20) is (5,5)–(10,10).
  EXPECT_EQ(std::memcmp(&out, &(const Rect&)R(5, 5, 10, 10), sizeof out), 0);
  EXPECT_FALSE(ZX_SectRect(&a, &apart, &out));
  // The union spans both rects, from 0 to 40, although they do not touch.
  ZX_UnionRect(&a, &apart, &out);
  EXPECT_EQ(out.right, 40);
  EXPECT_EQ(out.top, 0);
  // Half open: the right and bottom edges lie outside.
  EXPECT_TRUE(ZX_PtInRect(P(9, 9), &a));
  EXPECT_FALSE(ZX_PtInRect(P(10, 5), &a));
  Rect inset = a;
  // Insetting by (3,4) gives left 3, top 4, right 7, bottom 6.
  ZX_InsetRect(&inset, 3, 4);
  EXPECT_EQ(inset.left, 3);
  EXPECT_EQ(inset.bottom, 6);
  // Offsetting by (-3,2) moves left back to 0 and top to 6.
  ZX_OffsetRect(&inset, -3, 2);
  EXPECT_EQ(inset.left, 0);
  EXPECT_EQ(inset.top, 6);
}

TEST(ZellExtGeometryTest, AngleRunsClockwiseFromUp) {
  const Rect dial = R(0, 0, 100, 100);
  const struct {
    Point point;
    int degrees;
  } cases[] = {{P(50, 0), 0}, {P(100, 50), 90}, {P(50, 100), 180}, {P(0, 50), 270}, {P(100, 0), 45}};
  for (const auto& c : cases) {
    std::int16_t degrees = -1;
    ZX_PtToAngle(&dial, c.point, &degrees);
    EXPECT_EQ(degrees, c.degrees) << c.point.h << "," << c.point.v;
  }
}

// The clip is the 20×20 square minus its 10×10 middle, so painting the whole port colours 400 -
// 100 = 300 pixels and none at x ≥ 20.
TEST_F(DrawTest, PaintStaysInsideTheClipRegion) {
  ZX_RGBForeColor(&kRed);
  ZRegion* whole = ZX_NewRgn();
  ZRegion* hole = ZX_NewRgn();
  const Rect all = R(0, 0, 20, 20), middle = R(5, 5, 15, 15);
  ZX_RectRgn(whole, &all);
  ZX_RectRgn(hole, &middle);
  ZX_DiffRgn(whole, hole, whole);
  ZX_SetClip(whole);
  const Rect paint = R(0, 0, 40, 30);
  ZX_PaintRect(&paint);
  EXPECT_TRUE(Red(0, 0));
  EXPECT_TRUE(Red(19, 19));
  EXPECT_FALSE(Red(10, 10));
  EXPECT_FALSE(Red(20, 5));
  EXPECT_EQ(CountRed(), 400 - 100);
  Rect bounds;
  ZX_GetRegionBounds(whole, &bounds);
  EXPECT_EQ(bounds.right, 20);
  ZX_DisposeRgn(whole);
  ZX_DisposeRgn(hole);
}

// A 2-pixel pen frames inside the 10×10 rect, leaving the inner 6×6 untouched: 100 - 36 = 64
// pixels.
TEST_F(DrawTest, FrameUsesThePenSizeInsideTheRectangle) {
  ZX_RGBForeColor(&kRed);
  ZX_PenSize(2, 2);
  const Rect frame = R(10, 10, 20, 20);
  ZX_FrameRect(&frame);
  EXPECT_TRUE(Red(10, 10));
  EXPECT_TRUE(Red(11, 15));
  EXPECT_TRUE(Red(19, 19));
  EXPECT_FALSE(Red(12, 12));
  EXPECT_FALSE(Red(20, 20));
  EXPECT_EQ(CountRed(), 100 - 36);
}

TEST_F(DrawTest, LinesHangTheirPenBelowAndRight) {
  ZX_RGBForeColor(&kRed);
  // A line from (2,5) to (8,5) with a 1×1 pen covers both end pixels, x = 2 through 8, which is 7
  // pixels.
  ZX_MoveTo(2, 5);
  ZX_LineTo(8, 5);
  EXPECT_EQ(CountRed(), 7);
  ZX_PenSize(1, 2);
  // A zero-length line with a 1×2 pen at the pen position (8,5) reaches down to row 6.
  ZX_Line(0, 0);
  EXPECT_TRUE(Red(8, 6));
  ASSERT_FALSE(zellext::DrawOps().empty());
  EXPECT_EQ(zellext::DrawOps()[0].ordinal, 6716);
  EXPECT_EQ(zellext::DrawOps()[0].to.h, 8);
}

// The tile repeats from the port origin, so even x is red and odd x is blue. The erase area ends
// before x = 7, which stays white.
TEST_F(DrawTest, EraseUsesTheBackgroundPatternFromThePortOrigin) {
  kit::Image tile(2, 1);
  tile.setPixel(0, 0, MakeCColor(255, 0, 0));
  tile.setPixel(1, 0, MakeCColor(0, 0, 255));
  const auto path = std::filesystem::temp_directory_path() / "zellext_draw_test_pattern.rsr";
  ASSERT_TRUE(RsrWriteFile(path, {{KovaFourCC("ppat"), 1001, "", zellext::EncodePattern(tile)}}));
  const std::int16_t file = ZxOpenResFileByPath(path.c_str(), nullptr);
  ASSERT_GT(file, 0);
  // ID 1002 is not in the file, so the lookup yields null.
  EXPECT_EQ(ZX_GetPixPat(1002), nullptr);
  ZPixPat* pattern = ZX_GetPixPat(1001);
  ASSERT_NE(pattern, nullptr);
  ZX_SetPortBackPixPat(port, pattern);
  const Rect area = R(3, 0, 7, 2);
  ZX_EraseRect(&area);
  EXPECT_EQ(At(3, 0), MakeCColor(0, 0, 255));
  EXPECT_EQ(At(4, 1), MakeCColor(255, 0, 0));
  EXPECT_EQ(At(7, 0), kWhiteCColor);
  // The standard pattern erases with the background colour again.
  ZX_BackPat(ZX_GetQDGlobalsWhite(nullptr));
  ZX_RGBBackColor(&kRed);
  ZX_EraseRect(&area);
  EXPECT_TRUE(Red(3, 0));
  ZX_DisposePixPat(pattern);
  ZxCloseResFileByPath(file);
  std::filesystem::remove(path);
}

TEST_F(DrawTest, OvalsLeaveTheirCornersAlone) {
  ZX_RGBBackColor(&kRed);
  const Rect oval = R(0, 0, 20, 20);
  // Erasing an oval fills only inside the inscribed circle. About π·10² ≈ 314 pixels are filled,
  // and the corners are left alone.
  ZX_EraseOval(&oval);
  EXPECT_TRUE(Red(10, 10));
  EXPECT_TRUE(Red(10, 0));
  EXPECT_FALSE(Red(0, 0));
  EXPECT_FALSE(Red(19, 19));
  const int filled = CountRed();
  EXPECT_NEAR(filled, 314, 20);
  ZX_RGBForeColor(&kRed);
  ZX_RGBBackColor(&(const RGBColor&)RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
  ZX_EraseRect(&oval);
  // Framing outlines the same oval. The midpoints of its edges turn red while the centre stays
  // white.
  ZX_FrameOval(&oval);
  EXPECT_FALSE(Red(10, 10));
  EXPECT_TRUE(Red(10, 0));
  EXPECT_TRUE(Red(0, 10));
}

TEST_F(DrawTest, TrianglesFillThroughPixelCentres) {
  ZX_RGBForeColor(&kRed);
  ZPolygon* triangle = ZX_OpenPoly();
  // The triangle has its apex at (10,2) and its base from (16,8) to (4,8). It fills the 36 pixels
  // whose centres fall inside it.
  ZX_MoveTo(10, 2);
  ZX_Line(6, 6);
  ZX_Line(-12, 0);
  ZX_Line(6, -6);
  ZX_ClosePoly();
  EXPECT_EQ(CountRed(), 0);  // lines of an open polygon only collect its outline
  // The polygon is filled with black pattern in the red foreground.
  ZX_FillPoly(triangle, ZX_GetQDGlobalsBlack(nullptr));
  ZX_KillPoly(triangle);
  EXPECT_TRUE(Red(10, 7));
  EXPECT_FALSE(Red(4, 3));
  EXPECT_EQ(CountRed(), 36);
}

TEST_F(DrawTest, TextAdvancesThePenAndIsLogged) {
  ZX_TextSize(9);
  ZX_MoveTo(2, 12);
  const std::int16_t width = ZX_TextWidth("Gain", 0, 4);
  // Draws 4 bytes starting at offset 1, so only "Gain" is drawn and logged. Its logged rect starts
  // at the pen and ends one text width to the right.
  ZX_DrawText("xGainx", 1, 4);
  ASSERT_EQ(zellext::DrawOps().size(), 1u);
  const auto& op = zellext::DrawOps()[0];
  EXPECT_EQ(op.text, "Gain");
  EXPECT_EQ(op.from.h, 2);
  EXPECT_EQ(op.rect.right, 2 + width);
  OpaqueGrafPort* current = nullptr;
  ZX_GetPort(&current);
  ZX_TextFace(1);
  // Face 1 widens these four characters by 4 pixels, and StringWidth on the length-prefixed form
  // agrees.
  EXPECT_EQ(ZX_TextWidth("Gain", 0, 4), width + 4);
  const unsigned char pascal[] = {4, 'G', 'a', 'i', 'n'};
  EXPECT_EQ(ZX_StringWidth(pascal), width + 4);
  FontInfo info;
  ZX_GetFontInfo(&info);
  EXPECT_GT(info.ascent, 0);
  EXPECT_GT(info.descent, 0);
}

TEST_F(DrawTest, TextBoxJustifiesEachLine) {
  ZX_TextSize(9);
  const Rect box = R(0, 0, 40, 12);
  const std::int16_t width = ZX_TextWidth("ab", 0, 2);
  const struct {
    std::int16_t justification;
    int left;
  } cases[] = {{-2, 0}, {0, 0}, {-1, 40 - width}, {1, (40 - width) / 2}};
  for (const auto& c : cases) {
    ZX_EraseRect(&box);
    ZX_TETextBox("ab", 2, &box, c.justification);
    int leftmost = 40;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 40; ++x)
        if (At(x, y) != kWhiteCColor) leftmost = std::min(leftmost, x);
    EXPECT_EQ(leftmost, c.left) << c.justification;
  }
}

TEST_F(DrawTest, ScrollMovesPixelsAndReportsTheUncoveredArea) {
  ZX_RGBForeColor(&kRed);
  const Rect dot = R(5, 5, 6, 6), area = R(0, 0, 20, 20);
  ZX_PaintRect(&dot);
  ZRegion* uncovered = ZX_NewRgn();
  // Shifting right by 3 and up by 2 moves the dot from (5,5) to (8,3). The uncovered area is the
  // left strip and the bottom strip, so its bounds reach left 0 and bottom 20.
  ZX_ScrollRect(&area, 3, -2, uncovered);
  EXPECT_TRUE(Red(8, 3));
  EXPECT_FALSE(Red(5, 5));
  Rect bounds;
  ZX_GetRegionBounds(uncovered, &bounds);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.bottom, 20);
  ZX_DisposeRgn(uncovered);
}

TEST_F(DrawTest, TextEditRecordKeepsItsLengthAtByte60) {
  ZX_TextSize(9);
  const Rect view = R(0, 0, 40, 12);
  ZTERecord* record = ZX_TENew(&view, &view);
  // Reads a 16-bit length at byte offset 60 of the record, in host byte order.
  const auto length = [&] {
    std::int16_t value = 0;
    std::memcpy(&value, reinterpret_cast<const char*>(record) + 60, 2);
    return value;
  };
  ZX_TESetText("12.5", 4, record);
  ZX_TESetSelect(0, 32767, record);
  ZX_TEActivate(record);
  EXPECT_EQ(length(), 4);
  // With everything selected, '7' replaces the whole text, leaving length 1. Then '5' and
  // backspace return to "7", 28 moves the insertion point left, and '-' is inserted in front,
  // giving "-7".
  ZX_TEKey('7', record);
  EXPECT_EQ(length(), 1);
  ZX_TEKey('5', record);
  ZX_TEKey(8, record);
  ZX_TEKey(28, record);
  ZX_TEKey('-', record);
  EXPECT_STREQ(*ZX_TEGetText(record), "-7");
  EXPECT_EQ(length(), 2);
  ZX_TEDispose(record);
}

TEST_F(DrawTest, ScriptedMouseFeedsButtonAndPosition) {
  zellext::DisposeOffscreenPort(port);
  // This port sits at global (100,50), so global (110,60) reads as local (10,10).
  port = zellext::NewOffscreenPort(40, 30, P(100, 50));
  ZX_SetPort(port);
  zellext::QueueDrag(P(110, 60), P(110, 40), 4);
  Point mouse;
  ZX_GetMouse(&mouse);
  EXPECT_EQ(mouse.h, 10);
  EXPECT_EQ(mouse.v, 10);
  int passes = 0;
  while (ZX_Button()) ++passes;
  // The button reads as down for the 4 drag steps and then as released, by which time the mouse is
  // at local v = -10.
  EXPECT_EQ(passes, 4);
  ZX_GetMouse(&mouse);
  EXPECT_EQ(mouse.v, -10);
  EXPECT_FALSE(ZX_Button());
  Point global = P(0, 0);
  ZX_LocalToGlobal(&global);
  EXPECT_EQ(global.h, 100);
  EXPECT_EQ(global.v, 50);
}

// A menu procedure that records its messages and chooses the item under the mouse, 10 pixels each.
struct MenuProbe {
  static inline std::vector<int> messages;
  // Message 2 sizes the menu to 50×30, message 3 places it at the given point, message 0 paints
  // it, and message 1 picks the item under the point in rows 10 pixels high, or 0 outside.
  static void Procedure(std::int16_t message, ZMenu* menu, Rect* rect, Point point, std::int16_t* item) {
    messages.push_back(message);
    if (message == 2) {
      ZX_SetMenuWidth(menu, 50);
      ZX_SetMenuHeight(menu, 30);
    } else if (message == 3) {
      // The point arrives with its halves swapped.
      *rect = R(point.v, point.h, point.v + 50, point.h + 30);
    } else if (message == 0) {
      const Rect frame = *rect;
      ZX_PaintRect(&frame);
    } else if (message == 1) {
      *item = static_cast<std::int16_t>(ZX_PtInRect(point, rect) ? (point.v - rect->top) / 10 + 1 : 0);
    }
  }
};

TEST_F(DrawTest, PopUpMenuRunsItsProcedureAndRestoresTheScreen) {
  MenuProbe::messages.clear();
  ZMenu* menu = nullptr;
  ZX_NewMenuWithDefProc(&MenuProbe::Procedure, nullptr, 1000, 0, &menu);
  ZX_InsertMenu(menu, -1);
  zellext::QueueDrag(P(205, 105), P(205, 125), 2);
  // The menu is placed with top 100 and left 200. The drag ends at v = 125, in the third row: (125
  // - 100) / 10 + 1 = 3. The result packs the menu ID 1000 in the high 16 bits and the item in the
  // low ones.
  const std::int32_t chosen = ZX_PopUpMenuSelect(menu, 100, 200, 1);
  EXPECT_EQ(chosen, (1000 << 16) | 3);
  // The calls run in the order size, place, draw, then one choose call for each of the two tracked
  // positions.
  EXPECT_EQ(MenuProbe::messages, (std::vector<int>{2, 3, 0, 1, 1}));
  OpaqueGrafPort* current = nullptr;
  ZX_GetPort(&current);
  // After the menu closes, the test's port is current again.
  EXPECT_EQ(current, port);
  ZX_DeleteMenu(1000);
  ZX_DisposeMenu(menu);
}

TEST(ZellExtImageTest, DecodersRefuseShortData) {
  kit::Image image(3, 2, MakeCColor(1, 2, 3));
  auto picture = zellext::EncodePicture(image);
  const auto decoded = zellext::DecodePicture(picture);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width(), 3);
  EXPECT_EQ(decoded->pixel(2, 1), MakeCColor(1, 2, 3));
  // Dropping a single byte from a valid encoding must make each decoder refuse it rather than read
  // past the end.
  picture.pop_back();
  EXPECT_FALSE(zellext::DecodePicture(picture));
  auto pattern = zellext::EncodePattern(image);
  pattern.pop_back();
  EXPECT_FALSE(zellext::DecodePattern(pattern));
  // 127 bytes are too short for an icon.
  EXPECT_FALSE(zellext::DecodeIcon(std::vector<std::uint8_t>(127), kBlackCColor, kWhiteCColor));
  const std::vector<std::uint8_t> huge = {0, 0, 0, 0, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
  EXPECT_FALSE(zellext::DecodePicture(huge));
}

}  // namespace
