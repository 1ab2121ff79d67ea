/*
 * Paints knob bitmaps from a table of styles keyed by bitmap id. The parts that do not turn are
 * painted once per bitmap into two layers: the drop shadow and unlit arc track below, and the rim
 * and spun cap above. Each frame then starts from the lower layer and adds the lit arc and the
 * knurled skirt turned to the frame's value. It blends the upper layer on top and draws the
 * pointer last. Scale dots are painted separately onto a page background by paintKnobScale.
 */
#include "resources/knob_art.h"

#include <cmath>

#include "resources/palette.h"

namespace emberline2::artwork {

namespace {

namespace b = layout::bitmap;
namespace p = palette;

constexpr double kPi = std::numbers::pi;

// Pairs a bitmap id with its style. knobStyle scans these entries in order, so the first entry for
// an id wins.
struct StyleEntry {
  std::int32_t id;
  KnobStyle style;
};

// skirt and cap radius, value arc radius and width, bipolar, knurls, scale dot radius, dot size, dot steps
constexpr StyleEntry kStyles[] = {
    {b::kPercentKnob, {16.5, 11.5, 20.5, 2.6, false, 28, 23.6, 0.8, 10}},
    {b::kGainKnob, {16.5, 11.5, 20.5, 2.6, true, 28, 23.6, 0.8, 10}},
    {b::kHighFreqKnob, {17.5, 12.5, 22.0, 2.6, false, 30, 25.2, 0.8, 10}},
    {b::kLowFreqKnob, {17.5, 12.5, 22.0, 2.6, false, 30, 25.2, 0.8, 10}},
    {b::kReleaseKnob, {17.5, 12.5, 22.0, 2.6, false, 30, 25.2, 0.8, 10}},
    {b::kDriveKnob, {30.0, 22.0, 37.5, 3.4, true, 48, 42.5, 1.1, 20}},
    {b::kSettingsKnob, {10.0, 6.8, 0.0, 0.0, false, 20, 12.6, 0.7, 10}},
};

// Light falls from the upper left.
double lightFacing(double angle) noexcept {
  // Gives 0..1 for an angle in y-down canvas coordinates. At -3π/4 (upper left), sin(-π/2) = -1
  // gives 1. At π/4 (lower right), it gives 0.
  return 0.5 - 0.5 * std::sin(angle + kPi / 4);
}

// The ridge term turns with `rotation`, so the knurls move with the pointer. `side` ramps from 0
// at the cap's edge to 1 at the skirt's edge, so light and ridges only shade the ring outside the
// cap. This needs skirtRadius above capRadius, as every table entry has. The level stays between
// 0.605 and 1.455.
void paintSkirt(Canvas& canvas, const KnobStyle& style, Point c, double rotation) {
  const Circle skirt{c, style.skirtRadius};
  canvas.fill(skirt, [&](double x, double y) {
    const double angle = std::atan2(y - c.y, x - c.x);
    const double r = std::hypot(x - c.x, y - c.y);
    const double ridge = 0.5 + 0.5 * std::cos(style.ridges * (angle - rotation));
    const double side = std::clamp((r - style.capRadius) / (style.skirtRadius - style.capRadius), 0.0, 1.0);
    const double light = lightFacing(angle);
    const double level = 0.78 + 0.5 * light * side + 0.35 * (ridge - 0.5) * side;
    return scaled(p::kKnobSkirt, level);
  });
}

void paintRim(Canvas& canvas, const KnobStyle& style, Point c) {
  canvas.fill(Ring{c, style.skirtRadius - 1.0, style.skirtRadius}, [&](double x, double y) {
    // A one-pixel ring on the skirt's edge, with alpha from 0.10 (facing away) to 0.32 (facing the
    // light).
    return withAlpha(p::kHighlight, 0.10 + 0.22 * lightFacing(std::atan2(y - c.y, x - c.x)));
  });
}

void paintCap(Canvas& canvas, const KnobStyle& style, Point c) {
  // Spun metal: the highlights stay put while the knob turns.
  canvas.fill(Circle{c, style.capRadius}, [&](double x, double y) {
    const double angle = std::atan2(y - c.y, x - c.x);
    const double r = std::hypot(x - c.x, y - c.y);
    // cos(2(angle + π/4)) peaks twice, at -π/4 and 3π/4, giving two opposite streaks that do not
    // depend on the knob's value.
    const double sheen = 0.5 + 0.5 * std::cos(2 * (angle + kPi / 4));
    const double rings = 0.5 + 0.5 * std::sin(r * 2.3);
    const double slope = (y - c.y) / style.capRadius;
    // The slope term darkens the lower half of the cap and lightens the upper half, by up to 0.12
    // each way.
    const double level = 0.92 + 0.28 * sheen + 0.04 * rings - 0.12 * slope;
    return scaled(p::kKnobCap, level);
  });
  // Bevel: lit above, shaded below.
  canvas.fill(Ring{c, style.capRadius - 1.0, style.capRadius}, [&](double x, double y) {
    const double light = lightFacing(std::atan2(y - c.y, x - c.x));
    // Above the midpoint of lightFacing the bevel gets highlight up to alpha 0.35. Below it, the
    // bevel gets shadow up to alpha 0.5.
    return light > 0.5 ? withAlpha(p::kHighlight, 0.35 * (light - 0.5) * 2)
                       : withAlpha(p::kShadow, 0.5 * (0.5 - light) * 2);
  });
}

void paintShadowAndTrack(Canvas& canvas, const KnobStyle& style, Point c) {
  // The shadow sits 1.5 pixels below the knob and blurs by 0.22 of the skirt radius, about 3.6
  // pixels for a 16.5 radius.
  canvas.glow(Circle{{c.x, c.y + 1.5}, style.skirtRadius}, withAlpha(p::kShadow, 0.6), style.skirtRadius * 0.22);
  // A zero arc width leaves out the track but still keeps the drop shadow above, as for the
  // settings knob.
  if (style.arcWidth <= 0) return;
  const double end = kKnobStartAngle + kKnobRangeAngle;
  // The track's shadow is 1.2 wider than the dark track painted over it, so a thin dark edge shows
  // on both sides.
  canvas.fill(Arc{c, style.arcRadius, style.arcWidth + 1.2, kKnobStartAngle, end}, withAlpha(p::kShadow, 0.55));
  canvas.fill(Arc{c, style.arcRadius, style.arcWidth, kKnobStartAngle, end}, p::kEmberDark);
}

void paintLitArc(Canvas& canvas, const KnobStyle& style, Point c, double value) {
  if (style.arcWidth <= 0) return;
  // knobAngle(0.5) is 3π/2, straight up on the canvas. With a bipolar knob at value 0.2, the arc
  // runs from 1.05π to 1.5π.
  const double origin = style.bipolar ? knobAngle(0.5) : kKnobStartAngle;
  const double at = knobAngle(value);
  const Arc lit{c, style.arcRadius, style.arcWidth, std::min(origin, at), std::max(origin, at)};
  canvas.glow(lit, withAlpha(p::kEmber, 0.30), style.arcWidth * 1.2);
  canvas.fill(lit, [&](double x, double y) {
    const double r = std::hypot(x - c.x, y - c.y);
    // `core` is 1 on the arc's centre line and 0 at its edges, so the centre of the band mixes 45%
    // toward the hot colour.
    const double core = 1.0 - std::clamp(std::abs(r - style.arcRadius) / (style.arcWidth / 2), 0.0, 1.0);
    return mix(p::kEmber, p::kEmberHot, 0.45 * core);
  });
}

void paintPointer(Canvas& canvas, const KnobStyle& style, Point c, double angle) {
  const Point inner = polar(c, style.capRadius * 0.25, angle);
  const Point outer = polar(c, style.skirtRadius - 1.6, angle);
  // The pointer is at least 1.6 wide. The drive knob gets 30 × 0.12 = 3.6.
  const double width = std::max(1.6, style.skirtRadius * 0.12);
  canvas.fill(Stroke{inner, outer, width + 1.6}, withAlpha(p::kShadow, 0.55));
  canvas.fill(Stroke{inner, outer, width}, p::kPointer);
}

// What stays put while the knob turns, painted once per bitmap: the shadow and the arc's track
// below the skirt, and the rim and the spun cap above it.
struct KnobLayers {
  kit::Image below;
  kit::Image above;
};

// Both layers are frame-sized and painted around their own centre, so they line up with each
// frame's centre in paintKnob.
KnobLayers paintLayers(const KnobStyle& style, int width, int height) {
  KnobLayers layers{kit::Image(width, height), kit::Image(width, height)};
  Canvas below(layers.below);
  paintShadowAndTrack(below, style, below.centre());
  Canvas above(layers.above);
  paintRim(above, style, above.centre());
  paintCap(above, style, above.centre());
  return layers;
}

void paintKnob(Canvas& canvas, const KnobStyle& style, const KnobLayers& layers, double value) {
  const Point c = canvas.centre();
  const double angle = knobAngle(value);
  // The lower layer goes in with copy and the upper one with blend, after the skirt. This keeps
  // the turning skirt between the fixed track and the fixed rim and cap. The pointer comes last so
  // that it lies over the cap.
  canvas.copy(layers.below);
  paintLitArc(canvas, style, c, value);
  paintSkirt(canvas, style, c, angle);
  canvas.blend(layers.above);
  paintPointer(canvas, style, c, angle);
}

}  // namespace

// A linear scan returns a pointer into the static table, valid for the whole program. It returns
// null for any other id, which the bitmap painter uses to tell knobs apart.
const KnobStyle* knobStyle(std::int32_t bitmapId) noexcept {
  for (const StyleEntry& entry : kStyles)
    if (entry.id == bitmapId) return &entry.style;
  return nullptr;
}

void paintKnob(Canvas& canvas, const KnobStyle& style, double value) {
  // Paints both layers afresh on every call. paintKnobBitmap paints them only once for all frames.
  paintKnob(canvas, style, paintLayers(style, canvas.width(), canvas.height()), value);
}

kit::Image paintKnobBitmap(const layout::BitmapSpec& bitmap) {
  const KnobStyle* style = knobStyle(bitmap.id);
  if (!style) return kit::Image(bitmap.width, bitmap.height);
  return paintKnobBitmap(bitmap, *style);
}

kit::Image paintKnobBitmap(const layout::BitmapSpec& bitmap, const KnobStyle& style) {
  kit::Image image(bitmap.width, bitmap.height);
  const KnobLayers layers = paintLayers(style, bitmap.frameWidth, bitmap.frameHeight);
  // In a Columns layout each column holds rowsPerColumn frames. Otherwise all frames stack in one
  // column. With 31 rows, frame 40 lands in column 1, row 9.
  const int rows = bitmap.layout == layout::FrameLayout::Columns ? bitmap.rowsPerColumn : bitmap.frames;
  for (int k = 0; k < bitmap.frames; ++k) {
    Canvas frame(image, (k / rows) * bitmap.frameWidth, (k % rows) * bitmap.frameHeight, bitmap.frameWidth,
                 bitmap.frameHeight);
    // Frame 0 shows value 0 and the last frame shows 1. A single-frame bitmap shows 0 and avoids
    // dividing by zero.
    paintKnob(frame, style, layers, bitmap.frames > 1 ? static_cast<double>(k) / (bitmap.frames - 1) : 0.0);
  }
  return image;
}

void paintKnobScale(Canvas& background, const KnobStyle& style, Point centre) {
  for (int i = 0; i <= style.scaleSteps; ++i) {
    // Dots run from value 0 to 1, giving scaleSteps + 1 of them. The two ends and the middle are
    // major, the middle only when scaleSteps is even. With 10 steps, dots 0, 5 and 10 are major.
    const bool major = i == 0 || i == style.scaleSteps || 2 * i == style.scaleSteps;
    const Point at = polar(centre, style.scaleRadius, knobAngle(static_cast<double>(i) / style.scaleSteps));
    const double radius = major ? style.scaleDot * 1.45 : style.scaleDot;
    // A shadow dot 0.8 lower goes under each dot.
    background.fill(Circle{{at.x, at.y + 0.8}, radius}, withAlpha(p::kShadow, 0.6));
    background.fill(Circle{at, radius}, major ? p::kInk : p::kInkDim);
  }
}

}  // namespace emberline2::artwork
