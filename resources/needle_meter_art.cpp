/*
 * Paints the reduced edition's needle meter pieces: the scale bitmap, the cover bitmap and a strip
 * of over-LED rows. Positions come from the layout's meter spec. The scale centres on the pivot
 * relative to the meter rectangle's truncated top-left. The hood centres on the same pivot
 * relative to the cover's position. Mark angles come from controls::needleAngle, negated into
 * canvas angles, so the scale follows the control's own needle law.
 */
#include "resources/needle_meter_art.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/controls/old_vu_meter.h"
#include "resources/palette.h"

namespace emberlet::artwork {

namespace {

namespace p = emberline2::artwork::palette;
using emberline2::artwork::Arc;
using emberline2::artwork::Canvas;
using emberline2::artwork::Circle;
using emberline2::artwork::mix;
using emberline2::artwork::polar;
using emberline2::artwork::scaled;
using emberline2::artwork::Stroke;
using emberline2::artwork::withAlpha;
using emberline2::layout::Align;

// The scale's baseline radius, numbered tick length and number radius, shared by every meter.
constexpr double kBaseline = 57;
constexpr double kTickLength = 6;
constexpr double kNumberRadius = 72;
// The hood over the pivot and the top of the plate below the scale, in the cover's pixels.
constexpr double kHoodRadius = 20;
constexpr double kPlateTop = 22;

// Unlike the full edition's marks, these angles are not rounded to frames, because the needle is
// drawn at any angle.
constexpr MeterMark kMarks[] = {
    {-20, "20"}, {-15, ""},  {-10, "10"}, {-7, "7"}, {-5, "5"},   {-4, ""}, {-3, "3"},   {-2, "2"},
    {-1, "1"},   {0, "0"},   {0.5f, ""},  {1, "1"},  {1.5f, ""},  {2, "2"}, {2.5f, ""},  {3, "3"},
};

// The needle's angle for a level past the scale's ends, for the signs beyond them.
double angleBeyond(double degreesPastRest) noexcept {
  // Starts from the canvas angle of level 0 and subtracts the given degrees. The '-' sign uses 6
  // and the '+' sign uses -126, which moves the other way.
  return -controls::needleAngle(0.0f) - degreesPastRest * std::numbers::pi / 180;
}

Point truncated(CPoint point) noexcept {
  // Drops fractions so the scale bitmap's origin falls on whole pixels.
  return {std::trunc(point.x), std::trunc(point.y)};
}

// The point the needle turns about, relative to `origin`.
Point needleCentre(const layout::NeedleMeterSpec& meter, Point origin) noexcept {
  // The added 0.5 puts the centre in the middle of the pivot pixel. A pivot of (70, 90) with
  // origin (10, 20) gives (60.5, 70.5).
  return {meter.pivot.x + 0.5 - origin.x, meter.pivot.y + 0.5 - origin.y};
}

void paintFace(Canvas& face, Point centre) {
  const double w = face.width();
  const double h = face.height();
  face.paintAll([&](double x, double y) {
    // The backlight's ellipse is centred above the pivot, at 0.6 of its height, with radii 98 ×
    // 80.
    const double d = std::hypot((x - centre.x) / 98, (y - centre.y * 0.6) / 80);
    return mix(p::kCream, p::kCreamEdge, std::clamp(d * d, 0.0, 1.0));
  });
  // The window's rim throws a shadow onto the face.
  face.shade(
      {0, 0, w, h},
      [&](double x, double y) {
        const double top = std::clamp(1.0 - y / 7, 0.0, 1.0);
        // The same rim shadow as the full edition's face, using the canvas's own width instead of
        // a fixed one.
        const double side = std::clamp(1.0 - std::min(x, w - x) / 4, 0.0, 1.0);
        return 0.45 * std::max(top * top, side * side);
      },
      [](double, double) { return p::kShadow; });
}

void printOnFace(Canvas& face, std::string_view text, Point at, double size, CColor ink) {
  face.text(text, CRect(at.x - 12, at.y - 6, at.x + 12, at.y + 6), size, Align::Center, ink);
}

void paintScale(Canvas& face, const NeedleScaleGeometry& g) {
  const Point c = g.centre;
  // -200 dB is a level of 1e-10, practically the needle at rest. The baseline runs from there to 0
  // dB, and the red band from 0 dB to full scale.
  const double rest = markAngle(-200);
  const double zero = markAngle(0);
  const double full = -controls::needleAngle(controls::kNeedleFullScale);
  face.fill(Arc{c, g.baseline, 1.0, rest, zero}, p::kFaceInk);
  face.fill(Arc{c, g.baseline - 2.2, 3.6, zero, full}, p::kFaceRed);
  for (const MeterMark& mark : needleScaleMarks()) {
    const double angle = markAngle(mark.decibels);
    const bool numbered = !mark.text.empty();
    const CColor ink = mark.decibels > 0 ? p::kFaceRed : p::kFaceInk;
    const double length = numbered ? g.tickLength : g.tickLength * 0.55;
    face.fill(Stroke{polar(c, g.baseline - 0.5, angle), polar(c, g.baseline + length, angle), numbered ? 1.3 : 1.15},
              ink);
    if (numbered) printOnFace(face, mark.text, polar(c, g.numberRadius, angle), 12, ink);
  }
  printOnFace(face, "-", polar(c, g.numberRadius - 7, angleBeyond(6)), 12, p::kFaceInk);
  printOnFace(face, "+", polar(c, g.numberRadius - 7, angleBeyond(-126)), 12, p::kFaceRed);
  // The unit sits 42 pixels straight above the pivot.
  printOnFace(face, "dB", {c.x, c.y - 42}, 12, p::kFaceInk);
}

void paintPlate(Canvas& cover) {
  const double w = cover.width();
  const double h = cover.height();
  // The plate stands in front of the face and shades its lower edge.
  cover.shade(
      {0, kPlateTop - 5, w, kPlateTop},
      [](double, double y) {
        // A shadow ramp across the 5 rows above the plate, squared and up to 0.4.
        const double t = std::clamp((y - (kPlateTop - 5)) / 5, 0.0, 1.0);
        return 0.4 * t * t;
      },
      [](double, double) { return p::kShadow; });
  cover.shade(
      {0, kPlateTop, w, h}, [](double, double y) { return y >= kPlateTop ? 1.0 : 0.0; },
      [&](double, double y) {
        return mix(CColor{78, 81, 86, 255}, CColor{36, 37, 40, 255}, (y - kPlateTop) / (h - kPlateTop));
      });
  // A faint highlight line on the plate's top edge, centred half a pixel below it.
  cover.fill(Stroke{{0, kPlateTop + 0.5}, {w, kPlateTop + 0.5}, 1.0}, withAlpha(p::kHighlight, 0.22));
}

void paintHood(Canvas& cover, Point c) {
  const Circle hood{c, kHoodRadius};
  cover.glow(Circle{{c.x, c.y - 1}, kHoodRadius}, withAlpha(p::kShadow, 0.4), 3);
  cover.fill(hood, [&](double, double y) {
    // The hood shades from light at its top edge to dark at its centre row, and stays past the
    // dark end below the centre.
    return mix(CColor{66, 64, 62, 255}, CColor{22, 21, 20, 255}, (y - (c.y - kHoodRadius)) / kHoodRadius);
  });
  cover.fill(Arc{c, kHoodRadius - 0.5, 1.0, -std::numbers::pi + 0.5, -0.5}, withAlpha(p::kHighlight, 0.28));
}

void printOnPlate(Canvas& cover, std::string_view text, CRect area, Align align) {
  // The shadow is printed from a separate copy of `area`, one pixel lower, before the caption
  // itself.
  CRect shadow = area;
  cover.text(text, shadow.offset(0, 1), 9, align, withAlpha(p::kShadow, 0.7));
  cover.text(text, area, 9, align, p::kInkSoft);
}

struct LedLook {
  CColor body;
  double glow;  // 0 for an unlit LED
};

void paintLedRow(Canvas& canvas, const LedLook& look) {
  // The meter's rectangle ends a few pixels into the LED's row: the lens sits high in it.
  const Point c{canvas.width() / 2.0, 9.0};
  canvas.fill(Circle{c, 8.6}, p::kRecess);
  canvas.fill(emberline2::artwork::Ring{c, 6.6, 8.3}, [&](double, double y) {
    return mix(CColor{120, 122, 127, 255}, CColor{40, 41, 44, 255}, (y - c.y + 8.3) / 16.6);
  });
  const Circle lens{c, 6.2};
  canvas.fill(lens, [&](double x, double y) {
    const double r = std::hypot(x - c.x, y - c.y) / lens.radius;
    // The lens mixes toward a hot colour by glow² × max(0, 0.9 - r) × 0.9. At its centre that is
    // 0.81 when lit, about 0.10 when held, and 0 when off.
    return mix(look.body, CColor{255, 222, 196, 255}, look.glow * look.glow * std::max(0.0, 0.9 - r) * 0.9);
  });
  // Only a lit or held LED gets a halo.
  if (look.glow > 0) canvas.glow(lens, withAlpha(look.body, 0.45 * look.glow), 3.0);
  // The specular dot's alpha rises from 0.30 when off to 0.55 when lit.
  canvas.fill(Circle{{c.x - 2.0, c.y - 2.2}, 1.6}, withAlpha(p::kHighlight, 0.30 + 0.25 * look.glow));
}

}  // namespace

NeedleScaleGeometry needleScaleGeometry(const layout::NeedleMeterSpec& meter) noexcept {
  return {needleCentre(meter, truncated(meter.rect.getTopLeft())), kBaseline, kTickLength, kNumberRadius};
}

std::span<const MeterMark> needleScaleMarks() noexcept {
  return kMarks;
}

double markAngle(float decibels) noexcept {
  // Negating converts the control's angle into the canvas's y-down angle.
  return -controls::needleAngle(emberline2::artwork::decibelsToLevel(decibels));
}

kit::Image paintNeedleScale(const layout::BitmapSpec& bitmap, const layout::NeedleMeterSpec& meter) {
  kit::Image image(bitmap.width, bitmap.height);
  Canvas face(image);
  const NeedleScaleGeometry g = needleScaleGeometry(meter);
  paintFace(face, g.centre);
  paintScale(face, g);
  return image;
}

kit::Image paintNeedleCover(const layout::BitmapSpec& bitmap, const layout::NeedleMeterSpec& meter,
                            std::string_view channel) {
  kit::Image image(bitmap.width, bitmap.height);
  Canvas cover(image);
  // The cover's origin is coverPosition as given, not truncated like the scale's.
  const Point origin{meter.coverPosition.x, meter.coverPosition.y};
  paintPlate(cover);
  paintHood(cover, needleCentre(meter, origin));
  // The channel name goes in a left-aligned box, from x 8 to 50, between 4 and 14 pixels below the
  // plate's top.
  printOnPlate(cover, channel, CRect(8, kPlateTop + 4, 50, kPlateTop + 14), Align::Left);
  return image;
}

kit::Image paintOverLedRows(const layout::BitmapSpec& bitmap) {
  static const LedLook kRows[] = {
      {p::kLedRed, 1.0},                // lit
      {scaled(p::kEmber, 0.75), 0.35},  // held: the over has passed
      {p::kLedRedDark, 0.0},            // off
  };
  // Frame k reads kRows[k] directly, so the bitmap can hold at most three frames.
  return emberline2::artwork::paintStackedFrames(bitmap, [](Canvas& canvas, int k) { paintLedRow(canvas, kRows[k]); });
}

}  // namespace emberlet::artwork
