// Drawing services onto offscreen rasters. Ports keep the host's state (origin, clip region, pen,
// colours, background pattern, text attributes); every shape is handed to the GUI kit's draw
// context once per rectangle of the clip region, so the kit does all pixel work.
#include "platform/kova/zellext_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/bitmap.h"
#include "platform/kit/draw_context.h"
#include "platform/kit/font.h"
#include "platform/kova/zellext.h"
#include "platform/kova/zellext_draw_images.h"
#include "platform/kova/zellext_draw_world.h"
#include "platform/kova/zellext_trace.h"

namespace {

// Integer rectangle in port coordinates, half open like the host's.
struct Box {
  // Half-open edges: a box covers columns left to right-1 and rows top to bottom-1, so it is empty
  // as soon as right <= left or bottom <= top. No normalising is done, and an inverted box simply
  // counts as empty.
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  // Each result edge is the inner edge of the two boxes. Any empty overlap is turned into the
  // all-zero Box, so callers can compare or log it without seeing leftover inverted coordinates.
  Box intersect(const Box& o) const {
    Box r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    return r.empty() ? Box{} : r;
  }
  CRect toCRect() const { return CRect(left, top, right, bottom); }
};

// Rect lists its coordinates vertical first (top, left, bottom, right), while Box is left, top,
// right, bottom. These two helpers are the only places that reorder them.
Box toBox(const Rect& r) {
  return {r.left, r.top, r.right, r.bottom};
}
// Coordinates are cut back to 16 bits. The kEverywhere limits of -32768 and 32767 still fit, so
// they survive the round trip.
Rect toRect(const Box& b) {
  return {static_cast<std::int16_t>(b.top), static_cast<std::int16_t>(b.left), static_cast<std::int16_t>(b.bottom),
          static_cast<std::int16_t>(b.right)};
}

// Keeps only the high byte of each 16-bit channel. For example, 0xFFFF becomes 0xFF and 0x8000
// becomes 0x80.
CColor toColor(const RGBColor& c) {
  return MakeCColor(static_cast<std::uint8_t>(c.red >> 8), static_cast<std::uint8_t>(c.green >> 8),
                    static_cast<std::uint8_t>(c.blue >> 8));
}

constexpr std::uint32_t kPatternResourceType = 0x70706174;  // 'ppat'

// A null handle, or a handle whose master pointer is null, yields an empty span. A negative size
// from ZxGetHandleSize is clamped to zero, so decoders never see a negative length.
std::span<const std::uint8_t> handleBytes(KovaHandle handle) {
  if (!handle || !*handle) return {};
  const std::int32_t size = ZxGetHandleSize(handle);
  return {reinterpret_cast<const std::uint8_t*>(*handle), static_cast<std::size_t>(std::max(0, size))};
}

constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

}  // namespace

// A set of disjoint rectangles.
struct ZRegion {
  // Invariant: no two boxes overlap. add() and subtract() both keep it, so bounds() and paint()
  // can treat each box on its own without drawing a pixel twice.
  std::vector<Box> boxes;

  // Replaces the whole region with one box. An empty box leaves the region with no boxes, and
  // painting through an empty clip then draws nothing.
  void set(const Box& b) {
    boxes.clear();
    if (!b.empty()) boxes.push_back(b);
  }
  // Returns the smallest box around every piece. A region with no boxes gives the all-zero Box,
  // which toRect turns into an all-zero Rect.
  Box bounds() const {
    if (boxes.empty()) return {};
    Box r = boxes.front();
    for (const Box& b : boxes)
      r = {std::min(r.left, b.left), std::min(r.top, b.top), std::max(r.right, b.right), std::max(r.bottom, b.bottom)};
    return r;
  }
  // Each box that meets the cut is replaced by up to four leftovers: full-width bands above and
  // below the overlap, and side pieces beside it. For example, {0,0,10,10} cut by {3,3,6,6} leaves
  // {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and {6,3,10,6}, which are disjoint.
  void subtract(const Box& cut) {
    std::vector<Box> out;
    for (const Box& b : boxes) {
      const Box i = b.intersect(cut);
      if (i.empty()) {
        out.push_back(b);
        continue;
      }
      const Box pieces[] = {{b.left, b.top, b.right, i.top},
                            {b.left, i.bottom, b.right, b.bottom},
                            {b.left, i.top, i.left, i.bottom},
                            {i.right, i.top, b.right, i.bottom}};
      for (const Box& p : pieces)
        if (!p.empty()) out.push_back(p);
    }
    boxes = std::move(out);
  }
  // The new box's area is cut from the existing pieces before the box is appended, so the disjoint
  // invariant holds even when added boxes overlap.
  void add(const Box& b) {
    if (b.empty()) return;
    subtract(b);
    boxes.push_back(b);
  }
};

struct ZPixPat {
  // Without an image the pattern erases with the port's background colour.
  std::optional<kit::Image> image;
  bool solidForeground = false;
};

// Each offscreen port owns one of these. invalid collects the rectangles passed to
// ZX_InvalWindowRect until zellext::TakeInvalidArea reads and clears them.
struct ZWindow {
  OpaqueGrafPort* port = nullptr;
  ZRegion invalid;
};

// One offscreen raster plus the drawing state that the ZX_ setters change. Most calls act on
// whichever port port() returns, not on a port passed to them.
struct OpaqueGrafPort {
  kit::Image image;
  // portRect gives the local coordinates of the image's top-left pixel. paint() offsets by -left
  // and -top, so after ZX_SetOrigin local (left, top) still lands on pixel (0, 0).
  Rect portRect{};
  // The global position of the image's top-left pixel. toLocal and toGlobal use it with portRect
  // to convert mouse and point coordinates.
  Point global{};
  ZRegion clip;
  ZWindow window;
  Point pen{};
  Point penSize{1, 1};
  // Mode 8 is the default, and ZX_PenNormal puts it back. Nothing in this file reads penMode when
  // drawing.
  std::int16_t penMode = 8;
  RGBColor foreColor = kBlack;
  RGBColor backColor = kWhite;
  std::optional<kit::Image> backPattern;
  // textMode 0 makes drawTextAt erase the glyph box before drawing. textFace bit 0 selects bold.
  // textFont is stored and returned but does not affect which font is used; fontOf picks one by
  // size only.
  std::int16_t textFont = 0, textSize = 12, textFace = 0, textMode = 1;
};

struct ZPolygon {
  std::vector<Point> points;
};

// procId selects the look in drawControl: 0 is a push button, 1 is a check box, and any other
// value is a radio button.
struct ZControl {
  ZWindow* window = nullptr;
  Rect bounds{};
  std::string title;
  bool visible = false;
  std::int16_t value = 0, minimum = 0, maximum = 1, procId = 0;
  std::intptr_t reference = 0;
  bool highlighted = false;
};

struct ZMenu {
  ZMenuDefProc procedure = nullptr;
  std::int16_t id = 0;
  std::intptr_t reference = 0;
  std::int16_t width = 0, height = 0;
  bool inserted = false;
};

// The host's device record keeps its rectangle 34 bytes in.
struct ZDevice {
  // Padding that places rect 34 bytes into the record, where host code reads a device's bounds.
  // The static_assert below fails the build if the layout changes.
  unsigned char header[34] = {};
  Rect rect{};
  ZDevice* next = nullptr;
};
static_assert(offsetof(ZDevice, rect) == 34);

struct ZTEState {
  std::string text;
  // Points into textBuffer, which syncText rebuilds after every change. ZX_TEGetText therefore
  // hands out the address of this field, and callers must dereference it afresh rather than keep
  // the old char*.
  char* textPointer = nullptr;
  std::vector<char> textBuffer;
  std::int16_t justification = 0;
  bool caretOn = false;
  OpaqueGrafPort* port = nullptr;
  std::int16_t anchor = 0;
};

// The host's text-edit record: views read the text length at byte 60.
struct ZTERecord {
  Rect destRect{};
  Rect viewRect{};
  Rect selRect{};
  std::int16_t lineHeight = 0;
  std::int16_t fontAscent = 0;
  Point selPoint{};
  std::int16_t selStart = 0;
  std::int16_t selEnd = 0;
  std::int16_t active = 0;
  // Padding: three 8-byte Rects, five int16 fields and a 4-byte Point come to 38 bytes, and these
  // 22 bytes bring teLength to offset 60, as the static_assert checks.
  unsigned char reserved[22] = {};
  std::int16_t teLength = 0;
  ZTEState* state = nullptr;
};
static_assert(offsetof(ZTERecord, teLength) == 60);

namespace {

// State shared by every function in this file. current is the port that drawing calls use; ops is
// the log the tests read; script is the queue of mouse samples that ZX_Button consumes;
// openPolygon receives line segments instead of pixels while it is set.
struct World {
  OpaqueGrafPort* current = nullptr;
  std::vector<zellext::DrawOp> ops;
  std::deque<zellext::MouseSample> script;
  Point mouse{};
  bool buttonDown = false;
  std::string scrap;
  bool scrapHasText = false;
  std::vector<ZMenu*> menus;
  std::int16_t menuFont = 0, menuFontSize = 12;
  ZPolygon* openPolygon = nullptr;
  std::unique_ptr<OpaqueGrafPort> screen;
  ZDevice device;
  ZRegion gray;
};

// A function-local static, so the world is built on first use regardless of static initialization
// order.
World& world() {
  static World instance;
  return instance;
}

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// The screen port is made lazily at 1280x1024. ResetDrawWorld drops it, and the next call here
// creates a fresh all-white screen.
OpaqueGrafPort* screenPort() {
  World& w = world();
  if (!w.screen) w.screen.reset(zellext::NewOffscreenPort(kScreenWidth, kScreenHeight));
  return w.screen.get();
}

// Falls back to the screen port when no port is set, so drawing calls always have a target.
// ZX_GetPort, in contrast, reports the raw value, which may be null.
OpaqueGrafPort* port() {
  World& w = world();
  return w.current ? w.current : screenPort();
}

const kit::PixelFont& fontOf(const OpaqueGrafPort& p) {
  return kit::PixelFont::forSize(p.textSize);
}
bool bold(const OpaqueGrafPort& p) {
  return (p.textFace & 1) != 0;
}

// Bold text is drawn twice, one pixel apart, so its width grows by one pixel per character. For
// example, 5 characters of 6-pixel advance measure 30, or 35 in bold.
int textWidthOf(const OpaqueGrafPort& p, std::string_view text) {
  if (text.empty()) return 0;
  return fontOf(p).textWidth(text) + (bold(p) ? static_cast<int>(text.size()) : 0);
}

// Takes the colours and text face from the current port at the time of the call. Callers therefore
// log before changing any state, and teDraw and drawControl log inside withPort so the right port
// is recorded.
void logOp(std::int16_t ordinal, const char* name, const Rect& rect, Point from = {}, Point to = {},
           std::string text = {}) {
  const OpaqueGrafPort& p = *port();
  zellext::DrawOp op;
  op.ordinal = ordinal;
  op.name = name;
  op.port = &p;
  op.rect = rect;
  op.from = from;
  op.to = to;
  op.foreColor = p.foreColor;
  op.backColor = p.backColor;
  op.textStyle = p.textFace;
  op.text = std::move(text);
  world().ops.push_back(std::move(op));
}

// Runs `draw` once for each rectangle of the port's clip (limited to the port and to `limit`),
// with a draw context in port coordinates.
void paint(OpaqueGrafPort& p, const Box& limit, const std::function<void(CDrawContext&)>& draw) {
  // Each clip box is cut to the port's own rectangle and to limit, and gets a fresh context
  // clipped to that area. A clip of three boxes runs draw three times, and a clip with no boxes
  // runs it never.
  const Box portBox = toBox(p.portRect);
  for (const Box& b : p.clip.boxes) {
    const Box area = b.intersect(portBox).intersect(limit);
    if (area.empty()) continue;
    CDrawContext context(p.image);
    // The offset maps port coordinates to image pixels. With portRect.left = 10, local x = 10 is
    // drawn at pixel 0.
    context.setOffset(CPoint(-p.portRect.left, -p.portRect.top));
    context.setClipRect(area.toCRect());
    draw(context);
  }
}

// Covers the whole 16-bit coordinate range. It is passed as limit when only the clip and the
// port's rectangle should bound the drawing.
constexpr Box kEverywhere{-32768, -32768, 32767, 32767};

// box serves both as the paint limit and as the rectangle filled, so nothing outside it is touched
// even when the kit fills beyond the clip.
void fillBox(OpaqueGrafPort& p, const Box& box, const CColor& color) {
  paint(p, box, [&](CDrawContext& c) {
    c.setFillColor(color);
    c.fillRect(box.toCRect());
  });
}

// Erases with the background pattern when the port has one, else with the background colour.
void eraseBox(OpaqueGrafPort& p, const Box& box) {
  // An empty box returns before any image is allocated. This matters because callers pass clipped
  // boxes that are often empty.
  if (box.empty()) return;
  if (!p.backPattern) {
    fillBox(p, box, toColor(p.backColor));
    return;
  }
  const kit::Image& pattern = *p.backPattern;
  kit::Image tiles(box.right - box.left, box.bottom - box.top);
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      // Tiles are anchored to the port's top-left corner, not to the box, so neighbouring erases
      // line up. The double modulo keeps negative offsets in range: -3 with an 8-pixel pattern
      // gives 5.
      const int px = ((x - p.portRect.left) % pattern.width() + pattern.width()) % pattern.width();
      const int py = ((y - p.portRect.top) % pattern.height() + pattern.height()) % pattern.height();
      tiles.setPixel(x - box.left, y - box.top, pattern.pixel(px, py));
    }
  const CBitmap bitmap(std::move(tiles));
  paint(p, box, [&](CDrawContext& c) { c.drawBitmap(bitmap, box.toCRect()); });
}

// Horizontal extent of an oval at one row, or an empty span.
std::pair<int, int> ovalSpan(const Box& b, int y) {
  // The sample is taken at the row's centre (y + 0.5). For a 10x10 box at row 0, dy = -0.9, the
  // half-width is about 2.18 around centre 5, and the span runs from 3 to 7. Rows whose centre
  // lies at or beyond the top or bottom give {0, 0}.
  const double rx = (b.right - b.left) / 2.0;
  const double ry = (b.bottom - b.top) / 2.0;
  if (rx <= 0 || ry <= 0) return {0, 0};
  const double dy = (y + 0.5 - (b.top + ry)) / ry;
  if (std::abs(dy) >= 1) return {0, 0};
  const double half = rx * std::sqrt(1 - dy * dy);
  const double cx = b.left + rx;
  return {static_cast<int>(std::lround(cx - half)), static_cast<int>(std::lround(cx + half))};
}

void fillSpans(OpaqueGrafPort& p, const Box& box, const std::function<void(int, int, int)>& span) {
  (void)p;
  // Calls span once per row of the box that has a non-empty oval span. The port parameter is not
  // used.
  for (int y = box.top; y < box.bottom; ++y) {
    const auto [from, to] = ovalSpan(box, y);
    if (to > from) span(y, from, to);
  }
}

void drawLine(OpaqueGrafPort& p, Point from, Point to) {
  // While a polygon is open, line calls record vertices instead of drawing or logging. The first
  // segment also stores its start point, so consecutive LineTo calls build a closed outline.
  if (world().openPolygon) {
    auto& points = world().openPolygon->points;
    if (points.empty()) points.push_back(from);
    points.push_back(to);
    return;
  }
  // The logged box is the bounding box of both end points, widened by the pen size on its right
  // and bottom sides.
  const Box box{std::min(from.h, to.h), std::min(from.v, to.v), std::max(from.h, to.h) + p.penSize.h,
                std::max(from.v, to.v) + p.penSize.v};
  logOp(6716, "LineTo", toRect(box), from, to);
  paint(p, kEverywhere, [&](CDrawContext& c) {
    c.setFrameColor(toColor(p.foreColor));
    c.setLineWidth(1);
    c.setDrawMode(kAliasing);
    // A thick pen is drawn as penSize.h times penSize.v one-pixel lines, each shifted by one
    // offset. A 2x2 pen draws four parallel lines.
    for (int dy = 0; dy < p.penSize.v; ++dy)
      for (int dx = 0; dx < p.penSize.h; ++dx)
        c.drawLine(CPoint(from.h + dx, from.v + dy), CPoint(to.h + dx, to.v + dy));
  });
}

void drawTextAt(OpaqueGrafPort& p, std::string_view text, Point origin, const Box& limit) {
  if (text.empty()) return;
  // The kit takes a NUL-terminated string, and a string_view into the caller's buffer need not end
  // at count, so a copy is made.
  const std::string copy(text);
  const kit::PixelFont& font = fontOf(p);
  const int width = textWidthOf(p, text);
  // The erased box runs from ascent above the baseline to descent below it, over the measured
  // width, and is cut to limit so text boxes never erase outside their area.
  if (p.textMode == 0)
    eraseBox(p, Box{origin.h, origin.v - font.ascent(), origin.h + width, origin.v + font.descent()}.intersect(limit));
  paint(p, limit, [&](CDrawContext& c) {
    c.setFontColor(toColor(p.foreColor));
    c.setFont(kNormalFont, p.textSize);
    c.drawString(copy.c_str(), CPoint(origin.h, origin.v));
    // Faux bold: the second pass one pixel to the right is the pixel that textWidthOf adds per
    // character.
    if (bold(p)) c.drawString(copy.c_str(), CPoint(origin.h + 1, origin.v));
  });
}

// Blits `image` scaled into `box`.
void drawScaled(OpaqueGrafPort& p, const kit::Image& image, const Box& box) {
  if (box.empty() || image.empty()) return;
  // Nearest-neighbour scaling. A 16-pixel-wide image drawn 32 wide samples source column x*16/32,
  // so destination columns 4 and 5 both take source column 2.
  kit::Image scaled(box.right - box.left, box.bottom - box.top);
  for (int y = 0; y < scaled.height(); ++y)
    for (int x = 0; x < scaled.width(); ++x)
      scaled.setPixel(x, y, image.pixel(x * image.width() / scaled.width(), y * image.height() / scaled.height()));
  const CBitmap bitmap(std::move(scaled));
  paint(p, box, [&](CDrawContext& c) { c.drawBitmap(bitmap, box.toCRect()); });
}

// Point is ordered {v, h}. For a port whose global top-left is (h 200, v 100) and whose portRect
// starts at (0, 0), global (h 250, v 130) becomes local (h 50, v 30). toGlobal is the exact
// inverse.
Point toLocal(const OpaqueGrafPort& p, Point global) {
  return {static_cast<std::int16_t>(global.v - p.global.v + p.portRect.top),
          static_cast<std::int16_t>(global.h - p.global.h + p.portRect.left)};
}

Point toGlobal(const OpaqueGrafPort& p, Point local) {
  return {static_cast<std::int16_t>(local.v - p.portRect.top + p.global.v),
          static_cast<std::int16_t>(local.h - p.portRect.left + p.global.h)};
}

// Runs with `p` as the current port and puts the previous one back.
template <class Body>
void withPort(OpaqueGrafPort* p, Body&& body) {
  // Lets a function draw into a record's own port, so that logOp and port() see it, without
  // leaving the caller's current port changed.
  OpaqueGrafPort* saved = world().current;
  world().current = p;
  body();
  world().current = saved;
}

}  // namespace

namespace zellext {

const std::vector<DrawOp>& DrawOps() {
  return world().ops;
}
void ClearDrawOps() {
  world().ops.clear();
}

// The caller owns the port and frees it with DisposeOffscreenPort. It starts white, its clip
// covers everything, and its window points back at it so ZX_GetWindowFromPort and invalidation
// work at once.
OpaqueGrafPort* NewOffscreenPort(int width, int height, Point globalTopLeft) {
  auto* p = new OpaqueGrafPort;
  p->image = kit::Image(width, height, kWhiteCColor);
  p->portRect = {0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
  p->global = globalTopLeft;
  p->clip.set(kEverywhere);
  p->window.port = p;
  return p;
}

// Clears current first, so later drawing calls fall back to the screen port rather than reaching
// the deleted port.
void DisposeOffscreenPort(OpaqueGrafPort* p) {
  if (world().current == p) world().current = nullptr;
  delete p;
}

const kit::Image& PortImage(const OpaqueGrafPort* p) {
  return p->image;
}

// Returns the bounding rectangle of all invalidated areas since the last call and empties the set.
// With nothing invalidated, the result is the all-zero Rect.
Rect TakeInvalidArea(OpaqueGrafPort* p) {
  const Box bounds = p->window.invalid.bounds();
  p->window.invalid.boxes.clear();
  return toRect(bounds);
}

// Sets the position and state that ZX_GetMouse and ZX_PopUpMenuSelect read directly. Queued
// samples take over as ZX_Button consumes them.
void SetMousePosition(Point global, bool down) {
  world().mouse = global;
  world().buttonDown = down;
}

void QueueMouse(std::span<const MouseSample> samples) {
  world().script.insert(world().script.end(), samples.begin(), samples.end());
}

// Presses at from, then queues steps samples evenly from from to to with the button down, then a
// release at to. From (h 0, v 0) to (h 100, v 50) in 4 steps gives (25, 12), (50, 25), (75, 37)
// and (100, 50), then the release. A step count below 1 is treated as 1.
void QueueDrag(Point from, Point to, int steps) {
  SetMousePosition(from, true);
  std::vector<MouseSample> samples;
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i)
    samples.push_back({{static_cast<std::int16_t>(from.v + (to.v - from.v) * i / steps),
                        static_cast<std::int16_t>(from.h + (to.h - from.h) * i / steps)},
                       true});
  samples.push_back({to, false});
  QueueMouse(samples);
}

std::size_t PendingMouseSamples() {
  return world().script.size();
}

// Marks text as present even when it is empty, so ZX_GetScrapFlavorSize then reports a size of 0
// with success.
void SetScrapText(const std::string& text) {
  world().scrap = text;
  world().scrapHasText = true;
}

// Clears the port, log, mouse, scrap, menu font and open polygon, and drops the screen port. The
// menu list, device record and gray region are not touched here.
void ResetDrawWorld() {
  World& w = world();
  w.current = nullptr;
  w.ops.clear();
  w.script.clear();
  w.mouse = {};
  w.buttonDown = false;
  w.scrap.clear();
  w.scrapHasText = false;
  w.menuFont = 0;
  w.menuFontSize = 12;
  w.openPolygon = nullptr;
  w.screen.reset();
}

}  // namespace zellext

extern "C" {

// Returns false and stores the all-zero Rect when the rectangles do not overlap, because
// Box::intersect normalises an empty result.
bool ZX_SectRect(const Rect* a, const Rect* b, Rect* out) {
  ZxTraceCall(459);
  const Box r = toBox(*a).intersect(toBox(*b));
  *out = toRect(r);
  return !r.empty();
}

void ZX_UnionRect(const Rect* a, const Rect* b, Rect* out) {
  ZxTraceCall(6728);
  *out = {std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
          std::max(a->right, b->right)};
}

// Half open: a point on the right or bottom edge is outside. In the 10x10 rect at the origin, h =
// 9 is inside and h = 10 is not.
bool ZX_PtInRect(Point point, const Rect* rect) {
  ZxTraceCall(6722);
  return point.h >= rect->left && point.h < rect->right && point.v >= rect->top && point.v < rect->bottom;
}

// dh and dv move each pair of sides inward; negative values grow the rectangle. If it inverts or
// empties, it becomes all zeros. Insetting a 4-wide rect by 2 gives left 2 and right 2, which is
// reset to zeros.
void ZX_InsetRect(Rect* rect, std::int16_t dh, std::int16_t dv) {
  ZxTraceCall(6713);
  rect->left = static_cast<std::int16_t>(rect->left + dh);
  rect->right = static_cast<std::int16_t>(rect->right - dh);
  rect->top = static_cast<std::int16_t>(rect->top + dv);
  rect->bottom = static_cast<std::int16_t>(rect->bottom - dv);
  if (rect->right <= rect->left || rect->bottom <= rect->top) *rect = {};
}

void ZX_OffsetRect(Rect* rect, std::int16_t dh, std::int16_t dv) {
  ZxTraceCall(6719);
  rect->left = static_cast<std::int16_t>(rect->left + dh);
  rect->right = static_cast<std::int16_t>(rect->right + dh);
  rect->top = static_cast<std::int16_t>(rect->top + dv);
  rect->bottom = static_cast<std::int16_t>(rect->bottom + dv);
}

// Arguments come left, top, right, bottom, but the Rect is stored top, left, bottom, right.
void ZX_SetRect(Rect* rect, std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
  ZxTraceCall(6725);
  *rect = {top, left, bottom, right};
}

bool ZX_EqualPt(Point a, Point b) {
  ZxTraceCall(860);
  return a.h == b.h && a.v == b.v;
}
// Both conversions use the current port, or the screen port when none is set.
void ZX_LocalToGlobal(Point* point) {
  ZxTraceCall(361);
  *point = toGlobal(*port(), *point);
}
void ZX_GlobalToLocal(Point* point) {
  ZxTraceCall(321);
  *point = toLocal(*port(), *point);
}

// Degrees clockwise from straight up, as the host measures them on the rectangle's own proportions.
void ZX_PtToAngle(const Rect* rect, Point point, std::int16_t* degrees) {
  ZxTraceCall(717);
  // Offsets are divided by the width and height, so an oval's edge maps evenly to angles. In a
  // 100x100 rect, (h 100, v 50) gives atan2(0.5, 0) = 90, and (h 50, v 0) gives 0. The % 360 folds
  // a rounding result of 360 back to 0. A zero-width or zero-height rect is treated as one pixel
  // so the divisions stay finite.
  const double cx = (rect->left + rect->right) / 2.0;
  const double cy = (rect->top + rect->bottom) / 2.0;
  const double w = std::max(1, rect->right - rect->left);
  const double h = std::max(1, rect->bottom - rect->top);
  const double dx = (point.h - cx) / w;
  const double dy = (point.v - cy) / h;
  double angle = std::atan2(dx, -dy) * 180.0 / 3.14159265358979323846;
  if (angle < 0) angle += 360;
  *degrees = static_cast<std::int16_t>(static_cast<int>(angle) % 360);
}

// Reports the raw current port, which is null until ZX_SetPort is called, even though drawing
// calls fall back to the screen port.
void ZX_GetPort(OpaqueGrafPort** p) {
  ZxTraceCall(314);
  *p = world().current;
}
void ZX_SetPort(OpaqueGrafPort* p) {
  ZxTraceCall(6724);
  world().current = p;
}
void ZX_GetPortBounds(OpaqueGrafPort* p, Rect* bounds) {
  ZxTraceCall(7002);
  *bounds = p->portRect;
}

// Keeps the port's size and moves its top-left to (h, v). A 200x100 port set to origin (10, 20)
// gets top 20, left 10, bottom 120 and right 210, and drawing at local (10, 20) then hits pixel
// (0, 0).
void ZX_SetOrigin(std::int16_t h, std::int16_t v) {
  ZxTraceCall(732);
  OpaqueGrafPort& p = *port();
  const std::int16_t height = p.portRect.bottom - p.portRect.top;
  const std::int16_t width = p.portRect.right - p.portRect.left;
  p.portRect = {v, h, static_cast<std::int16_t>(v + height), static_cast<std::int16_t>(h + width)};
}

// A null port gives a null window, and ZX_InvalWindowRect ignores a null window.
ZWindow* ZX_GetWindowFromPort(OpaqueGrafPort* p) {
  ZxTraceCall(7130);
  return p ? &p->window : nullptr;
}

void ZX_InvalWindowRect(ZWindow* window, const Rect* rect) {
  ZxTraceCall(6842);
  if (window) window->invalid.add(toBox(*rect));
}

ZRegion* ZX_NewRgn() {
  ZxTraceCall(387);
  return new ZRegion;
}
void ZX_DisposeRgn(ZRegion* region) {
  ZxTraceCall(248);
  delete region;
}
// Copies the port's clip into the caller's region, so changes to that region do not reach the port
// until ZX_SetClip copies it back.
void ZX_GetClip(ZRegion* region) {
  ZxTraceCall(649);
  *region = port()->clip;
}
void ZX_SetClip(ZRegion* region) {
  ZxTraceCall(465);
  port()->clip = *region;
}
// Replaces the clip with a single rectangle. An empty rectangle clips away all drawing.
void ZX_ClipRect(const Rect* rect) {
  ZxTraceCall(224);
  port()->clip.set(toBox(*rect));
}
void ZX_RectRgn(ZRegion* region, const Rect* rect) {
  ZxTraceCall(454);
  region->set(toBox(*rect));
}

// Works on a copy of a and assigns out only at the end, so out may be the same region as a or b.
void ZX_DiffRgn(ZRegion* a, ZRegion* b, ZRegion* out) {
  ZxTraceCall(244);
  ZRegion result = *a;
  for (const Box& cut : b->boxes) result.subtract(cut);
  *out = std::move(result);
}

void ZX_GetRegionBounds(ZRegion* region, Rect* bounds) {
  ZxTraceCall(7051);
  *bounds = toRect(region->bounds());
}

// Only the part of the rectangle inside the port is scrolled. For area {0,0,100,50} with dv = 10,
// rows 10 to 49 take rows 0 to 39. Rows 0 to 9 have their source outside the area, so they are
// left as they were and then erased as the exposed band {0,0,100,10}.
void ZX_ScrollRect(const Rect* rect, std::int16_t dh, std::int16_t dv, ZRegion* uncovered) {
  ZxTraceCall(458);
  OpaqueGrafPort& p = *port();
  const Box area = toBox(*rect).intersect(toBox(p.portRect));
  // The logged from point carries dv in v and dh in h, so a test can read the scroll distance.
  logOp(458, "ScrollRect", toRect(area), {dv, dh});
  if (area.empty()) {
    if (uncovered) uncovered->boxes.clear();
    return;
  }
  // Pixels are read from a snapshot, so overlapping source and destination rows are not read after
  // they have been overwritten.
  const kit::Image before = p.image;
  const int ox = -p.portRect.left, oy = -p.portRect.top;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const int sx = x - dh, sy = y - dv;
      if (sx >= area.left && sx < area.right && sy >= area.top && sy < area.bottom)
        p.image.setPixel(x + ox, y + oy, before.pixel(sx + ox, sy + oy));
    }
  ZRegion exposed;
  exposed.set(area);
  // Whatever the shifted area no longer covers is exposed. It is erased with the background and
  // handed back through uncovered when the caller supplies one.
  exposed.subtract(Box{area.left + dh, area.top + dv, area.right + dh, area.bottom + dv});
  for (const Box& b : exposed.boxes) eraseBox(p, b);
  if (uncovered) *uncovered = std::move(exposed);
}

void ZX_RGBForeColor(const RGBColor* color) {
  ZxTraceCall(456);
  port()->foreColor = *color;
}
void ZX_GetForeColor(RGBColor* color) {
  ZxTraceCall(868);
  *color = port()->foreColor;
}
void ZX_RGBBackColor(const RGBColor* color) {
  ZxTraceCall(721);
  port()->backColor = *color;
}
void ZX_GetBackColor(RGBColor* color) {
  ZxTraceCall(865);
  *color = port()->backColor;
}

// The host's predefined colours as the views use them: 33 black, 30 white.
void ZX_ForeColor(std::int32_t predefined) {
  ZxTraceCall(643);
  // Any value other than 30 gives black.
  port()->foreColor = predefined == 30 ? kWhite : kBlack;
}
void ZX_BackColor(std::int32_t predefined) {
  ZxTraceCall(621);
  // Any value other than 33 gives white.
  port()->backColor = predefined == 33 ? kBlack : kWhite;
}

void ZX_PenMode(std::int16_t mode) {
  ZxTraceCall(430);
  port()->penMode = mode;
}

void ZX_PenNormal() {
  ZxTraceCall(431);
  OpaqueGrafPort& p = *port();
  p.penSize = {1, 1};
  p.penMode = 8;
}

void ZX_PenSize(std::int16_t width, std::int16_t height) {
  ZxTraceCall(433);
  // Negative sizes are clamped to 0. A zero pen draws no line copies in drawLine and no bands in
  // ZX_FrameRect.
  port()->penSize = {std::max<std::int16_t>(0, height), std::max<std::int16_t>(0, width)};
}

ZPixPat* ZX_NewPixPat() {
  ZxTraceCall(1150);
  return new ZPixPat;
}
// Copies only the image. solidForeground in copy is left unchanged.
void ZX_GetPortBackPixPat(OpaqueGrafPort* p, ZPixPat* copy) {
  ZxTraceCall(7018);
  copy->image = p->backPattern;
}
void ZX_SetPortBackPixPat(OpaqueGrafPort* p, ZPixPat* pattern) {
  ZxTraceCall(7034);
  p->backPattern = pattern ? pattern->image : std::nullopt;
}

// A static pattern with no image, so a port given it erases with its background colour. When
// pattern is non-null it receives a copy, and the returned pointer must not be deleted, which
// ZX_DisposePixPat respects.
ZPixPat* ZX_GetQDGlobalsWhite(ZPixPat* pattern) {
  ZxTraceCall(7047);
  static ZPixPat white;
  if (pattern) *pattern = white;
  return &white;
}

void ZX_BackPat(ZPixPat* pattern) {
  ZxTraceCall(1053);
  port()->backPattern = pattern ? pattern->image : std::nullopt;
}

// The resource is released whether or not decoding works. On success the caller owns the new
// pattern and frees it with ZX_DisposePixPat. A missing resource or a failed decode gives null.
ZPixPat* ZX_GetPixPat(std::int16_t id) {
  ZxTraceCall(2230);
  KovaHandle resource = ZxGetResource(kPatternResourceType, id);
  if (!resource) return nullptr;
  auto image = zellext::DecodePattern(handleBytes(resource));
  ZxReleaseResource(resource);
  if (!image) return nullptr;
  auto* pattern = new ZPixPat;
  pattern->image = std::move(*image);
  return pattern;
}

void ZX_DisposePixPat(ZPixPat* pattern) {
  ZxTraceCall(1120);
  // The two static patterns are never deleted. These checks call the globals getters, which record
  // their own ordinals in the trace.
  if (pattern != ZX_GetQDGlobalsWhite(nullptr) && pattern != ZX_GetQDGlobalsBlack(nullptr)) delete pattern;
}

void ZX_EraseRect(const Rect* rect) {
  ZxTraceCall(265);
  // Logged before drawing, with the rectangle as passed, not as clipped.
  logOp(265, "EraseRect", *rect);
  eraseBox(*port(), toBox(*rect));
}

void ZX_PaintRect(const Rect* rect) {
  ZxTraceCall(404);
  logOp(404, "PaintRect", *rect);
  fillBox(*port(), toBox(*rect), toColor(port()->foreColor));
}

void ZX_FrameRect(const Rect* rect) {
  ZxTraceCall(6708);
  logOp(6708, "FrameRect", *rect);
  OpaqueGrafPort& p = *port();
  const Box b = toBox(*rect);
  // Each band is clamped inside the rectangle, so a pen thicker than half the rectangle fills it
  // instead of spilling out. With a 2-pixel pen on {0,0,10,10}, the top band is {0,0,10,2} and the
  // right band is {8,0,10,10}.
  const int w = p.penSize.h, h = p.penSize.v;
  const CColor color = toColor(p.foreColor);
  fillBox(p, {b.left, b.top, b.right, std::min(b.bottom, b.top + h)}, color);
  fillBox(p, {b.left, std::max(b.top, b.bottom - h), b.right, b.bottom}, color);
  fillBox(p, {b.left, b.top, std::min(b.right, b.left + w), b.bottom}, color);
  fillBox(p, {std::max(b.left, b.right - w), b.top, b.right, b.bottom}, color);
}

void ZX_EraseOval(const Rect* rect) {
  ZxTraceCall(634);
  logOp(634, "EraseOval", *rect);
  OpaqueGrafPort& p = *port();
  fillSpans(p, toBox(*rect), [&](int y, int from, int to) { eraseBox(p, {from, y, to, y + 1}); });
}

void ZX_FrameOval(const Rect* rect) {
  ZxTraceCall(645);
  logOp(645, "FrameOval", *rect);
  OpaqueGrafPort& p = *port();
  const Box outer = toBox(*rect);
  // The inner oval is the outer one shrunk by the pen size. If that leaves it empty, every row is
  // filled solid.
  const Box inner{outer.left + p.penSize.h, outer.top + p.penSize.v, outer.right - p.penSize.h,
                  outer.bottom - p.penSize.v};
  const CColor color = toColor(p.foreColor);
  fillSpans(p, outer, [&](int y, int from, int to) {
    auto [innerFrom, innerTo] = inner.empty() ? std::pair<int, int>{0, 0} : ovalSpan(inner, y);
    // Rows above or below the inner oval, or where its span is empty, are filled across the whole
    // outer span. Other rows fill only the two pieces between the outer and inner edges.
    if (innerTo <= innerFrom || y < inner.top || y >= inner.bottom) {
      fillBox(p, {from, y, to, y + 1}, color);
      return;
    }
    fillBox(p, {from, y, innerFrom, y + 1}, color);
    fillBox(p, {innerTo, y, to, y + 1}, color);
  });
}

void ZX_MoveTo(std::int16_t h, std::int16_t v) {
  ZxTraceCall(6740);
  port()->pen = {v, h};
}

// The pen moves to the end point even while a polygon is open and nothing is drawn.
void ZX_LineTo(std::int16_t h, std::int16_t v) {
  ZxTraceCall(6716);
  OpaqueGrafPort& p = *port();
  const Point to{v, h};
  drawLine(p, p.pen, to);
  p.pen = to;
}

void ZX_Move(std::int16_t dh, std::int16_t dv) {
  ZxTraceCall(693);
  Point& pen = port()->pen;
  pen = {static_cast<std::int16_t>(pen.v + dv), static_cast<std::int16_t>(pen.h + dh)};
}

// Goes through ZX_LineTo, so the trace records 688 followed by 6716, and the relative end point
// wraps at 16 bits.
void ZX_Line(std::int16_t dh, std::int16_t dv) {
  ZxTraceCall(688);
  const Point pen = port()->pen;
  ZX_LineTo(static_cast<std::int16_t>(pen.h + dh), static_cast<std::int16_t>(pen.v + dv));
}

// From here on, ZX_LineTo calls add vertices to the returned polygon. Opening another polygon only
// redirects the recording; the earlier one stays with the caller.
ZPolygon* ZX_OpenPoly() {
  ZxTraceCall(699);
  world().openPolygon = new ZPolygon;
  return world().openPolygon;
}

// Stops recording but keeps the polygon, which the caller still owns until ZX_KillPoly.
void ZX_ClosePoly() {
  ZxTraceCall(624);
  world().openPolygon = nullptr;
}

ZPixPat* ZX_GetQDGlobalsBlack(ZPixPat* pattern) {
  ZxTraceCall(7046);
  static ZPixPat black{std::nullopt, true};
  if (pattern) *pattern = black;
  return &black;
}

// Even-odd scanline fill through pixel centres, one kit rectangle per span.
void ZX_FillPoly(ZPolygon* polygon, ZPixPat* pattern) {
  ZxTraceCall(1058);
  // Fewer than three points, or a null polygon, draws and logs nothing.
  if (!polygon || polygon->points.size() < 3) return;
  OpaqueGrafPort& p = *port();
  const auto& pts = polygon->points;
  int top = pts[0].v, bottom = pts[0].v, left = pts[0].h, right = pts[0].h;
  for (const Point& pt : pts) {
    top = std::min<int>(top, pt.v);
    bottom = std::max<int>(bottom, pt.v);
    left = std::min<int>(left, pt.h);
    right = std::max<int>(right, pt.h);
  }
  logOp(1058, "FillPoly", toRect({left, top, right, bottom}));
  // A pattern with an image fills with that image's top-left pixel. A pattern without one, such as
  // the black and white globals, fills with the port's foreground colour.
  const CColor color = pattern && pattern->image ? pattern->image->pixel(0, 0) : toColor(p.foreColor);
  for (int y = top; y < bottom; ++y) {
    const double cy = y + 0.5;
    std::vector<double> crossings;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Point a = pts[i], b = pts[(i + 1) % pts.size()];
      // Each edge counts at a row only when its end points lie on opposite sides of the row
      // centre. Horizontal edges never count, and a vertex shared by two edges is counted exactly
      // once.
      if ((a.v <= cy) == (b.v <= cy)) continue;
      crossings.push_back(a.h + (cy - a.v) * (b.h - a.h) / static_cast<double>(b.v - a.v));
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // A pixel is filled when its centre lies between a pair of crossings. Crossings at 2.0 and
      // 8.0 give ceil(1.5) = 2 to ceil(7.5) = 8, which are pixels 2 to 7, whose centres run from
      // 2.5 to 7.5.
      const int from = static_cast<int>(std::ceil(crossings[i] - 0.5));
      const int to = static_cast<int>(std::ceil(crossings[i + 1] - 0.5));
      if (to > from) fillBox(p, {from, y, to, y + 1}, color);
    }
  }
}

// Clears the open pointer first, so later line calls do not write into freed memory.
void ZX_KillPoly(ZPolygon* polygon) {
  if (world().openPolygon == polygon) world().openPolygon = nullptr;
  delete polygon;
}

// A picture that does not decode is logged but not drawn.
void ZX_DrawPicture(KovaHandle picture, const Rect* rect) {
  ZxTraceCall(259);
  logOp(259, "DrawPicture", *rect);
  const auto image = zellext::DecodePicture(handleBytes(picture));
  if (image) drawScaled(*port(), *image, toBox(*rect));
}

// Decodes the icon with black and white as its two colours, then stretches it into the rectangle.
void ZX_PlotIcon(const Rect* rect, KovaHandle icon) {
  ZxTraceCall(707);
  logOp(707, "PlotIcon", *rect);
  const auto image = zellext::DecodeIcon(handleBytes(icon), kBlackCColor, kWhiteCColor);
  if (image) drawScaled(*port(), *image, toBox(*rect));
}

void ZX_TextFont(std::int16_t font) {
  ZxTraceCall(518);
  port()->textFont = font;
}
void ZX_TextSize(std::int16_t size) {
  ZxTraceCall(520);
  port()->textSize = size;
}
void ZX_TextFace(std::int16_t style) {
  ZxTraceCall(755);
  port()->textFace = style;
}
void ZX_TextMode(std::int16_t mode) {
  ZxTraceCall(519);
  port()->textMode = mode;
}
std::int16_t ZX_GetPortTextFont(OpaqueGrafPort* p) {
  ZxTraceCall(7008);
  return p->textFont;
}
std::int16_t ZX_GetPortTextSize(OpaqueGrafPort* p) {
  ZxTraceCall(7011);
  return p->textSize;
}
std::int16_t ZX_GetPortTextFace(OpaqueGrafPort* p) {
  ZxTraceCall(7009);
  return p->textFace;
}
std::int16_t ZX_GetPortTextMode(OpaqueGrafPort* p) {
  ZxTraceCall(7022);
  return p->textMode;
}
// Reads the same field as ZX_GetPortTextMode; no separate saved mode is kept.
std::int16_t ZX_GetPortSavedTextMode(OpaqueGrafPort* p) {
  ZxTraceCall(7010);
  return p->textMode;
}

void ZX_GetFontInfo(FontInfo* info) {
  ZxTraceCall(542);
  const OpaqueGrafPort& p = *port();
  const kit::PixelFont& font = fontOf(p);
  int widest = 0;
  // The widest advance is taken over printable ASCII (32 to 126), plus one pixel in bold to match
  // textWidthOf.
  for (char c = 32; c < 127; ++c) widest = std::max(widest, font.advance(c));
  info->ascent = static_cast<std::int16_t>(font.ascent());
  info->descent = static_cast<std::int16_t>(font.descent());
  info->widMax = static_cast<std::int16_t>(widest + (bold(p) ? 1 : 0));
  // Fixed at one pixel, matching the extra pixel that ZX_TETextBox adds to each line's height.
  info->leading = 1;
}

std::int16_t ZX_TextWidth(const char* text, std::int16_t first, std::int16_t count) {
  ZxTraceCall(756);
  // A null text or a count of zero or less gives 0. first is an offset into text and is not
  // range-checked here.
  if (!text || count <= 0) return 0;
  return static_cast<std::int16_t>(
      textWidthOf(*port(), std::string_view(text + first, static_cast<std::size_t>(count))));
}

// The text is length-prefixed: byte 0 is the count and the characters follow it.
std::int16_t ZX_StringWidth(const unsigned char* text) {
  ZxTraceCall(501);
  return text ? ZX_TextWidth(reinterpret_cast<const char*>(text + 1), 0, text[0]) : 0;
}

void ZX_DrawText(const char* text, std::int16_t first, std::int16_t count) {
  ZxTraceCall(6733);
  if (!text || count <= 0) return;
  OpaqueGrafPort& p = *port();
  const std::string_view chars(text + first, static_cast<std::size_t>(count));
  const int width = textWidthOf(p, chars);
  const kit::PixelFont& font = fontOf(p);
  // The logged rectangle is the glyph box from ascent above the pen to descent below it, and the
  // drawn characters go into the log's text.
  logOp(6733, "DrawText", toRect({p.pen.h, p.pen.v - font.ascent(), p.pen.h + width, p.pen.v + font.descent()}), p.pen,
        {}, std::string(chars));
  drawTextAt(p, chars, p.pen, kEverywhere);
  // The pen advances by the measured width, bold extra included, so consecutive DrawText calls
  // continue without overlapping.
  p.pen.h = static_cast<std::int16_t>(p.pen.h + width);
}

void ZX_DrawString(const unsigned char* text) {
  ZxTraceCall(260);
  if (text) ZX_DrawText(reinterpret_cast<const char*>(text + 1), 0, text[0]);
}

// Word-wrapped lines that fit the box's width; a word wider than the box is broken anywhere.
void ZX_TETextBox(const char* text, std::int32_t length, const Rect* box, std::int16_t justification) {
  ZxTraceCall(802);
  OpaqueGrafPort& p = *port();
  // A null text or a negative length is treated as no text, but the box is still logged and
  // erased.
  const std::string_view all(text ? text : "", text ? static_cast<std::size_t>(std::max(0, length)) : 0);
  logOp(802, "TETextBox", *box, {}, {}, std::string(all));
  const Box area = toBox(*box);
  eraseBox(p, area);
  const kit::PixelFont& font = fontOf(p);
  // Each line is one pixel taller than the font's line height, matching the leading that
  // ZX_GetFontInfo reports.
  const int lineHeight = font.lineHeight() + 1;
  const int width = area.right - area.left;
  int baseline = area.top + font.ascent();
  std::size_t at = 0;
  // Lines are laid out while their top is still above the box's bottom. The last line may be cut
  // off, because drawTextAt limits text to the box.
  while (at < all.size() && baseline - font.ascent() < area.bottom) {
    std::size_t end = at;
    std::size_t lastBreak = std::string_view::npos;
    while (end < all.size() && all[end] != '\r' && all[end] != '\n') {
      // The scan stops at the first character that would overflow. With a 6-pixel advance and a
      // 30-pixel box, "ab cd ef" stops at the space after "cd", since 36 is more than 30.
      if (textWidthOf(p, all.substr(at, end - at + 1)) > width) break;
      if (all[end] == ' ') lastBreak = end;
      ++end;
    }
    std::size_t next = end;
    // Overflow with a space seen: the line ends at that space and the next one starts after it, so
    // "ab cd ef" yields "ab" and then continues at "cd". If not even one character fits, one is
    // taken anyway so the loop still advances. A line break is skipped over.
    if (end < all.size() && all[end] != '\r' && all[end] != '\n' && lastBreak != std::string_view::npos) {
      end = lastBreak;
      next = lastBreak + 1;
    } else if (end == at && end < all.size() && all[end] != '\r' && all[end] != '\n') {
      next = end = at + 1;
    } else if (end < all.size()) {
      next = end + 1;
    }
    const std::string_view line = all.substr(at, end - at);
    const int spare = width - textWidthOf(p, line);
    // -1 right-aligns and 1 centres by splitting the spare width; anything else aligns left. Text
    // wider than the box gives negative spare.
    const int left = justification == -1 ? area.left + spare : justification == 1 ? area.left + spare / 2 : area.left;
    drawTextAt(p, line, {static_cast<std::int16_t>(baseline), static_cast<std::int16_t>(left)}, area);
    baseline += lineHeight;
    at = next;
  }
}

// The fourth argument is ignored. Case folding is per byte with tolower. "abc" against "ABD"
// without case sensitivity returns -1, and a proper prefix sorts first: "ab" is before "abc".
std::int16_t ZX_CompareString(const unsigned char* a, const unsigned char* b, bool caseSensitive, bool) {
  ZxTraceCall(1160);
  const std::string_view x(reinterpret_cast<const char*>(a + 1), a[0]);
  const std::string_view y(reinterpret_cast<const char*>(b + 1), b[0]);
  const auto fold = [&](char c) {
    return caseSensitive ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i)
    if (fold(x[i]) != fold(y[i])) return fold(x[i]) < fold(y[i]) ? -1 : 1;
  return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
}

}  // extern "C"

// Text editing: one line of text, a selection and a caret.
namespace {

// Must run after every change to the text. It rebuilds the NUL-terminated copy that ZX_TEGetText
// exposes, refreshes teLength at byte 60 for the views, and keeps 0 <= selStart <= selEnd <=
// teLength.
void syncText(ZTERecord& r) {
  ZTEState& s = *r.state;
  s.textBuffer.assign(s.text.begin(), s.text.end());
  s.textBuffer.push_back('\0');
  s.textPointer = s.textBuffer.data();
  // teLength is 16 bits, so longer text reports 32767 and the selection is clamped to that.
  r.teLength = static_cast<std::int16_t>(std::min<std::size_t>(s.text.size(), 32767));
  r.selStart = std::clamp<std::int16_t>(r.selStart, 0, r.teLength);
  r.selEnd = std::clamp<std::int16_t>(r.selEnd, r.selStart, r.teLength);
}

// Uses the same alignment rule as ZX_TETextBox, but measures the whole text on one line against
// the view's width.
int teTextLeft(OpaqueGrafPort& p, const ZTERecord& r) {
  const ZTEState& s = *r.state;
  const int spare = (r.viewRect.right - r.viewRect.left) - textWidthOf(p, s.text);
  if (s.justification == -1) return r.viewRect.left + spare;
  if (s.justification == 1) return r.viewRect.left + spare / 2;
  return r.viewRect.left;
}

void teDraw(ZTERecord& r, const Box& limit) {
  OpaqueGrafPort& p = *r.state->port;
  withPort(&p, [&] {
    const Box view = toBox(r.viewRect).intersect(limit);
    // Logged under ordinal 754 on every redraw, including those caused by activation, idle, keys
    // and clicks, with the full text.
    logOp(754, "TEUpdate", toRect(view), {}, {}, r.state->text);
    eraseBox(p, view);
    const kit::PixelFont& font = fontOf(p);
    const int left = teTextLeft(p, r);
    const int baseline = r.viewRect.top + font.ascent();
    const std::string& text = r.state->text;
    const int selFrom = left + textWidthOf(p, std::string_view(text).substr(0, static_cast<std::size_t>(r.selStart)));
    const int selTo = left + textWidthOf(p, std::string_view(text).substr(0, static_cast<std::size_t>(r.selEnd)));
    // The selection is filled before the text, so the glyphs stay visible on top. It runs one
    // pixel past the end of the selected text and is cut to the visible area.
    if (r.active && r.selEnd > r.selStart)
      fillBox(p, Box{selFrom, r.viewRect.top, selTo + 1, r.viewRect.top + font.lineHeight()}.intersect(view),
              MakeCColor(0x99, 0xCC, 0xFF));
    drawTextAt(p, text, {static_cast<std::int16_t>(baseline), static_cast<std::int16_t>(left)}, view);
    // A one-pixel caret is drawn only for an empty selection in an active record whose blink state
    // is on.
    if (r.active && r.selEnd == r.selStart && r.state->caretOn)
      fillBox(p, Box{selFrom, r.viewRect.top, selFrom + 1, r.viewRect.top + font.lineHeight()}.intersect(view),
              toColor(p.foreColor));
  });
}

}  // namespace

extern "C" {

// The port current at creation is stored in the record, and all later drawing for it goes to that
// port whatever the current port is then.
ZTERecord* ZX_TENew(const Rect* destination, const Rect* view) {
  ZxTraceCall(748);
  auto* r = new ZTERecord;
  r->state = new ZTEState;
  r->state->port = port();
  r->destRect = *destination;
  r->viewRect = *view;
  const kit::PixelFont& font = fontOf(*port());
  r->lineHeight = static_cast<std::int16_t>(font.lineHeight());
  r->fontAscent = static_cast<std::int16_t>(font.ascent());
  // Sets up the empty NUL-terminated buffer, so ZX_TEGetText is usable before any text is set.
  syncText(*r);
  return r;
}

void ZX_TEDispose(ZTERecord* record) {
  ZxTraceCall(746);
  if (!record) return;
  delete record->state;
  delete record;
}

void ZX_TESetAlignment(std::int16_t justification, ZTERecord* record) {
  ZxTraceCall(899);
  record->state->justification = justification;
}

void ZX_TESetText(const char* text, std::int32_t length, ZTERecord* record) {
  ZxTraceCall(751);
  record->state->text.assign(text ? text : "", text ? static_cast<std::size_t>(std::max(0, length)) : 0);
  // Setting text puts the caret after the last character. syncText then clamps it if the text is
  // longer than 32767.
  record->selStart = record->selEnd = static_cast<std::int16_t>(record->state->text.size());
  syncText(*record);
}

void ZX_TESetSelect(std::int32_t start, std::int32_t end, ZTERecord* record) {
  ZxTraceCall(750);
  record->selStart = static_cast<std::int16_t>(std::clamp<std::int32_t>(start, 0, record->teLength));
  record->selEnd = static_cast<std::int16_t>(std::clamp<std::int32_t>(end, record->selStart, record->teLength));
  // The anchor is the fixed end for later shift-clicks in ZX_TEClick.
  record->state->anchor = record->selStart;
}

void ZX_TEUpdate(const Rect* area, ZTERecord* record) {
  ZxTraceCall(754);
  teDraw(*record, toBox(*area));
}

void ZX_TEActivate(ZTERecord* record) {
  ZxTraceCall(509);
  record->active = 1;
  record->state->caretOn = true;
  teDraw(*record, kEverywhere);
}

void ZX_TEDeactivate(ZTERecord* record) {
  ZxTraceCall(513);
  record->active = 0;
  record->state->caretOn = false;
  teDraw(*record, kEverywhere);
}

void ZX_TEIdle(ZTERecord* record) {
  ZxTraceCall(514);
  // Each call on an active record flips the caret and redraws, so two idle calls bring back the
  // original state.
  if (!record->active) return;
  record->state->caretOn = !record->state->caretOn;
  teDraw(*record, kEverywhere);
}

// Printable characters replace the selection; backspace deletes; 28 and 29 move the caret.
void ZX_TEKey(char character, ZTERecord* record) {
  ZxTraceCall(516);
  std::string& text = record->state->text;
  const auto from = static_cast<std::size_t>(record->selStart);
  const auto to = static_cast<std::size_t>(record->selEnd);
  const auto c = static_cast<unsigned char>(character);
  // Backspace deletes the selection when there is one; otherwise it deletes the character before
  // the caret, and does nothing at position 0.
  if (c == 8) {
    if (to > from) {
      text.erase(from, to - from);
    } else if (from > 0) {
      text.erase(from - 1, 1);
      --record->selStart;
    }
    record->selEnd = record->selStart;
  } else if (c == 28 || c == 29) {
    // 28 moves left and 29 moves right. A selection collapses to its start or end; an empty one
    // moves by one and is clamped to the text. With 2 to 5 selected, 28 gives 2 and 29 gives 5.
    // With the caret at 3, 28 gives 2.
    const int caret = c == 28 ? (to > from ? static_cast<int>(from) : static_cast<int>(from) - 1)
                              : (to > from ? static_cast<int>(to) : static_cast<int>(to) + 1);
    record->selStart = record->selEnd = static_cast<std::int16_t>(std::clamp(caret, 0, static_cast<int>(text.size())));
  } else if (c >= 32 && c < 127 && text.size() - (to - from) < 32767) {
    text.replace(from, to - from, 1, character);
    record->selStart = record->selEnd = static_cast<std::int16_t>(from + 1);
  }
  syncText(*record);
  teDraw(*record, kEverywhere);
}

void ZX_TEClick(Point point, bool extend, ZTERecord* record) {
  ZxTraceCall(512);
  OpaqueGrafPort& p = *record->state->port;
  const std::string& text = record->state->text;
  const int left = teTextLeft(p, *record);
  std::int16_t index = 0;
  // The caret goes before the first character whose midpoint is at or right of the click. With a
  // 6-pixel advance and text starting at 10, the first midpoint is 13; a click at 14 passes it,
  // the next midpoint is 19, so the index is 1.
  while (index < static_cast<std::int16_t>(text.size()) &&
         left + textWidthOf(p, std::string_view(text).substr(0, static_cast<std::size_t>(index) + 1)) -
                 (fontOf(p).advance(text[static_cast<std::size_t>(index)]) / 2) <
             point.h)
    ++index;
  // A shift-click spans from the anchor to the clicked index, in either order. A plain click moves
  // both ends and the anchor to the index.
  if (extend) {
    record->selStart = std::min(record->state->anchor, index);
    record->selEnd = std::max(record->state->anchor, index);
  } else {
    record->selStart = record->selEnd = record->state->anchor = index;
  }
  teDraw(*record, kEverywhere);
}

// Returns the address of the pointer, not the pointer itself, so the caller always reads the
// buffer from the latest syncText.
char** ZX_TEGetText(ZTERecord* record) {
  ZxTraceCall(897);
  return &record->state->textPointer;
}

}  // extern "C"

// Native controls: push button, check box and radio button, drawn by the host.
namespace {

void drawControl(ZControl& control) {
  // Hidden controls, and controls without a window port, draw nothing, so it is safe to call this
  // before the control is shown.
  if (!control.visible || !control.window || !control.window->port) return;
  OpaqueGrafPort& p = *control.window->port;
  withPort(&p, [&] {
    const Box b = toBox(control.bounds);
    logOp(630, "DrawControl", control.bounds, {}, {}, control.title);
    // The control is drawn in black on white whatever colours the port has, and the caller's
    // colours are put back afterwards.
    const RGBColor savedFore = p.foreColor, savedBack = p.backColor;
    p.backColor = kWhite;
    p.foreColor = kBlack;
    const kit::PixelFont& font = fontOf(p);
    // The text is centred vertically. For bounds from 0 to 20 with ascent 9 and descent 3, the
    // baseline is (20 + 9 - 3) / 2 = 13.
    const int baseline = b.top + (b.bottom - b.top + font.ascent() - font.descent()) / 2;
    // A highlighted push button is filled black with white text; the title is centred
    // horizontally, and the frame is drawn last so the fill does not cover it.
    if (control.procId == 0) {
      eraseBox(p, b);
      if (control.highlighted) fillBox(p, b, kBlackCColor);
      p.foreColor = control.highlighted ? kWhite : kBlack;
      const int width = textWidthOf(p, control.title);
      drawTextAt(
          p, control.title,
          {static_cast<std::int16_t>(baseline), static_cast<std::int16_t>(b.left + (b.right - b.left - width) / 2)}, b);
      p.foreColor = kBlack;
      // Goes through the public frame call, so each control drawn also adds a 6708 trace entry and
      // a FrameRect log entry.
      ZX_FrameRect(&control.bounds);
    } else {
      // The check mark or radio mark is a square of at most 12 pixels, centred vertically on the
      // left edge. The title starts 4 pixels to its right.
      const int side = std::min(12, b.bottom - b.top);
      const Box mark{b.left, b.top + (b.bottom - b.top - side) / 2, b.left + side,
                     b.top + (b.bottom - b.top + side) / 2};
      eraseBox(p, b);
      Rect markRect = toRect(mark);
      if (control.procId == 1) {
        ZX_FrameRect(&markRect);
        if (control.value) {
          drawLine(p, {static_cast<std::int16_t>(mark.top + 2), static_cast<std::int16_t>(mark.left + 2)},
                   {static_cast<std::int16_t>(mark.bottom - 3), static_cast<std::int16_t>(mark.right - 3)});
          drawLine(p, {static_cast<std::int16_t>(mark.top + 2), static_cast<std::int16_t>(mark.right - 3)},
                   {static_cast<std::int16_t>(mark.bottom - 3), static_cast<std::int16_t>(mark.left + 2)});
        }
      } else {
        ZX_FrameOval(&markRect);
        if (control.value) {
          Rect dot = markRect;
          ZX_InsetRect(&dot, 3, 3);
          // The radio dot is the mark inset by 3 on each side and filled as an oval in black.
          fillSpans(p, toBox(dot), [&](int y, int from, int to) { fillBox(p, {from, y, to, y + 1}, kBlackCColor); });
        }
      }
      // While tracked with the mouse inside, check boxes and radio buttons get a second frame one
      // pixel inside the mark.
      if (control.highlighted) {
        Rect frame = markRect;
        ZX_InsetRect(&frame, 1, 1);
        ZX_FrameRect(&frame);
      }
      drawTextAt(p, control.title, {static_cast<std::int16_t>(baseline), static_cast<std::int16_t>(mark.right + 4)}, b);
    }
    p.foreColor = savedFore;
    p.backColor = savedBack;
  });
}

}  // namespace

extern "C" {

// The title is copied from its length-prefixed form, and a visible control is drawn at once into
// its window's port.
ZControl* ZX_NewControl(ZWindow* window, const Rect* bounds, const unsigned char* title, bool visible,
                        std::int16_t value, std::int16_t minimum, std::int16_t maximum, std::int16_t procId,
                        std::intptr_t reference) {
  ZxTraceCall(380);
  auto* control = new ZControl;
  control->window = window;
  control->bounds = *bounds;
  if (title) control->title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
  control->visible = visible;
  control->value = value;
  control->minimum = minimum;
  control->maximum = maximum;
  control->procId = procId;
  control->reference = reference;
  if (visible) drawControl(*control);
  return control;
}

ZControl* ZX_GetNewControl(std::int16_t resourceId, ZWindow* window) {
  ZxTraceCall(1047);
  KovaHandle resource = ZxGetResource(0x434E544C, resourceId);  // 'CNTL'
  if (!resource) return nullptr;
  const std::span<const std::uint8_t> data = handleBytes(resource);
  ZControl* control = nullptr;
  // The resource must hold 22 bytes of fields plus the title's length byte and characters. Shorter
  // data gives a null control, and the resource is still released.
  if (data.size() >= 23 && data.size() >= 23u + data[22]) {
    std::int16_t fields[9];
    std::memcpy(fields, data.data(), sizeof fields);
    std::int32_t reference = 0;
    std::memcpy(&reference, data.data() + 18, 4);
    const Rect bounds{fields[0], fields[1], fields[2], fields[3]};
    // Layout: bytes 0 to 7 hold the bounds in Rect order, then value, visible, maximum, minimum
    // and procId as 16-bit fields, a 32-bit reference at 18, and the title at 22. Minimum and
    // maximum are swapped here to fit NewControl's argument order.
    control = ZX_NewControl(window, &bounds, data.data() + 22, fields[5] != 0, fields[4], fields[7], fields[6], fields[8],
                            reference);
  }
  ZxReleaseResource(resource);
  return control;
}

void ZX_DisposeControl(ZControl* control) {
  ZxTraceCall(628);
  delete control;
}
void ZX_Draw1Control(ZControl* control) {
  ZxTraceCall(630);
  drawControl(*control);
}

void ZX_ShowControl(ZControl* control) {
  ZxTraceCall(489);
  control->visible = true;
  drawControl(*control);
}

// Follows the button: highlighted while the mouse is inside; the part code when released inside.
std::int16_t ZX_TrackControl(ZControl* control, Point start, void*) {
  ZxTraceCall(523);
  // Each ZX_Button call consumes one scripted sample and moves the world's mouse, so the loop
  // redraws only when the pointer crosses the bounds, and it ends at the first sample with the
  // button up.
  if (!control->window || !control->window->port) return 0;
  OpaqueGrafPort& p = *control->window->port;
  bool inside = ZX_PtInRect(start, &control->bounds);
  control->highlighted = inside;
  drawControl(*control);
  while (ZX_Button()) {
    Point mouse;
    // ZX_GetMouse converts to the current port's coordinates, so the control's port is made
    // current for the call.
    withPort(&p, [&] { ZX_GetMouse(&mouse); });
    const bool now = ZX_PtInRect(mouse, &control->bounds);
    if (now != inside) {
      inside = now;
      control->highlighted = inside;
      drawControl(*control);
    }
  }
  // After the loop the world's mouse is where the release sample put it, and that position decides
  // the result.
  Point mouse;
  withPort(&p, [&] { ZX_GetMouse(&mouse); });
  inside = ZX_PtInRect(mouse, &control->bounds);
  control->highlighted = false;
  drawControl(*control);
  if (!inside) return 0;
  // 0 means released outside. A push button gives 10, and check boxes and radio buttons give 11.
  // The value is not changed here.
  return control->procId == 0 ? 10 : 11;
}

void ZX_MoveControl(ZControl* control, std::int16_t h, std::int16_t v) {
  ZxTraceCall(375);
  // Moves the top-left corner to (h, v) and keeps the size. Nothing is redrawn.
  ZX_OffsetRect(&control->bounds, static_cast<std::int16_t>(h - control->bounds.left),
                static_cast<std::int16_t>(v - control->bounds.top));
}

void ZX_GetControlBounds(ZControl* control, Rect* bounds) {
  ZxTraceCall(7058);
  *bounds = control->bounds;
}

// Menus: the menu's own definition procedure sizes, places, draws and tracks it.
ZMenu* ZX_NewMenuWithDefProc(ZMenuDefProc procedure, void*, std::int16_t menuId, std::int32_t, ZMenu** menu) {
  // The menu is not inserted until ZX_InsertMenu. The caller owns it and frees it with
  // ZX_DisposeMenu. The two unnamed arguments are ignored.
  ZxTraceCall(7185);
  auto* created = new ZMenu;
  created->procedure = procedure;
  created->id = menuId;
  if (menu) *menu = created;
  return created;
}

void ZX_DisposeMenu(ZMenu* menu) {
  ZxTraceCall(247);
  if (!menu) return;
  auto& menus = world().menus;
  // Drops the menu from the inserted list first, so ZX_DeleteMenu never reaches a freed menu.
  menus.erase(std::remove(menus.begin(), menus.end(), menu), menus.end());
  delete menu;
}

void ZX_SetMenuRefCon(ZMenu* menu, std::intptr_t reference) {
  ZxTraceCall(7188);
  menu->reference = reference;
}
std::intptr_t ZX_GetMenuRefCon(ZMenu* menu) {
  ZxTraceCall(7189);
  return menu->reference;
}

void ZX_InsertMenu(ZMenu* menu, std::int16_t) {
  ZxTraceCall(6712);
  // The inserted flag stops a second insert from adding a duplicate. The position argument is
  // ignored and menus are appended.
  if (!menu->inserted) world().menus.push_back(menu);
  menu->inserted = true;
}

void ZX_DeleteMenu(std::int16_t menuId) {
  ZxTraceCall(6703);
  auto& menus = world().menus;
  for (ZMenu* menu : menus)
    if (menu->id == menuId) menu->inserted = false;
  // Every menu with the id is marked not inserted and removed from the list, but none is freed.
  menus.erase(std::remove_if(menus.begin(), menus.end(), [&](ZMenu* m) { return m->id == menuId; }), menus.end());
}

void ZX_CalcMenuSize(ZMenu* menu) {
  ZxTraceCall(215);
  Rect unused{};
  std::int16_t item = 0;
  // Message 2 asks the procedure to size the menu, through ZX_SetMenuWidth and ZX_SetMenuHeight;
  // the rectangle and item are ignored.
  if (menu->procedure) menu->procedure(2, menu, &unused, Point{}, &item);
}

std::int32_t ZX_PopUpMenuSelect(ZMenu* menu, std::int16_t top, std::int16_t left, std::int16_t item) {
  ZxTraceCall(434);
  if (!menu || !menu->procedure) return 0;
  OpaqueGrafPort* screen = screenPort();
  std::int32_t result = 0;
  // The menu is drawn on the screen port, not on the caller's port, which is restored when the
  // lambda ends.
  withPort(screen, [&] {
    ZX_CalcMenuSize(menu);
    // The pop-up point travels with the vertical in the high half and the horizontal in the low.
    const Point packed{left, top};
    Rect frame{};
    std::int16_t chosen = item;
    // Message 3 places the menu and fills frame, message 0 draws it with the initial item, and
    // message 1 is sent once per button sample to track the item under the mouse.
    menu->procedure(3, menu, &frame, packed, &chosen);
    logOp(434, "PopUpMenuSelect", frame);
    // The screen is saved before the menu is drawn and restored afterwards, so the menu leaves no
    // pixels behind.
    const kit::Image behind = screen->image;
    chosen = item;
    menu->procedure(0, menu, &frame, packed, &chosen);
    // Tracking starts with no item, so releasing without hovering an item returns 0.
    chosen = 0;
    while (ZX_Button()) {
      Point mouse = world().mouse;
      menu->procedure(1, menu, &frame, mouse, &chosen);
    }
    screen->image = behind;
    // The menu id goes in the high 16 bits and the item in the low 16. Menu 130, item 2 gives 130
    // * 65536 + 2 = 8519682.
    if (chosen > 0)
      result =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(menu->id) << 16 | static_cast<std::uint16_t>(chosen));
  });
  return result;
}

void ZX_SetMenuWidth(ZMenu* menu, std::int16_t width) {
  ZxTraceCall(7083);
  menu->width = width;
}
void ZX_SetMenuHeight(ZMenu* menu, std::int16_t height) {
  ZxTraceCall(7084);
  menu->height = height;
}
std::int16_t ZX_GetMenuFont() {
  ZxTraceCall(6234);
  return world().menuFont;
}
std::int16_t ZX_GetMenuFontSize() {
  ZxTraceCall(6235);
  return world().menuFontSize;
}
void ZX_SetMenuFont(std::int16_t font) {
  ZxTraceCall(6239);
  world().menuFont = font;
}
void ZX_SetMenuFontSize(std::int16_t size) {
  ZxTraceCall(6236);
  world().menuFontSize = size;
}
void ZX_MenuFontChanged(std::int16_t) {
  ZxTraceCall(6240);
}

ZDevice* ZX_GetDeviceList() {
  ZxTraceCall(653);
  ZDevice& device = world().device;
  // One device covering the fixed screen size, with no successor, so device walks stop after it.
  device.rect = {0, 0, kScreenHeight, kScreenWidth};
  device.next = nullptr;
  return &device;
}

ZDevice* ZX_GetNextDevice(ZDevice* device) {
  ZxTraceCall(663);
  return device ? device->next : nullptr;
}

ZRegion* ZX_GetGrayRgn() {
  ZxTraceCall(821);
  // Refreshed on every call to the whole screen, overwriting any change a caller made to the
  // returned region.
  world().gray.set({0, 0, kScreenWidth, kScreenHeight});
  return &world().gray;
}

void ZX_Delay(std::int32_t ticks, std::int32_t* finalTicks) {
  ZxTraceCall(626);
  // Pauses are recorded, not waited for: the views' scroll speed shows in the log.
  logOp(626, "Delay", {});
  // The ticks asked for go into the entry just logged.
  world().ops.back().value = ticks;
  // The final tick count comes straight from the host's clock, which has not moved on, since no
  // time has been waited.
  if (finalTicks) *finalTicks = static_cast<std::int32_t>(ZxTickCount());
}

// Each query takes the next scripted sample.
bool ZX_Button() {
  ZxTraceCall(497);
  World& w = world();
  // With no samples left, the button reads as up and the mouse stays where it was, so tracking
  // loops end.
  if (w.script.empty()) {
    w.buttonDown = false;
    return false;
  }
  const zellext::MouseSample sample = w.script.front();
  w.script.pop_front();
  w.mouse = sample.where;
  w.buttonDown = sample.down;
  return sample.down;
}

void ZX_GetMouse(Point* point) {
  // The world's mouse is global, and the result is local to the current port, or to the screen
  // port when none is set.
  ZxTraceCall(309);
  *point = toLocal(*port(), world().mouse);
}

// The one clipboard of the world; its handle is the world's address.
std::int32_t ZX_GetCurrentScrap(ZScrap** scrap) {
  ZxTraceCall(7211);
  // Always succeeds, with the world's address as the scrap handle that the flavor calls compare
  // against.
  if (scrap) *scrap = reinterpret_cast<ZScrap*>(&world());
  return 0;
}

std::int32_t ZX_GetScrapFlavorSize(ZScrap* scrap, std::uint32_t flavor, std::int32_t* size) {
  ZxTraceCall(7213);
  if (size) *size = 0;
  const World& w = world();
  // Any other scrap pointer, any flavor other than text, or text that was never set gives the
  // missing-flavor code and a size of 0.
  if (scrap != reinterpret_cast<ZScrap*>(&world()) || flavor != kZxScrapText || !w.scrapHasText)
    return kZxScrapFlavorMissing;
  if (size) *size = static_cast<std::int32_t>(w.scrap.size());
  return 0;
}

std::int32_t ZX_GetScrapFlavorData(ZScrap* scrap, std::uint32_t flavor, std::int32_t* size, void* data) {
  ZxTraceCall(7214);
  std::int32_t held = 0;
  if (const std::int32_t missing = ZX_GetScrapFlavorSize(scrap, flavor, &held)) {
    if (size) *size = 0;
    return missing;
  }
  // The requested size is clamped to the text held, and size returns how much was copied. Asking
  // for 100 bytes of a 5-byte scrap copies 5. Without size nothing is copied.
  const std::int32_t count = size ? std::clamp(*size, 0, held) : 0;
  if (data && count > 0) std::memcpy(data, world().scrap.data(), static_cast<std::size_t>(count));
  if (size) *size = count;
  return 0;
}

}  // extern "C"

namespace {

// 387, 465 and 248 (regions) stay with the library's host-object entries; the views call the
// region functions above, which keep real clip regions.
const ZxOrdinalEntry kDrawEntries[] = {
    {459, "ZX_SectRect", reinterpret_cast<void*>(&ZX_SectRect)},
    {6728, "ZX_UnionRect", reinterpret_cast<void*>(&ZX_UnionRect)},
    {6722, "ZX_PtInRect", reinterpret_cast<void*>(&ZX_PtInRect)},
    {6713, "ZX_InsetRect", reinterpret_cast<void*>(&ZX_InsetRect)},
    {6719, "ZX_OffsetRect", reinterpret_cast<void*>(&ZX_OffsetRect)},
    {6725, "ZX_SetRect", reinterpret_cast<void*>(&ZX_SetRect)},
    {860, "ZX_EqualPt", reinterpret_cast<void*>(&ZX_EqualPt)},
    {361, "ZX_LocalToGlobal", reinterpret_cast<void*>(&ZX_LocalToGlobal)},
    {321, "ZX_GlobalToLocal", reinterpret_cast<void*>(&ZX_GlobalToLocal)},
    {717, "ZX_PtToAngle", reinterpret_cast<void*>(&ZX_PtToAngle)},
    {314, "ZX_GetPort", reinterpret_cast<void*>(&ZX_GetPort)},
    {6724, "ZX_SetPort", reinterpret_cast<void*>(&ZX_SetPort)},
    {7002, "ZX_GetPortBounds", reinterpret_cast<void*>(&ZX_GetPortBounds)},
    {732, "ZX_SetOrigin", reinterpret_cast<void*>(&ZX_SetOrigin)},
    {7130, "ZX_GetWindowFromPort", reinterpret_cast<void*>(&ZX_GetWindowFromPort)},
    {6842, "ZX_InvalWindowRect", reinterpret_cast<void*>(&ZX_InvalWindowRect)},
    {649, "ZX_GetClip", reinterpret_cast<void*>(&ZX_GetClip)},
    {224, "ZX_ClipRect", reinterpret_cast<void*>(&ZX_ClipRect)},
    {454, "ZX_RectRgn", reinterpret_cast<void*>(&ZX_RectRgn)},
    {244, "ZX_DiffRgn", reinterpret_cast<void*>(&ZX_DiffRgn)},
    {7051, "ZX_GetRegionBounds", reinterpret_cast<void*>(&ZX_GetRegionBounds)},
    {458, "ZX_ScrollRect", reinterpret_cast<void*>(&ZX_ScrollRect)},
    {456, "ZX_RGBForeColor", reinterpret_cast<void*>(&ZX_RGBForeColor)},
    {868, "ZX_GetForeColor", reinterpret_cast<void*>(&ZX_GetForeColor)},
    {721, "ZX_RGBBackColor", reinterpret_cast<void*>(&ZX_RGBBackColor)},
    {865, "ZX_GetBackColor", reinterpret_cast<void*>(&ZX_GetBackColor)},
    {643, "ZX_ForeColor", reinterpret_cast<void*>(&ZX_ForeColor)},
    {621, "ZX_BackColor", reinterpret_cast<void*>(&ZX_BackColor)},
    {430, "ZX_PenMode", reinterpret_cast<void*>(&ZX_PenMode)},
    {431, "ZX_PenNormal", reinterpret_cast<void*>(&ZX_PenNormal)},
    {433, "ZX_PenSize", reinterpret_cast<void*>(&ZX_PenSize)},
    {1150, "ZX_NewPixPat", reinterpret_cast<void*>(&ZX_NewPixPat)},
    {7018, "ZX_GetPortBackPixPat", reinterpret_cast<void*>(&ZX_GetPortBackPixPat)},
    {7034, "ZX_SetPortBackPixPat", reinterpret_cast<void*>(&ZX_SetPortBackPixPat)},
    {7047, "ZX_GetQDGlobalsWhite", reinterpret_cast<void*>(&ZX_GetQDGlobalsWhite)},
    {1053, "ZX_BackPat", reinterpret_cast<void*>(&ZX_BackPat)},
    {2230, "ZX_GetPixPat", reinterpret_cast<void*>(&ZX_GetPixPat)},
    {1120, "ZX_DisposePixPat", reinterpret_cast<void*>(&ZX_DisposePixPat)},
    {265, "ZX_EraseRect", reinterpret_cast<void*>(&ZX_EraseRect)},
    {404, "ZX_PaintRect", reinterpret_cast<void*>(&ZX_PaintRect)},
    {6708, "ZX_FrameRect", reinterpret_cast<void*>(&ZX_FrameRect)},
    {634, "ZX_EraseOval", reinterpret_cast<void*>(&ZX_EraseOval)},
    {645, "ZX_FrameOval", reinterpret_cast<void*>(&ZX_FrameOval)},
    {6740, "ZX_MoveTo", reinterpret_cast<void*>(&ZX_MoveTo)},
    {6716, "ZX_LineTo", reinterpret_cast<void*>(&ZX_LineTo)},
    {693, "ZX_Move", reinterpret_cast<void*>(&ZX_Move)},
    {688, "ZX_Line", reinterpret_cast<void*>(&ZX_Line)},
    {699, "ZX_OpenPoly", reinterpret_cast<void*>(&ZX_OpenPoly)},
    {624, "ZX_ClosePoly", reinterpret_cast<void*>(&ZX_ClosePoly)},
    {7046, "ZX_GetQDGlobalsBlack", reinterpret_cast<void*>(&ZX_GetQDGlobalsBlack)},
    {1058, "ZX_FillPoly", reinterpret_cast<void*>(&ZX_FillPoly)},
    {259, "ZX_DrawPicture", reinterpret_cast<void*>(&ZX_DrawPicture)},
    {707, "ZX_PlotIcon", reinterpret_cast<void*>(&ZX_PlotIcon)},
    {518, "ZX_TextFont", reinterpret_cast<void*>(&ZX_TextFont)},
    {520, "ZX_TextSize", reinterpret_cast<void*>(&ZX_TextSize)},
    {755, "ZX_TextFace", reinterpret_cast<void*>(&ZX_TextFace)},
    {519, "ZX_TextMode", reinterpret_cast<void*>(&ZX_TextMode)},
    {7008, "ZX_GetPortTextFont", reinterpret_cast<void*>(&ZX_GetPortTextFont)},
    {7011, "ZX_GetPortTextSize", reinterpret_cast<void*>(&ZX_GetPortTextSize)},
    {7009, "ZX_GetPortTextFace", reinterpret_cast<void*>(&ZX_GetPortTextFace)},
    {7022, "ZX_GetPortTextMode", reinterpret_cast<void*>(&ZX_GetPortTextMode)},
    {7010, "ZX_GetPortSavedTextMode", reinterpret_cast<void*>(&ZX_GetPortSavedTextMode)},
    {542, "ZX_GetFontInfo", reinterpret_cast<void*>(&ZX_GetFontInfo)},
    {756, "ZX_TextWidth", reinterpret_cast<void*>(&ZX_TextWidth)},
    {501, "ZX_StringWidth", reinterpret_cast<void*>(&ZX_StringWidth)},
    {6733, "ZX_DrawText", reinterpret_cast<void*>(&ZX_DrawText)},
    {260, "ZX_DrawString", reinterpret_cast<void*>(&ZX_DrawString)},
    {802, "ZX_TETextBox", reinterpret_cast<void*>(&ZX_TETextBox)},
    {748, "ZX_TENew", reinterpret_cast<void*>(&ZX_TENew)},
    {746, "ZX_TEDispose", reinterpret_cast<void*>(&ZX_TEDispose)},
    {899, "ZX_TESetAlignment", reinterpret_cast<void*>(&ZX_TESetAlignment)},
    {751, "ZX_TESetText", reinterpret_cast<void*>(&ZX_TESetText)},
    {750, "ZX_TESetSelect", reinterpret_cast<void*>(&ZX_TESetSelect)},
    {754, "ZX_TEUpdate", reinterpret_cast<void*>(&ZX_TEUpdate)},
    {509, "ZX_TEActivate", reinterpret_cast<void*>(&ZX_TEActivate)},
    {513, "ZX_TEDeactivate", reinterpret_cast<void*>(&ZX_TEDeactivate)},
    {514, "ZX_TEIdle", reinterpret_cast<void*>(&ZX_TEIdle)},
    {516, "ZX_TEKey", reinterpret_cast<void*>(&ZX_TEKey)},
    {512, "ZX_TEClick", reinterpret_cast<void*>(&ZX_TEClick)},
    {897, "ZX_TEGetText", reinterpret_cast<void*>(&ZX_TEGetText)},
    {1047, "ZX_GetNewControl", reinterpret_cast<void*>(&ZX_GetNewControl)},
    {628, "ZX_DisposeControl", reinterpret_cast<void*>(&ZX_DisposeControl)},
    {630, "ZX_Draw1Control", reinterpret_cast<void*>(&ZX_Draw1Control)},
    {489, "ZX_ShowControl", reinterpret_cast<void*>(&ZX_ShowControl)},
    {523, "ZX_TrackControl", reinterpret_cast<void*>(&ZX_TrackControl)},
    {375, "ZX_MoveControl", reinterpret_cast<void*>(&ZX_MoveControl)},
    {7058, "ZX_GetControlBounds", reinterpret_cast<void*>(&ZX_GetControlBounds)},
    {247, "ZX_DisposeMenu", reinterpret_cast<void*>(&ZX_DisposeMenu)},
    {7188, "ZX_SetMenuRefCon", reinterpret_cast<void*>(&ZX_SetMenuRefCon)},
    {7189, "ZX_GetMenuRefCon", reinterpret_cast<void*>(&ZX_GetMenuRefCon)},
    {6712, "ZX_InsertMenu", reinterpret_cast<void*>(&ZX_InsertMenu)},
    {6703, "ZX_DeleteMenu", reinterpret_cast<void*>(&ZX_DeleteMenu)},
    {215, "ZX_CalcMenuSize", reinterpret_cast<void*>(&ZX_CalcMenuSize)},
    {434, "ZX_PopUpMenuSelect", reinterpret_cast<void*>(&ZX_PopUpMenuSelect)},
    {7083, "ZX_SetMenuWidth", reinterpret_cast<void*>(&ZX_SetMenuWidth)},
    {7084, "ZX_SetMenuHeight", reinterpret_cast<void*>(&ZX_SetMenuHeight)},
    {6234, "ZX_GetMenuFont", reinterpret_cast<void*>(&ZX_GetMenuFont)},
    {6235, "ZX_GetMenuFontSize", reinterpret_cast<void*>(&ZX_GetMenuFontSize)},
    {6239, "ZX_SetMenuFont", reinterpret_cast<void*>(&ZX_SetMenuFont)},
    {6236, "ZX_SetMenuFontSize", reinterpret_cast<void*>(&ZX_SetMenuFontSize)},
    {6240, "ZX_MenuFontChanged", reinterpret_cast<void*>(&ZX_MenuFontChanged)},
    {653, "ZX_GetDeviceList", reinterpret_cast<void*>(&ZX_GetDeviceList)},
    {663, "ZX_GetNextDevice", reinterpret_cast<void*>(&ZX_GetNextDevice)},
    {821, "ZX_GetGrayRgn", reinterpret_cast<void*>(&ZX_GetGrayRgn)},
    {626, "ZX_Delay", reinterpret_cast<void*>(&ZX_Delay)},
    {497, "ZX_Button", reinterpret_cast<void*>(&ZX_Button)},
    {309, "ZX_GetMouse", reinterpret_cast<void*>(&ZX_GetMouse)},
    {7211, "ZX_GetCurrentScrap", reinterpret_cast<void*>(&ZX_GetCurrentScrap)},
    {7213, "ZX_GetScrapFlavorSize", reinterpret_cast<void*>(&ZX_GetScrapFlavorSize)},
    {7214, "ZX_GetScrapFlavorData", reinterpret_cast<void*>(&ZX_GetScrapFlavorData)},
};

// Built during static initialization from the table above, before any module asks for these
// ordinals.
const ZxOrdinalRegistrar drawRegistrar{kDrawEntries};

}  // namespace
