/*
 * Paints the full edition's needle meter strips. The face — a cream backlight, the window's shadow
 * and the decibel scale — is painted once, then copied into each frame of the strip. The needle,
 * the shroud and a glass sheen are then drawn over each frame. Every mark runs its decibels
 * through decibelsToLevel, meterFrameForLevel and the frame's angle, so it sits exactly where the
 * needle stands on that frame.
 */
#include "resources/meter_art.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "resources/palette.h"

namespace emberline2::artwork {

namespace {

namespace p = palette;

constexpr double kDegree = std::numbers::pi / 180;
// Straight up on a canvas whose y grows downwards.
constexpr double kUp = -std::numbers::pi / 2;
constexpr double kHalfSweep = 45 * kDegree;

// The pivot is at (68, 104), the scale radius 71 and the tick length 6. The sweep runs from 45°
// left of straight up to 45° right of it.
constexpr NeedleGeometry kGeometry{{68, 104}, 71, 6, kUp - kHalfSweep, kUp + kHalfSweep};
constexpr double kNumberRadius = 84;
constexpr double kNeedleLength = 81;
constexpr double kShroudRadius = 39;

constexpr MeterMark kStandardMarks[] = {
    {-20, "20"}, {-15, ""}, {-10, "10"}, {-7, ""}, {-6, ""},   {-5, "5"}, {-4, ""},   {-3, "3"}, {-2, ""},
    {-1, "1"},   {0, "0"},  {0.5f, ""},  {1, "1"}, {1.5f, ""}, {2, "2"},  {2.5f, ""}, {3, "3"},
};

constexpr MeterMark kWideMarks[] = {
    {-40, "40"}, {-30, ""},   {-20, "20"}, {-15, ""},  {-10, "10"}, {-8, ""},   {-6, "6"}, {-4.5f, ""},
    {-3, "3"},   {-1.5f, ""}, {0, "0"},    {1.5f, ""}, {3, "3"},    {4.5f, ""}, {6, "6"},
};

// Frame 0 gives -3π/4, frame 50 gives -π/2, and frame 100 gives -π/4.
double frameAngle(int frame) noexcept {
  return kGeometry.angle(frame);
}

// The needle's angle may run past the ends for the '-' and '+' signs.
double angleBeyond(double frames) noexcept {
  // Takes fractional or out-of-range frames, so -8 lands 0.04π before frame 0 and 108 lands 0.04π
  // past frame 100.
  return kGeometry.firstAngle + (kGeometry.lastAngle - kGeometry.firstAngle) * frames / (kMeterFrames - 1);
}

void paintBacklight(Canvas& face) {
  face.paintAll([](double x, double y) {
    // An elliptical falloff around (68, 62). Squaring and clamping d keeps the centre bright and
    // brings the corners to the edge colour.
    const double d = std::hypot((x - 68) / 92, (y - 62) / 70);
    const double edge = std::clamp(d * d, 0.0, 1.0);
    return mix(p::kCream, p::kCreamEdge, edge);
  });
  // The window's rim throws a shadow onto the face.
  face.shade(
      {0, 0, 136, 70},
      [](double x, double y) {
        const double top = std::clamp(1.0 - y / 7, 0.0, 1.0);
        const double side = std::clamp(1.0 - std::min(x, 136 - x) / 4, 0.0, 1.0);
        // The shadow reaches 0.45 at the top and side edges. It fades to nothing 7 pixels down and
        // 4 pixels in, within the upper 70 rows.
        return 0.45 * std::max(top * top, side * side);
      },
      [](double, double) { return p::kShadow; });
}

void paintScale(Canvas& face, bool squareRoot) {
  const Point c = kGeometry.pivot;
  // meterCurve(1) is 0.635 for both curves, so 0 dB falls near frame 64 on either face.
  const int zeroFrame = meterFrameForLevel(1.0f, squareRoot);
  // The baseline, and inside it the red band over the range above 0 dB; the ticks rise outwards.
  face.fill(Arc{c, kGeometry.scaleRadius, 1.0, frameAngle(0), frameAngle(zeroFrame)}, p::kFaceInk);
  face.fill(Arc{c, kGeometry.scaleRadius - 2.2, 3.6, frameAngle(zeroFrame), frameAngle(kMeterFrames - 1)}, p::kFaceRed);
  for (const MeterMark& mark : meterMarks(squareRoot)) {
    // Going through the frame number rounds each mark to a whole frame, so a tick lines up with
    // the needle's own frame rather than the unrounded angle.
    const int frame = meterFrameForLevel(decibelsToLevel(mark.decibels), squareRoot);
    const double angle = frameAngle(frame);
    const bool numbered = !mark.text.empty();
    const CColor ink = mark.decibels > 0 ? p::kFaceRed : p::kFaceInk;
    const double length = numbered ? kGeometry.tickLength : kGeometry.tickLength * 0.55;
    face.fill(Stroke{polar(c, kGeometry.scaleRadius - 0.5, angle), polar(c, kGeometry.scaleRadius + length, angle),
                     numbered ? 1.3 : 1.15},
              ink);
    if (!numbered) continue;
    const Point at = polar(c, kNumberRadius, angle);
    face.text(mark.text, CRect(at.x - 12, at.y - 6, at.x + 12, at.y + 6), 12, layout::Align::Center, ink);
  }
  // The signs sit 10 inside the numbers, 8 frames before the scale's start and 8 past its end.
  const Point minus = polar(c, kNumberRadius - 10, angleBeyond(-8));
  const Point plus = polar(c, kNumberRadius - 10, angleBeyond(108));
  face.text("-", CRect(minus.x - 6, minus.y - 6, minus.x + 6, minus.y + 6), 12, layout::Align::Center, p::kFaceInk);
  face.text("+", CRect(plus.x - 6, plus.y - 6, plus.x + 6, plus.y + 6), 12, layout::Align::Center, p::kFaceRed);
  face.text("dB", CRect(48, 40, 88, 52), 12, layout::Align::Center, p::kFaceInk);
  face.text(squareRoot ? "-40..+6" : "-20..+3", CRect(38, 52, 98, 61), 9, layout::Align::Center,
            withAlpha(p::kFaceInk, 0.55));
}

// Only the needle depends on k. Everything else in a frame is the same for every frame.
void paintNeedle(Canvas& frame, int k) {
  const Point c = kGeometry.pivot;
  const double angle = frameAngle(k);
  const Point tip = polar(c, kNeedleLength, angle);
  // Backlit from behind: the needle's shadow falls a little below it.
  frame.fill(Stroke{{c.x + 1.2, c.y + 2.0}, {tip.x + 1.2, tip.y + 2.0}, 1.6}, withAlpha(p::kShadow, 0.16));
  frame.fill(Stroke{c, tip, 1.15}, CColor{22, 18, 16, 255});
}

// Painted after the needle, so it covers the needle's inner part around the pivot.
void paintShroud(Canvas& frame) {
  const Point c = kGeometry.pivot;
  frame.glow(Circle{{c.x, c.y - 1}, kShroudRadius}, withAlpha(p::kShadow, 0.35), 3);
  frame.fill(Circle{c, kShroudRadius}, [&](double, double y) {
    return mix(CColor{62, 60, 58, 255}, CColor{26, 25, 24, 255}, (y - 64) / 6);
  });
  // A highlight along the upper side of the shroud's edge, from -π + 0.6 to -0.6.
  frame.fill(Arc{c, kShroudRadius - 0.5, 1.0, -std::numbers::pi + 0.6, -0.6}, withAlpha(p::kHighlight, 0.25));
}

void paintGlass(Canvas& frame) {
  frame.shade(
      {0, 0, 136, 70},
      [](double x, double y) {
        // A diagonal band. At (0, 0) the sheen is 0.10, and it fades to 0 where (0.35x + y)/70
        // reaches 0.42.
        const double band = (x * 0.35 + y) / 70;
        return band < 0.42 ? 0.10 * (1 - band / 0.42) : 0.0;
      },
      [](double, double) { return p::kHighlight; });
}

}  // namespace

float meterCurve(float level, bool squareRoot) noexcept {
  // Applies level^1.2, then takes the square root for the wide face, then scales by 0.617 and adds
  // 0.018. At -20 dB (level 0.1): 0.0631 gives 0.057, near frame 6. With the square root it gives
  // 0.173, near frame 17.
  float c = static_cast<float>(std::pow(static_cast<double>(level), 1.2));
  if (squareRoot) c = std::sqrt(c);
  return c * 0.617f + 0.018f;
}

int meterFrameForLevel(float level, bool squareRoot) noexcept {
  // Negative levels become 0 before the power. Results above 1 pin at 1, so the frame stays
  // between 2 (level 0 gives 0.018 × 100 + 0.5 = 2.3) and 100.
  const float x = std::min(1.0f, meterCurve(std::max(level, 0.0f), squareRoot));
  return static_cast<int>(static_cast<double>(kMeterFrames - 1) * x + 0.5);
}

float decibelsToLevel(float decibels) noexcept {
  // Converts decibels to linear amplitude: -20 dB gives 0.1 and +6 dB gives about 2.
  return static_cast<float>(std::pow(10.0, decibels / 20.0));
}

std::span<const MeterMark> meterMarks(bool squareRoot) noexcept {
  if (squareRoot) return kWideMarks;
  return kStandardMarks;
}

NeedleGeometry needleGeometry() noexcept {
  return kGeometry;
}

// Frame k takes its needle angle from kGeometry, which spreads kMeterFrames frames over the sweep.
kit::Image paintMeterFace(const layout::BitmapSpec& bitmap, bool squareRoot) {
  kit::Image face(bitmap.frameWidth, bitmap.frameHeight);
  Canvas faceCanvas(face);
  paintBacklight(faceCanvas);
  paintScale(faceCanvas, squareRoot);

  kit::Image strip(bitmap.width, bitmap.height);
  const auto facePixels = face.pixels();
  for (int k = 0; k < bitmap.frames; ++k) {
    // The face's rows are copied end to end at the start of frame k's rows. They line up with the
    // strip's rows when frameWidth equals the strip's width.
    std::copy(facePixels.begin(), facePixels.end(),
              strip.pixels().begin() + static_cast<std::ptrdiff_t>(k) * bitmap.frameHeight * bitmap.width);
    Canvas frame(strip, 0, k * bitmap.frameHeight, bitmap.frameWidth, bitmap.frameHeight);
    paintNeedle(frame, k);
    paintShroud(frame);
    paintGlass(frame);
  }
  return strip;
}

}  // namespace emberline2::artwork
