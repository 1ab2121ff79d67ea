// The needle meters' faces: a backlit cream face with a black and red decibel scale and a black
// needle. Frame k of 101 shows the needle k/100 of the way along its sweep, and each scale mark sits
// on the frame that the meter shows for that level, so the needle points at the mark it reads.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "editor/emberline2_layout.h"
#include "platform/kit/image.h"
#include "resources/canvas.h"

namespace emberline2::artwork {

inline constexpr int kMeterFrames = 101;

// The meter's law from a linear level to the share of the needle's sweep (beyond 1: pinned);
// squareRoot is the second face's curve.
float meterCurve(float level, bool squareRoot) noexcept;
// The frame the meter shows for a linear level.
int meterFrameForLevel(float level, bool squareRoot) noexcept;
float decibelsToLevel(float decibels) noexcept;

struct MeterMark {
  float decibels;
  std::string_view text;  // empty for a tick without a number
};

// The marks of the first face (-20..+3) or the second (-40..+6).
std::span<const MeterMark> meterMarks(bool squareRoot) noexcept;

// Where the needle turns, in a frame's coordinates, and where the scale's ticks are.
struct NeedleGeometry {
  Point pivot;
  double scaleRadius;  // the scale's baseline; ticks rise outwards from it
  double tickLength;   // of a numbered mark
  double firstAngle;   // frame 0, clockwise from the right
  double lastAngle;    // the last frame
  double angle(int frame) const noexcept { return firstAngle + (lastAngle - firstAngle) * frame / (kMeterFrames - 1); }
};

NeedleGeometry needleGeometry() noexcept;

kit::Image paintMeterFace(const layout::BitmapSpec& bitmap, bool squareRoot);

}  // namespace emberline2::artwork
