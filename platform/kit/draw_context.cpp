/*
 * Renders views into a kit::Image by moving local coordinates through the current offset, clipping
 * to a pixel rectangle inside the image, and blending at the global alpha. saveGlobalState pushes
 * a copy of State and restoreGlobalState pops it; the pen, the log and the current view lie
 * outside State. Every primitive logs a record before painting when a DrawLog is attached, so
 * tests can check what was drawn without reading pixels.
 */
#include "platform/kit/draw_context.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/kit/bitmap.h"

namespace kit {

// A linear pass over all records that keeps drawing order and matches views by pointer alone.
std::vector<DrawRecord> DrawLog::of(const CView* view) const {
  std::vector<DrawRecord> result;
  for (const auto& record : records)
    if (record.view == view) result.push_back(record);
  return result;
}

}  // namespace kit

namespace {

struct PixelRect {
  int left, top, right, bottom;
};

PixelRect pixels(const CRect& rect) {
  return {kit::toPixel(rect.left), kit::toPixel(rect.top), kit::toPixel(rect.right), kit::toPixel(rect.bottom)};
}

// Rectangles that do not overlap come out with right below left or bottom below top; the pixel
// loops over them then run zero times, so callers need no emptiness check.
PixelRect intersect(PixelRect a, const PixelRect& b) {
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  a.right = std::min(a.right, b.right);
  a.bottom = std::min(a.bottom, b.bottom);
  return a;
}

// Projects the point onto the segment, clamps the projection to the ends, and reports in along how
// far from a the nearest point lies; a zero-length segment measures to a. Example: a (0,0), b
// (10,0) and point (4,3) give t 0.4, along 4 and distance 3.
double distanceToSegment(double px, double py, const CPoint& a, const CPoint& b, double& along) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = lengthSquared > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / lengthSquared : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  along = t * std::sqrt(lengthSquared);
  const double cx = a.x + t * dx - px;
  const double cy = a.y + t * dy - py;
  return std::sqrt(cx * cx + cy * cy);
}

}  // namespace

CDrawContext::CDrawContext(kit::Image& target) : target(target) { resetClipRect(); }

void CDrawContext::setClipRect(const CRect& clip) noexcept {
  // The clip is stored in image pixels, so a later setOffset leaves it where it was in the image
  // instead of moving it with the new origin.
  const PixelRect snapped = pixels(toTarget(clip));
  CRect bounds(snapped.left, snapped.top, snapped.right, snapped.bottom);
  bounds.bound(CRect(0, 0, target.width(), target.height()));
  state.clip = bounds;
}

CRect& CDrawContext::getClipRect(CRect& clip) const noexcept {
  clip = state.clip;
  clip.offset(-state.offset.x, -state.offset.y);
  return clip;
}

CRect CDrawContext::getClipRect() const noexcept {
  CRect clip;
  return getClipRect(clip);
}

void CDrawContext::resetClipRect() noexcept { state.clip = CRect(0, 0, target.width(), target.height()); }

void CDrawContext::saveGlobalState() { saved.push_back(state); }

void CDrawContext::restoreGlobalState() {
  // A restore without a matching save is ignored.
  if (saved.empty()) return;
  state = saved.back();
  saved.pop_back();
}

void CDrawContext::setFont(CFontRef font, CCoord size, std::int32_t style) noexcept {
  // A null font keeps the current description, and size and style still apply to it.
  if (font) state.font = *font;
  if (size > 0) state.font.setSize(size);
  if (style >= 0) state.font.setStyle(style);
}

CCoord CDrawContext::getStringWidth(const char* text) const noexcept {
  // Measures with the same pixel font that drawString picks for the current size, so widths agree
  // with what is drawn.
  return text ? kit::PixelFont::forSize(state.font.getSize()).textWidth(text) : 0;
}

CRect CDrawContext::toTarget(const CRect& rect) const noexcept {
  CRect result = rect;
  return result.offset(state.offset);
}

void CDrawContext::fillPixels(const CRect& targetRect, const CColor& color) {
  // Only the part inside the current clip is touched, each pixel blended at the global alpha.
  const PixelRect area = intersect(pixels(targetRect), pixels(state.clip));
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) target.blendPixel(x, y, color, state.globalAlpha);
}

void CDrawContext::log(kit::DrawRecord::Kind kind, const CRect& targetRect, std::int32_t bitmapId,
                       const CPoint& source, float alpha, const char* text) {
  if (!drawLog) return;
  kit::DrawRecord record;
  record.kind = kind;
  record.view = currentView;
  record.bitmapId = bitmapId;
  record.source = source;
  record.destination = targetRect;
  record.clip = state.clip;
  record.alpha = alpha;
  if (text) record.text = text;
  drawLog->add(std::move(record));
}

void CDrawContext::drawString(const char* text, const CRect& rect, CHoriTxtAlign align, bool antialias) {
  if (!text) return;
  const kit::PixelFont& font = kit::PixelFont::forSize(state.font.getSize());
  const CRect area = toTarget(rect);
  const int width = font.textWidth(text);
  int left = kit::toPixel(area.left);
  // Centring example: an area from 0 to 100 and a text 40 wide start at 30. Right alignment ends
  // the text at the area's right edge.
  if (align == kCenterText)
    left = kit::toPixel(area.left + (area.getWidth() - width) / 2);
  else if (align == kRightText)
    left = kit::toPixel(area.right) - width;
  const int lineTop = kit::toPixel(area.top + (area.getHeight() - font.lineHeight()) / 2);
  // Glyph pixels are tested against both the area and the clip, so text never spills outside its
  // rect.
  const PixelRect clip = intersect(pixels(area), pixels(state.clip));
  log(kit::DrawRecord::Kind::Text, area, -1, CPoint(), state.globalAlpha, text);
  const CColor color = state.fontColor;
  const float alpha = state.globalAlpha;
  for (char c : std::string_view(text)) {
    font.drawGlyph(c, left, lineTop, [&](int x, int y) {
      if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) target.blendPixel(x, y, color, alpha);
    });
    left += font.advance(c);
  }
}

void CDrawContext::drawString(const char* text, const CPoint& origin, bool antialias) {
  if (!text) return;
  const kit::PixelFont& font = kit::PixelFont::forSize(state.font.getSize());
  // A box from ascent above to descent below the baseline and exactly as wide as the text, drawn
  // left-aligned through the rect overload.
  const CRect box(origin.x, origin.y - font.ascent(), origin.x + font.textWidth(text), origin.y + font.descent());
  drawString(text, box, kLeftText, antialias);
}

void CDrawContext::lineTo(const CPoint& where) {
  // The pen moves to the end, so consecutive lineTo calls draw a connected polyline from the last
  // moveTo.
  drawLine(pen, where);
  pen = where;
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to) {
  const bool smooth = state.drawMode == kAntiAliasing;
  // Aliased coordinates name pixels; their centres lie half a pixel further.
  const double shift = smooth ? 0.0 : 0.5;
  const CPoint a(from.x + state.offset.x + shift, from.y + state.offset.y + shift);
  const CPoint b(to.x + state.offset.x + shift, to.y + state.offset.y + shift);
  const double half = std::max(state.lineWidth, 1.0) / 2;
  // The scan box is the segment's bounds padded by half the width plus one pixel for soft edges.
  const CRect bounds(std::min(a.x, b.x) - half - 1, std::min(a.y, b.y) - half - 1, std::max(a.x, b.x) + half + 1,
                     std::max(a.y, b.y) + half + 1);
  log(kit::DrawRecord::Kind::Line, CRect(a.x - shift, a.y - shift, b.x - shift, b.y - shift), -1, CPoint(),
      state.globalAlpha);
  const PixelRect area = intersect(pixels(kit::pixelBounds(bounds)), pixels(state.clip));
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      double along = 0;
      const double distance = distanceToSegment(x + 0.5, y + 0.5, a, b, along);
      // Dashes are measured along the segment from the first endpoint: 3 pixels drawn, then 3
      // skipped.
      if (state.lineStyle == kLineOnOffDash && std::fmod(along, 6.0) >= 3.0) continue;
      // Anti-aliased coverage fades over one pixel: with width 1 (half 0.5), a pixel centre 0.3
      // away gets 0.7 and one 1.0 away gets 0. Aliased pixels are all or nothing, and the epsilon
      // keeps centres lying exactly on the edge.
      const double coverage = smooth ? std::clamp(half + 0.5 - distance, 0.0, 1.0) : (distance <= half + 1e-9 ? 1.0 : 0.0);
      if (coverage > 0) target.blendPixel(x, y, state.frameColor, static_cast<float>(coverage) * state.globalAlpha);
    }
  }
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style) {
  const CRect area = toTarget(rect);
  log(kit::DrawRecord::Kind::Rect, area, -1, CPoint(), state.globalAlpha);
  if (style != kDrawStroked) fillPixels(area, state.fillColor);
  if (style == kDrawFilled) return;
  const PixelRect p = pixels(area);
  const int width = std::max(1, kit::toPixel(state.lineWidth));
  const auto band = [&](int left, int top, int right, int bottom) {
    if (right > left && bottom > top) fillPixels(CRect(left, top, right, bottom), state.frameColor);
  };
  // Top and bottom bands take the full width; the side bands fill only the rows between them, so
  // corners are painted once. On a rect 10 tall with width 1, rows 0 and 9 are bands and the sides
  // span rows 1 to 8. The clamps keep bands from overlapping on rects thinner than two borders.
  band(p.left, p.top, p.right, std::min(p.top + width, p.bottom));
  band(p.left, std::max(p.bottom - width, p.top + width), p.right, p.bottom);
  band(p.left, p.top + width, std::min(p.left + width, p.right), p.bottom - width);
  band(std::max(p.right - width, p.left + width), p.top + width, p.right, p.bottom - width);
}

void CDrawContext::drawPoint(const CPoint& where, const CColor& color) {
  const int x = static_cast<int>(std::floor(where.x + state.offset.x));
  const int y = static_cast<int>(std::floor(where.y + state.offset.y));
  if (state.clip.pointInside(CPoint(x, y))) target.blendPixel(x, y, color, state.globalAlpha);
}

void CDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& rect, const CPoint& offset, float alpha) {
  const kit::Image* image = bitmap.getImage();
  if (!image) return;
  const CRect area = toTarget(rect);
  log(kit::DrawRecord::Kind::Bitmap, area, bitmap.getResourceDescription().id, offset, alpha);
  const PixelRect destination = pixels(area);
  const PixelRect visible = intersect(destination, pixels(state.clip));
  // The source pixel for destination x is offset.x plus its distance from the destination's left
  // edge: with destination left 10 and offset.x 20, x 10 reads source 20 and x 11 reads 21.
  const int sourceLeft = kit::toPixel(offset.x) - destination.left;
  const int sourceTop = kit::toPixel(offset.y) - destination.top;
  const float coverage = std::clamp(alpha, 0.0f, 1.0f) * state.globalAlpha;
  for (int y = visible.top; y < visible.bottom; ++y) {
    for (int x = visible.left; x < visible.right; ++x) {
      const int sx = sourceLeft + x;
      const int sy = sourceTop + y;
      if (!image->contains(sx, sy)) continue;
      const CColor source = image->pixel(sx, sy);
      // An opaque source pixel at full coverage is copied outright; anything else is blended.
      if (source.alpha == 255 && coverage >= 1.0f)
        target.setPixel(x, y, source);
      else
        target.blendPixel(x, y, source, coverage);
    }
  }
}
