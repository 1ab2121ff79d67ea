// The reduced edition's needle meters: a backlit cream scale under the needle that the meter draws
// itself, a cover with a dark hood over the needle's pivot and a plate below the scale, and the over
// LED in its three states. Each decibel mark sits at the angle at which the meter draws the needle
// for that level, so the needle points at the mark it reads.
#pragma once

#include <span>
#include <string_view>

#include "editor/emberlet_layout.h"
#include "platform/kit/image.h"
#include "resources/canvas.h"
#include "resources/meter_art.h"

namespace emberlet::artwork {

using emberline2::artwork::MeterMark;
using emberline2::artwork::Point;

// Where a meter's scale is drawn around the needle, in the scale bitmap's pixels.
struct NeedleScaleGeometry {
  Point centre;         // the point the needle turns about
  double baseline;      // the scale's arc; ticks rise outwards from it
  double tickLength;    // of a numbered mark
  double numberRadius;  // the centres of the numbers
};

NeedleScaleGeometry needleScaleGeometry(const layout::NeedleMeterSpec& meter) noexcept;

// -20 to +3 dB; a linear level of 1 is 0 dB.
std::span<const MeterMark> needleScaleMarks() noexcept;

// The angle of a level's mark on a canvas: clockwise from the right, y growing downwards.
double markAngle(float decibels) noexcept;

// `channel` is printed on the cover's plate.
kit::Image paintNeedleScale(const layout::BitmapSpec& bitmap, const layout::NeedleMeterSpec& meter);
kit::Image paintNeedleCover(const layout::BitmapSpec& bitmap, const layout::NeedleMeterSpec& meter,
                            std::string_view channel);
// Three rows: lit, held, off.
kit::Image paintOverLedRows(const layout::BitmapSpec& bitmap);

}  // namespace emberlet::artwork
